/*
 * Builds a bank collection file in memory: a header, one detail line per accepted title and a
 * trailer, laid out in fixed columns up to 400. Gerar drives the work and numbers the lines.
 * Detalhe checks a title before laying it out and throws EBoletoRemessa when it does not fit,
 * which Gerar turns into a message while the other titles go on. The check digit comes from
 * CalcDigitoNossoNumero, run over the digits NossoNumeroBase joins.
 */
#include "protest/boleto/BoletoRemessa.h"

#include "core/kernel/Cp1252.h"
#include "core/kernel/TextLayout.h"

namespace {

// A line is built field by field in column order over a blank line, so a
// field left out stays blank and every field keeps its columns.
class Linha {
 public:
  Linha() : s_(BoletoRemessa::kLargura, u' ') {}
  Linha& num(int first, int last, const QString& v) {
    s_ = SetColumnValue(s_, first, last, v, true);
    return *this;
  }
  Linha& num(int first, int last, qint64 v) { return num(first, last, QString::number(v)); }
  Linha& txt(int first, int last, const QString& v) {
    s_ = SetColumnValue(s_, first, last, v, false);
    return *this;
  }
  Linha& zeros(int first, int last) { return num(first, last, QString()); }
  // Refers to the builder's own buffer. The chains below end in a QString copy within the same
  // expression, before the temporary Linha is gone.
  const QString& str() const { return s_; }

 private:
  QString s_;
};

// Six is a minimum width: 42 gives "000042", while 1234567 keeps its seven digits.
QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }
QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A numeric setting as the detail needs it: digits only and no wider than
// its field, since a cut agency or account would register the boleto for
// another payee.
QString ajuste(const QString& nome, const QString& valor, int largura) {
  // Only outer spaces are forgiven: "12-3" is refused, not reduced to "123", which could be a
  // different account.
  const QString v = valor.trimmed();
  if (v.isEmpty() || DigitsOnly(v) != v)
    throw EBoletoRemessa(QStringLiteral("\"%1\" não é um número válido para %2.").arg(v, nome));
  if (v.size() > largura)
    throw EBoletoRemessa(QStringLiteral("%1 \"%2\" tem mais de %3 dígitos.").arg(nome, v).arg(largura));
  return v;
}

// The match is exact, so "1" is not taken for "001". Another code gives an empty name.
QString nomeBanco(const QString& banco) {
  if (banco == u"001") return QStringLiteral("BANCO DO BRASIL");
  if (banco == u"237") return QStringLiteral("BRADESCO");
  return QString();
}

}  // namespace

namespace BoletoRemessa {

// Modulus 11 with weights 2 to 7 from the right, then 2 again. For "0900000000123" the sum is 3*2
// + 2*3 + 1*4 + 9*7 = 79, the remainder 2 and the digit 9. Remainder 1 would give 10, which does
// not fit one column, so it becomes "P": "0900000000310" sums to 78 and ends there. Remainder 0
// gives "0".
QString CalcDigitoNossoNumero(const QString& digits) {
  const QString d = DigitsOnly(digits);
  int soma = 0;
  int peso = 2;
  for (qsizetype i = d.size() - 1; i >= 0; --i) {
    soma += (d[i].unicode() - u'0') * peso;
    peso = peso == 7 ? 2 : peso + 1;
  }
  const int r = soma % 11;
  if (r == 1) return QStringLiteral("P");
  if (r == 0) return QStringLiteral("0");
  return QString::number(11 - r);
}

// Joins wallet, prefix and ten-digit number: "9", an empty prefix and 123 give "09" + "0" +
// "0000000123". A three-digit wallet is kept whole.
QString NossoNumeroBase(const QString& carteira, const QString& prefixo, int numero) {
  const QString c = DigitsOnly(carteira);
  const QString p = DigitsOnly(prefixo);
  return (c.size() < 2 ? QString(2 - c.size(), u'0') + c : c) + (p.isEmpty() ? QStringLiteral("0") : p) +
         QStringLiteral("%1").arg(numero, 10, 10, QLatin1Char('0'));
}

QString TipoInscricaoPagador(const QString& documento) {
  // Decided by the count of digits once punctuation is dropped: "123.456.789-09" has eleven, a
  // CPF, and gives "01"; fourteen make a CNPJ. No digits and an odd length have codes of their
  // own, so neither stops the title.
  switch (DigitsOnly(documento).size()) {
    case 11: return QStringLiteral("01");
    case 14: return QStringLiteral("02");
    case 0: return QStringLiteral("98");
    default: return QStringLiteral("99");
  }
}

// On 5 March, shipment 7 is named "CB05030007.REM".
QString NomeArquivo(const QDate& hoje, int remessa) {
  return QStringLiteral("CB") + hoje.toString(QStringLiteral("ddMM")) + QStringLiteral("00") +
         doisDigitos(remessa) + QStringLiteral(".REM");
}

// Last digit of the year, month, day and shipment: 5 March 2024 with shipment 7 gives "4030507".
// That fills the seven header columns 111 to 117 exactly, as long as the shipment has at most two
// digits.
QString SequencialDoDia(const QDate& hoje, int remessa) {
  return QString::number(hoje.year() % 10) + hoje.toString(QStringLiteral("MMdd")) + doisDigitos(remessa);
}

QString Header(const BoletoRemessaCedente& c, const QDate& hoje, const QString& sequencial) {
  const QString banco = c.banco.trimmed();
  return Linha()
      .num(1, 1, QStringLiteral("0"))
      .num(2, 2, QStringLiteral("1"))
      .txt(3, 9, QStringLiteral("REMESSA"))
      .num(10, 11, QStringLiteral("01"))
      .txt(12, 26, QStringLiteral("COBRANCA"))
      .num(27, 46, c.codigoEmpresa)
      .txt(47, 76, c.razaoSocial.toUpper())
      .num(77, 79, banco)
      .txt(80, 94, nomeBanco(banco))
      .num(95, 100, hoje.toString(QStringLiteral("ddMMyy")))
      .txt(101, 108, QString())
      .txt(109, 110, QStringLiteral("MX"))
      .num(111, 117, sequencial)
      .txt(118, 394, QString())
      .num(395, 400, 1)
      .str();
}

QString Detalhe(const BoletoRemessaCedente& c, const BoletoRemessaTitulo& t, bool retificador,
                int sequencia) {
  if (!t.emissao.isValid()) throw EBoletoRemessa(QStringLiteral("A data de emissão do título não é válida."));
  if (!t.dataLimite.isValid()) throw EBoletoRemessa(QStringLiteral("A data limite do título não é válida."));
  if (t.numero < 0) throw EBoletoRemessa(QStringLiteral("O número do título não é válido."));
  const QString carteira = ajuste(QStringLiteral("a carteira"), c.carteira, 3);
  const QString agencia = ajuste(QStringLiteral("a agência"), c.agencia, 5);
  const QString conta = ajuste(QStringLiteral("a conta"), c.conta, 7);
  const QString prefixo = ajuste(QStringLiteral("o prefixo"), c.prefixo, 1);
  // Rounded before the tests, so an amount such as 0.004 counts as zero and is refused.
  const Money valor = t.vrTotal.rounded(2);
  if (valor.isNegative()) throw EBoletoRemessa(QStringLiteral("O valor do boleto é negativo."));
  // The bank registers no boleto of nothing to pay.
  if (valor.isZero()) throw EBoletoRemessa(QStringLiteral("O valor do boleto é R$ 0,00."));
  // The field holds cents without a separator: 150.00 becomes "15000". Its 13 columns end at
  // 99999999999.99.
  const QString centavos = DigitsOnly(valor.toDecimalText(2));
  if (centavos.size() > 13) throw EBoletoRemessa(QStringLiteral("O valor do boleto não cabe na remessa."));

  // A correction run takes precedence over the dates. Otherwise a stored due date of 10 May
  // against a limit of 12 May gives "06"; equal dates, or none stored, give "01".
  const QString ocorrencia = retificador                                  ? QStringLiteral("31")
                             : (t.vencimentoGravado.isValid() &&
                                t.vencimentoGravado != t.dataLimite)    ? QStringLiteral("06")
                                                                        : QStringLiteral("01");
  const QString protocolo11 = QStringLiteral("%1").arg(t.numero, 11, 10, QLatin1Char('0'));
  const QString linha = Linha()
      .num(1, 1, QStringLiteral("1"))
      .zeros(2, 6)
      .txt(7, 7, QString())
      .zeros(8, 19)
      .txt(20, 20, QString())
      .num(21, 21, QStringLiteral("0"))
      .num(22, 24, carteira)
      .num(25, 29, agencia)
      .num(30, 36, conta)
      .txt(37, 37, c.contaDigito.trimmed())
      .txt(38, 62, protocolo11)
      .zeros(63, 65)
      .zeros(66, 70)
      .num(71, 71, prefixo)
      .num(72, 81, t.numero)
      .txt(82, 82, CalcDigitoNossoNumero(NossoNumeroBase(carteira, prefixo, t.numero)))
      .zeros(83, 92)
      .num(93, 93, QStringLiteral("2"))
      .txt(94, 105, QString())
      .num(106, 106, QStringLiteral("0"))
      .txt(107, 108, QString())
      .num(109, 110, ocorrencia)
      .txt(111, 120, QString())
      .num(121, 126, t.dataLimite.toString(QStringLiteral("ddMMyy")))
      .num(127, 139, centavos)
      .zeros(140, 147)
      .num(148, 149, QStringLiteral("12"))
      .txt(150, 150, QStringLiteral("N"))
      .num(151, 156, t.emissao.toString(QStringLiteral("ddMMyy")))
      .zeros(157, 218)
      .num(219, 220, TipoInscricaoPagador(t.devDoc))
      .num(221, 234, t.devDoc)
      .txt(235, 274, seis(t.numero) + QStringLiteral("-") + t.devNome)
      .txt(275, 314, t.devEnd)
      .txt(315, 326, QString())
      .num(327, 334, t.devCep)
      .txt(335, 394, QString())
      .num(395, 400, sequencia)
      .str();
  // The file is Windows-1252: a character it lacks would reach the bank as "?".
  for (qsizetype i = 0; i < linha.size(); ++i)
    if (!Cp1252::canEncode(linha.mid(i, 1)))
      throw EBoletoRemessa(QStringLiteral("O caractere \"%1\" (coluna %2) não existe na página de código do arquivo "
                                          "(Windows-1252).")
                               .arg(linha.mid(i, 1))
                               .arg(i + 1));
  // Reached only when each character can be encoded, so one character is one byte and the columns
  // hold in the file too.
  return linha;
}

QString Trailer(int sequencia) {
  return Linha().num(1, 1, QStringLiteral("9")).txt(2, 394, QString()).num(395, 400, sequencia).str();
}

BoletoRemessaArquivo Gerar(const BoletoRemessaCedente& c, const QList<BoletoRemessaTitulo>& titulos,
                           const QDate& hoje, int remessa, bool retificador, const QString& sequencial) {
  BoletoRemessaArquivo a;
  a.nome = NomeArquivo(hoje, remessa);
  QStringList linhas;
  linhas << Header(c, hoje, sequencial.isEmpty() ? SequencialDoDia(hoje, remessa) : sequencial);
  for (const BoletoRemessaTitulo& t : titulos) {
    try {
      linhas << Detalhe(c, t, retificador, int(linhas.size()) + 1);
      // Recorded only after the line was added, so incluidos lists just the titles present in the
      // file.
      a.incluidos << t.id;
    } catch (const EBoletoRemessa& e) {
      a.mensagens << QStringLiteral("O título nº. ") + seis(t.numero) +
                         QStringLiteral(" será excluido da remessa, por constar dados inconsistentes, favor "
                                        "verificar cadastro!\r\rErro: ") +
                         e.message();
    }
  }
  linhas << Trailer(int(linhas.size()) + 1);
  // The trailer too ends in CR LF. With every title refused, the file still holds header and
  // trailer, so callers should look at incluidos.
  for (const QString& l : linhas) a.bytes += Cp1252::encode(l) + QByteArrayLiteral("\r\n");
  return a;
}

}  // namespace BoletoRemessa
