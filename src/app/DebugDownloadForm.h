#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <string>

#include "engine/JobPlan.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The debug window: the counters of the running job and the HTTP log of the
// whole run. Closing it only hides it.
class TFormDebugDownload : public QWidget {
  Q_OBJECT

 public:
  // EndStarting ends the program's start-up phase; the window's creation calls
  // it with the window, which takes counters and log lines from then on.
  // parent is the main window, with which the window groups on the desktop.
  TFormDebugDownload(QWidget* parent, const std::function<void(TFormDebugDownload&)>& endStarting);

  // The COUNTER DISPLAY, drawn at once: the counters as numbers.
  void ShowCounters(const TJobCounters& counters);
  // The HTTP LOG: one line appended, and the box scrolled to it.
  void AddHTTPLog(const std::string& line);

 private:
  QLineEdit* AddCounter(const QString& role);
  void FormCreate(const std::function<void(TFormDebugDownload&)>& endStarting);

  QLineEdit* EditVid;
  QLineEdit* EditTaskID;
  QLineEdit* EditTurnNo;
  QLineEdit* EditTaskSubID;
  QLineEdit* EditPageNo;
  QLabel* LabelHTTPLog;
  QPlainTextEdit* REditHTTPLog;
  class QHBoxLayout* FCounterRow;
  QList<QLineEdit*> FCounters;
};
