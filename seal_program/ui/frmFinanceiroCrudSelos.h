#pragma once
// "Finalizar ato": the act's date and a seal of its type, from the free seals
// of the stock (the act's present seal first, an empty entry to clear it).
#include <QDate>
#include <QString>

#include "seal_program/ui/SealDialog.h"

class QComboBox;
class QDateEdit;

namespace SealProgram {

class TfrmFinanceiroCrudSelos : public TSealDialog {
  Q_OBJECT
 public:
  explicit TfrmFinanceiroCrudSelos(QWidget* parent = nullptr);

  // True with the chosen seal (empty: the empty entry) and date; false with
  // both left as they were.
  static bool Get(int tipo, const QString& seloAtual, const QString& selosJaSelecionados, QString& SeloRetornado,
                  QDate& dataRetornada);

  QDateEdit* edtData;
  QComboBox* cbSelo;
  QPushButton* btSelecionar;
  QPushButton* btCancelar;
};

}  // namespace SealProgram
