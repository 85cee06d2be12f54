#pragma once
// The record editor of the older register windows: one row of a table and
// the rows of its child tables in datasets, loaded by id, switched between
// new, edit, view and browse, and saved in one transaction.
#include <QList>
#include <QString>
#include <vector>

class DbConnection;
class TClientDataSet;
class TDataField;
class Tsist_KernelBT;

struct DB_Field {
  TDataField* Campo = nullptr;
  bool Busca = false;     // offered as a column of the search grid
  bool Cadastro = false;  // written when the record is saved
};

class TTabela {
 public:
  // The dataset's name is the table's; its fields are the table's columns.
  TTabela(TClientDataSet* FTabela, TTabela* FMaster = nullptr, Tsist_KernelBT* FKernelBT = nullptr);
  ~TTabela();
  TTabela(const TTabela&) = delete;
  TTabela& operator=(const TTabela&) = delete;

  TClientDataSet* Tabela;
  QString Consulta;
  std::vector<DB_Field> Fields;
  Tsist_KernelBT* KernelBT = nullptr;
  TTabela* Master = nullptr;
  std::vector<TTabela*> Chields;

  void ClearFields() { Fields.clear(); }
  DB_Field FieldAdd(TDataField* f_Campo, bool f_Busca, bool f_Cadastro);

  bool Novo();
  bool Carregar(int ID);
  bool Editar(int ID, bool ReCarregar = true);
  bool Visualizar(int ID);
  // On failure the message is shown and EEditorAbort is thrown.
  bool Salvar(int& id, bool Recarregar = true);
  bool Salvar();
  bool Cancelar();
  bool Voltar();

  // The connection of loads and saves; null: the data module's.
  void setConnection(DbConnection* db) { db_ = db; }
  DbConnection& connection() const;

  // The rows of a child editor that came from the database for one parent:
  // only these may be updated or, once removed, deleted by a save of that
  // parent. 0: none loaded (a new record, or rows of several parents).
  int LoadedParentId() const { return loadedParent_; }
  const QList<int>& LoadedIds() const { return loadedIds_; }
  void SetLoaded(int parentId, const QList<int>& ids);

  enum class BarState { Browsing, Inserting, Editing, Viewing };
  // The panels of the bar for a state (Novo, Alterar, Salvar, Cancelar, Excluir, Visualizar, Voltar, Impressão).
  static std::vector<bool> panelsFor(BarState state);

 private:
  void setBar(BarState state);
  void loadChildRows(int parentId);
  void appendChildRows(int parentId);
  void copyRow(const class TQryCONSULTA& q);
  void setReadOnlyAll(bool on);
  void emptyDescendants();
  DbConnection* db_ = nullptr;
  int lastId_ = 0;
  int loadedParent_ = 0;
  QList<int> loadedIds_;
};
