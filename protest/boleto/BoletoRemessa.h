#pragma once
// The boleto remittance of notification fees: the CNAB 400 billing file of
// bank 237 (header, one detail per title, trailer; 400 columns, CR LF,
// Windows-1252). Pure logic: the window lists the titles, this writes the
// bytes and says which titles went into the file.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"

// A title whose data cannot make a detail line.
class EBoletoRemessa : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("EBoletoRemessa"); }
};

// The office's settings the file carries, as the settings table holds them.
struct BoletoRemessaCedente {
  QString razaoSocial;     // "CADGRLRZO"
  QString banco;           // "PRTBLTCBC"
  QString agencia;         // "PRTBLTAGN"
  QString conta;           // "PRTBLTCCN"
  QString contaDigito;     // "PRTBLTCCD"
  QString codigoEmpresa;   // "PRTBLTCDC"
  QString carteira;        // "PRTBLTCRT"
  QString prefixo;         // "PRTBLTPFX"
};

// One row of the working list.
struct BoletoRemessaTitulo {
  int id = 0;
  int numero = 0;                  // protocol number
  QString devNome;
  QString devDoc;
  QString devEnd;                  // address, city and state
  QString devCep;
  QDate emissao;                   // tit_dataemissao
  QDate dataLimite;                // the deadline: the boleto's due date
  QDate vencimentoGravado;         // ap_boleto_vencimento, or the deadline when none is stored
  Money vrProtestado;              // protested value, two decimals (shown only)
  Money vrTotal;                   // the boleto amount
};

struct BoletoRemessaArquivo {
  QString nome;                    // "CB" + ddMM + "00" + R + ".REM"
  QByteArray bytes;
  QList<int> incluidos;            // ids of the titles written, in file order
  QStringList mensagens;           // one per title left out
};

namespace BoletoRemessa {

constexpr int kLargura = 400;

// Check digit of the "nosso número": wallet ("00"), prefix and protocol
// ("0000000000"), modulo 11 weights 2..7 from the right; "P" for remainder 1,
// "0" for remainder 0.
QString CalcDigitoNossoNumero(const QString& digits);
// The wallet, prefix and protocol as the check digit reads them.
QString NossoNumeroBase(const QString& carteira, const QString& prefixo, int numero);
// "01" for 11 digits (CPF), "02" for 14 (CNPJ), "98" without digits, "99" otherwise.
QString TipoInscricaoPagador(const QString& documento);

// "CB" + ddMM + "00" + the remittance number as "00" + ".REM".
QString NomeArquivo(const QDate& hoje, int remessa);
// Header 111-117: the year's last digit, MMdd and the remittance number as "00".
QString SequencialDoDia(const QDate& hoje, int remessa);

QString Header(const BoletoRemessaCedente& c, const QDate& hoje, const QString& sequencial);
// Throws EBoletoRemessa when the title or a setting cannot be converted.
QString Detalhe(const BoletoRemessaCedente& c, const BoletoRemessaTitulo& t, bool retificador,
                int sequencia);
QString Trailer(int sequencia);

// The whole file of the titles in list order. A title that cannot make its
// detail is left out with its message, and the sequence goes on without a gap.
// `sequencial` empty: SequencialDoDia(hoje, remessa).
BoletoRemessaArquivo Gerar(const BoletoRemessaCedente& c, const QList<BoletoRemessaTitulo>& titulos,
                           const QDate& hoje, int remessa, bool retificador,
                           const QString& sequencial = QString());

}  // namespace BoletoRemessa
