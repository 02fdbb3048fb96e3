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

void TMainFormControls::BuildLayout(QMainWindow& Window) {
  QWidget* base = NewPanel(&Window, "PanelBase");
  Window.setCentralWidget(base);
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

  QStatusBar* status = Window.statusBar();
  status->setObjectName("StatusBar");
  status->setMinimumHeight(19);
  status->setSizeGripEnabled(false);
}

void TMainFormControls::FitToContents(QMainWindow& Window, bool Batch) {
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
    PinSize(Window.findChild<QWidget*>(least.Name), least.Width, least.Height);
  Window.statusBar()->setMinimumHeight(19);

  // Each pane of the splitter starts a few lines above its least height, so that
  // the border can be moved both ways.
  const int slack = 3 * Window.fontMetrics().lineSpacing();
  const QSize least = Window.minimumSizeHint() + QSize(0, Batch ? 2 * slack : slack);
  Window.resize(QSize(472, 290 + Window.menuBar()->sizeHint().height()).expandedTo(least));
  if (Batch) {
    const int bottom = std::max(75, PanelBottom->minimumSizeHint().height() + slack);
    const int total = Splitter->height();
    Splitter->setSizes({total - bottom - Splitter->handleWidth(), bottom});
  }
}
