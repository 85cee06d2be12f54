/*
 * Drives the dataset of a record window through loading, inserting, editing, viewing and saving.
 * Editors form a tree through Master and Chields: loading, emptying and the read-only flag run
 * down it, while the connection is sought upwards. Loading also notes the ids of the child rows,
 * which RecordSaveScript later compares with the rows still present to find the removed ones. Each
 * change of mode ends in setBar(), which picks the button panels for the new state.
 */
#include "core/editor/TTabela.h"

#include <algorithm>

#include "core/kernel/Compression.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/RecordSaveScript.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/UiHooks.h"

namespace {
// Either way the dataset ends up open and without rows.
void openOrEmpty(TClientDataSet& ds) {
  if (ds.active()) ds.emptyDataSet();
  else ds.createDataSet();
}
}  // namespace

TTabela::TTabela(TClientDataSet* FTabela, TTabela* FMaster, Tsist_KernelBT* FKernelBT)
    : Tabela(FTabela), KernelBT(FKernelBT) {
  if (KernelBT) KernelBT->Tabela = this;
  if (FMaster) {
    Master = FMaster;
    Master->Chields.push_back(this);
  }
  // The list is taken once, so the dataset needs its fields before the editor is created; later
  // ones come in through FieldAdd(). Each starts as part of the save, and its search flag follows
  // Visible.
  for (int i = 0; i < Tabela->fieldCount(); ++i) Fields.push_back({Tabela->field(i), Tabela->field(i)->Visible, true});
  openOrEmpty(*Tabela);
  Cancelar();
}

TTabela::~TTabela() {
  // Master, children and bar all hold plain pointers to this editor, so each must be cut here. The
  // bar is cleared only if it still points here, since another editor may have taken it over.
  if (Master) Master->Chields.erase(std::remove(Master->Chields.begin(), Master->Chields.end(), this), Master->Chields.end());
  for (TTabela* c : Chields) c->Master = nullptr;
  if (KernelBT && KernelBT->Tabela == this) KernelBT->Tabela = nullptr;
}

// A connection set on the root serves every descendant that has none of its own or of a nearer
// master.
DbConnection& TTabela::connection() const {
  if (db_) return *db_;
  if (Master) return Master->connection();
  return DefaultConnection();
}

DB_Field TTabela::FieldAdd(TDataField* f_Campo, bool f_Busca, bool f_Cadastro) {
  Fields.push_back({f_Campo, f_Busca, f_Cadastro});
  // The caller gets a copy; changing it does not alter the entry in Fields.
  return Fields.back();
}

// The eight flags go by panel position, so a new panel needs a flag in all four lists.
std::vector<bool> TTabela::panelsFor(BarState s) {
  switch (s) {
    case BarState::Inserting:
      return {false, false, true, true, false, false, false, true};
    case BarState::Editing:
      return {false, false, true, true, true, false, false, false};
    case BarState::Viewing:
      return {false, true, false, false, false, false, true, true};
    default:
      return {true, false, false, false, false, true, false, true};
  }
}

void TTabela::setBar(BarState state) {
  if (KernelBT) KernelBT->showPanels(panelsFor(state));
}

void TTabela::setReadOnlyAll(bool on) {
  Tabela->setReadOnly(on);
  for (TTabela* c : Chields) c->setReadOnlyAll(on);
}

void TTabela::emptyDescendants() {
  for (TTabela* c : Chields) {
    openOrEmpty(*c->Tabela);
    // The noted ids must go with the rows, or a later save could take the emptied rows for removed
    // ones and delete them.
    c->SetLoaded(0, {});
    c->emptyDescendants();
  }
}

void TTabela::SetLoaded(int parentId, const QList<int>& ids) {
  loadedParent_ = parentId;
  loadedIds_ = ids;
}

void TTabela::copyRow(const TQryCONSULTA& q) {
  for (int c = 0; c < q.fieldCount(); ++c) {
    const QString& name = q.result().column(c).name;
    for (const DB_Field& e : Fields) {
      // Names are matched without regard to case, and a column without a field in the list is
      // passed over.
      if (!e.Campo || e.Campo->fieldName().compare(name, Qt::CaseInsensitive) != 0) continue;
      const TField qf = q.field(c);
      if (e.Campo->isBlob()) {
        if (qf.isNull()) {
          e.Campo->clear();
        } else {
          // Blob columns hold compressed bytes. For a Memo field the unpacked bytes are
          // Windows-1252 text and are decoded; other blobs keep the raw bytes.
          const QByteArray bytes = DecompressData(qf.asBytes());
          if (e.Campo->dataType() == FieldType::Memo) e.Campo->setValue(Cp1252::decode(bytes));
          else e.Campo->setValue(bytes);
        }
      } else {
        e.Campo->setValue(qf.value());
      }
    }
  }
}

bool TTabela::Carregar(int ID) {
  DbConnection& db = connection();
  Tabela->disableControls();
  try {
    TQryCONSULTA q(&db);
    q.setSQL(QStringLiteral(" SELECT * FROM ") + Tabela->objectName() + QStringLiteral(" WHERE ID = ") +
             db.quote(QString::number(ID)));
    q.open();
    const bool wasReadOnly = Tabela->readOnly();
    // A record that was being viewed leaves the dataset read-only, which has to be lifted for the
    // append and is put back after the post.
    Tabela->setReadOnly(false);
    openOrEmpty(*Tabela);
    Tabela->append();
    q.first();
    if (!q.eof()) copyRow(q);
    Tabela->post();
    Tabela->setReadOnly(wasReadOnly);
    for (TTabela* c : Chields) c->loadChildRows(ID);
  } catch (...) {
    // Each disableControls() needs its enableControls() on the failing path too, or the bound
    // controls would stay frozen.
    Tabela->enableControls();
    throw;
  }
  Tabela->enableControls();
  return true;
}

void TTabela::loadChildRows(int parentId) {
  // Each child row's own children are selected by that row's id, so the
  // grandchild datasets are emptied once and then collect them all.
  const bool wasReadOnly = Tabela->readOnly();
  Tabela->setReadOnly(false);
  openOrEmpty(*Tabela);
  Tabela->setReadOnly(wasReadOnly);
  emptyDescendants();
  appendChildRows(parentId);
  // RecordSaveScript::build() uses the noted ids only when this matches the id of the row being
  // saved.
  loadedParent_ = parentId;
}

void TTabela::appendChildRows(int parentId) {
  DbConnection& db = connection();
  Tabela->disableControls();
  try {
    const bool wasReadOnly = Tabela->readOnly();
    Tabela->setReadOnly(false);
    TQryCONSULTA q(&db);
    q.setSQL(QStringLiteral(" SELECT * FROM ") + Tabela->objectName() + QStringLiteral(" WHERE INDICE = ") +
             db.quote(QString::number(parentId)));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
      Tabela->append();
      copyRow(q);
      Tabela->post();
      const int rowId = q.hasField(QStringLiteral("id")) ? q.fieldByName(QStringLiteral("id")).asInteger() : 0;
      if (rowId > 0) loadedIds_ << rowId;
      // This adds without emptying: if rows 10 and 11 have two children each, the grandchild
      // dataset ends with four rows.
      for (TTabela* g : Chields) g->appendChildRows(rowId);
    }
    Tabela->first();
    Tabela->setReadOnly(wasReadOnly);
  } catch (...) {
    Tabela->enableControls();
    throw;
  }
  Tabela->enableControls();
}

bool TTabela::Novo() {
  while (Tabela->controlsDisabled()) Tabela->enableControls();
  // Viewing leaves the whole tree read-only, so that is lifted before a row can be added.
  setReadOnlyAll(false);
  if (!Tabela->active()) Tabela->createDataSet();
  Tabela->append();
  for (int i = 0; i < 3 && Tabela->state() != TClientDataSet::State::Insert; ++i) Tabela->append();
  // Child rows of the record shown before must not appear under the new one, and those without an
  // id would be inserted along with it.
  emptyDescendants();
  setBar(BarState::Inserting);
  return true;
}

bool TTabela::Editar(int ID, bool ReCarregar) {
  setReadOnlyAll(false);
  // Without a reload, ID is not used and the row already in the dataset is edited.
  if (ReCarregar) Carregar(ID);
  Tabela->edit();
  setBar(BarState::Editing);
  return true;
}

bool TTabela::Visualizar(int ID) {
  Carregar(ID);
  // Carregar() puts back whatever read-only flag it found, so the lock on the whole tree is set
  // after it.
  setReadOnlyAll(true);
  setBar(BarState::Viewing);
  return true;
}

bool TTabela::Salvar(int& id, bool Recarregar) {
  try {
    DbConnection& db = connection();
    QString key;
    RecordSaveScript builder(db);
    RecordSaveScript::KeptRows kept;
    QStringList lines = builder.build(*this, &key, &kept);
    if (!lines.isEmpty()) {
      // A record key drawn twice is drawn again and the script rebuilt.
      bool first = true;
      ExecInTransaction(
          [&] {
            // The first run uses the script built above; a further run builds a new one with fresh
            // keys. key and kept are overwritten as well, so the code after the transaction works
            // with those of the run that succeeded.
            if (!first) {
              kept.clear();
              lines = builder.build(*this, &key, &kept);
            }
            first = false;
            return lines.join(QStringLiteral("\r\n"));
          },
          &db);
    }
    // The rows kept are now the record's children as stored.
    for (const auto& [child, ids] : kept) child->SetLoaded(ids.parentId, ids.ids);
    setBar(BarState::Browsing);
    if (Recarregar) {
      TQryCONSULTA q(&db);
      QString value;
      // The script does not report the id of an inserted row, so it is found through the new key.
      // The union ensures at least one result row.
      OpenSQL(&q,
              QStringLiteral("select ifnull(id,0) from ") + Tabela->objectName() + QStringLiteral(" where chave = ") +
                  db.quote(key) + QStringLiteral("union select 0"),
              value);
      id = value.toInt();
      // Reloading brings in the ids the database gave to new child rows, so the next save updates
      // them instead of inserting them again.
      Carregar(id);
    }
  } catch (const Exception& e) {
    // What the user typed stays in the datasets, so the save can be tried again.
    UiHooks::showMessage(QStringLiteral("    ATENÇÃO\n\n    Ocorreu um erro ao processar sua solicitação, assim a mesma "
                                        "será cancelada. Tente novamente, se o problema persistir contate o suporte!\n\n") +
                         e.message());
    // Throwing keeps a caller from going on as if the record had been stored.
    throw EEditorAbort();
  }
  return true;
}

bool TTabela::Salvar() { return Salvar(lastId_, true); }

bool TTabela::Cancelar() {
  // The constructor also comes through here with nothing pending; then only the bar is set.
  if (Tabela->state() == TClientDataSet::State::Insert || Tabela->state() == TClientDataSet::State::Edit)
    Tabela->cancel();
  setBar(BarState::Browsing);
  return true;
}

bool TTabela::Voltar() {
  // Undoes the lock set by Visualizar(); the loaded rows stay in the datasets.
  setReadOnlyAll(false);
  setBar(BarState::Browsing);
  return true;
}
