/*
 * Drives the program's real windows for the tests without a desktop user: the constructor
 * redirects the runtime folder and message boxes, Start builds the windows, and the remaining
 * calls press, tick and read them. Start has to come before anything that reaches a window,
 * because the accessors dereference Forms unchecked. Controls are found by object name, and a
 * missing one ends the whole test process through qFatal. The layout check and the font guard work
 * without a rig.
 */
#include "AppRig.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/AboutAppForm.h"
#include "app/DebugDownloadForm.h"
#include "app/MainForm.h"
#include "app/OptionForm.h"

TAppRig::TAppRig() {
  // Nothing of the user's runtime folder either.
  const std::string runtime = Folder.Dir() + "run";
  std::filesystem::create_directory(runtime);
  // Owner-only access (0700) is what the XDG convention demands of a runtime folder; the umask
  // alone would usually leave it readable by others.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  SetMessageBoxHandler(
      [this](QWidget*, TMessageKind Kind, const QString& Caption, const QString& Text) {
        // Stored before OnBox runs, so the callback already finds the box in Boxes. Its reference
        // dangles if a further box opened inside the callback makes the vector grow.
        Boxes.push_back({Kind, Caption, Text});
        if (OnBox) OnBox(Boxes.back());
      });
}

TAppRig::~TAppRig() {
  // The windows go first, while the handler and OnBox still exist for a box raised on closing; the
  // handler captures this, so it must not outlive the rig.
  Forms.reset();
  SetMessageBoxHandler({});
}

void TAppRig::Start(const std::vector<std::string>& Args) {
  Forms = std::make_unique<TNVKForms>(Folder.Dir(), Args);
}

TFormMain& TAppRig::Main() const { return *Forms->FormMain; }
QWidget& TAppRig::Debug() const { return *Forms->FormDebugDownload; }
QWidget& TAppRig::Option() const { return *Forms->FormOption; }
QWidget& TAppRig::About() const { return *Forms->FormAboutApp; }

QTimer& TAppRig::Timer() const {
  auto* timer = Main().findChild<QTimer*>("TimerDownloadInterval");
  if (!timer) qFatal("no TimerDownloadInterval");
  return *timer;
}

void TAppRig::WriteIni(const std::string& URL, bool Complete) const {
  Folder.WriteIni(TProgramFolder::ServerSection("T1", URL), 10,
                  Complete ? TProgramFolder::TArchive::Complete : TProgramFolder::TArchive::Plain);
}

void TAppRig::PressStart() {
  QTest::mouseClick(&Control<QAbstractButton>(Main(), "ButtonExecuteDL"), Qt::LeftButton);
}

int TAppRig::RunTicks(int MaxTicks) {
  int ticks = 0;
  while (ticks < MaxTicks && Timer().isActive()) {
    // Calls the handler directly, so no interval is waited for. A timer stopped during the second
    // tick gives 2; a result of MaxTicks can mean that it is still running.
    Main().TimerDownloadIntervalTimer();
    ++ticks;
  }
  return ticks;
}

QStringList TAppRig::Log() const {
  QString log = Text(Debug(), "REditHTTPLog");
  // Splitting an empty string would give one empty line, not none.
  return log.isEmpty() ? QStringList() : log.split('\n');
}

QString Text(const QWidget& Window, const char* Name) {
  QWidget& control = Control<QWidget>(Window, Name);
  if (auto* edit = qobject_cast<QLineEdit*>(&control)) return edit->text();
  if (auto* box = qobject_cast<QPlainTextEdit*>(&control)) return box->toPlainText();
  if (auto* label = qobject_cast<QLabel*>(&control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(&control)) return combo->currentText();
  qFatal("%s has no text", Name);
}

namespace {

// The controls of a window that the user reads or uses: every named one.
QList<QWidget*> Controls(QWidget& Window) {
  QList<QWidget*> controls;
  for (QWidget* control : Window.findChildren<QWidget*>()) {
    // isVisibleTo also holds for a window not shown yet, while controls on a hidden page are left
    // out.
    if (control->objectName().isEmpty() || !control->isVisibleTo(&Window)) continue;
    if (qobject_cast<QLabel*>(control) || qobject_cast<QLineEdit*>(control) ||
        qobject_cast<QPushButton*>(control) || qobject_cast<QComboBox*>(control) ||
        qobject_cast<QCheckBox*>(control) || qobject_cast<QAbstractScrollArea*>(control))
      controls << control;
  }
  return controls;
}

QRect InWindow(QWidget& Control) {
  return QRect(Control.mapTo(Control.window(), QPoint(0, 0)), Control.size());
}

}  // namespace

void VerifyLayout(QWidget& Window) {
  const QList<QWidget*> controls = Controls(Window);
  QVERIFY(!controls.isEmpty());
  for (QWidget* control : controls) {
    const QString name = Window.objectName() + "." + control->objectName();
    QVERIFY2(Window.rect().contains(InWindow(*control)), qPrintable(name + " outside"));
    const bool scrolls = qobject_cast<QAbstractScrollArea*>(control);
    const QSize needed = scrolls ? control->minimumSizeHint() : control->sizeHint();
    QVERIFY2(control->height() >= needed.height(), qPrintable(name + " cut off below"));
    // Line edits and combo boxes may be narrower than their hint, yet still need its full height.
    const int neededWidth =
        qobject_cast<QLineEdit*>(control) || scrolls || qobject_cast<QComboBox*>(control)
            ? control->minimumSizeHint().width()
            : needed.width();
    QVERIFY2(control->width() >= neededWidth, qPrintable(name + " cut off at the side"));
    for (QWidget* other : controls)
      if (other != control && InWindow(*control).intersects(InWindow(*other)))
        QVERIFY2(false, qPrintable(name + " overlaps " + other->objectName()));
  }
}

TFontSize::TFontSize(int PointSize) : FBefore(QApplication::font()) {
  QFont font = FBefore;
  font.setPointSize(PointSize);
  QApplication::setFont(font);
}

// Nested guards must end in reverse order, or an inner size is restored last.
TFontSize::~TFontSize() { QApplication::setFont(FBefore); }
