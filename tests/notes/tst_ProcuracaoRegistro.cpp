// The power-of-attorney register's rules: the value a search looks for, the
// party tree, and the list queries against the real database (the scratch
// row never listed, one list row per party, an index behind every order).
#include <QtTest>

#include "ModuleDesk.h"
#include "core/editor/SearchSql.h"
#include "notes/procuracao/ProcuracaoPartes.h"
#include "notes/procuracao/ProcuracaoPesquisa.h"
#include "notes/procuracao/ProcuracaoQualificacao.h"

namespace {
// Builds a party from just the fields that place it in the tree. levelIndice is the level_id of
// the grantor it hangs from; the default 0 means the top level.
ParteProcuracao no(const char* figura, int levelId, int levelIndice = 0) {
  ParteProcuracao p;
  p.figura = QString::fromLatin1(figura);
  p.level_id = levelId;
  p.level_indice = levelIndice;
  return p;
}
}  // namespace

// Checks the register's rules without opening its window. The functions on parties and search
// values are called with plain values, while the SQL builders return statement text that is run
// against the database supplied by ModuleDesk. Seeded rows are compared through ids(), which turns
// a result into one short string.
class tst_ProcuracaoRegistro : public QObject, ModuleDesk {
  Q_OBJECT

  QString ids(const QString& sql) {
    // Reads columns 0 and 7, expected to hold the record's id and the party's name, so every list
    // statement passed here must keep that column order. A record without parties gives an empty
    // name, as in "7:".
    const DbResult r = db().query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0) + QLatin1Char(':') + r.text(i, 7);
    return out.join(QLatin1Char(','));
  }
  // An empty numero or data is stored as NULL, not as an empty string. The three values go into
  // one arg() call, so a percent sign inside descricao is not taken for a placeholder.
  int procuracao(const QString& numero, const QString& descricao, const QString& data = QString()) {
    db().exec(QStringLiteral("insert into tb_notas_procuracao (numero, descricao, data) values (%1, %2, %3)")
                  .arg(numero.isEmpty() ? QStringLiteral("NULL") : numero, db().quote(descricao),
                       data.isEmpty() ? QStringLiteral("NULL") : db().quote(data)));
    return int(db().lastInsertId());
  }
  void parte(int indice, const QString& nome, const QString& cpf = QString()) {
    // The id is filled in first and both texts together afterwards, so neither text is scanned for
    // placeholders.
    db().exec(QStringLiteral("insert into tb_notas_proc_partes (indice, figura, nome, cpf_cnpj) values (%1, 'OUTORGANTE', "
                             "%2, %3)")
                  .arg(indice)
                  .arg(db().quote(nome), db().quote(cpf)));
  }

 private slots:
  void initTestCase() { dm_ = LoginFixture::makeDModule(dir_); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // The plans are read on one large table, filled once.
    if (QTest::currentTestFunction() == QLatin1String("everyListOrderIsServedByAnIndex")) return;
    db().exec(QStringLiteral("delete from tb_notas_proc_partes"));
    db().exec(QStringLiteral("delete from tb_notas_procuracao"));
  }

  // Without a wildcard the text is searched as a prefix, with the percent appended. A star becomes
  // a percent, and a percent already present is left where it is. A date is turned into the
  // database's form, and a complete valid CPF is punctuated and matched exactly.
  void theValueSearched_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("expected");  // "<none>": nothing searched
    QTest::newRow("star as percent") << "12*" << "descricao" << "12%";
    QTest::newRow("percent appended") << "12" << "descricao" << "12%";
    QTest::newRow("percent kept") << "%12" << "descricao" << "%12";
    QTest::newRow("placeholder-like text") << "%5%6" << "descricao" << "%5%6";
    QTest::newRow("integer column") << "12" << "numero" << "12%";
    QTest::newRow("date") << "05/03/2019" << "data" << "2019-03-05";
    QTest::newRow("valid CPF formatted") << "11144477735" << "outorgante_cpf_cnpj" << "111.444.777-35";
    // Not a complete CPF, so only the star is translated.
    QTest::newRow("other CPF text kept") << "111.444*" << "outorgante_cpf_cnpj" << "111.444%";
    QTest::newRow("empty") << "" << "descricao" << "<none>";
  }
  void theValueSearched() {
    QFETCH(QString, texto);
    QFETCH(QString, coluna);
    QFETCH(QString, expected);
    // An empty optional means that there is no filter, which differs from searching for an empty
    // string; the marker keeps the two apart.
    const auto v = ValorPesquisa(texto, coluna);
    QCOMPARE(v ? *v : QStringLiteral("<none>"), expected);
  }

  // The choice depends on the current row and on whether it is being edited. Only a grantor can
  // have others acting for it, so the three dependent figures appear only when one is selected.
  void theFiguresOffered_data() {
    QTest::addColumn<QString>("atual");  // figure of the current row, "" for an empty set
    QTest::addColumn<bool>("editando");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty set") << "" << false << "OUTORGANTE,OUTORGADO,TESTEMUNHA";
    QTest::newRow("grantee selected") << "OUTORGADO" << false << "OUTORGANTE,OUTORGADO,TESTEMUNHA";
    QTest::newRow("grantor selected")
        << "OUTORGANTE" << false << "OUTORGANTE,OUTORGADO,REPRESENTANTE,PROCURADOR,ROGO,TESTEMUNHA";
    // The second party hangs from this grantor, so its figure is fixed: any other would leave that
    // party without a grantor.
    QTest::newRow("editing a grantor others act for") << "OUTORGANTE" << true << "OUTORGANTE";
  }
  void theFiguresOffered() {
    QFETCH(QString, atual);
    QFETCH(bool, editando);
    QFETCH(QString, expected);
    QVector<ParteProcuracao> set;
    // A set that is not empty also holds a representative with level_indice 1, so the current row
    // has a dependant in each of those cases.
    if (!atual.isEmpty()) set = {no(atual.toLatin1().constData(), 1), no("REPRESENTANTE", 2, 1)};
    QCOMPARE(FigurasPermitidas(set, set.isEmpty() ? nullptr : &set[0], editando).join(QLatin1Char(',')), expected);
  }

  // The first party gets level_id 1 and the figure OUTORGANTE. With 1 to 3 taken, the next gets 4,
  // and because the grantor with level_id 3 is current, its level_indice becomes 3.
  void newPartiesTakeTheirPlaceInTheTree() {
    QVector<ParteProcuracao> set;
    ParteProcuracao a = NovaParte(set, nullptr);
    QCOMPARE(a.level_id, 1);
    QCOMPARE(a.level_indice, 0);
    QCOMPARE(a.figura, QStringLiteral("OUTORGANTE"));
    set << a << no("OUTORGADO", 2) << no("OUTORGANTE", 3);
    ParteProcuracao r = NovaParte(set, &set[2]);
    r.figura = QStringLiteral("REPRESENTANTE");
    // Has to run after the figure is set, since the figure decides whether the link to the grantor
    // is kept or, as for the witness below, put back to 0.
    AjustarParte(r);
    QCOMPARE(r.level_id, 4);
    QCOMPARE(r.level_indice, 3);
    ParteProcuracao w = NovaParte(set, &set[2]);
    w.figura = QStringLiteral("TESTEMUNHA");
    AjustarParte(w);
    QCOMPARE(w.level_indice, 0);
    QCOMPARE(LevelOrdem(w.figura), 3);
  }

  void deletingAGrantorTakesItsDependants() {
    // The last party points to a level_id that is not in the set, so it must survive the deletion
    // of the grantor.
    const QVector<ParteProcuracao> set{no("OUTORGANTE", 1), no("REPRESENTANTE", 2, 1), no("OUTORGADO", 3),
                                       no("ROGO", 4, 1), no("PROCURADOR", 5, 6)};
    // The results are positions in the vector, not level_ids: deleting position 0, whose level_id
    // is 1, also takes positions 1 and 3, which have level_indice 1.
    QCOMPARE(PartesApagadas(set, 0), (QVector<int>{0, 1, 3}));
    // A representative alone, not its grantor.
    QCOMPARE(PartesApagadas(set, 1), (QVector<int>{1}));
  }

  void confirmingAPartyChecksItsCpfCnpj_data() {
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank") << "  " << "É obrigatório o preenchimento do CPF/CNPJ.";
    QTest::newRow("wrong check digits") << "111.444.777-36" << "CPF/CNPJ inválido.";
    QTest::newRow("valid") << "11144477735" << "";
  }
  void confirmingAPartyChecksItsCpfCnpj() {
    QFETCH(QString, cpf);
    QFETCH(QString, expected);
    ParteProcuracao p;
    p.cpf_cnpj = cpf;
    // The message itself is returned, and an empty string means that the party may be confirmed.
    QCOMPARE(ValidarParte(p), expected);
    QCOMPARE(CpfCnpjDigitado(QStringLiteral("11144477735")), QStringLiteral("111.444.777-35"));
    // Four digits are no complete number, so they stay as typed.
    QCOMPARE(CpfCnpjDigitado(QStringLiteral("1114")), QStringLiteral("1114"));
  }

  // Seeds three records that differ in number, description and number of parties, then runs each
  // statement and compares ids and names in the order returned.
  void theListQueries() {
    db().exec(QStringLiteral("insert into tb_notas_procuracao (descricao) values ('rascunho de impressão')"));
    // Inserting 0 into an auto-increment column would normally generate a new id, so the scratch
    // row is inserted first and renumbered to 0 afterwards.
    db().exec(QStringLiteral("update tb_notas_procuracao set id = 0 where id = last_insert_id()"));
    const int a = procuracao(QStringLiteral("12"), QStringLiteral("12 venda"), QStringLiteral("2019-03-05"));
    const int b = procuracao(QStringLiteral("120"), QStringLiteral("1234 compra"));
    const int c = procuracao(QString(), QStringLiteral("outra"));
    parte(a, QStringLiteral("ANA"), QStringLiteral("111.444.777-35"));
    parte(a, QStringLiteral("BIA"));
    parte(a, QStringLiteral("CAIO"));
    // Has the same name and CPF as the party of record a, so a party search that let the scratch
    // row through would show one row too many.
    parte(0, QStringLiteral("ANA"), QStringLiteral("111.444.777-35"));
    // Every power of attorney but the scratch row, one row per party.
    QCOMPARE(db().query(SqlPesquisaContagem(db(), QStringLiteral("descricao"), std::nullopt)).text(0, 0),
             QStringLiteral("3"));
    // The highest number comes first and the record without one last: 120, 12, NULL.
    QCOMPARE(ids(SqlPesquisaPagina(db(), QStringLiteral("numero"), std::nullopt, 0, 50)),
             QStringLiteral("%1:,%2:ANA,%2:BIA,%2:CAIO,%3:").arg(b).arg(a).arg(c));
    // Descriptions sort upwards: "12 venda" precedes "1234 compra" because a space sorts before
    // the 3.
    QCOMPARE(ids(SqlPesquisaPagina(db(), QStringLiteral("descricao"), QStringLiteral("12%"), 0, 50)),
             QStringLiteral("%1:ANA,%1:BIA,%1:CAIO,%2:").arg(a).arg(b));
    // Without a percent the number must match exactly, so 120 is left out.
    QCOMPARE(ids(SqlPesquisaPagina(db(), QStringLiteral("numero"), QStringLiteral("12"), 0, 50)),
             QStringLiteral("%1:ANA,%1:BIA,%1:CAIO").arg(a));
    QCOMPARE(ids(SqlPesquisaPagina(db(), QStringLiteral("data"), QStringLiteral("2019-03-05"), 0, 50)).count(QLatin1Char(',')),
             2);
    // Searching by party lists only the matching one; BIA and CAIO of the same record do not
    // appear.
    QCOMPARE(ids(SqlPesquisaPartes(db(), QStringLiteral("outorgante_cpf_cnpj"), QStringLiteral("111.444.777-35"))),
             QStringLiteral("%1:ANA").arg(a));
    QCOMPARE(ids(SqlPesquisaPartes(db(), QStringLiteral("outorgante_nome"), QStringLiteral("%A%"))),
             QStringLiteral("%1:ANA,%1:BIA,%1:CAIO").arg(a));
    // Record b has no date but does have a number and is not listed; c is the only one without a
    // number.
    QCOMPARE(ids(SqlNaoFinalizadas()), QStringLiteral("%1:").arg(c));
    // The scratch row stays hidden even when asked for by its own id.
    QCOMPARE(ids(SqlProcuracaoPorId(0)), QString());
    // Text that looks like a placeholder of the statement is searched as typed.
    QCOMPARE(ids(SqlPesquisaPagina(db(), QStringLiteral("descricao"), QStringLiteral("%5%6"), 0, 50)), QString());
    // The second page starts after the first.
    QCOMPARE(ids(SqlPesquisaPagina(db(), QStringLiteral("numero"), std::nullopt, 1, 1)),
             QStringLiteral("%1:ANA,%1:BIA,%1:CAIO").arg(a));
    // The list's page buttons move the page through the statement's own limit line.
    const auto page2 = SearchSql::withLimit(SqlPesquisaPagina(db(), QStringLiteral("numero"), std::nullopt, 0, 1), 1, 1);
    QVERIFY(page2.has_value());
    QCOMPARE(ids(*page2), QStringLiteral("%1:ANA,%1:BIA,%1:CAIO").arg(a));
    // A column name that is not the list's never reaches the statement.
    bool refused = false;
    try {
      // Building the text is enough to raise the exception; no statement is executed here.
      SqlPesquisaPagina(db(), QStringLiteral("numero; drop table x"), std::nullopt, 0, 1);
    } catch (const Exception&) {
      refused = true;
    }
    QVERIFY(refused);
  }

  void everyListOrderIsServedByAnIndex_data() {
    QTest::addColumn<QString>("coluna");
    for (const char* c : {"data", "livro", "folhaI", "folhaf", "descricao", "av_situacao", "numero"})
      QTest::newRow(c) << QString::fromLatin1(c);
  }
  void everyListOrderIsServedByAnIndex() {
    QFETCH(QString, coluna);
    // Enough rows that the optimiser would rather scan when no index fits.
    if (scalar(QStringLiteral("select count(*) from tb_notas_procuracao")).toInt() < 2000) {
      db().exec(QStringLiteral("delete from tb_notas_proc_partes"));
      db().exec(QStringLiteral("delete from tb_notas_procuracao"));
      // seq_1_to_5000 is a table of MariaDB's sequence engine. As an example, seq 250 gives book
      // 00002 and leaves 250 to 252.
      db().exec(QStringLiteral("insert into tb_notas_procuracao (numero, descricao, livro, folhaI, folhaf, data, av_situacao) "
                               "select seq, concat('d', seq), lpad(seq div 100, 5, '0'), seq % 300, seq % 300 + 2, "
                               "'2019-01-01' + interval seq day, '' from seq_1_to_5000"));
    }
    // Refreshes the statistics after the bulk insert, so the optimiser plans with the real size of
    // the table.
    db().exec(QStringLiteral("analyze table tb_notas_procuracao"));
    const DbResult plan = db().query(QStringLiteral("explain ") + SqlPesquisaPagina(db(), coluna, std::nullopt, 0, 50));
    const int typeCol = plan.columnIndex(u"type");
    const int tableCol = plan.columnIndex(u"table");
    const int extraCol = plan.columnIndex(u"Extra");
    for (int i = 0; i < plan.rowCount(); ++i) {
      if (plan.text(i, tableCol) != QStringLiteral("p") || plan.text(i, typeCol) == QStringLiteral("ALL")) {
        // Only the derived page itself may be read whole (it holds one page).
        if (plan.text(i, tableCol).startsWith(QStringLiteral("<derived"))) continue;
      }
      // Type ALL is a scan of the whole table, and filesort means that the rows are sorted after
      // being read; either one shows that no index delivers this order.
      if (plan.text(i, tableCol) == QStringLiteral("p"))
        QVERIFY2(!plan.text(i, extraCol).contains(QStringLiteral("filesort")) && plan.text(i, typeCol) != QStringLiteral("ALL"),
                 qPrintable(plan.text(i, typeCol) + QLatin1Char(' ') + plan.text(i, extraCol)));
    }
  }
};

// No widgets are created in these tests, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_ProcuracaoRegistro)
#include "tst_ProcuracaoRegistro.moc"
