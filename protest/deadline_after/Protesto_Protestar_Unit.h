#pragma once
// "Protesto / Devolução": the titles whose deadline has run, each marked for
// protest ("PT") or return ("DV"); "Finalizar" takes the seals, the protest
// answer and the book positions and opens the confirmation, which stores the
// step. Electronic titles returned without a request go through the
// irregularity dialog and are set aside at once.
#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

#include "core/kernel/BookPosition.h"
#include "protest/deadline_after/ProtestoProtestar.h"
#include "protest/worklist/ConfirmationWindow.h"

class DbConnection;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// The working list: all rows, the rows shown under the filter.
class ProtestarModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Col { cNumero, cDV, cPT, cPedDev, cProtocolado, cDtLimite, cDevedor, cEsp, cNTitulo, cValor, cCount };
  explicit ProtestarModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void setRows(QList<TituloProtestar> rows);
  QList<TituloProtestar>& rows() { return rows_; }
  // Shows only the rows whose field text equals value (empty field: all).
  void setFilter(const QString& field, const QString& value);
  int shownCount() const { return int(shown_.size()); }
  TituloProtestar& shown(int row) { return rows_[shown_[row]]; }
  void removeIds(const QSet<qint64>& ids);
  void refresh();
  // The text of a field as the filter compares it.
  static QString filterText(const TituloProtestar& t, const QString& field);

  int rowCount(const QModelIndex& = QModelIndex()) const override { return int(shown_.size()); }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return cCount; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  void rebuild();
  QList<TituloProtestar> rows_;
  QList<int> shown_;
  QString field_, value_;
};

// The selection of the confirmation window.
class ProtestarSelecaoModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ProtestarSelecaoModel(QList<TituloProtestar>* rows, QObject* parent = nullptr)
      : QAbstractTableModel(parent), rows_(rows) {}
  void refresh() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& = QModelIndex()) const override { return int(rows_->size()); }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return 6; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  QList<TituloProtestar>* rows_;
};

class TProtesto_Protestar;

class TProtesto_Protestar_Confirmar : public TProtestoConfirmacao {
  Q_OBJECT
 public:
  TProtesto_Protestar_Confirmar(TProtesto_Protestar* owner, DbConnection& db, QList<TituloProtestar> selecao,
                                const TPaginacao& limites);
  QList<TituloProtestar> ClientDS_Selecao;
  QTableView* DBGrid1;
  ProtestarSelecaoModel* model;

  // Opens a report of the stored step; tests replace it.
  static std::function<void(int id, const QString& numeros)> AbrirRelatorio;
};

class TProtesto_Protestar_Devolver : public QDialog {
  Q_OBJECT
 public:
  explicit TProtesto_Protestar_Devolver(QWidget* parent = nullptr);
  QLabel* lbApontamento;
  QLabel* lbDistribuicao;
  QLabel* lbDevedor;
  QComboBox* cbIrregularidade;
  QPushButton* btFinalizar;
  QPushButton* btFechar;
};

// The irregularity dialog for one title: true when "Finalizar" closed it,
// with the entry's two-character code.
bool DevolverPorIrregularidade(DbConnection& db, qint64 Id, QString& Codigo);

class TProtesto_Protestar : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TProtesto_Protestar(DbConnection* db = nullptr);
  ~TProtesto_Protestar() override;
  DbConnection& Connection() const;

  ProtestarModel* ClientDS;
  QTableView* DBGrid1;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QLabel* lbTotal;
  QPushButton* btFinalizar;
  QPushButton* btFechar;

  void FormCreate();
  void ComboBox1Change();
  void ComboBox2Change();
  void DBGrid1CellClick(int shownRow, int column);
  void DBGrid1TitleClick(int column);
  void btFinalizarClick();
  void btFecharClick() { reject(); }

 private:
  void atualizarTotal();
  DbConnection* db_;
  bool filling_ = false;
};

// Registers the protest window, the cancellation entry and its confirmation.
void InstallProtestoAposPrazo();
