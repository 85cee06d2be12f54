// Protest certificates against the real database: the deadline rule pinned
// by hand-worked days and, over two years of days and fixture holidays, the
// database's function equal to the plain rule; what each kind of request
// finds or why it is refused; the issue through the real request form, seal
// picker and question, its decline and reversal (title rows removed with the
// certificate), the search by the printed number; an issue failing in its
// last statement stores nothing; two desks never print one number twice.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>

#include "ClusterDesks.h"
#include "FocusKeys.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/kernel/Exceptions.h"
#include "core/LoginFixture.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/certificates/CertidaoEmissao.h"
#include "protest/certificates/Protesto_Certidoes_Unit.h"
#include "protest/printing/ProtestoRelatorio.h"

namespace {
const QString kDocA = QStringLiteral("529.982.247-25");  // protested six years ago
const QString kDocB = QStringLiteral("111.444.777-35");  // entered, deadline run out
const QString kDocC = QStringLiteral("12.345.678/0001-95");  // cancelled titles

// Scripts the permission dialog with the password of the user made in initTestCase. It has to be
// pushed before the click that opens the dialog.
void concede() {
  DialogScript::push([](QDialog& d) {
    auto& f = static_cast<Tsist_LoginPermissao&>(d);
    f.EdSenha->setFocus();
    QTest::keyClicks(f.EdSenha, QStringLiteral("ana"));
    f.btOk->click();
  });
}
// Answers the request form.
void pedido(const QString& tipo, const QString& nome, const QString& doc, const QString& protocolo = QString()) {
  // The values are captured by copy, since the form opens after this function has returned. An
  // empty document or protocol is set as it is, which lets a test send an incomplete request.
  DialogScript::push([=](QDialog& d) {
    auto* t = d.findChild<QComboBox*>(QStringLiteral("PRM001"));
    t->setCurrentIndex(t->findText(tipo));
    d.findChild<TMaskEdit*>(QStringLiteral("PRM002"))->setMaskedText(nome);
    d.findChild<TMaskEdit*>(QStringLiteral("PRM003"))->setMaskedText(doc);
    d.findChild<TMaskEdit*>(QStringLiteral("PRM004"))->setMaskedText(protocolo);
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  });
}
// Takes the seal the picker proposes.
void seloProposto() {
  // The cast is not checked at run time, so this must be pushed at the very place in the script
  // where the picker opens.
  DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<TCaixa_Selos_Selecionar&>(d).btConfirmar); });
}
}  // namespace

// The rule and the lookups are tested through Certidao, the issue through the real window, and the
// results are read back from the tables. init() clears no table: each test that needs titles,
// seals or an empty certificate table prepares them itself.
class TestProtestoCertidoes : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  // One entry per report opened: its id, "exibir" or "direto", then the arguments. Issued
  // certificate 501 is thus recorded as 1720, exibir, 501.
  QList<QStringList> relatorios_;
  // The connection belongs to dm_, so this is valid from initTestCase until cleanupTestCase resets
  // it.
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }
  // Reads the calendar in the form the plain rule takes. A row without a date becomes an invalid
  // QDate with its day and month; a row without day and month gets zeros there.
  QList<Certidao::Feriado> feriados() {
    QList<Certidao::Feriado> l;
    const DbResult r = db().query(QStringLiteral("select data, ifnull(dia, 0), ifnull(mes, 0) from sistema_calendario_feriados"));
    for (int i = 0; i < r.rowCount(); ++i)
      l << Certidao::Feriado{r.isNull(i, 0) ? QDate() : QDate::fromString(r.text(i, 0), Qt::ISODate), r.text(i, 1).toInt(),
                             r.text(i, 2).toInt()};
    return l;
  }
  // Runs the lookup of a request without the form, the seal or the issue.
  Certidao::Preparo preparar(const QString& tipo, const QString& nome, const QString& doc, const QString& prot = {}) {
    return Certidao::preparar(db(), Certidao::Pedido{tipo, nome, doc, prot});
  }
  void titulos() {
    db().exec(QStringLiteral("delete from tb_protesto"));
    // The latest notification date whose certificate deadline is already over.
    QDate vencida = QDate::currentDate().addDays(-1);
    // Goes back from yesterday until the deadline lies before today. If today were Wednesday 11
    // March 2026, the 10th down to the 6th would still have deadlines on or after the 11th; the
    // 5th gives the 10th, so the search stops there. Dates relative to today keep the fixture
    // usable on any day.
    const QList<Certidao::Feriado> f = feriados();
    while (Certidao::prazo(vencida, f) >= QDate::currentDate()) vencida = vencida.addDays(-1);
    // The first document has a protest six years old, a paid title and a cancelled one. Titles 201
    // and 202 differ in their notification date alone: the deadline of 201 is over, that of 202,
    // notified yesterday, is not. Titles 301, 302 and 304 share a debtor, while 303 belongs to
    // another.
    db().exec(QStringLiteral(
                  "insert into tb_protesto (chave, numero, situacao, dev_cpf_cnpj, dev_nome, pt_data, ap_notdata, data) values "
                  "('a1', 101, 'PROTESTADO', '%1', 'JOSE ANTIGO', now() - interval 6 year, null, curdate()),"
                  "('a2', 102, 'PAGO', '%1', 'JOSE DA SILVA', null, null, curdate()),"
                  "('b1', 201, 'APONTADO', '%2', 'MARIA', null, '%3', curdate()),"
                  "('b2', 202, 'APONTADO', '%2', 'MARIA', null, '%4', curdate()),"
                  "('c1', 301, 'CANCELADO', '%5', 'LOJA LTDA', now() - interval 2 year, null, curdate()),"
                  "('c2', 302, 'CANCELADO', '%5', 'LOJA LTDA', now() - interval 1 year, null, curdate()),"
                  "('c3', 303, 'CANCELADO', '%1', 'JOSE', now() - interval 1 year, null, curdate()),"
                  "('c4', 304, 'PROTESTADO', '%5', 'LOJA LTDA', now() - interval 1 month, null, curdate())")
                  .arg(kDocA, kDocB, vencida.toString(Qt::ISODate),
                       QDate::currentDate().addDays(-1).toString(Qt::ISODate), kDocC));
  }
  void selos() {
    db().exec(QStringLiteral("delete from caixa_selos_estoque"));
    db().exec(QStringLiteral("delete from caixa_selos_utilizados"));
    QStringList v;
    // Sixty free seals of type 4, padded to three digits: C001 to C060. Free means that both
    // UTILIZADO and EMPENHO are null.
    for (int i = 1; i <= 60; ++i) v << QStringLiteral("(4, 'C%1', null, null)").arg(i, 3, 10, QChar(u'0'));
    db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, UTILIZADO, EMPENHO) values ") + v.join(u','));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    const int ana = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("ana"));
    UserAuth::Rights r;
    r.consultar = true;
    // This right is what the reversal later asks for; the password typed by concede() belongs to
    // the same user.
    UserAuth::GrantRights(db(), ana, QStringLiteral("PRTCT20031"), r);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // A state holiday on a fixed date, besides the national ones of the calendar.
    db().exec(QStringLiteral("insert into sistema_calendario_feriados (data) values ('2026-03-19'), ('2025-03-19'), ('2025-12-31')"));
    InstallDialogKit();
    // The hook captures this object and collects the calls instead of opening reports. It is
    // cleared in cleanupTestCase, before the object goes.
    ProtestoRelatorio::AbrirSeam = [this](int id, bool exibir, const QStringList& a) {
      relatorios_ << (QStringList{QString::number(id), exibir ? QStringLiteral("exibir") : QStringLiteral("direto")} + a);
    };
  }
  void cleanupTestCase() {
    ProtestoRelatorio::AbrirSeam = nullptr;
    // The module with its connection is let go before the schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  // Clears the dialog script and the recorded reports. Table rows carry over from one test to the
  // next.
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    relatorios_.clear();
  }

  // The base is three days from Sunday, Monday or Tuesday, four from Saturday and five from
  // Wednesday to Friday. Holidays counted on the way add days, and a result on a weekend moves to
  // Monday.
  void theDeadlineRule_data() {
    QTest::addColumn<QDate>("notificado");
    QTest::addColumn<QDate>("prazo");
    QTest::newRow("friday: five days, wednesday") << QDate(2026, 3, 6) << QDate(2026, 3, 11);
    QTest::newRow("monday: three days") << QDate(2026, 3, 2) << QDate(2026, 3, 5);
    QTest::newRow("tuesday: three days") << QDate(2026, 3, 10) << QDate(2026, 3, 13);
    QTest::newRow("wednesday: five days") << QDate(2026, 3, 4) << QDate(2026, 3, 9);
    QTest::newRow("thursday: five days") << QDate(2026, 3, 5) << QDate(2026, 3, 10);
    QTest::newRow("saturday: four days") << QDate(2026, 3, 7) << QDate(2026, 3, 11);
    QTest::newRow("sunday: three days") << QDate(2026, 3, 8) << QDate(2026, 3, 11);
    // Tuesday the 17th plus three is Friday the 20th. The holiday on the 19th adds a day, giving
    // Saturday the 21st, which moves to Monday the 23rd.
    QTest::newRow("dated holiday pushes onto saturday, then monday") << QDate(2026, 3, 17) << QDate(2026, 3, 23);
    // Monday the 20th plus three is the 23rd; the holiday on 21 April makes it Friday the 24th.
    QTest::newRow("recurring holiday in the month") << QDate(2026, 4, 20) << QDate(2026, 4, 24);
    // Wednesday the 23rd plus five is Monday the 28th, and Christmas adds one day.
    QTest::newRow("christmas") << QDate(2026, 12, 23) << QDate(2026, 12, 29);
    // Thursday 30 April plus five is Tuesday 5 May. The holiday on 1 May adds nothing because the
    // span crosses into another month; a change that counted it would give the 6th.
    QTest::newRow("recurring holiday across a month end is not counted") << QDate(2026, 4, 30) << QDate(2026, 5, 5);
    QTest::newRow("recurring holiday across a month end, again") << QDate(2025, 10, 30) << QDate(2025, 11, 4);
    // Monday the 29th plus three is 1 January. The dated holiday on 31 December adds one day,
    // giving the 2nd, while the recurring one on 1 January is not counted across the month end.
    QTest::newRow("dated holiday across a year end is counted") << QDate(2025, 12, 29) << QDate(2026, 1, 2);
    // Thursday 1 January plus five is Tuesday the 6th; the holiday on the starting day adds one,
    // giving Wednesday the 7th.
    QTest::newRow("the notification day itself counts") << QDate(2026, 1, 1) << QDate(2026, 1, 7);
  }
  void theDeadlineRule() {
    QFETCH(QDate, notificado);
    // The plain rule and the database function are held to the same hand-worked day, so a mistake
    // shared by both would still show.
    QTEST(Certidao::prazo(notificado, feriados()), "prazo");
    QTEST(QDate::fromString(scalar(QStringLiteral("select protesto_certidao_prazo('%1')").arg(notificado.toString(Qt::ISODate))),
                            Qt::ISODate),
          "prazo");
  }

  void theDatabaseRuleEqualsThePlainRuleOverTwoYears() {
    // The recursive query yields one row per day from 1 January 2025 to 31 December 2026, each
    // with the database's answer.
    const DbResult r = db().query(QStringLiteral(
        "with recursive d (n) as (select date '2025-01-01' union all select n + interval 1 day from d "
        "where n < '2026-12-31') select n, protesto_certidao_prazo(n) from d"));
    // 365 + 365 days. Without this check an empty or shortened series would pass the loop
    // unnoticed.
    QCOMPARE(r.rowCount(), 730);
    const QList<Certidao::Feriado> f = feriados();
    for (int i = 0; i < r.rowCount(); ++i) {
      const QDate n = QDate::fromString(r.text(i, 0), Qt::ISODate);
      const QDate p = Certidao::prazo(n, f);
      // On a mismatch the message shows the notification day and the deadline the database gave.
      QVERIFY2(QDate::fromString(r.text(i, 1), Qt::ISODate) == p, qPrintable(r.text(i, 0) + " " + r.text(i, 1)));
      // Qt counts Monday as 1 and Sunday as 7, so no deadline may fall on a Saturday or a Sunday.
      QVERIFY(p.dayOfWeek() < 6);
    }
  }

  // The expected text is either the refusal message or the prepared certificate joined by bars. A
  // row such as Positiva|10|JOSE ANTIGO|document|1|101 reads: kind, period, name, document, one
  // title, number 101.
  void whatEachRequestFinds_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("esperado");  // kind|period|name|document|count|titles, or the message
    // Title 101 was protested six years ago, inside ten years and outside five. The same document
    // is therefore positive here and negative in the next row.
    QTest::newRow("ten years: the old protest") << Certidao::kDez << "" << kDocA << "" << "Positiva|10|JOSE ANTIGO|" + kDocA + "|1|101";
    // With no name typed, the name comes from title 303, the last of this document's three; the
    // next row shows that a typed name goes before it.
    QTest::newRow("five years: negative, the latest title's name") << Certidao::kCinco << "" << kDocA << "" << "Negativa|05|JOSE|" + kDocA + "|0|";
    QTest::newRow("five years: negative, typed name") << Certidao::kCinco << "JOSÉ S." << kDocA << "" << "Negativa|05|JOSÉ S.|" + kDocA + "|0|";
    // A document without titles can still have a negative certificate, but the name must then be
    // typed, as the next row shows.
    QTest::newRow("never seen, named") << Certidao::kCinco << "NOVO" << "390.533.447-05" << "" << "Negativa|05|NOVO|390.533.447-05|0|";
    QTest::newRow("never seen, unnamed")
        << Certidao::kCinco << "" << "390.533.447-05" << ""
        << "    ATENÇÃO\r\r    Não foi encontrado nenhum título com o documento do devedor informado, para emitir "
           "certidão negativa é nescessário informar o \"NOME\" e \"CPF/CNPJ\" do cliente!";
    QTest::newRow("no document") << Certidao::kDez << "X" << "" << "" << "Documento inválido!";
    // Title 201 is past its deadline and not yet protested, which stops the certificate even
    // though the document has no protest.
    QTest::newRow("deadline run out, not protested")
        << Certidao::kDez << "" << kDocB << ""
        << "    ATENÇÃO\r\r    Não é possivel emitir a certidão há titulos com data limite vencida ainda não protestado.";
    // Blanks around the numbers are accepted, and the name and the document come from the titles,
    // since the request leaves both empty.
    QTest::newRow("cancellation of two") << Certidao::kCancelamento << "" << "" << " 301, 302" << "Cancelamento|00|LOJA LTDA|" + kDocC + "|2|301,302";
    // Both titles are cancelled, but 303 belongs to the first document, so the batch is refused
    // for its debtors.
    QTest::newRow("cancellation, two debtors")
        << Certidao::kCancelamento << "" << "" << "301,303"
        << "Foi encontrado títulos com os dados informados de mais de um devedor, a operação será cancelada!";
    QTest::newRow("cancellation, not cancelled") << Certidao::kCancelamento << "" << "" << "304"
                                                 << "    ATENÇÃO\r\r    O título não foi encontrado ou não está cancelado.";
    // The semicolon is not taken as a separator. The request gets the same answer as a title that
    // is not there.
    QTest::newRow("cancellation, text") << Certidao::kCancelamento << "" << "" << "301; 302"
                                        << "    ATENÇÃO\r\r    O título não foi encontrado ou não está cancelado.";
    // The count stays at 0 for a second copy although the title list carries 304.
    QTest::newRow("second copy") << Certidao::kSegundaVia << "" << "" << "304" << "2ª Via|00|LOJA LTDA|" + kDocC + "|0|304";
    // Both titles are protested; it is the second number in the request that makes it fail.
    QTest::newRow("second copy of two") << Certidao::kSegundaVia << "" << "" << "304,101" << "O título não foi encontrado, ou não está protestado.";
    QTest::newRow("second copy, cancelled") << Certidao::kSegundaVia << "" << "" << "301" << "O título não foi encontrado, ou não está protestado.";
  }
  void whatEachRequestFinds() {
    QFETCH(QString, tipo);
    QFETCH(QString, nome);
    QFETCH(QString, doc);
    QFETCH(QString, protocolo);
    titulos();
    const Certidao::Preparo c = preparar(tipo, nome, doc, protocolo);
    // Starts as the message and is replaced when the request can be issued, so one expected column
    // serves both outcomes.
    QString got = c.mensagem;
    if (c.fim == Certidao::Preparo::Fim::Emitir) {
      QStringList t;
      for (qint64 n : c.titulos) t << QString::number(n);
      got = QStringList{c.tipo, c.tempo, c.cliente, c.documento, QString::number(c.qtde), t.join(u',')}.join(u'|');
    }
    QTEST(got, "esperado");
  }

  void aTitleNotifiedYesterdayDoesNotStopTheCertificate() {
    titulos();
    db().exec(QStringLiteral("delete from tb_protesto where chave = 'b1'"));
    // With title 201 gone, 202 is left. It was notified yesterday and the shortest deadline is
    // three days, so it is still running and the certificate comes out negative.
    QCOMPARE(preparar(Certidao::kCinco, QString(), kDocB).tipo, QStringLiteral("Negativa"));
  }

  void issuedThroughTheWindowWithOneSealEach() {
    titulos();
    selos();
    db().exec(QStringLiteral("delete from tb_protesto_certidoes"));
    db().exec(QStringLiteral("delete from tb_protesto_certidoes_titulos"));
    // Numbers and ids part ways: the search must find the printed number.
    db().exec(QStringLiteral("update tb_protesto_certidoes_numeracao set ultimo = 500"));
    // The window stays open through the whole test, and each later step builds on the certificates
    // left by the one before.
    TProtesto_Certidoes w;
    w.show();

    // An empty document asks again with the answers given; then a ten-year certificate.
    QString tipoReaberto;
    // The script follows the order in which the dialogs open: form, message, form again, seal
    // picker, question. It must be complete before the click, because the click does not return
    // until the last dialog has closed.
    pedido(Certidao::kDez, QStringLiteral("FULANO"), QString());
    DialogScript::pushKey(Qt::Key_Return);
    // What the reopened form holds is read before the document is filled in, to show that the kind
    // and the name were kept.
    DialogScript::push([&](QDialog& d) {
      tipoReaberto = d.findChild<QComboBox*>(QStringLiteral("PRM001"))->currentText() + u'|' +
                     d.findChild<TMaskEdit*>(QStringLiteral("PRM002"))->text();
      d.findChild<TMaskEdit*>(QStringLiteral("PRM003"))->setMaskedText(kDocA);
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    });
    seloProposto();
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    w.btEmitir->click();
    QCOMPARE(tipoReaberto, Certidao::kDez + QStringLiteral("|FULANO"));
    QVERIFY(DialogScript::texts().contains(QStringLiteral("Documento inválido!")));
    QVERIFY(DialogScript::texts().contains(QStringLiteral("Confirmar emissão de certidão?")));
    // The counter stood at 500, so this certificate is 501, and the report is called with that
    // number and not with the row's id.
    QCOMPARE(relatorios_, (QList<QStringList>{{"1720", "exibir", "501"}}));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', numero, cliente, cliente_cpf_cnpj, selo, data = curdate(), tempo, "
                                   "tipo, qtde, usuario) from tb_protesto_certidoes")),
             "501|JOSE ANTIGO|" + kDocA + "|C001|1|10|Positiva|1|ANA");
    // The title rows point to the certificate through its id, in indice; joining by the printed
    // number would find nothing.
    QCOMPARE(scalar(QStringLiteral("select group_concat(t.numero) from tb_protesto_certidoes_titulos t join "
                                   "tb_protesto_certidoes c on c.id = t.indice")),
             QStringLiteral("101"));
    QVERIFY(!scalar(QStringLiteral("select UTILIZADO from caixa_selos_estoque where selo = 'C001'")).isEmpty());
    QCOMPARE(w.ClientDS->rowCount(), 1);
    // The list shows the number padded to six digits.
    QCOMPARE(w.ClientDS->item(0, 0)->text(), QStringLiteral("000501"));
    QCOMPARE(w.ClientDS->item(0, 5)->text(), QStringLiteral("Positiva"));

    // Declined: the certificate and its title rows go; the list keeps what it showed.
    pedido(Certidao::kCancelamento, QString(), QString(), QStringLiteral("301,302"));
    seloProposto();
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    w.btEmitir->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("ATENÇÃO: Emissão de certidão cancelada!"));
    // The report for 502 was opened although the issue was declined: the certificate is stored and
    // shown before the question, and declining it removes the rows again.
    QCOMPARE(relatorios_.last(), (QStringList{"1720", "exibir", "502"}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes")), QStringLiteral("1"));
    // The one row left is title 101 of the first certificate; those of 301 and 302 went with
    // theirs.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes_titulos")), QStringLiteral("1"));
    QCOMPARE(w.ClientDS->item(0, 0)->text(), QStringLiteral("000501"));

    // A refusal stores nothing and takes no seal.
    pedido(Certidao::kSegundaVia, QString(), QString(), QStringLiteral("301"));
    // The script holds the form and the Return that closes the message. No seal picker is
    // expected, because the refusal comes before it.
    DialogScript::pushKey(Qt::Key_Return);
    w.btEmitir->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("O título não foi encontrado, ou não está protestado."));
    // Two seals are taken: C001 by the first certificate and one by the declined issue, whose seal
    // is not given back. The refused request adds none.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is not null or UTILIZADO is not null")),
             QStringLiteral("2"));

    // Search by the printed number, not the row's id.
    w.cbBusca->setCurrentIndex(1);
    w.edBusca->setText(QStringLiteral("1"));
    // Return in the field searches just as the button does. The number must match as a whole: 1
    // finds nothing although 501 ends in it.
    QTest::keyClick(w.edBusca, Qt::Key_Return);
    QCOMPARE(w.ClientDS->rowCount(), 0);
    w.edBusca->setText(QStringLiteral("501"));
    w.btBusca->click();
    QCOMPARE(w.ClientDS->rowCount(), 1);
    w.cbBusca->setCurrentIndex(3);
    w.edBusca->setText(kDocA);
    w.btBusca->click();
    QCOMPARE(w.ClientDS->rowCount(), 1);
    w.edBusca->clear();
    // The key that closes the message is pushed before the click, since the message opens during
    // it.
    DialogScript::pushKey(Qt::Key_Return);
    w.btBusca->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Valor da busca inválido!"));
    w.cbBusca->setCurrentIndex(0);
    w.edBusca->setText(QStringLiteral("32/13/2026"));
    DialogScript::pushKey(Qt::Key_Return);
    w.btBusca->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Data inválida!"));
    // An empty date is filled with today's and searched, while the empty document above is
    // refused.
    w.edBusca->clear();
    w.btBusca->click();
    QCOMPARE(w.edBusca->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(w.ClientDS->rowCount(), 1);

    w.btImprimir->click();
    QCOMPARE(relatorios_.last(), (QStringList{"1720", "exibir", "501"}));

    // Reversal: the right, the question, then the certificate and its title rows go.
    DialogScript::push([](QDialog& d) { static_cast<Tsist_LoginPermissao&>(d).btCancelar->click(); });
    // First the permission is declined: this Return closes the refusal message, and the
    // certificate must still be there.
    DialogScript::pushKey(Qt::Key_Return);
    w.btEstornar->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Alteração não permitida!"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes")), QStringLiteral("1"));
    concede();
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    // After the permission and the yes to the question, this Return closes the success message.
    DialogScript::pushKey(Qt::Key_Return);
    w.btEstornar->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Certidão cancelada com sucesso!"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes_titulos")), QStringLiteral("0"));
    // The list is emptied along with the table, so the next click finds nothing selected and
    // answers with a message, without asking for the permission.
    QCOMPARE(w.ClientDS->rowCount(), 0);
    DialogScript::pushKey(Qt::Key_Return);
    w.btEstornar->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Nenhuma certidão selecionada!"));
  }

  void anIssueFailingInItsLastStatementStoresNothing() {
    titulos();
    selos();
    db().exec(QStringLiteral("delete from tb_protesto_certidoes"));
    db().exec(QStringLiteral("delete from tb_protesto_certidoes_titulos"));
    const Certidao::Preparo c = preparar(Certidao::kCancelamento, QString(), QString(), QStringLiteral("301,302"));
    // Makes sure that the request itself is valid, so the failure below can come from the issue
    // alone.
    QCOMPARE(c.fim, Certidao::Preparo::Fim::Emitir);
    // The seal was never reserved for this desk: its use, the unit's last write, fails.
    bool falhou = false;
    // The exception is caught here so that the test can go on to look at the tables.
    try {
      Certidao::emitir(db(), c, QStringLiteral("C010"), QStringLiteral("ANA"), QDate::currentDate());
    } catch (const std::exception&) {
      falhou = true;
    }
    QVERIFY(falhou);
    // The certificate and its two title rows were written before the seal was refused, so both
    // counts at zero show that they were undone together.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes_titulos")), QStringLiteral("0"));
    // Reserves the same seal for this connection; an empty list back means that it was obtained.
    // The same prepared request then goes through, so the failed attempt left nothing in its way.
    const QStringList s = Seals::reserveChosen(db(), 4, {QStringLiteral("C010")});
    QVERIFY(s.isEmpty());
    const Certidao::Emitida e = Certidao::emitir(db(), c, QStringLiteral("C010"), QStringLiteral("ANA"), QDate::currentDate());
    QVERIFY(e.numero > 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto_certidoes_titulos where indice = %1").arg(e.id)),
             QStringLiteral("2"));
  }

  void twoDesksIssuingAtOnceNeverShareANumberOrASeal() {
    titulos();
    selos();
    db().exec(QStringLiteral("delete from tb_protesto_certidoes"));
    // One prepared request serves all the desks, since a second copy of title 304 may be issued
    // again and again. The desks then compete for numbers and seals alone.
    const Certidao::Preparo c = preparar(Certidao::kSegundaVia, QString(), QString(), QStringLiteral("304"));
    DbParams p = TestDatabase::serverParams();
    p.database = TestDatabase::schemaName();
    // Two desks on one server, eight over the nodes of a cluster.
    const int kDesks = ClusterDesks::desks(2);
    // Two desks need 2 x 25 = 50 seals, within the sixty laid out. Eight need 200, so seals 61 to
    // 200 are added.
    constexpr int kCertidoes = 25;
    // Eight desks need more seals than the fixture's sixty.
    if (kDesks * kCertidoes > 60)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, UTILIZADO, EMPENHO) "
                               "select 4, concat('C', lpad(seq, 3, '0')), null, null from seq_61_to_%1")
                    .arg(kDesks * kCertidoes));
    // Counted across threads, hence atomic. The checks stay in the main thread, after the desks
    // have finished.
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<QThread>> desks;
    for (int d = 0; d < kDesks; ++d) {
      // Each desk gets its own copy of the parameters and of the request. The counter is shared by
      // reference, so the threads must have ended before this function returns.
      desks.emplace_back(QThread::create([p, d, c, &failures] {
        try {
          DbConnection k(QStringLiteral("mesa%1").arg(d));
          k.setParams(ClusterDesks::forDesk(p, d));
          k.open();
          for (int i = 0; i < kCertidoes; ++i) {
            // The seal is reserved on the same connection that issues with it; a seal not reserved
            // for the desk would make the issue fail.
            const QStringList s = Seals::reserveNext(k, 4, 1);
            if (s.size() != 1) throw Exception(QStringLiteral("sem selo"));
            Certidao::emitir(k, c, s.first(), QStringLiteral("MESA%1").arg(d), QDate::currentDate());
          }
        } catch (const std::exception& e) {
          qWarning("desk %d: %s", d, e.what());
          // The first exception ends that desk's loop, so this counts failed desks, not failed
          // certificates.
          ++failures;
        }
      }));
      desks.back()->start();
    }
    // Waits up to 120 seconds for each desk, so that desks blocking one another end in a failed
    // test and not in an endless run.
    for (auto& t : desks) QVERIFY(t->wait(QDeadlineTimer(120000)));
    QCOMPARE(failures.load(), 0);
    // Rows, distinct numbers and distinct seals must all be equal. With two desks the text is "50
    // 50 50"; a number used twice would lower the second figure.
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), ' ', count(distinct numero), ' ', count(distinct selo)) "
                                   "from tb_protesto_certidoes")),
             QStringLiteral("%1 %1 %1").arg(kDesks * kCertidoes));
    // The numbers run on without a hole.
    QCOMPARE(scalar(QStringLiteral("select max(numero) - min(numero) + 1 from tb_protesto_certidoes")).toInt(),
             kDesks * kCertidoes);
  }

  void theSearchesReadThroughIndexes() {
    // Refreshes the table's statistics, so that the plans below rest on the rows now in it.
    db().exec(QStringLiteral("analyze table tb_protesto_certidoes"));
    // The first kind of search takes a date and the others get the text 5, so every kind in
    // kBuscas is planned with a value it can read.
    for (int k = 0; k < Certidao::kBuscas.size(); ++k) {
      const Certidao::Busca b = Certidao::busca(db(), Certidao::kBuscas[k], k == 0 ? QStringLiteral("01/02/2026") : QStringLiteral("5"));
      // Explains the very statement that the search built. An access type of ALL means that the
      // whole table is read, which would slow the search as certificates pile up; the failure
      // message shows the statement.
      const DbResult plan = db().query(QStringLiteral("explain ") + b.sql);
      QVERIFY2(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(b.sql));
    }
  }
};

// Q_OBJECT stands in this source file, so the generated moc file is included after the class.
QTEST_MAIN(TestProtestoCertidoes)
#include "tst_ProtestoCertidoes.moc"
