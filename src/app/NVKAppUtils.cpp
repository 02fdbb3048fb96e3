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

QString ToQString(const std::string& Text) { return QString::fromStdString(CP932ToUTF8(Text)); }

std::string FromQString(const QString& Text) { return UTF8ToCP932(Text.toStdString()); }

QString U8(const char* Text) { return QString::fromUtf8(Text); }

void SetTextIfChanged(QLineEdit* Edit, const std::string& Text) {
  const QString text = ToQString(Text);
  if (Edit->text() == text) return;
  Edit->setText(text);
  // A long text shows its start: the "[取得完了] " mark, the scheme and host.
  Edit->setCursorPosition(0);
}

void SetLinesIfChanged(QPlainTextEdit* Box, const std::string& Lines) {
  const QString text = ToQString(Lines);
  if (Box->toPlainText() != text) Box->setPlainText(text);
}

namespace {

struct THintTexts {
  QString Short;
  QString Long;
};

THintTexts SplitHint(const QString& Hint) {
  const qsizetype bar = Hint.indexOf(u'|');
  if (bar < 0) return {Hint, Hint};
  return {Hint.left(bar), Hint.mid(bar + 1)};
}

// The handlers that stand in for the desktop's boxes, browser and viewer: members of one
// object that the application owns, so that they go with it and no state outlives it.
struct TDesktopHooks : QObject {
  using QObject::QObject;
  TMessageBoxHandler MessageBox;
  TSelectDirectoryHandler SelectDirectory;
  TOpenDocumentHandler OpenDocument;
};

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
bool IsUserInput(const QObject* Receiver, const QEvent* Event) {
  switch (Event->type()) {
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
      return Receiver->isWindowType();
    default:
      return false;
  }
}

// The desktop opens a file without a viewer for its kind without a word, so the
// viewer is asked for first where the desktop can tell.
bool DesktopHasViewerFor(const QString& Path) {
  const QString query = QStandardPaths::findExecutable("xdg-mime");
  if (query.isEmpty()) return true;
  QProcess process;
  process.start(query, {"query", "default", QMimeDatabase().mimeTypeForFile(Path).name()});
  if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) return true;
  return !process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

void SetHint(QWidget* Control, const QString& Hint) {
  const THintTexts texts = SplitHint(Hint);
  Control->setToolTip(texts.Short);
  Control->setStatusTip(texts.Long);
}

void SetHint(QAction* Action, const QString& Hint) {
  const THintTexts texts = SplitHint(Hint);
  Action->setToolTip(texts.Short);
  Action->setStatusTip(texts.Long);
}

void PinSize(QWidget* Control, int Width, int Height) {
  const QSize needed = Control->minimumSizeHint();
  if (Width > 0) Control->setFixedWidth(std::max(Width, needed.width()));
  if (Height > 0) Control->setFixedHeight(std::max(Height, needed.height()));
}

QVBoxLayout* NewLabelledColumn(QLabel* Label, QWidget* Field, QWidget* Buddy) {
  Label->setBuddy(Buddy ? Buddy : Field);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);  // a small gap under the label
  column->addWidget(Label);
  column->addWidget(Field, 1);
  return column;
}

QPushButton* NewDialogButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = Named(new QPushButton(U8(Caption), Parent), Name);
  button->setAutoDefault(false);
  PinSize(button, 75, 25);
  return button;
}

std::optional<QPoint> PlaceBeside(const QRect& Main, const QSize& Size, const QRect& Screen) {
  const int top = std::clamp(Main.top(), Screen.top(),
                             std::max(Screen.top(), Screen.bottom() + 1 - Size.height()));
  if (Main.right() + Size.width() <= Screen.right()) return QPoint(Main.right() + 1, top);
  if (Main.left() - Size.width() >= Screen.left()) return QPoint(Main.left() - Size.width(), top);
  return std::nullopt;
}

void RestoreWindowGeometry(QWidget& Window, const QString& File) {
  const QSettings state(File, QSettings::IniFormat);
  const QByteArray geometry = state.value(Window.objectName() + "/Geometry").toByteArray();
  if (!geometry.isEmpty()) Window.restoreGeometry(geometry);
}

void SaveWindowGeometry(const QWidget& Window, const QString& File) {
  if (!QDir().mkpath(QFileInfo(File).path())) return;
  QSettings state(File, QSettings::IniFormat);
  state.setValue(Window.objectName() + "/Geometry", Window.saveGeometry());
}

void PaintAsReadOnly(QWidget* Box) {
  QPalette palette = Box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  Box->setPalette(palette);
}

void ShowMessageBox(QWidget* Parent, TMessageKind Kind, const QString& Caption,
                    const QString& Text) {
  if (const TMessageBoxHandler& handler = Hooks().MessageBox) {
    handler(Parent, Kind, Caption, Text);
    return;
  }
  QMessageBox box(Kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                  Caption, Text, QMessageBox::Ok, Parent);
  box.exec();
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  return std::exchange(Hooks().MessageBox, std::move(Handler));
}

std::optional<QString> SelectDirectory(QWidget* Parent, const QString& Caption,
                                       const QString& StartFolder) {
  if (const TSelectDirectoryHandler& handler = Hooks().SelectDirectory)
    return handler(Parent, Caption, StartFolder);
  // ReadOnly leaves out the button that makes a new folder.
  const QString folder = QFileDialog::getExistingDirectory(
      Parent, Caption, StartFolder, QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

TSelectDirectoryHandler SetSelectDirectoryHandler(TSelectDirectoryHandler Handler) {
  return std::exchange(Hooks().SelectDirectory, std::move(Handler));
}

bool OpenDocument(const QString& Path) {
  if (const TOpenDocumentHandler& handler = Hooks().OpenDocument) return handler(Path);
  return DesktopHasViewerFor(Path) && QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

TOpenDocumentHandler SetOpenDocumentHandler(TOpenDocumentHandler Handler) {
  return std::exchange(Hooks().OpenDocument, std::move(Handler));
}

std::string FindGuide(const std::string& ExecutableFolder) {
  for (const std::string& folder :
       {ExecutableFolder, ExecutableFolder + NAVEKO_DOCDIR_FROM_BINDIR + "/"}) {
    if (FileExists(folder + GuideFileName)) return folder + GuideFileName;
  }
  return "";
}

std::string ExecutableFolder() { return FromQString(QCoreApplication::applicationDirPath()) + "/"; }

void RunGuarded(QWidget* Parent, const std::function<void()>& Handler) {
  QString message;
  try {
    Handler();
    return;
  } catch (const Exception& e) {
    message = ToQString(e.Message);
  } catch (const std::exception& e) {
    message = QString::fromLocal8Bit(e.what());
  }
  ShowMessageBox(Parent, TMessageKind::Error, ToQString(AppTitle), message);
}

TRequestInputGate::TRequestInputGate(TLetThrough LetThrough) : FLetThrough(std::move(LetThrough)) {
  qApp->installEventFilter(this);
}

TRequestInputGate::~TRequestInputGate() { qApp->removeEventFilter(this); }

void TRequestInputGate::ProcessEvents() {
  FActive = true;
  QCoreApplication::processEvents();
  FActive = false;
}

void TRequestInputGate::Release() {
  for (auto& [receiver, event] : FHeld)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  FHeld.clear();
}

void TRequestInputGate::Discard() { FHeld.clear(); }

bool TRequestInputGate::eventFilter(QObject* Receiver, QEvent* Event) {
  if (!FActive || !IsUserInput(Receiver, Event)) return false;
  // A mouse move without a button only moves the pointer: it shows hints, changes nothing.
  if (Event->type() == QEvent::MouseMove &&
      static_cast<QMouseEvent*>(Event)->buttons() == Qt::NoButton)
    return false;
  if (FLetThrough(Receiver, Event)) return false;
  FHeld.emplace_back(Receiver, std::unique_ptr<QEvent>(Event->clone()));
  return true;
}
