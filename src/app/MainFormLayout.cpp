/*
 * Builds the main window's menu bar, widget tree and status bar, then sizes them to the font in
 * use. The menu entries and the two buttons take their texts and tips from the QAction members, so
 * those must exist before BuildMenu and BuildLayout run. BuildLayout fills the control members,
 * and FitToContents comes last, since it looks the panels up by objectName and divides the
 * splitter's height. Every widget is created with a parent that deletes it, so the members are
 * plain pointers that own nothing.
 */
#include "app/MainFormLayout.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/NVKAppUtils.h"

namespace {

// The name is more than a label: FitToContents finds several of these panels by it, so renaming
// one here means renaming it in that table too.
QWidget* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

// A panel's layout; margin is the space kept free on every side, and the
// controls keep the style's spacing between them.
template <class TLayout>
TLayout* NewLayout(QWidget* panel, int margin) {
  // Constructing the layout with the panel installs it there. Qt accepts one layout per widget, so
  // this may run only once for a panel.
  auto* layout = new TLayout(panel);
  layout->setContentsMargins(margin, margin, margin, margin);
  return layout;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(U8(caption), parent);
  label->setObjectName(name);
  return label;
}

// A label above its field, tied to it: into layout when given, else into a
// column that fills panel. buddy is the control that takes the focus, when the
// field is a panel.
void AddLabelledField(QWidget* panel, const char* name, const char* caption, QWidget* field,
                      QWidget* buddy = nullptr, QVBoxLayout* layout = nullptr) {
  // With a layout given, panel serves only as the label's parent; the column itself goes into that
  // layout.
  QVBoxLayout* column = NewLabelledColumn(NewLabel(panel, name, caption), field, buddy);
  if (layout) {
    // The stretch of 1 hands the column the spare height, so a list box grows while the rows above
    // it keep theirs.
    layout->addLayout(column, 1);
  } else {
    // This branch needs a panel that has no layout yet.
    auto* fill = NewLayout<QVBoxLayout>(panel, 0);
    fill->addLayout(column);
    // Takes up the height left over, which keeps the label and its field together at the top of a
    // taller panel.
    fill->addStretch();
  }
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const char* hint, bool readOnly) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  SetHint(edit, U8(hint));
  edit->setReadOnly(readOnly);
  if (readOnly) PaintAsReadOnly(edit);
  return edit;
}

// The read-only plain-text boxes of the queue and of the batch list.
QPlainTextEdit* NewListBox(QWidget* parent, const char* name, const char* hint) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(name);
  SetHint(box, U8(hint));
  box->setReadOnly(true);
  // Long lines scroll sideways instead of wrapping, so one line of text stays one row.
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PaintAsReadOnly(box);
  return box;
}

// The tips are copied once and do not follow later changes of the command. Neither a caption nor
// the enabled state is set here, so the button does not mirror those of its command.
QPushButton* NewButton(QWidget* parent, const char* name, QAction* command) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setToolTip(command->toolTip());
  button->setStatusTip(command->statusTip());
  QObject::connect(button, &QPushButton::clicked, command, &QAction::trigger);
  return button;
}

}  // namespace

void TMainFormControls::BuildMenu(QMainWindow& window) {
  QMenuBar* bar = window.menuBar();
  bar->setObjectName("MainMenu");
  const auto addMenu = [&](const char* name, const char* caption, const char* hint) {
    QMenu* menu = bar->addMenu(U8(caption));
    menu->setObjectName(name);
    // A menu's hint belongs on its menuAction, the item that stands for it in the bar.
    SetHint(menu->menuAction(), U8(hint));
    return menu;
  };
  // A menu entry runs its command and follows its enabled state; its key is
  // the command's, shown beside the caption only, so that no key is bound twice.
  const auto addEntry = [](QMenu* menu, const char* name, QAction* command,
                           const char* caption = nullptr, const char* hint = nullptr) {
    QString text = caption ? U8(caption) : command->text();
    // Qt shows what follows a tab in a menu text as the shortcut column: a command with Ctrl+X
    // gets "caption\tCtrl+X". Setting the key on the entry as well would make it ambiguous, and Qt
    // would then run neither action.
    if (!command->shortcut().isEmpty())
      text += '\t' + command->shortcut().toString(QKeySequence::NativeText);
    QAction* entry = menu->addAction(text);
    entry->setObjectName(name);
    if (hint) {
      SetHint(entry, U8(hint));
    } else {
      entry->setToolTip(command->toolTip());
      entry->setStatusTip(command->statusTip());
    }
    QObject::connect(entry, &QAction::triggered, command, &QAction::trigger);
    // The signal comes for a change of any property, but only the enabled state is carried over;
    // the text stays as built. Naming entry as the context object ends the connection when the
    // entry is deleted, so the lambda cannot use a dead pointer.
    QObject::connect(command, &QAction::changed, entry,
                     [entry, command] { entry->setEnabled(command->isEnabled()); });
    // The signal reports later changes only, so the state at this moment has to be copied by hand.
    entry->setEnabled(command->isEnabled());
  };
  QMenu* file = addMenu("MenuFile", "ファイル(&F)", "ファイルに関連するコマンド");
  addEntry(file, "MenuFileOpenBatch", ActFileOpenBatch);
  addEntry(file, "MenuFileOpenLibrary", ActFileOpenLibrary);
  addEntry(file, "MenuFileOpenVillage", ActFileOpenVillage);
  addEntry(file, "MenuFileDiscoverVillages", ActFileDiscoverVillages);
  file->addSeparator();
  addEntry(file, "MenuFileExit", ActFileExit);
  QMenu* edit = addMenu("MenuEdit", "編集(&E)", "編集コマンド");
  addEntry(edit, "MenuEditCut", ActEditCut);
  addEntry(edit, "MenuEditCopy", ActEditCopy);
  addEntry(edit, "MenuEditPaste", ActEditPaste);
  QMenu* tool = addMenu("MenuTool", "ツール(&T)", "ツールコマンド");
  addEntry(tool, "V1", ActionToolShowDebugDL, "デバッグウィンドウを開く(&V)",
           "ダウンロード中の情報を表示");
  addEntry(tool, "MenuOption", ActToolOption, "オプション(&O)...", "環境設定を行う");
  addEntry(tool, "MenuServers", ActToolServers);
  QMenu* help = addMenu("MenuHelp", "ヘルプ(&H)", "ヘルプトピック");
  addEntry(help, "MenuHelpToC", ActHelpShowToC, "ヘルプ目次(&H)", "ヘルプの目次を表示");
  addEntry(help, "MenuHelpAbout", ActHelpAbout);
}

// Qt's default tab order follows the order of creation, so moving a block here also moves its
// controls in the keyboard focus chain.
void TMainFormControls::BuildLayout(QMainWindow& window) {
  QWidget* base = NewPanel(&window, "PanelBase");
  window.setCentralWidget(base);
  auto* baseLayout = NewLayout<QVBoxLayout>(base, 0);
  baseLayout->setSpacing(0);

  // Top: server, village number, village URL and title, and the two buttons.
  QWidget* top = NewPanel(base, "PanelTop");
  baseLayout->addWidget(top);
  auto* topLayout = NewLayout<QHBoxLayout>(top, 4);
  QWidget* topLeft = NewPanel(top, "PanelTopLeft");
  // The left side takes all the spare width; the button column, added without stretch, keeps its
  // own.
  topLayout->addWidget(topLeft, 1);
  auto* topLeftLayout = NewLayout<QVBoxLayout>(topLeft, 0);

  QWidget* server = NewPanel(topLeft, "PanelServer");
  topLeftLayout->addWidget(server);
  auto* serverLayout = NewLayout<QHBoxLayout>(server, 0);
  // Replaces the zero margins from NewLayout, leaving 32 pixels free to the right of the village
  // number.
  serverLayout->setContentsMargins(0, 0, 32, 0);
  QWidget* serverName = NewPanel(server, "PanelServerName");
  serverLayout->addWidget(serverName, 1);
  ComboServerName = new QComboBox(serverName);
  ComboServerName->setObjectName("ComboServerName");
  SetHint(ComboServerName, U8("ダウンロードしたい村のある霧笛譚サーバ"));
  // The window's width does not follow the longest server name.
  ComboServerName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With the policy above, the width hint is worked out from these 12 characters instead of from
  // the entries.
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
  // Neither pane can be dragged shut; each stops at its minimum size.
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
  // The field and its unit share a panel so that one label can stand above both; EditInterval is
  // passed as the buddy because the panel itself takes no input.
  QWidget* interval = NewPanel(middleTopRight, "PanelInterval");
  auto* intervalLayout = NewLayout<QHBoxLayout>(interval, 0);
  EditInterval = NewEdit(interval, "EditInterval", "次にダウンロードするまでに待つ時間", true);
  intervalLayout->addWidget(EditInterval, 1);
  intervalLayout->addWidget(NewLabel(interval, "LabelUnitInterval", "秒 "));
  AddLabelledField(middleTopRight, "LabelInterval", "待ち時間", interval, EditInterval);
  REditDownloadList =
      NewListBox(middle, "REditDownloadList", "これからダウンロードするファイルのアドレス一覧");
  // The panel already has middleLayout, so it must be passed along here; without it a second
  // layout would be created for the same panel.
  AddLabelledField(middle, "LabelDownloadList", "ダウンロードするファイル", REditDownloadList,
                   nullptr, middleLayout);

  PanelBottom = NewPanel(Splitter, "PanelBottom");
  Splitter->addWidget(PanelBottom);
  auto* bottomLayout = NewLayout<QVBoxLayout>(PanelBottom, 4);
  REditBatchJob = NewListBox(PanelBottom, "REditBatchJob", "まだ実行していないバッチ処理の内容");
  AddLabelledField(PanelBottom, "LabelBatchJob", "未実行のバッチ処理", REditBatchJob, nullptr,
                   bottomLayout);
  // Pane 0 is the queue. The batch pane keeps the factor 0, so extra window height goes to the
  // queue.
  Splitter->setStretchFactor(0, 1);
  // Handle 1 lies between panes 0 and 1 and exists only once both are added; handle 0 is one that
  // Qt always keeps hidden.
  SplitterMiddle = Splitter->handle(1);
  SplitterMiddle->setObjectName("SplitterMiddle");

  QStatusBar* status = window.statusBar();
  status->setObjectName("StatusBar");
  status->setMinimumHeight(19);
  status->setSizeGripEnabled(false);
}

// The batch flag only steers the arithmetic; it does not show or hide PanelBottom, so it has to
// agree with the pane's visibility.
void TMainFormControls::FitToContents(QMainWindow& window, bool batch) {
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
  // findChild searches all levels and gives null for an unknown name, so each name in the table
  // must match one set in BuildLayout.
  for (const TLeast& least : sizes)
    PinSize(window.findChild<QWidget*>(least.Name), least.Width, least.Height);
  window.statusBar()->setMinimumHeight(19);

  // Each pane of the splitter starts a few lines above its least height, so that
  // the border can be moved both ways.
  const int slack = 3 * window.fontMetrics().lineSpacing();
  // One slack per visible pane: with a line spacing of 16, slack is 48, and the least height grows
  // by 48, or by 96 with the batch pane.
  const QSize least = window.minimumSizeHint() + QSize(0, batch ? 2 * slack : slack);
  // The larger value wins for width and height separately: with a menu bar 22 high the start is
  // 472x312, and a least size of 400x350 turns it into 472x350.
  window.resize(QSize(472, 290 + window.menuBar()->sizeHint().height()).expandedTo(least));
  if (batch) {
    // With a minimum hint of 60 and a slack of 48 the pane gets 108; 75 is the floor for small
    // fonts.
    const int bottom = std::max(75, PanelBottom->minimumSizeHint().height() + slack);
    const int total = Splitter->height();
    // The handle's width comes off the upper pane: a total of 300, a handle of 3 and a bottom of
    // 108 leave 189 for the queue.
    Splitter->setSizes({total - bottom - Splitter->handleWidth(), bottom});
  }
}
