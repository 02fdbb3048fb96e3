#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "config/NVKIniFile.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The editor of one server: its ID and the keys of its section, each with its default
// beside it. OK takes the record only when it passes the checks that a saved record must.
class TFormServerEdit : public QDialog {
  Q_OBJECT

 public:
  explicit TFormServerEdit(QWidget* parent);

  // Shows Server for the place Replacing of Servers (nothing: a new server), modally; the
  // record as OK took it, or nothing when the editor was cancelled.
  std::optional<TKVRServer> Execute(const TKVRServer& server,
                                    const std::vector<TKVRServer>& servers,
                                    std::optional<size_t> replacing);

 private:
  struct TTextField {
    const char* Key;
    QLineEdit* Edit;
  };

  void ButtonSubmitClick();
  // The record as typed; Exception for a text that CP932 cannot hold.
  TKVRServer Typed() const;

  QLineEdit* EditID;
  QComboBox* ComboFilterLayout;
  std::vector<TTextField> FTextFields;
  QPushButton* ButtonSubmit;
  QPushButton* ButtonCancel;

  TKVRServer FServer;
  std::vector<TKVRServer> FServers;
  std::optional<size_t> FReplacing;
};
