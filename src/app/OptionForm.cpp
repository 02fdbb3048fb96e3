/*
 * Builds the options dialog and carries values between its controls and the settings object it was
 * given by reference. Each show event fills the controls from the settings, and OK writes them
 * back and saves the file. Until then edits live only in the controls, except for a folder picked
 * in the browser, which goes into the settings at once. The button handlers run through
 * RunGuarded, so an exception from one ends in an error box.
 */
#include "app/OptionForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/NVKAppUtils.h"
#include "config/NVKIniFile.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"

TFormOption::TFormOption(QWidget* parent, TNVKIniFile& iniFile)
    : QDialog(parent), FIniFile(iniFile) {
  setObjectName("FormOption");
  setWindowTitle(U8("オプション"));

  LabelSaveVLog = Named(new QLabel(U8("村のログを保存する場所"), this), "LabelSaveVLog");
  EditSaveVLog = Named(new QLineEdit(this), "EditSaveVLog");
  // Neither this button nor the two below is made the default, so Enter in a line edit presses
  // none of them.
  ButtonSelectDir = NewDialogButton(this, "ButtonSelectDir", "参照(&O)...");

  GroupProxy = Named(new QGroupBox(U8("プロキシ"), this), "GroupProxy");
  CheckProxyEnabled =
      Named(new QCheckBox(U8("プロキシを使用する"), GroupProxy), "CheckProxyEnabled");
  LabelProxyAddr = Named(new QLabel(U8("プロキシのアドレス"), GroupProxy), "LabelProxyAddr");
  EditProxyAddr = Named(new QLineEdit(GroupProxy), "EditProxyAddr");
  // Only the width is pinned; 0 leaves the height to the style.
  PinSize(EditProxyAddr, 303, 0);
  LabelProxyPort = Named(new QLabel(U8("ポート番号"), GroupProxy), "LabelProxyPort");
  EditProxyPort = Named(new QLineEdit(GroupProxy), "EditProxyPort");
  PinSize(EditProxyPort, 50, 0);

  CheckSkipSavedVillages =
      Named(new QCheckBox(U8("保存済みの村はスキップする"), this), "CheckSkipSavedVillages");
  CheckWarc = Named(new QCheckBox(U8("WARC ファイルも保存する"), this), "CheckWarc");

  ButtonSubmit = NewDialogButton(this, "ButtonSubmit", "OK");
  ButtonCancel = NewDialogButton(this, "ButtonCancel", "キャンセル");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* folderRow = new QHBoxLayout;
  folderRow->addLayout(NewLabelledColumn(LabelSaveVLog, EditSaveVLog), 1);
  folderRow->addWidget(ButtonSelectDir, 0, Qt::AlignBottom);
  layout->addLayout(folderRow);

  auto* proxy = new QVBoxLayout(GroupProxy);
  proxy->addWidget(CheckProxyEnabled);
  auto* proxyRow = new QHBoxLayout;
  proxyRow->addLayout(NewLabelledColumn(LabelProxyAddr, EditProxyAddr));
  proxyRow->addLayout(NewLabelledColumn(LabelProxyPort, EditProxyPort));
  proxyRow->addStretch();
  proxy->addLayout(proxyRow);
  layout->addWidget(GroupProxy);
  layout->addWidget(CheckSkipSavedVillages);
  layout->addWidget(CheckWarc);
  layout->addStretch();

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(ButtonSubmit);
  buttonRow->addWidget(ButtonCancel);
  layout->addLayout(buttonRow);

  // A dialog border: the size of the layout, or what the font in use needs.
  setFixedSize(QSize(474, 223).expandedTo(minimumSizeHint()));
  // Both centres are halves of a size, so their difference is the top left corner. On an available
  // area of 1920 by 1040 at the origin, a dialog of 474 by 223 goes to 959 - 236 = 723 and 519 -
  // 111 = 408.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // clicked comes from the user only; setChecked in FormShow does not raise it, so FormShow calls
  // EnableProxyEdits itself.
  connect(CheckProxyEnabled, &QCheckBox::clicked, this, &TFormOption::CheckProxyEnabledClick);
  // Wraps a member handler for connect. The outer lambda outlives this constructor and so copies
  // handler; the inner one may use references because RunGuarded calls it before returning.
  const auto guarded = [this](void (TFormOption::*handler)()) {
    return [this, handler] { RunGuarded(this, [&] { (this->*handler)(); }); };
  };
  connect(ButtonSelectDir, &QPushButton::clicked, this,
          guarded(&TFormOption::ButtonSelectDirClick));
  connect(ButtonSubmit, &QPushButton::clicked, this, guarded(&TFormOption::ButtonSubmitClick));
  connect(ButtonCancel, &QPushButton::clicked, this, guarded(&TFormOption::ButtonCancelClick));
}

void TFormOption::showEvent(QShowEvent* event) {
  // The controls are filled before the base class handles the event, so text left over from a
  // cancelled visit is replaced.
  FormShow();
  QDialog::showEvent(event);
}

void TFormOption::keyPressEvent(QKeyEvent* event) {
  // Escape does not cancel this dialog.
  if (event->key() == Qt::Key_Escape) return;
  // The base class would call reject() for Escape, which is why that key must return before this
  // line; all other keys keep their usual effect.
  QDialog::keyPressEvent(event);
}

void TFormOption::FormShow() {
  EditSaveVLog->setText(ToQString(FIniFile.LogPath()));
  CheckProxyEnabled->setChecked(FIniFile.ProxyEnabled);
  EditProxyAddr->setText(ToQString(FIniFile.ProxyAddress));
  EditProxyPort->setText(QString::number(FIniFile.ProxyPort));
  EnableProxyEdits(FIniFile.ProxyEnabled);
  CheckSkipSavedVillages->setChecked(FIniFile.SkipSavedVillages);
  CheckWarc->setChecked(FIniFile.Warc);
}

void TFormOption::CheckProxyEnabledClick() { EnableProxyEdits(CheckProxyEnabled->isChecked()); }

// A disabled edit keeps its text, and ButtonSubmitClick reads it all the same, so switching the
// proxy off does not lose the address and port.
void TFormOption::EnableProxyEdits(bool enabled) {
  EditProxyAddr->setEnabled(enabled);
  EditProxyPort->setEnabled(enabled);
}

void TFormOption::ButtonSelectDirClick() {
  const std::string& logPath = FIniFile.LogPath();
  // The browser gets an empty start folder when the log folder does not exist.
  const QString start = DirectoryExists(logPath) ? ToQString(logPath) : QString();
  const std::optional<QString> folder = SelectDirectory(this, ToQString(SSelectLogFolder), start);
  if (!folder) return;
  // The folder is taken at once, also when the dialog is then cancelled.
  FIniFile.SetLogPath(FromQString(*folder));
  // Read back from the settings rather than from the chosen folder, so the edit shows the path as
  // the settings now hold it.
  EditSaveVLog->setText(ToQString(FIniFile.LogPath()));
}

void TFormOption::ButtonSubmitClick() {
  FIniFile.SetLogPath(FromQString(EditSaveVLog->text()));
  FIniFile.ProxyEnabled = CheckProxyEnabled->isChecked();
  FIniFile.ProxyAddress = FromQString(EditProxyAddr->text());
  FIniFile.ProxyPort = StrToInt(FromQString(EditProxyPort->text()));
  FIniFile.SkipSavedVillages = CheckSkipSavedVillages->isChecked();
  FIniFile.Warc = CheckWarc->isChecked();
  // The result is kept until the dialog has been accepted. Throwing before accept() would leave
  // the dialog open although the settings already hold the new values; thrown after it, the
  // exception only brings up the error box.
  const bool saved = FIniFile.Save();
  accept();
  // The values are taken for this run either way; a file that could not be
  // written is said, so that nobody counts on it at the next start.
  if (!saved) throw Exception(FormatS(SFWriteError, FIniFile.FileName, ""));
}

// Nothing has to be undone here, as the other controls have not touched the settings.
void TFormOption::ButtonCancelClick() { reject(); }
