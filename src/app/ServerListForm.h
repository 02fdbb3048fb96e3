#pragma once

#include <QDialog>
#include <vector>

#include "config/NVKIniFile.h"

class QPushButton;
class QTreeWidget;
class TFormServerEdit;

// The servers of the settings as a list: added, edited, removed and moved up or down on a
// copy; OK puts the list into the settings and saves them. A running job keeps the record
// it started with.
class TFormServerList : public QDialog {
  Q_OBJECT

 public:
  TFormServerList(QWidget* parent, TNVKIniFile& iniFile);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowServers(int current);
  void EnableButtons();
  int Current() const;
  void ButtonAddClick();
  void ButtonEditClick();
  void ButtonDeleteClick();
  void MoveCurrent(int by);
  void ButtonSubmitClick();

  TNVKIniFile& FIniFile;
  std::vector<TKVRServer> FServers;
  // Beside each record, the ID it had when the dialog opened (empty for a new one).
  std::vector<std::string> FOpenedIDs;
  QTreeWidget* ListServers;
  QPushButton* ButtonAdd;
  QPushButton* ButtonEdit;
  QPushButton* ButtonDelete;
  QPushButton* ButtonUp;
  QPushButton* ButtonDown;
  QPushButton* ButtonSubmit;
  QPushButton* ButtonCancel;
  TFormServerEdit* FormServerEdit;
};
