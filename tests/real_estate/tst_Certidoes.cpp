// Certificate requests of the real-estate registry against the real
// database: how an entry is listed (registration, CPF/CNPJ in its masked
// form, address), the check against this registry's receipt books of the
// last 30 days (30 days asks, 31 does not), the window's states and keys with
// "Item já adicionado.", and a confirmed request through the real modal
// loops: two SASE descriptions that validate, the budget list with its
// matched lines "CONFIRMAR" and the book concluded with the request's data
// and the certificate recorded with those lines.
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "FocusKeys.h"
#include "RealEstateFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/certidoes/RI_00_Talao_Certidoes_Unit.h"
#include "real_estate/finalizar/RI_00_Talao_00_Finalizar_Unit.h"

namespace {
// The key is queued before the dialog exists; the modal loop of the next dialog takes it. So this
// has to be called ahead of the step that opens the question.
void sim() { DialogScript::pushKey(Qt::Key_S, QStringLiteral("s")); }
void nao() { DialogScript::pushKey(Qt::Key_N, QStringLiteral("n")); }
void enter() { QTest::keyClick(FocusKeys::focused(), Qt::Key_Return); }
// The keys of typeText go to whatever widget has the focus, so the focus is awaited first; without
// that the text could land in another field. When the wait fails, QTRY_COMPARE leaves this helper
// only: nothing is typed and the calling test runs on, already marked as failed.
void digitar(QLineEdit* e, const QString& t) {
  e->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e));
  FocusKeys::typeText(t);
}
// Record numbers start at 1, not 0. The values are joined with commas in dataset order, so a
// comparison also pins the row order: two rows with "OK" give "OK,OK", an empty dataset gives an
// empty string.
QString coluna(TClientDataSet* ds, const QString& campo) {
  QStringList out;
  for (int i = 1; i <= ds->recordCount(); ++i) out << ds->valueAt(i, ds->fieldByName(campo)->index()).toString();
  return out.join(QLatin1Char(','));
}
}  // namespace

// QObject has to stay first in the base list, as moc requires. The slots share one database that
// initTestCase fills and that is not emptied between tests, so each test that adds books uses
// registration numbers and CPFs of its own.
class tst_Certidoes : public QObject, RealEstateDesk {
  Q_OBJECT
  int atendimento_ = 0;
  // The book made for atendimento_; the confirmed request must write its occurrence and its
  // certificate here.
  int talao_ = 0;
  // Ids of the attendance's items in ascending order: [0] is the line of code 7019, [1] the line
  // of code 7021.
  QList<int> linhas_;

  // A book of `dias` days ago holding the registration and the person.
  int livroComObjetos(int dias, int matricula, const QString& cpf) {
    // The book gets an attendance of its own, so it stays apart from talao_, which the confirmed
    // request is checked against.
    const int at = attendance(QStringLiteral("BRUNO"), {QStringLiteral("7025")});
    const int t = book(at);
    // The date is counted back from the database's own curdate(), so dias = 30 gives a book
    // exactly 30 days old by the server's calendar.
    db().exec(QStringLiteral("update db_ri_00_talao set data = curdate() - interval %1 day where id = %2").arg(dias).arg(t));
    // One arg() call fills both places of %1, so numero and matricula_numero hold the same
    // registration.
    db().exec(QStringLiteral("insert into db_ri_04_real (numero, titulo, matricula_numero) values (%1, 'CASA', %1)")
                  .arg(matricula));
    // lastInsertId() is the id of the registration inserted just above. Another insert between the
    // two statements would link the book to the wrong row.
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, %2)")
                  .arg(t)
                  .arg(db().lastInsertId()));
    // The person is built as a chain: the client, then a history row pointing to the client, then
    // the book's row pointing to the history. Each step takes the id from the insert right before
    // it, so the order is fixed. The CPF is stored in the form the caller passes, here with its
    // mask.
    db().exec(QStringLiteral("insert into db_sist_cliente (chave, cpfCnpj) values (uuid(), %1)").arg(db().quote(cpf)));
    db().exec(QStringLiteral("insert into db_sist_cliente_historico (db_sist_cliente_id, nomeCompleto) values (%1, 'BRUNO')")
                  .arg(db().lastInsertId()));
    db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) values "
                             "(%1, %2)")
                  .arg(t)
                  .arg(db().lastInsertId()));
    return t;
  }
  // Looks up the number that the recent-book question has to show; it belongs to the protocol row
  // tied to the book, not to the book's own id.
  int protocoloDoLivro(int talao) {
    return scalar(QStringLiteral("select numero from db_ri_01_protocolo where db_ri_00_talao_id = %1").arg(talao)).toInt();
  }

 private slots:
  void initTestCase() {
    openDesk();
    InstallDialogKit();
    clearAll();
    // The two codes become the two items of the attendance, and the CNPJ given here has to come
    // back as cpfCnpj in the XML of the confirmed request.
    atendimento_ = attendance(QStringLiteral("CONSTRUTORA HORIZONTE LTDA"), {QStringLiteral("7019"), QStringLiteral("7021")},
                              3, 0, QStringLiteral("11.222.333/0001-81"));
    // A fixed number replaces the generated one because the tests open the window by this number,
    // and the XML repeats it as the talao element.
    db().exec(QStringLiteral("update caixa_mov_atendimento set atendimento = '202406010007' where id = %1").arg(atendimento_));
    // The seal is written to both items; the XML must carry it as serieInicial.
    db().exec(QStringLiteral("update caixa_mov_itens set sd_selo_serie = 'CE123456' where indice = %1").arg(atendimento_));
    // Ordering by id is what makes the positions in linhas_ dependable for the final test.
    const DbResult r = db().query(QStringLiteral("select id from caixa_mov_itens where indice = %1 order by id").arg(atendimento_));
    for (int i = 0; i < r.rowCount(); ++i) linhas_ << r.text(i, 0).toInt();
    talao_ = book(atendimento_);
    // The validity range of the fees runs from 2000 to 2999, so they apply whatever day the test
    // runs. The 45.10 of code 7021 is expected later as 45.1 in the XML.
    db().exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, codigo, referencia, descricao_abreviada, "
                             "valor_emolumento, valor_fermoju, valor_ferc) values "
                             "('2000-01-01', '2999-12-31', 7021, '7021', 'CERTIDAO', 45.10, 4.51, 2.25), "
                             "('2000-01-01', '2999-12-31', 7019, '7019', 'BUSCA', 12.30, 1.23, 0.61)"));
  }
  void cleanupTestCase() { dropDesk(); }
  // Runs before each test function and again before each data row, so answers left in the queue by
  // one case cannot reach the next.
  void init() { scriptDialogs(); }

  void howAnEntryIsListed_data() {
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("objeto");
    QTest::newRow("registration") << " 12345 " << QString::fromUtf8("MATRÍCULA") << "12345";
    // Eleven digits alone do not make a CPF: for 123456789 the check digits are 09, and this entry
    // ends in 00, so it counts as a registration.
    QTest::newRow("number that is no CPF") << "12345678900" << QString::fromUtf8("MATRÍCULA") << "12345678900";
    QTest::newRow("CPF bare") << "52998224725" << "CPF/CNPJ" << "529.982.247-25";
    QTest::newRow("CPF masked") << "529.982.247-25" << "CPF/CNPJ" << "529.982.247-25";
    QTest::newRow("CNPJ") << "11222333000181" << "CPF/CNPJ" << "11.222.333/0001-81";
    // The blank at the end is dropped, while the comma and the number inside the address stay.
    QTest::newRow("address") << "RUA DAS FLORES, 12 " << QString::fromUtf8("ENDEREÇO") << "RUA DAS FLORES, 12";
  }
  void howAnEntryIsListed() {
    QFETCH(QString, entrada);
    QFETCH(QString, tipo);
    QFETCH(QString, objeto);
    // Classificar is given no database: the kind is decided from the text alone.
    const TObjetoCertidao o = Certidoes::Classificar(entrada);
    QCOMPARE(o.tipo, tipo);
    QCOMPARE(o.objeto, objeto);
  }

  void booksOfTheLast30Days_data() {
    QTest::addColumn<int>("dias");
    QTest::addColumn<bool>("pergunta");
    QTest::newRow("30 days") << 30 << true;
    QTest::newRow("31 days") << 31 << false;
  }
  void booksOfTheLast30Days() {
    QFETCH(int, dias);
    QFETCH(bool, pergunta);
    // The rows use registrations 7030 and 7031 and different CPFs, because the book of the first
    // row is still there when the second runs. With shared values the 31-day row would find the
    // 30-day book and ask.
    const int matricula = 7000 + dias;
    const QString cpf = dias == 30 ? QStringLiteral("390.533.447-05") : QStringLiteral("111.444.777-35");
    const int t = livroComObjetos(dias, matricula, cpf);
    const auto porMatricula = Certidoes::Consultar(db(), QString::number(matricula));
    // The stored CPF has its mask and the search passes bare digits, so the match has to hold
    // across the two forms.
    const auto porCpf = Certidoes::Consultar(db(), QString(cpf).remove(QLatin1Char('.')).remove(QLatin1Char('-')));
    QCOMPARE(porMatricula.has_value(), pergunta);
    QCOMPARE(porCpf.has_value(), pergunta);
    // Without a recent book both results are empty optionals, and the checks below dereference
    // them.
    if (!pergunta) return;
    // The protocol number is padded with zeros to six digits, so 42 would appear as 000042. The
    // lines are split by a bare \r.
    QCOMPARE(Certidoes::PerguntaRecente(*porMatricula),
             QStringLiteral("O talão nos últimos 30 dias com o valor indicado. Deseja continuar?\r\rTIPO: MATRICULA\r"
                            "VALOR: %1\rPROTOCOLO: %2")
                 .arg(matricula)
                 .arg(protocoloDoLivro(t), 6, 10, QLatin1Char('0')));
    QCOMPARE(porCpf->tipo, QStringLiteral("CPF/CNPJ"));
    // The search went in as bare digits, yet the result names the CPF with its mask.
    QCOMPARE(porCpf->objeto, cpf);
    // Text is never a registration by its leading digits.
    QVERIFY(!Certidoes::Consultar(db(), QString::number(matricula) + QStringLiteral(" A")).has_value());
  }

  // Follows the window from Consultar to Adicionar and back, then to Confirmar. At each stage the
  // enabled buttons and fields are checked together with the state, since they decide what the
  // user can do next.
  void windowStatesAndDuplicates() {
    TRI_00_Talao_Certidoes w;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!w.btConsultar->isEnabled());
    QVERIFY(!w.btConfirmar->isEnabled());
    QVERIFY(!w.edNumero->isEnabled());
    QCOMPARE(w.edData->date(), QDate::currentDate());
    digitar(w.edObjeto, QStringLiteral("52998224725"));
    QVERIFY(w.btConsultar->isEnabled());
    // Enter in the search field runs the search. No recent book holds this CPF, so no question
    // comes up and the window goes straight to Adicionar.
    enter();
    QCOMPARE(int(w.Estado()), int(TRI_00_Talao_Certidoes::Adicionar));
    QVERIFY(!w.edObjeto->isEnabled());
    QVERIFY(w.btAdicionar->isEnabled() && w.btCancelarItem->isEnabled() && !w.btProcessar->isEnabled());
    // The search field is disabled by now, so this second Enter reaches the widget that took over
    // the focus and adds the item.
    enter();
    QCOMPARE(coluna(w.cdsLista, QStringLiteral("objeto")), QStringLiteral("529.982.247-25"));
    QCOMPARE(int(w.Estado()), int(TRI_00_Talao_Certidoes::Consultar));
    QVERIFY(w.btProcessar->isEnabled());
    // The first entry was typed as bare digits and this one with the mask. Both become
    // 529.982.247-25, so the duplicate is found on the listed form and not on the typed text.
    digitar(w.edObjeto, QStringLiteral("529.982.247-25"));
    enter();
    // Queued before the Enter that adds, because the message about the duplicate holds that call
    // in its modal loop until it is answered.
    DialogScript::pushKey(Qt::Key_Return);
    enter();
    QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Item já adicionado.")});
    QCOMPARE(w.cdsLista->recordCount(), 1);
    // A refused duplicate ends like an added item: back in Consultar, with the list still at one
    // record.
    QCOMPARE(int(w.Estado()), int(TRI_00_Talao_Certidoes::Consultar));
    // Escape in the adding state goes back to searching.
    QApplication::setActiveWindow(&w);
    digitar(w.edObjeto, QStringLiteral("RUA A"));
    enter();
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(int(w.Estado()), int(TRI_00_Talao_Certidoes::Consultar));
    // Processing is possible because the list has an item; it locks itself and opens the number
    // field and the confirm button, both closed until here.
    DialogScript::click(w.btProcessar);
    QCOMPARE(int(w.Estado()), int(TRI_00_Talao_Certidoes::Confirmar));
    QVERIFY(w.edNumero->isEnabled() && w.btConfirmar->isEnabled() && !w.btProcessar->isEnabled());
  }

  void closingWithoutConfirmingBuildsNothing() {
    const int antes = count(QStringLiteral("db_ri_00_talao_ocorrencias"));
    // The script acts inside the modal loop that New starts, so it is pushed first. Escape in the
    // initial state closes the window, unlike Escape in Adicionar, which steps back.
    DialogScript::push([](QDialog& d) { QTest::keyClick(FocusKeys::focused(), Qt::Key_Escape); (void)d; });
    QVERIFY(!TRI_00_Talao_Certidoes::New(QStringLiteral("202406010007")));
    DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar"))); });
    QVERIFY(!TRI_00_Talao_Certidoes::New(QStringLiteral("202406010007")));
    // Two windows and nothing else: neither way out asks a further question.
    QCOMPARE(DialogScript::shown().size(), 2);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias")), antes);
  }

  void aConfirmedRequestIsFinalised() {
    // This book of two days ago is what makes the search for 9001 ask its question.
    livroComObjetos(2, 9001, QStringLiteral("867.112.345-94"));
    // Starts at -1 so that the count fails if the finalisation window never opens and its script
    // never runs.
    int praticados = -1;
    QString status, orcamento, chaves, xml7021;
    // The scripts are queued in the order the dialogs open: this window, the question about the
    // recent book, then the finalisation. The last two open while this script is still running,
    // nested inside it, so a change of that order would hand an answer to the wrong dialog.
    DialogScript::push([](QDialog& d) {
      auto& w = static_cast<TRI_00_Talao_Certidoes&>(d);
      digitar(w.edObjeto, QStringLiteral("9001"));
      enter();  // the question of the recent book, answered below
      QTRY_VERIFY(w.btAdicionar->isEnabled());
      QApplication::setActiveWindow(&w);
      QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w));
      w.AdicionarClick();
      // No recent book holds this address, so the first Enter searches, the second adds, and no
      // question takes a script out of the queue.
      digitar(w.edObjeto, QStringLiteral("rua das flores, 12"));
      enter();
      enter();
      DialogScript::click(w.btProcessar);
      digitar(w.edNumero, QStringLiteral("15"));
      digitar(w.EdDescricao, QStringLiteral("INTEIRO TEOR"));
      DialogScript::click(w.btConfirmar);
    });
    sim();
    // The values are copied out while the finalisation window is open, as its lists belong to it,
    // and are compared after New has returned.
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_00_Talao_00_Finalizar&>(d);
      praticados = f.listas->tbPraticado->recordCount();
      status = coluna(f.listas->tbPraticado, QStringLiteral("saseStatus"));
      chaves = coluna(f.listas->tbPraticado, QStringLiteral("chave"));
      orcamento = coluna(f.listas->tbOrcamento, QStringLiteral("status"));
      xml7021 = f.listas->tbPraticado->valueAt(1, f.listas->tbPraticado->fieldByName(QStringLiteral("saseXML"))->index())
                    .toString();
      DialogScript::click(f.btFechar);
    });
    QVERIFY(TRI_00_Talao_Certidoes::New(QStringLiteral("202406010007")));
    QVERIFY2(DialogScript::texts().size() >= 1 && DialogScript::texts()[1].contains(QStringLiteral("VALOR: 9001")),
             qPrintable(DialogScript::texts().join(QLatin1Char('|'))));
    QCOMPARE(praticados, 2);
    QCOMPARE(status, QStringLiteral("OK,OK"));
    // The performed lines come with 7021 first and 7019 second, the reverse of their ids. That is
    // why record 1 was read for the XML of 7021.
    QCOMPARE(chaves, QStringLiteral("%1,%2").arg(linhas_[1]).arg(linhas_[0]));
    QCOMPARE(orcamento, QStringLiteral("CONFIRMAR,CONFIRMAR"));
    // The parts trace each source into the XML: the attendance number, the seal, the fee, the
    // client's CNPJ, the registration from the list and the 15 typed as number.
    for (const char* part : {"<codigo>7021</codigo>", "<talao>202406010007</talao>", "<serieInicial>CE123456</serieInicial>",
                             "<emolumento>45.1</emolumento>", "<cpfCnpj>11.222.333/0001-81</cpfCnpj>",
                             "<nrMatriculaInscricao>9001</nrMatriculaInscricao>",
                             "<nrOrdemRegistroPrenotacao>15</nrOrdemRegistroPrenotacao>"})
      QVERIFY2(xml7021.contains(QString::fromUtf8(part)), part);
    // The newest occurrence of the book is read. Its text is the title with number and date, the
    // typed description, then one line for each listed object in the order added; the address
    // keeps its small letters.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', tipo, observacao) from db_ri_00_talao_ocorrencias where "
                                   "db_ri_00_talao_id = %1 order by id desc limit 1")
                        .arg(talao_)),
             QStringLiteral("8|CERTIDÃO Nº 15 DE %1\nINTEIRO TEOR\nMATRÍCULA: 9001\nENDEREÇO: rua das flores, 12")
                 .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    QCOMPARE(scalar(QStringLiteral("select ultima_ocorrencia from db_ri_00_talao where id = %1").arg(talao_)),
             QStringLiteral("8"));
    // The certificate is recorded with the lines the finalisation matched.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', numero, matricula, caixa_id, caixa_taxa_id) from "
                                   "db_ri_00_talao_certidoes where db_ri_00_talao_id = %1")
                        .arg(talao_)),
             QStringLiteral("15|9001|%1|%2").arg(linhas_[1]).arg(linhas_[0]));
  }
};

QTEST_MAIN(tst_Certidoes)
#include "tst_Certidoes.moc"
