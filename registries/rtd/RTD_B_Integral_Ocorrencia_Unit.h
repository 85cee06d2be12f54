#pragma once
// The diligence dialog of a notified party: description (the twenty most
// frequent offered), observation and date-time.
#include <QDateTime>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TMaskEdit;

class TRTD_B_Integral_Ocorrencia : public QDialog {
  Q_OBJECT
 public:
  explicit TRTD_B_Integral_Ocorrencia(const QStringList& descricoes, QWidget* parent = nullptr);

  QComboBox* dbtDescricao;
  QPlainTextEdit* dbtObservacao;
  TMaskEdit* dbtData;
  QPushButton* btConfirmar;
  QPushButton* btCancelar;
  bool Resultado = false;
  // The date-time read on "Confirmar".
  QDateTime DataHora;

  void btConfirmarClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};
