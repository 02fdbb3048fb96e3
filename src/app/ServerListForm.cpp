/*
 * Edits the list of servers on a working copy and hands it to the settings on OK. Showing the
 * dialog copies the servers and notes their IDs; the add, edit, delete and move handlers change
 * that copy and have the tree rebuilt from it. A row's number is also its index in FServers and in
 * FOpenedIDs, so whatever adds, removes or moves a record must do the same to both vectors before
 * the rows are shown again. On OK the noted IDs tell which servers were renamed.
 */
#include "app/ServerListForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/NVKAppUtils.h"
#include "app/ServerEditForm.h"
#include "config/NVKResourceString.h"
#include "config/NVKServerCheck.h"
#include "config/NVKSysUtils.h"

TFormServerList::TFormServerList(QWidget* parent, TNVKIniFile& iniFile)
    : QDialog(parent), FIniFile(iniFile), FormServerEdit(new TFormServerEdit(this)) {
  setObjectName("FormServerList");
  setWindowTitle(U8("サーバの設定"));

  ListServers = Named(new QTreeWidget(this), "ListServers");
  ListServers->setHeaderLabels({"ID", U8("サーバ名"), "URL"});
  ListServers->setRootIsDecorated(false);
  ListServers->setAllColumnsShowFocus(true);
  ListServers->header()->setStretchLastSection(true);
  ListServers->setMinimumSize(520, 180);

  ButtonAdd = NewDialogButton(this, "ButtonAdd", "追加(&A)...");
  ButtonEdit = NewDialogButton(this, "ButtonEdit", "編集(&E)...");
  ButtonDelete = NewDialogButton(this, "ButtonDelete", "削除(&D)");
  ButtonUp = NewDialogButton(this, "ButtonUp", "上へ(&U)");
  ButtonDown = NewDialogButton(this, "ButtonDown", "下へ(&N)");
  ButtonSubmit = NewDialogButton(this, "ButtonSubmit", "OK");
  ButtonSubmit->setDefault(true);
  ButtonCancel = NewDialogButton(this, "ButtonCancel", "キャンセル");

  auto* side = new QVBoxLayout;
  for (QPushButton* button : {ButtonAdd, ButtonEdit, ButtonDelete, ButtonUp, ButtonDown})
    side->addWidget(button);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(ListServers, 1);
  top->addLayout(side);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(ButtonSubmit);
  buttonRow->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttonRow);

  // Wraps a handler so that it runs inside RunGuarded. The returned lambda takes no arguments, so
  // the same wrapper fits clicked and itemActivated, whose signals carry different ones. The
  // handler is captured by copy because the connection outlives the constructor.
  const auto guarded = [this](auto handler) {
    return [this, handler] { RunGuarded(this, [&] { handler(); }); };
  };
  connect(ButtonAdd, &QPushButton::clicked, this, guarded([this] { ButtonAddClick(); }));
  connect(ButtonEdit, &QPushButton::clicked, this, guarded([this] { ButtonEditClick(); }));
  connect(ListServers, &QTreeWidget::itemActivated, this, guarded([this] { ButtonEditClick(); }));
  connect(ButtonDelete, &QPushButton::clicked, this, guarded([this] { ButtonDeleteClick(); }));
  connect(ButtonUp, &QPushButton::clicked, this, guarded([this] { MoveCurrent(-1); }));
  connect(ButtonDown, &QPushButton::clicked, this, guarded([this] { MoveCurrent(1); }));
  connect(ButtonSubmit, &QPushButton::clicked, this, guarded([this] { ButtonSubmitClick(); }));
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListServers, &QTreeWidget::currentItemChanged, this, &TFormServerList::EnableButtons);
}

// The copy is taken here and not in the constructor, so changes left behind by Cancel are gone
// when the same dialog object is shown again. The two vectors start out with equal lengths.
void TFormServerList::showEvent(QShowEvent* event) {
  FServers = FIniFile.Servers;
  FOpenedIDs.clear();
  for (const TKVRServer& server : FServers) FOpenedIDs.push_back(server.ID);
  ShowServers(0);
  QDialog::showEvent(event);
}

// Rebuilds the rows and selects the one at index current. clear() deletes the old items, so no
// item pointer may be kept across this call; handlers carry indexes instead.
void TFormServerList::ShowServers(int current) {
  ListServers->clear();
  for (const TKVRServer& server : FServers)
    ListServers->addTopLevelItem(new QTreeWidgetItem(
        {ToQString(server.ID), ToQString(server.ServerName), ToQString(server.URL)}));
  // The URL column is left out because the header stretches its last section.
  for (int column = 0; column < 2; ++column) ListServers->resizeColumnToContents(column);
  ListServers->setCurrentItem(ListServers->topLevelItem(current));
  EnableButtons();
}

// Gives -1 when no row is current, since a null item is not found among the top-level items.
int TFormServerList::Current() const {
  return ListServers->indexOfTopLevelItem(ListServers->currentItem());
}

void TFormServerList::EnableButtons() {
  const int current = Current();
  const int count = static_cast<int>(FServers.size());
  ButtonEdit->setEnabled(current >= 0);
  // The settings always hold a server.
  ButtonDelete->setEnabled(current >= 0 && count > 1);
  ButtonUp->setEnabled(current > 0);
  // The test for current >= 0 is needed here: without a current row, -1 + 1 < count would hold and
  // enable the button.
  ButtonDown->setEnabled(current >= 0 && current + 1 < count);
}

void TFormServerList::ButtonAddClick() {
  if (std::optional<TKVRServer> added =
          FormServerEdit->Execute(NewServerRecord(""), FServers, std::nullopt)) {
    FServers.push_back(std::move(*added));
    // The empty ID marks the record as new, so ButtonSubmitClick does not take it for a renamed
    // one.
    FOpenedIDs.emplace_back();
    ShowServers(static_cast<int>(FServers.size()) - 1);
  }
}

void TFormServerList::ButtonEditClick() {
  const int current = Current();
  if (current < 0) return;
  if (std::optional<TKVRServer> edited =
          FormServerEdit->Execute(FServers[current], FServers, current)) {
    // FOpenedIDs is left as it is, so a server edited twice, from A to B and then to C, is still
    // renamed from A to C on OK.
    FServers[current] = std::move(*edited);
    ShowServers(current);
  }
}

void TFormServerList::ButtonDeleteClick() {
  const int current = Current();
  // Repeats the condition of EnableButtons, so the last remaining server stays whatever the
  // button's state.
  if (current < 0 || FServers.size() < 2) return;
  FServers.erase(FServers.begin() + current);
  FOpenedIDs.erase(FOpenedIDs.begin() + current);
  // Selects the row that moved into the gap, or the new last row: deleting row 2 of three gives
  // min(2, 1) = 1.
  ShowServers(std::min(current, static_cast<int>(FServers.size()) - 1));
}

void TFormServerList::MoveCurrent(int by) {
  const int current = Current();
  const int to = current + by;
  if (current < 0 || to < 0 || to >= static_cast<int>(FServers.size())) return;
  std::swap(FServers[current], FServers[to]);
  // The opened ID travels with its record; otherwise a mere change of order would look like a
  // rename on OK.
  std::swap(FOpenedIDs[current], FOpenedIDs[to]);
  ShowServers(to);
}

void TFormServerList::ButtonSubmitClick() {
  FIniFile.Servers = FServers;
  for (size_t i = 0; i < FServers.size(); ++i)
    if (!FOpenedIDs[i].empty() && FOpenedIDs[i] != FServers[i].ID)
      FIniFile.RenameServer(FOpenedIDs[i], FServers[i].ID);
  const bool saved = FIniFile.Save();
  // The dialog closes before a failed save is reported; the exception thrown below then reaches
  // the RunGuarded call around this handler.
  accept();
  // The list is taken for this run either way; a file that could not be written is said.
  if (!saved) throw Exception(FormatS(SFWriteError, FIniFile.FileName, ""));
}
