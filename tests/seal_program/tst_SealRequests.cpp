// Seal requests of attendances against the real tables: the listing by
// number or by dates and client, its pages past 100, the acts with their
// totals, the grouping of seals into images with their file names, and
// seals bound to acts through the stock's reservation (two processes at
// once, a cleared seal free again, a failed write leaving everything as it
// was).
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
#include "core/db/SqlParams.h"
#include "seal_program/data/DModule.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/requests/AttendanceActs.h"
#include "seal_program/requests/AttendanceListing.h"
#include "seal_program/requests/SealBinding.h"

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
  // An attendance with `acts` lines of act 1001, returning its id.
  int attendance(const QString& numero, int acts, const QString& data = QStringLiteral("2026-12-16 10:00:00")) {
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, situacao) values ('%1', '%2', 'CLIENTE', '0')")
             .arg(numero, data));
    const int id = scalar(db_, QStringLiteral("select id from caixa_mov_atendimento where atendimento = '%1'").arg(numero)).toInt();
    if (acts > 0)
      exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento) select %1, '1001', 10 from seq_1_to_%2")
               .arg(id)
               .arg(acts));
    return id;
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
                        " delete from caixa_mov_atendimento; delete from caixa_atos"));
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
    exec(QStringLiteral(
        "insert into caixa_mov_atendimento (atendimento, data, cliente, situacao) values"
        " ('A1', '2026-12-10 00:00:00', 'SILVA JOSE', '0'), ('A2', '2026-12-11 09:00:00', 'ANA SOUZA', '1'),"
        " ('A3', '2026-12-12 23:59:59', 'SILVEIRA MARIA', '1'), ('A4', '2026-12-12 08:00:00', 'PEDRO', null),"
        " ('A5', '2026-12-16 10:00:00', 'JOAO SILVA', '0'), ('A6', '2026-12-16 11:00:00', 'D''AVILA', '0'),"
        " ('A7', '2026-12-09 23:59:59', 'SILVA ANTES', '0')"));
    AttendanceListing listing(dm(), {numero, inicial, final, cliente});
    QStringList got = numbers(listing.First());
    got.sort();
    QCOMPARE(got, listed);
    QCOMPARE(listing.Count(), int(listed.size()));
  }

  // 150 attendances in the range: pages of 100 and 50 with the count of
  // all, the totals of their acts, and the date index behind every page.
  void aListingPastOneHundredIsReadInPagesWithItsCount() {
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, situacao) select concat('N', seq),"
                        " '2026-12-16 10:00:00' - interval (seq mod 7) hour, concat('SILVA ', seq), '0' from seq_1_to_150"));
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente) values ('FORA', '2026-12-17 00:00:00', 'SILVA')"));
    // Attendance N1: two acts of 12.50 and 7.25 with 1.00 of legal deduction; the discount is not subtracted.
    exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento, valor_fermoju, dlegal_iss, ato_valor_desc)"
                        " select id, '1001', 10, 2.5, 0, 99 from caixa_mov_atendimento where atendimento = 'N1' union all"
                        " select id, '1002', 7.25, 0, 1, 0 from caixa_mov_atendimento where atendimento = 'N1'"));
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
    QVERIFY(!all.contains(QStringLiteral("FORA")));
    // In date order, across the pages.
    QVERIFY(first.back().data <= second.front().data);
    QCOMPARE(numbers(listing.Previous()), numbers(first));
    QVERIFY(!listing.HasPrevious());
    for (const auto* page : {&first, &second})
      for (const AttendanceRow& r : *page) QCOMPARE(r.valorTotal, r.atendimento == QLatin1String("N1") ? Money::fromUnits(187500) : Money());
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
    const int id = attendance(QStringLiteral("B1"), 0);
    exec(QStringLiteral(
        "insert into caixa_mov_itens (id, indice, ato_codigo, ato_qtde_auxiliar, ato_valor_doc, valor_emolumento,"
        " valor_fermoju, valor_ferc, valor_faadep, valor_frmmp, valor_iss, dlegal_emolumento, dlegal_iss, ato_valor_desc,"
        " execucao_data, sd_selo_serie) values"
        " (901, %1, '1001', 2, 1500, 100, 10, 5, 4, 3, 2, 20, 1, 50, '2026-12-01 00:00:00', '%2'),"
        " (902, %1, '2001', 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, '1899-12-30 00:00:00', ''),"
        " (903, %1, '3001', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, null, null)")
             .arg(id)
             .arg(seal(1)));
    exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, UTILIZADO, caixa_mov_itens_id) values (7, '%1', now(), 901)")
             .arg(seal(1)));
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
    const int id = attendance(QStringLiteral("202612160042"), 0);
    for (int i = 0; i < types.size(); ++i) {
      exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento, sd_selo_serie) values (%1, '%2', 10, '%3')")
               .arg(id)
               .arg(1000 + i)
               .arg(types[i] ? seal(i + 1) : QString()));
      if (types[i])
        exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, UTILIZADO, caixa_mov_itens_id) select %1, '%2', now(),"
                            " max(id) from caixa_mov_itens")
                 .arg(types[i])
                 .arg(seal(i + 1)));
    }
    std::vector<ActRow> rows = LoadActRows(id, QDate::currentDate());
    QCOMPARE(int(rows.size()), int(types.size()));
    for (int i = 0; i < types.size(); ++i) rows[size_t(i)].checked = checked[i];
    QTemporaryDir out;
    const QStringList written = GenerateImages(out.path(), QStringLiteral("202612160042"), rows);
    QDir folder(QDir(out.path()).filePath(QStringLiteral("202612160042")));
    QStringList expected = files;
    expected << QStringLiteral("Custas.BMP");
    QStringList onDisk = folder.entryList(QDir::Files, QDir::Name);
    expected.sort();
    QCOMPARE(onDisk, expected);
    QCOMPARE(written.size(), expected.size());
  }

  void aFolderThatCannotBeMadeWritesNothing() {
    const int id = attendance(QStringLiteral("C1"), 0);
    exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, sd_selo_serie) values (%1, '1001', '%2')").arg(id).arg(seal(1)));
    exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, caixa_mov_itens_id) select 5, '%1', max(id) from caixa_mov_itens").arg(seal(1)));
    const std::vector<ActRow> rows = LoadActRows(id, QDate::currentDate());
    QTemporaryDir out;
    // A file where the folder should be.
    QFile blocker(QDir(out.path()).filePath(QStringLiteral("C1")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(failureOf([&] { GenerateImages(out.path(), QStringLiteral("C1"), rows); }),
             QStringLiteral("Não foi possível criar os arquivos neste diretório."));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"C1"});
    // A number that would climb out of the chosen folder is refused the same way.
    QCOMPARE(failureOf([&] { GenerateImages(out.path(), QStringLiteral(".."), rows); }),
             QStringLiteral("Não foi possível criar os arquivos neste diretório."));
  }

  // A bound seal is reserved and used with the line in one transaction; a
  // cleared one is free again for another attendance.
  void aBoundSealIsUsedAndAClearedOneIsFreeForTheOther() {
    stock(5, 1, 3);
    const int a = attendance(QStringLiteral("D1"), 1), b = attendance(QStringLiteral("D2"), 1);
    const int la = scalar(db_, QStringLiteral("select id from caixa_mov_itens where indice = %1").arg(a)).toInt();
    const int lb = scalar(db_, QStringLiteral("select id from caixa_mov_itens where indice = %1").arg(b)).toInt();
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

  // The line's write fails as the last statement: neither the line nor the
  // stock (old seal and new) changed, and the new seal is not held.
  void aFailedWriteLeavesLineAndStockAsTheyWere() {
    stock(5, 1, 2);
    const int a = attendance(QStringLiteral("E1"), 1);
    const int line = scalar(db_, QStringLiteral("select id from caixa_mov_itens where indice = %1").arg(a)).toInt();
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
    const int a = attendance(QStringLiteral("F1"), 500), b = attendance(QStringLiteral("F2"), 500);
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
