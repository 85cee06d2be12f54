// The bank return reader: the columns of a detail line read from a fixture
// file written to the bank's layout, the three code tables, the date texts,
// the checks before reading, the report's rows and page, the private file it
// is written to, and the fuzz corpus replayed through the fuzz target's checks.
#include "SourceTree.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "fuzz/BoletoRetornoFuzzChecks.h"
#include "protest/boleto/BoletoRetorno.h"

namespace {
// An unreadable file gives an empty array instead of an error. The fault then shows where the
// lines are counted, as in detailLinesOfTheFixture, which expects seven.
QByteArray fixture() {
  QFile f(SourceTree::testData("/boleto/CB161201.RET"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// A line of 400 blanks with values at their columns (counted from 1).
QString linha(std::initializer_list<std::pair<int, QString>> campos) {
  // Subtracting 1 turns the bank's column number into a string index. The overwrite is exactly as
  // long as the value, so nothing after it shifts: {72, "0000001234"} fills columns 72 to 81 and
  // the line keeps its 400 characters. A value has to end by column 400, and where two values
  // overlap the later one wins.
  QString l(400, u' ');
  for (const auto& [col, v] : campos) l.replace(col - 1, v.size(), v);
  return l;
}

// The titles the fixture names: 1, 2 and 5 to 6 "APONTADO", 3 "PAGO", 4
// "PROTESTADO", 999999 missing.
std::optional<BoletoRetornoTitulo> titulo(qint64 n) {
  const QHash<qint64, QString> s = {{1, QStringLiteral("APONTADO")}, {2, QStringLiteral("APONTADO")},
                                     {3, QStringLiteral("PAGO")},     {4, QStringLiteral("PROTESTADO")},
                                     {5, QStringLiteral("APONTADO")}, {6, QStringLiteral("APONTADO")}};
  if (!s.contains(n)) return std::nullopt;
  // The id is 100 + n, so a test can tell the title's id from its protocol number: title 3 has id
  // 103.
  return BoletoRetornoTitulo{100 + n, QStringLiteral("DM"), QStringLiteral("NF %1").arg(n), QStringLiteral("150.2500"),
                             s.value(n)};
}
}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot without that ending. Most tests build a line with linha()
// or take the fixture's lines, load the title through titulo() and then read the getters. No
// database is needed, because the title lookup is passed in as a function.
class TestBoletoRetorno : public QObject {
  Q_OBJECT

 private slots:
  void detailLinesOfTheFixture_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("ocorrencia");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("classe");
    // The rows expecting true have a settlement occurrence (06 or 17), a title still APONTADO and
    // a usable occurrence date. The rows expecting false lack at least one of the three.
    QTest::addColumn<bool>("aPagar");
    // Columns by the bank's layout: 71 prefix, 72-81 protocol, 109-110
    // occurrence, 111-116 its date, 147-152 due, 296-301 credit, 319-320 reason.
    QTest::newRow("settled, prefix 0") << 0 << "000001" << "APONTADO" << "06 - Liquidação normal"
                                       << "00 - Ocorrência aceita" << "text-success" << true;
    QTest::newRow("settled after write-off, prefix 1") << 1 << "000002" << "APONTADO"
                                                       << "17 - Liquidação após baixa ou Título não registrado"
                                                       << "00 - Ocorrência aceita" << "text-success" << true;
    // Same occurrence and reason as the first row. Only the status PAGO makes aPagar false, and
    // the class stays text-success, so the colour does not tell whether a title is still to be
    // paid.
    QTest::newRow("already paid") << 2 << "000003" << "PAGO" << "06 - Liquidação normal" << "00 - Ocorrência aceita"
                                  << "text-success" << false;
    QTest::newRow("entry confirmed, protested title")
        << 3 << "000004" << "PROTESTADO" << "02 - Entrada Confirmada" << "00 - Ocorrência aceita" << "text-success"
        << false;
    // The occurrence is the same as in the row above; the reason 48 alone turns the class to
    // text-danger.
    QTest::newRow("entry with a bad CEP") << 4 << "000005" << "APONTADO" << "02 - Entrada Confirmada"
                                          << "48 - CEP Inválido" << "text-danger" << false;
    // Occurrence, reason and status equal those of the first row, so both the danger class and the
    // false aPagar come from the date.
    QTest::newRow("settled on no date") << 5 << "000006" << "APONTADO"
                                        << "06 - Liquidação normal" << "00 - Ocorrência aceita" << "text-danger" << false;
    // With no title found the status is empty and nothing can be paid, yet the class still follows
    // the codes of the line.
    QTest::newRow("title not found") << 6 << "999999" << "" << "15 - Liquidação em Cartório" << "00 - Ocorrência aceita"
                                     << "text-success" << false;
  }
  void detailLinesOfTheFixture() {
    QFETCH(int, item);
    QFETCH(QString, protocolo);
    QFETCH(QString, situacao);
    QFETCH(QString, ocorrencia);
    QFETCH(QString, motivo);
    QFETCH(QString, classe);
    QFETCH(bool, aPagar);
    TModelBradescoRetornoReport r(QStringLiteral("CB161201.RET"));
    // Add's result is ignored here: lines that are not detail lines are refused and never reach
    // itens(), so the index in the data rows counts detail lines only.
    for (const QString& l : BoletoRetorno::linhas(fixture())) r.Add(l);
    // A failing QCOMPARE returns from the test, so this also keeps itens()[item] from reading past
    // the end when the fixture is missing or shorter.
    QCOMPARE(r.itens().size(), 7);
    const auto& i = r.itens()[item];
    // The status, the id and the protested value come from the title, not from the file, so the
    // lookup has to run before they are compared.
    i->CarregarDados(titulo);
    QCOMPARE(i->GetProtocolo(), protocolo);
    QCOMPARE(i->GetSituacao(), situacao);
    QCOMPARE(i->GetOcorrencia(), ocorrencia);
    QCOMPARE(i->GetMotivo(), motivo);
    QCOMPARE(i->classe(), classe);
    QCOMPARE(i->aPagar(), aPagar);
    // The seven lines share the same due and credit dates, which is why these are fixed here and
    // are not columns of the data table.
    QCOMPARE(i->GetDataVencimento(), QStringLiteral("18/12/2026"));
    QCOMPARE(i->GetDataCredito(), QStringLiteral("17/12/2026"));
    // A title that was not found leaves id 0 and the value text "0", not a blank.
    if (situacao.isEmpty()) {
      QCOMPARE(i->GetId(), 0);
      QCOMPARE(i->GetValorProtestado(), QStringLiteral("0"));
    } else {
      QCOMPARE(i->GetId(), 100 + protocolo.toLongLong());
    }
  }

  void occurrenceDateAndProtocolEdges() {
    // Columns 71 to 81 read "70000001234". Dropping the prefix 7 leaves the number 1234, which is
    // shown padded to six digits as 001234. The date 010127 is read as day, month and a two-digit
    // year in the 2000s.
    const auto l = TModelBradescoRetornoReportLine::New(
        linha({{1, "1"}, {71, "7"}, {72, "0000001234"}, {109, "06"}, {111, "010127"}}));
    // The prefix digit is not part of the protocol.
    QCOMPARE(l->protocoloNumero(), 1234);
    QCOMPARE(l->GetProtocolo(), QStringLiteral("001234"));
    QCOMPARE(l->dataOcorrencia(), QDate(2027, 1, 1));
    QCOMPARE(l->GetDataOcorrencia(), QStringLiteral("01/01/2027"));
    // Not digits: the eleven columns as they stand.
    const auto x = TModelBradescoRetornoReportLine::New(linha({{1, "1"}, {71, "0ABC4567890"}}));
    // -1 marks a protocol that is not a number. The value 0 could not be told from a column filled
    // with zeros.
    QCOMPARE(x->protocoloNumero(), -1);
    QCOMPARE(x->GetProtocolo(), QStringLiteral("0ABC4567890"));
    // CarregarDados must not call the lookup when the number is -1, so this one fails the test if
    // it is reached. QTest::qFail only records the failure and does not leave the lambda, hence
    // the return after it.
    x->CarregarDados([](qint64) -> std::optional<BoletoRetornoTitulo> {
      QTest::qFail("looked up without a protocol", __FILE__, __LINE__);
      return std::nullopt;
    });
    // A short line reads as far as it goes.
    const auto s = TModelBradescoRetornoReportLine::New(QStringLiteral("1"));
    QCOMPARE(s->GetProtocolo(), QString());
    QCOMPARE(s->GetOcorrencia(), QString());
    QCOMPARE(s->GetDataCredito(), QString());
  }

  // The tables answer in three ways: a listed code gives its text, a number that is not listed
  // gives an empty text, and a code that is not a number comes back as it stands.
  void codeTables_data() {
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("occurrence listed") << "ocorrencia" << "16" << QString::fromUtf8("16 - Título Pago em Cheque – Vinculado");
    QTest::newRow("occurrence last") << "ocorrencia" << "69" << "69 - Cancelamento dos dados do rateio";
    QTest::newRow("occurrence not listed") << "ocorrencia" << "26" << "";
    QTest::newRow("occurrence not a number") << "ocorrencia" << "X1" << "X1";
    // Blanks count as not a number and come back untrimmed, so the two characters of the file stay
    // visible to the caller.
    QTest::newRow("occurrence blank") << "ocorrencia" << "  " << "  ";
    QTest::newRow("confirmed listed") << "confirmada" << "76"
                                      << QString::fromUtf8("76 - Pagador Eletrônico DDA - Esse motivo somente será "
                                                           "disponibilizado no arquivo retorno para as empresas "
                                                           "cadastradas nessa condição.");
    // This empty answer is what lets the reason 02 be taken from the rejected table in
    // reasonFallsBackToTheRejectedTable.
    QTest::newRow("confirmed not listed") << "confirmada" << "02" << "";
    // Unlike the other two tables, the rejected table gives the text without the "63 - " in front.
    QTest::newRow("rejected listed, no code") << "rejeitada" << "63" << QString::fromUtf8("Entrada para Título já cadastrado");
    QTest::newRow("rejected not listed") << "rejeitada" << "00" << "";
    QTest::newRow("rejected not a number") << "rejeitada" << "AB" << "AB";
  }
  void codeTables() {
    QFETCH(QString, tabela);
    QFETCH(QString, codigo);
    QFETCH(QString, texto);
    // Any name other than "ocorrencia" and "confirmada" falls through to the rejected table, so a
    // misspelt name in a data row would silently test that one.
    const QString got = tabela == QLatin1String("ocorrencia")   ? BoletoRetorno::ocorrencia(codigo)
                        : tabela == QLatin1String("confirmada") ? BoletoRetorno::motivoEntradaConfirmada(codigo)
                                                                : BoletoRetorno::motivoEntradaRejeitada(codigo);
    QCOMPARE(got, texto);
  }

  void reasonFallsBackToTheRejectedTable() {
    // 02 is only in the rejected table: its text there, without a code.
    const auto l = TModelBradescoRetornoReportLine::New(linha({{1, "1"}, {109, "03"}, {319, "02"}}));
    QCOMPARE(l->GetMotivo(), QString::fromUtf8("Código do registro detalhe inválido"));
    QCOMPARE(l->classe(), QStringLiteral("text-danger"));
    // Two characters that are no number: neither danger nor success.
    const auto b = TModelBradescoRetornoReportLine::New(linha({{1, "1"}, {109, "03"}, {319, "  "}}));
    QCOMPARE(b->GetMotivo(), QStringLiteral("  "));
    QCOMPARE(b->classe(), QString());
  }

  // Six digits are read as ddMMyy and written as dd/MM/yyyy if they form a real date; otherwise
  // the text is returned unchanged. So 290228 becomes 29/02/2028, while 290227 stays as it is
  // because 2027 has no 29 February.
  void dateTexts_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("date") << "151226" << "15/12/2026";
    QTest::newRow("leap day") << "290228" << "29/02/2028";
    QTest::newRow("no leap day") << "290227" << "290227";
    QTest::newRow("zeros") << "000000" << "000000";
    QTest::newRow("blank") << "      " << "      ";
    QTest::newRow("short") << "1512" << "1512";
  }
  void dateTexts() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(BoletoRetorno::dataTexto(in), out);
  }

  // An empty message means the file may be read. The header line is checked first, then the
  // account in the second line.
  void checksBeforeReading_data() {
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QString>("mensagem");
    const QString h = linha({{1, "02RETORNO01COBRANCA"}});
    // The account stands in columns 30 to 36 with leading zeros. Both "56789" and "0056789" match
    // it, while "56788" differs in the last digit and is refused.
    const QString d = linha({{1, "1"}, {30, "0056789"}});
    const QString naoRetorno = QString::fromUtf8("O arquivo selecionado não é ARQUIVO DE RETORNO.");
    const QString conta = QString::fromUtf8("Arquivo não corresponde a conta cadatrada!");
    QTest::newRow("return of the account") << QStringList{h, d} << "56789" << "";
    QTest::newRow("account with its zeros and check digit") << QStringList{h, d} << "0056789" << "";
    QTest::newRow("another account") << QStringList{h, d} << "56788" << conta;
    // The account "1" would not match the detail line, but that line is third. Only the second
    // line is looked at, and a line starting with 9 has no account to compare.
    QTest::newRow("second line no detail: no account check") << QStringList{h, linha({{1, "9"}}), d} << "1" << "";
    // The account is right in this row and the next, so the refusal can come only from the header:
    // first the file type, then the service name.
    QTest::newRow("a remittance") << QStringList{linha({{1, "01REMESSA01COBRANCA"}}), d} << "56789" << naoRetorno;
    QTest::newRow("not billing") << QStringList{linha({{1, "02RETORNO01PAGAMENT"}}), d} << "56789" << naoRetorno;
    // An empty list has no header to read and must give the message instead of reaching for a
    // first line.
    QTest::newRow("empty file") << QStringList{} << "56789" << naoRetorno;
  }
  void checksBeforeReading() {
    QFETCH(QStringList, linhas);
    QFETCH(QString, conta);
    QFETCH(QString, mensagem);
    QCOMPARE(BoletoRetorno::verificar(linhas, conta), mensagem);
  }

  void linesOfAFile() {
    // Both line endings are accepted in one file, and the last line break does not add an empty
    // line at the end.
    QCOMPARE(BoletoRetorno::linhas("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c"}));
    // Windows-1252 text.
    QCOMPARE(BoletoRetorno::linhas("S\xc3O\r\n"), QStringList{QString::fromUtf8("SÃO")});
    // Add goes by the first character alone: "1" is kept even with nothing after it, while "0",
    // "9" and an empty line give a null result and add nothing.
    TModelBradescoRetornoReport r(QStringLiteral("x"));
    QVERIFY(!r.Add(QStringLiteral("0 header")));
    QVERIFY(!r.Add(QStringLiteral("9")));
    QVERIFY(!r.Add(QString()));
    QVERIFY(r.Add(QStringLiteral("1")));
    QCOMPARE(r.itens().size(), 1);
  }

  void theRowOfALine() {
    const auto l = TModelBradescoRetornoReportLine::New(
        linha({{1, "1"}, {71, "00000000001"}, {109, "06"}, {111, "151226"}, {147, "181226"}, {296, "171226"}, {319, "00"}}));
    l->CarregarDados(titulo);
    // The text is compared whole, so the indentation, the CRLF line ends and the order of the six
    // cells are all fixed here.
    QCOMPARE(l->GetLine(), QString::fromUtf8("   <tr class=\"text-success\">\r\n"
                                             "     <td>000001</td>\r\n"
                                             "     <td>APONTADO</td>\r\n"
                                             "     <td>06 - Liquidação normal</td>\r\n"
                                             "     <td>00 - Ocorrência aceita</td>\r\n"
                                             "     <td>18/12/2026</td>\r\n"
                                             "     <td>17/12/2026</td>\r\n"
                                             "   </tr>"));
    // No class: the attribute is left out; file text is escaped.
    const auto n = TModelBradescoRetornoReportLine::New(linha({{1, "1"}, {71, "<script>a&b"}, {319, "  "}}));
    // The value has eleven characters and so fills columns 71 to 81 exactly. Being no number, it
    // reaches the protocol cell unchanged, which makes it a test of the escaping. The blank before
    // the closing bracket of the row tag stays even without a class.
    QVERIFY(n->GetLine().startsWith(QStringLiteral("   <tr >\r\n     <td>&lt;script&gt;a&amp;b</td>")));
    // A settled line with a bad date says so in its occurrence cell.
    const auto b = TModelBradescoRetornoReportLine::New(linha({{1, "1"}, {72, "0000000005"}, {109, "06"}, {111, "321326"}}));
    // Title 5 is APONTADO and 06 is a settlement, so only the date 321326, day 32 of month 13, can
    // make aPagar false.
    b->CarregarDados(titulo);
    QVERIFY(b->dataInvalida());
    QVERIFY(!b->aPagar());
    QVERIFY(b->GetLine().contains(QString::fromUtf8("06 - Liquidação normal (data da ocorrência inválida: 321326)")));
  }

  void thePageHasItsTableAndNoLinksOutside() {
    TModelBradescoRetornoReport r(QStringLiteral("C:\\Retornos\\CB161201 <1>.RET"));
    for (const QString& l : BoletoRetorno::linhas(fixture()))
      if (const auto i = r.Add(l)) i->CarregarDados(titulo);
    const QString html = r.Html();
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"pt-br\">\r\n<head>\r\n")));
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QString::fromUtf8("<title>Relatório de Retorno</title>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Arquivo retorno:&nbsp; C:\\Retornos\\CB161201 &lt;1&gt;.RET</h2>")));
    // Offline: the styles are in the page, nothing is fetched.
    QVERIFY(html.contains(QStringLiteral(".table-striped tbody tr:nth-of-type(odd)")));
    QVERIFY(html.contains(QStringLiteral(".text-danger { color: #dc3545; }")));
    QVERIFY(!html.contains(QStringLiteral("http")));
    QVERIFY(!html.contains(QStringLiteral("<script")));
    QVERIFY(!html.contains(QStringLiteral("<link")));
    const QStringList th = {"Protocolo", "Situação", "Ocorrência", "Motivo", "Dt.Vencimento", "Dt.Crédito"};
    // The six headings are joined into one text, so a single search proves their wording, their
    // order and that nothing stands between them.
    QString heads;
    for (const QString& t : th) heads += QStringLiteral("       <th>") + t + QStringLiteral("</th>\r\n");
    QVERIFY(html.contains(QStringLiteral("<table id=\"example\" class=\"table table-striped table-bordered\" "
                                         "cellspacing=\"0\" width=\"100%\">\r\n  <thead>\r\n    <tr>\r\n") +
                          heads + QStringLiteral("    </tr>\r\n  </thead>\r\n  <tbody>\r\n   <tr class=")));
    // One row per detail line, in file order, each with six cells.
    const QRegularExpression row(QStringLiteral("   <tr[^>]*>\r\n((     <td>[^<]*</td>\r\n){6})   </tr>"));
    QStringList protocolos;
    for (auto it = row.globalMatch(html); it.hasNext();) {
      const QString cells = it.next().captured(1);
      // Each cell starts with five blanks and the four characters of its opening tag, so position
      // 9 is the first character of the protocol, which is six characters long.
      protocolos << cells.mid(9, 6);
    }
    QCOMPARE(protocolos, (QStringList{"000001", "000002", "000003", "000004", "000005", "000006", "999999"}));
    // These are the rows of protocols 000005 (bad CEP) and 000006 (no date). The style rule for
    // text-danger is not counted, because it has no class attribute.
    QCOMPARE(html.count(QStringLiteral("class=\"text-danger\"")), 2);
    QVERIFY(html.endsWith(QStringLiteral("  </tbody>\r\n</table>\r\n</div>\r\n</body>\r\n</html>\r\n")));
  }

  void theShownPageIsAPrivateNewFile() {
    TModelBradescoRetornoReport r(QString::fromUtf8("RETORNO Ç.RET"));
    r.Add(linha({{1, "1"}, {72, "0000000001"}, {109, "02"}}));
    QStringList abertos;
    // The hook receives each path that Show would open, so the test opens no window. Comparing the
    // list with the returned paths also proves one call per Show.
    TModelBradescoRetornoReport::AbrirSeam = [&](const QString& p) { abertos << p; };
    const QString a = r.Show();
    const QString b = r.Show();
    // The hook is static and holds a reference to the local list, so it is cleared before the
    // first check. A failing check returns early and would otherwise leave it pointing at a dead
    // variable.
    TModelBradescoRetornoReport::AbrirSeam = nullptr;
    QCOMPARE(abertos, (QStringList{a, b}));
    QVERIFY(a != b);
    QVERIFY(a.startsWith(QDir::tempPath()));
    QVERIFY(a.endsWith(QStringLiteral(".html")));
    for (const QString& p : {a, b}) {
      QFile f(p);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(QString::fromUtf8(f.readAll()), r.Html());
      // No read or write bit may be set for the group or for others, because the page holds data
      // of the debtors' titles.
      QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
               QFile::Permissions());
      // Windows refuses to delete a file that is still open, so the close comes first.
      f.close();
      QFile::remove(p);
    }
  }

  void fuzzCorpusReplays_data() {
    QTest::addColumn<QByteArray>("bytes");
    QDir corpus(SourceTree::testData("/../../../fuzz/corpus/fuzz_boleto_retorno"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    // Without this check a moved or empty corpus folder would leave the test with no rows and
    // nothing replayed.
    QVERIFY(!files.isEmpty());
    for (const QFileInfo& f : files) {
      QFile file(f.filePath());
      QVERIFY(file.open(QIODevice::ReadOnly));
      // The row carries the file name, so a failure names the input that caused it.
      QTest::newRow(qPrintable(f.fileName())) << file.readAll();
    }
  }
  void fuzzCorpusReplays() {
    QFETCH(QByteArray, bytes);
    QVERIFY(BoletoRetornoFuzzChecks::retorno(bytes));
  }
};

QTEST_MAIN(TestBoletoRetorno)
#include "tst_BoletoRetorno.moc"
