/*
 * Classifies and checks the objects of a real-estate certificate, describes its acts and records
 * the finished certificate against its receipt book. Typed text goes through FormatCpfCnpj before
 * it is searched or classified, so a valid document number takes precedence over a registration
 * number. Descricao combines the fee record, the attendance, its cashier line and the certificate
 * into one act description. Concluir does the writing: with the book locked, it stores the
 * occurrence, chooses the cashier lines and inserts the certificate row. The connection and the
 * data come in as arguments.
 */
#include "real_estate/certidoes/Certidoes.h"

#include <QRegularExpression>

#include "cashier/fees/Model_Caixa_Ato.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"

namespace Certidoes {
namespace {
constexpr int kConcluido = 8;

// At most 18 digits are accepted, which always fit a qint64, so toLongLong cannot overflow. Signs,
// dots and inner spaces fail the match, and valor is then left untouched.
bool inteiro(const QString& t, qint64* valor = nullptr) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
  if (!digits.match(t.trimmed()).hasMatch()) return false;
  if (valor) *valor = t.trimmed().toLongLong();
  return true;
}
}  // namespace

QString ValorDaBusca(const QString& entrada) {
  const QString doc = FormatCpfCnpj(entrada);
  return doc.isEmpty() ? entrada : doc;
}

// The order of the tests decides: a number that forms a valid CPF is listed as CPF/CNPJ although
// it is all digits. Of the rest, " 1234 " becomes the MATRÍCULA "1234", and "Rua 12" an ENDEREÇO.
TObjetoCertidao Classificar(const QString& entrada) {
  const QString doc = FormatCpfCnpj(entrada);
  if (!doc.isEmpty()) return {QStringLiteral("CPF/CNPJ"), doc};
  return {inteiro(entrada) ? QStringLiteral("MATRÍCULA") : QStringLiteral("ENDEREÇO"), entrada.trimmed()};
}

std::optional<TTalaoRecente> Consultar(DbConnection& db, const QString& entrada, const QDate& hoje) {
  const QString valor = ValorDaBusca(entrada);
  qint64 matricula = 0;
  // A registration is a whole number: any other text must not match one by
  // the server's conversion of its leading digits.
  const bool porMatricula = inteiro(valor, &matricula);
  TQryCONSULTA q(&db);
  // Each half of the union reaches the book by its own link table. The left joins keep a book that
  // has no protocol yet, so it still counts as recent.
  q.setSQL(QStringLiteral(
      "select 'MATRICULA' as tipo, cast(r.matricula_numero as char) as objeto, p.numero as protocolo\n"
      "from db_ri_04_real r\n"
      "join db_ri_00_talao_real tr on tr.db_ri_04_real_id = r.id\n"
      "join db_ri_00_talao t on t.id = tr.db_ri_00_talao_id\n"
      "left join db_ri_01_protocolo p on p.db_ri_00_talao_id = t.id\n"
      "where r.matricula_numero = :matricula and t.data >= :desde\n"
      "union all\n"
      "select 'CPF/CNPJ' as tipo, c.cpfCnpj as objeto, p.numero as protocolo\n"
      "from db_sist_cliente c\n"
      "join db_sist_cliente_historico h on h.db_sist_cliente_id = c.id\n"
      "join db_ri_00_talao_pessoal tp on tp.db_sist_cliente_historico_id = h.id\n"
      "join db_ri_00_talao t on t.id = tp.db_ri_00_talao_id\n"
      "left join db_ri_01_protocolo p on p.db_ri_00_talao_id = t.id\n"
      "where c.cpfCnpj = :valor and t.data >= :desde"));
  // A null parameter makes the equality never true, so for a CPF or an address the registration
  // half returns no rows and only the person half can match.
  q.setParam(QStringLiteral("matricula"), porMatricula ? QVariant(matricula) : QVariant());
  q.setParam(QStringLiteral("valor"), valor);
  // The bound is inclusive: with hoje at 31 March, a book dated 1 March is still found.
  q.setParam(QStringLiteral("desde"), hoje.addDays(-30));
  q.open();
  if (q.isEmpty()) return std::nullopt;
  q.first();
  return TTalaoRecente{q.fieldByName(QStringLiteral("tipo")).asString(), q.fieldByName(QStringLiteral("objeto")).asString(),
                       q.fieldByName(QStringLiteral("protocolo")).asInteger()};
}

QString PerguntaRecente(const TTalaoRecente& t) {
  // The arg call applies to the last literal alone, so a percent sign in the object is not taken
  // as a placeholder. Protocol 123 shows as 000123.
  return QStringLiteral("O talão nos últimos 30 dias com o valor indicado. Deseja continuar?\r\rTIPO: ") + t.tipo +
         QStringLiteral("\rVALOR: ") + t.objeto + QStringLiteral("\rPROTOCOLO: ") +
         QStringLiteral("%1").arg(t.protocolo, 6, 10, QLatin1Char('0'));
}

QString Matricula(const TCertidao& c) {
  for (const TObjetoCertidao& o : c.objetos)
    if (o.tipo == QStringLiteral("MATRÍCULA")) return o.objeto;
  return c.objetos.isEmpty() ? QString() : c.objetos.first().objeto;
}

IModelSaseAtoPtr Descricao(DbConnection& db, int codigo, const TModelSaseAtendimento& atd, const TCertidao& c) {
  auto custas = TCaixaAto::New();
  custas->SetConnection(&db);
  custas->SetCodigo(codigo);
  IModelSaseAtoPtr d = TModelFinanceiroSaseAtoFactory::New(codigo);
  // The factory may give no description for a code; the caller then receives null.
  if (!d) return nullptr;
  d->LoadAto(*custas);
  using A = TAtoField;
  // Without a catalogue row of today the record forgets its code.
  d->SetText(A::af_ato_codigo, QString::number(codigo));
  d->SetText(A::af_talao, atd.Numero);
  d->SetText(A::af_cpfCnpj, atd.CPF_CNPJ);
  if (c.data.isValid()) d->SetDate(A::af_data, c.data);
  // The seal the cashier bound to the attendance's line of this act.
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select id, sd_selo_serie from caixa_mov_itens where indice = :indice and ato_codigo = :codigo "
                          "order by id limit 1"));
  q.setParam(QStringLiteral("indice"), atd.Id);
  q.setParam(QStringLiteral("codigo"), QString::number(codigo));
  q.open();
  if (!q.isEmpty()) {
    q.first();
    const QString selo = q.fieldByName(QStringLiteral("sd_selo_serie")).asString().trimmed();
    d->SetInteger(A::af_chaveZadodovu, q.fieldByName(QStringLiteral("id")).asInteger());
    d->SetText(A::af_serieInicial, selo);
    d->SetText(A::af_serieFinal, selo);
    // Both ends of the seal range are the same seal, hence a quantity of one; a line with a blank
    // seal gives zero.
    d->SetInteger(A::af_quantidadeSelos, selo.isEmpty() ? 0 : 1);
  }
  d->SetText(A::af_nrOrdemRegistroPrenotacao, c.numero.trimmed());
  // The search act carries no book, folio or registration fields.
  if (codigo != kBusca) {
    d->SetText(A::af_nrLivro, QStringLiteral("2"));
    d->SetInteger(A::af_nrFolhaInicial, 1);
    d->SetInteger(A::af_nrFolhaFinal, 1);
    d->SetText(A::af_nrMatriculaInscricao, Matricula(c));
    d->SetBoolean(A::af_certidaoNegativa, false);
  }
  return d;
}

QString TextoDaOcorrencia(const TCertidao& c) {
  // Both values go in by a single arg call, so a "%2" typed in the number stays as text. Number 15
  // of 2 March 2024 with one registration gives "CERTIDÃO Nº 15 DE 02/03/2024" and then a line
  // "MATRÍCULA: 1234"; a blank description adds no line.
  QString t = QStringLiteral("CERTIDÃO Nº %1 DE %2").arg(c.numero.trimmed(), c.data.toString(QStringLiteral("dd/MM/yyyy")));
  if (!c.descricao.trimmed().isEmpty()) t += QLatin1Char('\n') + c.descricao.trimmed();
  for (const TObjetoCertidao& o : c.objetos) t += QLatin1Char('\n') + o.tipo + QStringLiteral(": ") + o.objeto;
  return t;
}

int Concluir(DbConnection& db, const QString& atendimento, const TCertidao& c, const QList<TVinculoCaixa>& vinculos) {
  return WriteRetry::run(db, [&]() -> int {
    // The row lock lasts until the transaction ends, so the choice of free lines and the insert
    // below act as one step. All working values are local to the lambda, so a further run starts
    // afresh.
    const DbResult r = db.query(QStringLiteral("select t.id, a.id from db_ri_00_talao t join caixa_mov_atendimento a on "
                                               "a.id = t.db_atendimento_id where a.atendimento = %1 for update")
                                    .arg(db.quote(atendimento)));
    if (r.rowCount() == 0) return 0;
    const int talao = r.text(0, 0).toInt();
    const QString indice = r.text(0, 1);
    db.execute(QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo, observacao) values "
                              "(%1, %2, %3)")
                   .arg(QString::number(talao), QString::number(kConcluido), db.quote(TextoDaOcorrencia(c))));
    // The book is locked, and its attendance has no other book: no other
    // desk ties these lines meanwhile. A line of another attendance, or one
    // an earlier certificate of this book charged already, is not taken.
    auto livre = [&](int linha, const QString& codigos) -> QString {
      // Returns an SQL literal, either an id or the word null, which goes unquoted into the
      // insert. Even a line given by id must belong to this attendance and carry one of the codes.
      const DbResult l = db.query(
          QStringLiteral("select i.id from caixa_mov_itens i where i.indice = %1 and i.ato_codigo in (%2)%3 "
                         "and not exists (select 1 from db_ri_00_talao_certidoes x where x.caixa_id = i.id) "
                         "and not exists (select 1 from db_ri_00_talao_certidoes x where x.caixa_taxa_id = i.id) "
                         "order by i.id limit 1")
              .arg(indice, codigos, linha > 0 ? QStringLiteral(" and i.id = %1").arg(linha) : QString()));
      return l.rowCount() == 0 ? QStringLiteral("null") : l.text(0, 0);
    };
    int linhaCertidao = 0, linhaBusca = 0;
    for (const TVinculoCaixa& v : vinculos) {
      // A line of zero or less means the act matched none. Of several matches of one kind, the
      // first is kept.
      if (v.linha <= 0) continue;
      if (v.codigo == kBusca && linhaBusca == 0) linhaBusca = v.linha;
      else if (EhCertidao(v.codigo) && linhaCertidao == 0) linhaCertidao = v.linha;
    }
    // The finalisation matches the first line of a code, which an earlier
    // certificate of the book may hold; and the budget may hold the
    // certificate under another of its codes, which the description of act
    // 7021 does not match. Then the first free line of those codes.
    auto linha = [&](int casada, const QString& codigos) {
      const QString l = casada > 0 ? livre(casada, codigos) : QStringLiteral("null");
      return l == QLatin1String("null") ? livre(0, codigos) : l;
    };
    const QString certidao = linha(linhaCertidao, QStringLiteral("'7021', '7020', '7013'"));
    const QString busca = linha(linhaBusca, QStringLiteral("'7019'"));
    db.execute(QStringLiteral("insert into db_ri_00_talao_certidoes (db_ri_00_talao_id, numero, data, matricula, caixa_id, "
                              "caixa_taxa_id) values (%1, %2, %3, %4, %5, %6)")
                   .arg(QString::number(talao), db.quote(c.numero.trimmed()),
                        c.data.isValid() ? db.quote(c.data.toString(QStringLiteral("yyyy-MM-dd"))) : QStringLiteral("null"),
                        db.quote(Matricula(c)), certidao, busca));
    return talao;
  });
}

// The same three codes stand as text in Concluir. A code added only here would have its matched
// line rejected by livre, and another line or null would be stored instead.
bool EhCertidao(int codigo) { return codigo == 7021 || codigo == 7020 || codigo == 7013; }
}  // namespace Certidoes
