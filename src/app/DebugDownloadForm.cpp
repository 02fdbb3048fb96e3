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

TFormDebugDownload::TFormDebugDownload(QWidget* parent,
                                       const std::function<void(TFormDebugDownload&)>& endStarting)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("FormDebugDownload");
  setWindowTitle("Debug Window [Download]");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  FCounterRow = new QHBoxLayout;
  layout->addLayout(FCounterRow);
  EditVid = AddCounter("Vid");
  EditTaskID = AddCounter("TaskID");
  EditTurnNo = AddCounter("TurnNo");
  EditTaskSubID = AddCounter("TaskSubID");
  EditPageNo = AddCounter("PageNo");
  FCounterRow->addStretch();

  LabelHTTPLog = new QLabel(QString::fromUtf8("HTTPログ"), this);
  LabelHTTPLog->setObjectName("LabelHTTPLog");
  REditHTTPLog = new QPlainTextEdit(this);
  REditHTTPLog->setObjectName("REditHTTPLog");
  REditHTTPLog->setReadOnly(true);
  REditHTTPLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  PaintAsReadOnly(REditHTTPLog);
  layout->addLayout(NewLabelledColumn(LabelHTTPLog, REditHTTPLog), 1);

  // A fixed border: the sizes of the layout, or what the font in use needs.
  for (QLineEdit* counter : FCounters) PinSize(counter, 33, 21);
  PinSize(REditHTTPLog, 458, 217);
  setFixedSize(QSize(474, 295).expandedTo(minimumSizeHint()));

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().topLeft());

  FormCreate(endStarting);
}

// A counter is the label Label<Role> with the caption <Role> above the box
// Edit<Role>, which shows its own name until the first counter display.
QLineEdit* TFormDebugDownload::AddCounter(const QString& role) {
  auto* label = new QLabel(role, this);
  label->setObjectName("Label" + role);
  auto* edit = new QLineEdit("Edit" + role, this);
  edit->setObjectName("Edit" + role);
  edit->setCursorPosition(0);
  FCounterRow->addLayout(NewLabelledColumn(label, edit));
  FCounters << edit;
  return edit;
}

void TFormDebugDownload::FormCreate(const std::function<void(TFormDebugDownload&)>& endStarting) {
  REditHTTPLog->clear();
  endStarting(*this);
}

void TFormDebugDownload::ShowCounters(const TJobCounters& counters) {
  const std::pair<QLineEdit*, int> shown[] = {{EditVid, counters.Vid},
                                              {EditTaskID, static_cast<int>(counters.TaskID)},
                                              {EditTurnNo, counters.TurnNo},
                                              {EditTaskSubID, static_cast<int>(counters.TaskSubID)},
                                              {EditPageNo, counters.PageNo}};
  for (const auto& [edit, value] : shown) {
    edit->setText(QString::number(value));
    edit->setCursorPosition(0);  // a number wider than the box shows its first digits
  }
  repaint();
}

void TFormDebugDownload::AddHTTPLog(const std::string& line) {
  REditHTTPLog->appendPlainText(ToQString(line));
  REditHTTPLog->moveCursor(QTextCursor::End);
  REditHTTPLog->ensureCursorVisible();
  // The caret at the end of a long line scrolls the view sideways; every line is
  // read from its start.
  REditHTTPLog->horizontalScrollBar()->setValue(0);
}
