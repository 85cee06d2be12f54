#pragma once
// The certificates window "Controle de Certidões de Protesto": issues
// positive and negative certificates over five or ten years, cancellation
// and second-copy certificates, each with one seal; searches, prints and
// reverses them.
#include <QDialog>

class DbConnection;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TImage;

class TProtesto_Certidoes : public QDialog {
  Q_OBJECT
 public:
  explicit TProtesto_Certidoes(DbConnection* db = nullptr, QWidget* parent = nullptr);

  QComboBox* cbBusca;
  QLineEdit* edBusca;
  QPushButton* btBusca;
  QTableView* DBGrid1;
  QPushButton* btEmitir;
  QPushButton* btEstornar;
  QPushButton* btImprimir;
  QPushButton* btFechar;
  TImage* Image4;
  QStandardItemModel* ClientDS;

  void btBuscaClick();
  void btEmitirClick();
  void btEstornarClick();
  void btImprimirClick();
  // The id and number of the current certificate (0 without rows).
  qint64 IdAtual() const;
  int NumeroAtual() const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  DbConnection& Connection() const;
  void carregar(const QString& sql);
  DbConnection* db_;
};
