#pragma once
// The act dialog's decisions without its widgets: the guided entry that
// enables one field at a time, the display of the amounts, and the
// percentage discount. The dialog hands in what its fields hold and applies
// what comes back.
#include <QString>

#include "cashier/fees/Model_Caixa_Interfaces.h"

enum class AtoField { None, Codigo, Descricao, Valor, Qtde, Aux, Total };

// What the dialog's fields hold.
struct AtoFields {
  QString codigo;
  QString descricao;
  QString valor;  // "R$ 1.234,56"
  int qtde = 0;
  int aux = 0;
  AtoField focus = AtoField::None;
};

// The six amount boxes and the total as shown: quantity × (amount − deduction).
struct AtoDisplay {
  QString codigo, descricao, valor;
  int qtde = 0, aux = 0;
  QString emolumento, fermoju, selo, faadep, frmmp, iss, total;
};

struct AtoStep {
  bool accept = false;  // end the dialog with OK
  AtoField target = AtoField::None;  // the one field enabled and focused
  bool findEnabled = false;      // with the code field
  bool confirmEnabled = false;   // "%" and "Confirmar", with the total box
  bool refreshed = false;        // the fields were rewritten from the record
};

class AtoEntry {
 public:
  AtoEntry(ICaixaAtoPtr ato, int codigoInicial) : ato_(std::move(ato)), codigo_(codigoInicial) {}

  ICaixaAto& ato() const { return *ato_; }
  int qtde() const { return qtde_; }
  void setQtde(int q) { qtde_ = q; }

  // The fields as the record and the quantity give them.
  AtoDisplay display() const;
  // One step of the guided entry (on show and on every Enter); `fields` is
  // rewritten when the step refreshed the display.
  AtoStep next(AtoFields& fields);
  // The clear button: no act, no quantity.
  void clear();

  enum class Discount { Applied, Invalid, Unchanged };
  // "EMOLUMENTOS" or "TOTAL" and a percentage from 0 to 100 ("12,5" or "12.5").
  Discount applyDiscount(const QString& tipo, const QString& percentual);

 private:
  void refresh(AtoFields& f) const;
  bool needsValue() const;

  ICaixaAtoPtr ato_;
  int codigo_;
  int qtde_ = 0;
  bool valorDado_ = false;  // Enter was pressed in the value field
};
