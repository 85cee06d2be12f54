#pragma once
// The deadline window: the clerk lists "APONTADO" titles by protocol, marks
// them, and pays, schedules the return of, or suspends the marked ones; the
// bank's return file pays the boletos it reports settled. Each step runs in
// the confirmation window over a selection, stored as one unit.
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantHash>
#include <functional>

#include "protest/worklist/ConfirmationWindow.h"

class DbConnection;
class MarkedListModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class TImage;

class TProtesto_NoPrazo : public QDialog {
  Q_OBJECT
 public:
  explicit TProtesto_NoPrazo(QWidget* parent = nullptr);
  ~TProtesto_NoPrazo() override;

  QComboBox* ComboBox1;  // search mode
  QComboBox* ComboBox2;  // value box
  QTableView* DBGrid1;
  QLabel* lbTotal;
  QPushButton* btPagar;
  QPushButton* btDevolver;
  QPushButton* btSustar;
  QPushButton* btArquivo;
  QPushButton* btFechar;
  TImage* Image1;
  // The working list (filter "SN=True" while a search mode is on).
  MarkedListModel* ClientDS;
  // The selection the confirmation shows and stores.
  QList<QVariantHash> ClientDS_Selecao;

  void ComboBox1Change();
  void LocAdd();
  void DBGrid1CellClick(int shownRow, int column);
  void DBGrid1TitleClick(int column);
  void btPagarClick();
  void btDevolverClick();
  void btSustarClick();
  void btArquivoClick();
  void btFecharClick() { close(); }

  bool ConfirmarPagamento();
  bool ConfirmarDevolucao();
  bool ConfirmarSustacao();

  // The connection of this desk (the program's by default).
  void setConnection(DbConnection* db) { db_ = db; }
  DbConnection& Connection() const;
  QString Usuario;

  // Reads the bank return file at path (the step after the file dialog).
  void LerArquivoRetorno(const QString& path);
  // The file dialog of "Arquivo"; replaced by tests. Empty: cancelled.
  static std::function<QString(QWidget* parent)> EscolherArquivoSeam;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool Confirmar(const QString& operacao);
  void atualizarTotal();
  void posicionar(qint64 numero);
  int linhaAtual() const;
  void voltarPara(int record);
  DbConnection* db_ = nullptr;
};

class TProtesto_NoPrazo_Confirmar : public TProtestoConfirmacao {
  Q_OBJECT
 public:
  TProtesto_NoPrazo_Confirmar(TProtesto_NoPrazo& janela, const QString& operacao);

  QString Operacao;
  QWidget* PnPagar = nullptr;
  QWidget* PnDevolver = nullptr;
  QWidget* PnSustar = nullptr;
  QTableView* DBGrid1 = nullptr;
  MarkedListModel* Grade = nullptr;
  QLabel* lbCustasGeral = nullptr;

  // Double click on the payment grid; ctrl: Ctrl was held at the click.
  void DBGrid1blClick(int row, bool ctrl);
  // The script of the last confirmation.
  QString UltimoScript;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void gravar();
  void imprimir();
  void mostrarTotal();
  TProtesto_NoPrazo& janela_;
};

namespace NoPrazo {
// The reports of the payment and of the suspension.
constexpr int kRelatorioPagamento = 1715;
constexpr int kRelatorioSustacao = 1716;
// Runs a chosen report with its questions shown; replaced by tests.
extern std::function<void(int id, const QStringList& defaults)> AbrirRelatorioSeam;
}  // namespace NoPrazo

// Registers the deadline window for the protest function panel.
void InstallNoPrazoWindows();
