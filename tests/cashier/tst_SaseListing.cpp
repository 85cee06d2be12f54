// The SASE remittance listing on a fixture database: every act family with
// one act of its kind against its golden element, the rules of the element
// (date floor, removals, judicial twins, registry deductions) and the check
// of pending data with its exact texts.
#include "SourceTree.h"
#include <QtTest>

#include "cashier/sase/SaseListing.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"

namespace {
QString dataPath(const QString& name) { return SourceTree::testData("/sase/") + name; }
// Passed as the limit date wherever a test does not bring its own; the 9 July acts of the fixture
// fall inside its week and keep their date.
const QDate kLimite(2024, 7, 10);  // a Wednesday: acts before Monday 8 July move to it
}  // namespace

// One fixture serves the whole class, and the slots run in the order they are declared. A slot
// that adds items to a family has to retire them again, by giving them an sd_lote, or later slots
// that count that family's rows will fail.
class TestSaseListing : public QObject {
  Q_OBJECT
  DbConnection db_{QStringLiteral("listing")};
  // The attendance that item() attaches new acts to, and so the source of their client and CPF.
  int atendimento_ = 0;
  // Kept beyond the fixture because the index test hangs thousands of uncharged certificates on
  // the same receipt book.
  int talao_ = 0;
  QHash<int, int> itemOf_;  // family → item id

  // Reads the first column of the first row, so the query must return at least one.
  QString scalar(const QString& sql) { return db_.query(sql).text(0, 0); }
  void exec(const QString& sql) { db_.exec(sql); }

  // One act item; the amounts are those of every fixture act unless changed.
  int item(const QString& codigo, const QString& extra = QString(), const QString& serie = QStringLiteral("'AB123456'"),
           const QString& dataExec = QStringLiteral("'2024-07-09 10:00:00'")) {
    // serie and dataExec go into the statement as SQL fragments, quotes included. That lets a
    // caller pass null or '' as well as a value, but a plain text without quotes would break the
    // insert.
    exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, ato_valor_doc, valor_emolumento, valor_fermoju, "
                        "valor_ferc, valor_faadep, valor_frmmp, valor_iss, execucao_data, sd_selo_serie) values "
                        "(%1, '%2', 1500, 100, 10, 5, 3, 2, 4, %3, %4)")
             .arg(atendimento_)
             .arg(codigo, dataExec, serie));
    const int id = scalar(QStringLiteral("select last_insert_id()")).toInt();
    // extra is the body of a SET clause, for items whose amounts or lot differ from the common
    // ones.
    if (!extra.isEmpty()) exec(QStringLiteral("update caixa_mov_itens set %1 where id = %2").arg(extra).arg(id));
    return id;
  }
  // Creates a protest title whose column named by link points to the act item, which is how a
  // family finds its record. The return value is the title's numero and not its id, because
  // tb_protesto_certidoes_titulos refers to titles by numero.
  int titulo(const QString& especie, const QString& link, int itemId, const QString& extra = QString()) {
    exec(QStringLiteral("insert into tb_protesto (tit_especie_sigla, proc_ds_protocolo, ap_notforma, %1) values ('%2', 555, "
                        "'PESSOAL', %3)")
             .arg(link, especie)
             .arg(itemId));
    const int id = scalar(QStringLiteral("select last_insert_id()")).toInt();
    if (!extra.isEmpty()) exec(QStringLiteral("update tb_protesto set %1 where id = %2").arg(extra).arg(id));
    // The insert gives no numero, so it is read back from the stored row.
    return scalar(QStringLiteral("select numero from tb_protesto where id = %1").arg(id)).toInt();
  }
  int last() { return scalar(QStringLiteral("select last_insert_id()")).toInt(); }

  // Each family gets an act item, remembered in itemOf_ under the family's number, and then a
  // record whose charge column holds that item's id. Using another column or kind of record would
  // move the act to a different family, so the pairs below must stay together.
  void fixture() {
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente, cliente_cpf_cnpj) values "
                        "('202407090001', '2024-07-09 09:00:00', 'CLIENTE', '52998224725')"));
    atendimento_ = last();
    // A short name for the member itself, so the ids written here are what the tests read later.
    auto& f = itemOf_;
    // NOTAS
    f[1] = item("2006");
    // The same table serves two families: the charge in cx makes family 1, and the one in cx_dg
    // makes family 2.
    exec(QStringLiteral("insert into tb_notas_autografo (numero, cx) values (77, %1)").arg(f[1]));
    f[2] = item("5023");
    exec(QStringLiteral("insert into tb_notas_autografo (numero, cx_dg) values (78, %1)").arg(f[2]));
    // This card is charged nowhere and only serves as the parent of the signature records that
    // follow.
    exec(QStringLiteral("insert into tb_notas_autografo (numero) values (79)"));
    const int card = last();
    f[3] = item("2001");
    exec(QStringLiteral("insert into tb_notas_autografo_recs (firma_id, forma, livro, folha, cx) values (%1, 'AUTENTICIDADE', "
                        "'12', '34', %2)").arg(card).arg(f[3]));
    f[4] = item("2021");
    // Differs from the family 3 record in forma, SEMELHANÇA against AUTENTICIDADE.
    exec(QStringLiteral("insert into tb_notas_autografo_recs (firma_id, forma, livro, folha, cx) values (%1, 'SEMELHANÇA', "
                        "'13', '35', %2)").arg(card).arg(f[4]));
    f[5] = item("2006");
    exec(QStringLiteral("insert into tb_notas_autografo_recs (firma_id, forma, cx_ab) values (%1, 'DUT', %2)").arg(card).arg(f[5]));
    // DISTRIBUIÇÃO
    f[6] = item("1001", {}, QStringLiteral("''"));
    exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_eletronico, cx_ds) values (301, 0, %1)").arg(f[6]));
    f[7] = item("5023");
    exec(QStringLiteral("insert into tb_pt_distribuicao (id, cx_dg) values (302, %1)").arg(f[7]));
    // PROTESTO: each family and its judicial twin
    f[8] = item("1006");
    // The titles come in pairs on the same charge column. The species sets them apart: DMI or CH
    // for the ordinary act, SJ for its judicial twin.
    titulo("DMI", "cx_dvca", f[8]);
    f[9] = item("1006");
    titulo("SJ", "cx_stca", f[9]);
    f[10] = item("3001", {}, QStringLiteral("null"));
    titulo("DMI", "cx_ap", f[10]);
    f[11] = item("3002");
    titulo("SJ", "cx_ap", f[11]);
    f[12] = item("3007");
    // Overrides the PESSOAL that titulo() writes, so one title notified by EDITAL is among the
    // goldens.
    titulo("DMI", "cx_ca", f[12], QStringLiteral("ap_notforma = 'EDITAL'"));
    f[13] = item("3007");
    titulo("SJ", "cx_ca", f[13]);
    f[14] = item("3010");
    titulo("DMI", "cx_dv", f[14]);
    f[15] = item("3010");
    titulo("SJ", "cx_dv", f[15]);
    f[16] = item("3011");
    titulo("CH", "cx_pt", f[16]);
    f[17] = item("3016");
    titulo("SJ", "cx_pt", f[17]);
    f[18] = item("3019", {}, QStringLiteral("''"));
    titulo("DMI", "cx_ed", f[18]);
    f[19] = item("3019");
    titulo("SJ", "cx_ed", f[19]);
    f[20] = item("3021");
    titulo("DMI", "cx_st", f[20]);
    f[21] = item("3021");
    titulo("SJ", "cx_st", f[21]);
    const char* dg[] = {"cx_apdg", "cx_dvdg", "cx_ptdg", "cx_cadg"};
    // Fills families 22 to 29 in pairs, the even number ordinary and the odd one judicial. With k
    // = 2, for example, cx_ptdg is charged by item 26 for DMI and item 27 for SJ.
    for (int k = 0; k < 4; ++k) {
      f[22 + 2 * k] = item("5023");
      titulo("DMI", dg[k], f[22 + 2 * k]);
      // Only family 23 gets an empty seal series, so one golden of this group covers an act
      // without a seal.
      f[23 + 2 * k] = item("5023", {}, k == 0 ? QStringLiteral("''") : QStringLiteral("'AB123456'"));
      titulo("SJ", dg[k], f[23 + 2 * k]);
    }
    f[30] = item("6012");
    titulo("DMI", "cx_nt", f[30]);
    f[31] = item("6012");
    titulo("SJ", "cx_nt", f[31]);
    f[32] = item("1006");
    exec(QStringLiteral("insert into tb_protesto_certidoes (numero, cx_bc) values (901, %1)").arg(f[32]));
    f[33] = item("3008");
    exec(QStringLiteral("insert into tb_protesto_certidoes (numero, cx) values (902, %1)").arg(f[33]));
    f[34] = item("3009");
    exec(QStringLiteral("insert into tb_protesto_certidoes (numero, qtde, cx) values (903, 3, %1)").arg(f[34]));
    f[35] = item("3020");
    exec(QStringLiteral("insert into tb_protesto_certidoes (numero, qtde, cx) values (904, 2, %1)").arg(f[35]));
    const int cert = last();
    // Both titles belong to the certificate of family 35 and carry 0 as their charge. No item has
    // that id, so they do not appear as acts of their own. The first one changes the form and the
    // protocol, which gives the certificate two unlike titles.
    const int t1 = titulo("DMI", "cx_ap", 0, QStringLiteral("ap_notforma = 'EDITAL', proc_ds_protocolo = 777"));
    const int t2 = titulo("DMI", "cx_ap", 0);
    exec(QStringLiteral("insert into tb_protesto_certidoes_titulos (indice, numero) values (%1, %2), (%1, %3)")
             .arg(cert).arg(t1).arg(t2));
    // RTD
    auto registro = [&](const QString& tipo, const QString& link, int itemId) {
      // The link is a column name put straight into the statement. last() afterwards gives the id
      // of the record, which its parties refer to.
      exec(QStringLiteral("insert into tb_rtd_b_registro (numero, protocolo, tipo, apres_cpf_cnpj, %1) values (4100, 4200, "
                          "'%2', '11222333000181', %3)").arg(link, tipo).arg(itemId));
      return last();
    };
    f[36] = item("6001", QStringLiteral("ato_valor_doc = 0"));
    registro("eDUT", "cx_rg", f[36]);
    f[37] = item("6010");
    registro("REGISTRO", "cx_rg", f[37]);
    // Not charged itself: it exists to own the notified party, through which families 38 and 40
    // are reached.
    const int reg = registro("NOTIFICAÇÃO", "cx_pt", 0);
    exec(QStringLiteral("insert into tb_rtd_b_registro_partes (indice, figura) values (%1, 'NOTIFICADO')").arg(reg));
    const int parte = last();
    f[38] = item("6012");
    // Here indice holds the id of the party and not that of the registration, so the charge is
    // found through occurrence, party and registration.
    exec(QStringLiteral("insert into tb_rtd_b_registro_ocorrencia (indice, cx) values (%1, %2)").arg(parte).arg(f[38]));
    f[39] = item("6013");
    registro("NOTIFICAÇÃO", "cx_pt", f[39]);
    f[40] = item("6015", QStringLiteral("ato_valor_doc = 0"));
    // The same party also carries this charge, in a column of its own, so one party row serves two
    // families.
    exec(QStringLiteral("update tb_rtd_b_registro_partes set cx_ct = %1 where id = %2").arg(f[40]).arg(parte));
    f[41] = item("5023", {}, QStringLiteral("''"));
    registro("REGISTRO", "cx_dg", f[41]);
    // RPJ
    auto entidade = [&](const QString& link, int itemId) {
      exec(QStringLiteral("insert into tb_rpj_b_registro (numero, protocolo, tipo, entcpf_cnpj, %1) values (5100, 5200, "
                          "'REGISTRO', '11444777000161', %2)").arg(link).arg(itemId));
    };
    f[42] = item("5001", QStringLiteral("ato_valor_doc = 0"));
    entidade("cx_rg", f[42]);
    f[43] = item("5022");
    entidade("cx_rg", f[43]);
    f[44] = item("5026");
    entidade("cx_pt", f[44]);
    f[45] = item("5023");
    entidade("cx_dg", f[45]);
    // REG. IMÓVEIS
    exec(QStringLiteral("insert into db_ri_01_protocolo (numero, apres_cpf_cnpj) values (6100, '39053344705')"));
    const int protocolo = last();
    // Writes an act of the one protocol above. The flag selects both the livro value and the
    // number, 1 and 6300 for the auxiliary book, 0 and 6200 otherwise, so the goldens show which
    // kind was read.
    auto ato = [&](bool auxiliar, const QString& link, int itemId) {
      exec(QStringLiteral("insert into db_ri_01_protocolo_atos (db_ri_01_protocolo_id, livro, numero, %1) values (%2, %3, %4, %5)")
               .arg(link)
               .arg(protocolo)
               .arg(auxiliar ? 1 : 0)
               .arg(auxiliar ? 6300 : 6200)
               .arg(itemId));
    };
    // Deducts the whole fermoju of 10. Together with families 48 and 50, which deduct 30 and 100
    // of the emolument of 100, this covers a partial and two complete deductions.
    f[46] = item("7001", QStringLiteral("dlegal_fermoju = 10"));
    ato(false, "caixa_id", f[46]);
    f[47] = item("7002");
    ato(true, "caixa_id", f[47]);
    f[48] = item("7010", QStringLiteral("dlegal_emolumento = 30, ato_valor_doc = 0"));
    ato(false, "caixa_taxa_id", f[48]);
    f[49] = item("7012");
    ato(true, "caixa_id", f[49]);
    f[50] = item("7018", QStringLiteral("dlegal_emolumento = 100"));
    ato(false, "caixa_id", f[50]);
    // Charged on the protocol row itself and not on one of its acts, hence the second protocol.
    f[51] = item("7025", QStringLiteral("ato_valor_doc = 0"), QStringLiteral("null"));
    exec(QStringLiteral("insert into db_ri_01_protocolo (numero, apres_cpf_cnpj, caixa_id) values (6101, '39053344705', %1)")
             .arg(f[51]));
    // A certificate of a receipt book and its search.
    exec(QStringLiteral("insert into db_ri_00_talao (data) values ('2024-07-09')"));
    talao_ = last();
    f[52] = item("7021");
    f[53] = item("7019", QString(), QStringLiteral("null"));
    // A single certificate row holds two charges, item 52 in caixa_id and item 53 in
    // caixa_taxa_id, so it must show up once in each of the two families.
    exec(QStringLiteral("insert into db_ri_00_talao_certidoes (db_ri_00_talao_id, numero, data, matricula, caixa_id, "
                        "caixa_taxa_id) values (%1, '15', '2024-07-09', '9001', %2, %3)")
             .arg(talao_)
             .arg(f[52])
             .arg(f[53]));
  }

 private slots:
  // Runs once for the class. The schema is new, so the fixture can rely on fixed numbers such as
  // 301 or 4100 being free.
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    fixture();
  }
  // The connection is closed before its schema is dropped.
  void cleanupTestCase() {
    db_.close();
    TestDatabase::dropSchema();
  }

  void sectors() {
    int total = 0;
    // The fixture's groups add up the same way: 5 + 2 + 28 + 6 + 4 + 8 = 53.
    for (const QString& s : SaseListing::Setores()) total += SaseListing::Families(s).size();
    QCOMPARE(total, 53);
    // An unknown sector gives an empty list and no error.
    QVERIFY(SaseListing::Families(QStringLiteral("OUTRO")).isEmpty());
    QCOMPARE(SaseListing::Families(QStringLiteral("RTD")).first().numero, 36);
  }

  void everyFamily_data() {
    QTest::addColumn<int>("family");
    // One row for each family, so a failure names its number and the others still run.
    for (int n = 1; n <= 53; ++n) QTest::newRow(qPrintable(QStringLiteral("familia %1").arg(n))) << n;
  }
  void everyFamily() {
    QFETCH(int, family);
    // If no sector lists the number, fam keeps its zeros and the row count below fails.
    SaseFamily fam{};
    for (const QString& s : SaseListing::Setores())
      for (const SaseFamily& f : SaseListing::Families(s))
        if (f.numero == family) fam = f;
    QList<SaseListRow> rows;
    // The true argument rebuilds the stored element from the data, which is why sd_dados and xml
    // must be equal in the checks below.
    SaseListing::ListarFamilia(db_, fam, kLimite, true, rows);
    // Depends on the fixture charging exactly one item for each family.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].chaveZadodovu, itemOf_[family]);
    QCOMPARE(rows[0].sd_dados, rows[0].xml);
    QVERIFY(rows[0].sn);
    // The number is padded to two digits, so family 1 is read from 01.xml.
    const QString path = dataPath(QStringLiteral("familias/%1.xml").arg(family, 2, 10, QLatin1Char('0')));
    // The golden holds the element on its first line, then the status and the pending text
    // together on the second.
    QString got = rows[0].xml + QLatin1Char('\n') + rows[0].statusS() + rows[0].pendencias + QLatin1Char('\n');
    // Pending texts start each entry with a carriage return; as a bar it stays visible in the
    // golden and is not altered as a line end.
    got.replace(QLatin1Char('\r'), QLatin1Char('|'));
    // The item id comes from the database counter and would change when an item is added to the
    // fixture, so it is replaced by a fixed word.
    got.replace(QStringLiteral("<chaveZadodovu>%1</chaveZadodovu>").arg(itemOf_[family]), QStringLiteral("<chaveZadodovu>ID</chaveZadodovu>"));
    // With the variable set, the golden is rewritten first, and the comparison below then matches
    // what was just written. Such a run records the output; only a run without the variable tests
    // it.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      QFile w(path);
      QVERIFY(w.open(QIODevice::WriteOnly));
      w.write(got.toUtf8());
    }
    QFile g(path);
    QVERIFY2(g.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(got, QString::fromUtf8(g.readAll()));
  }

  void realEstateFamiliesReadThroughTheChargeIndexes() {
    // Many acts and entries never charged: the families must reach theirs by
    // the charge columns, never by reading the registry's tables whole.
    exec(QStringLiteral("set max_recursive_iterations = 100000"));
    // Adds protocols 20001 to 23000. Their numbers lie above those of the fixture, so they can be
    // deleted by number afterwards.
    exec(QStringLiteral("insert into db_ri_01_protocolo (numero) with recursive n(i) as (select 1 union all "
                        "select i + 1 from n where i < 3000) select 20000 + i from n"));
    exec(QStringLiteral("insert into db_ri_01_protocolo_atos (db_ri_01_protocolo_id, livro, numero, ato) select id, "
                        "numero % 2, numero, 1 from db_ri_01_protocolo where numero > 20000"));
    exec(QStringLiteral("insert into db_ri_00_talao_certidoes (db_ri_00_talao_id, numero) with recursive n(i) as "
                        "(select 1 union all select i + 1 from n where i < 3000) select %1, i from n")
             .arg(talao_));
    // Refreshes the table statistics. Without it the optimizer could plan for the few rows of the
    // fixture, where reading a whole table is cheap.
    exec(QStringLiteral("analyze table db_ri_01_protocolo, db_ri_01_protocolo_atos, db_ri_00_talao_certidoes, caixa_mov_itens"));
    // The family SQL reads the limit date from this session variable, so it must be set on the
    // same connection that runs the explain.
    exec(QStringLiteral("set @data = '2024-07-10'"));
    for (int family = 46; family <= 53; ++family) {
      const DbResult plan = db_.query(QStringLiteral("explain ") + SaseListing::FamilySql(family));
      int seen = 0;
      for (int i = 0; i < plan.rowCount(); ++i) {
        const QString table = plan.text(i, plan.columnIndex(u"table"));
        // Only the rows for the aliases x and pr are judged; the rest of the plan is free to use
        // any access type.
        if (table != QLatin1String("x") && table != QLatin1String("pr")) continue;
        ++seen;
        // ALL is how explain marks a full table scan.
        QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"),
                 qPrintable(QStringLiteral("%1 %2").arg(family).arg(table)));
      }
      // Keeps the test from passing with nothing checked, as would happen if an alias were renamed
      // in the SQL.
      QVERIFY(seen > 0);
    }
    exec(QStringLiteral("delete from db_ri_01_protocolo where numero > 20000"));
    // Removes the uncharged certificates only. The fixture's own one has its caixa_id set and
    // stays.
    exec(QStringLiteral("delete from db_ri_00_talao_certidoes where caixa_id is null"));
  }

  void sectorRunsItsFamiliesInOrder() {
    QList<SaseListRow> rows;
    SaseListing::ListarSetor(db_, QStringLiteral("NOTAS"), kLimite, true, rows);
    QCOMPARE(rows.size(), 5);
    // The families' rows arrive in the order of their numbers, so item i belongs to family i + 1.
    for (int i = 0; i < 5; ++i) QCOMPARE(rows[i].chaveZadodovu, itemOf_[i + 1]);
    QCOMPARE(rows[0].valor_emolumento, Money::fromInteger(100));
    QCOMPARE(rows[0].talao, QStringLiteral("202407090001"));
    // Cleared so that the emptiness check sees only what the unknown sector brings.
    rows.clear();
    SaseListing::ListarSetor(db_, QStringLiteral("OUTRO"), kLimite, true, rows);
    QVERIFY(rows.isEmpty());
  }

  void judicialTwinHasNoAmounts() {
    QList<SaseListRow> rows;
    SaseListing::ListarSetor(db_, QStringLiteral("PROTESTO"), kLimite, true, rows);
    // Families 8 to 35, one act each.
    QCOMPARE(rows.size(), 28);
    int justified = 0;
    for (const SaseListRow& r : rows) {
      const bool judicial = r.xml.contains(QLatin1String("GRATUITO_POR_DETERMINACAO_JUDICIAL"));
      if (judicial) {
        QVERIFY(r.xml.contains(QLatin1String("<tipoMovimentacao>GRATUITA</tipoMovimentacao>")));
        // A judicial element need not have a justificativa, but if it has one the text is fixed.
        // The final count of 11 makes sure the elements that carry it do not lose it unnoticed.
        if (r.xml.contains(QLatin1String("<justificativa>"))) {
          QVERIFY(r.xml.contains(QLatin1String("<justificativa>MANDADO JUDICIAL</justificativa>")));
          ++justified;
        }
        // The three zeros must stand in this order and without decimals, although the items hold
        // 100, 5 and 10.
        QVERIFY(r.xml.contains(QLatin1String("<valor><emolumento>0</emolumento><ferc>0</ferc><fermoju>0</fermoju></valor>")));
        // The row's own amount is zero as well, so totals taken from the rows agree with the
        // elements.
        QCOMPARE(r.valor_emolumento, Money());
      } else {
        QVERIFY(!r.xml.contains(QLatin1String("justificativa")));
      }
    }
    QCOMPARE(justified, 11);
  }

  // The act's date against the limit date's Monday.
  void dateFloor_data() {
    // An act older than the limit's week is moved up to that week's Monday, and one inside the
    // week keeps its date. With a limit of Wednesday 10 July, Friday 5 July becomes 8 July, while
    // Tuesday 9 July stays.
    QTest::addColumn<QDate>("acto");
    QTest::addColumn<QDate>("limite");
    QTest::addColumn<QString>("data");
    QTest::newRow("friday before, wednesday limit") << QDate(2024, 7, 5) << QDate(2024, 7, 10) << "2024-07-08";
    // Sunday is the special case: the floor is the Sunday itself, 14 July, and not Monday 8 July.
    QTest::newRow("friday before, sunday limit") << QDate(2024, 7, 5) << QDate(2024, 7, 14) << "2024-07-14";
    QTest::newRow("tuesday of the week") << QDate(2024, 7, 9) << QDate(2024, 7, 10) << "2024-07-09";
    QTest::newRow("monday limit") << QDate(2024, 7, 5) << QDate(2024, 7, 8) << "2024-07-08";
    // Saturday still counts back to the Monday of its week, five days earlier.
    QTest::newRow("saturday limit") << QDate(2024, 7, 1) << QDate(2024, 7, 13) << "2024-07-08";
  }
  void dateFloor() {
    QFETCH(QDate, acto);
    QFETCH(QDate, limite);
    QFETCH(QString, data);
    SaseQueryRow row;
    // The time of day is added as the database would return it; the element must hold the date
    // alone.
    row.insert(QStringLiteral("data"), acto.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 15:00:00"));
    // The row has no other column, so the remaining places keep the template's values and only the
    // date is under test.
    const QString x = SaseListing::MontarItemSase(SaseListing::Template(8), row, limite);
    QVERIFY2(x.contains(QStringLiteral("<data>") + data + QStringLiteral("</data>")), qPrintable(x));
  }

  void templateRules() {
    SaseQueryRow row;
    // Act codes are padded with zeros to six digits, so 3001 is written as 003001.
    row.insert(QStringLiteral("ato_codigo"), QStringLiteral("3001"));
    row.insert(QStringLiteral("valorDocumento"), QStringLiteral("12,5"));
    row.insert(QStringLiteral("talao"), QStringLiteral("  "));
    // nullopt stands for an SQL null and, like a blank text, leaves the template's # in place.
    row.insert(QStringLiteral("justificativa"), std::nullopt);
    row.insert(QStringLiteral("tipoCobranca"), QStringLiteral("livre"));
    const QString x = SaseListing::MontarItemSase(SaseListing::Template(8), row, kLimite);
    QVERIFY(x.contains(QLatin1String("<codigo>003001</codigo>")));
    QVERIFY(x.contains(QLatin1String("<valorDocumento>12.5</valorDocumento>")));
    QVERIFY(x.contains(QLatin1String("<talao>#</talao>")));             // a blank column keeps the template's value
    QVERIFY(x.contains(QLatin1String("<justificativa>#</justificativa>")));  // kept for LIVRE in any case
    // The row gives no such column, and the element is removed here; it does not stay with a # as
    // talao does.
    QVERIFY(!x.contains(QLatin1String("emolumentoCobrado")));
    QVERIFY(x.contains(QLatin1String("<serieInicial>#</serieInicial>")));
    // The blanks around 99 do not matter. This seal code removes the serieInicial element, which
    // was present with a # just before.
    row.insert(QStringLiteral("ato_selo_codigo"), QStringLiteral(" 99 "));
    QVERIFY(!SaseListing::MontarItemSase(SaseListing::Template(8), row, kLimite).contains(QLatin1String("serieInicial")));
    // Template 25 keeps tipoDeducao only when the row gave one.
    QVERIFY(!SaseListing::MontarItemSase(SaseListing::Template(25), {}, kLimite).contains(QLatin1String("tipoDeducao")));
    // A rough check that no tag of the template was cut off: the opening and closing brackets must
    // be equal in number.
    QCOMPARE(SaseListing::Template(1).count(QLatin1String("<")), SaseListing::Template(1).count(QLatin1String(">")));
  }

  void pendencias_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("texto");
    // An empty element such as vazio is not pending; only a placeholder or a value that breaks its
    // field's rule is reported.
    QTest::newRow("none") << "<item><data>2024-07-08</data><cpfCnpj>52998224725</cpfCnpj><vazio/></item>" << "";
    // The form is right but the day does not exist, so the check goes by the calendar.
    QTest::newRow("bad date") << "<item><data>2024-02-30</data></item>" << "\r  DATA INVÁLIDA: 2024-02-30";
    // Entries follow the order of the elements. The name of the element and NÃO INFORMADO are
    // joined without a blank, and the expected text keeps that exactly.
    QTest::newRow("act code") << "<item><ato><codigo>1A</codigo><selo><codigo>#</codigo></selo></ato></item>"
                              << "\r  CÓDIGO INVÁLIDO: 1A\r  CODIGONÃO INFORMADO";
    // 12.5 is accepted, while 1.2.3 is reported with its points turned into commas.
    QTest::newRow("money") << "<item><valorDocumento>12.5</valorDocumento><valor><ferc>1.2.3</ferc></valor></item>"
                           << "\r  VALOR INVÁLIDO: 1,2,3";
    // For cpfCnpj a # is reported as an invalid number, not as missing data like the # of other
    // elements.
    QTest::newRow("cpf placeholder") << "<item><cpfCnpj>#</cpfCnpj></item>" << "\r  CPF/CNPJ INVÁLIDO: #";
    // Eleven equal digits are refused even though their check digits would add up; the row below
    // does the same with fourteen zeros for a CNPJ.
    QTest::newRow("cpf ones") << "<item><cpfCnpj>11111111111</cpfCnpj></item>" << "\r  CPF/CNPJ INVÁLIDO: 11111111111";
    QTest::newRow("cnpj zeros") << "<item><cpfCnpj>00000000000000</cpfCnpj></item>"
                                << "\r  CPF/CNPJ INVÁLIDO: 00000000000000";
    // The mark is compared without the blanks around it, so " ? " counts as not informed just like
    // #.
    QTest::newRow("question mark") << "<item><talao> ? </talao><nrLivro>#</nrLivro></item>"
                                   << "\r  TALAONÃO INFORMADO\r  NRLIVRONÃO INFORMADO";
  }
  void pendencias() {
    QFETCH(QString, element);
    QFETCH(QString, texto);
    // Starts with a leftover value to show that the text is replaced and not appended to, also
    // when nothing is pending.
    QString got = QStringLiteral("x");
    QCOMPARE(SaseListing::VerificarPendencias(element, got), !texto.isEmpty());
    QCOMPARE(got, texto);
  }

  void whatIsNotListed() {
    // An item that already has a lot number counts as sent and is left out.
    const int reported = item("2006", QStringLiteral("sd_lote = 3"));
    exec(QStringLiteral("insert into tb_notas_autografo (numero, cx) values (81, %1)").arg(reported));
    // Midnight of 11 July is the first moment outside. With the next item, at 23:59:59 on the
    // 10th, it shows that the limit covers its whole day.
    const int later = item("2006", {}, QStringLiteral("null"), QStringLiteral("'2024-07-11 00:00:00'"));
    exec(QStringLiteral("insert into tb_notas_autografo (numero, cx) values (82, %1)").arg(later));
    const int onLimit = item("2006", {}, QStringLiteral("null"), QStringLiteral("'2024-07-10 23:59:59'"));
    exec(QStringLiteral("insert into tb_notas_autografo (numero, cx) values (83, %1)").arg(onLimit));
    QList<SaseListRow> rows;
    SaseListing::ListarFamilia(db_, {1, QStringLiteral("NOTAS"), 1}, kLimite, true, rows);
    QList<int> ids;
    for (const SaseListRow& r : rows) ids << r.chaveZadodovu;
    QCOMPARE(ids, (QList<int>{itemOf_[1], onLimit}));
    // Gives both items a lot so that family 1 returns to a single row; missingCpfIsPending expects
    // exactly one besides its own.
    exec(QStringLiteral("update caixa_mov_itens set sd_lote = 9 where id in (%1, %2)").arg(onLimit).arg(later));
  }

  void overwriteKeepsOrReplacesCorrection() {
    const QString corrected = QStringLiteral("<item><data>2024-07-09</data><cpfCnpj>52998224725</cpfCnpj></item>");
    // Stores a corrected element that is shorter than a generated one, so the two cannot be
    // mistaken for each other.
    exec(QStringLiteral("update caixa_mov_itens set sd_dados = '%1' where id = %2").arg(corrected).arg(itemOf_[2]));
    QList<SaseListRow> keep, fresh;
    SaseListing::ListarFamilia(db_, {2, QStringLiteral("NOTAS"), 2}, kLimite, false, keep);
    SaseListing::ListarFamilia(db_, {2, QStringLiteral("NOTAS"), 2}, kLimite, true, fresh);
    // With false the stored correction wins, and the state is worked out as having nothing
    // pending. With true the correction is replaced by the element built from the data.
    QCOMPARE(keep[0].sd_dados, corrected);
    QCOMPARE(keep[0].statusI, 0);
    QCOMPARE(fresh[0].sd_dados, fresh[0].xml);
    // Back to null, the state the fixture left, so that no later test finds the correction.
    exec(QStringLiteral("update caixa_mov_itens set sd_dados = null where id = %1").arg(itemOf_[2]));
  }

  void missingCpfIsPending() {
    // The client has no CPF/CNPJ, which leaves that column null for the acts of this attendance.
    exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, data, cliente) values ('202407090099', now(), 'X')"));
    const int other = last();
    const int id = item("2006");
    // item() attaches to the common attendance, so the act is moved to the one without a CPF
    // afterwards.
    exec(QStringLiteral("update caixa_mov_itens set indice = %1 where id = %2").arg(other).arg(id));
    exec(QStringLiteral("insert into tb_notas_autografo (numero, cx) values (84, %1)").arg(id));
    QList<SaseListRow> rows;
    SaseListing::ListarFamilia(db_, {1, QStringLiteral("NOTAS"), 1}, kLimite, true, rows);
    QCOMPARE(rows.size(), 2);
    // The null leaves the template's # in the element, and the pending check then reports that
    // mark.
    QVERIFY(rows[1].xml.contains(QLatin1String("<cpfCnpj>#</cpfCnpj>")));
    QCOMPARE(rows[1].statusI, 1);
    QCOMPARE(rows[1].statusS(), QStringLiteral("PENDENTE"));
    QCOMPARE(rows[1].pendencias, QStringLiteral("\r  CPF/CNPJ INVÁLIDO: #"));
    // Takes the item out of family 1 again by giving it a lot.
    exec(QStringLiteral("update caixa_mov_itens set sd_lote = 9 where id = %1").arg(id));
  }

  // The families read through indexes from the act item to its record.
  void familiesUseIndexes() {
    for (int n = 1; n <= 51; ++n) {
      // The first line of the family SQL is dropped because the limit date is set here instead,
      // and the semicolons are removed so that a single statement follows explain. Both statements
      // go in one call, and the result used is the plan.
      const DbResult plan = db_.query(QStringLiteral("set @data = '2024-07-10';\rexplain ") +
                                      SaseListing::FamilySql(n).section(QLatin1Char('\n'), 1).remove(QLatin1Char(';')));
      const int type = plan.columnIndex(u"type"), table = plan.columnIndex(u"table");
      for (int r = 0; r < plan.rowCount(); ++r)
        if (plan.text(r, type) == QLatin1String("ALL") && plan.text(r, table) == QLatin1String("a"))
          QFAIL(qPrintable(QStringLiteral("family %1 scans the act items").arg(n)));
    }
  }
};

QTEST_MAIN(TestSaseListing)
#include "tst_SaseListing.moc"
