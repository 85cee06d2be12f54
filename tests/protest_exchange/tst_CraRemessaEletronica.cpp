// Distributed remittances at the protest office: the field mapping of the
// office's lines, files refused (layout, already entered, repeated protocol,
// a title line cut short), hostile texts entered exactly, the entry as one
// unit (a failing last statement enters nothing), entry seals, and two desks
// entering the same remittance.
#include "SourceTree.h"
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "protest_exchange/electronic/CraRemessaEletronica.h"
#include "support/RemessaFixture.h"

namespace {

// First column of the first row as text. No row and a NULL both give an empty string, so a
// comparison with this result cannot tell them apart.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

fixture::Remessa tres() {
  fixture::Remessa r;
  fixture::Titulo a;
  a.protocolo = 101;
  fixture::Titulo b = a;
  b.protocolo = 102;
  b.escritorio = 2;  // another office's title
  fixture::Titulo c = a;
  c.protocolo = 103;
  // The third title differs from the first in each coded field, so that one read covers both sides
  // of those codes: the CDA kind that takes no seal, a CNPJ instead of a CPF, a due date at sight,
  // and the other endorsement, acceptance and bankruptcy letters.
  c.especie = QStringLiteral("CDA");
  c.tipoDoc = QStringLiteral("001");
  c.documento = 11222333000181;
  c.vencimento = QStringLiteral("99999999");
  c.endosso = QStringLiteral("T");
  c.aceite = QStringLiteral("N");
  c.falencia = QStringLiteral("F");
  r.titulos = {a, b, c};
  return r;
}

// Every field of a listed title, for comparing two reads.
QString campos(const TituloRemessa& t) {
  // A date that is not valid becomes an empty text, so a missing date shows as nothing between two
  // bars.
  const auto d = [](const QDate& x) { return x.toString(Qt::ISODate); };
  // The order of this list is also the order in the golden file: adding, removing or moving a
  // field changes the listing of every title there.
  return QStringList{t.proc_ds_protocolo(), d(t.proc_ds_data()), t.proc_ds_vrsvalor().toDecimalText(2), t.proc_centralizadora(),
                     t.proc_rem_ibge(), QString::number(t.proc_rem_seg()), d(t.data()), t.apres_cpf_cnpj(), t.apres_nome(),
                     t.dev_cpf_cnpj(), t.dev_nome(), t.dev_cep(), t.dev_endereco(), t.dev_bairro(), t.dev_cidade(), t.dev_uf(),
                     t.dev_tipodoc(), t.dev_doc(), t.sac_cpf_cnpj(), t.sac_nome(), t.sac_cep(), t.sac_endereco(), t.sac_cidade(),
                     t.sac_uf(), t.ced_nome(), t.ced_codigo(), t.lc_operacao(), t.lc_contrato(), t.lc_parcela(), t.lc_tipo(),
                     t.tit_especie_sigla(), t.tit_especie(), t.tit_endosso(), t.tit_nosson(), t.tit_numero(), t.tit_aceite(),
                     t.tit_motivo(), t.tit_vr_total().toDecimalText(2), t.tit_vr_saldo().toDecimalText(2),
                     QString::number(t.tit_moeda()), d(t.tit_dtemissao()), d(t.tit_dtvencimento())}
      .join(u'|');
}

// A file read through Ler in blocks of the given size: its titles, one line
// each, then "!" and the fault when it was refused (by the file or a title).
QStringList lerEmBlocos(const QByteArray& bytes, qsizetype bloco) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QStringList out;
  try {
    // Office and date must stay the same as in lerInteiro, or the two results would differ for
    // reasons that have nothing to do with the blocks.
    const CraRemessaEletronica::Remessa r = CraRemessaEletronica::Ler(buffer, 1, QDate(2026, 12, 15), bloco);
    out << r.header << r.protocolos.join(u',');
    for (const TituloRemessa& t : r.titulos) out << campos(t);
    // A fault in a title's field does not leave Ler as an exception: it is kept in falha beside
    // the titles read before it. Rethrowing it after listing those titles puts the "!" line last,
    // where lerInteiro has it too. A fault of the bytes or of the records' order is thrown by Ler
    // itself, before anything is listed.
    if (r.falha) std::rethrow_exception(r.falha);
  } catch (const Exception& e) {
    out << QStringLiteral("!") + e.message();
  }
  return out;
}

// The same read through the whole-file functions.
QStringList lerInteiro(const QByteArray& bytes) {
  QStringList out;
  // Declared outside the try because Titulos appends to it as it goes: when a field fails, the
  // catch still lists the titles converted before the fault, the counterpart of titulos and falha
  // in lerEmBlocos.
  std::vector<TituloRemessa> rows;
  try {
    const QStringList linhas = CraRemessaEletronica::Linhas(bytes);
    out << linhas.first() << CraRemessaEletronica::Protocolos(linhas).join(u',');
    CraRemessaEletronica::Titulos(linhas, 1, QDate(2026, 12, 15), rows);
  } catch (const Exception& e) {
    for (const TituloRemessa& t : rows) out << campos(t);
    out << QStringLiteral("!") + e.message();
    return out;
  }
  for (const TituloRemessa& t : rows) out << campos(t);
  return out;
}

// Titles whose fields take every path of the reader and of the entry's
// quoting: quotes, backslashes, letters of the code page outside Latin-1,
// blank and short fields, documents that are not numbers or do not check,
// unknown kinds, due dates of every form, the presenter 074.
QList<QByteArray> variados() {
  const auto patch = [](QByteArray& file, int line, int column, const char* latin1) {
    const QByteArray b = Cp1252::encode(QString::fromUtf8(latin1));
    file.replace(qsizetype(602) * (line - 1) + column - 1, b.size(), b);
  };
  fixture::Remessa r;
  r.nome = QString::fromUtf8("BANCO D'OESTE \\ S.A. – €");
  fixture::Titulo a;
  a.protocolo = 11;
  fixture::Titulo b = a;
  b.protocolo = 12;
  b.devedor = QString::fromUtf8("O'BRIEN \"X\" \\ D'ÁGUA €Œ ÿŠ");
  b.cidade = QString::fromUtf8("SÃO JOSÉ D'EL REI");
  b.bairro = QString::fromUtf8("AÇUDE'");
  b.tipoDoc = QStringLiteral("001");
  b.documento = 11222333000181;
  b.especie = QStringLiteral("DMI");
  b.endosso = QStringLiteral(" ");
  b.aceite = QStringLiteral("N");
  b.falencia = QStringLiteral("F");
  // This form means a number of days after the issue date: here 30.
  b.vencimento = QStringLiteral("90000030");
  b.cedente = QString::fromUtf8("CEDENTE “ASPAS” ‰");
  b.codigoCedente = QString::fromUtf8("€/1");
  fixture::Titulo c = a;
  c.protocolo = 13;
  c.especie = QStringLiteral("CDA");
  c.tipoDoc = QStringLiteral("003");
  // The cleared texts reach the file as blank fields, so the listing shows how each is read and
  // what the entry writes for it.
  c.nossoNumero.clear();
  c.numero.clear();
  c.cedente.clear();
  c.codigoCedente.clear();
  c.sacador.clear();
  c.endereco.clear();
  c.bairro.clear();
  fixture::Titulo d = a;
  d.protocolo = 14;
  d.documento = 12345678900;  // does not check
  d.especie = QStringLiteral("XX ");
  d.vencimento = QStringLiteral("99999999");
  d.docSacador = 99222333000181;
  fixture::Titulo e = a;
  e.protocolo = 15;
  // Title 15 is for the other office and is left out of the read; with the two of the second file,
  // seven titles remain of the eight built here.
  e.escritorio = 2;
  fixture::Titulo f = a;
  f.protocolo = 16;
  f.especie = QStringLiteral("N");
  f.devedor = QStringLiteral("A");
  r.titulos = {a, b, c, d, e, f};
  QByteArray um = fixture::bytes(r);
  patch(um, 5, 349, "i12-A      ");  // the document as it stands
  patch(um, 4, 110, "ISENTO        ");
  patch(um, 5, 534, "OP1  CONTR'\\     P1 X");
  patch(um, 3, 360, "RG 'Ç'     ");
  fixture::Remessa r074;
  // This presenter has a file of its own because the code stands in the header and so holds for
  // each title of the file.
  r074.apresentante = 74;
  fixture::Titulo g = a;
  g.protocolo = 21;
  fixture::Titulo h = a;
  h.protocolo = 22;
  h.nossoNumero = QStringLiteral("'\\");
  h.numero.clear();
  r074.titulos = {g, h};
  return {um, fixture::bytes(r074)};
}

}  // namespace

class TestCraRemessaEletronica : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  QTemporaryDir dir_;

  // Writes a file into the class's temporary folder and gives its full path. A name used again
  // replaces the earlier content. The file is closed when f goes out of scope, so the bytes are on
  // disk before the caller reads the path.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    // Runs before each test and each data row. The trigger goes first, as one left by the failure
    // test would break later entries. The number counter is not reset here: tests that expect
    // exact numbers set it to 0 themselves.
    db_->exec(QStringLiteral("DROP TRIGGER IF EXISTS tst_falha"));
    db_->exec(QStringLiteral("DELETE FROM tb_protesto; DELETE FROM caixa_selos_estoque; DELETE FROM caixa_selos_utilizados"));
  }

  void readsTheOfficesLinesField_by_field() {
    std::vector<TituloRemessa> rows;
    const QString path = write(QStringLiteral("B2371412.261"), fixture::bytes(tres()));
    QVERIFY(ReadCraRemessa(*db_, path, rows, 1, QDate(2026, 12, 15)));
    // Title 102 is for office 2, so rows[1] is the third title of the file, not the second.
    QCOMPARE(rows.size(), size_t(2));
    const TituloRemessa& a = rows[0];
    QCOMPARE(a.proc_ds_protocolo(), QStringLiteral("0000000101"));
    // This date comes from the file; data() below is the day passed to the read, 2026-12-15.
    QCOMPARE(a.proc_ds_data(), QDate(2026, 12, 14));
    QCOMPARE(a.proc_ds_vrsvalor(), Money::parseDecimal(u"8.70").value());
    QCOMPARE(a.proc_centralizadora(), QStringLiteral("123456"));
    QCOMPARE(a.proc_rem_ibge(), QStringLiteral("2304400"));
    QCOMPARE(a.proc_rem_seg(), qint64(12));
    QCOMPARE(a.data(), QDate(2026, 12, 15));
    // The presenter's code from the header takes the place of a CPF or CNPJ here.
    QCOMPARE(a.apres_cpf_cnpj(), QStringLiteral("237"));
    // Header texts keep the blanks that fill the field, 40 characters for the name. Code that
    // compares or prints the name has to expect them.
    QCOMPARE(a.apres_nome(), QStringLiteral("BANCO BRADESCO S.A.").leftJustified(40));
    QCOMPARE(a.dev_cpf_cnpj(), QStringLiteral("529.982.247-25"));
    QCOMPARE(a.dev_cep(), QStringLiteral("60.123-456"));
    QCOMPARE(a.sac_cpf_cnpj(), QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(a.sac_cep(), QStringLiteral("60.000-000"));
    QCOMPARE(a.ced_codigo(), QStringLiteral("    1234/567890"));  // as the file pads it
    QCOMPARE(a.tit_especie_sigla(), QStringLiteral("DM"));
    QVERIFY(!a.tit_especie().isEmpty());  // "DM " finds its kind
    QCOMPARE(a.tit_endosso(), QStringLiteral("MANDATO"));
    QCOMPARE(a.tit_aceite(), QStringLiteral("SIM"));
    QCOMPARE(a.tit_motivo(), QStringLiteral("POR FALTA DE PAGAMENTO"));
    QCOMPARE(a.tit_dtemissao(), QDate(2026, 12, 1));
    QCOMPARE(a.tit_dtvencimento(), QDate(2026, 12, 15));
    QCOMPARE(a.tit_vr_total(), Money::parseDecimal(u"123.45").value());
    QCOMPARE(a.tit_vr_saldo(), Money::parseDecimal(u"120").value());
    QCOMPARE(a.tit_moeda(), qint64(1));
    const TituloRemessa& c = rows[1];
    QCOMPARE(c.proc_ds_protocolo(), QStringLiteral("0000000103"));
    QCOMPARE(c.dev_cpf_cnpj(), QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(c.tit_dtvencimento(), c.tit_dtemissao());  // at sight
    QCOMPARE(c.tit_endosso(), QStringLiteral("TRANSLATIVO"));
    QCOMPARE(c.tit_aceite(), QStringLiteral("NÃO"));
    // The letter "F" in the bankruptcy field alone makes the longer wording; the first title,
    // without it, has only the part before the comma.
    QCOMPARE(c.tit_motivo(),
             QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA (Decreto-Lei  n.º 7.661/1945)"));
  }

  void dueDatesAndDocuments_data() {
    QTest::addColumn<QString>("vencimento");
    QTest::addColumn<QDate>("esperado");
    QTest::addColumn<QString>("tipoDoc");
    QTest::addColumn<QString>("documento");
    // Day, month, year without separators: 20012027 is 20 January 2027. The two rows that follow
    // use codes instead of a date and are worked out from the issue date, 1 December 2026: at
    // sight gives that same day, and 90000030 adds 30 days, giving 31 December.
    QTest::newRow("date, CPF") << "20012027" << QDate(2027, 1, 20) << "002" << "529.982.247-25";
    QTest::newRow("at sight, CNPJ") << "99999999" << QDate(2026, 12, 1) << "001" << "11.222.333/0001-81";
    QTest::newRow("30 days, other type") << "90000030" << QDate(2026, 12, 31) << "003" << "";
  }
  void dueDatesAndDocuments() {
    QFETCH(QString, vencimento);
    QFETCH(QDate, esperado);
    QFETCH(QString, tipoDoc);
    QFETCH(QString, documento);
    fixture::Remessa r;
    fixture::Titulo t;
    t.vencimento = vencimento;
    t.tipoDoc = tipoDoc;
    // The "003" row also gets the digits of a good CNPJ, yet expects an empty document: the type
    // decides, not whether the number checks.
    t.documento = tipoDoc == QLatin1String("002") ? 52998224725 : 11222333000181;
    r.titulos = {t};
    std::vector<TituloRemessa> rows;
    CraRemessaEletronica::Titulos(CraRemessaEletronica::Linhas(fixture::bytes(r)), 1, QDate(2026, 12, 15), rows);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].tit_dtvencimento(), esperado);
    QCOMPARE(rows[0].dev_cpf_cnpj(), documento);
  }

  void presenter074JoinsOurNumberAndTitleNumber() {
    fixture::Remessa r;
    r.apresentante = 74;
    fixture::Titulo t;
    r.titulos = {t};
    std::vector<TituloRemessa> rows;
    CraRemessaEletronica::Titulos(CraRemessaEletronica::Linhas(fixture::bytes(r)), 1, QDate(2026, 12, 15), rows);
    // The two fields are joined at their full widths, 15 and 11 characters, padding included: nine
    // blanks and "NN0001", then eight blanks and "T-1". Trimming either would change the stored
    // number.
    QCOMPARE(rows[0].tit_numero(), QStringLiteral("         NN0001        T-1"));
    QVERIFY(rows[0].tit_nosson().isEmpty());
  }

  // Every field of every title and the values the entry writes for it, as
  // listed in the golden file.
  void titlesAndTheirEntryValuesMatchTheirListing() {
    QStringList out;
    // Counts across both files, so that each title gets seal texts of its own: the third gets S53
    // and S13.
    int n = 0;
    for (const QByteArray& file : variados()) {
      std::vector<TituloRemessa> rows;
      CraRemessaEletronica::Titulos(CraRemessaEletronica::Linhas(file), 1, QDate(2026, 12, 15), rows);
      for (const TituloRemessa& t : rows) {
        ++n;
        // Three entries a title: its fields, the insert with both seals and the insert with none,
        // so that the way an absent seal is written is held by the listing too.
        out << campos(t) << CraRemessaEletronica::InsertTitulo(*db_, t, QStringLiteral("S5%1").arg(n), QStringLiteral("S1%1").arg(n))
            << CraRemessaEletronica::InsertTitulo(*db_, t, QString(), QString());
      }
    }
    const QByteArray listing = (out.join(u'\n') + u'\n').toUtf8();
    const QString golden = SourceTree::testData("/cra_remessa_campos.txt");
    // With the variable set, the golden file is rewritten and the comparison below then reads back
    // what was just written. A change of the listing shows only in the difference between the old
    // and new data file, which has to be read before it is kept. The block closes w before the
    // file is opened again.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      QFile w(golden);
      QVERIFY(w.open(QIODevice::WriteOnly));
      w.write(listing);
    }
    QFile g(golden);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(listing), QString::fromUtf8(g.readAll()));
    // Six titles less the one of office 2, plus two of presenter 074. The listing alone would not
    // show that a wrong golden file had been written with titles missing.
    QCOMPARE(n, 7);
  }

  void anotherLayoutIsIgnored_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<qint64>("versao");
    // The version stays at 43, the usual one, so that the record type alone causes the file to be
    // passed over.
    QTest::newRow("not CRT") << "RTP" << qint64(43);
  }
  void anotherLayoutIsIgnored() {
    QFETCH(QString, tipo);
    QFETCH(qint64, versao);
    fixture::Remessa r = tres();
    r.tipo = tipo;
    r.versao = versao;
    std::vector<TituloRemessa> rows;
    // Another layout is reported by the return value, not by an exception as a refused file is,
    // and the caller's list stays as it was.
    QVERIFY(!ReadCraRemessa(*db_, write(QStringLiteral("x.txt"), fixture::bytes(r)), rows, 1));
    QVERIFY(rows.empty());
  }

  void aFileAlreadyEnteredIsRefusedWhole() {
    const QString path = write(QStringLiteral("B2371412.261"), fixture::bytes(tres()));
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, path, rows, 1));
    EntrarCraRemessa(*db_, rows, {});
    // Another office's protocol of the same file (102) is not in the register,
    // but 101 is: the whole file is refused.
    std::vector<TituloRemessa> again;
    try {
      ReadCraRemessa(*db_, path, again, 1);
      QFAIL("read twice");
    } catch (const ERemessaJaProcessada& e) {
      // The message carries the full path as it was given to the read, so the same path is used
      // both times.
      QCOMPARE(e.message(), QStringLiteral("Remessa \"") + path + QStringLiteral("\" já processada."));
    }
    // The check comes before any title reaches the caller's list, so a refused file leaves nothing
    // behind to be entered by mistake.
    QVERIFY(again.empty());
  }

  void aRepeatedProtocolRefusesTheFile() {
    fixture::Remessa r = tres();
    // Moving the second title to office 1 is needed for the clash, as titles of other offices are
    // left out. The register is empty here, so the refusal comes from the file repeating 101, with
    // the same exception as a file already entered.
    r.titulos[1].escritorio = 1;
    r.titulos[1].protocolo = 101;
    std::vector<TituloRemessa> rows;
    QVERIFY_THROWS_EXCEPTION(ERemessaJaProcessada,
                             ReadCraRemessa(*db_, write(QStringLiteral("dup.txt"), fixture::bytes(r)), rows, 1));
    QVERIFY(rows.empty());
  }

  void aLayoutVersionOtherThan043IsRead() {
    fixture::Remessa r = tres();
    // The version is no ground for refusal: with type CRT, version 44 gives the same two titles as
    // 43.
    r.versao = 44;
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("v044.txt"), fixture::bytes(r)), rows, 1));
    QCOMPARE(rows.size(), size_t(2));
  }

  void aFieldThatDoesNotConvertNamesTheLine() {
    QByteArray bytes = fixture::bytes(tres());
    bytes[602 * 1 + 458] = 'X';  // first detail, protocol date 459-466
    try {
      std::vector<TituloRemessa> rows;
      CraRemessaEletronica::Titulos(CraRemessaEletronica::Linhas(bytes), 1, QDate(2026, 12, 15), rows);
      QFAIL("read");
    } catch (const Exception& e) {
      QVERIFY2(e.message().contains(QStringLiteral("Linha 2")), qPrintable(e.message()));
    }
  }

  // The file is read as it arrives: wherever the blocks end (inside a line,
  // between a CR and its LF), the titles and the fault are those of the file
  // read whole, and a fault of the bytes further on wins over one of the
  // records' order or of a title's field before it, as when read whole.
  void readsTheSameWhereverTheBlocksEnd_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault");  // empty: read
    fixture::Remessa r = tres();
    r.titulos[0].devedor = QString::fromUtf8("JOÃO CONCEIÇÃO ARAÚJO DOS SANTOS FERNANDES NT");
    r.titulos[0].cidade = QString::fromUtf8("SÃO JOÃO DO CARIRI");
    r.titulos[2].bairro = QString::fromUtf8("AÇUDE €");
    const QByteArray file = fixture::bytes(r);  // CR LF, 602 bytes a line
    // Turns line and column, both from 1, into an offset: at(2, 459) is 602 + 458 = 1060. It holds
    // only for the CR LF copy, and only before the first insert, which moves everything after it.
    const auto at = [&](int line, int column) { return qsizetype(602) * (line - 1) + column - 1; };
    QByteArray lf = file;
    lf.replace("\r\n", "\n");
    QTest::newRow("CR LF, accents") << file << QString();
    QTest::newRow("LF") << lf << QString();
    // Taking off both CR and LF leaves a full last line, which is read. Taking off only the LF, in
    // the row after the next, leaves a CR that ends nothing and is refused as a stray byte.
    QTest::newRow("no end on the last line") << file.chopped(2) << QString();
    QTest::newRow("a CR alone at the end") << file.chopped(1)
                                           << QStringLiteral("Linha 5, coluna 601: o byte 0x0D");
    QByteArray crInside = file;
    // Goes in just before the line's own CR LF. The first CR is followed by "X", so it does not
    // end the line and is reported as a byte, ahead of the line's wrong width.
    crInside.insert(at(2, 601), "\rX");
    QTest::newRow("a CR inside a line") << crInside << QStringLiteral("Linha 2, coluna 601: o byte 0x0D");
    QByteArray headerThenNul = file;
    headerThenNul.replace(at(3, 1), 1, "0");
    headerThenNul[at(5, 41)] = '\0';
    QTest::newRow("records out of order, then a NUL byte")
        << headerThenNul << QStringLiteral("Linha 5, coluna 41: o byte 0x00");
    QByteArray outOfOrder = file;
    outOfOrder.replace(at(3, 1), 1, "0");
    QTest::newRow("records out of order")
        << outOfOrder << QStringLiteral("Linha 3, coluna 1: registro \"0\" (header) fora de lugar");
    QByteArray dateThenOrder = outOfOrder;
    dateThenOrder[at(2, 459)] = 'X';
    QTest::newRow("a date that does not read, then records out of order")
        << dateThenOrder << QStringLiteral("Linha 3, coluna 1: registro \"0\" (header) fora de lugar");
    QByteArray date = file;
    date[at(4, 459)] = 'X';
    QTest::newRow("a date that does not read")
        << date << QStringLiteral("Linha 4 do arquivo: \"X4122026\" (posições 459-466) não é um valor válido.");
    QByteArray saldoThenWidth = file;
    saldoThenWidth[at(2, 270)] = 'A';
    saldoThenWidth.insert(at(4, 10), ' ');
    QTest::newRow("a balance that is not a number, then a line too long")
        << saldoThenWidth << QStringLiteral("Linha 4, coluna 601: a linha tem 601 caracteres");
    QByteArray numbers = file;
    // Both replacements keep the width of the field, 14 and 10 characters, so that only the
    // conversion of the numbers is put to the test.
    numbers.replace(at(2, 247), 14, "  000000012345");  // blanks before the digits
    numbers.replace(at(2, 508), 10, "+000000870");      // a sign: read as the text's conversion reads it
    QTest::newRow("numbers with blanks and a sign") << numbers << QString();
  }
  void readsTheSameWhereverTheBlocksEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    const QStringList inteiro = lerInteiro(bytes);
    // The expected outcome is checked on the whole read first. Otherwise the comparison below
    // would also pass if both ways of reading were wrong alike.
    if (fault.isEmpty())
      QVERIFY2(!inteiro.last().startsWith(u'!'), qPrintable(inteiro.last()));
    else
      QVERIFY2(inteiro.last().startsWith(QStringLiteral("!") + fault), qPrintable(inteiro.last()));
    // One byte at a time cuts at every possible place. The first block of 600 ends just before the
    // CR, that of 601 between CR and LF, that of 602 at the end of the line. The last size, 1 MiB,
    // takes these files of about 3000 bytes in one block.
    for (const qsizetype bloco : {qsizetype(1), qsizetype(7), qsizetype(600), qsizetype(601), qsizetype(602),
                                  qsizetype(1) << 20}) {
      const QStringList lido = lerEmBlocos(bytes, bloco);
      QVERIFY2(lido == inteiro, qPrintable(QStringLiteral("blocks of %1:\n%2\n---\n%3")
                                               .arg(bloco)
                                               .arg(lido.join(u'\n'), inteiro.join(u'\n'))));
    }
  }

  void hostileTextsAreEnteredExactly() {
    fixture::Remessa r;
    fixture::Titulo t;
    // Quote, backslash, double quote and statement separator together: each would change or end
    // the SQL statement if it were written unescaped.
    t.devedor = QStringLiteral("O'BRIEN \\\"; DROP TABLE x; -- ÇÃÉ");
    t.endereco = QStringLiteral("RUA D'ÁGUA \\\\ 5");
    t.numero = QStringLiteral("'\\'");
    r.titulos = {t};
    r.nome = QStringLiteral("BANCO 'X' \\ LTDA");
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("h.txt"), fixture::bytes(r)), rows, 1));
    EntrarCraRemessa(*db_, rows, {});
    const DbResult q = db_->query(QStringLiteral(
        "SELECT dev_nome, dev_endereco, tit_numero, apres_nome, situacao, proc_eletronico, proc_status,"
        " proc_ds_protocolo, tit_venc, tit_valor, numero IS NOT NULL, ap_selo IS NULL FROM tb_protesto"));
    QCOMPARE(q.rowCount(), 1);
    // The fixture fills texts of the title lines from the left and those of the header from the
    // right, and the entry keeps the blanks, hence rightJustified here and leftJustified for the
    // name.
    QCOMPARE(q.text(0, 0), t.devedor.rightJustified(45));
    QCOMPARE(q.text(0, 1), t.endereco.rightJustified(45));
    QCOMPARE(q.text(0, 2), t.numero.rightJustified(11));
    QCOMPARE(q.text(0, 3), r.nome.leftJustified(40));
    QCOMPARE(q.text(0, 4), QStringLiteral("APONTADO"));
    QCOMPARE(q.text(0, 5), QStringLiteral("SIM"));
    QCOMPARE(q.text(0, 6), QStringLiteral("1"));
    // The title holds ten digits, 0000000001, but the column gives the number back without its
    // zeros.
    QCOMPARE(q.text(0, 7), QStringLiteral("1"));
    QCOMPARE(q.text(0, 8), QStringLiteral("15/12/2026"));
    QCOMPARE(q.text(0, 9), QStringLiteral("123.4500"));
    // Both conditions must be 1: the title was given a number, and with no seals passed ap_selo
    // stays NULL.
    QCOMPARE(q.text(0, 10), QStringLiteral("1"));
    QCOMPARE(q.text(0, 11), QStringLiteral("1"));
  }

  void aFailureInTheLastStatementEntersNothing() {
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("f.txt"), fixture::bytes(tres())), rows, 1));
    const QString numero = scalar(*db_, "SELECT ultimo FROM tb_protesto_numeracao");
    // Title 103 is the last of the two that are read, so the failure comes when the numbers have
    // been taken and 101 has its turn behind it. The trigger stays in place until init drops it.
    db_->exec(QStringLiteral(
        "CREATE TRIGGER tst_falha BEFORE INSERT ON tb_protesto FOR EACH ROW "
        "BEGIN IF NEW.proc_ds_protocolo = 103 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha'; END IF; END"));
    QVERIFY_THROWS_EXCEPTION(Exception, EntrarCraRemessa(*db_, rows, {}));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto"), QStringLiteral("0"));
    // The counter must come back as well: if it stayed ahead, the numbers taken by the failed
    // entry would leave a gap in the register.
    QCOMPARE(scalar(*db_, "SELECT ultimo FROM tb_protesto_numeracao"), numero);
    QVERIFY(!db_->inTransaction());
  }

  void entrySealsGoToTheTitlesThatAreNotCda() {
    QStringList v;
    // Eight seals in stock, S51 to S54 of type 5 and S11 to S14 of type 1. The digit of the type
    // in the name lets the checks below see that no title got the wrong kind.
    for (int tipo : {5, 1})
      for (int i = 1; i <= 4; ++i) v << QStringLiteral("(%1, 'S%1%2', CURDATE())").arg(tipo).arg(i);
    db_->exec(QStringLiteral("INSERT INTO caixa_selos_estoque (tipo, selo, data) VALUES ") + v.join(','));
    fixture::Remessa r = tres();
    r.titulos[1].escritorio = 1;
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("s.txt"), fixture::bytes(r)), rows, 1));
    // With the second title moved to office 1, three titles are read. The CDA one takes no seal,
    // which leaves two titles, each needing one seal of both types.
    QCOMPARE(CraRemessaEletronica::SelosNecessarios(rows), 2);
    SelosEntrada selos{Seals::reserveNext(*db_, 5, 2), Seals::reserveNext(*db_, 1, 2)};
    // A wrong count enters nothing.
    QVERIFY_THROWS_EXCEPTION(Exception, EntrarCraRemessa(*db_, rows, {selos.apontamento.mid(0, 1), selos.digitalizacao}));
    // The same reserved seals are used again after the failed attempt, so that failure must
    // neither spend them nor lose their reservation.
    EntrarCraRemessa(*db_, rows, selos);
    const DbResult q = db_->query(
        QStringLiteral("SELECT proc_ds_protocolo, ap_selo, ap_selodg FROM tb_protesto ORDER BY proc_ds_protocolo"));
    QCOMPARE(q.rowCount(), 3);
    QCOMPARE(q.text(0, 1), QStringLiteral("S51"));
    QCOMPARE(q.text(0, 2), QStringLiteral("S11"));
    QCOMPARE(q.text(1, 1), QStringLiteral("S52"));
    QCOMPARE(q.text(1, 2), QStringLiteral("S12"));
    QVERIFY(q.isNull(2, 1));  // CDA
    QVERIFY(q.isNull(2, 2));
    // Two titles with two seals each; the other four of the stock stay unused.
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM caixa_selos_estoque WHERE UTILIZADO IS NOT NULL"), QStringLiteral("4"));
  }

  void twoDesksEnteringOneRemittanceEnterItOnce() {
    // Read once, before either desk starts, so the check made on reading cannot catch the second
    // entry. The entry has to look again for itself.
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("t.txt"), fixture::bytes(tres())), rows, 1));
    std::atomic<int> ok{0}, refused{0};
    // On a cluster the two desks work on two nodes.
    auto desk = [&](int d) {
      // Each thread opens its own connection; db_ is only asked for its parameters.
      DbConnection db;
      db.setParams(ClusterDesks::forDesk(db_->params(), d));
      try {
        EntrarCraRemessa(db, rows, {});
        ++ok;
      } catch (const Exception& e) {
        // Only this refusal is counted. A desk that fails for another reason, such as a duplicate
        // key or a deadlock, leaves both counters short and the test fails.
        if (e.message().contains(QStringLiteral("outro terminal"))) ++refused;
      }
    };
    std::unique_ptr<QThread> a(QThread::create(desk, 0)), b(QThread::create(desk, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));
    QCOMPARE(ok.load(), 1);
    QCOMPARE(refused.load(), 1);
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto"), QStringLiteral("2"));
    QCOMPARE(scalar(*db_, "SELECT COUNT(DISTINCT numero) FROM tb_protesto"), QStringLiteral("2"));
  }

  // The entry reserves its titles' numbers with one bump of the counter, in
  // the file's order; a title inserted with a number moves the counter only
  // past it, and one without a number takes the next.
  void entryNumbersFollowTheCounterInFileOrder() {
    db_->exec(QStringLiteral("UPDATE tb_protesto_numeracao SET ultimo = 0"));
    // The larger number goes in first, so that 7 shows the counter is not pulled back. These two
    // rows have no protocol, which keeps them out of the check on the entered titles below.
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (numero, chave) VALUES (41, 'a'), (7, 'b')"));
    QCOMPARE(scalar(*db_, "SELECT ultimo FROM tb_protesto_numeracao"), QStringLiteral("41"));
    std::vector<TituloRemessa> rows;
    QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("n.txt"), fixture::bytes(tres())), rows, 1));
    EntrarCraRemessa(*db_, rows, {});
    // Title 101 takes 42 and 103 takes 43: the title of office 2 between them uses no number.
    QCOMPARE(scalar(*db_, "SELECT GROUP_CONCAT(numero ORDER BY proc_ds_protocolo) FROM tb_protesto"
                          " WHERE proc_ds_protocolo IS NOT NULL"),
             QStringLiteral("42,43"));
    QCOMPARE(scalar(*db_, "SELECT ultimo FROM tb_protesto_numeracao"), QStringLiteral("43"));
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (chave) VALUES ('c')"));
    QCOMPARE(scalar(*db_, "SELECT numero FROM tb_protesto WHERE chave = 'c'"), QStringLiteral("44"));
    // A number ahead of the counter, which stands at 44, moves it to 50; 45 to 49 are not given
    // out afterwards.
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (numero, chave) VALUES (50, 'd')"));
    QCOMPARE(scalar(*db_, "SELECT ultimo FROM tb_protesto_numeracao"), QStringLiteral("50"));
  }

  // Two desks entering two remittances while a third registers titles one by
  // one: every number once, no gap, each remittance in one block.
  void twoRemittancesAndSingleTitlesAtOnceNumberEachTitleOnce() {
    db_->exec(QStringLiteral("UPDATE tb_protesto_numeracao SET ultimo = 0"));
    constexpr int kPorRemessa = 60, kAvulsos = 20;
    std::vector<std::vector<TituloRemessa>> remessas(2);
    for (int d = 0; d < 2; ++d) {
      fixture::Remessa r;
      for (int i = 0; i < kPorRemessa; ++i) {
        fixture::Titulo t;
        // Protocols 1000 to 1059 and 2000 to 2059: dividing by 1000 later tells which remittance a
        // title came from.
        t.protocolo = 1000 * (d + 1) + i;
        r.titulos << t;
      }
      QVERIFY(ReadCraRemessa(*db_, write(QStringLiteral("r%1.txt").arg(d), fixture::bytes(r)), remessas[size_t(d)], 1));
      QCOMPARE(int(remessas[size_t(d)].size()), kPorRemessa);
    }
    std::atomic<int> failures{0};
    auto desk = [&](int d) {
      DbConnection db;
      db.setParams(ClusterDesks::forDesk(db_->params(), d));
      try {
        // Desks 0 and 1 enter a whole remittance each; desk 2 inserts single titles, each in a
        // unit of its own, so that they can fall before, between or after the two blocks.
        if (d < 2) {
          EntrarCraRemessa(db, remessas[size_t(d)], {});
        } else {
          for (int i = 0; i < kAvulsos; ++i)
            db.executeUnit(QStringLiteral("INSERT INTO tb_protesto (chave) VALUES ('avulso%1')").arg(i));
        }
      } catch (const std::exception&) {
        // An exception that left the thread's function would end the whole program, so it is
        // counted here and checked after the threads have finished.
        ++failures;
      }
    };
    std::vector<std::unique_ptr<QThread>> desks;
    for (int d = 0; d < 3; ++d) desks.emplace_back(QThread::create(desk, d));
    for (auto& t : desks) t->start();
    for (auto& t : desks) QVERIFY(t->wait(120000));
    QCOMPARE(failures.load(), 0);
    const int total = 2 * kPorRemessa + kAvulsos;
    // With 2 * 60 + 20 = 140 titles the text must be "140 140 1 140". As many distinct numbers as
    // rows, from 1 to 140, leave room for neither a repeat nor a gap.
    QCOMPARE(scalar(*db_, "SELECT CONCAT(COUNT(*), ' ', COUNT(DISTINCT numero), ' ', MIN(numero), ' ', MAX(numero))"
                          " FROM tb_protesto"),
             QStringLiteral("%1 %1 1 %1").arg(total));
    QCOMPARE(scalar(*db_, "SELECT ultimo FROM tb_protesto_numeracao"), QString::number(total));
    // Numbers are known to be distinct by now, so 60 titles spanning exactly 60 numbers are
    // consecutive. The single titles have no protocol and drop out of the condition.
    for (int d = 1; d <= 2; ++d)
      QCOMPARE(scalar(*db_, QStringLiteral("SELECT MAX(numero) - MIN(numero) + 1 FROM tb_protesto"
                                           " WHERE proc_ds_protocolo DIV 1000 = %1")
                                .arg(d)),
               QString::number(kPorRemessa));
  }

  void fuzzCorpusIsReadOrRefused() {
    // Inputs kept for the fuzz target: each is read or refused with an Exception, nothing else.
    const QDir dir(SourceTree::testData("/fuzz_cra_remessa"));
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      const QByteArray valid = fixture::bytes(tres());
      for (const auto& [name, bytes] : {std::pair{"valid", valid}, std::pair{"cut_title", valid.left(3 * 602 + 400)},
                                        std::pair{"bad_date", QByteArray(valid).replace(602 + 458, 1, "X")}}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
      }
    }
    const QStringList files = dir.entryList(QDir::Files);
    // Without this, an empty or misplaced folder would pass the loop with nothing read.
    QVERIFY(files.size() >= 3);
    int read = 0;
    for (const QString& name : files) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::ReadOnly));
      try {
        const QStringList lines = CraRemessaEletronica::Linhas(f.readAll());
        std::vector<TituloRemessa> rows;
        // Titles are converted only for an accepted layout, the order a caller has to keep. An
        // exception of another type is not caught here and fails the test.
        if (CraRemessaEletronica::LayoutAceito(lines)) CraRemessaEletronica::Titulos(lines, 1, QDate(2026, 12, 14), rows);
        // Skipped when a call above throws, so only files read to the end with at least one title
        // count.
        read += rows.empty() ? 0 : 1;
      } catch (const Exception&) {
      }
    }
    QVERIFY(read >= 1);
  }

  void theProtocolLookupUsesItsIndex() {
    // Fills the table from MariaDB's sequence engine. With only a few rows the optimizer may
    // prefer to scan the table, and the plan would say nothing about the index.
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (proc_ds_protocolo, situacao) SELECT seq, 'APONTADO' FROM seq_1_to_5000"));
    // The protocols are quoted with their leading zeros, as the titles hold them, since the form
    // of the values can decide whether the index is usable.
    const DbResult r = db_->query(
        QStringLiteral("EXPLAIN SELECT COUNT(*) FROM tb_protesto WHERE proc_ds_protocolo IN ('0000000101','0000000103')"));
    const int key = r.columnIndex(QStringLiteral("key"));
    QVERIFY2(r.text(0, key).contains(QStringLiteral("ds_protocolo")), qPrintable(r.text(0, key)));
  }
};

QTEST_GUILESS_MAIN(TestCraRemessaEletronica)
#include "tst_CraRemessaEletronica.moc"
