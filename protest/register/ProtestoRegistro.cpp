/*
 * Holds what the register window needs besides its controls: SQL texts for its lookups, the next
 * protest-book position, clean-up of typed fields, the state colour, the irregularity texts, the
 * alert counters and the audit row of a save. The functions ending in Sql, and auditoriaSalvar,
 * only build statements for the caller to run; alertas alone queries the connection. No changeable
 * state is kept between calls. Values named as quoted must arrive already quoted, since they are
 * joined into the SQL as they are.
 */
#include "protest/register/ProtestoRegistro.h"

#include <QDate>

#include "core/db/DbConnection.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/NumberText.h"
#include "protest/record/Auditoria.h"
#include "protest/record/ProtestoColunas.h"

namespace ProtestoRegistro {
// The one-row table u guarantees a result row. With tb_protesto empty, MAX(id) is NULL, the join
// finds nothing and the title columns come back NULL, while "hoje" is still filled.
QString ultimoTituloSql() {
  return QStringLiteral(
      "SELECT t.numero, t.data, t.dev_cidade, t.dev_uf, t.apres_cpf_cnpj, t.apres_nome, t.tit_especie_sigla, "
      "t.tit_especie, DATE(NOW()) AS hoje\r"
      "FROM (SELECT 1 AS um) u LEFT JOIN tb_protesto t ON t.id = (SELECT MAX(id) FROM tb_protesto)");
}

// The column name goes into the statement as given, so it must be a fixed name from the code and
// not typed text.
QString ultimoPorDocumentoSql(const QString& coluna, const QString& documentoQuoted) {
  return QStringLiteral("SELECT * FROM tb_protesto WHERE ") + coluna + QStringLiteral(" = ") + documentoQuoted +
         QStringLiteral(" ORDER BY id DESC LIMIT 1");
}

// The document is matched in the join condition, so a presenter without a row of defaults still
// gets a name, with the PG_ columns NULL. A presenter with defaults but no title yet yields no
// row.
QString apresentanteSql(const QString& documentoQuoted) {
  return QStringLiteral("SELECT t.apres_nome, a.PG_AP, a.PG_DL, a.PG_ED, a.PG_PT\r"
                        "FROM tb_protesto t LEFT JOIN tb_protesto_apresentantes a ON a.CPF_CNPJ = ") +
         documentoQuoted + QStringLiteral("\rWHERE t.apres_cpf_cnpj = ") + documentoQuoted +
         QStringLiteral("\rORDER BY t.id DESC LIMIT 1");
}

// The inner query takes the highest book, then its highest PT_FOLHA and PT_FOLHAN. While no title
// has a book, MAX is NULL, which equals nothing, and no row comes back.
QString ultimoLivroProtestoSql() {
  return QStringLiteral(
      "SELECT PT_LIVRO, PT_FOLHA, PT_FOLHAN, PT_FLADO\rFROM TB_PROTESTO\rWHERE ID = (\r  SELECT ID FROM TB_PROTESTO\r"
      "  WHERE PT_LIVRO=(SELECT MAX(PT_LIVRO) FROM TB_PROTESTO)\r  ORDER BY PT_FOLHA DESC, PT_FOLHAN DESC\r"
      "  LIMIT 0,1)");
}

// The counter runs through both sides of a leaf. With 3 entries per side and two sides, leaf 10
// with 3 entries gives counter 4 on the back; with 6 entries, 7 passes the leaf's 6 and becomes
// leaf 11, counter 1, front.
PropostaLivro proximaPosicaoLivro(const TPaginacao& p) {
  PropostaLivro r{p.Livro, p.Folha, p.Itens + 1, QString()};
  const int s = p.MaxVerso ? 2 : 1;
  // This may be zero, and the loop below would then subtract nothing and never end; hence the test
  // on s * m.
  const int m = p.MaxItens;
  // Without entries per side the settings are empty: the count stays as it is.
  if (s * m > 0)
    while (r.contador > s * m) {
      r.contador -= s * m;
      ++r.folha;
    }
  // Leaf 300 is still valid; leaf 301 of book 5 becomes leaf 1 of book 6. This must follow the
  // loop above, which may raise the leaf.
  while (r.folha > 300) {
    r.folha -= 300;
    ++r.livro;
  }
  // With one side per leaf the counter never exceeds m at this point, so the side stays empty.
  r.lado = m > 0 && r.contador > m ? QStringLiteral("V") : QString();
  return r;
}

// "15032024" becomes "15/03/2024". "31022024" is no date and stays as typed, as does text that
// already has a slash or is shorter than eight characters. Anything after the eighth character is
// dropped when the first eight form a date.
QString vencimentoDigitado(const QString& t) {
  if (t.size() < 8) return t;
  const QString digits = t.left(2) + u'/' + t.mid(2, 2) + u'/' + t.mid(4, 4);
  if (t.contains(u'/')) return t;
  const QDate d = QDate::fromString(digits, QStringLiteral("dd/MM/yyyy"));
  return d.isValid() ? digits : t;
}

// The parser sees the trimmed text, but a failed parse returns the original with its blanks.
QString valorDigitado(const QString& t) {
  if (t.trimmed().isEmpty()) return t;
  const std::optional<Money> m = Money::parseBrazilian(t.trimmed());
  return m ? FormatMoney(*m) : t;
}

// Unlike the other typing aids, this does not return the original text when it fails: an invalid
// "123.456" comes back as "123456".
QString documentoDigitado(const QString& t) {
  QString digits;
  for (QChar c : t)
    if (c.isDigit()) digits += c;
  const QString f = FormatCpfCnpj(digits);
  return f.isEmpty() ? digits : f;
}

// The match is exact, so blanks or lower case lead to black, and so does the derived state
// "PRESCRITO".
QColor corRotuloSituacao(const QString& s) {
  if (s == QLatin1String("APONTADO")) return QColor(0x00, 0x00, 0x80);
  if (s == QLatin1String("PROTESTADO")) return QColor(0xFF, 0x00, 0x00);
  if (s == QLatin1String("IRREGULAR")) return QColor(0x80, 0x80, 0x80);
  if (s == QLatin1String("PAGO") || s == QLatin1String("DEVOLVIDO") || s == QLatin1String("SUSTADO") ||
      s == QLatin1String("CANCELADO"))
    return QColor(0x00, 0x80, 0x00);
  return QColor(Qt::black);
}

// Built once on first use and shared afterwards; the position in the list is the display order.
const QStringList& irregularidades() {
  static const QStringList l = [] {
    // These items carry their numbers in the text, because QString::number would write 1 without
    // the leading zero.
    QStringList out = {
        QStringLiteral("01 - Data da apresentação inferior à data de vencimento."),
        QStringLiteral("02 - Falta de comprovante da prestação de serviço."),
        QStringLiteral("03 - Nome do sacado incompleto/incorreto."),
        QStringLiteral("04 - Nome do cedente incompleto/incorreto."),
        QStringLiteral("05 - Nome do sacador incompleto/incorreto."),
        QStringLiteral("06 - Endereço do sacado insuficiente."),
        QStringLiteral("07 - CNPJ/CPF do sacado inválido/incorreto."),
        QStringLiteral("08 - CNPJ/CPF incompatível c/ o nome do sacado/sacador/avalista"),
        QStringLiteral("09 - CNPJ/CPF do sacado incompatível com o tipo de documento."),
        QStringLiteral("10 - CNPJ/CPF do sacador incompatível com a espécie."),
        QStringLiteral("11 - Título aceito sem a assinatura do sacado."),
        QStringLiteral("12 – Título aceito rasurado ou rasgado."),
        QStringLiteral("13 - Título aceito – falta título (ag ced: enviar)."),
        QStringLiteral("14 - CEP incorreto."),
        QStringLiteral("15 - Praça de pagamento incompatível com endereço."),
        QStringLiteral("16 - Falta número do título."),
        QStringLiteral("17 - Título sem endosso do cedente ou irregular."),
        QStringLiteral("18 - Falta data de emissão do título."),
        QStringLiteral("19 - Título aceito: valor por extenso diferente do valor por numérico."),
        QStringLiteral("20 - Data de emissão posterior ao vencimento. "),
        QStringLiteral("21 - Espécie inválida para protesto."),
        QStringLiteral("22 - CEP do sacado incompatível com a praça de protesto."),
        QStringLiteral("23 - Falta espécie do título."),
        QStringLiteral("24 - Saldo maior que o valor do título."),
        QStringLiteral("25 - Tipo de endosso inválido."),
        QStringLiteral("26 - Devolvido por ordem judicial"),
        QStringLiteral("27 - Dados do título não conferem com disquete"),
        QStringLiteral("28 - Sacado e Sacador/Avalista são a mesma pessoa"),
        QStringLiteral("29 - Corrigir a espécie do título"),
        QStringLiteral("30 - Aguardar um dia útil após o vencimento para protestar"),
        QStringLiteral("31 - Data do vencimento rasurada"),
        QStringLiteral("32 - Vencimento – extenso não confere com número"),
        QStringLiteral("33 - Falta data de vencimento no título"),
        QStringLiteral("34 - DM/DMI sem comprovante autenticado ou declaração"),
        QStringLiteral("35 - Comprovante ilegível para conferência e microfilmagem"),
        QStringLiteral("36 - Nome solicitado não confere com emitente ou sacado"),
        QStringLiteral("37 - Confirmar se são 2 emitentes. Se sim, indicar os dados dos 2"),
        QStringLiteral("38 - Endereço do sacado igual ao do sacador ou do portador"),
    };
    const QStringList tabbed = {
        QStringLiteral("Endereço do apresentante incompleto ou não informado"),
        QStringLiteral("Rua / Número inexistente no endereço"),
        QStringLiteral("Informar a qualidade do endosso (M ou T)"),
        QStringLiteral("Falta endosso do favorecido para o apresentante"),
        QStringLiteral("Data da emissão rasurada"),
        QStringLiteral("Protesto de cheque proibido – motivo 20/25/28/30 ou 35"),
        QStringLiteral("Falta assinatura do emitente no cheque"),
        QStringLiteral("Endereço do emitente no cheque igual ao do banco sacado"),
        QStringLiteral("Falta o motivo da devolução no cheque ou motivo ilegível"),
        QStringLiteral("Falta assinatura do sacador no título"),
        QStringLiteral("Nome do apresentante não informado/incompleto/incorreto"),
        QStringLiteral("Erro de preenchimento do título"),
        QStringLiteral("Título com direito de regresso vencido"),
    };
    // The counter runs on through both loops: the 13 tabbed items take 39 to 51 and the 19 after
    // them 52 to 70. An item inserted midway would renumber all that follow, so texts already
    // stored would no longer match.
    int code = 39;
    // Items 39 to 51 are stored with the tab that ends them.
    for (const QString& t : tabbed) out << QString::number(code++) + QStringLiteral(" - ") + t + u'\t';
    const QStringList rest = {
        QStringLiteral("Título apresentado em duplicidade"),
        QStringLiteral("Título já protestado"),
        QStringLiteral("Letra de Câmbio vencida – falta aceite do sacado"),
        QStringLiteral("Título – falta tradução por tradutor público"),
        QStringLiteral("Falta declaração de saldo assinada no título"),
        QStringLiteral("Contrato de Câmbio – falta conta gráfica"),
        QStringLiteral("Ausência do Documento Físico"),
        QStringLiteral("Sacado Falecido."),
        QStringLiteral("Sacado Apresentou Quitação do Título"),
        QStringLiteral("Título de outra jurisdição territorial"),
        QStringLiteral("Título com emissão anterior à concordata do sacado"),
        QStringLiteral("Sacado consta na lista de falência"),
        QStringLiteral("Apresentante não aceita publicação de edital"),
        QStringLiteral("Dados do sacador em branco ou inválido"),
        QStringLiteral("Titulo sem autorização para protesto por edital"),
        QStringLiteral("Valor divergente entre título e comprovante"),
        QStringLiteral("Condomínio não pode ser protestado -para fins falimentares"),
        QStringLiteral("Vedada a intimação por edital para protesto falimentar"),
        QStringLiteral("Dados do Cedente em branco ou inválido"),
    };
    for (const QString& t : rest) out << QString::number(code++) + QStringLiteral(" - ") + t;
    // Written out in full because 98 does not continue the count, which ends at 70.
    out << QStringLiteral("98 - Retirado por falta de prazo para o repasse da guia de recolhimento (PGFN)");
    return out;
  }();
  return l;
}

// The two counts behind "Notificar" cannot overlap, as one needs ap_notforma NULL and the other
// 'AR'; titles with another form enter neither. NOW() carries the time of day, so a data value of
// 10 June without a time already counts on 13 June at 09:00. For "Protestar", a NULL
// custas_aguardar does not equal 'NÃO' and leaves the title out.
QString alertasSql() {
  return QStringLiteral(
      "SELECT\r"
      "  (SELECT COUNT(*) FROM tb_protesto WHERE situacao = 'APONTADO' AND ap_notforma IS NULL\r"
      "     AND data < DATE_SUB(NOW(), INTERVAL 3 DAY))\r"
      "  + (SELECT COUNT(*) FROM tb_protesto WHERE situacao = 'APONTADO' AND ap_notforma = 'AR'\r"
      "     AND data < DATE_SUB(NOW(), INTERVAL 10 DAY)) AS Notificar,\r"
      "  (SELECT COUNT(*) FROM tb_protesto WHERE situacao = 'APONTADO' AND custas_aguardar = 'NÃO'\r"
      "     AND ap_notdata IS NOT NULL AND ap_notdata < CURDATE()\r"
      "     AND sistema_funcoes_IncDiaUtil(ap_notdata, 3) < CURDATE()) AS Protestar");
}

AlertCounts alertas(DbConnection& db) {
  const DbResult r = db.query(alertasSql());
  AlertCounts a;
  if (r.rowCount() > 0) {
    // The columns are found by their aliases in alertasSql, so both places must change together.
    // Without a row the counters keep their zeros.
    a.notificar = r.text(0, r.columnIndex(u"Notificar")).toInt();
    a.protestar = r.text(0, r.columnIndex(u"Protestar")).toInt();
  }
  return a;
}

// Old and new texts are first brought to one form, with every kind of empty field as "", and then
// handed to the audit text. The statement finds the title by its key, so it must run after the
// title has been inserted.
QString auditoriaSalvar(const std::function<QString(const QString&)>& quote, const QString& usuario, bool insercao,
                        const QString& chave, const QHash<QString, QString>& antes,
                        const QHash<QString, QString>& depois) {
  TAuditoriaTexto t;
  for (const QString& c : ProtestoColunas::salvas()) {
    // Columns the caller did not supply are left out instead of being logged as emptied. The
    // number is skipped because the audit row already refers to it.
    if (!depois.contains(c) || c == QLatin1String("numero")) continue;
    QString novo = depois.value(c).trimmed();
    // On an insert the old values are ignored, even if the caller passes some.
    QString velho = insercao ? QString() : antes.value(c).trimmed();
    // An empty money field shows "R$ 0,00"; a date mask without digits shows its separators.
    auto vazio = [](const QString& v) {
      QString d;
      for (QChar ch : v)
        if (ch.isLetterOrNumber()) d += ch;
      return d.isEmpty() || v == QStringLiteral("R$ 0,00");
    };
    // A mask "  /  /    " replaced by "15/03/2024" is thus recorded as a change from empty to that
    // date.
    if (vazio(novo)) novo.clear();
    if (vazio(velho)) velho.clear();
    // A new title logs neither empty fields nor a "NÃO". An edit skips nothing here, so a change
    // from "SIM" to "NÃO" is handed on.
    if (insercao && (novo.isEmpty() || novo == QStringLiteral("NÃO"))) continue;
    const QString rotulo = ProtestoColunas::rotulo(c);
    // A column without a label appears under its database name.
    t.alteracao(rotulo.isEmpty() ? c : rotulo, velho, novo);
  }
  // The number is read by the database when the audit statement runs, so the caller need not know
  // the number a new title received.
  const QString referencia =
      QStringLiteral("(SELECT numero FROM tb_protesto WHERE chave = ") + quote(chave) + QStringLiteral(")");
  return Auditoria::insertSql(quote, usuario, insercao ? kAuditoriaInclusao : kAuditoriaAlteracao, referencia,
                              t.texto());
}
}  // namespace ProtestoRegistro
