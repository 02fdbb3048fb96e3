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
  // parent is the main window, over which the dialog is modal.
  TFormOption(QWidget* parent, TNVKIniFile& iniFile);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormShow();
  void CheckProxyEnabledClick();
  void ButtonSelectDirClick();
  void ButtonSubmitClick();
  void ButtonCancelClick();
  void EnableProxyEdits(bool enabled);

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
