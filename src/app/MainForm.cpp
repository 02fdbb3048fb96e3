#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "AboutAppForm.h"
#include "DebugDownloadForm.h"
#include "NVKAppUtils.h"
#include "NVKConst.h"
#include "NVKResourceString.h"
#include "NVKSysUtils.h"
#include "OptionForm.h"

namespace {

QString U8(const char* Text) { return QString::fromUtf8(Text); }

QWidget* NewPanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(Name);
  return panel;
}

// A panel's layout; Margin is the space kept free on every side, and the
// controls keep the style's spacing between them.
template <class TLayout>
TLayout* NewLayout(QWidget* Panel, int Margin) {
  auto* layout = new TLayout(Panel);
  layout->setContentsMargins(Margin, Margin, Margin, Margin);
  return layout;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const char* Caption) {
  auto* label = new QLabel(U8(Caption), Parent);
  label->setObjectName(Name);
  return label;
}

// A label above its field, tied to it: into Layout when given, else into a
// column that fills Panel. Buddy is the control that takes the focus, when the
// field is a panel.
void AddLabelledField(QWidget* Panel, const char* Name, const char* Caption, QWidget* Field,
                      QWidget* Buddy = nullptr, QVBoxLayout* Layout = nullptr) {
  QVBoxLayout* column = NewLabelledColumn(NewLabel(Panel, Name, Caption), Field, Buddy);
  if (Layout) {
    Layout->addLayout(column, 1);
  } else {
    auto* fill = NewLayout<QVBoxLayout>(Panel, 0);
    fill->addLayout(column);
    fill->addStretch();
  }
}

QLineEdit* NewEdit(QWidget* Parent, const char* Name, const char* Hint, bool ReadOnly) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(Name);
  SetHint(edit, U8(Hint));
  edit->setReadOnly(ReadOnly);
  if (ReadOnly) PaintAsReadOnly(edit);
  return edit;
}

// The read-only plain-text boxes of the queue and of the batch list.
QPlainTextEdit* NewListBox(QWidget* Parent, const char* Name, const char* Hint) {
  auto* box = new QPlainTextEdit(Parent);
  box->setObjectName(Name);
  SetHint(box, U8(Hint));
  box->setReadOnly(true);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PaintAsReadOnly(box);
  return box;
}

QPushButton* NewButton(QWidget* Parent, const char* Name, QAction* Command) {
  auto* button = new QPushButton(Parent);
  button->setObjectName(Name);
  button->setAutoDefault(false);
  button->setToolTip(Command->toolTip());
  button->setStatusTip(Command->statusTip());
  QObject::connect(button, &QPushButton::clicked, Command, &QAction::trigger);
  return button;
}

void SetTextIfChanged(QLineEdit* Edit, const std::string& Text) {
  const QString text = ToQString(Text);
  if (Edit->text() == text) return;
  Edit->setText(text);
  // A long text shows its start: the "[取得完了] " mark, the scheme and host.
  Edit->setCursorPosition(0);
}

void SetLinesIfChanged(QPlainTextEdit* Box, const std::deque<std::string>& Lines) {
  std::string joined;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += Lines[i];
  }
  const QString text = ToQString(joined);
  if (Box->toPlainText() != text) Box->setPlainText(text);
}

}  // namespace

TFormMain::TFormMain(const TProgramFolders& AppDir, const std::vector<std::string>& Args)
    : FEngine(std::make_unique<TDownloadEngine>(*this)) {
  setObjectName("FormMain");
  BuildActions();
  BuildMenu();
  BuildLayout();
  TimerDownloadInterval = new QTimer(this);
  TimerDownloadInterval->setObjectName("TimerDownloadInterval");
  TimerDownloadInterval->setInterval(1000);
  connect(TimerDownloadInterval, &QTimer::timeout, this, &TFormMain::TimerDownloadIntervalTimer);
  FRequestInput = std::make_unique<TRequestInputGate>(
      [this](QObject* Receiver, QEvent* Event) { return ActsDuringRequest(Receiver, Event); });
  FEngine->OnTransferProgress = [this] {
    KeepPainting();
    return FStopRequested || FCloseRequested;
  };
  FormCreate(AppDir, Args);
  FitToContents();
}

TFormMain::~TFormMain() {
  // The window's own destruction moves the focus; by then it is no TFormMain.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
}

void TFormMain::BuildActions() {
  struct TCommand {
    QAction*& Action;
    const char* Name;
    const char* Caption;
    const char* Hint;
    QKeySequence Key;
    void (TFormMain::*Execute)();
  };
  const TCommand commands[] = {
      {ActExecuteDL, "ActExecuteDL", "ダウンロード実行", "", {}, &TFormMain::ActExecuteDLExecute},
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
    const auto execute = command.Execute;
    connect(action, &QAction::triggered, this,
            [this, execute] { Dispatch([&] { (this->*execute)(); }); });
    addAction(action);  // the window owns the keys
    command.Action = action;
  }
}

void TFormMain::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  const auto addMenu = [&](const char* Name, const char* Caption, const char* Hint) {
    QMenu* menu = bar->addMenu(U8(Caption));
    menu->setObjectName(Name);
    SetHint(menu->menuAction(), U8(Hint));
    return menu;
  };
  // A menu entry runs its command and follows its enabled state; its key is
  // the command's, shown beside the caption only, so that no key is bound twice.
  const auto addEntry = [](QMenu* Menu, const char* Name, QAction* Command,
                           const char* Caption = nullptr, const char* Hint = nullptr) {
    QString caption = Caption ? U8(Caption) : Command->text();
    if (!Command->shortcut().isEmpty())
      caption += '\t' + Command->shortcut().toString(QKeySequence::NativeText);
    QAction* entry = Menu->addAction(caption);
    entry->setObjectName(Name);
    if (Hint) {
      SetHint(entry, U8(Hint));
    } else {
      entry->setToolTip(Command->toolTip());
      entry->setStatusTip(Command->statusTip());
    }
    connect(entry, &QAction::triggered, Command, &QAction::trigger);
    connect(Command, &QAction::changed, entry,
            [entry, Command] { entry->setEnabled(Command->isEnabled()); });
    entry->setEnabled(Command->isEnabled());
  };
  QMenu* file = addMenu("MenuFile", "ファイル(&F)", "ファイルに関連するコマンド");
  addEntry(file, "MenuFileExit", ActFileExit);
  QMenu* edit = addMenu("MenuEdit", "編集(&E)", "編集コマンド");
  addEntry(edit, "MenuEditCut", ActEditCut);
  addEntry(edit, "MenuEditCopy", ActEditCopy);
  addEntry(edit, "MenuEditPaste", ActEditPaste);
  QMenu* tool = addMenu("MenuTool", "ツール(&T)", "ツールコマンド");
  addEntry(tool, "V1", ActionToolShowDebugDL, "デバッグウィンドウを開く(&V)",
           "ダウンロード中の情報を表示");
  addEntry(tool, "MenuOption", ActToolOption, "オプション(&O)...", "環境設定を行う");
  QMenu* help = addMenu("MenuHelp", "ヘルプ(&H)", "ヘルプトピック");
  addEntry(help, "MenuHelpToC", ActHelpShowToC, "ヘルプ目次(&H)", "ヘルプの目次を表示");
  addEntry(help, "MenuHelpAbout", ActHelpAbout);
}

void TFormMain::BuildLayout() {
  QWidget* base = NewPanel(this, "PanelBase");
  setCentralWidget(base);
  auto* baseLayout = NewLayout<QVBoxLayout>(base, 0);
  baseLayout->setSpacing(0);

  // Top: server, village number, village URL and title, and the two buttons.
  QWidget* top = NewPanel(base, "PanelTop");
  baseLayout->addWidget(top);
  auto* topLayout = NewLayout<QHBoxLayout>(top, 4);
  QWidget* topLeft = NewPanel(top, "PanelTopLeft");
  topLayout->addWidget(topLeft, 1);
  auto* topLeftLayout = NewLayout<QVBoxLayout>(topLeft, 0);

  QWidget* server = NewPanel(topLeft, "PanelServer");
  topLeftLayout->addWidget(server);
  auto* serverLayout = NewLayout<QHBoxLayout>(server, 0);
  serverLayout->setContentsMargins(0, 0, 32, 0);
  QWidget* serverName = NewPanel(server, "PanelServerName");
  serverLayout->addWidget(serverName, 1);
  ComboServerName = new QComboBox(serverName);
  ComboServerName->setObjectName("ComboServerName");
  SetHint(ComboServerName, U8("ダウンロードしたい村のある霧笛譚サーバ"));
  // The window's width does not follow the longest server name.
  ComboServerName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboServerName->setMinimumContentsLength(12);
  AddLabelledField(serverName, "LabelServerName", "笛譚サーバ", ComboServerName);
  QWidget* vid = NewPanel(server, "PanelVid");
  serverLayout->addWidget(vid);
  EditVid = NewEdit(vid, "EditVid", "ダウンロードしたい村の番号", false);
  AddLabelledField(vid, "LabelVid", "村番号", EditVid);

  QWidget* url = NewPanel(topLeft, "PanelURL");
  topLeftLayout->addWidget(url);
  EditURL = NewEdit(url, "EditURL", "ダウンロードする村のアドレス", true);
  AddLabelledField(url, "LabelURL", "ダウンロードする村", EditURL);
  EditVTitle = NewEdit(topLeft, "EditVTitle", "ダウンロードする村のタイトル", true);
  topLeftLayout->addWidget(EditVTitle);
  topLeftLayout->addStretch();

  QWidget* buttons = NewPanel(top, "PanelButtons");
  topLayout->addWidget(buttons);
  auto* buttonsLayout = NewLayout<QVBoxLayout>(buttons, 0);
  ButtonExecuteDL = NewButton(buttons, "ButtonExecuteDL", ActExecuteDL);
  buttonsLayout->addWidget(ButtonExecuteDL, 0, Qt::AlignHCenter);
  ButtonExit = NewButton(buttons, "ButtonExit", ActFileExit);
  buttonsLayout->addWidget(ButtonExit, 0, Qt::AlignHCenter);
  buttonsLayout->addStretch();

  // The splitter moves the border between the queue and the batch list.
  Splitter = new QSplitter(Qt::Vertical, base);
  Splitter->setHandleWidth(3);
  Splitter->setChildrenCollapsible(false);
  baseLayout->addWidget(Splitter, 1);

  QWidget* middle = NewPanel(Splitter, "PanelMiddle");
  Splitter->addWidget(middle);
  auto* middleLayout = NewLayout<QVBoxLayout>(middle, 4);
  QWidget* middleTop = NewPanel(middle, "PanelMiddleTop");
  middleLayout->addWidget(middleTop);
  auto* middleTopLayout = NewLayout<QHBoxLayout>(middleTop, 0);
  QWidget* middleTopLeft = NewPanel(middleTop, "PanelMiddleTopLeft");
  middleTopLayout->addWidget(middleTopLeft, 1);
  EditDownloadingURL =
      NewEdit(middleTopLeft, "EditDownloadingURL", "現在ダウンロード中のファイルのアドレス", true);
  AddLabelledField(middleTopLeft, "LabelDownloadingURL", "ダウンロード中のファイル",
                   EditDownloadingURL);
  QWidget* middleTopRight = NewPanel(middleTop, "PanelMiddleTopRight");
  middleTopLayout->addWidget(middleTopRight);
  QWidget* interval = NewPanel(middleTopRight, "PanelInterval");
  auto* intervalLayout = NewLayout<QHBoxLayout>(interval, 0);
  EditInterval = NewEdit(interval, "EditInterval", "次にダウンロードするまでに待つ時間", true);
  intervalLayout->addWidget(EditInterval, 1);
  intervalLayout->addWidget(NewLabel(interval, "LabelUnitInterval", "秒 "));
  AddLabelledField(middleTopRight, "LabelInterval", "待ち時間", interval, EditInterval);
  REditDownloadList =
      NewListBox(middle, "REditDownloadList", "これからダウンロードするファイルのアドレス一覧");
  AddLabelledField(middle, "LabelDownloadList", "ダウンロードするファイル", REditDownloadList,
                   nullptr, middleLayout);

  PanelBottom = NewPanel(Splitter, "PanelBottom");
  Splitter->addWidget(PanelBottom);
  auto* bottomLayout = NewLayout<QVBoxLayout>(PanelBottom, 4);
  REditBatchJob = NewListBox(PanelBottom, "REditBatchJob", "まだ実行していないバッチ処理の内容");
  AddLabelledField(PanelBottom, "LabelBatchJob", "未実行のバッチ処理", REditBatchJob, nullptr,
                   bottomLayout);
  Splitter->setStretchFactor(0, 1);
  SplitterMiddle = Splitter->handle(1);
  SplitterMiddle->setObjectName("SplitterMiddle");

  QStatusBar* status = statusBar();
  status->setObjectName("StatusBar");
  status->setMinimumHeight(19);
  status->setSizeGripEnabled(false);

  connect(qApp, &QApplication::focusChanged, this, &TFormMain::UpdateEditActions);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &TFormMain::UpdateEditActions);
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::selectionChanged, this, &TFormMain::UpdateEditActions);
  for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>())
    connect(box, &QPlainTextEdit::selectionChanged, this, &TFormMain::UpdateEditActions);
  connect(ComboServerName, &QComboBox::currentIndexChanged, this,
          [this](int Index) { FEngine->State.ComboServerNameIndex = Index; });
  connect(EditVid, &QLineEdit::textChanged, this,
          [this](const QString& Text) { FEngine->State.EditVid = FromQString(Text); });
}

void TFormMain::FormCreate(const TProgramFolders& AppDir, const std::vector<std::string>& Args) {
  setWindowTitle(ToQString(AppTitle));
  ButtonExit->setText(U8("終　了"));
  Dispatch([&] { FEngine->FormCreate(AppDir, Args); });
  if (FEngine->FIniFile) {
    const QSignalBlocker blocker(ComboServerName);
    for (const TKVRServer& server : FEngine->FIniFile->Servers)
      ComboServerName->addItem(ToQString(server.ServerName));
    ComboServerName->setCurrentIndex(FEngine->State.ComboServerNameIndex);
  }
  UpdateEditActions();
}

void TFormMain::FitToContents() {
  struct TLeast {
    const char* Name;
    int Width, Height;
  };
  // Controls before the panels that hold them: a panel needs what its controls need.
  const TLeast sizes[] = {
      {"ButtonExecuteDL", 75, 25},    {"ButtonExit", 75, 25},    {"PanelVid", 49, 0},
      {"PanelServer", 0, 41},         {"PanelButtons", 97, 0},   {"PanelTop", 0, 105},
      {"PanelMiddleTopRight", 70, 0}, {"PanelMiddleTop", 0, 34},
  };
  for (const TLeast& least : sizes)
    PinSize(findChild<QWidget*>(least.Name), least.Width, least.Height);
  statusBar()->setMinimumHeight(19);

  // Each pane of the splitter starts a few lines above its least height, so that
  // the border can be moved both ways.
  const int slack = 3 * fontMetrics().lineSpacing();
  const bool batch = FEngine->State.PanelBottomVisible;
  const QSize least = minimumSizeHint() + QSize(0, batch ? 2 * slack : slack);
  resize(QSize(472, 290 + menuBar()->sizeHint().height()).expandedTo(least));
  if (batch) {
    const int bottom = std::max(75, PanelBottom->minimumSizeHint().height() + slack);
    const int total = Splitter->height();
    Splitter->setSizes({total - bottom - Splitter->handleWidth(), bottom});
  }
}

void TFormMain::BecomeMainWindow() {
  FIsMainWindow = true;
  show();
}

void TFormMain::EndStarting() {
  Dispatch([this] { FEngine->EndStarting(); });
}

void TFormMain::TimerDownloadIntervalTimer() {
  Dispatch([this] {
    try {
      FEngine->TimerDownloadIntervalTimer();
    } catch (const EDownloadAborted&) {
      // The stop button or the close box asked for it; both act once the tick is over.
    }
  });
}

void TFormMain::Dispatch(const std::function<void()>& Command) {
  // The state is drawn before an error box shows, so the box stands over the
  // window as the failure left it.
  struct TDrawOnExit {
    TFormMain* Form;
    ~TDrawOnExit() { Form->DrawState(); }
  };
  ++FDispatchDepth;
  RunGuarded(this, [&] {
    TDrawOnExit draw{this};
    Command();
  });
  --FDispatchDepth;
  if (FDispatchDepth > 0) return;
  // The stop button pressed during a request, now that the request has ended.
  if (std::exchange(FStopRequested, false) && !FEngine->FReady)
    Dispatch([this] { FEngine->ActExecuteDLExecute(); });
  if (std::exchange(FCloseRequested, false)) {
    FRequestInput->Discard();
    close();
    return;
  }
  FRequestInput->Release();
}

void TFormMain::DrawState() {
  for (TMainControl control :
       {TMainControl::EditURL, TMainControl::EditDownloadingURL, TMainControl::EditInterval,
        TMainControl::EditVTitle, TMainControl::REditDownloadList, TMainControl::REditBatchJob,
        TMainControl::ButtonExecuteDL, TMainControl::ComboServerName, TMainControl::EditVid})
    DrawControl(control);
  const bool batch = FEngine->State.PanelBottomVisible;
  PanelBottom->setVisible(batch);
  SplitterMiddle->setVisible(batch);
}

QWidget* TFormMain::DrawControl(TMainControl Control) {
  const TMainWindowState& state = FEngine->State;
  switch (Control) {
    case TMainControl::EditURL:
      SetTextIfChanged(EditURL, state.EditURL);
      return EditURL;
    case TMainControl::EditDownloadingURL:
      SetTextIfChanged(EditDownloadingURL, state.EditDownloadingURL);
      return EditDownloadingURL;
    case TMainControl::EditInterval:
      SetTextIfChanged(EditInterval, state.EditInterval);
      return EditInterval;
    case TMainControl::EditVTitle:
      SetTextIfChanged(EditVTitle, state.EditVTitle);
      return EditVTitle;
    case TMainControl::REditDownloadList:
      SetLinesIfChanged(REditDownloadList, state.REditDownloadList);
      return REditDownloadList;
    case TMainControl::REditBatchJob:
      SetLinesIfChanged(REditBatchJob, state.REditBatchJob);
      return REditBatchJob;
    case TMainControl::ButtonExecuteDL:
      ButtonExecuteDL->setText(ToQString(state.ButtonExecuteDLCaption));
      SetHint(ButtonExecuteDL, ToQString(state.ButtonExecuteDLHint));
      return ButtonExecuteDL;
    case TMainControl::ComboServerName:
      ComboServerName->setEnabled(state.ComboServerNameEnabled);
      return ComboServerName;
    case TMainControl::EditVid:
      EditVid->setEnabled(state.EditVidEnabled);
      SetTextIfChanged(EditVid, state.EditVid);
      return EditVid;
  }
  return this;
}

void TFormMain::KeepPainting() { FRequestInput->ProcessEvents(); }

bool TFormMain::ActsDuringRequest(QObject* Receiver, QEvent* Event) const {
  if (Receiver != static_cast<QObject*>(windowHandle())) return false;
  switch (Event->type()) {
    case QEvent::Close:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
      return childAt(at) == ButtonExecuteDL || ButtonExecuteDL->isDown();
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return focusWidget() == ButtonExecuteDL &&
             static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space;
    default:
      return false;
  }
}

QWidget* TFormMain::EditTarget() const {
  QWidget* focused = focusWidget();
  if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused)) return focused;
  return nullptr;
}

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
  ActEditCut->setEnabled(selection && writable);
  ActEditCopy->setEnabled(selection);
  ActEditPaste->setEnabled(writable && clipboardText);
}

void TFormMain::ActExecuteDLExecute() {
  // During a request the button aborts it; the job stops once the request has ended.
  if (FRequestInput->Active()) {
    FStopRequested = true;
    return;
  }
  FEngine->ActExecuteDLExecute();
}

void TFormMain::ActFileExitExecute() { close(); }

void TFormMain::ActEditCutExecute() {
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

void TFormMain::ActionToolShowDebugDLExecute() {
  if (!FormDebugDownload) return;
  FormDebugDownload->show();
  FormDebugDownload->raise();
}

void TFormMain::ActHelpShowToCExecute() {
  // The help file when it is there and the desktop can show it, the guide otherwise.
  const std::string helpFile = FEngine->FAppDir + HelpFileName;
  const bool helpFileThere = FileExists(helpFile);
  if (helpFileThere && OpenDocument(ToQString(helpFile))) return;
  const std::string guide = FindGuide(ExecutableFolder());
  if (!guide.empty() && OpenDocument(ToQString(guide))) {
    if (helpFileThere)
      statusBar()->showMessage(ToQString(FormatS(SHelpFileNotOpened, HelpFileName)));
    return;
  }
  statusBar()->showMessage(ToQString(guide.empty() ? FormatS(SHelpFileNotFound, GuideFileName)
                                                   : FormatS(SHelpFileNotOpened, guide)));
}

void TFormMain::ActHelpAboutExecute() {
  if (FormAboutApp) FormAboutApp->exec();
}

void TFormMain::Repaint(TMainControl Control) { DrawControl(Control)->repaint(); }

void TFormMain::ShowInformation(const std::string& Text) {
  DrawState();
  ShowMessageBox(this, TMessageKind::Information, ToQString(SCaptionInformation), ToQString(Text));
}

void TFormMain::ShowCounters(int Vid, int TaskID, int TurnNo, int TaskSubID, int PageNo) {
  if (FormDebugDownload) FormDebugDownload->ShowCounters(Vid, TaskID, TurnNo, TaskSubID, PageNo);
}

void TFormMain::AddHTTPLog(const std::string& Line) {
  // Lines written before the debug window exists would be emptied by its
  // creation anyway.
  if (FormDebugDownload) FormDebugDownload->AddHTTPLog(Line);
}

void TFormMain::ViewHTTPStatus(const std::string& Text) {
  statusBar()->showMessage(ToQString(Text));
  statusBar()->repaint();
}

void TFormMain::CloseMainWindow() { close(); }

void TFormMain::MinimizeMainWindow() {
  setWindowState(windowState() | Qt::WindowMinimized);
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible())
      window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

void TFormMain::RestoreMainWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible())
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  setWindowState(windowState() & ~Qt::WindowMinimized);
}

void TFormMain::SetTimerEnabled(bool Enabled) {
  if (Enabled)
    TimerDownloadInterval->start();
  else
    TimerDownloadInterval->stop();
}

void TFormMain::closeEvent(QCloseEvent* Event) {
  // Before it is the main window, closing has no effect.
  if (!FIsMainWindow) {
    Event->ignore();
    return;
  }
  // A dialog left open must not hold back the end of an unattended batch: closed,
  // the command that opened it returns.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isModal() && window->isVisible()) window->close();
  // While a command or a tick runs, the close waits until it has returned.
  if (FDispatchDepth > 0) {
    FCloseRequested = true;
    Event->ignore();
    return;
  }
  Event->accept();
  QCoreApplication::quit();
}
