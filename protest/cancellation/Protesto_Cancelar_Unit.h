#pragma once
// The cancellation of protests: the entry asks the protocol numbers, checks
// them, takes the seals and fills the confirmation "Confirmar Cancelamento
// de Protesto", which stores the cancellation and prints it (report 1719).
#include <QAbstractTableModel>
#include <QList>
#include <functional>

#include "protest/cancellation/ProtestoCancelar.h"
#include "protest/worklist/ConfirmationWindow.h"

class DbConnection;
class QTableView;

class CancelarModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CancelarModel(QList<TituloCancelar>* rows, QObject* parent = nullptr)
      : QAbstractTableModel(parent), rows_(rows) {}
  void refresh() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& = QModelIndex()) const override { return int(rows_->size()); }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 5; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  QList<TituloCancelar>* rows_;
};

class TProtesto_Cancelar_Confirmar : public TProtestoConfirmacao {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TProtesto_Cancelar_Confirmar(DbConnection* db = nullptr);
  DbConnection& Connection() const;
  QList<TituloCancelar> ClientDS;
  QTableView* DBGrid1;
  CancelarModel* model;
  // Fills the list (the entry's prepared titles).
  void Preencher(QList<TituloCancelar> titulos);

  // Opens report 1719 with the protocol numbers; tests replace it.
  static std::function<void(int id, const QString& numeros)> AbrirRelatorio;

 private:
  DbConnection* db_;
};

// The entry of "Cancelar / Sustar": questions, checks, seals, the
// confirmation. Writes nothing itself; seals the picker reserved and the
// confirmation did not use are given back.
void CancelarTitulos(DbConnection& db);
