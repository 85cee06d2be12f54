/*
 * Finds paid attendances that have no receipt book yet and opens a book for one of them. The
 * reading functions are single queries; Gravar does the writing: it checks the act lines, then
 * within WriteRetry::run locks and rereads the attendance, looks for an existing book and executes
 * the statements built by Script. Refusals travel as exceptions carrying the Mensagem texts.
 * CodigoEntre in SQL and CodigoNumero in C++ apply the same rule for numeric act codes and must be
 * changed together.
 */
#include "real_estate/talao/TalaoNovo.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

namespace TalaoNovo {
namespace {
constexpr unsigned kDuplicateKey = 1062;
constexpr int kStatusPago = 3;

// A text that does not parse as a decimal becomes a default Money instead of an error.
Money moneyOf(const DbResult& r, int row, int col) {
  return Money::parseDecimal(r.text(row, col)).value_or(Money());
}
}  // namespace

QString CodigoEntre(const QString& alias, int de, int ate) {
  const QString c = QStringLiteral("trim(%1.ato_codigo)").arg(alias);
  // The regexp guards the cast, because MySQL would turn a text such as 70x into 70 instead of
  // rejecting it. alias is inserted as it is, so it must be a table alias fixed in the code.
  return QStringLiteral("(%1 regexp '^[0-9]{1,9}$' and cast(%1 as unsigned) between %2 and %3)")
      .arg(c, QString::number(de), QString::number(ate));
}

int CodigoNumero(const QString& codigo) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
  const QString c = codigo.trimmed();
  // Nine digits fit in an int. " 7001 " gives 7001, while "7001a" gives -1, which equals no act
  // code.
  return digits.match(c).hasMatch() ? c.toInt() : -1;
}

QString AtendimentosSql(DbConnection& db, const QString& campo, const QString& valor) {
  const QString v = valor.trimmed();
  QString sql = QStringLiteral(
                    "select a.id, date(a.data) as data, a.cliente_cpf_cnpj as protocolo_apres_cpf_cnpj,\n"
                    "  a.cliente as protocolo_apres_nome\n"
                    "from caixa_mov_atendimento a\n"
                    "where a.status_pgto = %1\n"
                    "  and exists (select 1 from caixa_mov_itens i where i.indice = a.id and %2)\n")
                    .arg(QString::number(kStatusPago), CodigoEntre(QStringLiteral("i"), 7000, 7099));
  // Without a search value the list covers the last five days and skips only attendances whose
  // book dates from those same days. With a value the date no longer matters, but a book of any
  // age excludes the attendance.
  if (v.isEmpty()) {
    sql += QStringLiteral(
        "  and a.data >= curdate() - interval 5 day\n"
        "  and not exists (select 1 from db_ri_00_talao t where t.db_atendimento_id = a.id\n"
        "                  and t.data >= curdate() - interval 5 day)\n");
  } else {
    sql += QStringLiteral("  and not exists (select 1 from db_ri_00_talao t where t.db_atendimento_id = a.id)\n");
    // Any campo other than these two is compared with the id. A name searches by its beginning,
    // Maria becoming Maria%, unless the value already holds a % and so brings its own pattern.
    if (campo == QStringLiteral("CPF/CNPJ"))
      sql += QStringLiteral("  and a.cliente_cpf_cnpj = ") + db.quote(v) + QLatin1Char('\n');
    else if (campo == QStringLiteral("Nome"))
      sql += QStringLiteral("  and a.cliente like ") +
             db.quote(v.contains(QLatin1Char('%')) ? v : v + QLatin1Char('%')) + QLatin1Char('\n');
    else
      sql += QStringLiteral("  and a.id = ") + db.quote(v) + QLatin1Char('\n');
  }
  sql += QStringLiteral("order by a.id");
  return sql;
}

DbResult Atendimentos(DbConnection& db, const QString& campo, const QString& valor) {
  return db.query(AtendimentosSql(db, campo, valor));
}

std::optional<AtendimentoTalao> LerAtendimento(DbConnection& db, int atendimentoId) {
  const DbResult r = db.query(QStringLiteral("select id, cliente_cpf_cnpj, cliente, observacao from caixa_mov_atendimento "
                                             "where id = %1")
                                  .arg(atendimentoId));
  if (r.rowCount() == 0) return std::nullopt;
  return AtendimentoTalao{r.text(0, 0).toInt(), r.text(0, 1), r.text(0, 2), r.text(0, 3)};
}

QList<AtoLinha> LerAtos(DbConnection& db, int atendimentoId) {
  // The range 7000 to 7999 is wider than the 7000 to 7099 that brings an attendance into the list,
  // so further acts of such an attendance are read as well.
  const DbResult r = db.query(QStringLiteral("select i.id, i.ato_codigo, ifnull(i.ato_qtde_auxiliar, 0), "
                                             "ifnull(i.ato_valor_doc, 0), i.ato_descricao from caixa_mov_itens i "
                                             "where i.indice = %1 and %2 order by i.ato_codigo, i.id")
                                  .arg(QString::number(atendimentoId), CodigoEntre(QStringLiteral("i"), 7000, 7999)));
  QList<AtoLinha> out;
  for (int i = 0; i < r.rowCount(); ++i) {
    AtoLinha l;
    l.id = r.text(i, 0).toInt();
    l.ato_codigo = r.text(i, 1).left(6);
    l.ato_qtde_auxiliar = r.text(i, 2).toInt();
    l.ato_valor_doc = moneyOf(r, i, 3);
    l.ato_descricao = r.text(i, 4).left(40);
    out << l;
  }
  return out;
}

// Merges lines with the same code and the same three amounts, keeping the order of first
// appearance. Two lines of one code and value with quantities 2 and 3 become one with
// ato_qtde_auxiliar 5 and qtde 2. The remaining fields, such as id and description, are those of
// the first line.
QList<AtoLinha> Atd_AgruparItens(const QList<AtoLinha>& linhas) {
  QList<AtoLinha> out;
  for (const AtoLinha& l : linhas) {
    auto it = std::find_if(out.begin(), out.end(), [&](const AtoLinha& g) {
      return g.ato_codigo == l.ato_codigo && g.ato_valor_doc == l.ato_valor_doc && g.ato_valor_desc == l.ato_valor_desc &&
             g.ato_valor_desc_legal == l.ato_valor_desc_legal;
    });
    if (it != out.end()) {
      it->ato_qtde_auxiliar += l.ato_qtde_auxiliar;
      it->qtde += 1;
    } else {
      AtoLinha g = l;
      g.qtde = 1;
      out << g;
    }
  }
  return out;
}

QString ContatoDoNome(const QString& cliente) {
  const int blank = cliente.indexOf(QLatin1Char(' '));
  // "Maria Silva" gives "Maria". A name without a blank gives an empty text, not the name itself.
  return blank < 0 ? QString() : cliente.left(blank).trimmed();
}

std::pair<QString, QString> ContatoAnterior(DbConnection& db, const QString& contato) {
  // The highest id is the latest book, so its telephone and e-mail win. No % is added, so the name
  // must match in full unless it carries a wildcard itself.
  const DbResult r = db.query(QStringLiteral("select portador_telefone, portador_email from db_ri_00_talao "
                                             "where portador_nome like %1 order by id desc limit 1")
                                  .arg(db.quote(contato)));
  if (r.rowCount() == 0) return {};
  return {r.text(0, 0), r.text(0, 1)};
}

QString MensagemSemAtos() { return QStringLiteral("Não constam atos da \"Tabela VII\" na solicitação!"); }
QString MensagemDoisProtocolos() { return QStringLiteral("Não é permitido mais de um protocolo na mesma solicitação!"); }
QString MensagemNaoPago() {
  return QStringLiteral("O atendimento não consta mais como pago. Nenhum talão foi aberto.");
}
QString MensagemJaTemTalao() { return QStringLiteral("Este atendimento já possui talão. Nenhum talão foi aberto."); }

bool MaisDeUmProtocolo(const QList<AtoLinha>& linhas) {
  int n = 0;
  // Counts lines, not quantities, and stops at the second protocol line.
  for (const AtoLinha& l : linhas)
    if (CodigoNumero(l.ato_codigo) == kProtocolo && ++n > 1) return true;
  return false;
}

QString Script(DbConnection& db, const NovoTalao& d, bool comProtocolo) {
  // The new id must be saved straight after the first insert, since a later insert can change what
  // LAST_INSERT_ID returns. The variable belongs to the session, so all statements must run on one
  // connection. Passing the values in a single arg call also matters: a %2 typed into one of them
  // is not taken for a placeholder.
  QString s = QStringLiteral(
                  "insert into db_ri_00_talao (db_atendimento_id, portador_nome, portador_telefone, portador_email, "
                  "apresentante_cpf_cnpj, apresentante_nome, informacoes) values (%1, %2, %3, %4, %5, %6, %7);\n"
                  "set @talao_id = (SELECT LAST_INSERT_ID());\n")
                  .arg(QString::number(d.atendimentoId), db.quote(d.contato), db.quote(d.telefone), db.quote(d.email),
                       db.quote(d.cpfCnpj), db.quote(d.apresentante), db.quote(d.informacoes));
  // With a protocol act the book starts in state 1, Entrada, and gets a protocol entry; otherwise
  // it starts in state 12, Certidão, without one.
  if (comProtocolo) {
    s += QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo) values (@talao_id, 1);\n"
                        "insert into db_ri_01_protocolo (db_ri_00_talao_id, apres_cpf_cnpj, apres_nome) "
                        "values (@talao_id, %1, %2);\n")
             .arg(db.quote(d.cpfCnpj), db.quote(d.apresentante));
  } else {
    s += QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo) values (@talao_id, 12);\n");
  }
  s += QStringLiteral("select @talao_id;");
  return s;
}

int Gravar(DbConnection& db, const NovoTalao& dados, const QList<AtoLinha>& linhas) {
  // This needs only the lines passed in, so it is settled before any lock is taken.
  if (MaisDeUmProtocolo(linhas)) throw Exception(MensagemDoisProtocolos());
  bool comProtocolo = false;
  for (const AtoLinha& l : linhas) comProtocolo = comProtocolo || CodigoNumero(l.ato_codigo) == kProtocolo;
  try {
    return WriteRetry::run(db, [&] {
      // What the list showed may have changed since: the attendance is read
      // again under lock, so two desks opening it at once take turns.
      const DbResult a = db.query(
          QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1 for update").arg(dados.atendimentoId));
      if (a.rowCount() == 0 || a.text(0, 0).toInt() != kStatusPago) throw Exception(MensagemNaoPago());
      // Comes after the attendance is locked, so a second desk waiting on that lock then finds the
      // first one's book here.
      if (db.query(QStringLiteral("select id from db_ri_00_talao where db_atendimento_id = %1 for update")
                       .arg(dados.atendimentoId))
              .rowCount() > 0)
        throw Exception(MensagemJaTemTalao());
      const std::vector<DbResult> results = db.execute(Script(db, dados, comProtocolo));
      int talao = 0;
      // Searches from the end because the id comes from the script's closing select; results
      // without columns or rows are passed over.
      for (auto it = results.rbegin(); it != results.rend() && talao == 0; ++it)
        if (it->hasColumns() && it->rowCount() > 0) talao = it->text(0, 0).toInt();
      if (talao == 0) throw Exception(QStringLiteral("O talão não foi gravado."));
      // The protocol entry is the act of the attendance's protocol line: it
      // carries that line's id, by which the SASE listing reports it.
      if (comProtocolo)
        db.execute(QStringLiteral("update db_ri_01_protocolo set caixa_id = (select min(i.id) from caixa_mov_itens i "
                                  "where i.indice = %1 and %2) where db_ri_00_talao_id = %3")
                       .arg(QString::number(dados.atendimentoId),
                            CodigoEntre(QStringLiteral("i"), kProtocolo, kProtocolo), QString::number(talao)));
      return talao;
    });
  } catch (const EDatabaseError& e) {
    // Another node of a cluster may have opened it in the same instant.
    if (e.code() == kDuplicateKey && e.message().contains(QStringLiteral("ux_db_ri_00_talao_atendimento")))
      throw Exception(MensagemJaTemTalao());
    throw;
  }
}

// Takes the id that Gravar returns; numero is a column of its own and need not equal it.
int NumeroDoTalao(DbConnection& db, int talaoId) {
  return db.query(QStringLiteral("select numero from db_ri_00_talao where id = %1").arg(talaoId)).text(0, 0).toInt();
}
}  // namespace TalaoNovo
