/*
 * Computes the barcode, the typeable line and the printed bank number of a Brazilian payment slip.
 * A row is read field by field through a callback into a BoletoDados; the bank code then selects a
 * function from a table, which lays out that bank's 25-digit free field. The general check digit
 * is worked out over the other 43 digits and inserted, and the typeable line is derived from the
 * finished barcode. Bad input is thrown as EBoleto on the way, and the row-level entry point turns
 * exceptions into a message.
 */
#include "reports/boleto/Boleto.h"

#include <QDateTime>

namespace {

// Day zero of the due-date factor.
const QDate kBaseFator(1997, 10, 7);

// An empty text passes, so callers that need a value test for emptiness themselves.
bool allDigits(const QString& s) {
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// A numeric field of the bank's layout: blanks around are dropped, zeros
// fill it on the left; leading zeros beyond the width are tolerated.
QString numeric(const QString& value, int width, const QString& what, bool required = true) {
  QString s = value.trimmed();
  if (s.isEmpty()) {
    if (required) throw EBoleto(QStringLiteral("%1 não informado(a)").arg(what));
    return QString(width, QLatin1Char('0'));
  }
  if (!allDigits(s)) throw EBoleto(QStringLiteral("%1 inválido(a): \"%2\" deve ter só dígitos").arg(what, s));
  while (s.size() > width && s.startsWith(QLatin1Char('0'))) s.remove(0, 1);
  // Only significant digits can still be too many here. With width 5, "0012345" has shrunk to
  // "12345", "123" will be filled to "00123", and "123456" is refused.
  if (s.size() > width)
    throw EBoleto(QStringLiteral("%1 inválido(a): \"%2\" tem mais de %3 dígitos").arg(what, value.trimmed()).arg(width));
  return s.rightJustified(width, QLatin1Char('0'));
}

// Modulo 11 with weights 2..9 from the right where 0 and 1 give 0 and the
// rest 11 - remainder (Caixa's rule for all its digits).
int mod11Caixa(const QString& digits) {
  // The remainder runs from 0 to 10, so d runs from 11 down to 1. Remainder 3 gives 8; remainders
  // 0 and 1 give 11 and 10, which become 0.
  const int d = 11 - Boleto::modulo11Resto(digits);
  return d > 9 ? 0 : d;
}

struct FreeField {
  QString campoLivre;  // 25 digits
  // The bank number as printed, with its separators and check digit where the bank's layout has
  // them.
  QString nossoNumero;
};

FreeField bancoDoBrasil(const BoletoDados& b) {
  const QString convenio = b.convenio.trimmed();
  if (convenio.isEmpty() || !allDigits(convenio))
    throw EBoleto(QStringLiteral("Convênio inválido: \"%1\"").arg(convenio));
  const QString carteira = numeric(b.carteira, 2, QStringLiteral("Carteira"));
  const QString raw = b.nossoNumero.trimmed();
  if (raw.isEmpty() || !allDigits(raw)) throw EBoleto(QStringLiteral("Nosso número inválido: \"%1\"").arg(raw));
  // The agreement's length fixes the sequence width: 4+7 and 6+5 make 11 digits, 7+10 makes 17.
  int seqWidth = 0;
  switch (convenio.size()) {
    case 4: seqWidth = 7; break;
    case 6: seqWidth = 5; break;
    case 7: seqWidth = 10; break;
    default: throw EBoleto(QStringLiteral("Convênio inválido: \"%1\" deve ter 4, 6 ou 7 dígitos").arg(convenio));
  }
  // The bank number may come as the sequence alone or with the agreement in front.
  QString nn;
  // With agreement 123456, both "42" and "12345600042" end up as 12345600042. The prefix counts
  // only when the total length fits too.
  if (raw.size() == convenio.size() + seqWidth && raw.startsWith(convenio))
    nn = raw;
  else
    nn = convenio + numeric(raw, seqWidth, QStringLiteral("Nosso número"));
  // Six zeros, 17 digits and the wallet fill the 25. Agency and account have no place in this
  // layout, so they are not validated, and the number carries no check digit.
  if (convenio.size() == 7)
    return {QStringLiteral("000000") + nn + carteira, nn};
  const QString agencia = numeric(b.agencia, 4, QStringLiteral("Agência"));
  const QString conta = numeric(b.contaCorrente, 8, QStringLiteral("Conta corrente"));
  // Weights 9 down to 2 from the right; the remainder itself is the digit.
  int sum = 0;
  // The last digit weighs 9, the one before it 8, and so on down to 2, after which the cycle
  // restarts at 9.
  for (int i = nn.size() - 1, w = 9; i >= 0; --i) {
    sum += nn[i].digitValue() * w;
    w = w == 2 ? 9 : w - 1;
  }
  const int r = sum % 11;
  // Remainder 10 does not fit in one digit and is written as X.
  const QString dv = r == 10 ? QStringLiteral("X") : QString::number(r);
  return {nn + agencia + conta + carteira, nn + QLatin1Char('-') + dv};
}

FreeField santander(const BoletoDados& b) {
  const QString codigo = numeric(b.codigoCedente, 7, QStringLiteral("Código do cedente"));
  const QString nn = numeric(b.nossoNumero, 12, QStringLiteral("Nosso número"));
  const QString carteira = numeric(b.carteira, 3, QStringLiteral("Carteira"));
  const int r = Boleto::modulo11Resto(nn);
  // Remainder 10 gives 1, remainders 0 and 1 give 0, and the rest give 11 minus the remainder, so
  // 4 gives 7.
  const int dv = r == 10 ? 1 : (r <= 1 ? 0 : 11 - r);
  // 1+7+12+1+1+3 digits make the 25.
  return {QStringLiteral("9") + codigo + nn + QString::number(dv) + QStringLiteral("0") + carteira,
          nn + QLatin1Char('-') + QString::number(dv)};
}

FreeField caixa(const BoletoDados& b) {
  const QString codigo = numeric(b.codigoCedente, 6, QStringLiteral("Código do cedente"));
  const QString raw = b.nossoNumero.trimmed();
  if (raw.isEmpty() || !allDigits(raw)) throw EBoleto(QStringLiteral("Nosso número inválido: \"%1\"").arg(raw));
  QString nn;
  // A 17-digit number already includes its two leading digits, so the wallet is not consulted.
  if (raw.size() == 17) {
    nn = raw;
  } else {
    // Wallet "1"/"RG" registered, "2"/"SR" unregistered; "4": issued by the payee.
    const QString c = b.carteira.trimmed().toUpper();
    QChar modalidade;
    if (c == QLatin1String("1") || c == QLatin1String("RG") || c == QLatin1String("CR")) modalidade = QLatin1Char('1');
    else if (c == QLatin1String("2") || c == QLatin1String("SR")) modalidade = QLatin1Char('2');
    else throw EBoleto(QStringLiteral("Carteira inválida: \"%1\" (use 1/RG ou 2/SR)").arg(b.carteira.trimmed()));
    nn = QString(modalidade) + QLatin1Char('4') + numeric(raw, 15, QStringLiteral("Nosso número"));
  }
  // The first two digits of the number are placed between its blocks: digits 3-5, digit 1, digits
  // 6-8, digit 2, digits 9-17. With the payee code and its check digit this makes 24, and the
  // check digit over all of them is the 25th.
  const QString campo = codigo + QString::number(mod11Caixa(codigo)) + nn.mid(2, 3) + nn[0] + nn.mid(5, 3) + nn[1] +
                        nn.mid(8, 9);
  return {campo + QString::number(mod11Caixa(campo)), nn + QLatin1Char('-') + QString::number(mod11Caixa(nn))};
}

FreeField bradesco(const BoletoDados& b) {
  const QString agencia = numeric(b.agencia, 4, QStringLiteral("Agência"));
  const QString carteira = numeric(b.carteira, 2, QStringLiteral("Carteira"));
  const QString nn = numeric(b.nossoNumero, 11, QStringLiteral("Nosso número"));
  const QString conta = numeric(b.contaCorrente, 7, QStringLiteral("Conta corrente"));
  // Weights run only from 2 to 7 here, and the wallet takes part in the sum.
  const int r = Boleto::modulo11Resto(carteira + nn, 7);
  // Remainder 1 would give the two-digit 10, so it is written as P.
  const QString dv = r == 0 ? QStringLiteral("0") : r == 1 ? QStringLiteral("P") : QString::number(11 - r);
  // 4+2+11+7+1 digits make the 25. The check digit appears only in the printed number.
  return {agencia + carteira + nn + conta + QStringLiteral("0"), carteira + QLatin1Char('/') + nn + QLatin1Char('-') + dv};
}

FreeField itau(const BoletoDados& b) {
  const QString carteira = numeric(b.carteira, 3, QStringLiteral("Carteira"));
  const QString nn = numeric(b.nossoNumero, 8, QStringLiteral("Nosso número"));
  const QString agencia = numeric(b.agencia, 4, QStringLiteral("Agência"));
  const QString conta = numeric(b.contaCorrente, 5, QStringLiteral("Conta corrente"));
  // These wallets leave agency and account out of the bank number's digit.
  static const QStringList kSemConta = {QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"),
                                        QStringLiteral("150"), QStringLiteral("168")};
  // Otherwise the digit covers agency, account, wallet and number, in that order.
  const int dacNN = Boleto::modulo10(kSemConta.contains(carteira) ? carteira + nn : agencia + conta + carteira + nn);
  const int dacConta = Boleto::modulo10(agencia + conta);
  // 3+8+1+4+5+1+3 digits make the 25.
  return {carteira + nn + QString::number(dacNN) + agencia + conta + QString::number(dacConta) + QStringLiteral("000"),
          carteira + QLatin1Char('/') + nn + QLatin1Char('-') + QString::number(dacNN)};
}

// Ties a bank code to its name and free-field layout. A layout function must return exactly 25
// digits, or every later position in the barcode shifts.
struct Banco {
  const char* codigo;
  const char* nome;
  FreeField (*campoLivre)(const BoletoDados&);
};

const Banco kBancos[] = {
    {"001", "Banco do Brasil S.A.", bancoDoBrasil},
    {"033", "Banco Santander (Brasil) S.A.", santander},
    {"104", "Caixa Econômica Federal", caixa},
    {"237", "Banco Bradesco S.A.", bradesco},
    {"341", "Itaú Unibanco S.A.", itau},
};

// Compares exact text, so the code must already be filled to three digits; null means the bank is
// not in the table.
const Banco* bancoDe(const QString& codigo) {
  for (const Banco& b : kBancos)
    if (codigo == QLatin1String(b.codigo)) return &b;
  return nullptr;
}

// Accepts typed dates as well as text, and returns an invalid date for null or unreadable input
// instead of throwing.
QDate asDate(const QVariant& v, bool isoFallback) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.metaType().id() == QMetaType::QDate) return v.toDate();
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
  const QString s = v.toString().trimmed();
  // Cutting to ten characters drops a time of day that follows the date.
  QDate d = QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy"));
  if (d.isValid() || !isoFallback) return d;
  // "yyyy-mm-dd": characters 9-10, 6-7 and 1-4 as day, month and year.
  if (s.size() < 10) return {};
  bool okD = false, okM = false, okY = false;
  const int day = s.mid(8, 2).toInt(&okD), month = s.mid(5, 2).toInt(&okM), year = s.mid(0, 4).toInt(&okY);
  if (!okD || !okM || !okY) return {};
  // An impossible day such as 2024-02-30 passes the number checks but makes an invalid QDate,
  // which the due-date factor then refuses.
  return QDate(year, month, day);
}

Money asMoney(const QVariant& v) {
  // Null and blank text both count as a default Money, while unreadable text throws.
  if (!v.isValid() || v.isNull()) return Money();
  if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>();
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const auto m = Money::tryFromDouble(v.toDouble());
      if (!m) throw EBoleto(QStringLiteral("Valor inválido"));
      return *m;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Money::fromInteger(v.toLongLong());
    default: break;
  }
  const QString s = v.toString().trimmed();
  if (s.isEmpty()) return Money();
  // The decimal form is tried first, so a text both parsers accept is read as decimal.
  if (auto m = Money::parseDecimal(s)) return *m;
  if (auto m = Money::parseBrazilian(s)) return *m;
  throw EBoleto(QStringLiteral("Valor inválido: \"%1\"").arg(s));
}

QString asText(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

namespace Boleto {

QStringList bancosSuportados() {
  QStringList out;
  // The codes come out in table order.
  for (const Banco& b : kBancos) out << QLatin1String(b.codigo);
  return out;
}

int fatorVencimento(const QDate& vencimento) {
  if (!vencimento.isValid()) throw EBoleto(QStringLiteral("Data de vencimento inválida"));
  const qint64 days = kBaseFator.daysTo(vencimento);
  // Factors start at 1000, so dates before 03/07/2000 have none.
  if (days < 1000)
    throw EBoleto(QStringLiteral("Data de vencimento fora do fator de vencimento: %1")
                      .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
  // The factor cycles through 1000 to 9999. 21/02/2025 is day 9999 and gives 9999; the next day is
  // 10000, and (10000 - 1000) % 9000 + 1000 starts again at 1000.
  return int((days - 1000) % 9000) + 1000;
}

int modulo10(const QString& digits) {
  int sum = 0;
  int weight = 2;
  for (int i = digits.size() - 1; i >= 0; --i) {
    int p = digits[i].digitValue() * weight;
    // A two-digit product adds its digits: for "19", 9*2=18 adds 9 and 1*1 adds 1, total 10.
    sum += p / 10 + p % 10;
    weight = weight == 2 ? 1 : 2;
  }
  // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
  return (10 - sum % 10) % 10;
}

// Returns the bare remainder because the banks turn it into a digit differently. "123" gives 3*2 +
// 2*3 + 1*4 = 16, remainder 5.
int modulo11Resto(const QString& digits, int maxWeight) {
  int sum = 0;
  int weight = 2;
  for (int i = digits.size() - 1; i >= 0; --i) {
    sum += digits[i].digitValue() * weight;
    weight = weight == maxWeight ? 2 : weight + 1;
  }
  return sum % 11;
}

int digitoGeral(const QString& digits43) {
  const int d = 11 - modulo11Resto(digits43);
  // Remainders 0 and 1 become 1, so the general digit is never 0.
  return (d == 0 || d == 10 || d == 11) ? 1 : d;
}

QString numeroComDigito(const QString& codigoBanco) {
  // For "237" the sum is 7*2 + 3*3 + 2*4 = 31, remainder 9, so the result is "237-2".
  const int d = 11 - modulo11Resto(codigoBanco);
  return codigoBanco + QLatin1Char('-') + QString::number(d >= 10 ? 0 : d);
}

QString linhaDigitavel(const QString& cb) {
  if (cb.size() != 44 || !allDigits(cb)) throw EBoleto(QStringLiteral("Código de barras inválido: \"%1\"").arg(cb));
  // The free field starts at index 19. Its first five digits join the first four of the barcode,
  // and the other twenty form the next two groups of ten.
  const QString c1 = cb.left(4) + cb.mid(19, 5);
  const QString c2 = cb.mid(24, 10);
  const QString c3 = cb.mid(34, 10);
  const QString f1 = c1 + QString::number(modulo10(c1));
  const QString f2 = c2 + QString::number(modulo10(c2));
  const QString f3 = c3 + QString::number(modulo10(c3));
  // The three groups carry their own modulo 10 digit. The general digit and the 14 digits of
  // factor and amount follow without one.
  return f1.left(5) + QLatin1Char('.') + f1.mid(5) + QLatin1Char(' ') + f2.left(5) + QLatin1Char('.') + f2.mid(5) +
         QLatin1Char(' ') + f3.left(5) + QLatin1Char('.') + f3.mid(5) + QLatin1Char(' ') + cb.mid(4, 1) +
         QLatin1Char(' ') + cb.mid(5, 14);
}

BoletoCampos Preparar(const BoletoDados& dados) {
  // "1" becomes "001"; a longer code is not cut and fails the size test below.
  const QString codigo = dados.codigoBanco.trimmed().rightJustified(3, QLatin1Char('0'));
  const Banco* banco = allDigits(codigo) && codigo.size() == 3 ? bancoDe(codigo) : nullptr;
  if (!banco) throw EBoleto(QStringLiteral("Banco não suportado: \"%1\"").arg(dados.codigoBanco.trimmed()));
  const int fator = fatorVencimento(dados.vencimento);
  if (dados.valor.isNegative()) throw EBoleto(QStringLiteral("Valor do boleto negativo"));
  // Rounding to two places first makes the division exact, so no fraction of a cent is cut off.
  const int64_t cents = dados.valor.rounded(2).units() / (Money::kScale / 100);
  // The amount has ten digits in the barcode, so 99,999,999.99 is the largest that fits.
  if (cents > 9999999999LL) throw EBoleto(QStringLiteral("Valor do boleto acima do que o código de barras comporta"));
  const FreeField livre = banco->campoLivre(dados);
  Q_ASSERT(livre.campoLivre.size() == 25);
  // 3+1+4+10+25 digits make the 43 that the general digit is computed over.
  const QString semDigito = codigo + QStringLiteral("9") + QString::number(fator).rightJustified(4, QLatin1Char('0')) +
                            QString::number(cents).rightJustified(10, QLatin1Char('0')) + livre.campoLivre;
  BoletoCampos out;
  // The general digit becomes the fifth of the 44 digits, which is why the text is split after
  // four.
  out.codigoBarras = semDigito.left(4) + QString::number(digitoGeral(semDigito)) + semDigito.mid(4);
  out.linhaDigitavel = linhaDigitavel(out.codigoBarras);
  out.bancoNome = QString::fromUtf8(banco->nome);
  out.bancoNumero = numeroComDigito(codigo);
  out.nossoNumero = livre.nossoNumero;
  return out;
}

QStringList nomesCamposCalculados() {
  return {QStringLiteral("b_R_LinhaDigitavel"), QStringLiteral("b_R_CodigoBarras"), QStringLiteral("b_R_BancoNome"),
          QStringLiteral("b_R_BancoNumero"), QStringLiteral("b_R_NossoNumero")};
}

// The bank-specific checks come later, in Preparar; at this stage only an unreadable amount is
// refused.
BoletoDados dadosDaLinha(const LeitorCampo& campo) {
  BoletoDados d;
  d.codigoBanco = asText(campo(QStringLiteral("b_PRTBLTCBC")));
  d.agencia = asText(campo(QStringLiteral("b_PRTBLTAGN"))).left(255);
  d.contaCorrente = asText(campo(QStringLiteral("b_PRTBLTCCN")));
  d.digitoContaCorrente = asText(campo(QStringLiteral("b_PRTBLTCCD"))).left(1);
  d.convenio = asText(campo(QStringLiteral("b_PRTBLTCVN")));
  d.modalidadeConta = asText(campo(QStringLiteral("b_PRTBLTMOD")));
  d.codigoCedente = asText(campo(QStringLiteral("b_PRTBLTCDC")));
  d.carteira = asText(campo(QStringLiteral("b_PRTBLTCRT")));
  d.dataDocumento = asDate(campo(QStringLiteral("b_DTDOC")), false);
  d.valor = asMoney(campo(QStringLiteral("b_VALOR")));
  d.nossoNumero = asText(campo(QStringLiteral("b_N_NUM")));
  // The due date also accepts year-first text; the document date above reads text only as
  // day/month/year.
  d.vencimento = asDate(campo(QStringLiteral("b_DTVNC")), true);
  return d;
}

ResultadoLinha calcularLinha(const LeitorCampo& campo) {
  ResultadoLinha r;
  try {
    // Reading the row happens inside the try as well, so a bad amount becomes this row's message
    // and a caller can go on with the next one.
    r.campos = Preparar(dadosDaLinha(campo));
    r.ok = true;
  } catch (const Exception& e) {
    r.campos = {};
    r.mensagem = QStringLiteral("Classe: ") + e.className() + QLatin1Char('\r') + QStringLiteral("Mensagem: ") + e.message();
  }
  return r;
}

}  // namespace Boleto
