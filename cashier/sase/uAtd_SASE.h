#pragma once
// The SASE remittance window: lists a sector's unreported acts up to a limit
// date, lets the user correct an act's element, writes the remittance file
// and stamps the acts with its lote; a reversal clears the stamp of a lote.
#include <QDialog>
#include <QList>

#include "cashier/sase/SaseListing.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QPlainTextEdit;
class QTableWidget;
class TImage;
class TPanelButton;
class DbConnection;

class TAtd_SASE : public QDialog {
  Q_OBJECT
 public:
  explicit TAtd_SASE(QWidget* parent = nullptr, DbConnection* connection = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QFrame* PnListagem;
  TPanelButton* btGerar;
  TPanelButton* btEstornar;
  TPanelButton* btListar;
  QDateEdit* DateTimePicker1;
  QComboBox* ComboBox1;
  QTableWidget* DBGrid1;
  QPlainTextEdit* DBMemo1;
  QFrame* PnCadastro;
  QTableWidget* VList;
  TPanelButton* btSalvar;
  TPanelButton* btCancelar;
  TPanelButton* btRestaurar;
  TPanelButton* btPendencias;

  // The list in memory; exists once a date or sector was chosen or a listing ran.
  QList<SaseListRow> Lista;
  bool ListaExiste = false;

  void btListarClick();
  void btGerarClick();
  void btEstornarClick();
  void btSalvarClick();
  void btCancelarClick();
  void btRestaurarClick();
  void btPendenciasClick();
  void AbrirEditor();

  // The right that guards the reversal of a remittance.
  static constexpr const char* kEstornarRight = "CXSAS00001";

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  DbConnection& db();
  void esvaziarLista();
  void mostrarLista();
  void preencherEditor(const QString& element);
  int linhaAtual() const;
  void mostrarMemo();
  DbConnection* db_;
  int editando_ = -1;
  QStringList paths_;
  bool filling_ = false;
};

void InstallSaseWindows();
