#pragma once
// The ask-values dialog: one row per question (caption and an input chosen
// by the question's kind), shown modally over the dimmed screen; the answers
// come back as texts.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/ui/AskValuesLogic.h"

class QFrame;
class QLabel;
class TImage;
class TPanelButton;

// One question row.
struct TPergunta {
  int id = 0;
  QString descricao;
  QString tipo;
  QString mascara;
  int tamanho = 0;
  QString default_;
  QString opcoes;
  QString valor;
};
using TPerguntas = QList<TPergunta>;
// A row from named fields ("Descricao", "descricao", "Valor", ...: any case).
TPergunta PerguntaFromFields(const QVariantMap& fields);
using TArrayString = QStringList;

// The signers' names offered by the "Assinatura" kind.
QString SignersSQL();

class Tsist_RelatorioFiltro : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_RelatorioFiltro(QWidget* parent = nullptr);

  bool Resposta = false;
  bool NoClose = false;
  bool NoVerifi = false;

  QFrame* PnTitulo;
  QFrame* PanelCorpo;
  TPanelButton* btCancelar;
  TPanelButton* btConfirmar;
  TImage* form_ImgClose;
  QList<QLabel*> captions;
  QList<QWidget*> controls;

  void build(const QString& titulo, const TPerguntas& perguntas);
  // The answer of the question control as the dialog reads it.
  QString answerOf(int index) const;

  void BtnOkClick();
  void BtnCancelarClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool FormKeyPress(QWidget* control, QKeyEvent* e);
  void ControlEnter(QWidget* control);
  void ControlExit(QWidget* control);
  QWidget* makeControl(const TPergunta& p, int row);
  QWidget* refocus_ = nullptr;
  bool closing_ = false;
};

// Questions as rows; every row's `valor` is written (also on Cancel). With
// exibir false nothing is shown and the answers are the initial values.
bool PerguntarValoresDataSet(const QString& Titulo, TPerguntas& Perguntas, bool Exibir = true);

// Questions as parallel arrays (shorter ones count as empty); Valores gets
// one trimmed answer per question, or nothing when the user cancelled.
void PerguntarValores(const QString& Titulo, const QStringList& Descricoes, const QStringList& Mascaras,
                      const QList<int>& Tamanhos, const QList<TTipos>& Tipos, const QStringList& Defaults,
                      const QStringList& Opcoes, TArrayString& Valores);
