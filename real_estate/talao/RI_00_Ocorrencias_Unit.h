#pragma once
// TRI_00_Ocorrencias: the state history of a receipt book, and the entry of
// one new occurrence.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QTimeEdit;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class TRI_00_Ocorrencias : public QDialog {
  Q_OBJECT
 public:
  enum class Modo { Historico, Entrada };
  explicit TRI_00_Ocorrencias(Modo modo, QWidget* parent = nullptr);

  // Shows the history of the book modally.
  static void Load(int TalaoID);
  // Asks one new occurrence; true when one was inserted.
  static bool New(int TalaoID);

  // History mode.
  QLabel* lbListagem = nullptr;
  TClientDataSet* dsOcorrencias = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QPlainTextEdit* mmObservacao = nullptr;
  // Entry mode.
  QComboBox* cbOcorrencia = nullptr;
  QDateEdit* edData = nullptr;
  QTimeEdit* edHora = nullptr;
  QPlainTextEdit* mmDescricao = nullptr;
  TPanelButton* btSalvar = nullptr;
  TPanelButton* btCancelar = nullptr;
  TImage* form_ImgClose = nullptr;

 private:
  void carregar(int talaoId);
  void mostrarObservacao();
};
