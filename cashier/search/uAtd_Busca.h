#pragma once
// The attendance search: finds attendances by cash register, number, client,
// document or observation within a period, with each one's debit and what is
// validly paid; opens one in the desk, shows its payment state or gives a
// budget its attendance number.
#include <QDialog>

class DbConnection;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TClientDataSet;
class TDBGrid;
class TImage;

class TAtd_Busca : public QDialog {
  Q_OBJECT
 public:
  // Null: the data module's connection.
  explicit TAtd_Busca(QWidget* owner = nullptr, DbConnection* db = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QComboBox* cbLocal;
  QDateEdit* edDataIni;
  QDateEdit* edDataFim;
  QLineEdit* edValor;
  QPushButton* btBuscar;
  QLabel* lbCopiar;
  TDBGrid* DBGrid1;
  QTextEdit* DBRichEdit1;
  QPushButton* btAbrir;
  QPushButton* btImprimir;
  QPushButton* btRemanejar;
  QPushButton* btMesclar;
  QPushButton* btVerPgto;
  QPushButton* btExtornar;
  QPushButton* btGerar;
  TClientDataSet* dsBusca;

  // The searched observation text of the last search, empty otherwise.
  QString FObs;

  void Buscar();
  void Abrir();
  void VerPgto();
  void GerarAtendimento();
  void Imprimir();
  void CopiarCelula();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  DbConnection& db() const;
  void showObservation();
  void enableButtons();
  template <class F>
  void guarded(F&& f);
  DbConnection* db_;
};

// Registers the search as "TAtd_Busca", which the desk opens with F1.
void InstallAttendanceSearch();
