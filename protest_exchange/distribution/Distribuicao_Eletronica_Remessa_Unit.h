#pragma once
// The window of one remittance's distribution: the titles with their numbers
// and offices, the refusal column the clerk may change, and "Confirmar".
#include <QDate>
#include <QDialog>
#include <QString>

#include "protest_exchange/distribution/DistributionRemessa.h"

class QLabel;
class QPushButton;
class QTableWidget;
class DbConnection;

class TDistribuicao_Eletronica_Remessa : public QDialog {
  Q_OBJECT
 public:
  TDistribuicao_Eletronica_Remessa(DistributionRemessa& remessa, DbConnection& db, const QDate& today,
                                   QWidget* parent = nullptr);
  bool Resultado = false;

  QLabel* lbTitulo;
  QTableWidget* DBGrid1;
  QPushButton* btConfirmar;
  QPushButton* btCancelar;

  void Confirmar();

 private:
  void fill();
  void storeIrregularity(int row);
  DistributionRemessa& remessa_;
  DbConnection& db_;
  QDate today_;
};

// Reads the remittance, asks the first number and office, shows the window
// and returns true only when the confirmation succeeded.
bool DistributeRemessa(const QString& FileName);
// The same on a given connection and day (the window's caller and tests).
bool DistributeRemessa(const QString& FileName, DbConnection& db, const QDate& today);

// Where the names of title kinds come from (the protest register's table of kinds).
void SetDistributionEspecieNome(EspecieNomeFn fn);
