#include "NVKAppUtils.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "NVKConst.h"
#include "NVKSysUtils.h"
#include "NVKTextCodec.h"

QString ToQString(const std::string& Text) { return QString::fromStdString(CP932ToUTF8(Text)); }

std::string FromQString(const QString& Text) { return UTF8ToCP932(Text.toStdString()); }

QString U8(const char* Text) { return QString::fromUtf8(Text); }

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


TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

TSelectDirectoryHandler& SelectDirectoryHandler() {
  static TSelectDirectoryHandler handler;
  return handler;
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

void PinHeight(QWidget* Control, int Height) {
  Control->setMinimumHeight(Height);
  Control->setSizePolicy(Control->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

void PinWidth(QWidget* Control, int Width) { Control->setFixedWidth(Width); }

void PaintAsReadOnly(QWidget* Box) {
  QPalette palette = Box->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  Box->setPalette(palette);
}

void ShowMessageBox(QWidget* Parent, TMessageKind Kind, const QString& Caption,
                    const QString& Text) {
  if (MessageBoxHandler()) {
    MessageBoxHandler()(Parent, Kind, Caption, Text);
    return;
  }
  QMessageBox box(Kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                  Caption, Text, QMessageBox::Ok, Parent);
  box.exec();
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  return std::exchange(MessageBoxHandler(), std::move(Handler));
}

std::optional<QString> SelectDirectory(QWidget* Parent, const QString& Caption,
                                       const QString& StartFolder) {
  if (SelectDirectoryHandler()) return SelectDirectoryHandler()(Parent, Caption, StartFolder);
  // ReadOnly leaves out the button that makes a new folder.
  const QString folder = QFileDialog::getExistingDirectory(
      Parent, Caption, StartFolder, QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

TSelectDirectoryHandler SetSelectDirectoryHandler(TSelectDirectoryHandler Handler) {
  return std::exchange(SelectDirectoryHandler(), std::move(Handler));
}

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
