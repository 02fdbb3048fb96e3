/*
 * Gives the program's windows their shared helpers: text conversion, hints, sizes, window
 * placement, desktop boxes and error handling. ShowMessageBox, SelectDirectory and OpenDocument
 * each look first in one TDesktopHooks object for a replacement handler and turn to the real
 * desktop only when it is empty. RunGuarded ends an exception in ShowMessageBox, so error boxes
 * follow the same hook. TRequestInputGate filters the application's events while its ProcessEvents
 * runs and keeps input until Release or Discard. The hooks and the gate need a live application
 * object.
 */
#include "app/NVKAppUtils.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "config/NVKConst.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

QString ToQString(const std::string& text) { return QString::fromStdString(CP932ToUTF8(text)); }

std::string FromQString(const QString& text) { return UTF8ToCP932(text.toStdString()); }

QString U8(const char* text) { return QString::fromUtf8(text); }

void SetTextIfChanged(QLineEdit* edit, const std::string& text) {
  const QString shown = ToQString(text);
  if (edit->text() == shown) return;
  edit->setText(shown);
  // A long text shows its start: the "[取得完了] " mark, the scheme and host.
  edit->setCursorPosition(0);
}

void SetLinesIfChanged(QPlainTextEdit* box, const std::string& lines) {
  const QString text = ToQString(lines);
  if (box->toPlainText() != text) box->setPlainText(text);
}

namespace {

struct THintTexts {
  QString Short;
  QString Long;
};

// Cuts at the first bar only, so a later one stays in the long text: "Open|Opens a|b" gives "Open"
// and "Opens a|b".
THintTexts SplitHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(u'|');
  if (bar < 0) return {hint, hint};
  return {hint.left(bar), hint.mid(bar + 1)};
}

// The handlers that stand in for the desktop's boxes, browser and viewer: members of one
// object that the application owns, so that they go with it and no state outlives it.
struct TDesktopHooks : QObject {
  using QObject::QObject;
  TMessageBoxHandler MessageBox;
  TSelectDirectoryHandler SelectDirectory;
  TOpenDocumentHandler OpenDocument;
};

// Made on first use and found again by its name among the application's direct children. The
// static_cast rests on that name alone, so no other direct child of the application may carry it.
TDesktopHooks& Hooks() {
  QCoreApplication* application = QCoreApplication::instance();
  const QString name = QStringLiteral("NVKDesktopHooks");
  auto* hooks = static_cast<TDesktopHooks*>(
      application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
  if (!hooks) {
    hooks = new TDesktopHooks(application);
    hooks->setObjectName(name);
  }
  return *hooks;
}

// The input that reaches a window from the desktop, and the shortcuts made of it.
bool IsUserInput(const QObject* receiver, const QEvent* event) {
  switch (event->type()) {
    // A shortcut event goes to the object that owns the shortcut, not to a window, so it counts
    // whatever its receiver is.
    case QEvent::Shortcut:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Close:
      // Taken where it enters, at the window; the window passes it on to its controls.
      return receiver->isWindowType();
    default:
      return false;
  }
}

// The desktop opens a file without a viewer for its kind without a word, so the
// viewer is asked for first where the desktop can tell.
bool DesktopHasViewerFor(const QString& path) {
  const QString query = QStandardPaths::findExecutable("xdg-mime");
  // Without the tool nothing can be asked; true then leaves the answer to openUrl.
  if (query.isEmpty()) return true;
  QProcess process;
  process.start(query, {"query", "default", QMimeDatabase().mimeTypeForFile(path).name()});
  // A tool that does not start, takes longer than five seconds or crashes also counts as "cannot
  // tell". Only a normal exit with blank output means that there is no viewer.
  if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) return true;
  return !process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

void SetHint(QWidget* control, const QString& hint) {
  const THintTexts texts = SplitHint(hint);
  control->setToolTip(texts.Short);
  control->setStatusTip(texts.Long);
}

void SetHint(QAction* action, const QString& hint) {
  const THintTexts texts = SplitHint(hint);
  action->setToolTip(texts.Short);
  action->setStatusTip(texts.Long);
}

void PinSize(QWidget* control, int width, int height) {
  // Measured once, before either direction is fixed. A width of 75 with a hint of 90 is fixed at
  // 90; with a hint of 60 it stays 75.
  const QSize needed = control->minimumSizeHint();
  if (width > 0) control->setFixedWidth(std::max(width, needed.width()));
  if (height > 0) control->setFixedHeight(std::max(height, needed.height()));
}

QVBoxLayout* NewLabelledColumn(QLabel* label, QWidget* field, QWidget* buddy) {
  label->setBuddy(buddy ? buddy : field);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);  // a small gap under the label
  column->addWidget(label);
  // The stretch gives the field all the spare height; the label keeps its own. The column has no
  // parent until the caller adds it to a layout.
  column->addWidget(field, 1);
  return column;
}

QPushButton* NewDialogButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = Named(new QPushButton(U8(caption), parent), name);
  button->setAutoDefault(false);
  // Comes after the caption is set, since the minimum size depends on it.
  PinSize(button, 75, 25);
  return button;
}

std::optional<QPoint> PlaceBeside(const QRect& main, const QSize& size, const QRect& screen) {
  // On a screen from 0 to 1079, a window 300 high can start at 780 at the lowest, so a main top of
  // 900 becomes 780. For a window higher than the screen the inner max keeps the upper limit at
  // screen.top(): std::clamp needs limits in order.
  const int top = std::clamp(main.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - size.height()));
  // QRect::right() is the last column inside, left + width - 1. With main.right() at 499 and a
  // width of 300, the window takes columns 500 to 799, and 799 is the sum compared here.
  if (main.right() + size.width() <= screen.right()) return QPoint(main.right() + 1, top);
  // The left side needs no such correction: from main.left() 800 the same window takes 500 to 799.
  if (main.left() - size.width() >= screen.left()) return QPoint(main.left() - size.width(), top);
  return std::nullopt;
}

void RestoreWindowGeometry(QWidget& window, const QString& file) {
  const QSettings state(file, QSettings::IniFormat);
  // The key is built from objectName, so the window must have its name before this call, and the
  // same name as when it was saved.
  const QByteArray geometry = state.value(window.objectName() + "/Geometry").toByteArray();
  if (!geometry.isEmpty()) window.restoreGeometry(geometry);
}

void SaveWindowGeometry(const QWidget& window, const QString& file) {
  // mkpath also succeeds when the folder is already there.
  if (!QDir().mkpath(QFileInfo(file).path())) return;
  QSettings state(file, QSettings::IniFormat);
  state.setValue(window.objectName() + "/Geometry", window.saveGeometry());
}

void PaintAsReadOnly(QWidget* box) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  box->setPalette(palette);
}

void ShowMessageBox(QWidget* parent, TMessageKind kind, const QString& caption,
                    const QString& text) {
  // An empty std::function tests false, which is how "no handler" is told.
  if (const TMessageBoxHandler& handler = Hooks().MessageBox) {
    handler(parent, kind, caption, text);
    return;
  }
  // exec() runs its own event loop and returns once the box is closed.
  QMessageBox box(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                  caption, text, QMessageBox::Ok, parent);
  box.exec();
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
  // The former handler goes back to the caller, who can install it again afterwards.
  return std::exchange(Hooks().MessageBox, std::move(handler));
}

std::optional<QString> SelectDirectory(QWidget* parent, const QString& caption,
                                       const QString& startFolder) {
  if (const TSelectDirectoryHandler& handler = Hooks().SelectDirectory)
    return handler(parent, caption, startFolder);
  // ReadOnly leaves out the button that makes a new folder.
  const QString folder = QFileDialog::getExistingDirectory(
      parent, caption, startFolder, QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

TSelectDirectoryHandler SetSelectDirectoryHandler(TSelectDirectoryHandler handler) {
  return std::exchange(Hooks().SelectDirectory, std::move(handler));
}

bool OpenDocument(const QString& path) {
  if (const TOpenDocumentHandler& handler = Hooks().OpenDocument) return handler(path);
  return DesktopHasViewerFor(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

TOpenDocumentHandler SetOpenDocumentHandler(TOpenDocumentHandler handler) {
  return std::exchange(Hooks().OpenDocument, std::move(handler));
}

std::string FindGuide(const std::string& executableFolder) {
  // The executable's own folder comes first, so a guide there wins over the one in the
  // documentation folder. The macro is appended directly, which relies on the "/" at the end of
  // executableFolder.
  for (const std::string& folder :
       {executableFolder, executableFolder + NAVEKO_DOCDIR_FROM_BINDIR + "/"}) {
    if (FileExists(folder + GuideFileName)) return folder + GuideFileName;
  }
  return "";
}

std::string ExecutableFolder() { return FromQString(QCoreApplication::applicationDirPath()) + "/"; }

// The text is taken out inside the catch blocks and the box opened after them, when the exception
// has been dealt with. Anything thrown that is neither Exception nor std::exception passes through
// to the caller.
void RunGuarded(QWidget* parent, const std::function<void()>& handler) {
  QString message;
  try {
    handler();
    return;
  } catch (const Exception& e) {
    message = ToQString(e.Message);
  } catch (const std::exception& e) {
    // what() is read in the locale's encoding, unlike e.Message, which is converted from CP932.
    message = QString::fromLocal8Bit(e.what());
  }
  ShowMessageBox(parent, TMessageKind::Error, ToQString(AppTitle), message);
}

// A filter on the application object sees events before their receivers do, whichever window they
// are for, so no window has to register itself.
TRequestInputGate::TRequestInputGate(TLetThrough letThrough) : FLetThrough(std::move(letThrough)) {
  qApp->installEventFilter(this);
}

TRequestInputGate::~TRequestInputGate() { qApp->removeEventFilter(this); }

// Outside this call FActive is false and the filter passes everything, including the input that
// Release posts.
void TRequestInputGate::ProcessEvents() {
  FActive = true;
  QCoreApplication::processEvents();
  FActive = false;
}

// postEvent takes ownership of the event, hence release(). A receiver destroyed in the meantime
// has turned its QPointer null; its event is not posted and is deleted by the clear().
void TRequestInputGate::Release() {
  for (auto& [receiver, event] : FHeld)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  FHeld.clear();
}

void TRequestInputGate::Discard() { FHeld.clear(); }

bool TRequestInputGate::eventFilter(QObject* receiver, QEvent* event) {
  if (!FActive || !IsUserInput(receiver, event)) return false;
  // A mouse move without a button only moves the pointer: it shows hints, changes nothing.
  if (event->type() == QEvent::MouseMove &&
      static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
    return false;
  if (FLetThrough(receiver, event)) return false;
  // Qt owns the original only for the length of its delivery, so a copy is kept. Returning true
  // then stops the original from reaching the receiver.
  FHeld.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
  return true;
}
