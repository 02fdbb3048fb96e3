#include "app/DebugDownloadForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/NVKAppUtils.h"

TFormDebugDownload::TFormDebugDownload(const std::function<void(TFormDebugDownload&)>& EndStarting)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName("FormDebugDownload");
  setWindowTitle("Debug Window [Download]");
  setFixedSize(474, 295);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(4);
  FCounterRow = new QHBoxLayout;
  FCounterRow->setSpacing(8);
  layout->addLayout(FCounterRow);
  EditVid = AddCounter("Vid");
  EditTaskID = AddCounter("TaskID");
  EditTurnNo = AddCounter("TurnNo");
  EditTaskSubID = AddCounter("TaskSubID");
  EditPageNo = AddCounter("PageNo");
  FCounterRow->addStretch();

  LabelHTTPLog = new QLabel(QString::fromUtf8("HTTPログ"), this);
  LabelHTTPLog->setObjectName("LabelHTTPLog");
  layout->addWidget(LabelHTTPLog);
  REditHTTPLog = new QPlainTextEdit(this);
  REditHTTPLog->setObjectName("REditHTTPLog");
  REditHTTPLog->setReadOnly(true);
  REditHTTPLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  REditHTTPLog->setFixedSize(458, 217);
  PaintAsReadOnly(REditHTTPLog);
  layout->addWidget(REditHTTPLog);
  layout->addStretch();

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().topLeft());

  FormCreate(EndStarting);
}

// A counter is the label Label<Role> with the caption <Role> above the box
// Edit<Role>, which shows its own name until the first counter display.
QLineEdit* TFormDebugDownload::AddCounter(const QString& Role) {
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* label = new QLabel(Role, this);
  label->setObjectName("Label" + Role);
  auto* edit = new QLineEdit("Edit" + Role, this);
  edit->setObjectName("Edit" + Role);
  edit->setFixedSize(33, 21);
  column->addWidget(label);
  column->addWidget(edit);
  FCounterRow->addLayout(column);
  return edit;
}

void TFormDebugDownload::FormCreate(const std::function<void(TFormDebugDownload&)>& EndStarting) {
  REditHTTPLog->clear();
  EndStarting(*this);
}

void TFormDebugDownload::ShowCounters(int Vid, int TaskID, int TurnNo, int TaskSubID, int PageNo) {
  EditVid->setText(QString::number(Vid));
  EditTaskID->setText(QString::number(TaskID));
  EditTurnNo->setText(QString::number(TurnNo));
  EditTaskSubID->setText(QString::number(TaskSubID));
  EditPageNo->setText(QString::number(PageNo));
  repaint();
}

void TFormDebugDownload::AddHTTPLog(const std::string& Line) {
  REditHTTPLog->appendPlainText(ToQString(Line));
  REditHTTPLog->moveCursor(QTextCursor::End);
  REditHTTPLog->ensureCursorVisible();
}
