// A paid attendance's real-estate acts, from the cashier to the SASE
// remittance, against the real database: the certificate and search lines
// matched by the finalisation are recorded with the confirmed certificate
// (in its transaction, each line once), the protocol entry carries its
// protocol line from the book's opening, and the next remittance of "REG.
// IMÓVEIS" reports them with their codes, amounts and seals, and no more.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "RealEstateFixture.h"
#include "cashier/sase/Model_Caixa_Sase_Atendimento.h"
#include "cashier/sase/SaseListing.h"
#include "cashier/sase/SaseRemessa.h"
#include "real_estate/certidoes/Certidoes.h"
#include "real_estate/finalizar/FinalizarListas.h"

namespace {
const QString kSetor = QStringLiteral("REG. IMÓVEIS");

// The number 15 is expected in the XML of both lines, the registration 9001 only in that of the
// certificate.
TCertidao certidao() {
  TCertidao c;
  c.numero = QStringLiteral("15");
  c.data = QDate::currentDate();
  c.objetos = {{QStringLiteral("ENDEREÇO"), QStringLiteral("RUA A, 1")}, {QStringLiteral("MATRÍCULA"), QStringLiteral("9001")}};
  return c;
}
}  // namespace

// Each test builds its own paid attendances with pago() and opens the book from them; cleanup()
// then empties the tables. The sequence alone carries over, so no attendance number is used twice
// in a run.
class tst_CertidaoRemessa : public QObject, RealEstateDesk {
  Q_OBJECT
  int sequencia_ = 0;

  // A paid attendance with a number whose lines the seal program executed
  // today: amounts, and a seal on the lines of `selados`.
  QString pago(const QStringList& codigos, const QStringList& selados, int* id = nullptr) {
    // The id returned here is what caixa_mov_itens holds in indice; the attendance number is a
    // separate value, set just below.
    const int at = attendance(QStringLiteral("CONSTRUTORA HORIZONTE LTDA"), codigos, 3, 0, QStringLiteral("11.222.333/0001-81"));
    // Pads the sequence to eight digits: the first attendance is 202600000001.
    const QString numero = QStringLiteral("2026%1").arg(++sequencia_, 8, 10, QLatin1Char('0'));
    db().exec(QStringLiteral("update caixa_mov_atendimento set atendimento = %1 where id = %2").arg(db().quote(numero)).arg(at));
    // Every line of the attendance gets the same amounts and is executed now, which places it in
    // the listing of the current date.
    db().exec(QStringLiteral("update caixa_mov_itens set valor_emolumento = 45.10, valor_fermoju = 4.51, valor_ferc = 2.25, "
                             "valor_faadep = 2.26, valor_frmmp = 1.35, valor_iss = 2.26, execucao_data = now() "
                             "where indice = %1")
                  .arg(at));
    // Builds the series from the code: 7021 gives CE702100. Lines not named in selados keep no
    // seal.
    for (const QString& c : selados)
      db().exec(QStringLiteral("update caixa_mov_itens set sd_selo_serie = %1 where indice = %2 and ato_codigo = %3")
                    .arg(db().quote(QStringLiteral("CE") + c + QStringLiteral("00")), QString::number(at), db().quote(c)));
    if (id) *id = at;
    return numero;
  }
  // Should a code occur on several lines, min(id) settles on the first one entered.
  int linha(int atendimento, const QString& codigo) {
    return scalar(QStringLiteral("select min(id) from caixa_mov_itens where indice = %1 and ato_codigo = %2")
                      .arg(QString::number(atendimento), db().quote(codigo)))
        .toInt();
  }
  // The request confirmed the way the certificate window does it: the
  // finalisation's lists loaded from the attendance, the two descriptions
  // added, and the lines they matched handed to the conclusion.
  int confirmar(const QString& numero, QList<TVinculoCaixa>* vinculos = nullptr) {
    // The order counts: the lists need the loaded attendance, and Vinculos() can report matches
    // only after both descriptions have been added.
    auto atendimento = TModelSaseAtendimento::New(&db());
    atendimento->Load(numero);
    TFinalizarListas listas;
    listas.Load(atendimento, &db());
    const TCertidao c = certidao();
    listas.Add(Certidoes::Descricao(db(), Certidoes::kCertidao, *atendimento, c), QStringLiteral("CERTIDÃO"));
    listas.Add(Certidoes::Descricao(db(), Certidoes::kBusca, *atendimento, c), QStringLiteral("BUSCA"));
    QList<TVinculoCaixa> v;
    for (const auto& p : listas.Vinculos()) v.append({p.first, p.second});
    // Given links replace the matched ones entirely, which lets a test hand the conclusion lines
    // that the finalisation would not have chosen.
    if (vinculos) v = *vinculos;
    return Certidoes::Concluir(db(), numero, c, v);
  }
  QList<SaseListRow> listar() {
    QList<SaseListRow> rows;
    SaseListing::ListarSetor(db(), kSetor, QDate::currentDate(), false, rows);
    return rows;
  }
  // Reads the newest certificate of the book as "certificate line|search line". The ifnull keeps
  // an uncharged side visible as "-"; concat_ws would otherwise drop it and the two sides could
  // not be told apart.
  QString cobranca(int talao) {
    return scalar(QStringLiteral("select concat_ws('|', ifnull(caixa_id, '-'), ifnull(caixa_taxa_id, '-')) from "
                                 "db_ri_00_talao_certidoes where db_ri_00_talao_id = %1 order by id desc limit 1")
                      .arg(talao));
  }

 private slots:
  void initTestCase() {
    openDesk();
    clearAll();
    // The wide validity range keeps both acts in force whatever day the test runs.
    db().exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, codigo, referencia, descricao_abreviada, "
                             "valor_emolumento, valor_fermoju, valor_ferc) values "
                             "('2000-01-01', '2999-12-31', 7021, '7021', 'CERTIDAO', 45.10, 4.51, 2.25), "
                             "('2000-01-01', '2999-12-31', 7019, '7019', 'BUSCA', 45.10, 4.51, 2.25)"));
  }
  void cleanupTestCase() { dropDesk(); }
  void cleanup() { clearAll(); }

  void aConfirmedCertificateReachesTheNextRemittance() {
    int at = 0;
    const QString numero = pago({QStringLiteral("7021"), QStringLiteral("7019")}, {QStringLiteral("7021")}, &at);
    const int talao = book(at);
    QVERIFY(listar().isEmpty());  // paid and executed, but not yet an act of this registry
    QCOMPARE(confirmar(numero), talao);
    const int certidaoLinha = linha(at, QStringLiteral("7021")), buscaLinha = linha(at, QStringLiteral("7019"));
    QCOMPARE(cobranca(talao), QStringLiteral("%1|%2").arg(certidaoLinha).arg(buscaLinha));

    // The certificate is expected first and the search second; the checks on rows[0] and rows[1]
    // below rely on that order.
    const QList<SaseListRow> rows = listar();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].chaveZadodovu, certidaoLinha);
    QCOMPARE(rows[1].chaveZadodovu, buscaLinha);
    for (const SaseListRow& r : rows) {
      QCOMPARE(r.talao, numero);
      // Money units are ten-thousandths: 45.10 is 451000 and the ISS of 2.26 is 22600.
      QCOMPARE(r.valor_emolumento, Money::fromUnits(451000));
      QCOMPARE(r.valor_fermoju, Money::fromUnits(45100));
      QCOMPARE(r.valor_iss, Money::fromUnits(22600));
      QVERIFY2(r.statusI == 0, qPrintable(r.pendencias));
      // The XML drops trailing zeros, so 45.10 is written as 45.1, while 2.25 and 4.51 stay whole.
      for (const char* part : {"<cpfCnpj>11.222.333/0001-81</cpfCnpj>", "<nrOrdemRegistroPrenotacao>15</nrOrdemRegistroPrenotacao>",
                               "<valor><emolumento>45.1</emolumento><ferc>2.25</ferc><fermoju>4.51</fermoju></valor>",
                               "<tipoMovimentacao>REGISTRO_IMOVEIS</tipoMovimentacao>"})
        QVERIFY2(r.xml.contains(QString::fromUtf8(part)), qPrintable(part + QStringLiteral(" in ") + r.xml));
    }
    // The certificate with its seal, the search without one.
    for (const char* part : {"<ato><codigo>007021</codigo><selo><codigo>4</codigo></selo></ato>",
                             "<quantidadeSelos>1</quantidadeSelos>", "<serieInicial>CE702100</serieInicial>",
                             "<serieFinal>CE702100</serieFinal>", "<nrLivro>2</nrLivro>",
                             "<nrMatriculaInscricao>9001</nrMatriculaInscricao>", "<certidaoNegativa>false</certidaoNegativa>"})
      QVERIFY2(rows[0].xml.contains(QString::fromUtf8(part)), qPrintable(part + QStringLiteral(" in ") + rows[0].xml));
    // Without a seal the line still carries a selo element, but its quantity is 0 and the series
    // element is absent altogether. The registration number belongs to the certificate alone.
    QVERIFY(rows[1].xml.contains(QLatin1String("<ato><codigo>007019</codigo><selo><codigo>99</codigo></selo></ato>")));
    QVERIFY(rows[1].xml.contains(QLatin1String("<quantidadeSelos>0</quantidadeSelos>")));
    QVERIFY(!rows[1].xml.contains(QLatin1String("serieInicial")));
    QVERIFY(!rows[1].xml.contains(QLatin1String("nrMatriculaInscricao")));

    // The remittance reports both and stamps their lines.
    QTemporaryDir dir;
    QList<SaseRemessa::Item> items;
    // Each item pairs the line's id, by which it is stamped, with the data that must appear
    // unchanged in the file.
    for (const SaseListRow& r : rows) items.append({r.chaveZadodovu, r.sd_dados});
    const SaseRemessa::Result sent =
        SaseRemessa::Generate(db(), dir.filePath(QStringLiteral("remessa.xml")), SaseRemessa::ProposedLote(db()),
                              QDate::currentDate(), QStringLiteral("123456"), items);
    QFile f(sent.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    QCOMPARE(file.count("<item>"), 2);
    QVERIFY(file.contains(rows[0].sd_dados.toUtf8()) && file.contains(rows[1].sd_dados.toUtf8()));
    // Both lines must carry the lot that Generate() returned; once stamped they leave the listing,
    // as the empty result below confirms.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where indice = %1 and sd_lote = %2")
                        .arg(at)
                        .arg(sent.lote)),
             QStringLiteral("2"));
    QVERIFY(listar().isEmpty());

    // A second certificate of the book finds no line left to charge.
    QCOMPARE(confirmar(numero), talao);
    // The second certificate is still recorded, which makes two rows, but with neither side
    // charged.
    QCOMPARE(cobranca(talao), QStringLiteral("-|-"));
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_certidoes")), 2);
  }

  // Which of the attendance's lines a confirmed certificate records.
  void linesTheCertificateRecords_data() {
    // QFETCH finds these columns by name and type, so a change here must be made there too.
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<bool>("alheia");  // the finalisation names another attendance's line
    QTest::addColumn<QString>("certidao");
    QTest::addColumn<QString>("busca");
    // The search comes before the certificate in the attendance, so a match by position instead of
    // by code would swap the two.
    QTest::newRow("both matched") << QStringList{"7019", "7021"} << false << "7021" << "7019";
    QTest::newRow("certificate budgeted as 7020") << QStringList{"7020", "7019"} << false << "7020" << "7019";
    // 7020 and 7013 also count as the certificate's line, each landing in the same column as 7021;
    // a dash means that nothing is recorded on that side.
    QTest::newRow("certificate budgeted as 7013") << QStringList{"7013"} << false << "7013" << "-";
    QTest::newRow("no search budgeted") << QStringList{"7021"} << false << "7021" << "-";
    QTest::newRow("nothing of a certificate") << QStringList{"7001"} << false << "-" << "-";
    // The links name lines of the other attendance, yet the lines expected are those of the
    // attendance being confirmed.
    QTest::newRow("another attendance's line") << QStringList{"7021", "7019"} << true << "7021" << "7019";
  }
  void linesTheCertificateRecords() {
    QFETCH(QStringList, codigos);
    QFETCH(bool, alheia);
    QFETCH(QString, certidao);
    QFETCH(QString, busca);
    int outro = 0, at = 0;
    // Paid in every row of the table, so that real lines with the same codes exist outside the
    // attendance under test.
    pago({QStringLiteral("7021"), QStringLiteral("7019")}, {}, &outro);
    const QString numero = pago(codigos, {}, &at);
    const int talao = book(at);
    QList<TVinculoCaixa> vinculos{{7021, linha(outro, QStringLiteral("7021"))}, {7019, linha(outro, QStringLiteral("7019"))}};
    QCOMPARE(confirmar(numero, alheia ? &vinculos : nullptr), talao);
    // Looks the code up in the attendance being confirmed, so an id taken from the other one can
    // never satisfy the comparison.
    auto esperado = [&](const QString& codigo) {
      return codigo == QLatin1String("-") ? codigo : QString::number(linha(at, codigo));
    };
    QCOMPARE(cobranca(talao), esperado(certidao) + QLatin1Char('|') + esperado(busca));
  }

  void twoDesksConfirmingAtOnceChargeEachLineOnce() {
    int at = 0;
    const QString numero = pago({QStringLiteral("7021"), QStringLiteral("7019")}, {}, &at);
    const int talao = book(at);
    // The links are fixed beforehand, so both threads claim the very same two lines and only
    // Concluir() can keep them from being charged twice.
    const QList<TVinculoCaixa> vinculos{{7021, linha(at, QStringLiteral("7021"))}, {7019, linha(at, QStringLiteral("7019"))}};
    // One connection per thread, so that the two conclusions run as separate database sessions.
    auto deskA = desk();
    auto deskB = desk();
    std::atomic<int> ready{0};
    int a = 0, b = 0;
    auto run = [&](DbConnection* c, int* talaoOut) {
      // Each thread counts itself in and then spins until the other has arrived, so that the two
      // calls start as close together as possible. An exception escaping from here would end the
      // whole test program.
      ++ready;
      while (ready < 2) std::this_thread::yield();
      *talaoOut = Certidoes::Concluir(*c, numero, certidao(), vinculos);
    };
    std::thread ta(run, deskA.get(), &a);
    std::thread tb(run, deskB.get(), &b);
    // Both joins must come before a and b are read, as these are plain ints written by the
    // threads.
    ta.join();
    tb.join();
    QCOMPARE(a, talao);
    QCOMPARE(b, talao);
    // Either thread may win. Ordering by "caixa_id is null" puts the charged certificate first,
    // since false sorts before true, so the expected text is the same in both cases.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws('|', ifnull(caixa_id, '-'), ifnull(caixa_taxa_id, '-')) "
                                   "order by caixa_id is null) from db_ri_00_talao_certidoes where db_ri_00_talao_id = %1")
                        .arg(talao)),
             QStringLiteral("%1|%2,-|-").arg(vinculos[0].linha).arg(vinculos[1].linha));
  }

  void aFailingCertificateWriteLeavesTheBookUnconcluded() {
    int at = 0;
    const QString numero = pago({QStringLiteral("7021"), QStringLiteral("7019")}, {}, &at);
    const int talao = book(at);
    // Taken after book(), so that occurrences written by the opening are not mistaken for those of
    // the conclusion.
    const int ocorrencias = count(QStringLiteral("db_ri_00_talao_ocorrencias"));
    // Makes the database itself reject the certificate's row, which forces the failure in the
    // middle of the conclusion.
    db().exec(QStringLiteral("create trigger tst_certidao_falha before insert on db_ri_00_talao_certidoes for each row "
                             "signal sqlstate '45000' set message_text = 'falha de teste'"));
    bool failed = false;
    try {
      confirmar(numero);
    } catch (const std::exception&) {
      failed = true;
    }
    // Dropped before any check: a failing QVERIFY returns from the test at once, and the trigger
    // would stay behind to break later inserts.
    db().exec(QStringLiteral("drop trigger tst_certidao_falha"));
    QVERIFY(failed);
    // An unchanged count shows that the failed conclusion left no occurrence behind; the same
    // attendance can then be confirmed normally.
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias")), ocorrencias);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_certidoes")), 0);
    QCOMPARE(confirmar(numero), talao);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_certidoes")), 1);
  }

  void theProtocolEntryIsReportedByItsLine() {
    int at = 0;
    // Both lines are paid and executed, but only 7025 belongs to the protocol entry, so the
    // listing is expected to hold one row.
    const QString numero = pago({QStringLiteral("7002"), QStringLiteral("7025")}, {}, &at);
    const int talao = book(at);
    const int protocoloLinha = linha(at, QStringLiteral("7025"));
    // Opening the book is enough to link the entry to its line; no certificate is confirmed in
    // this test.
    QCOMPARE(scalar(QStringLiteral("select caixa_id from db_ri_01_protocolo where db_ri_00_talao_id = %1").arg(talao)).toInt(),
             protocoloLinha);
    const QString protocolo = scalar(QStringLiteral("select numero from db_ri_01_protocolo where db_ri_00_talao_id = %1").arg(talao));
    const QList<SaseListRow> rows = listar();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].chaveZadodovu, protocoloLinha);
    QCOMPARE(rows[0].talao, numero);
    // For a protocol entry this element holds the entry's own number, where a certificate's line
    // holds the number of the certificate.
    QVERIFY(rows[0].xml.contains(QStringLiteral("<nrOrdemRegistroPrenotacao>%1</nrOrdemRegistroPrenotacao>").arg(protocolo)));
    QVERIFY(rows[0].xml.contains(QLatin1String("<ato><codigo>007025</codigo>")));
    // A book without the protocol act has no protocol entry to charge.
    int sem = 0;
    pago({QStringLiteral("7021")}, {}, &sem);
    book(sem);
    // Counts the whole table: the one entry is that of the first book, and the second book added
    // none.
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo")), 1);
  }
};

QTEST_MAIN(tst_CertidaoRemessa)
#include "tst_CertidaoRemessa.moc"
