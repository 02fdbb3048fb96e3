#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QEvent;
class QLabel;
class QVBoxLayout;
class QWidget;

// The window's edge for text: inside the program a text is CP932 bytes.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);
// A caption or hint written in the source, UTF-8.
QString U8(const char* text);

// A text shown anew only when it changed, so that a selection in it survives a redraw;
// a line edit then shows the start of a long text.
void SetTextIfChanged(QLineEdit* edit, const std::string& text);
void SetLinesIfChanged(QPlainTextEdit* box, const std::string& lines);

// A hint "short|long" shows its short text as the tooltip and its long text in
// the main window's status bar; a hint without "|" is used for both.
void SetHint(QWidget* control, const QString& hint);
void SetHint(QAction* action, const QString& hint);

// Layout sizes are given at 96 dpi; Qt scales logical pixels with the desktop.
// A pinned size is the least the control gets: it is fixed at that size, or at
// what its contents need at the font in use when that is more. Pin a panel once
// its controls are in it. A size of 0 leaves that direction free.
void PinSize(QWidget* control, int width, int height);

// A label above its field, tied to it (buddy takes the focus, the field when none
// is given), a small gap between them; fields keep the style's spacing.
QVBoxLayout* NewLabelledColumn(QLabel* label, QWidget* field, QWidget* buddy = nullptr);

// A control with its name as objectName.
template <class TControl>
TControl* Named(TControl* control, const char* name) {
  control->setObjectName(name);
  return control;
}

// A dialog's button of 75 by 25 pixels at the least; Enter presses none but the default.
QPushButton* NewDialogButton(QWidget* parent, const char* name, const char* caption);

// Where a window of Size stands beside Main (both as frames) within Screen: at its right,
// else at its left, level with its top as far as the screen allows; nothing where neither
// side has room.
std::optional<QPoint> PlaceBeside(const QRect& main, const QSize& size, const QRect& screen);

// The window's size and place as a former run left them in File, an INI file of the
// desktop program's own; nothing changes when File holds none.
void RestoreWindowGeometry(QWidget& window, const QString& file);
// Keeps them there, making its folder; a folder that cannot be made keeps nothing.
void SaveWindowGeometry(const QWidget& window, const QString& file);

// Read-only boxes are drawn on the background colour of buttons.
void PaintAsReadOnly(QWidget* box);

enum class TMessageKind { Information, Error };

// Every message box of the program goes through this one function, so that a
// test can replace it and no box ever blocks a test. The handlers of these three hooks
// belong to the application object and go with it.
using TMessageBoxHandler = std::function<void(QWidget* parent, TMessageKind kind,
                                              const QString& caption, const QString& text)>;
void ShowMessageBox(QWidget* parent, TMessageKind kind, const QString& caption,
                    const QString& text);
// Installs handler (an empty one restores the real boxes); returns the one before.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// The folder browser: the chosen folder, or nothing when the user cancelled.
using TSelectDirectoryHandler = std::function<std::optional<QString>(
    QWidget* parent, const QString& caption, const QString& startFolder)>;
std::optional<QString> SelectDirectory(QWidget* parent, const QString& caption,
                                       const QString& startFolder);
TSelectDirectoryHandler SetSelectDirectoryHandler(TSelectDirectoryHandler handler);

// Opens a file with the desktop's viewer for its kind; false when the desktop has
// no viewer for it or the viewer could not be started.
using TOpenDocumentHandler = std::function<bool(const QString& path)>;
bool OpenDocument(const QString& path);
TOpenDocumentHandler SetOpenDocumentHandler(TOpenDocumentHandler handler);

// The program's user's guide: beside the executable in the build tree, in the
// documentation folder of the install prefix for an installed program. Empty
// when it is in neither. executableFolder ends with "/"; texts CP932.
inline const std::string GuideFileName = "naveko-guide.html";
std::string FindGuide(const std::string& executableFolder);
// The folder of the running executable, with its trailing "/", CP932.
std::string ExecutableFolder();

// The one place where an exception that leaves a command, a timer tick or a
// window's creation ends: it is shown in the application's error box and the
// program goes on in whatever state the handler left.
void RunGuarded(QWidget* parent, const std::function<void()>& handler);

// The user's input while a request blocks the thread: the windows go on painting,
// the input that letThrough picks acts at once, and every other input is held and
// handed back to the event loop in its order once the request has ended.
class TRequestInputGate : public QObject {
 public:
  using TLetThrough = std::function<bool(QObject* receiver, QEvent* event)>;
  explicit TRequestInputGate(TLetThrough letThrough);
  ~TRequestInputGate() override;

  // Runs the pending events once, input gated; true while that runs.
  void ProcessEvents();
  bool Active() const { return FActive; }
  // The held input goes back to the event loop, in order; or is dropped.
  void Release();
  void Discard();

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  TLetThrough FLetThrough;
  bool FActive = false;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> FHeld;
};
