/*
 * One ordered column list drives both the reading and the writing of caixa_atos. loadSql selects
 * the columns in list order, load turns each result cell into display text according to the
 * column's kind, and saveSql turns such texts back into an insert or an update. Position links the
 * three: cell c of a row belongs to columns()[c], and position 0 is the identifier that decides
 * between insert and update. The conversions are paired by kind, so a display format changed in
 * load needs the matching change in saveSql.
 */
#include "cashier/acts/AtoCatalog.h"

#include <QDate>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"

namespace AtoCatalog {

// The list is built once, on the first call, and later calls return the same object. Its order is
// a contract: the identifier must stay first, and the list window addresses codigo, descricao and
// descricao_abreviada by the fixed positions 4, 8 and 9.
const QList<Column>& columns() {
  static const QList<Column> c{
      {"id", QStringLiteral("Identificador"), Kind::Integer},
      {"data_inicial", QStringLiteral("Dt. Inicial"), Kind::Date},
      {"data_final", QStringLiteral("Dt. Final"), Kind::Date},
      {"uf", QStringLiteral("UF"), Kind::Text},
      {"codigo", QStringLiteral("Código"), Kind::Integer},
      {"referencia", QStringLiteral("Referência"), Kind::Text},
      {"tipo", QStringLiteral("Tipo"), Kind::Integer},
      {"setor", QStringLiteral("Setor"), Kind::Text},
      {"descricao", QStringLiteral("Descrição"), Kind::Text},
      {"descricao_abreviada", QStringLiteral("Descrição Abreviada"), Kind::Text},
      {"descricao_explicativa", QStringLiteral("Descrição Explicativa"), Kind::Memo},
      {"descricao_notas", QStringLiteral("Descrição Notas"), Kind::Memo},
      {"selo", QStringLiteral("Selo"), Kind::Integer},
      {"selo_derivado", QStringLiteral("Selo Derivado"), Kind::Integer},
      {"valor_ufir", QStringLiteral("Valor UFIR"), Kind::Decimal},
      {"valor_emolumento", QStringLiteral("Vr. Emolumento"), Kind::Decimal},
      {"valor_fermoju", QStringLiteral("Vr. FERMOJU"), Kind::Decimal},
      {"valor_ferc", QStringLiteral("Vr. FERC"), Kind::Decimal},
      {"aliquota_faadep", QStringLiteral("Aliquota FAADEP"), Kind::Decimal},
      {"aliquota_iss", QStringLiteral("Aliquota ISS"), Kind::Decimal},
      {"acrescimo_inicial", QStringLiteral("Acréscimo Inicial"), Kind::Decimal},
      {"acrescimo_final", QStringLiteral("Acréscimo Final"), Kind::Decimal},
      {"acrescimo_intervalo", QStringLiteral("Acréscimo Intervalo"), Kind::Decimal},
      {"acrescimo_valor", QStringLiteral("Acréscimo Valor"), Kind::Decimal},
      {"acrescimo_maximo", QStringLiteral("Acréscimo Máximo"), Kind::Decimal},
      {"sd_baixaimediata", QStringLiteral("Selo Digital - Baixa Imediata"), Kind::Text},
      {"sd_tipomovimentacao", QStringLiteral("Selo Digital - Tipo Movimentação"), Kind::Integer},
  };
  return c;
}

QString loadSql() {
  QStringList names;
  for (const Column& c : columns()) names << QString::fromLatin1(c.name);
  return QStringLiteral("select ") + names.join(QStringLiteral(", ")) +
         QStringLiteral(" from caixa_atos where data_inicial <= date(now()) and data_final >= date(now()) order by codigo, id");
}

QList<QStringList> load(DbConnection& db) {
  const DbResult r = db.query(loadSql());
  const QList<Column>& cols = columns();
  QList<QStringList> rows;
  rows.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i) {
    QStringList row;
    for (int c = 0; c < cols.size(); ++c) {
      const QString t = r.isNull(i, c) ? QString() : r.text(i, c);
      switch (cols[c].kind) {
        // left(10) drops a time part, so "2024-03-05 00:00:00" is shown as 05/03/2024. A NULL or
        // unreadable date gives an invalid QDate, whose text is empty.
        case Kind::Date: row << QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy")); break;
        case Kind::Decimal: {
          const std::optional<Money> m = Money::parseDecimal(t);
          // Text that does not parse as an amount is shown as it came from the database.
          row << (m ? m->toBrazilianText(4, false) : t);
          break;
        }
        case Kind::Memo: {
          QString s = t;
          // The pair \r\n is replaced first; starting with the lone \n would leave a \r behind at
          // each break.
          s.replace(QStringLiteral("\r\n"), QString(kLineBreakMark)).replace(u'\n', kLineBreakMark);
          row << s;
          break;
        }
        default: row << t;
      }
    }
    rows << row;
  }
  return rows;
}

QString saveSql(DbConnection& db, const QStringList& values) {
  const QList<Column>& cols = columns();
  const QString id = values.value(0).trimmed();
  // The id assignment stands first and has no comma; each later line brings its own leading comma.
  QStringList lines;
  // A new row gets its id from the database.
  lines << (id.isEmpty() ? QStringLiteral("id = null") : QStringLiteral("id = ") + db.quote(id));
  for (int c = 1; c < cols.size(); ++c) {
    const QString text = values.value(c);
    QString v;
    switch (cols[c].kind) {
      case Kind::Date: {
        const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
        // An empty date is invalid as well, so both validity dates must be filled in before a row
        // can be saved.
        if (!d.isValid()) throw Exception(QStringLiteral("'%1' não é uma data válida").arg(text));
        v = QStringLiteral("'") + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'");
        break;
      }
      // An empty amount is saved as zero, whereas an empty integer below becomes null.
      case Kind::Decimal: {
        // Exact: the typed digits become the decimal literal as they are.
        const std::optional<Money> m = text.trimmed().isEmpty() ? std::optional<Money>(Money()) : Money::parseBrazilian(text);
        if (!m) throw Exception(QStringLiteral("'%1' não é um valor válido").arg(text));
        v = db.quote(m->toDecimalText(4));
        break;
      }
      case Kind::Integer: {
        bool ok = false;
        // The number is written from its parsed value, so "000123" is saved as 123.
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (text.trimmed().isEmpty()) v = QStringLiteral("null");
        else if (!ok) throw Exception(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
        else v = db.quote(QString::number(n));
        break;
      }
      case Kind::Memo: {
        QString s = text;
        // Each mark becomes \r\n, so a text stored with lone \n breaks is saved with \r\n after an
        // edit.
        s.replace(kLineBreakMark, QStringLiteral("\r\n"));
        v = db.quote(s);
        break;
      }
      case Kind::Text: v = db.quote(text); break;
    }
    lines << QStringLiteral(",") + QString::fromLatin1(cols[c].name) + QStringLiteral(" = ") + v;
  }
  const QString body = lines.join(u'\n');
  // The id was trimmed above, so an identifier of blanks inserts too.
  if (id.isEmpty()) return QStringLiteral("insert into caixa_atos set ") + body;
  return QStringLiteral("update caixa_atos set ") + body + QStringLiteral(" where id = ") + db.quote(id);
}

}  // namespace AtoCatalog
