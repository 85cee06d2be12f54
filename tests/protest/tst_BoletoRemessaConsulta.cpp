// The titles of the boleto remittance on the real database: which titles
// need a boleto, the amount of each from the fee catalogue worked out by
// hand, an earlier remittance with its stored amounts, and the indexes that
// serve the lists.
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest/boleto/BoletoRemessaConsulta.h"

// Fills a fresh schema once with fees, settings and titles 4 to 15, which differ in what decides
// whether a boleto is due, and runs the SQL of BoletoRemessaConsulta on it. The rows go through
// titulos(), so selection, order and amounts are checked together. Dates around today come from
// the server's clock, while the stored remittances have fixed dates. The test functions share
// these rows; the last one adds 200 more before it looks at the query plans.
class TestBoletoRemessaConsulta : public QObject {
  Q_OBJECT
  DbConnection db_;
  QDate hoje_;

  // A notification date whose deadline (three working days on) is `alvo`.
  QString notificadoPara(const QDate& alvo) {
    // Walks back one day at a time and asks the server's own function, so the test keeps no
    // working-day rule of its own. The nearest day that lands exactly on alvo wins; when none of
    // the 39 does, the result is empty.
    for (int i = 1; i < 40; ++i) {
      const QDate d = alvo.addDays(-i);
      const DbResult r = db_.query(QStringLiteral("SELECT sistema_funcoes_IncDiaUtil('%1', 3)").arg(d.toString(Qt::ISODate)));
      if (QDate::fromString(r.text(0, 0), Qt::ISODate) == alvo) return d.toString(Qt::ISODate);
    }
    return QString();
  }
  void titulo(int numero, const QString& data, const QString& notdata, const QString& extra = QString(),
              const QString& valores = QString()) {
    // extra and valores lengthen the column list and the value list, so each must start with a
    // comma and both must follow the same order. An empty notdata becomes an unquoted NULL, a
    // title not notified; any other date gets its quotes here.
    db_.exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, data, ap_notforma, ap_notdata, "
                            "tit_valorprotestado, tit_dataemissao, dev_nome, dev_cpf_cnpj, dev_endereco, dev_cidade, "
                            "dev_uf, dev_cep%1) values ('K%2', %2, 'APONTADO', '%3', 'AR', %4, 100.005, '2026-11-02', "
                            "'DEVEDOR %2', '123.456.789-09', 'RUA A, 1', 'FORTALEZA', 'CE', '60.000-000'%5)")
                 .arg(extra)
                 .arg(numero)
                 .arg(data, notdata.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + notdata + QLatin1Char('\''),
                      valores));
  }
  QList<int> listados() {
    QList<int> n;
    for (const BoletoRemessaTitulo& t : BoletoRemessaConsulta::titulos(db_.query(BoletoRemessaConsulta::sqlTitulosSemBoleto())))
      n << t.numero;
    return n;
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    db_.exec(QStringLiteral("set sql_mode=''"));
    hoje_ = QDate::fromString(db_.query(QStringLiteral("SELECT CURDATE()")).text(0, 0), Qt::ISODate);
    // Emolument, FERMOJU, FERC, FAADEP and FRMMP rates.
    const char* atos[][6] = {
        {"PRTAPT", "10", "1", "0.5", "0.05", "0.02"}, {"PRTEDT", "50", "0", "0", "0", "0"},
        {"XX6012", "4", "0", "0", "0", "0"},          {"XX5023", "3", "0", "0", "0", "0"},
        {"DSTPRT", "6", "0", "0", "0", "0"},          {"XX1003", "1", "0", "0", "0", "0"},
        {"XX1006", "2", "0", "0", "0", "0"},
    };
    // The rows hold for amounts from 0 to 99999, which covers the 100.005 of the titles. The last
    // two figures are rates on the emolument: on 10, 0.05 gives 0.50 and 0.02 gives 0.20. The 50
    // of PRTEDT has no part in the expected 37.80, so charging it by mistake would show.
    for (const auto& a : atos)
      db_.exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, uf, referencia, valor_emolumento, "
                              "valor_fermoju, valor_ferc, aliquota_faadep, aliquota_frmmp, acrescimo_inicial, "
                              "acrescimo_final) values ('2020-01-01', '2035-12-31', 'CE', '%1', %2, %3, %4, %5, %6, 0, "
                              "99999)")
                   .arg(a[0], a[1], a[2], a[3], a[4], a[5]));
    // 0.05 is the ISS rate of the hand calculation, and 1.20 plus 0.80 make its 2.00 of bank
    // charges; changing one of them changes the totals expected below.
    for (const auto& [c, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CADGRLISS", "0.05"}, {"PRTBLTDTI", "01/01/2026"}, {"PRTBLTTRR", "1.20"}, {"PRTBLTTRP", "0.80"},
             {"PRTBLTCRT", "19"}, {"PRTBLTPFX", "0"}, {"PRTBLTAGN", "1234"}, {"PRTBLTCCN", "56789"}})
      db_.exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('%1', '%2')").arg(c, v));

    const QString entrada = hoje_.addDays(-30).toString(Qt::ISODate);
    const QString prazoHoje = notificadoPara(hoje_);
    const QString prazoOntem = notificadoPara(hoje_.addDays(-1));
    // Without this check an empty date would be stored as NULL by titulo(), and title 5 or 6 would
    // become a title not notified. A failure here keeps Qt Test from running the test functions.
    QVERIFY(!prazoHoje.isEmpty() && !prazoOntem.isEmpty());
    titulo(5, entrada, prazoHoje);                    // deadline today: listed
    titulo(4, entrada, hoje_.toString(Qt::ISODate));  // notified today: listed, before 5
    titulo(6, entrada, prazoOntem);                   // deadline passed yesterday
    titulo(7, entrada, QString());                    // not notified
    titulo(8, hoje_.toString(Qt::ISODate), hoje_.addDays(-1).toString(Qt::ISODate));  // notified before entry
    titulo(9, entrada, hoje_.toString(Qt::ISODate));
    db_.exec(QStringLiteral("update tb_protesto set ap_notforma = 'EDITAL' where numero = 9"));
    titulo(10, entrada, hoje_.toString(Qt::ISODate), QStringLiteral(", custas_aguardar"), QStringLiteral(", 'SIM'"));
    titulo(11, entrada, hoje_.toString(Qt::ISODate));
    db_.exec(QStringLiteral("update tb_protesto set situacao = 'PAGO' where numero = 11"));
    // Already in remittance 1 of 10/12/2026, with a deadline stored earlier.
    titulo(12, entrada, hoje_.toString(Qt::ISODate),
           QStringLiteral(", ap_boleto_remessa, ap_boleto_emissao, ap_boleto_vencimento, ap_boleto_valor"),
           QStringLiteral(", 1, '2026-12-10', '2026-12-15', 55.555"));
    // Remittance 0 counts as none.
    titulo(13, entrada, hoje_.toString(Qt::ISODate), QStringLiteral(", ap_boleto_remessa"), QStringLiteral(", 0"));
    titulo(14, entrada, hoje_.toString(Qt::ISODate),
           QStringLiteral(", ap_boleto_remessa, ap_boleto_emissao, ap_boleto_valor"),
           QStringLiteral(", 2, '2026-12-10', 20"));
    // Electronic: its distribution is the stored value, not the catalogue's.
    titulo(15, entrada, hoje_.toString(Qt::ISODate), QStringLiteral(", proc_eletronico, proc_ds_vrsvalor"),
           QStringLiteral(", 'SIM', 9.99"));
  }
  void cleanupTestCase() {
    db_.close();
    TestDatabase::dropSchema();
  }

  // Titles 5 and 6 mark the edge: the day of the deadline still counts, the day after does not. 12
  // and 14 are out because they already have a remittance number.
  void titlesThatNeedABoleto() {
    // 9 is notified by public notice, 10 waits for its fees, 11 is paid.
    QCOMPARE(listados(), (QList<int>{4, 5, 13, 15}));
  }

  // Fees by hand, ISS 5% of each emolument rounded: entry 10+1+0.5+0.50+0.20+0.50
  // = 12.70; notification 4.20; digitization 3.15 twice; distribution 6.30 plus
  // 3.15; act 1003 1.05; search 2.10; bank charges 2.00: 37.80 on 100.005,
  // rounded once. The electronic title has 9.99 in place of 9.45.
  void amountsFromTheCatalogue() {
    const QList<BoletoRemessaTitulo> l =
        BoletoRemessaConsulta::titulos(db_.query(BoletoRemessaConsulta::sqlTitulosSemBoleto()));
    QCOMPARE(l.size(), 4);
    // 100.005 + 37.80 = 137.805, which rounds to 137.81. The electronic title has 0.54 more,
    // 138.345, which rounds to 138.35.
    QCOMPARE(l[0].vrTotal.toDecimalText(2), QStringLiteral("137.81"));
    QCOMPARE(l[3].numero, 15);
    QCOMPARE(l[3].vrTotal.toDecimalText(2), QStringLiteral("138.35"));
    const BoletoRemessaTitulo& t = l[0];
    QCOMPARE(t.devEnd, QStringLiteral("RUA A, 1 FORTALEZA CE"));
    QCOMPARE(t.devDoc, QStringLiteral("123.456.789-09"));
    QCOMPARE(t.emissao, QDate(2026, 11, 2));
    QVERIFY(t.dataLimite >= hoje_);
    // With no due date stored, the field takes the computed deadline; title 12 shows the stored
    // date winning.
    QCOMPARE(t.vencimentoGravado, t.dataLimite);
    QCOMPARE(l[1].dataLimite, hoje_);
  }

  void anEarlierRemittance() {
    const DbResult n = db_.query(BoletoRemessaConsulta::sqlRemessasDoDia(db_, QDate(2026, 12, 10)));
    QCOMPARE(n.rowCount(), 2);
    QCOMPARE(n.text(0, 0), QStringLiteral("1"));
    QCOMPARE(n.text(1, 0), QStringLiteral("2"));
    const QList<BoletoRemessaTitulo> l = BoletoRemessaConsulta::titulos(
        db_.query(BoletoRemessaConsulta::sqlTitulosDaRemessa(db_, QDate(2026, 12, 10), 1)));
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].numero, 12);
    // The stored 55.555 rounded, not a new sum from the catalogue.
    QCOMPARE(l[0].vrTotal.toDecimalText(2), QStringLiteral("55.56"));
    // The stored due date differs from today's deadline: written again, it is "06".
    QCOMPARE(l[0].vencimentoGravado, QDate(2026, 12, 15));
    // The lookup gives an empty string for a code that has no row. mid() counts from zero, so 108
    // with length 2 reads columns 109 and 110 of the detail line.
    QCOMPARE(BoletoRemessa::Detalhe(BoletoRemessaConsulta::cedente([this](const QString& c) {
               const DbResult r = db_.query(QStringLiteral("select valor from sistema_cadastro where codigo = ") + db_.quote(c));
               return r.rowCount() ? r.text(0, 0) : QString();
             }), l[0], false, 2).mid(108, 2),
             QStringLiteral("06"));
  }

  void listsReadThroughIndexes() {
    // On a table of a dozen rows the optimizer may prefer a full scan even where an index fits.
    // The days run from 01 to 28 and start again, so i = 28 gives 01 once more.
    for (int i = 0; i < 200; ++i)
      db_.exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, data, ap_boleto_emissao, "
                              "ap_boleto_remessa) values ('X%1', %1, 'PAGO', '2026-01-01', '2026-01-%2', 1)")
                   .arg(1000 + i)
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
    db_.exec(QStringLiteral("analyze table tb_protesto"));
    for (const QString& sql : {BoletoRemessaConsulta::sqlTitulosSemBoleto(),
                               BoletoRemessaConsulta::sqlRemessasDoDia(db_, QDate(2026, 12, 10)),
                               BoletoRemessaConsulta::sqlTitulosDaRemessa(db_, QDate(2026, 12, 10), 1)}) {
      // EXPLAIN describes the access to each table of the query; the rows for the alias t are
      // checked, and a type of ALL means a full scan.
      const DbResult plan = db_.query(QStringLiteral("explain ") + sql);
      for (int r = 0; r < plan.rowCount(); ++r)
        if (plan.text(r, plan.columnIndex(u"table")) == u"t")
          QVERIFY2(plan.text(r, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(sql));
    }
  }
};

QTEST_GUILESS_MAIN(TestBoletoRemessaConsulta)
#include "tst_BoletoRemessaConsulta.moc"
