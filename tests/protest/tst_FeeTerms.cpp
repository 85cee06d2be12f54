// The fee terms of the protest windows as SQL: each window's list is pinned
// by its golden text and, run on a small catalogue, gives the sums worked
// out by hand for titles that take different branches of the lists.
#include "SourceTree.h"
#include <QFile>
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest/worklist/FeeTerms.h"

namespace {
QString golden(const QString& name) {
  QFile f(SourceTree::testData("/feeterms/") + name + QStringLiteral(".sql"));
  // With this variable set the golden file is first written from the current SQL and then read
  // back, so the comparison passes by itself. Use it only to accept an intended change, and read
  // the difference in the file afterwards.
  if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
    f.open(QIODevice::WriteOnly);
    // The list is looked up by name in a lambda that is called on the spot. The names come from
    // todas(), so the first list is only a fallback that keeps the dereference valid.
    f.write(FeeTerms::sql(*[&] {
              for (const FeeTermList* l : FeeTerms::todas())
                if (l->name == name) return l;
              return FeeTerms::todas().first();
            }())
                .toUtf8());
    // The file has to be closed here, because the same object is opened again for reading below.
    f.close();
  }
  // The returned message can never equal the SQL, so a missing file fails the comparison and is
  // named in it.
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("missing golden file ") + name;
  return QString::fromUtf8(f.readAll());
}
}  // namespace

class TestFeeTerms : public QObject {
  Q_OBJECT
  DbConnection db_;

  // The list's SQL is one expression that refers to the title's row as t, so the table needs that
  // alias here. The cast fixes two decimals, which lets the sums be compared as text, and "no row"
  // keeps an unknown key apart from a sum of 0.00.
  QString sum(const FeeTermList& list, const QString& chave) {
    const DbResult r = db_.query(QStringLiteral("SELECT CAST(") + FeeTerms::sql(list) +
                                 QStringLiteral(" AS DECIMAL(19,2)) FROM tb_protesto t WHERE t.chave = ") +
                                 db_.quote(chave));
    return r.rowCount() ? r.text(0, 0) : QStringLiteral("no row");
  }
  // Gives null for an unknown name, and the callers dereference the result directly, so the names
  // in the data rows must be exactly those of the lists.
  const FeeTermList* byName(const QString& n) {
    for (const FeeTermList* l : FeeTerms::todas())
      if (l->name == n) return l;
    return nullptr;
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    // Without strict mode MySQL fills the columns left out of the inserts below with default
    // values. The setting belongs to the session, so it comes after open().
    db_.exec(QStringLiteral("set sql_mode=''"));
    // The catalogue: emolument, FERMOJU, FERC, FAADEP and FRMMP rates, value band.
    const char* atos[][8] = {
        {"PRTAPT", "10", "1", "0.5", "0.05", "0.02", "0", "1000"},
        {"PRTAPT", "20", "1", "0.5", "0.05", "0.02", "1000.01", "99999"},
        {"XX1006", "2", "0", "0", "0", "0", "0", "99999"},
        {"XX6012", "4", "0", "0", "0", "0", "0", "99999"},
        {"XX1003", "1", "0", "0", "0", "0", "0", "99999"},
        {"XX5023", "3", "0", "0", "0", "0", "0", "99999"},
        {"DSTPRT", "6", "0", "0", "0", "0", "0", "99999"},
        {"PRTEDT", "8", "0", "0", "0", "0", "0", "99999"},
        {"PRTPRT", "30", "0", "0", "0", "0", "0", "99999"},
        {"PRTDVL", "5", "0", "0", "0", "0", "0", "99999"},
    };
    // The rows are valid from 2020 to 2030. PRTAPT is there twice, split by value: title A with
    // 500 takes the emolument of 10, title B with 2000 the one of 20.
    for (const auto& a : atos)
      db_.exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, uf, referencia, valor_emolumento, "
                              "valor_fermoju, valor_ferc, aliquota_faadep, aliquota_frmmp, acrescimo_inicial, "
                              "acrescimo_final) values ('2020-01-01', '2030-12-31', 'CE', '%1', %2, %3, %4, %5, %6, "
                              "%7, %8)")
                   .arg(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
    // An expired row of an act never counts.
    db_.exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, uf, referencia, valor_emolumento, "
                            "acrescimo_inicial, acrescimo_final) values ('2010-01-01', '2019-12-31', 'CE', 'XX1006', "
                            "1000, 0, 99999)"));
    // The values are texts in mixed forms, "7,50" with a comma and "0.05" with a point, and the
    // terms have to read both. The start date 01/01/2026 lies between the entries of B
    // (15/12/2025) and A (02/03/2026).
    for (const auto& [c, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CADGRLISS", "0.05"}, {"PRTAPTNAR", "7,50"}, {"PRTBLTDTI", "01/01/2026"},
             {"PRTBLTTRR", "1.20"}, {"PRTBLTTRP", "0.80"}})
      db_.exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('%1', '%2')").arg(c, v));
    // Only title A names this presenter, so the rule that depends on it does not apply to B and C.
    db_.exec(QStringLiteral("insert into tb_protesto_apresentantes (CPF_CNPJ, DV_DT) values ('00.000.000/0001-91', 'SIM')"));
    // A: entered after the bank charges began, public notice, registered letter
    // sent, presenter adds the distribution, fees paid at presentation.
    db_.exec(QStringLiteral(
        "insert into tb_protesto (chave, data, tit_valorprotestado, tit_especie_sigla, ap_notforma, ap_notdata, "
        "ap_notar_envio, apres_cpf_cnpj, dv_data, pt_data, custas_pago_ap, custas_pago_ar, custas_pago_pt, "
        "custas_pago_ed, custas_pago_dl, custas_vrsacrescimo) values ('A', '2026-03-02', 500, 'DM', 'EDITAL', "
        "'2026-03-04', '2026-03-03', '00.000.000/0001-91', '2026-03-20', '2026-03-10', 'SIM', 'SIM', 'SIM', 'NÃO', "
        "'NÃO', 3)"));
    // B: electronic, upper value band, before the bank charges, no letter.
    db_.exec(QStringLiteral(
        "insert into tb_protesto (chave, data, tit_valorprotestado, tit_especie_sigla, ap_notforma, ap_notdata, "
        "proc_eletronico, proc_ds_vrsvalor) values ('B', '2025-12-15', 2000, 'DM', 'AR', '2025-12-16', 'SIM', 9.99)"));
    // C: a certificate of active debt.
    db_.exec(QStringLiteral(
        "insert into tb_protesto (chave, data, tit_valorprotestado, tit_especie_sigla, ap_notforma, dv_data, pt_data) "
        "values ('C', '2026-03-02', 500, 'CDA', 'AR', '2026-03-20', '2026-03-10')"));
  }
  void cleanupTestCase() {
    db_.close();
    TestDatabase::dropSchema();
  }

  void eachListIsPinnedByItsGoldenText_data() {
    QTest::addColumn<QString>("name");
    // The rows come from todas(), so a new list is tested without a change here, but it needs its
    // golden file.
    for (const FeeTermList* l : FeeTerms::todas()) QTest::newRow(qPrintable(l->name)) << l->name;
  }
  void eachListIsPinnedByItsGoldenText() {
    QFETCH(QString, name);
    QCOMPARE(FeeTerms::sql(*byName(name)), golden(name));
  }

  void sumsOverTheCatalogue_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("deadline, notice and distribution") << "noPrazoCustas" << "A" << "48.45";
    // B differs from A in several branches at once: the upper value band, an entry before the bank
    // charges began, no letter sent and no public notice.
    QTest::newRow("deadline, electronic") << "noPrazoCustas" << "B" << "43.34";
    // The same title as in the first row costs 2.25 less here, because the boleto has its own list
    // of terms.
    QTest::newRow("boleto") << "boletoCustas" << "A" << "46.20";
    QTest::newRow("transfer, distribution") << "repasseDistribuicao" << "A" << "8.40";
    // B is electronic, so the distribution is the 9.99 stored with the title, taken as it is and
    // not from the catalogue.
    QTest::newRow("transfer, electronic distribution") << "repasseDistribuicao" << "B" << "9.99";
    QTest::newRow("transfer, fees paid at presentation") << "repasseCustasPagas" << "A" << "57.70";
    // None of the custas_pago fields of B is set, and the sum must then be 0.00 and not null.
    QTest::newRow("transfer, nothing paid") << "repasseCustasPagas" << "B" << "0.00";
    QTest::newRow("return costs") << "retornoDevolucao" << "A" << "53.95";
    QTest::newRow("protest costs") << "retornoProtesto" << "A" << "73.90";
    QTest::newRow("irregular costs") << "retornoIrregular" << "A" << "40.30";
    // C has both a protest and a return date, so only its kind, CDA, brings the sum to zero.
    QTest::newRow("CDA returns cost nothing") << "retornoProtesto" << "C" << "0.00";
  }
  void sumsOverTheCatalogue() {
    QFETCH(QString, list);
    QFETCH(QString, title);
    QTEST(sum(*byName(list), title), "expected");
  }

  void withoutTheIssSettingOnlyTheTransfersAssumeFivePercent() {
    // The setting is gone, so each list uses its own issDefault. The deadline sum drops from 48.45
    // to 46.70, and the 1.75 is 5 % of 35.00; the transfer sum stays at 57.70 because its default
    // equals the deleted value.
    db_.exec(QStringLiteral("delete from sistema_cadastro where codigo = 'CADGRLISS'"));
    QCOMPARE(sum(FeeTerms::noPrazoCustas(), QStringLiteral("A")), QStringLiteral("46.70"));
    QCOMPARE(sum(FeeTerms::repasseCustasPagas(), QStringLiteral("A")), QStringLiteral("57.70"));
    // The catalogue is filled only once for the class, so the setting is put back for the tests
    // that follow.
    db_.exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('CADGRLISS', '0.05')"));
  }

  void theListsDifferWhereTheirWindowsDo() {
    // The deadline window dates the bank charges by the entry; the boleto by today.
    QVERIFY(FeeTerms::termSql(FeeTerms::noPrazoCustas().terms[5], FeeTerms::noPrazoCustas()).contains(u"<= t.data"));
    // The terms are picked by position. Inserting or moving one in a list means adjusting the
    // indexes in this test.
    QVERIFY(FeeTerms::termSql(FeeTerms::boletoCustas().terms[4], FeeTerms::boletoCustas()).contains(u"<= CURDATE()"));
    // The protest act of the transfers goes without ISS.
    const FeeTermList& r = FeeTerms::repasseCustasPagas();
    QVERIFY(!FeeTerms::termSql(r.terms[6], r).contains(u"CADGRLISS"));
    // These two defaults are the reason for the different sums in
    // withoutTheIssSettingOnlyTheTransfersAssumeFivePercent.
    QCOMPARE(r.issDefault, QStringLiteral("0.05"));
    QCOMPARE(FeeTerms::noPrazoCustas().issDefault, QStringLiteral("0"));
  }
};

// The tests need only SQL and files, so an application object without a GUI is enough and no
// display is required.
QTEST_GUILESS_MAIN(TestFeeTerms)
#include "tst_FeeTerms.moc"
