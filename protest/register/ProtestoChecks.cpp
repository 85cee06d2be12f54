/*
 * Decides whether the texts of a title may be saved. primeiraFalha runs the numbered checks from
 * top to bottom and stops at the first failure; verificar turns that failure into a question and
 * lets a yes plus a permission override it. The functions keep no state and reach the user only
 * through the two callbacks, so the outcome depends on the entry and the answers. The order of the
 * checks decides which message appears and which control takes the focus.
 */
#include "protest/register/ProtestoChecks.h"

#include <QDate>

#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Dates.h"

namespace {
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// The validity test comes first, so a text that is no date ends as an invalid QDate, which the
// checks below test with isValid().
QDate dateOf(const QString& s) {
  if (!IsValidDate(s.trimmed())) return QDate();
  return ExtractDate(QString(), s.trimmed());
}

// The amount is judged as text: blank or the field's zero display.
bool semValor(const QString& s) { return blank(s) || s.trimmed() == QStringLiteral("R$ 0,00"); }
}  // namespace

namespace ProtestoChecks {
std::optional<ProtestoFalha> primeiraFalha(const ProtestoEntrada& e) {
  auto f = [](int n, const QString& m, const char* foco) {
    return std::optional<ProtestoFalha>(ProtestoFalha{n, m, QString::fromLatin1(foco)});
  };
  // The dates are read once up front, but a bad protocol date is reported only by check 20; until
  // then the comparisons skip it.
  const QDate apontamento = dateOf(e.dataApontamento);
  const QDate emissao = dateOf(e.dataEmissao);
  const QDate notificacao = dateOf(e.notData);
  if (blank(e.endosso)) return f(1, QStringLiteral("Endosso inválido."), "DBTtit_endosso");
  if (blank(e.motivo)) return f(2, QStringLiteral("Motivo inválido."), "DBTmotivo");
  if (blank(e.especie)) return f(3, QStringLiteral("Espécie inválida."), "DBTtit_especie");
  // An impossible date (31/02) would be stored as no date at all.
  if (e.dataEmissao.trimmed() == QStringLiteral("/  /") || blank(e.dataEmissao) || !emissao.isValid())
    return f(4, QStringLiteral("Data de emissão inválida."), "DBTtit_dataemissao");
  // An invalid QDate sorts before every valid one, so without the isValid() test a missing
  // protocol date would fail here instead of at check 20. Equal dates pass: only an issue date at
  // least one day later fails.
  if (apontamento.isValid() && emissao.isValid() && emissao > apontamento)
    return f(5, QStringLiteral("Data de emissão não pode ser maior que a data do apontamento."), "DBTproc_ds_data");
  if (blank(e.vencimento)) return f(6, QStringLiteral("Vencimento inválido."), "DBTtit_venc");
  if (blank(e.numeroTitulo)) return f(7, QStringLiteral("Número do título inválido."), "DBTtit_numero");
  if (semValor(e.valor)) return f(8, QStringLiteral("Valor inválido."), "DBTtit_valor");
  if (semValor(e.valorProtestado))
    return f(9, QStringLiteral("Valor protestado inválido."), "DBTtit_valorprotestado");
  // An empty formatting result is what marks the document as invalid.
  if (FormatCpfCnpj(e.devDocumento).isEmpty())
    return f(10, QStringLiteral("Documento do devedor inválido."), "DBTdev_cpf_cnpj");
  if (blank(e.devNome)) return f(11, QStringLiteral("Nome do devedor inválido."), "DBTdev_nome");
  // An unfilled postal code mask is not blank: trimmed, it still leaves its separators.
  if (e.devCep.trimmed() == QStringLiteral(".   -") || blank(e.devCep))
    return f(12, QStringLiteral("CEP do devedor inválido."), "DBTdev_cep");
  if (blank(e.devEndereco)) return f(13, QStringLiteral("Endereço do devedor inválido."), "DBTdev_endereco");
  if (blank(e.devBairro)) return f(14, QStringLiteral("Bairro do devedor inválido."), "DBTdev_bairro");
  if (blank(e.devCidade)) return f(15, QStringLiteral("Cidade do devedor inválida."), "DBTdev_cidade");
  if (blank(e.devUf)) return f(16, QStringLiteral("Unidade Federativa do devedor inválida."), "DBTdev_uf");
  if (blank(e.apresNome)) return f(17, QStringLiteral("Nome do apresentante inválido."), "DBTapres_nome");
  if (FormatCpfCnpj(e.credDocumento).isEmpty())
    return f(18, QStringLiteral("Documento do Credor/Sacador inválido."), "DBTcred_cpf_cnpj");
  if (blank(e.credNome)) return f(19, QStringLiteral("Nome do Credor/Sacador inválido."), "DBTcred_nome");
  if (!IsValidDate(e.dataApontamento.trimmed()))
    return f(20, QStringLiteral("Data do apontamento inválida."), "DBTproc_ds_data");
  const QString s = e.situacao.trimmed();
  // Only these three states demand a form of notification; "SUSTADO" or "DEVOLVIDO" passes without
  // one.
  if ((s == QStringLiteral("PAGO") || s == QStringLiteral("PROTESTADO") || s == QStringLiteral("CANCELADO")) &&
      blank(e.notForma))
    return f(21, QStringLiteral("O título não pode estar \"") + s + QStringLiteral("\" sem estar notificado."),
             "DBTap_notforma");
  if (!blank(e.notForma) && !notificacao.isValid())
    return f(22, QStringLiteral("O título não pode estar notificado com data da notificação inválida."),
             "DBTap_notdata");
  // This also runs when the form of notification is blank but a date is present. Both dates on the
  // same day pass.
  if (notificacao.isValid() && apontamento.isValid() && apontamento > notificacao)
    return f(23, QStringLiteral("Data da notificação não pode ser inferior a data do apontamento."), "DBTap_notdata");
  return std::nullopt;
}

QString pergunta(const ProtestoFalha& f) {
  return QStringLiteral("    ATENÇÃO: ") + f.mensagem + QStringLiteral("\r") + QStringLiteral("    Deseja informar permissão?");
}

std::optional<ProtestoFalha> verificar(const ProtestoEntrada& e, const std::function<bool(const QString&)>& askYesNo,
                                       const std::function<bool(const QString&)>& askPermission) {
  const std::optional<ProtestoFalha> f = primeiraFalha(e);
  if (!f) return std::nullopt;
  // The permission is requested only after a yes. A title lacking both endorsement and district is
  // asked about check 1 alone, and is then saved without check 14 being mentioned.
  if (askYesNo(pergunta(*f)) && askPermission(kPermissao)) return std::nullopt;
  return f;
}
}  // namespace ProtestoChecks
