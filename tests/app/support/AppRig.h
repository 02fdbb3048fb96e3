#pragma once
// The program's windows in a temporary program folder, with every message box
// recorded instead of shown, for the window tests.

#include <QFont>
#include <QString>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "app/NVKAppUtils.h"
#include "app/NVKApplication.h"

class QTimer;

struct TRecordedBox {
  TMessageKind Kind;
  QString Caption;
  QString Text;
};

class TAppRig {
 public:
  TAppRig();
  ~TAppRig();

  // Creates the four windows as the program entry does, with these arguments.
  void Start(const std::vector<std::string>& Args = {});

  TFormMain& Main() const;
  QWidget& Debug() const;
  QWidget& Option() const;
  QWidget& About() const;
  QTimer& Timer() const;

  // naveko.ini with the one server T1 at URL, for the complete or the plain archive.
  void WriteIni(const std::string& URL, bool Complete) const;
  // Presses the start and stop button.
  void PressStart();
  // Ticks while the timer is on, as the clock would, at most MaxTicks times.
  int RunTicks(int MaxTicks = 10000);
  // The lines of the debug window's HTTP log.
  QStringList Log() const;

  TProgramFolder Folder;
  std::vector<TRecordedBox> Boxes;
  std::unique_ptr<TNVKForms> Forms;
  // Called inside every message box, as a user reading it would look at the window.
  std::function<void(const TRecordedBox&)> OnBox;
};

// A control of a window by its name; fails the test when there is none.
template <class TControl>
TControl& Control(const QWidget& Window, const char* Name) {
  auto* control = Window.findChild<TControl*>(Name);
  if (!control) qFatal("no control %s in %s", Name, qPrintable(Window.objectName()));
  return *control;
}

QString Text(const QWidget& Window, const char* Name);

// Each named control lies inside its window, is as large as its contents need (a text
// box scrolls, so it only needs its least size) and overlaps no other control.
void VerifyLayout(QWidget& Window);

// The application's font at a point size, as a desktop sets it, while the object lives.
class TFontSize {
 public:
  explicit TFontSize(int PointSize);
  ~TFontSize();

 private:
  QFont FBefore;
};
