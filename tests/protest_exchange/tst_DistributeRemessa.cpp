// Distribution of a CRA remittance: reading, numbering, the confirmation
// file and the distributed files, and the rows recorded in one transaction.
#include "SourceTree.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FailureOf.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest_exchange/distribution/DistributionNumbering.h"
#include "protest_exchange/distribution/DistributionRemessa.h"

namespace {
const QDate kToday(2026, 12, 10);
// The order of this list is the order of the turns: 01, 02, 03 and then 01 again.
const QStringList kOffices{"01", "02", "03"};

void put(QByteArray& line, int col, const QByteArray& value) { line.replace(col - 1, value.size(), value); }
// Pads with blanks and cuts to exactly w bytes, so a long text cannot run into the next field.
QByteArray left(const QByteArray& v, int w) { return (v + QByteArray(w, ' ')).left(w); }
// Pads with zeros on the left but does not cut: a number with more than w digits would overwrite
// the columns that follow.
QByteArray num(qint64 v, int w) { return QByteArray::number(v).rightJustified(w, '0'); }

// The defaults describe an ordinary title of 100.00. The number and the due date have no usable
// default, and ok() fills them in.
struct Title {
  QByteArray kind = "DMI";
  QByteArray numero;
  QDate due;
  qint64 cents = 10000;
  QByteArray debtor = "JOSE DA SILVA";
  bool falencia = false;
};

QByteArray header(const QByteArray& apres, int count) {
  QByteArray h(600, ' ');
  put(h, 1, "0");
  put(h, 2, apres);
  put(h, 5, left("BANCO DO EXEMPLO S.A.", 40));
  put(h, 45, kToday.toString("ddMMyyyy").toLatin1());
  put(h, 53, "BFOSDTTPR");
  put(h, 62, "000042");
  put(h, 68, num(count, 4));
  put(h, 72, num(count, 4));
  put(h, 90, "043");
  put(h, 597, "0001");
  return h;
}
// seq counts the details from 1, and the record number in column 597 is seq + 1 because the header
// is record 1.
QByteArray detail(const QByteArray& apres, const Title& t, int seq) {
  QByteArray d(600, ' ');
  put(d, 1, "1");
  put(d, 2, apres);
  put(d, 5, left("0001/123456-7", 15));
  put(d, 20, left("CEDENTE COMERCIO LTDA", 45));
  put(d, 65, left("SACADOR INDUSTRIA LTDA", 45));
  put(d, 110, "11222333000181");
  put(d, 124, left("RUA DAS FLORES, 10", 45));
  put(d, 169, "60000100");
  put(d, 177, left("FORTALEZA", 20));
  put(d, 197, "CE");
  // Makes this field predictable: the first title carries NN1, which the test of presenter 074
  // finds in front of the title's number.
  put(d, 199, left("NN" + QByteArray::number(seq), 15));
  put(d, 214, left(t.kind, 3));
  put(d, 217, left(t.numero, 11));
  put(d, 228, QDate(2026, 10, 1).toString("ddMMyyyy").toLatin1());
  // An invalid date turns into an empty string, so nothing is written and the eight columns stay
  // blank. unreadableDetailNamesTheLine depends on this.
  put(d, 236, t.due.toString("ddMMyyyy").toLatin1());
  put(d, 244, "001");
  put(d, 247, num(t.cents, 14));
  put(d, 261, num(t.cents, 14));
  put(d, 295, "M");
  put(d, 296, "N");
  put(d, 298, left(t.debtor, 45));
  put(d, 343, "002");
  // Fourteen digits with leading zeros, which the reader is expected to return as 529.982.247-25.
  put(d, 346, "00052998224725");
  put(d, 371, left("AV CENTRAL 100", 45));
  put(d, 416, "60100200");
  put(d, 424, left("FORTALEZA", 20));
  put(d, 444, "CE");
  put(d, 488, left("CENTRO", 20));
  put(d, 508, num(0, 10));
  if (t.falencia) put(d, 566, "F");
  put(d, 597, num(seq + 1, 4));
  return d;
}
QByteArray trailer(const QByteArray& apres, int count, qint64 saldos) {
  QByteArray r(600, ' ');
  put(r, 1, "9");
  put(r, 2, apres);
  put(r, 5, left("BANCO DO EXEMPLO S.A.", 40));
  put(r, 45, kToday.toString("ddMMyyyy").toLatin1());
  put(r, 53, num(count, 5));
  put(r, 58, num(saldos, 18));
  put(r, 597, num(count + 2, 4));
  return r;
}
// Writes header, details and trailer in that order. The trailer carries the sum of the cents of
// every title, so the file is consistent whatever list is passed.
QString writeRemessa(const QString& dir, const QString& name, const QByteArray& apres, const QList<Title>& titles) {
  QByteArray bytes = header(apres, titles.size()) + "\r\n";
  for (int i = 0; i < titles.size(); ++i) bytes += detail(apres, titles.at(i), i + 1) + "\r\n";
  qint64 saldos = 0;
  for (const Title& t : titles) saldos += t.cents;
  bytes += trailer(apres, titles.size(), saldos) + "\r\n";
  const QString path = QDir(dir).filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
  f.write(bytes);
  return path;
}
// A file that is missing and one that is empty look the same here, so callers that care have to
// check for an empty result.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Stands for the lookup of title kinds. DM is left out on purpose of the fixture: an unknown kind
// gives an empty text and must not stop the reading.
QString especie(const QString& sigla) {
  if (sigla == QLatin1String("DMI")) return QStringLiteral("DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO");
  if (sigla == QLatin1String("CDA")) return QStringLiteral("CERTIDÃO DA DÍVIDA ATIVA");
  return QString();
}
// Due five days before kToday and with a number, so nothing in the title leads to a refusal.
Title ok(const QByteArray& n) {
  Title t;
  t.numero = n;
  t.due = kToday.addDays(-5);
  return t;
}
// The small fixture: every kind of title once.
QList<Title> smallFixture() {
  // By position: 0 is ordinary, 1 a CDA, 2 due tomorrow, 3 without a number, 4 a DM marked for
  // falencia and 5 ordinary. The tests address the titles by these positions, so a new one belongs
  // at the end.
  Title cda = ok("CDA-1");
  cda.kind = "CDA";
  Title tomorrow = ok("T-2");
  tomorrow.due = kToday.addDays(1);
  Title noNumber = ok("");
  Title dm = ok("DM-4");
  dm.kind = "DM";
  dm.falencia = true;
  return {ok("A-1"), cda, tomorrow, noNumber, dm, ok("A-6")};
}
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.text(0, 0) : QString();
}
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }
QString golden(const QString& name) { return SourceTree::testData("/distribuicao/") + name; }
// With LEDRANO_WRITE_GOLDEN set, the result is first stored as the golden file and then compared
// with itself, so such a run renews the files and proves nothing about them.
void compareGolden(const QString& path, const QString& name) {
  const QByteArray got = readAll(path);
  if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
    QDir().mkpath(QFileInfo(golden(name)).absolutePath());
    QFile f(golden(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(got);
  }
  const QByteArray want = readAll(golden(name));
  // Fails when the golden file is missing, which would otherwise show up as a puzzling difference.
  // A failure here returns from this helper, not from the test that called it.
  QVERIFY2(!want.isEmpty(), qPrintable(golden(name)));
  QVERIFY2(got == want, qPrintable(name));
}
}  // namespace

// The tests follow the life of a remittance: read() parses and refuses, number() hands out numbers
// and offices, and confirm() writes the files and the rows. Each starts with an empty table and a
// new folder.
class TestDistributeRemessa : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    // The trigger is dropped here and not by the test that creates it, so it is gone even when
    // that test stops halfway.
    db_->exec(QStringLiteral("delete from tb_pt_distribuicao; drop trigger if exists tst_falha"));
    dir_ = std::make_unique<QTemporaryDir>();
  }

  void readingRefusesAndNumbers() {
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", smallFixture());
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    QCOMPARE(int(r.titles.size()), 6);
    QCOMPARE(r.titles[2].irregularidade, QStringLiteral("01"));
    QCOMPARE(r.titles[3].irregularidade, QStringLiteral("16"));
    r.number(101, 2, kOffices, true);
    QList<qint64> ids;
    QList<int> offices;
    for (const auto& t : r.titles) {
      ids << t.procId;
      offices << t.office;
    }
    // Starting at 101 and office 02, the accepted titles get 101/02, 102/03, 103/01 and 104/02.
    // The two refused ones keep number 0 and office -1 and take no turn.
    QCOMPARE(ids, (QList<qint64>{101, 102, 0, 0, 103, 104}));
    QCOMPARE(offices, (QList<int>{2, 3, -1, -1, 1, 2}));
    const RemessaTitle& a = r.titles[0];
    QCOMPARE(a.value("tit_especie"), QStringLiteral("DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO"));
    QCOMPARE(a.value("dev_cpf_cnpj"), QStringLiteral("529.982.247-25"));
    QCOMPARE(a.value("sac_cpf_cnpj"), QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(a.value("dev_cep"), QStringLiteral("60.100-200"));
    QCOMPARE(a.value("tit_endosso"), QStringLiteral("MANDATO"));
    QCOMPARE(a.value("tit_aceite"), QStringLiteral("NÃO"));
    QCOMPARE(a.value("tit_vr_total"), QStringLiteral("100.00"));
    QCOMPARE(a.value("proc_remessa"), QStringLiteral("000042"));
    // The lookup knows no DM, so the description is empty although the title itself is accepted.
    QCOMPARE(r.titles[4].value("tit_especie"), QString());
    QVERIFY(r.titles[4].value("tit_motivo").contains(QStringLiteral("Decreto-Lei  n.º 7.661/1945")));
  }

  void presenter074JoinsNossoNumeroAndNumber() {
    const QString path = writeRemessa(dir_->path(), "B0741012.261", "074", {ok("77")});
    const DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    // The NN1 written by detail() followed by the number 77.
    QCOMPARE(r.titles[0].value("tit_numero"), QStringLiteral("NN177"));
  }

  void unreadableDetailNamesTheLine() {
    Title t = ok("X");
    t.due = QDate();  // blank due date
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", {ok("A"), t});
    const QString msg = failureOf([&] { DistributionRemessa::read(path, kToday, especie); });
    // The blank date is in the second detail, the third line of the file, so the message's 2 does
    // not count the header from 1. The 236 is the column where the due date starts.
    QVERIFY2(msg.contains(QStringLiteral("Linha 2")) && msg.contains(QStringLiteral("236")), qPrintable(msg));
  }

  void anOfficeOutsideTheListIsAClearMessage() {
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", {ok("A")});
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    // The office arrives as the number 7 and must appear in the message as 07, in the form that
    // the list uses.
    const QString msg = failureOf([&] { r.number(1, 7, kOffices, false); });
    QVERIFY2(msg.contains(QStringLiteral("07")) && msg.contains(QStringLiteral("01, 02, 03")), qPrintable(msg));
  }

  // The small fixture byte for byte: refusals, a CDA without fee, a title
  // refused in the window after numbering, and one accepted in the window.
  void confirmationAndDistributedFilesMatchTheGoldenFiles() {
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", smallFixture());
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    r.number(101, 2, kOffices, false);
    // Refused after it was given 104. That number is not handed to another title, so the recorded
    // rows skip from 103 to 105.
    r.titles[5].irregularidade = QStringLiteral("52 - Título apresentado em duplicidade");
    // This title was refused on reading and has no number yet. confirm() gives it 105, one after
    // the highest handed out, and office 03, the turn after 02.
    r.titles[3].irregularidade.clear();  // accepted in the window, numbered after the others
    // The fee is 1234 cents. The rows below show it as 12.34, except for the CDA, which is
    // recorded with 0.00.
    const QStringList written = r.confirm(*db_, 1234, kToday);
    QCOMPARE(filesIn(dir_->path()),
             (QStringList{"01-C2371012.261", "02-C2371012.261", "03-C2371012.261", "B2371012.261", "C2371012.261"}));
    // One confirmation and three office files; the remittance itself is not among the written
    // ones.
    QCOMPARE(written.size(), 4);
    compareGolden(QDir(dir_->path()).filePath("C2371012.261"), "C2371012.261");
    for (const char* o : {"01", "02", "03"}) {
      const QString name = QString::fromLatin1(o) + "-C2371012.261";
      compareGolden(QDir(dir_->path()).filePath(name), name);
    }
    // Rows: 101 (02), 102 CDA (03), 103 (01), 105 late (the number after 104, office after 02).
    QCOMPARE(scalar(*db_, "select group_concat(concat(id, ':', proc_ds_zadodovu, ':', proc_ds_vrsvalor, ':', "
                          "tit_especie_sigla) order by id) from tb_pt_distribuicao"),
             QStringLiteral("101:2:12.34:DMI,102:3:0.00:CDA,103:1:12.34:DM,105:3:12.34:DMI"));
    // concat_ws skips nulls, so the bar at the start of the expected text shows that
    // proc_protocolo is an empty string and not null.
    QCOMPARE(scalar(*db_, "select concat_ws('|', proc_protocolo, proc_status, proc_ds_data, proc_ds_eletronico, "
                          "proc_remessa, proc_remessa_arquivo, apres_cpf_cnpj, apres_nome, tit_especie, "
                          "tit_dtvencimento, tit_vr_total, dev_cpf_cnpj, sac_cep) from tb_pt_distribuicao where id = 101"),
             QStringLiteral("|0|2026-12-10|1|000042|B2371012.261|237|BANCO DO EXEMPLO S.A.|DUPLICATA DE VENDA "
                            "MERCANTIL POR INDICAÇÃO|2026-12-05|100|529.982.247-25|60.000-100"));
    QCOMPARE(scalar(*db_, "select tit_especie from tb_pt_distribuicao where id = 103"), QString());
  }

  // 1,000 titles for three offices, end to end.
  void aThousandTitlesForThreeOffices() {
    QList<Title> titles;
    for (int i = 0; i < 1000; ++i) {
      Title t = ok("N" + QByteArray::number(i));
      if (i % 97 == 5) t.due = kToday.addDays(3);
      if (i % 101 == 7) t.numero.clear();
      // Every title has a different amount, from 1000 to 37963 cents, so a title placed in the
      // wrong file also changes that file's bytes.
      t.cents = 1000 + i * 37;
      titles << t;
    }
    // The highest number is 500 at office 1, so the proposal must be 501 at office 02.
    db_->exec("insert into tb_pt_distribuicao (id, proc_ds_zadodovu) values (500, 1)");
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", titles);
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    const DistributionProposal p = DistributionNumbering::proposeRemessa(*db_, kOffices);
    QCOMPARE(p.id, qint64(501));
    QCOMPARE(p.office, QStringLiteral("02"));
    r.number(p.id, p.office.toInt(), kOffices, true, p.id);
    r.confirm(*db_, 450, kToday);
    int refused = 0;
    for (const auto& t : r.titles) refused += t.accepted() ? 0 : 1;
    QCOMPARE(refused, 21);
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao where proc_ds_eletronico = 1"),
             QString::number(1000 - refused));
    const DbResult rows = db_->query("select id, proc_ds_zadodovu from tb_pt_distribuicao where id > 500 order by id");
    for (int i = 0; i < rows.rowCount(); ++i) {
      // The refused titles leave no gaps. The offices start at 02: for i = 0, 1, 2 the next line's
      // formula gives 2, 3, 1.
      QCOMPARE(rows.text(i, 0).toInt(), 501 + i);
      QCOMPARE(rows.text(i, 1).toInt(), (i + 1) % 3 + 1);
    }
    // The confirmation answers every title; each office file carries its own.
    const QList<QByteArray> conf = readAll(QDir(dir_->path()).filePath("C2371012.261")).split('\n');
    QCOMPARE(conf.size(), 1003);  // header, 1,000 details, trailer, and the end of the last line
    int perOffice = 0;
    for (const char* o : {"01", "02", "03"}) {
      const QByteArray bytes = readAll(QDir(dir_->path()).filePath(QString::fromLatin1(o) + "-C2371012.261"));
      const QList<QByteArray> lines = bytes.split('\n');
      // Takes off the header, the trailer and the empty piece that split leaves after the last
      // line break.
      perOffice += lines.size() - 3;
      // Starts after the header and stops before the trailer and that empty piece. Bytes 445 and
      // 446, columns 446 and 447, hold the office.
      for (int i = 1; i + 2 < lines.size(); ++i) QCOMPARE(lines.at(i).mid(445, 2), QByteArray(o));
    }
    QCOMPARE(perOffice, 1000 - refused);
    // The four files against the digests of their golden copies.
    QByteArray digests;
    // One line per file with its name and SHA-256, so the golden copy is a few lines of text in
    // place of four large files.
    for (const char* n : {"C2371012.261", "01-C2371012.261", "02-C2371012.261", "03-C2371012.261"})
      digests += QByteArray(n) + ' ' +
                 QCryptographicHash::hash(readAll(QDir(dir_->path()).filePath(QString::fromLatin1(n))),
                                          QCryptographicHash::Sha256)
                     .toHex() +
                 '\n';
    const QString digestFile = QDir(dir_->path()).filePath("mil.sha256");
    QFile out(digestFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(digests);
    // Closed here so that the digests are on disk before compareGolden opens the file again.
    out.close();
    compareGolden(digestFile, "mil.sha256");
  }

  // A failure in the last insert: no row, and no file, temporary or final.
  void aFailureInTheLastInsertLeavesNoRowAndNoFile() {
    // The four accepted titles get 101 to 104, so the trigger lets three inserts through before it
    // fails. An empty table afterwards shows that those three were rolled back.
    db_->exec("create trigger tst_falha before insert on tb_pt_distribuicao for each row "
              "begin if new.id = 104 then signal sqlstate '45000' set message_text = 'falha'; end if; end");
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", smallFixture());
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    r.number(101, 2, kOffices, false);
    QVERIFY(failureOf([&] { r.confirm(*db_, 1234, kToday); }).contains(QStringLiteral("falha")));
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao"), QStringLiteral("0"));
    // The remittance alone is left: neither the confirmation nor an office file remains from the
    // failed attempt.
    QCOMPARE(filesIn(dir_->path()), QStringList{"B2371012.261"});
    // The titles keep their numbers for another try.
    QCOMPARE(r.titles[5].procId, qint64(104));
  }

  // Another desk took numbers between reading and confirming.
  void theConfirmationFollowsTheRegisterWhenAnotherDeskDistributed() {
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", {ok("A"), ok("B")});
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    const DistributionProposal p = DistributionNumbering::proposeRemessa(*db_, kOffices);
    // The proposed number is passed along as the last argument, which marks the numbering as a
    // proposal that confirm() may move.
    r.number(p.id, p.office.toInt(), kOffices, true, p.id);
    // Takes numbers 1 and 2 after the proposal was made. The two titles must move to 3 and 4, and
    // the offices follow the new last row, giving 03 and then 01.
    db_->exec("insert into tb_pt_distribuicao (id, proc_ds_zadodovu) values (1, 1), (2, 2)");
    r.confirm(*db_, 0, kToday);
    QCOMPARE(scalar(*db_, "select group_concat(concat(id, ':', proc_ds_zadodovu) order by id) from tb_pt_distribuicao"),
             QStringLiteral("1:1,2:2,3:3,4:1"));
    // A number the clerk chose that is taken: nothing is written.
    DistributionRemessa again = DistributionRemessa::read(path, kToday, especie);
    // Number 4 now belongs to the second title above. As a number chosen by hand it is not moved,
    // and confirm() has to fail.
    again.number(4, 1, kOffices, false);
    QVERIFY(!failureOf([&] { again.confirm(*db_, 0, kToday); }).isEmpty());
    QCOMPARE(scalar(*db_, "select count(*) from tb_pt_distribuicao"), QStringLiteral("4"));
  }

  void officeFilesOfOneOfficeAndOfAnOfficeWhoseTitleWasRefused() {
    const QString path = writeRemessa(dir_->path(), "B2371012.261", "237", {ok("A"), ok("B")});
    DistributionRemessa r = DistributionRemessa::read(path, kToday, especie);
    // With a single office both titles go to it, so the result is the confirmation and one office
    // file.
    r.number(1, 1, QStringList{"01"}, false);
    auto files = r.outputFiles(0, kToday);
    QCOMPARE(int(files.size()), 2);
    QCOMPARE(files[1].name, QStringLiteral("01-C2371012.261"));
    // Numbering gives the titles offices 01 and 02. The second is refused afterwards, yet office
    // 02 still gets its file, without details. Office 03 had no title and gets none.
    r.number(1, 1, kOffices, false);
    r.titles[1].irregularidade = QStringLiteral("03");
    files = r.outputFiles(0, kToday);
    QCOMPARE(int(files.size()), 3);
    QCOMPARE(files[2].name, QStringLiteral("02-C2371012.261"));
    QCOMPARE(files[2].bytes.count('\n'), 2);  // header and trailer alone
  }

  void theFeeComesFromTheCatalogue_data() {
    QTest::addColumn<QString>("cadpdsnum");
    QTest::addColumn<qint64>("cents");
    // In cents: 10.00, 0.50 and 2.00, plus 5%, 5% and 10% of the 10.00, make 1450, and twice that
    // is 2900. The 99.00 of the expired row and of the SP row must not enter.
    QTest::newRow("counted") << "3" << qint64(2 * (1000 + 50 + 200 + 50 + 50 + 100));
    // The catalogue is the same as in the first case, so a zero here, as with the empty value
    // below, comes from the setting alone.
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
  }
  void theFeeComesFromTheCatalogue() {
    QFETCH(QString, cadpdsnum);
    QFETCH(qint64, cents);
    // Runs again for each data row, so what the previous one inserted has to go first.
    db_->exec("delete from caixa_atos; delete from sistema_cadastro where codigo = 'CADPDSNUM'");
    db_->exec("insert into caixa_atos (data_inicial, data_final, uf, codigo, referencia, valor_emolumento, "
              "valor_fermoju, valor_ferc, aliquota_faadep, aliquota_iss, aliquota_frmmp) values "
              "(curdate() - interval 1 day, curdate() + interval 1 day, 'CE', 1, 'DSTPRT', 10, 0.5, 2, 0.05, 0.05, 0.10),"
              "(curdate() - interval 1 day, curdate() + interval 1 day, 'CE', 2, 'XX5023', 10, 0.5, 2, 0.05, 0.05, 0.10),"
              "(curdate() - interval 9 day, curdate() - interval 2 day, 'CE', 3, 'DSTPRT', 99, 0, 0, 0, 0, 0),"
              "(curdate() - interval 1 day, curdate() + interval 1 day, 'SP', 4, 'DSTPRT', 99, 0, 0, 0, 0, 0)");
    db_->exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('CADPDSNUM', %1)").arg(db_->quote(cadpdsnum)));
    QCOMPARE(DistributionFeeCents(*db_), cents);
  }
};

// Starts a QCoreApplication, which is enough because nothing here uses a widget, so no display is
// needed.
QTEST_GUILESS_MAIN(TestDistributeRemessa)
#include "tst_DistributeRemessa.moc"
