// Seal requests of attendances against the real tables, on attendances the
// desk saved: the listing by number or by dates and client, its pages past
// 100, what each attendance costs, the acts with their totals, the grouping
// of seals into images with their file names (the earlier set replaced), and
// seals bound to acts through the stock's reservation (two processes at
// once, a cleared seal free again unless its attendance is finished or its
// image written, a failed write leaving everything as it was).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "FailureOf.h"
#include "TestDatabase.h"
#include "support/SealProgramDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "core/db/SqlParams.h"
#include "seal_program/data/DModule.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/requests/AttendanceActs.h"
#include "seal_program/requests/AttendanceListing.h"
#include "seal_program/requests/SealBinding.h"
#include "core/kernel/NumberText.h"

using namespace SealProgram;

namespace {
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() ? r.text(0, 0) : QString();
}
QString seal(int n, const QString& code = QStringLiteral("A1A1")) {
  return QStringLiteral("AAA%1-%2").arg(n, 6, 10, QLatin1Char('0')).arg(code);
}
DbParams workerParams() {
  DbParams p = TestDatabase::serverParams();
  p.database = TestDatabase::schemaName();
  return TestDatabase::programParams(p);
}

// A seal program in a process of its own: "bind TIPO ATENDIMENTO" binds a
// free seal of the type to each act line of the attendance, choosing among
// the first few the picker offers, as a clerk would.
int runWorker(const QStringList& args) {
  DbConnection db(QStringLiteral("worker"));
  db.setParams(workerParams());
  db.open();
  db.exec(QStringLiteral("set sql_mode=\"\""));
  const int tipo = args.value(1).toInt(), atendimento = args.value(2).toInt();
  const SealHolder h = SealProgramHolder(QStringLiteral("desk%1").arg(atendimento));
  const DbResult lines =
      db.query(QStringLiteral("select id from caixa_mov_itens where indice = %1 order by id").arg(atendimento));
  int bound = 0, misses = 0;
  for (int i = 0; i < lines.rowCount(); ++i) {
    for (;;) {
      const QStringList free = FreeSeals(db, tipo, QString());
      if (free.isEmpty()) return 4;
      const QString s = free[int(QRandomGenerator::global()->bounded(qMin<qsizetype>(3, free.size())))];
      try {
        BindSeal(db, {lines.text(i, 0).toInt(), tipo, s, QDate(2026, 12, 16)}, h);
        ++bound;
        break;
      } catch (const EDatabaseError&) {
        throw;
      } catch (const Exception&) {
        // The other desk took it a moment before.
        if (++misses > 5000) return 3;
      }
    }
  }
  std::printf("BOUND %d\n", bound);
  return 0;
}
}  // namespace

class tst_SealRequests : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  DbConnection db_{QStringLiteral("admin")};

  void exec(const QString& sql) { db_.exec(sql); }
  TDModule& dm() { return TDModule::GetInstance(); }
  DbConnection& program() {
    dm().OnLineDB();
    return dm().FDConnection1();
  }
  struct Saved {
    int id = 0;
    QString numero;
    std::vector<Attendance::Line> lines;  // with their ids
  };
  // An attendance as the desk stores it, numbered by the day's counter.
  Saved desk(std::vector<Attendance::Line> lines, const QString& cliente = QStringLiteral("CLIENTE"),
             const QDate& data = QDate(2026, 12, 16)) {
    Attendance::SaveRequest r;
    r.usuarioId = 7;
    r.hoje = data;
    r.header = Attendance::Header{data, cliente, QString(), QString()};
    r.numerar = true;
    const Attendance::SaveResult res = Attendance::save(db_, r, lines);
    return {res.id, res.atendimento, lines};
  }
  static Attendance::Line act(const QString& codigo = QStringLiteral("1001"), const QString& emolumento = QStringLiteral("10")) {
    Attendance::Line l;
    l.codigo = codigo;
    l.descricao = QStringLiteral("ATO ") + codigo;
    l.valor[Attendance::Emolumento] = *Money::parseDecimal(emolumento);
    return l;
  }
  static std::vector<Attendance::Line> acts(int n) { return std::vector<Attendance::Line>(size_t(n), act()); }
  // Binds the seal to the line as the seal program does, the seal taken into the stock first.
  void bind(int line, int tipo, const QString& selo, const QDate& data = QDate(2026, 12, 16)) {
    exec(QStringLiteral("insert ignore into caixa_selos_estoque (tipo, selo, data) values (%1, '%2', curdate())").arg(tipo).arg(selo));
    BindSeal(program(), {line, tipo, selo, data}, SealProgramHolder(QStringLiteral("ana")));
  }
  void stock(int tipo, int first, int last) {
    exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) select %1, concat('AAA', lpad(seq, 6, '0'), '-A1A1'),"
                        " curdate() from seq_%2_to_%3")
             .arg(tipo)
             .arg(first)
             .arg(last));
  }
  QStringList numbers(const std::vector<AttendanceRow>& rows) {
    QStringList out;
    for (const AttendanceRow& r : rows) out << r.atendimento;
    return out;
  }
  void clear() {
    exec(QStringLiteral("delete from caixa_selos_estoque; delete from caixa_selos_utilizados; delete from caixa_mov_itens;"
                        " delete from caixa_mov_atendimento; delete from caixa_atos; delete from db_selos_impressos"));
  }
  static QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

 private slots:
  void initTestCase() {
    db_.setParams(SealProgramDatabase::start(dir_.path()));
  }
  void cleanupTestCase() {
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(QString());
    TestDatabase::dropSchema();
  }
  void init() { clear(); }

  void attendancesAreListedByNumberOrByDatesAndClient_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QDate>("inicial");
    QTest::addColumn<QDate>("final");
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QStringList>("listed");
    const QDate d10(2026, 12, 10), d12(2026, 12, 12), d16(2026, 12, 16);
    QTest::newRow("the number, whatever the dates") << "A3" << d16 << d16 << "SIL" << QStringList{"A3"};
    QTest::newRow("a number that exists not") << "A9" << d10 << d16 << "" << QStringList{};
    QTest::newRow("both ends of the range") << "" << d10 << d12 << "" << QStringList{"A1", "A2", "A3", "A4"};
    QTest::newRow("one day, the last second included") << "" << d12 << d12 << "" << QStringList{"A3", "A4"};
    QTest::newRow("names beginning with the text") << "" << d10 << d16 << "SIL" << QStringList{"A1", "A3"};
    QTest::newRow("percent signs: names containing it") << "" << d10 << d16 << "%SIL%" << QStringList{"A1", "A3", "A5"};
    QTest::newRow("a quote is a letter, not SQL") << "" << d10 << d16 << "D'AV" << QStringList{"A6"};
    QTest::newRow("blank client: every client") << "" << d16 << d16 << "   " << QStringList{"A5", "A6"};
  }
  void attendancesAreListedByNumberOrByDatesAndClient() {
    QFETCH(QString, numero);
    QFETCH(QDate, inicial);
    QFETCH(QDate, final);
    QFETCH(QString, cliente);
    QFETCH(QStringList, listed);
    const struct {
      const char* label;
      const char* cliente;
      QDate data;
    } made[] = {{"A1", "SILVA JOSE", {2026, 12, 10}},  {"A2", "ANA SOUZA", {2026, 12, 11}},
                {"A3", "SILVEIRA MARIA", {2026, 12, 12}}, {"A4", "PEDRO", {2026, 12, 12}},
                {"A5", "JOAO SILVA", {2026, 12, 16}},     {"A6", "D'AVILA", {2026, 12, 16}},
                {"A7", "SILVA ANTES", {2026, 12, 9}}};
    QHash<QString, QString> label;
    for (const auto& m : made) {
      const Saved a = desk({act()}, QString::fromUtf8(m.cliente), m.data);
      label.insert(a.numero, QString::fromLatin1(m.label));
      // Attendances kept from an older desk carry the time of day.
      if (QByteArray(m.label) == "A3" || QByteArray(m.label) == "A7")
        exec(QStringLiteral("update caixa_mov_atendimento set data = data + interval 86399 second where id = %1").arg(a.id));
    }
    const QString typed = numero.isEmpty() ? numero : label.key(numero, QStringLiteral("999999999999"));
    AttendanceListing listing(dm(), {typed, inicial, final, cliente});
    QStringList got;
    for (const QString& n : numbers(listing.First())) got << label.value(n);
    got.sort();
    QCOMPARE(got, listed);
    QCOMPARE(listing.Count(), int(listed.size()));
  }

  // What the desk stored is what the seal program shows: the attendance is
  // pending (the desk writes no state) and costs what the desk totals, its
  // discount and legal deductions taken off.
  void anAttendanceSavedByTheDeskListsAsPendingAtItsCost_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("valor");
    QTest::newRow("as charged") << 0 << int(Attendance::DiscountKind::Office) << "R$ 142,44";
    QTest::newRow("15 % off") << 15 << int(Attendance::DiscountKind::Office) << "R$ 124,36";
    QTest::newRow("legal deduction of the emolument") << 50 << int(Attendance::DiscountKind::LegalEmolumento) << "R$ 82,17";
  }
  void anAttendanceSavedByTheDeskListsAsPendingAtItsCost() {
    QFETCH(int, percent);
    QFETCH(int, kind);
    QFETCH(QString, valor);
    std::vector<Attendance::Line> lines{act(QStringLiteral("1001"), QStringLiteral("120.53")),
                                        act(QStringLiteral("1002"), QStringLiteral("0"))};
    lines[0].valor[Attendance::Fermoju] = *Money::parseDecimal(QStringLiteral("12.05"));
    lines[1].valor[Attendance::Iss] = *Money::parseDecimal(QStringLiteral("9.86"));
    if (percent)
      for (Attendance::Line& l : lines) Attendance::applyDiscount(l, Attendance::DiscountKind(kind), percent);
    const Saved a = desk(lines);
    QCOMPARE(FormatMoney(Attendance::sum(lines)), valor);
    AttendanceListing listing(dm(), {a.numero, {}, {}, {}});
    const std::vector<AttendanceRow> rows = listing.First();
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0].situacao, 0);
    QCOMPARE(SituacaoCaption(rows[0].situacao), QStringLiteral("PENDENTE"));
    QCOMPARE(FormatMoney(rows[0].valorTotal), valor);
    // Finished, it lists as such.
    FinishAttendance(dm(), a.id);
    QCOMPARE(SituacaoCaption(AttendanceListing(dm(), {a.numero, {}, {}, {}}).First().front().situacao),
             QStringLiteral("FINALIZADO"));
  }

  // 150 attendances in the range: pages of 100 and 50 with the count of
  // all, the totals of their acts, and the date index behind every page.
  void aListingPastOneHundredIsReadInPagesWithItsCount() {
    // The first: two acts of 11.50 and 7.25, after a discount of 1.00 and a
    // legal deduction of 1.00.
    std::vector<Attendance::Line> first2{act(QStringLiteral("1001"), QStringLiteral("10")),
                                         act(QStringLiteral("1002"), QStringLiteral("7.25"))};
    first2[0].valor[Attendance::Fermoju] = Money::fromUnits(25000);
    first2[0].desc = Money::fromInteger(1);
    first2[1].valor[Attendance::Iss] = Money::fromInteger(1);
    first2[1].dlegal[Attendance::Iss] = Money::fromInteger(1);
    const QString n1 = desk(first2, QStringLiteral("SILVA 1")).numero;
    for (int i = 2; i <= 150; ++i) desk({}, QStringLiteral("SILVA %1").arg(i));
    const QString fora = desk({}, QStringLiteral("SILVA"), QDate(2026, 12, 17)).numero;
    AttendanceListing listing(dm(), {QString(), QDate(2026, 12, 16), QDate(2026, 12, 16), QStringLiteral("SIL")});
    const std::vector<AttendanceRow> first = listing.First();
    QCOMPARE(int(first.size()), 100);
    QCOMPARE(listing.Count(), 150);
    QCOMPARE(listing.Pages(), 2);
    QVERIFY(listing.HasNext());
    const std::vector<AttendanceRow> second = listing.Next();
    QCOMPARE(int(second.size()), 50);
    QVERIFY(!listing.HasNext());
    QVERIFY(listing.Next().empty());
    QStringList all = numbers(first) + numbers(second);
    all.removeDuplicates();
    QCOMPARE(all.size(), 150);
    QVERIFY(!all.contains(fora));
    // In date order, across the pages.
    QVERIFY(first.back().data <= second.front().data);
    QCOMPARE(numbers(listing.Previous()), numbers(first));
    QVERIFY(!listing.HasPrevious());
    for (const auto* page : {&first, &second})
      for (const AttendanceRow& r : *page) QCOMPARE(r.valorTotal, r.atendimento == n1 ? Money::fromUnits(187500) : Money());
    // The page after a row is served by the date index, not a scan, in an
    // office with years of attendances.
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente) select concat('V', seq),"
                        " '2020-01-01' + interval seq hour, 'SILVA VELHO' from seq_1_to_20000"));
    exec(QStringLiteral("analyze table caixa_mov_atendimento"));
    TParams params;
    const QString where = listing.Condition(params);
    QString sql = QStringLiteral("explain select id from caixa_mov_atendimento where ") + where +
                  QStringLiteral(" and (caixa_mov_atendimento.data > :d or (caixa_mov_atendimento.data = :d and caixa_mov_atendimento.id > 5))"
                                 " order by caixa_mov_atendimento.data, caixa_mov_atendimento.id limit 101");
    params.insert(QStringLiteral("d"), QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    sql = SqlParams::bind(sql, params, db_);
    const DbResult plan = db_.query(sql);
    QCOMPARE(plan.text(0, plan.columnIndex(u"key")), QStringLiteral("ix_caixa_mov_atendimento_data"));
    QVERIFY(!plan.text(0, plan.columnIndex(u"Extra")).contains(QStringLiteral("filesort")));
  }

  void actsCarryTheirTotalsDatesAndBoundSealType() {
    std::vector<Attendance::Line> lines{act(QStringLiteral("1001"), QStringLiteral("100")), act(QStringLiteral("2001")),
                                        act(QStringLiteral("3001"), QStringLiteral("0"))};
    Attendance::Line& l = lines[0];
    l.aux = 2;
    l.doc = Money::fromInteger(1500);
    l.valor = {Money::fromInteger(100), Money::fromInteger(10), Money::fromInteger(5),
               Money::fromInteger(4),   Money::fromInteger(3),  Money::fromInteger(2)};
    l.dlegal[Attendance::Emolumento] = Money::fromInteger(20);
    l.dlegal[Attendance::Iss] = Money::fromInteger(1);
    l.desc = Money::fromInteger(50);
    const Saved a = desk(lines);
    const int id = a.id;
    bind(a.lines[0].id, 7, seal(1), QDate(2026, 12, 1));
    // An empty date as an older desk wrote it.
    exec(QStringLiteral("update caixa_mov_itens set execucao_data = '1899-12-30 00:00:00' where id = %1").arg(a.lines[1].id));
    const QDate today(2026, 12, 17);
    const std::vector<ActRow> rows = LoadActRows(id, today);
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(rows[0].codigo, 1001);
    QCOMPARE(rows[0].qtde_auxiliar, 2);
    QCOMPARE(rows[0].valorTotal, Money::fromInteger(103));
    QCOMPARE(rows[0].ato_data, QDate(2026, 12, 1));
    QCOMPARE(rows[0].ato_selo_tipo, 7);
    QCOMPARE(rows[0].ato_selo_numero, seal(1));
    QCOMPARE(rows[0].selo, Money::fromInteger(5));
    QVERIFY(rows[0].checked);
    QCOMPARE(rows[1].ato_data, today);
    QCOMPARE(rows[1].ato_selo_tipo, 0);
    QCOMPARE(rows[2].ato_data, today);
    QCOMPARE(SelosJaSelecionados(rows, 7), QStringLiteral("'%1'").arg(seal(1)));
  }

  void theSealTypeComesFromTheCatalogueRowValidToday() {
    exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, codigo, selo) values"
                        " ('2025-01-01', '2025-12-31', 1001, 6), ('2026-01-01', '2026-12-31', 1001, 5)"));
    QCOMPARE(SealTypeOfAct(1001, QDate(2026, 12, 16)), 5);
    QCOMPARE(SealTypeOfAct(1001, QDate(2025, 3, 1)), 6);
    QCOMPARE(failureOf([] { SealTypeOfAct(1001, QDate(2027, 1, 1)); }),
             QStringLiteral("O ato 001001 não tem tabela de emolumentos em vigor em 01/01/2027."));
  }

  // The grouping walk, end to end: acts with their bound seals read from the
  // tables, ticked or not, give these files in the attendance's folder.
  void sealsAreGroupedIntoImagesNamedAfterTheirSeals_data() {
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<QStringList>("files");
    const QList<bool> all5{true, true, true, true, true};
    QTest::newRow("five of type 5: four and one")
        << QList<int>{5, 5, 5, 5, 5} << all5
        << QStringList{"05-AAA000001-A1A1-AAA000004-A1A1.BMP", "05-AAA000005-A1A1.BMP"};
    QTest::newRow("two of type 4: one each")
        << QList<int>{4, 4} << QList<bool>{true, true}
        << QStringList{"04-AAA000001-A1A1.BMP", "04-AAA000002-A1A1.BMP"};
    QTest::newRow("types 5, 6, 5: three")
        << QList<int>{5, 6, 5} << QList<bool>{true, true, true}
        << QStringList{"05-AAA000001-A1A1.BMP", "06-AAA000002-A1A1.BMP", "05-AAA000003-A1A1.BMP"};
    QTest::newRow("type 2 only in the fee image")
        << QList<int>{2, 5, 2} << QList<bool>{true, true, true} << QStringList{"05-AAA000002-A1A1.BMP"};
    QTest::newRow("unchecked rows in none, also the last")
        << QList<int>{5, 5, 5, 5} << QList<bool>{true, false, true, false}
        << QStringList{"05-AAA000001-A1A1-AAA000003-A1A1.BMP"};
    QTest::newRow("a row without a seal adds none")
        << QList<int>{5, 0, 5} << QList<bool>{true, true, true}
        << QStringList{"05-AAA000001-A1A1.BMP", "05-AAA000003-A1A1.BMP"};
  }
  void sealsAreGroupedIntoImagesNamedAfterTheirSeals() {
    QFETCH(QList<int>, types);
    QFETCH(QList<bool>, checked);
    QFETCH(QStringList, files);
    std::vector<Attendance::Line> lines;
    for (int i = 0; i < types.size(); ++i) lines.push_back(act(QString::number(1000 + i)));
    const Saved a = desk(lines);
    for (int i = 0; i < types.size(); ++i)
      if (types[i]) bind(a.lines[size_t(i)].id, types[i], seal(i + 1));
    std::vector<ActRow> rows = LoadActRows(a.id, QDate::currentDate());
    QCOMPARE(int(rows.size()), int(types.size()));
    for (int i = 0; i < types.size(); ++i) rows[size_t(i)].checked = checked[i];
    QTemporaryDir out;
    const QStringList written = GenerateImages(program(), out.path(), a.numero, rows, QStringLiteral("ana"));
    QStringList expected = files;
    expected << QStringLiteral("Custas.BMP");
    expected.sort();
    QCOMPARE(folderEntries(QDir(out.path()).filePath(a.numero)), expected);
    QCOMPARE(written.size(), expected.size());
  }

  // Images written again after a seal changed: the folder holds exactly the
  // new set (and the clerk's own files); a set that cannot be made whole
  // leaves the earlier one.
  void imagesWrittenAgainReplaceTheEarlierSet() {
    const Saved a = desk(acts(3));
    bind(a.lines[0].id, 5, seal(1));
    QTemporaryDir out;
    const QString folder = QDir(out.path()).filePath(a.numero);
    GenerateImages(program(), out.path(), a.numero, LoadActRows(a.id, QDate::currentDate()), QStringLiteral("ana"));
    const QStringList first{"05-AAA000001-A1A1.BMP", "Custas.BMP"};
    QCOMPARE(folderEntries(folder), first);
    for (const char* own : {"nota.txt", "05-rascunho.BMP"}) {
      QFile f(QDir(folder).filePath(QString::fromLatin1(own)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QByteArray firstCustas = fileBytes(QDir(folder).filePath(QStringLiteral("Custas.BMP")));
    bind(a.lines[1].id, 5, seal(2));
    bind(a.lines[2].id, 5, seal(3));
    const std::vector<ActRow> rows = LoadActRows(a.id, QDate::currentDate());

    // The third act's seal is cleared elsewhere while the dialog shows it:
    // nothing is recorded and the folder keeps the set it had.
    BindSeal(program(), {a.lines[2].id, 5, QString(), QDate(2026, 12, 16)}, SealProgramHolder(QStringLiteral("beto")));
    QVERIFY(failureOf([&] { GenerateImages(program(), out.path(), a.numero, rows, QStringLiteral("ana")); })
                .contains(QStringLiteral("não está mais no seu ato")));
    QCOMPARE(scalar(db_, "select group_concat(selo) from db_selos_impressos"), seal(1));
    QCOMPARE(folderEntries(folder), (QStringList{"05-AAA000001-A1A1.BMP", "05-rascunho.BMP", "Custas.BMP", "nota.txt"}));
    QCOMPARE(fileBytes(QDir(folder).filePath(QStringLiteral("Custas.BMP"))), firstCustas);

    bind(a.lines[2].id, 5, seal(4));
    GenerateImages(program(), out.path(), a.numero, LoadActRows(a.id, QDate::currentDate()), QStringLiteral("ana"));
    QCOMPARE(folderEntries(folder),
             (QStringList{"05-AAA000001-A1A1-AAA000004-A1A1.BMP", "05-rascunho.BMP", "Custas.BMP", "nota.txt"}));
  }

  // Every act of an attendance, past the page of 100 a lookup gives, is in
  // the dialog's rows, its seal images and its fee image.
  void anAttendanceOf150ActsGivesImagesOverAllItsActs() {
    std::vector<Attendance::Line> lines = acts(150);
    for (size_t i = 0; i < lines.size(); ++i) lines[i].valor[Attendance::Iss] = Money::fromUnits(qint64(i + 1) * 100);
    const Saved a = desk(lines);
    stock(5, 1, 150);
    const SealHolder h = SealProgramHolder(QStringLiteral("ana"));
    for (int i = 0; i < 150; ++i) BindSeal(program(), {a.lines[size_t(i)].id, 5, seal(i + 1), QDate(2026, 12, 16)}, h);
    const std::vector<ActRow> rows = LoadActRows(a.id, QDate::currentDate());
    QCOMPARE(int(rows.size()), 150);
    QCOMPARE(rows.back().ato_selo_numero, seal(150));
    // 10.00 of emolument on each act, and ISS of 0.01 to 1.50.
    const auto fee = FeeImage(a.numero, rows);
    QCOMPARE(fee->Total(), Money::fromInteger(1500) + Money::fromUnits(150 * 151 / 2 * 100));
    QVERIFY(fee->Text().contains(QStringLiteral("Valor Total: R$ 1.613,25")));
    QTemporaryDir out;
    GenerateImages(program(), out.path(), a.numero, rows, QStringLiteral("ana"));
    const QStringList files = folderEntries(QDir(out.path()).filePath(a.numero));
    QCOMPARE(files.size(), 38 + 1);
    QVERIFY(files.contains(QStringLiteral("05-AAA000149-A1A1-AAA000150-A1A1.BMP")));
    QCOMPARE(scalar(db_, "select count(*) from db_selos_impressos"), QStringLiteral("150"));
  }

  void aFolderThatCannotBeMadeWritesNothing() {
    const Saved a = desk({act()});
    bind(a.lines[0].id, 5, seal(1));
    const std::vector<ActRow> rows = LoadActRows(a.id, QDate::currentDate());
    QTemporaryDir out;
    // A file where the folder should be.
    QFile blocker(QDir(out.path()).filePath(QStringLiteral("C1")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(failureOf([&] { GenerateImages(program(), out.path(), QStringLiteral("C1"), rows, QStringLiteral("ana")); }),
             QStringLiteral("Não foi possível criar os arquivos neste diretório."));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"C1"});
    // A number that would climb out of the chosen folder is refused the same way.
    QCOMPARE(failureOf([&] { GenerateImages(program(), out.path(), QStringLiteral(".."), rows, QStringLiteral("ana")); }),
             QStringLiteral("Não foi possível criar os arquivos neste diretório."));
    // An attendance the desk saved without its number has no folder yet.
    QCOMPARE(failureOf([&] { GenerateImages(program(), out.path(), QString(), rows, QStringLiteral("ana")); }),
             QStringLiteral("O atendimento ainda não tem número: dê-lhe um no caixa (\"Gerar Atend.\" na busca) antes de gerar as imagens."));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"C1"});
    QCOMPARE(scalar(db_, "select count(*) from db_selos_impressos"), QStringLiteral("0"));
  }

  // A bound seal is reserved and used with the line in one transaction; a
  // cleared one is free again for another attendance.
  void aBoundSealIsUsedAndAClearedOneIsFreeForTheOther() {
    stock(5, 1, 3);
    const int la = desk({act()}).lines[0].id, lb = desk({act()}).lines[0].id;
    const SealHolder h = SealProgramHolder(QStringLiteral("ana"));
    QCOMPARE(FreeSeals(program(), 5, QString()), (QStringList{seal(1), seal(2), seal(3)}));
    BindSeal(program(), {la, 5, seal(2), QDate(2026, 12, 15)}, h);
    QCOMPARE(scalar(db_, QStringLiteral("select concat(date(execucao_data), ' ', sd_selo_serie) from caixa_mov_itens where id = %1").arg(la)),
             QStringLiteral("2026-12-15 ") + seal(2));
    QCOMPARE(scalar(db_, QStringLiteral("select concat(caixa_mov_itens_id, ' ', UTILIZADO is not null) from caixa_selos_estoque"
                                        " where selo = '%1'").arg(seal(2))),
             QStringLiteral("%1 1").arg(la));
    QCOMPARE(scalar(db_, QStringLiteral("select concat(saida_local, ' ', saida_numero) from caixa_selos_utilizados where selo = '%1'")
                             .arg(seal(2))),
             QStringLiteral("caixa_mov_itens %1").arg(la));
    // Not offered again, neither here nor to the other attendance; one already chosen is left out too.
    QCOMPARE(FreeSeals(program(), 5, QStringLiteral("'%1'").arg(seal(3))), QStringList{seal(1)});
    QCOMPARE(failureOf([&] { BindSeal(program(), {lb, 5, seal(2), QDate(2026, 12, 15)}, SealProgramHolder("beto")); }),
             QStringLiteral("O selo %1 não está mais disponível: escolha outro.").arg(seal(2)));
    QCOMPARE(scalar(db_, QStringLiteral("select ifnull(sd_selo_serie, '') from caixa_mov_itens where id = %1").arg(lb)), QString());
    // Another seal in its place: the first goes back to the stock.
    BindSeal(program(), {la, 5, seal(3), QDate(2026, 12, 16)}, h);
    QCOMPARE(FreeSeals(program(), 5, QString()), (QStringList{seal(1), seal(2)}));
    // Cleared: free, unrecorded, and the date still set.
    BindSeal(program(), {la, 5, QString(), QDate(2026, 12, 17)}, h);
    QCOMPARE(scalar(db_, QStringLiteral("select concat(date(execucao_data), '|', sd_selo_serie) from caixa_mov_itens where id = %1").arg(la)),
             QStringLiteral("2026-12-17|"));
    QCOMPARE(scalar(db_, "select count(*) from caixa_selos_estoque where UTILIZADO is null and EMPENHO is null"
                         " and caixa_mov_itens_id is null and empenho_sessao is null"),
             QStringLiteral("3"));
    QCOMPARE(scalar(db_, "select count(*) from caixa_selos_utilizados"), QStringLiteral("0"));
    BindSeal(program(), {lb, 5, seal(2), QDate(2026, 12, 15)}, SealProgramHolder("beto"));
    QCOMPARE(scalar(db_, QStringLiteral("select caixa_mov_itens_id from caixa_selos_estoque where selo = '%1'").arg(seal(2))),
             QString::number(lb));
    // The same seal chosen again only changes the date.
    BindSeal(program(), {lb, 5, seal(2), QDate(2026, 12, 1)}, SealProgramHolder("beto"));
    QCOMPARE(scalar(db_, "select count(*) from caixa_selos_utilizados"), QStringLiteral("1"));
    QCOMPARE(scalar(db_, QStringLiteral("select date(execucao_data) from caixa_mov_itens where id = %1").arg(lb)),
             QStringLiteral("2026-12-01"));
    // A seal the court was told of stays used.
    exec(QStringLiteral("update caixa_selos_utilizados set remessa_numero = 7"));
    QCOMPARE(failureOf([&] { BindSeal(program(), {lb, 5, QString(), QDate(2026, 12, 1)}, SealProgramHolder("beto")); }),
             QStringLiteral("O selo %1 já foi informado ao SASE e não pode voltar ao estoque.").arg(seal(2)));
    QCOMPARE(scalar(db_, QStringLiteral("select sd_selo_serie from caixa_mov_itens where id = %1").arg(lb)), seal(2));
  }

  // Once its attendance is finished or its image written a seal stays with
  // its act: neither cleared nor replaced, and never offered again. Before
  // that it goes back to the stock.
  void aSealStaysWithItsActOnceFinishedOrPrinted_data() {
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("nothing yet") << "" << "";
    QTest::newRow("attendance finished") << "finished" << "o atendimento já foi finalizado";
    QTest::newRow("image written") << "printed" << "a sua imagem já foi gerada";
  }
  void aSealStaysWithItsActOnceFinishedOrPrinted() {
    QFETCH(QString, after);
    QFETCH(QString, refusal);
    stock(5, 1, 3);
    const Saved one = desk({act(), act()});
    const int line = one.lines[0].id;
    const SealHolder h = SealProgramHolder(QStringLiteral("ana"));
    BindSeal(program(), {line, 5, seal(1), QDate(2026, 12, 15)}, h);
    QTemporaryDir out;
    if (after == QLatin1String("finished")) FinishAttendance(dm(), one.id);
    if (after == QLatin1String("printed"))
      GenerateImages(program(), out.path(), one.numero, LoadActRows(one.id, QDate::currentDate()), QStringLiteral("ana"));
    const auto stockOfSeal = [&] {
      return scalar(db_, QStringLiteral("select concat(ifnull(caixa_mov_itens_id, '-'), ' ', UTILIZADO is not null) from"
                                        " caixa_selos_estoque where selo = '%1'")
                             .arg(seal(1)));
    };
    if (refusal.isEmpty()) {
      BindSeal(program(), {line, 5, QString(), QDate(2026, 12, 15)}, h);
      QCOMPARE(stockOfSeal(), QStringLiteral("- 0"));
      QVERIFY(FreeSeals(program(), 5, QString()).contains(seal(1)));
      return;
    }
    // Cleared, or replaced by another seal: refused, and nothing changes.
    for (const QString& other : {QString(), seal(2)}) {
      const QString failure = failureOf([&] { BindSeal(program(), {line, 5, other, QDate(2026, 12, 20)}, h); });
      QCOMPARE(failure, QStringLiteral("O selo %1 não pode ser retirado nem trocado: %2.").arg(seal(1), refusal));
      QCOMPARE(scalar(db_, QStringLiteral("select concat(date(execucao_data), ' ', sd_selo_serie) from caixa_mov_itens where id = %1")
                               .arg(line)),
               QStringLiteral("2026-12-15 ") + seal(1));
      QCOMPARE(stockOfSeal(), QStringLiteral("%1 1").arg(line));
      QVERIFY(!FreeSeals(program(), 5, QString()).contains(seal(1)));
      QCOMPARE(FreeSeals(program(), 5, QString()), (QStringList{seal(2), seal(3)}));
    }
    // The same seal again only moves its date; an act without a seal still takes one.
    BindSeal(program(), {line, 5, seal(1), QDate(2026, 12, 20)}, h);
    QCOMPARE(scalar(db_, QStringLiteral("select date(execucao_data) from caixa_mov_itens where id = %1").arg(line)),
             QStringLiteral("2026-12-20"));
    BindSeal(program(), {one.lines[1].id, 5, seal(2), QDate(2026, 12, 20)}, h);
    QCOMPARE(FreeSeals(program(), 5, QString()), QStringList{seal(3)});
  }

  // The line's write fails as the last statement: neither the line nor the
  // stock (old seal and new) changed, and the new seal is not held.
  void aFailedWriteLeavesLineAndStockAsTheyWere() {
    stock(5, 1, 2);
    const int line = desk({act()}).lines[0].id;
    const SealHolder h = SealProgramHolder(QStringLiteral("ana"));
    BindSeal(program(), {line, 5, seal(1), QDate(2026, 12, 15)}, h);
    const QString stockBefore = scalar(db_, "select group_concat(concat_ws('/', selo, ifnull(UTILIZADO, '-'), ifnull(EMPENHO, '-'),"
                                            " ifnull(caixa_mov_itens_id, '-')) order by selo) from caixa_selos_estoque");
    exec(QStringLiteral("create trigger tst_falha before update on caixa_mov_itens for each row"
                        " signal sqlstate '45000' set message_text = 'disco cheio'"));
    const QString failure = [&] {
      try {
        BindSeal(program(), {line, 5, seal(2), QDate(2026, 12, 20)}, h);
      } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
      }
      return QString();
    }();
    exec(QStringLiteral("drop trigger tst_falha"));
    QVERIFY2(failure.contains(QStringLiteral("disco cheio")), qPrintable(failure));
    QCOMPARE(scalar(db_, QStringLiteral("select concat(date(execucao_data), ' ', sd_selo_serie) from caixa_mov_itens where id = %1").arg(line)),
             QStringLiteral("2026-12-15 ") + seal(1));
    QCOMPARE(scalar(db_, "select group_concat(concat_ws('/', selo, ifnull(UTILIZADO, '-'), ifnull(EMPENHO, '-'),"
                         " ifnull(caixa_mov_itens_id, '-')) order by selo) from caixa_selos_estoque"),
             stockBefore);
    QCOMPARE(scalar(db_, "select group_concat(selo) from caixa_selos_utilizados"), seal(1));
    QCOMPARE(FreeSeals(program(), 5, QString()), QStringList{seal(2)});
  }

  // Two seal programs bind seals of one type to 500 acts each at once.
  void twoProcessesNeverBindOneSealTwice() {
    stock(5, 1, 1100);
    const int a = desk(acts(500)).id, b = desk(acts(500)).id;
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int id : {a, b}) {
      auto p = std::make_unique<QProcess>();
      p->setProgram(QCoreApplication::applicationFilePath());
      p->setArguments({QStringLiteral("--bind-worker"), QStringLiteral("bind"), QStringLiteral("5"), QString::number(id)});
      p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p->start();
      desks.push_back(std::move(p));
    }
    for (auto& p : desks) {
      QVERIFY(p->waitForFinished(400000));
      QCOMPARE(p->exitStatus(), QProcess::NormalExit);
      QCOMPARE(p->exitCode(), 0);
      QCOMPARE(QString::fromLatin1(p->readAllStandardOutput()).trimmed(), QStringLiteral("BOUND 500"));
    }
    QCOMPARE(scalar(db_, "select count(*) from caixa_mov_itens where sd_selo_serie <> ''"), QStringLiteral("1000"));
    QCOMPARE(scalar(db_, "select count(distinct sd_selo_serie) from caixa_mov_itens"), QStringLiteral("1000"));
    // Each line's seal is the stock row tied to it, used once.
    QCOMPARE(scalar(db_, "select count(*) from caixa_mov_itens i join caixa_selos_estoque s on s.caixa_mov_itens_id = i.id"
                         " and s.selo = i.sd_selo_serie and s.UTILIZADO is not null"),
             QStringLiteral("1000"));
    QCOMPARE(scalar(db_, "select count(distinct caixa_mov_itens_id) from caixa_selos_estoque"), QStringLiteral("1000"));
    QCOMPARE(scalar(db_, "select count(*) from caixa_selos_utilizados"), QStringLiteral("1000"));
    QCOMPARE(scalar(db_, "select count(*) from caixa_selos_estoque where EMPENHO is null and UTILIZADO is null"),
             QStringLiteral("100"));
  }
};

int main(int argc, char** argv) {
  if (argc > 1 && QByteArray(argv[1]) == "--bind-worker") {
    QCoreApplication app(argc, argv);
    try {
      return runWorker(app.arguments().mid(2));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "worker: %s\n", e.what());
      return 2;
    }
  }
  // The images are drawn with fonts.
  QApplication app(argc, argv);
  tst_SealRequests t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_SealRequests.moc"
