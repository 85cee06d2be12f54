#pragma once
// "Notificação de devedores": the titles waiting for notification. The
// clerk marks titles and registers their notification (form and date),
// records or undoes the registered letter (AR), schedules the return of a
// title, prints the notification documents and opens the boleto remittance.
// Every change is one tagged unit with its audit rows; a row leaves the list
// only after its unit was stored.
#include <QDate>
#include <QDialog>
#include <QStringList>

class DbConnection;
class MarkedListModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TImage;
class TProtestoScript;

class TProtesto_Notificar : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TProtesto_Notificar(DbConnection* db = nullptr, QWidget* parent = nullptr);

  // Grid columns.
  enum Coluna { colProtocolo = 0, colData, colDevedor, colEndereco, colAC, colDV, colAR };

  QComboBox* cbFiltro;     // search mode
  QComboBox* edBusca;      // search value and its list
  QPushButton* btBuscar;   // "..."
  QTableView* DBGrid;
  MarkedListModel* Lista;
  QLabel* lbTotal;
  QPushButton* btNotificar;
  QPushButton* btImprimir;
  QPushButton* btFerramentas;
  QPushButton* btFechar;
  TImage* form_ImgClose;

  void cbFiltroChange();
  void Buscar();
  void btNotificarClick();
  void btImprimirClick();
  void btFerramentasClick();
  void GridCellClick(int row, int column);
  void Devolver(int row);
  void ControleAR(int row);
  // The non-blank tracking numbers of the rows shown, joined with ";", to the clipboard.
  void CopiarRastreamento();

  // The loading statement of the list.
  static QString ListSQL();
  // "address district city state" with every double blank made one.
  static QString Endereco(const QStringList& partes);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Sends the unit; its failure is shown and nothing changes.
  bool executar(const TProtestoScript& script);
  void carregar();
  void primeiraLinha();
  void contar();
  QString numeroTexto(int row) const;
  QString usuario() const;
  QString auditoria(int numero, const QString& descricao, const QString& detalhe);

  DbConnection* db_;
};
