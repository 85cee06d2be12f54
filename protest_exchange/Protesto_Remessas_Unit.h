#pragma once
// The remittances window: numbers and stamps the protests and cancellations
// not yet sent to the protest centre and the credit bureaus and writes their
// file in the layout the clerk picks; lists and rewrites a past remittance;
// writes the CENPROT file of the last five years.
#include <QDialog>

class DbConnection;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class TClientDataSet;
class TDBGrid;
class TImage;
struct RemessaRow;

class TProtesto_Remessas : public QDialog {
  Q_OBJECT
 public:
  // The database of the data module unless another connection is given.
  explicit TProtesto_Remessas(QWidget* parent = nullptr, DbConnection* connection = nullptr);

  QFrame* PnTitulo;
  QLabel* LbTitulo;
  TImage* form_ImgClose;
  QTabWidget* PageControl1;
  QDateEdit* edData;
  QPushButton* btListar;
  QPushButton* btRemesa;
  QPushButton* btCancelar;
  QComboBox* Consulta_Remessas;
  QPushButton* btAtualizarLista;
  QPushButton* Consulta_btListar;
  QPushButton* Consulta_btRefazer;
  QPushButton* Consulta_btCancelar;
  QPushButton* Button1;
  TDBGrid* DBGrid1;
  QPushButton* btImprimir;
  QPushButton* btFechar;
  TClientDataSet* DSetREMESSA;

  void FormCreate();
  void PageControl1Change();
  void btFecharClick();
  void btImprimirClick();
  void DBGrid1CellClick(int row, int column);
  void DBGrid1TitleClick(int column);
  void btListarClick();
  void btRemesaClick();
  void btCancelarClick();
  void btAtualizarListaClick();
  void Consulta_btListarClick();
  void Consulta_btRefazerClick();
  void Consulta_btCancelarClick();
  void Button1Click();

 private:
  DbConnection& db() const;
  void fill(const std::vector<RemessaRow>& rows);
  // Runs a handler; an exception reaches the standard error box.
  template <class F>
  void guarded(F&& f);
  DbConnection* connection_;
};

// Opens the window modally over the dimmed screen and frees it afterwards.
void AbrirProtestoRemessas();
// Registers the window as the protest panel's "Exportar Arquivo Serasa" (TProtesto_Serasa).
void InstallProtestExchangeWindows();
