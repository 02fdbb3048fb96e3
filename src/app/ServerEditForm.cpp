/*
 * Edits one server record in a modal dialog whose rows come from a table of section keys. Execute
 * copies the record and the server list into members, fills the controls and waits in exec(). OK
 * builds a new record from the controls and checks it; a refused one throws, and the dialog stays
 * open with the text as typed. Only a record that passes replaces FServer, which Execute then
 * returns.
 */
#include "app/ServerEditForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/NVKAppUtils.h"
#include "config/NVKServerCheck.h"
#include "config/NVKSysUtils.h"
#include "engine/QueryFormat.h"

namespace {

// One row of the form: the edit's objectName, the section key that it reads and writes, and the
// label's text. Key also forms the names of the row's labels.
struct TFieldShape {
  const char* Name;
  const char* Key;
  const char* Caption;
};

// The text keys of the section, in the file's order; FilterLayout stands after URL.
const TFieldShape TextFieldShapes[] = {
    {"EditServerName", "ServerName", "サーバ名 (ServerName)"},
    {"EditURL", "URL", "ゲームの CGI (URL)"},
    {"EditQueryTurn", "QueryTurn", "日の書式 (QueryTurn)"},
    {"EditQueryPageNo", "QueryPageNo", "ページの書式 (QueryPageNo)"},
    {"EditQueryRow", "QueryRow", "行数の書式 (QueryRow)"},
    {"EditQueryVillageList", "QueryVillageList", "終了済みの村の一覧 (QueryVillageList)"},
};

// The layout cookies that each FilterLayout sends, as the combo lists them.
const char* const FilterLayoutCaptions[] = {
    "0: layoutfilter=0, fixedfilter=0 (フィルタなし)",
    "1: layoutfilter=1, fixedfilter=0 (レイアウトのフィルタ)",
    "2: layoutfilter=1, fixedfilter=1 (レイアウトと固定のフィルタ)",
};

// For the key "URL" the label is named "LabelDefaultURL". Its text can be selected, so a default
// can be copied into the field beside it.
QLabel* DefaultLabel(QWidget* parent, const char* key) {
  const std::string value = ServerKeyDefault(key);
  auto* label = Named(new QLabel(parent), (std::string("LabelDefault") + key).c_str());
  label->setText(value.empty() ? U8("既定: なし") : U8("既定: ") + ToQString(value));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

TFormServerEdit::TFormServerEdit(QWidget* parent) : QDialog(parent) {
  setObjectName("FormServerEdit");
  auto* grid = new QGridLayout;
  // The row number is taken once, before anything is added, because the first addWidget already
  // raises rowCount(). A null key leaves the third column empty, as for the ID, which has no
  // default.
  const auto addRow = [&](const char* labelName, const char* caption, QWidget* field,
                          const char* key) {
    const int row = grid->rowCount();
    auto* label = Named(new QLabel(U8(caption), this), labelName);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (key) grid->addWidget(DefaultLabel(this, key), row, 2);
  };

  EditID = Named(new QLineEdit(this), "EditID");
  EditID->setMinimumWidth(240);
  addRow("LabelID", "ID (バッチファイルとログフォルダの名前)", EditID, nullptr);
  for (const TFieldShape& shape : TextFieldShapes) {
    auto* edit = Named(new QLineEdit(this), shape.Name);
    // Execute and Typed go through this list, so a new entry in TextFieldShapes is shown and read
    // back without further code.
    FTextFields.push_back({shape.Key, edit});
    addRow((std::string("Label") + shape.Key).c_str(), shape.Caption, edit, shape.Key);
    // Compared as std::string, since == on two char pointers would compare addresses. Making the
    // combo inside the loop puts it after the URL in the grid and in the tab order, which follows
    // creation.
    if (std::string(shape.Key) == "URL") {
      ComboFilterLayout = Named(new QComboBox(this), "ComboFilterLayout");
      for (const char* caption : FilterLayoutCaptions) ComboFilterLayout->addItem(U8(caption));
      addRow("LabelFilterLayout", "フィルタ (FilterLayout)", ComboFilterLayout, "FilterLayout");
    }
  }
  grid->setColumnStretch(1, 1);

  ButtonSubmit = NewDialogButton(this, "ButtonSubmit", "OK");
  // Buttons from NewDialogButton do not become the default by themselves; this one does, so Enter
  // in a line edit presses OK.
  ButtonSubmit->setDefault(true);
  ButtonCancel = NewDialogButton(this, "ButtonCancel", "キャンセル");
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(ButtonSubmit);
  buttonRow->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttonRow);

  // The guard catches the exception of a refused record, and accept() is then never reached.
  connect(ButtonSubmit, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { ButtonSubmitClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TKVRServer> TFormServerEdit::Execute(const TKVRServer& server,
                                                   const std::vector<TKVRServer>& servers,
                                                   std::optional<size_t> replacing) {
  FServer = server;
  FServers = servers;
  FReplacing = replacing;
  setWindowTitle(replacing ? U8("サーバの編集") : U8("サーバの追加"));
  EditID->setText(ToQString(server.ID));
  for (const TTextField& field : FTextFields)
    field.Edit->setText(ToQString(ServerKeyValue(server, field.Key)));
  // The index is the FilterLayout value itself: 1 selects the second caption. FilterLayoutCaptions
  // must therefore stay in the order of the values, and Typed relies on the same match.
  ComboFilterLayout->setCurrentIndex(server.FilterLayout);
  EditID->setFocus();
  if (exec() != Accepted) return std::nullopt;
  return FServer;
}

TKVRServer TFormServerEdit::Typed() const {
  // Starts from the record that Execute was given, so whatever has no control here keeps its
  // value.
  TKVRServer server = FServer;
  server.ID = ServerTextFromUTF8("ID", EditID->text().toStdString());
  for (const TTextField& field : FTextFields)
    SetServerKey(server, field.Key,
                 ServerTextFromUTF8(field.Key, field.Edit->text().toStdString()));
  server.FilterLayout = ComboFilterLayout->currentIndex();
  return server;
}

void TFormServerEdit::ButtonSubmitClick() {
  const TKVRServer server = Typed();
  // An empty text means that the record passed. FServers and FReplacing are those of the current
  // Execute call, so the check sees the list as it was when the editor opened.
  const std::string error = ServerRecordError(server, FServers, FReplacing, QueryFormatError);
  if (!error.empty()) throw Exception(error);
  // Set before accept(), which ends exec() and lets Execute return this record.
  FServer = server;
  accept();
}
