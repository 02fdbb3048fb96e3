#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QWidget;

// The window's edge for text: inside the program a text is CP932 bytes.
QString ToQString(const std::string& Text);
std::string FromQString(const QString& Text);
// A caption or hint written in the source, UTF-8.
QString U8(const char* Text);

// A hint "short|long" shows its short text as the tooltip and its long text in
// the main window's status bar; a hint without "|" is used for both.
void SetHint(QWidget* Control, const QString& Hint);
void SetHint(QAction* Action, const QString& Hint);

// Layout sizes are given at 96 dpi; Qt scales logical pixels with the desktop.
// A pinned height is the least the control gets: it grows only when its
// contents need more (a larger font). A pinned width is exact.
void PinHeight(QWidget* Control, int Height);
void PinWidth(QWidget* Control, int Width);

// Read-only boxes are drawn on the background colour of buttons.
void PaintAsReadOnly(QWidget* Box);

enum class TMessageKind { Information, Error };

// Every message box of the program goes through this one function, so that a
// test can replace it and no box ever blocks a test.
using TMessageBoxHandler = std::function<void(QWidget* Parent, TMessageKind Kind,
                                              const QString& Caption, const QString& Text)>;
void ShowMessageBox(QWidget* Parent, TMessageKind Kind, const QString& Caption,
                    const QString& Text);
// Installs Handler (an empty one restores the real boxes); returns the one before.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);

// The folder browser: the chosen folder, or nothing when the user cancelled.
using TSelectDirectoryHandler = std::function<std::optional<QString>(
    QWidget* Parent, const QString& Caption, const QString& StartFolder)>;
std::optional<QString> SelectDirectory(QWidget* Parent, const QString& Caption,
                                       const QString& StartFolder);
TSelectDirectoryHandler SetSelectDirectoryHandler(TSelectDirectoryHandler Handler);

// The one place where an exception that leaves a command, a timer tick or a
// window's creation ends: it is shown in the application's error box and the
// program goes on in whatever state the handler left.
void RunGuarded(QWidget* Parent, const std::function<void()>& Handler);
