// The protest and distribution registers' lists on tables of office size:
// every order and prefix search the program registers for them is read
// through an index (EXPLAIN shows no full scan and no sort of the table).
#include <QtTest>

#include "TestDatabase.h"
#include "core/controller/ControlesSQL.h"
#include "core/controller/ListCatalog.h"
#include "core/controller/ListPager.h"
#include "core/db/DbConnection.h"
#include "protest/register/Protesto_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Unit.h"

class tst_ProtestoListas : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void everyRegisteredListIsServedByIndexes_data();
  void everyRegisteredListIsServedByIndexes();
  void aMissingIndexIsSeen();
  void theRegistersPageByKeyset();
  void theDeadlineIsTheThirdBusinessDay();

 private:
  DbConnection db_;
};

void tst_ProtestoListas::initTestCase() {
  db_.setParams(TestDatabase::freshSchema());
  db_.open();
  // Names, documents, dates and states repeat as in an office's register;
  // enough rows for the optimizer to sort the table where no index serves.
  db_.exec(QStringLiteral(
      "insert into tb_protesto (chave, numero, data, situacao, tit_numero, tit_venc, tit_valor, tit_valorprotestado, "
      "dev_nome, dev_cpf_cnpj, apres_nome, apres_cpf_cnpj, cred_nome, ced_nome, ap_notdata, pg_data, dv_data, "
      "st_data, pt_data, ca_data, proc_ds_protocolo) "
      "select concat('k', seq), seq, '2020-01-01' + interval (seq % 2000) day, "
      "elt(1 + seq % 5, 'APONTADO', 'PAGO', 'PROTESTADO', 'RETIRADO', 'SUSTADO'), concat(char(65 + seq % 26), seq % 977), "
      "date_format('2020-01-01' + interval (seq % 900) day, '%d/%m/%Y'), (seq * 37) % 100000 / 100, "
      "(seq * 41) % 100000 / 100, concat(char(65 + seq % 26), ' DEVEDOR ', (seq * 7919) % 20011), "
      "lpad((seq * 13) % 99991, 11, '0'), concat(char(65 + seq % 7), ' BANCO ', seq % 50), "
      "lpad(seq % 50, 14, '0'), concat(char(65 + seq % 11), ' CREDOR ', seq % 400), "
      "concat(char(65 + seq % 13), ' CEDENTE ', seq % 300), "
      "if(seq % 3 = 0, null, '2020-01-01' + interval (seq % 1500) day), "
      "if(seq % 4 = 0, '2021-01-01' + interval (seq % 700) day, null), "
      "if(seq % 6 = 0, '2021-01-01' + interval (seq % 700) day, null), "
      "if(seq % 9 = 0, '2021-01-01' + interval (seq % 700) day, null), "
      "if(seq % 5 = 2, '2021-01-01' + interval (seq % 700) day, null), "
      "if(seq % 7 = 0, '2022-01-01' + interval (seq % 700) day, null), seq "
      "from seq_1_to_40000"));
  db_.exec(QStringLiteral(
      "insert into tb_pt_distribuicao (id, chave, proc_protocolo, proc_ds_zadodovu, proc_ds_data, tit_numero, "
      "tit_dtvencimento, tit_vr_total, apres_nome, apres_cpf_cnpj, dev_nome, dev_cpf_cnpj, ced_nome) "
      "select seq, concat('k', seq), lpad(seq * 31, 15, '0'), 1 + seq % 4, '2020-01-01' + interval (seq % 2000) day, "
      "concat(char(65 + seq % 26), seq % 977), '2020-01-01' + interval (seq % 900) day, (seq * 37) % 100000 / 100, "
      "concat(char(65 + seq % 7), ' BANCO ', seq % 50), lpad(seq % 50, 14, '0'), "
      "concat(char(65 + seq % 26), ' DEVEDOR ', (seq * 7919) % 20011), lpad((seq * 13) % 99991, 11, '0'), "
      "concat(char(65 + seq % 13), ' CEDENTE ', seq % 300) from seq_1_to_40000"));
  db_.exec(QStringLiteral("analyze table tb_protesto, tb_pt_distribuicao"));
  InstallProtestWindows();
  InstallDistributionWindows();
}

void tst_ProtestoListas::cleanupTestCase() { db_.close(); }

void tst_ProtestoListas::everyRegisteredListIsServedByIndexes_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("seek");
  int lists = 0;
  for (const ListCatalog::RegisterList& list : ListCatalog::Registered()) {
    if (list.name != QLatin1String("tb_protesto") && list.name != QLatin1String("tb_pt_distribuicao")) continue;
    ++lists;
    for (const ListCatalog::Statement& s : ListCatalog::PageStatements(list, 100, 40000))
      QTest::newRow(qPrintable(s.list)) << s.sql << s.seek;
  }
  QCOMPARE(lists, 2);
}

void tst_ProtestoListas::everyRegisteredListIsServedByIndexes() {
  QFETCH(QString, sql);
  QFETCH(bool, seek);
  ListCatalog::Statement s{QString(), sql, false};
  s.seek = seek;
  const QString problems = ListCatalog::PlanProblems(db_, s);
  QVERIFY2(problems.isEmpty(), qPrintable(problems + QStringLiteral("\n") + sql));
}

void tst_ProtestoListas::aMissingIndexIsSeen() {
  // The check is not blind: without its index the debtor's name order sorts
  // the whole table.
  ListCatalog::RegisterList list;
  for (const ListCatalog::RegisterList& l : ListCatalog::Registered())
    if (l.name == QLatin1String("tb_protesto")) list = l;
  list.orderColumns = {QStringLiteral("dev_nome")};
  list.searchColumns.clear();
  const QList<ListCatalog::Statement> st = ListCatalog::PageStatements(list, 100, 40000);
  QVERIFY(ListCatalog::PlanProblems(db_, st.first()).isEmpty());
  db_.exec(QStringLiteral("alter table tb_protesto drop index ix_tb_protesto_l_dev_nome"));
  const QString problems = ListCatalog::PlanProblems(db_, st.first());
  db_.exec(QStringLiteral("alter table tb_protesto add index ix_tb_protesto_l_dev_nome (dev_nome, numero desc)"));
  QVERIFY2(problems.contains(QLatin1String("filesort")), qPrintable(problems));
}

void tst_ProtestoListas::theRegistersPageByKeyset() {
  // A page next to the one shown continues from its edge row in every order
  // of both registers: the protest list's computed columns do not make the
  // controller walk LIMIT's offset through a million titles.
  int lists = 0;
  for (const ListCatalog::RegisterList& list : ListCatalog::Registered()) {
    if (list.name != QLatin1String("tb_protesto") && list.name != QLatin1String("tb_pt_distribuicao")) continue;
    ++lists;
    for (const QString& col : list.orderColumns)
      QVERIFY2(ListPager::KeysetAllowed(list.sqlSelect, col), qPrintable(list.name + QStringLiteral(" by ") + col));
  }
  QCOMPARE(lists, 2);
}

void tst_ProtestoListas::theDeadlineIsTheThirdBusinessDay() {
  // "Data Limite" of every title (notified over five years, across their
  // ends and holidays, or not notified) as the stored function counts it,
  // before and after another desk adds a holiday, and with a title notified
  // past the calendar's years.
  db_.exec(QStringLiteral("update tb_protesto set ap_notdata = '2150-12-30' where numero = 2"));
  const QString page = ControlesSQL::FillTemplate(TProtesto::ListSQL(), QStringLiteral("WHERE 1"), QString());
  const auto differing = [&] {
    return db_.query(QStringLiteral("select count(*) from (") + page +
                     QStringLiteral(") x where not (ap_datalimite <=> sistema_funcoes_IncDiaUtil(ap_notdata, 3))"))
        .text(0, 0)
        .toInt();
  };
  QCOMPARE(differing(), 0);
  const DbResult notified = db_.query(QStringLiteral("select count(*) from tb_protesto where ap_notdata is not null"));
  QVERIFY(notified.text(0, 0).toInt() > 20000);
  // A Wednesday whose title's deadline moves: the list sees the change at once.
  const QString before = db_.query(QStringLiteral("select ap_datalimite from (") + page +
                                   QStringLiteral(") x where ap_notdata = '2021-03-01' limit 1"))
                             .text(0, 0);
  QCOMPARE(before, QStringLiteral("2021-03-04"));
  db_.exec(QStringLiteral("insert into sistema_calendario_feriados (data) values ('2021-03-03')"));
  QCOMPARE(db_.query(QStringLiteral("select ap_datalimite from (") + page +
                     QStringLiteral(") x where ap_notdata = '2021-03-01' limit 1"))
               .text(0, 0),
           QStringLiteral("2021-03-05"));
  QCOMPARE(differing(), 0);
  db_.exec(QStringLiteral("delete from sistema_calendario_feriados where data = '2021-03-03'"));
  QCOMPARE(differing(), 0);
}

QTEST_MAIN(tst_ProtestoListas)
#include "tst_ProtestoListas.moc"
