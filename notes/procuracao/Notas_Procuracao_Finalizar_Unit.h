#pragma once
// The dialog "    Encerrar Procuração": book, leaves, act number, date, clerk
// and seals of a power of attorney, proposed, checked and confirmed.
#include <QDialog>
#include <QStringList>

#include "notes/procuracao/ProcuracaoFinalizacao.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableWidget;
class TPanelButton;
class TImage;
class DbConnection;

class TNotas_Procuracao_Finalizar : public QDialog {
  Q_OBJECT
 public:
  explicit TNotas_Procuracao_Finalizar(DbConnection& db, QWidget* parent = nullptr);
  ~TNotas_Procuracao_Finalizar() override;

  QString id;
  bool ok = false;

  QTableWidget* gdOutorgantes;
  QComboBox* edLivro;
  QLineEdit* edFolhaI;
  QLineEdit* edFolhaF;
  QLineEdit* edAto;
  QDateEdit* edData;
  QComboBox* cbEscrevente;
  QStringList Funcoes;  // the clerks' functions, in the order of cbEscrevente
  QLineEdit* edSelo06;
  QLineEdit* edSelo01;
  TPanelButton* btSelos;
  TPanelButton* btVisualizar;
  TPanelButton* btConfirmar;
  TPanelButton* btCancelar;
  TImage* form_ImgClose;

  // Steps 2 to 5: clerks, grantors and the numbers proposed for a deed of `paginas` leaves.
  void Carregar(int paginas);
  // What the boxes hold.
  FinalizacaoProcuracao Valores() const;

  void SelosClick();
  void VisualizarClick();
  void ConfirmarClick();

 private:
  DbConnection& db_;
  QStringList reservados6_, reservados1_;  // seals this dialog took and has not stored
};

// Proposes, shows and stores the finalisation of power of attorney `id` for a
// deed of `paginas` leaves; a number taken meanwhile shows the message and a
// fresh proposal. True when stored: `f` holds what was stored and `antes`
// the date and clerk the row held before.
bool Montar_Finalizar(DbConnection& db, int id, int paginas, FinalizacaoProcuracao& f, FinalizacaoAnterior& antes,
                      QWidget* parent = nullptr);
