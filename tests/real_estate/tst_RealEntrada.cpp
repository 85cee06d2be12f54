// The properties of a receipt book against the real database: every field
// with every operator over a fixture set, "Derivações" through a renamed
// street, names that are not in the lists, the house-number split and the
// write of the book's attachments in one transaction.
#include <QtTest>

#include "FailureOf.h"
#include "real_estate/real/RealEntrada.h"
#include "tst_RealFixture.h"

// Checks how RealEntrada finds properties and attaches them to a receipt book. For the search,
// Condicao() turns field, operator and value into a condition, BuscaSql() builds the query around
// it, and found() reduces the rows to their registrations, such as 100,300. For the book, Ler()
// loads the attached properties as a list, the slot marks or appends entries, and Confirmar()
// writes the list back. Slots that need data call fixture() first; since the tables are cleared
// before each slot, its records get indicators 1, 2 and 3.
class tst_RealEntrada : public QObject, RealRecordsDesk {
  Q_OBJECT
  // Three records (registrations 100, 200, 300) on three streets; the street
  // of 300 was called RUA DAS FLORES before.
  void fixture() {
    const int flores = street(QStringLiteral("RUA DAS FLORES"), QStringLiteral("CENTRO"));
    const int beira = street(QStringLiteral("AV. BEIRA MAR"), QStringLiteral("MEIRELES"));
    // This call makes one street with two dated versions and returns their ids in the same order;
    // renomeada[1], used for registration 300, is therefore the later name, RUA NOVA.
    const QList<int> renomeada = street(9, {{QStringLiteral("RUA DAS FLORES VELHAS"), QStringLiteral("ALDEOTA"), QDate(1950, 1, 1)},
                                            {QStringLiteral("RUA NOVA"), QStringLiteral("ALDEOTA"), QDate(1990, 1, 1)}});
    struct F {
      int rua;
      const char* matricula;
      const char* municipal;
      const char* cartografia;
      const char* ccir;
      const char* nirf;
      const char* loteamento;
      const char* complemento;
    };
    const F fs[] = {{flores, "100", "M-1", "C1", "CCIR1", "N1", "JARDIM A", "ED. SOL"},
                    {beira, "200", "M-2", "C2", "CCIR2", "N2", "JARDIM B", "ED. MAR"},
                    {renomeada[1], "300", "M-3", "C3", "CCIR3", "N3", "PARQUE C", "ED. LUA"}};
    // Records are saved in array order, so the indicators rise with the registrations and both
    // fields give the same expected results.
    for (const F& f : fs) {
      RealRegistro r = RealCadastro::Novo();
      r.logradouro = f.rua;
      r.matricula_numero = QString::fromLatin1(f.matricula);
      r.cad_municipal = QString::fromLatin1(f.municipal);
      r.cad_cartografia = QString::fromLatin1(f.cartografia);
      r.cad_ccir = QString::fromLatin1(f.ccir);
      r.cad_nirf = QString::fromLatin1(f.nirf);
      r.loteamento_nome = QString::fromLatin1(f.loteamento);
      r.comp_descricao = QString::fromLatin1(f.complemento);
      RealCadastro::Gravar(db(), r, false);  // indicators 1, 2, 3
    }
  }
  // Joins the registrations in the order the query returns them, so a comparison checks the row
  // order too.
  QString found(const QString& campo, const QString& operador, const QString& valor, bool derivacoes) {
    const std::optional<QString> c = RealEntrada::Condicao(db(), campo, operador, valor, derivacoes);
    // A missing condition gets its own text, since an empty string already means that the query
    // ran and found nothing.
    if (!c) return QStringLiteral("no condition");
    const DbResult r = db().query(RealEntrada::BuscaSql(*c));
    QStringList m;
    const int col = r.columnIndex(u"matricula_numero");
    for (int i = 0; i < r.rowCount(); ++i) m << r.text(i, col);
    return m.join(QLatin1Char(','));
  }

 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // The failure test leaves its trigger in place when it ends, so it is dropped here before
    // another slot starts.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    clearRecords();
    clearAll();
  }

  void everyFieldWithEveryOperator_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    // igual, diferente, contém, maior que, menor que, maior igual a, menor Igual a
    QTest::addColumn<QStringList>("esperado");
    // fromUtf8 keeps the accents in names such as Matrícula, which have to equal the list entries
    // exactly.
    auto row = [](const char* name, const char* campo, const char* valor, QStringList e) {
      QTest::newRow(name) << QString::fromUtf8(campo) << QString::fromUtf8(valor) << e;
    };
    row("Indicador", "Indicador", "2", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    row("Matrícula", "Matrícula", "200", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    // By name, AV. BEIRA MAR comes before RUA DAS FLORES, and RUA NOVA is last. Nothing is greater
    // than it, hence the empty fourth result, and all three are less or equal.
    row("Denominação", "Denominação", "RUA NOVA", {"300", "100,200", "300", "", "100,200", "300", "100,200,300"});
    // Neighbourhoods sort as ALDEOTA (300), CENTRO (100), MEIRELES (200), so greater than CENTRO
    // gives 200 and less gives 300.
    row("Bairro", "Bairro", "CENTRO", {"100", "200,300", "100", "200", "300", "100,200", "100,300"});
    row("Cad. Municipal", "Cad. Municipal", "M-2", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    row("Cartografia", "Cartografia", "C2", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    row("CCIR", "CCIR", "CCIR2", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    row("NIRF", "NIRF", "N2", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    row("Loteamento", "Loteamento", "JARDIM B", {"200", "100,300", "200", "300", "100", "200,300", "100,200"});
    // The order is reversed here: ED. LUA (300), ED. MAR (200), ED. SOL (100), so the greater
    // value belongs to the lower registration.
    row("Complemento", "Complemento", "ED. MAR", {"200", "100,300", "200", "100", "300", "100,200", "200,300"});
  }
  void everyFieldWithEveryOperator() {
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QStringList, esperado);
    fixture();
    const QStringList ops = RealEntrada::Operadores();
    // The count is checked before the loop because esperado holds seven entries and is indexed by
    // operator position. Reordering Operadores() would pair operators with the wrong results.
    QCOMPARE(ops.size(), 7);
    for (int i = 0; i < ops.size(); ++i) QCOMPARE(found(campo, ops[i], valor, false), esperado[i]);
  }

  void containsMatchesAnywhereAndLiterally() {
    fixture();
    // Without derivations, record 300 is not found although its street once had FLORES in its
    // name; only the name of the version it is linked to counts.
    QCOMPARE(found(QStringLiteral("Denominação"), QStringLiteral("contém"), QStringLiteral("FLORES"), false),
             QStringLiteral("100"));
    QCOMPARE(found(QStringLiteral("Complemento"), QStringLiteral("contém"), QStringLiteral("ED."), false),
             QStringLiteral("100,200,300"));
    // No complement contains a percent sign, so the result is empty; taken as a wildcard, it would
    // match all three records.
    QCOMPARE(found(QStringLiteral("Complemento"), QStringLiteral("contém"), QStringLiteral("%"), false), QString());
    // The apostrophes must remain part of the value. If one ended the literal, the or '1'='1'
    // after it would hold for each row and return all three.
    QCOMPARE(found(QStringLiteral("Complemento"), QStringLiteral("igual"), QStringLiteral("x' or '1'='1"), false), QString());
  }

  void derivationsFindRecordsOfARenamedStreet() {
    fixture();
    QCOMPARE(found(QStringLiteral("Denominação"), QStringLiteral("contém"), QStringLiteral("FLORES"), true),
             QStringLiteral("100,300"));
    // Even an exact comparison reaches the earlier name: record 300 is linked to RUA NOVA, but its
    // street was called RUA DAS FLORES VELHAS from 1950.
    QCOMPARE(found(QStringLiteral("Denominação"), QStringLiteral("igual"), QStringLiteral("RUA DAS FLORES VELHAS"), true),
             QStringLiteral("300"));
    // Only the street name widens.
    QCOMPARE(found(QStringLiteral("Bairro"), QStringLiteral("igual"), QStringLiteral("CENTRO"), true), QStringLiteral("100"));
  }

  // Names are compared exactly, case included, and one that is not in the lists yields no
  // condition at all rather than an empty one or a default.
  void namesNotInTheListsBuildNothing_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("operador");
    QTest::newRow("unknown field") << "a.id) or (1" << "igual";
    QTest::newRow("unknown operator") << "Matrícula" << "= 1 or 1 =";
    QTest::newRow("case differs") << "matrícula" << "igual";
    // The list spells this operator menor Igual a, with a capital I, so the regular spelling is
    // unknown to it.
    QTest::newRow("operator case") << "Matrícula" << "menor igual a";
  }
  void namesNotInTheListsBuildNothing() {
    QFETCH(QString, campo);
    QFETCH(QString, operador);
    // Value and flag are harmless in each row, which leaves the field or operator name as the
    // reason for the missing condition.
    QVERIFY(!RealEntrada::Condicao(db(), campo, operador, QStringLiteral("1"), false));
  }

  void theListsAndDefaults() {
    QCOMPARE(RealEntrada::Campos(),
             (QStringList{"Indicador", "Matrícula", "Denominação", "Bairro", "Cad. Municipal", "Cartografia", "CCIR", "NIRF",
                          "Loteamento", "Complemento"}));
    // A default outside its list would make Condicao() refuse a search that nobody had changed.
    QVERIFY(RealEntrada::Campos().contains(RealEntrada::CampoPadrao()));
    QVERIFY(RealEntrada::Operadores().contains(RealEntrada::OperadorPadrao()));
  }

  // All digits are gathered into the number wherever they stand, and the rest becomes the letter
  // part: 12B-1 gives 1, 2 and 1, so 121, and leaves B-.
  void theHouseNumberIsSplit_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("inteiro");
    QTest::addColumn<QString>("letra");
    QTest::newRow("12B-1") << "12B-1" << "121" << "B-";
    QTest::newRow("123A") << "123A" << "123" << "A";
    QTest::newRow("S/N") << "S/N" << "" << "S/N";
    QTest::newRow("empty") << "" << "" << "";
  }
  void theHouseNumberIsSplit() {
    QFETCH(QString, numero);
    QFETCH(QString, inteiro);
    QFETCH(QString, letra);
    const NumeroSeparado s = RealEntrada::SepararNumero(numero);
    // The number is optional: S/N has none, which is shown as empty text and stays distinct from a
    // real 0.
    QCOMPARE(s.numero ? QString::number(*s.numero) : QString(), inteiro);
    QCOMPARE(s.letra, letra);
  }

  void confirmingWritesTheAttachments() {
    fixture();
    const int talao = book(attendance(QStringLiteral("ANA"), {QStringLiteral("7025")}));
    const int r1 = scalar(QStringLiteral("select id from db_ri_04_real where matricula_numero = 100")).toInt();
    const int r2 = scalar(QStringLiteral("select id from db_ri_04_real where matricula_numero = 200")).toInt();
    const int r3 = scalar(QStringLiteral("select id from db_ri_04_real where matricula_numero = 300")).toInt();
    // Attaches the first two records directly; the third stays free so that it can be added
    // through the list later.
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, %2), (%1, %3)")
                  .arg(talao)
                  .arg(r1)
                  .arg(r2));
    QList<RealSelecionado> l = RealEntrada::Ler(db(), talao);
    QCOMPARE(l.size(), 2);
    // Registration 100 is shown padded to five digits, as 1/00100.
    QCOMPARE(l[0].matricula, QStringLiteral("1/00100"));
    QCOMPARE(l[0].indicador, 1);
    // Confirming without changes rewrites and keeps them.
    RealEntrada::Confirmar(db(), talao, l);
    QCOMPARE(scalar(QStringLiteral("select group_concat(db_ri_04_real_id order by id) from db_ri_00_talao_real")),
             QStringLiteral("%1,%2").arg(r1).arg(r2));
    // Marking only sets a flag in the list; the attachment goes when Confirmar() writes the list
    // back.
    l[0].apagar = true;
    // The same property is appended twice on purpose: duplicates are not merged, and both rows are
    // expected in the table.
    l.append({0, r3, 3, QStringLiteral("1/00300"), QString(), false});
    l.append({0, r3, 3, QStringLiteral("1/00300"), QString(), false});
    l.append({0, r1, 1, QStringLiteral("1/00100"), QString(), true});  // added, then marked
    RealEntrada::Confirmar(db(), talao, l);
    // Property r1 is missing both as the marked old entry and as the one added and then marked.
    // What remains is r2 followed by r3 twice, in list order because the ids rise as the rows are
    // written.
    QCOMPARE(scalar(QStringLiteral("select group_concat(db_ri_04_real_id order by id) from db_ri_00_talao_real "
                                   "where db_ri_00_talao_id = %1")
                        .arg(talao)),
             QStringLiteral("%1,%2,%2").arg(r2).arg(r3));
  }

  void aFailureInTheLastStatementWritesNothing() {
    fixture();
    const int talao = book(attendance(QStringLiteral("ANA"), {QStringLiteral("7025")}));
    const int r1 = scalar(QStringLiteral("select id from db_ri_04_real where matricula_numero = 100")).toInt();
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, %2)")
                  .arg(talao)
                  .arg(r1));
    QList<RealSelecionado> l = RealEntrada::Ler(db(), talao);
    // Marking the stored entry gives the transaction something to lose: if the removal were kept
    // when the later insert fails, the book would end up with no attachment.
    l[0].apagar = true;
    l.append({0, 999999, 0, QString(), QString(), false});
    // The trigger fires for property 999999 alone, so other attachments can still be written and
    // the failure comes from the appended entry.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_00_talao_real for each row "
                             "begin if new.db_ri_04_real_id = 999999 then signal sqlstate '45000' set message_text = "
                             "'falha no fim'; end if; end"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, RealEntrada::Confirmar(db(), talao, l));
    // The original attachment is back and nothing was added, so removal and insert were undone
    // together.
    QCOMPARE(scalar(QStringLiteral("select group_concat(db_ri_04_real_id) from db_ri_00_talao_real")), QString::number(r1));
  }
};

QTEST_MAIN(tst_RealEntrada)
#include "tst_RealEntrada.moc"
