#pragma once
// The party dialog of an RTD registration: figure, CPF/CNPJ, name and
// participation; "+" adds a figure to the registration's nature.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class DbConnection;

class TRTD_B_Integral_Partes : public QDialog {
  Q_OBJECT
 public:
  // natureza: the RTD window's current nature, for "+".
  TRTD_B_Integral_Partes(DbConnection& db, const QStringList& figuras, const QString& natureza,
                         QWidget* parent = nullptr);

  QComboBox* dbtFigura;
  QLineEdit* dbtCPF_CNPJ;
  QLineEdit* DBTNome;
  QLineEdit* DBTParticipacao;
  QPushButton* btFigura;  // "+"
  QPushButton* btConfirmar;
  QPushButton* btCancelar;
  bool Resultado = false;

  // Selects the figure, adding it first when missing; an empty one selects nothing.
  void selecionarFigura(const QString& figura);
  void btFiguraClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  DbConnection& db_;
  QString natureza_;
};
