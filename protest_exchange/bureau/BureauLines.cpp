/*
 * Turns a line object and the getters of its remittance into a positional list of values, which
 * BuildBureauLine lays out as fixed-width text. The order of each list must follow the field table
 * of its record, blank fields included, or later values land in the wrong columns. The three
 * headers share one builder and differ only in the addressee. Line numbers run through the whole
 * file, header first, details from 2, trailler last.
 */
#include "protest_exchange/bureau/BureauLines.h"

#include <cmath>

namespace {

QString blanks(int n) { return QString(n, u' '); }
QString num(qint64 v) { return QString::number(v); }

// Holds the remittance for the length of one Value call, so it cannot be destroyed while its
// getters are read. A line that outlived its remittance throws instead of producing text.
std::shared_ptr<iRemessa> parentOf(const std::weak_ptr<iRemessa>& p) {
  std::shared_ptr<iRemessa> r = p.lock();
  if (!r) throw EBureauLineError(QStringLiteral("A linha não pertence a uma remessa."));
  return r;
}

QString headerValue(const std::weak_ptr<iRemessa>& parent, const QString& destinatario) {
  const auto r = parentOf(parent);
  return BuildBureauLine(BureauRecord::Header,
                         {QStringLiteral("0"), blanks(43), BureauDate(r->GetRemessaData()), blanks(9),
                          num(r->GetRemessaNumero()), blanks(22), DocumentoTipo(r->GetCNPJ()),
                          DocumentoRaiz(r->GetCNPJ()), destinatario, QStringLiteral("E"), r->GetTelefone().left(16),
                          r->GetTitular(), QStringLiteral("0001"), blanks(5), PeriodicidadeCode(r->GetPeriodicidade()),
                          r->GetEmail(), blanks(332), QStringLiteral("0000001")});
}

// The amount in centavos: rounded to two decimals, halves away from zero.
qint64 centavos(double v) { return std::llround(v * 100.0); }

}  // namespace

QString THeaderCNP::Value() const { return headerValue(FParent, QString()); }
QString THeaderSERASA::Value() const { return headerValue(FParent, QStringLiteral("SERASA-CONCENTRE-PROTESTO")); }
QString THeaderBV::Value() const { return headerValue(FParent, QStringLiteral("Boavistaservicos-Protesto")); }

QString TTraillerCNP::Value() const {
  const auto r = parentOf(FParent);
  return BuildBureauLine(BureauRecord::Trailler,
                         {QStringLiteral("9"), blanks(592), num(qint64(r->GetItems().size()) + 2)});
}

QString TDetalhe::Value() const {
  const auto r = parentOf(FParent);
  const bool cancelado = situacao == TSituacao::CANCELADO;
  // Falta_de_Aceite and Falta_de_Devolucao have their own codes; the other motives, unknow
  // included, go out as 1.
  const QString motivo = protMotivo == TMotivo::Falta_de_Aceite     ? QStringLiteral("2")
                         : protMotivo == TMotivo::Falta_de_Devolucao ? QStringLiteral("3")
                                                                     : QStringLiteral("1");
  // The amount goes out as whole centavos: 0.29 times 100 falls just under 29 in binary, and the
  // rounding still gives 29 where a plain cast would give 28.
  return BuildBureauLine(
      BureauRecord::Detalhe,
      {QStringLiteral("1"),
       cancelado ? QStringLiteral("C") : QStringLiteral("P"),
       cancelado ? QStringLiteral("E") : QStringLiteral("I"),
       r->GetUf(),
       r->GetPraca(),
       blanks(55),
       sacadorNome,
       DocumentoRaiz(sacadorDocumento),
       DocumentoFilial(sacadorDocumento),
       DocumentoDigitos(sacadorDocumento),
       sacadorEndereco,
       FormatarCep(sacadorCEP),
       sacadorCidade,
       sacadorUF,
       sacadorCidade,
       DocumentoPessoa(sacadorDocumento),
       DocumentoTipo(sacadorDocumento),
       blanks(7),
       num(protLivro),
       blanks(1),
       num(protFolha),
       EspecieName(titEspecie),
       num(centavos(titValor)),
       BureauDate(protData),
       DocumentoPessoa(devedorDocumento),
       DocumentoTipo(devedorDocumento),
       QStringLiteral("00"),
       blanks(25),
       devedorNome,
       blanks(3),
       DocumentoRaiz(devedorDocumento),
       DocumentoFilial(devedorDocumento),
       DocumentoDigitos(devedorDocumento),
       blanks(10),
       devedorLogradouro,
       FormatarCep(devedorCEP),
       devedorCidade,
       devedorUF,
       num(r->GetZadodovuN()),
       num(protNumero),
       FormatarCep(r->GetCep()),
       blanks(12),
       cancelado ? BureauDate(cancData) : blanks(8),
       motivo,
       BureauDate(titEmissao),
       BureauDate(titVencimento),
       blanks(91),
       num(qint64(index_) + 2)});
}
