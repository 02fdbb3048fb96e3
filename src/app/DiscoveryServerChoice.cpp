/*
 * Asks for a server in a modal combo box and hands back its place in the caller's list, not its
 * name.
 */
#include "app/DiscoveryServerChoice.h"

#include <QComboBox>
#include <QInputDialog>

#include "app/NVKAppUtils.h"

std::optional<int> AskDiscoveryServer(QWidget* parent, const std::vector<TKVRServer>& servers,
                                      int current) {
  QStringList names;
  for (const TKVRServer& server : servers) names << ToQString(server.ServerName);
  QInputDialog dialog(parent);
  dialog.setObjectName("DialogDiscoveryServer");
  dialog.setWindowTitle(U8("サーバの終了済みの村をすべて取得"));
  dialog.setLabelText(U8("村の一覧を読むサーバ:"));
  dialog.setComboBoxItems(names);
  dialog.setComboBoxEditable(false);
  // A current of -1 or past the end keeps the dialog's own first choice.
  if (current >= 0 && current < names.size()) dialog.setTextValue(names[current]);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Two servers may share a name: the one chosen is the one at the combo box's place.
  auto* combo = dialog.findChild<QComboBox*>();
  const int index =
      combo ? combo->currentIndex() : static_cast<int>(names.indexOf(dialog.textValue()));
  // With no servers the combo box has index -1, which counts as a cancel.
  if (index < 0) return std::nullopt;
  return index;
}
