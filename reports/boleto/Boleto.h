#pragma once
// Boleto (bank payment slip) fields: the 44-digit barcode, the 47-digit
// digitable line, the bank's name and number and the formatted "nosso número",
// by the FEBRABAN rules and each bank's own free field. Pure logic: the report
// runner fills a boleto data set's computed fields row by row from here.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"

// Data that cannot make a valid boleto.
class EBoleto : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("EBoleto"); }
};

// What the payee (cedente) and the title give, as the row's fields carry them.
struct BoletoDados {
  QString codigoBanco;          // "237"
  QString agencia;
  QString contaCorrente;
  QString digitoContaCorrente;  // one character or empty
  QString convenio;             // bank 001
  QString modalidadeConta;      // bank 151 (not computed; kept for the row's mapping)
  QString codigoCedente;        // payee code at the bank (001 7-digit agreements, 033, 104)
  QString carteira;             // wallet
  QDate dataDocumento;
  Money valor;
  QString nossoNumero;          // the bank number without its check digit
  QDate vencimento;             // invalid: no due date
};

// The five computed fields.
struct BoletoCampos {
  QString linhaDigitavel;  // "23790.50400 41234.567890 12345.678905 1 00010000012345"
  QString codigoBarras;    // 44 digits
  QString bancoNome;
  QString bancoNumero;     // "237-2"
  QString nossoNumero;     // as the bank prints it, check digit included
};

namespace Boleto {

// The banks whose free field is computed here.
QStringList bancosSuportados();

// Days since 07/10/1997 as the barcode's four digits; from 22/02/2025 on the
// count starts again at 1000. Throws EBoleto before 03/07/2000 (factor 1000
// of the first cycle) and for an invalid date.
int fatorVencimento(const QDate& vencimento);

// Modulo 10, weights 2 and 1 from the right, digits of products added.
int modulo10(const QString& digits);
// Modulo 11 remainder of the digits with weights 2..maxWeight from the right.
int modulo11Resto(const QString& digits, int maxWeight = 9);
// The barcode's general check digit (position 5): 11 - remainder, 0, 10 and 11 give 1.
int digitoGeral(const QString& barcodeWithoutDigit43);
// "237" -> "237-2".
QString numeroComDigito(const QString& codigoBanco);

// Throws EBoleto when the data cannot make a valid boleto.
BoletoCampos Preparar(const BoletoDados& dados);

// The digitable line of a 44-digit barcode, with blanks and dots as printed.
QString linhaDigitavel(const QString& codigoBarras);

// The computed field names, in the order the data set adds them.
QStringList nomesCamposCalculados();

// One row of a boleto data set: the field reader gives a field's value by its
// name (the b_PRTBLT…, b_DTDOC, b_VALOR, b_N_NUM and b_DTVNC fields; an
// invalid QVariant for a field the row lacks). Never throws: a row that cannot
// make a boleto gets ok false, empty fields and the message to show
// ("Classe: …\rMensagem: …").
struct ResultadoLinha {
  bool ok = false;
  BoletoCampos campos;
  QString mensagem;
};
using LeitorCampo = std::function<QVariant(const QString& fieldName)>;
BoletoDados dadosDaLinha(const LeitorCampo& campo);
ResultadoLinha calcularLinha(const LeitorCampo& campo);

}  // namespace Boleto
