#include "MainFormLayout.h"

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

#include "NVKAppUtils.h"

namespace {

QWidget* NewPanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(Name);
  return panel;
}

// A panel's layout; Margin is the space kept free on every side.
template <class TLayout>
TLayout* NewLayout(QWidget* Panel, int Margin) {
  auto* layout = new TLayout(Panel);
  layout->setContentsMargins(Margin, Margin, Margin, Margin);
  layout->setSpacing(0);
  return layout;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const char* Caption) {
  auto* label = new QLabel(U8(Caption), Parent);
  label->setObjectName(Name);
  return label;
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
  button->setFixedSize(75, 25);
  button->setAutoDefault(false);
  button->setToolTip(Command->toolTip());
  button->setStatusTip(Command->statusTip());
  QObject::connect(button, &QPushButton::clicked, Command, &QAction::trigger);
  return button;
}

}  // namespace

void TMainFormControls::BuildMenu(QMainWindow& Window) {
  QMenuBar* bar = Window.menuBar();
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
    QObject::connect(entry, &QAction::triggered, Command, &QAction::trigger);
    QObject::connect(Command, &QAction::changed, entry,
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

void TMainFormControls::BuildLayout(QMainWindow& Window) {
  QWidget* base = NewPanel(&Window, "PanelBase");
  Window.setCentralWidget(base);
  auto* baseLayout = NewLayout<QVBoxLayout>(base, 0);

  // Top: server, village number, village URL and title, and the two buttons.
  QWidget* top = NewPanel(base, "PanelTop");
  PinHeight(top, 105);
  baseLayout->addWidget(top);
  auto* topLayout = NewLayout<QHBoxLayout>(top, 4);
  QWidget* topLeft = NewPanel(top, "PanelTopLeft");
  topLayout->addWidget(topLeft, 1);
  auto* topLeftLayout = NewLayout<QVBoxLayout>(topLeft, 0);

  QWidget* server = NewPanel(topLeft, "PanelServer");
  PinHeight(server, 41);
  topLeftLayout->addWidget(server);
  auto* serverLayout = NewLayout<QHBoxLayout>(server, 0);
  serverLayout->setContentsMargins(0, 0, 32, 0);
  QWidget* serverName = NewPanel(server, "PanelServerName");
  serverLayout->addWidget(serverName, 1);
  auto* serverNameLayout = NewLayout<QVBoxLayout>(serverName, 0);
  serverNameLayout->addWidget(NewLabel(serverName, "LabelServerName", "笛譚サーバ"));
  ComboServerName = new QComboBox(serverName);
  ComboServerName->setObjectName("ComboServerName");
  SetHint(ComboServerName, U8("ダウンロードしたい村のある霧笛譚サーバ"));
  serverNameLayout->addWidget(ComboServerName);
  QWidget* vid = NewPanel(server, "PanelVid");
  PinWidth(vid, 49);
  serverLayout->addWidget(vid);
  auto* vidLayout = NewLayout<QVBoxLayout>(vid, 0);
  vidLayout->addWidget(NewLabel(vid, "LabelVid", "村番号"));
  EditVid = NewEdit(vid, "EditVid", "ダウンロードしたい村の番号", false);
  vidLayout->addWidget(EditVid);

  topLeftLayout->addWidget(NewLabel(topLeft, "LabelURL", "ダウンロードする村"));
  EditURL = NewEdit(topLeft, "EditURL", "ダウンロードする村のアドレス", true);
  topLeftLayout->addWidget(EditURL);
  EditVTitle = NewEdit(topLeft, "EditVTitle", "ダウンロードする村のタイトル", true);
  topLeftLayout->addWidget(EditVTitle);
  topLeftLayout->addStretch();

  QWidget* buttons = NewPanel(top, "PanelButtons");
  PinWidth(buttons, 97);
  topLayout->addWidget(buttons);
  auto* buttonsLayout = NewLayout<QVBoxLayout>(buttons, 0);
  buttonsLayout->setSpacing(4);
  ButtonExecuteDL = NewButton(buttons, "ButtonExecuteDL", ActExecuteDL);
  buttonsLayout->addWidget(ButtonExecuteDL, 0, Qt::AlignHCenter);
  ButtonExit = NewButton(buttons, "ButtonExit", ActFileExit);
  buttonsLayout->addWidget(ButtonExit, 0, Qt::AlignHCenter);
  buttonsLayout->addStretch();

  // The splitter moves the border between the queue and the batch list.
  auto* splitter = new QSplitter(Qt::Vertical, base);
  splitter->setHandleWidth(3);
  splitter->setChildrenCollapsible(false);
  baseLayout->addWidget(splitter, 1);

  QWidget* middle = NewPanel(splitter, "PanelMiddle");
  splitter->addWidget(middle);
  auto* middleLayout = NewLayout<QVBoxLayout>(middle, 4);
  QWidget* middleTop = NewPanel(middle, "PanelMiddleTop");
  PinHeight(middleTop, 34);
  middleLayout->addWidget(middleTop);
  auto* middleTopLayout = NewLayout<QHBoxLayout>(middleTop, 0);
  QWidget* middleTopLeft = NewPanel(middleTop, "PanelMiddleTopLeft");
  middleTopLayout->addWidget(middleTopLeft, 1);
  auto* middleTopLeftLayout = NewLayout<QVBoxLayout>(middleTopLeft, 0);
  middleTopLeftLayout->addWidget(
      NewLabel(middleTopLeft, "LabelDownloadingURL", "ダウンロード中のファイル"));
  EditDownloadingURL =
      NewEdit(middleTopLeft, "EditDownloadingURL", "現在ダウンロード中のファイルのアドレス", true);
  middleTopLeftLayout->addWidget(EditDownloadingURL);
  QWidget* middleTopRight = NewPanel(middleTop, "PanelMiddleTopRight");
  PinWidth(middleTopRight, 70);
  middleTopLayout->addWidget(middleTopRight);
  auto* middleTopRightLayout = NewLayout<QVBoxLayout>(middleTopRight, 0);
  middleTopRightLayout->addWidget(NewLabel(middleTopRight, "LabelInterval", "待ち時間"));
  QWidget* interval = NewPanel(middleTopRight, "PanelInterval");
  middleTopRightLayout->addWidget(interval);
  auto* intervalLayout = NewLayout<QHBoxLayout>(interval, 0);
  EditInterval = NewEdit(interval, "EditInterval", "次にダウンロードするまでに待つ時間", true);
  intervalLayout->addWidget(EditInterval, 1);
  intervalLayout->addWidget(NewLabel(interval, "LabelUnitInterval", "秒 "));
  middleLayout->addWidget(NewLabel(middle, "LabelDownloadList", "ダウンロードするファイル"));
  REditDownloadList =
      NewListBox(middle, "REditDownloadList", "これからダウンロードするファイルのアドレス一覧");
  middleLayout->addWidget(REditDownloadList, 1);

  PanelBottom = NewPanel(splitter, "PanelBottom");
  splitter->addWidget(PanelBottom);
  auto* bottomLayout = NewLayout<QVBoxLayout>(PanelBottom, 4);
  bottomLayout->addWidget(NewLabel(PanelBottom, "LabelBatchJob", "未実行のバッチ処理"));
  REditBatchJob = NewListBox(PanelBottom, "REditBatchJob", "まだ実行していないバッチ処理の内容");
  bottomLayout->addWidget(REditBatchJob, 1);
  splitter->setStretchFactor(0, 1);
  splitter->setSizes({290 - 105 - 19 - 75 - 3, 75});
  SplitterMiddle = splitter->handle(1);
  SplitterMiddle->setObjectName("SplitterMiddle");

  QStatusBar* status = Window.statusBar();
  status->setObjectName("StatusBar");
  status->setMinimumHeight(19);
  status->setSizeGripEnabled(false);
}
