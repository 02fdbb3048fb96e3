/*
 * Runs the main window as the view of the download engine. Menu commands, timer ticks and dropped
 * files pass through Dispatch, which runs them, draws the engine's state into the controls and,
 * once the outermost one has returned, carries out a stop or close asked for meanwhile. During a
 * transfer the engine's progress callback handles events through FRequestInput, so the stop button
 * and the close box only set flags that the callback reports back. The engine in turn calls the
 * form for log lines, counters, messages and the timer.
 */
#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/AboutAppForm.h"
#include "app/DebugDownloadForm.h"
#include "app/DesktopNotification.h"
#include "app/DiscoveryServerChoice.h"
#include "app/NVKAppUtils.h"
#include "app/OptionForm.h"
#include "app/ServerListForm.h"
#include "config/NVKConst.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "engine/LibraryUpkeep.h"
#include "engine/VillageDiscovery.h"

namespace {

// In the state folder: the window's size and place, which are no setting.
const std::string WindowStateFileName = "naveko-window.ini";
// A job or batch of a minute or more is announced at its end when the window is not active.
constexpr int LongRunTicks = 60;

}  // namespace

// The order matters: ConnectEditActions finds the text boxes among the existing children, and its
// handler uses the edit actions, so both must have been built. The timer and FRequestInput must
// exist before FormCreate, whose Dispatch already ends with a call on FRequestInput.
TFormMain::TFormMain(const TProgramFolders& appDir, const std::vector<std::string>& args)
    : FEngine(std::make_unique<TDownloadEngine>(*this)) {
  setObjectName("FormMain");
  BuildActions();
  BuildMenu(*this);
  BuildLayout(*this);
  ConnectEditActions();
  TimerDownloadInterval = new QTimer(this);
  TimerDownloadInterval->setObjectName("TimerDownloadInterval");
  TimerDownloadInterval->setInterval(1000);
  connect(TimerDownloadInterval, &QTimer::timeout, this, &TFormMain::TimerDownloadIntervalTimer);
  FRequestInput = std::make_unique<TRequestInputGate>(
      [this](QObject* receiver, QEvent* event) { return ActsDuringRequest(receiver, event); });
  // Called during a transfer: it handles waiting events first, so that a click made just now
  // already counts in the value returned.
  FEngine->SetTransferProgress([this] {
    KeepPainting();
    return FStopRequested || FCloseRequested;
  });
  FormCreate(appDir, args);
  FitToContents(*this, FEngine->BatchPanelVisible());
  FWindowStateFile = ToQString(appDir.State + WindowStateFileName);
  RestoreWindowGeometry(*this, FWindowStateFile);
  // A file dropped anywhere on the window is a batch file, also over a text box.
  for (QWidget* control : findChildren<QWidget*>()) control->setAcceptDrops(false);
  // The loop above covers the children only; with them refusing drops, a drag over a text box is
  // passed up to the window.
  setAcceptDrops(true);
}

TFormMain::~TFormMain() {
  // The window's own destruction moves the focus; by then it is no TFormMain.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
}

void TFormMain::BuildActions() {
  struct TCommand {
    // A reference to the form's own member, so the assignment at the end of the loop below sets
    // that member.
    QAction*& Action;
    const char* Name;
    const char* Caption;
    const char* Hint;
    QKeySequence Key;
    void (TFormMain::*Execute)();
  };
  const TCommand commands[] = {
      {ActExecuteDL, "ActExecuteDL", "ダウンロード実行", "", {}, &TFormMain::ActExecuteDLExecute},
      {ActFileOpenBatch, "ActFileOpenBatch", "バッチファイルを開く(&B)...",
       "バッチファイルを開く|バッチファイルを選んで、その処理を始める",
       QKeySequence(Qt::CTRL | Qt::Key_O), &TFormMain::ActFileOpenBatchExecute},
      {ActFileOpenLibrary,
       "ActFileOpenLibrary",
       "保存した村の一覧を開く(&L)",
       "保存した村の一覧を開く|保存した村の一覧をブラウザで開く",
       {},
       &TFormMain::ActFileOpenLibraryExecute},
      {ActFileOpenVillage,
       "ActFileOpenVillage",
       "保存した村を開く(&V)",
       "保存した村を開く|最後に保存した村をブラウザで開く",
       {},
       &TFormMain::ActFileOpenVillageExecute},
      {ActFileDiscoverVillages,
       "ActFileDiscoverVillages",
       "サーバの終了済みの村をすべて取得(&A)...",
       "サーバの終了済みの村をすべて取得|サーバの村の一覧を読み、保存していない村をバッチに加える",
       {},
       &TFormMain::ActFileDiscoverVillagesExecute},
      {ActFileExit,
       "ActFileExit",
       "終了(&X)",
       "終了|アプリケーションの終了",
       {},
       &TFormMain::ActFileExitExecute},
      {ActEditCut, "ActEditCut", "切り取り(&T)",
       "切り取り|選択部分を切り取り、クリップボードに送る", QKeySequence(Qt::CTRL | Qt::Key_X),
       &TFormMain::ActEditCutExecute},
      {ActEditCopy, "ActEditCopy", "コピー(&C)", "コピー|選択範囲をクリップボードにコピー",
       QKeySequence(Qt::CTRL | Qt::Key_C), &TFormMain::ActEditCopyExecute},
      {ActEditPaste, "ActEditPaste", "貼り付け(&P)", "貼り付け|クリップボードの内容を貼り付ける",
       QKeySequence(Qt::CTRL | Qt::Key_V), &TFormMain::ActEditPasteExecute},
      {ActToolOption, "ActToolOption", "オプション(&O)", "", {}, &TFormMain::ActToolOptionExecute},
      {ActToolServers,
       "ActToolServers",
       "サーバの設定(&S)...",
       "サーバの設定|サーバを追加、編集、削除する",
       {},
       &TFormMain::ActToolServersExecute},
      {ActionToolShowDebugDL,
       "ActionToolShowDebugDL",
       "デバッグウィンドウを開く(&V)",
       "",
       {},
       &TFormMain::ActionToolShowDebugDLExecute},
      {ActHelpShowToC, "ActHelpShowToC", "ヘルプ目次(&H)", "", QKeySequence(Qt::Key_F1),
       &TFormMain::ActHelpShowToCExecute},
      {ActHelpAbout,
       "ActHelpAbout",
       "バージョン情報(&A)...",
       "バージョン情報|プログラム情報，バージョン番号，および著作権を表示",
       {},
       &TFormMain::ActHelpAboutExecute},
  };
  auto* actionList = new QObject(this);
  actionList->setObjectName("ActionList");
  for (const TCommand& command : commands) {
    auto* action = new QAction(U8(command.Caption), actionList);
    action->setObjectName(command.Name);
    SetHint(action, U8(command.Hint));
    action->setShortcut(command.Key);
    // Copied out of the table, which is gone by the time the action is triggered.
    const auto execute = command.Execute;
    connect(action, &QAction::triggered, this,
            [this, execute] { Dispatch([&] { (this->*execute)(); }); });
    addAction(action);  // the window owns the keys
    command.Action = action;
  }
}

// The boxes are looked up once, so a text box created after this call would not update the edit
// actions when its selection changes.
void TFormMain::ConnectEditActions() {
  connect(qApp, &QApplication::focusChanged, this, &TFormMain::UpdateEditActions);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &TFormMain::UpdateEditActions);
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::selectionChanged, this, &TFormMain::UpdateEditActions);
  for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>())
    connect(box, &QPlainTextEdit::selectionChanged, this, &TFormMain::UpdateEditActions);
}

void TFormMain::FormCreate(const TProgramFolders& appDir, const std::vector<std::string>& args) {
  setWindowTitle(ToQString(AppTitle));
  ButtonExit->setText(U8("終　了"));
  EditVid->setText(QString::number(1));
  // Through Dispatch the window is drawn even when the engine's start fails. The server list comes
  // from the engine and is therefore filled only afterwards.
  Dispatch([&] { FEngine->FormCreate(appDir, args); });
  ShowServers(0);
  UpdateEditActions();
}

void TFormMain::ShowServers(int current) {
  // Batch files name servers by ID; the plain program lists the names alone.
  const bool withID = FEngine->Settings().CompleteArchive;
  ComboServerName->clear();
  // The list keeps the order of Servers() and skips none, because other methods use the combo
  // box's index directly as an index into Servers().
  for (const TKVRServer& server : FEngine->Servers())
    ComboServerName->addItem(
        ToQString(withID ? server.ID + ": " + server.ServerName : server.ServerName));
  ComboServerName->setCurrentIndex(current);
}

void TFormMain::BecomeMainWindow() {
  // Until this is set, closeEvent refuses every close.
  FIsMainWindow = true;
  show();
}

void TFormMain::EndStarting() {
  // The debug window's log exists from now on; the plain program's log stays as it was.
  const std::string& hint = FEngine->SettingsEncodingHint();
  if (!hint.empty() && FEngine->Settings().CompleteArchive) AddHTTPLog(hint);
  Dispatch([this] { FEngine->EndStarting(); });
}

void TFormMain::TimerDownloadIntervalTimer() {
  // Counted before the engine's tick, so a job that ends in this tick has it included. At one tick
  // a second, the 60 of LongRunTicks stand for a minute or somewhat more.
  ++FRunTicks;
  Dispatch([this] {
    try {
      FEngine->TimerDownloadIntervalTimer();
    } catch (const EDownloadAborted&) {
      // The stop button or the close box asked for it; both act once the tick is over.
    }
  });
}

// Calls can nest, because a message box or a transfer handles events inside a command.
// FDispatchDepth counts them, and the work after the command is left to the outermost call: a tick
// at depth 1 with a command at depth 2 inside it does that work once, after the tick has returned.
void TFormMain::Dispatch(const std::function<void()>& command) {
  // The state is drawn before an error box shows, so the box stands over the
  // window as the failure left it.
  struct TDrawOnExit {
    TFormMain* Form;
    // This also runs while an exception is passing, and a destructor lets none out: an exception
    // leaving DrawState here would end the program.
    ~TDrawOnExit() { Form->DrawState(); }
  };
  ++FDispatchDepth;
  RunGuarded(this, [&] {
    TDrawOnExit draw{this};
    command();
  });
  // If the count stayed above 0, closeEvent would put off every close for good.
  --FDispatchDepth;
  if (FDispatchDepth > 0) return;
  // A job that ended in this command or tick: the library's page shows its village anew.
  RunGuarded(this, [this] {
    // A warning about the library's page goes to the log and not into a box, so it does not hold
    // up a batch.
    if (const std::optional<std::string> warning = KeepLibraryIndex(*FEngine)) AddHTTPLog(*warning);
  });
  // The stop button pressed during a request, now that the request has ended.
  if (std::exchange(FStopRequested, false) && !FEngine->Ready())
    Dispatch([this] { FEngine->StopDownload(); });
  // The stop above goes through Dispatch again, and that inner call may already have carried out
  // the close; the flag then reads false here. Both flags are cleared before they are acted on, so
  // neither request is carried out twice.
  if (std::exchange(FCloseRequested, false)) {
    FRequestInput->Discard();
    close();
    return;
  }
  // Last, at depth 0, so a command set off by the released input runs as an outermost Dispatch of
  // its own.
  FRequestInput->Release();
}

void TFormMain::DrawState() {
  for (TMainControl control :
       {TMainControl::EditURL, TMainControl::EditDownloadingURL, TMainControl::EditInterval,
        TMainControl::EditVTitle, TMainControl::REditDownloadList, TMainControl::REditBatchJob,
        TMainControl::ButtonExecuteDL, TMainControl::ComboServerName, TMainControl::EditVid})
    DrawControl(control);
  // A ready engine ends the count. JobEnded reads FRunTicks, so it has to be called before the
  // state is drawn as ready.
  if (FEngine->Ready()) FRunTicks = 0;
  const bool batch = FEngine->BatchPanelVisible();
  PanelBottom->setVisible(batch);
  SplitterMiddle->setVisible(batch);
}

// Copies the engine's state into one control and returns that control, so that Repaint can paint
// it. This runs after each command and tick, so texts are set only when they differ; setting the
// same text again would drop the user's selection.
QWidget* TFormMain::DrawControl(TMainControl control) {
  const TMainWindowState& state = FEngine->State();
  switch (control) {
    case TMainControl::EditURL:
      SetTextIfChanged(EditURL, FEngine->VillageURL());
      return EditURL;
    case TMainControl::EditDownloadingURL:
      SetTextIfChanged(EditDownloadingURL, DownloadingURLText(state));
      return EditDownloadingURL;
    case TMainControl::EditInterval:
      SetTextIfChanged(EditInterval, std::to_string(state.Countdown));
      return EditInterval;
    case TMainControl::EditVTitle:
      SetTextIfChanged(EditVTitle, state.VTitle);
      return EditVTitle;
    case TMainControl::REditDownloadList:
      SetLinesIfChanged(REditDownloadList, QueueText(FEngine->Queue()));
      return REditDownloadList;
    case TMainControl::REditBatchJob:
      SetLinesIfChanged(REditBatchJob, BatchText(FEngine->BatchLines()));
      return REditBatchJob;
    case TMainControl::ButtonExecuteDL:
      // The button itself is never disabled here, since it starts a job when ready and stops it
      // otherwise.
      ButtonExecuteDL->setText(ToQString(ExecuteButtonCaption(state.Ready)));
      SetHint(ButtonExecuteDL, ToQString(ExecuteButtonHint(state.Ready)));
      // This action has no TMainControl value of its own and follows the button.
      ActFileOpenBatch->setEnabled(state.Ready);
      return ButtonExecuteDL;
    case TMainControl::ComboServerName:
      ComboServerName->setEnabled(state.Ready);
      return ComboServerName;
    case TMainControl::EditVid:
      // Only the enabling is drawn: the number is the user's input, and the engine's state must
      // not overwrite it.
      EditVid->setEnabled(state.Ready);
      return EditVid;
  }
  return this;
}

void TFormMain::KeepPainting() { FRequestInput->ProcessEvents(); }

bool TFormMain::ActsDuringRequest(QObject* receiver, QEvent* event) const {
  // Window-system input reaches the QWindow before any widget, so the choice is made there, once
  // for each event.
  if (receiver != static_cast<QObject*>(windowHandle())) return false;
  switch (event->type()) {
    case QEvent::Close:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // isDown lets through the moves and the release that follow a press on the button. Pressed
      // on the button and released beside it, the mouse is no longer over it, yet without that
      // release the button would stay down.
      return childAt(at) == ButtonExecuteDL || ButtonExecuteDL->isDown();
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Space presses a focused button and clicks it on release, so both key events must pass.
      return focusWidget() == ButtonExecuteDL &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    default:
      return false;
  }
}

// focusWidget still names the window's last focused child while a menu is open, so the menu's edit
// commands find the text box the user came from.
QWidget* TFormMain::EditTarget() const {
  QWidget* focused = focusWidget();
  if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused)) return focused;
  return nullptr;
}

// Runs on each change of focus, selection or clipboard. Without a text box in focus both casts
// give null and all three actions end up disabled.
void TFormMain::UpdateEditActions() {
  bool selection = false;
  bool writable = false;
  QWidget* target = EditTarget();
  if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    selection = edit->hasSelectedText();
    writable = !edit->isReadOnly();
  } else if (auto* box = qobject_cast<QPlainTextEdit*>(target)) {
    selection = box->textCursor().hasSelection();
    writable = !box->isReadOnly();
  }
  const bool clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
  // Cutting changes the text and copying does not: a selection in a read-only box enables only the
  // copy.
  ActEditCut->setEnabled(selection && writable);
  ActEditCopy->setEnabled(selection);
  ActEditPaste->setEnabled(writable && clipboardText);
}

void TFormMain::ActExecuteDLExecute() {
  // During a request the button aborts it; the job stops once the request has ended.
  if (FRequestInput->Active()) {
    // The request is still running further up the call stack, so stopping here would change the
    // job beneath it. The flag makes the progress callback return true, and the outermost Dispatch
    // then stops the job.
    FStopRequested = true;
    return;
  }
  if (FEngine->Ready()) {
    // A village number that is no integer starts nothing: the window stays ready.
    const int vid = StrToInt(FromQString(EditVid->text()));
    // at() checks the index: a combo box without a choice gives -1, which raises an exception
    // instead of reading outside the list.
    FEngine->StartDownload(FEngine->Servers().at(ComboServerName->currentIndex()), vid);
  } else {
    FEngine->StopDownload();
  }
}

void TFormMain::ActFileOpenBatchExecute() {
  QFileDialog dialog(this, U8("バッチファイルを開く"), QDir::homePath(),
                     U8("バッチファイル (*.txt *.bat);;すべてのファイル (*)"));
  dialog.setObjectName("DialogOpenBatch");
  dialog.setFileMode(QFileDialog::ExistingFile);
  // closeEvent may close this dialog too; exec then returns without Accepted and no file is
  // opened.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  FEngine->OpenBatchFile(FromQString(dialog.selectedFiles().first()));
}

void TFormMain::ActFileOpenLibraryExecute() { OpenPage(FEngine->LibraryIndexPage()); }

void TFormMain::ActFileOpenVillageExecute() {
  // An empty path means that there is no saved village to show.
  const std::string page = FEngine->LastSavedVillagePage();
  if (page.empty())
    ShowInformation(SNoSavedVillage);
  else
    OpenPage(page);
}

// A page that cannot be opened is reported in the status bar only, with no box to close.
void TFormMain::OpenPage(const std::string& page) {
  if (!OpenDocument(ToQString(page)))
    statusBar()->showMessage(ToQString(FormatS(SPageNotOpened, page)));
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  // One file at a time, and none while a job runs.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (FEngine->Ready() && urls.size() == 1 && urls.first().isLocalFile())
    event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // The drop is checked for its single local file again, independently of what dragEnterEvent
  // accepted.
  if (urls.size() != 1 || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const std::string path = FromQString(urls.first().toLocalFile());
  // A drop comes from no action, so it needs its own Dispatch to have errors shown and the window
  // redrawn.
  Dispatch([&] { FEngine->OpenBatchFile(path); });
}

void TFormMain::ActFileDiscoverVillagesExecute() {
  // DrawControl does not disable this action during a job, so the check is made here.
  if (!FEngine->Ready()) return;
  const std::optional<int> server =
      AskDiscoveryServer(this, FEngine->Servers(), ComboServerName->currentIndex());
  // Tests whether there is an answer, not its value: 0 is the first server.
  if (server) FEngine->StartDiscovery(FEngine->Servers().at(*server));
}

void TFormMain::ActFileExitExecute() { close(); }

void TFormMain::ActEditCutExecute() {
  // At most one of the two casts succeeds, and with no text box in focus neither does.
  if (auto* edit = qobject_cast<QLineEdit*>(EditTarget())) edit->cut();
  if (auto* box = qobject_cast<QPlainTextEdit*>(EditTarget())) box->cut();
}

void TFormMain::ActEditCopyExecute() {
  if (auto* edit = qobject_cast<QLineEdit*>(EditTarget())) edit->copy();
  if (auto* box = qobject_cast<QPlainTextEdit*>(EditTarget())) box->copy();
}

void TFormMain::ActEditPasteExecute() {
  if (auto* edit = qobject_cast<QLineEdit*>(EditTarget())) edit->paste();
  if (auto* box = qobject_cast<QPlainTextEdit*>(EditTarget())) box->paste();
}

void TFormMain::ActToolOptionExecute() {
  if (FormOption) FormOption->exec();
}

void TFormMain::ActToolServersExecute() {
  // The ID is copied before the dialog opens, since the list and the places in it may differ
  // afterwards. If the server chosen at place 2 moves to place 1 because an earlier one was
  // removed, it is found again by its ID.
  const std::string current = FEngine->Servers().at(ComboServerName->currentIndex()).ID;
  TFormServerList dialog(this, FEngine->Settings());
  if (dialog.exec() != QDialog::Accepted) return;
  // The server that was chosen stays chosen while it is listed.
  const std::vector<TKVRServer>& servers = FEngine->Servers();
  const auto kept = std::find_if(servers.begin(), servers.end(),
                                 [&](const TKVRServer& server) { return server.ID == current; });
  // If the chosen server was deleted, the first one is chosen.
  ShowServers(kept == servers.end() ? 0 : static_cast<int>(kept - servers.begin()));
}

void TFormMain::ActionToolShowDebugDLExecute() {
  if (!FormDebugDownload) return;
  // The first time, beside the main window where the screen has room (the plain program
  // keeps it at the screen's top left).
  if (!std::exchange(FDebugPlaced, true) && FEngine->Settings().CompleteArchive && screen()) {
    // Without room beside the main window there is no point to move to, and the window stays where
    // it is. FDebugPlaced is set all the same, so later calls leave the window where the user put
    // it.
    if (const std::optional<QPoint> at =
            PlaceBeside(frameGeometry(), FormDebugDownload->frameGeometry().size(),
                        screen()->availableGeometry()))
      FormDebugDownload->move(*at);
  }
  FormDebugDownload->show();
  // show() does nothing for a window that is already visible; raise() brings it out from behind
  // others.
  FormDebugDownload->raise();
}

void TFormMain::ActHelpShowToCExecute() {
  // The help file when it is there and the desktop can show it, the guide otherwise.
  const std::string helpFile = FEngine->AppDir() + HelpFileName;
  const bool helpFileThere = FileExists(helpFile);
  if (helpFileThere && OpenDocument(ToQString(helpFile))) return;
  const std::string guide = FindGuide(ExecutableFolder());
  if (!guide.empty() && OpenDocument(ToQString(guide))) {
    // The guide was opened instead of an existing help file, so the status bar says why.
    if (helpFileThere)
      statusBar()->showMessage(ToQString(FormatS(SHelpFileNotOpened, HelpFileName)));
    return;
  }
  // No guide found names the file looked for; a guide found but not opened names its full path.
  statusBar()->showMessage(ToQString(guide.empty() ? FormatS(SHelpFileNotFound, GuideFileName)
                                                   : FormatS(SHelpFileNotOpened, guide)));
}

void TFormMain::ActHelpAboutExecute() {
  if (FormAboutApp) FormAboutApp->exec();
}

// repaint() paints at once, whereas update() would wait for the event loop, which a running tick
// holds up.
void TFormMain::Repaint(TMainControl control) { DrawControl(control)->repaint(); }

void TFormMain::ShowInformation(const std::string& text) {
  // After "!EXIT" nobody waits for the box: the program ends once the tick is over.
  if (FCloseRequested) return;
  // The box can come up in the middle of a tick, before Dispatch has drawn the new state.
  DrawState();
  ShowMessageBox(this, TMessageKind::Information, ToQString(SCaptionInformation), ToQString(text));
}

void TFormMain::ShowCounters(const TJobCounters& counters) {
  if (FormDebugDownload) FormDebugDownload->ShowCounters(counters);
}

void TFormMain::AddHTTPLog(const std::string& line) {
  // Lines written before the debug window exists would be emptied by its
  // creation anyway.
  if (FormDebugDownload) FormDebugDownload->AddHTTPLog(line);
}

void TFormMain::ViewHTTPStatus(const std::string& text) {
  statusBar()->showMessage(ToQString(text));
  // Painted at once, because the caller may go on to work that keeps the event loop waiting.
  statusBar()->repaint();
}

void TFormMain::JobEnded(const TJobOutcome& outcome) {
  // The end of a long job or batch, for a user at another window; the end box follows.
  const bool ending = outcome.Kind == TJobOutcome::TKind::Saved && FEngine->BatchLines().empty() &&
                      FRunTicks >= LongRunTicks;
  // A village saved while batch lines remain announces nothing. The ticks add up over a batch as
  // long as the engine does not become ready in between: three villages of 25 ticks give 75,
  // enough for a notice at the end.
  if (ending && !isActiveWindow() && FEngine->Settings().CompleteArchive)
    NotifyDesktop(ToQString(AppTitle),
                  ToQString(FEngine->BatchMode() ? SBatchCompleted : SDownloadCompleted));
}

// Called within a command or tick, this only leaves a close request, which the outermost Dispatch
// carries out.
void TFormMain::CloseMainWindow() { close(); }

void TFormMain::MinimizeMainWindow() {
  // The minimized flag is added to the state, so a maximized window is maximized again when
  // restored.
  setWindowState(windowState() | Qt::WindowMinimized);
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible())
      window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

void TFormMain::RestoreMainWindow() {
  // Qt counts a minimized window as visible, so this finds the windows minimized before, while a
  // hidden debug window stays hidden.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible())
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  setWindowState(windowState() & ~Qt::WindowMinimized);
}

void TFormMain::SetTimerEnabled(bool enabled) {
  if (enabled)
    TimerDownloadInterval->start();
  else
    TimerDownloadInterval->stop();
}

void TFormMain::DiscoveryEnded() {
  // The summary box is closed before the villages are queued, so the user reads the result first.
  // With a close pending no box appears and the queueing follows at once.
  ShowInformation(DiscoverySummary(FEngine->Discovery().Result()));
  FEngine->QueueDiscoveredVillages();
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Before it is the main window, closing has no effect.
  if (!FIsMainWindow) {
    event->ignore();
    return;
  }
  // A dialog left open must not hold back the end of an unattended batch: closed,
  // the command that opened it returns.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isModal() && window->isVisible()) window->close();
  // While a command or a tick runs, the close waits until it has returned.
  if (FDispatchDepth > 0) {
    // The close is asked for again by the outermost Dispatch, and this method then runs a second
    // time with the depth at 0. Closing the modal dialogs above is what lets a command waiting in
    // one of them return.
    FCloseRequested = true;
    event->ignore();
    return;
  }
  // Reached only by a close that really takes place, so a refused or postponed one leaves the
  // stored geometry alone.
  SaveWindowGeometry(*this, FWindowStateFile);
  event->accept();
  // The quit is explicit, so the program's end does not depend on other windows still being open.
  QCoreApplication::quit();
}
