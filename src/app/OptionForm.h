#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNVKIniFile;

// The options dialog: the log folder, the proxy and whether saved villages are passed
// over, written straight into the main window's settings object and saved on OK.
class TFormOption : public QDialog {
  Q_OBJECT

 public:
  // Parent is the main window, over which the dialog is modal.
  TFormOption(QWidget* Parent, TNVKIniFile& IniFile);

 protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void FormShow();
  void CheckProxyEnabledClick();
  void ButtonSelectDirClick();
  void ButtonSubmitClick();
  void ButtonCancelClick();
  void EnableProxyEdits(bool Enabled);

  TNVKIniFile& FIniFile;
  QLabel* LabelSaveVLog;
  QLineEdit* EditSaveVLog;
  QPushButton* ButtonSelectDir;
  QGroupBox* GroupProxy;
  QCheckBox* CheckProxyEnabled;
  QLabel* LabelProxyAddr;
  QLineEdit* EditProxyAddr;
  QLabel* LabelProxyPort;
  QLineEdit* EditProxyPort;
  QCheckBox* CheckSkipSavedVillages;
  QCheckBox* CheckWarc;  // WARC, with CompleteArchive
  QPushButton* ButtonSubmit;
  QPushButton* ButtonCancel;
};
