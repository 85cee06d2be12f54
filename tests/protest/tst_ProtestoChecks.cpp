// The checks of a title before the register saves it: their order, their
// messages and focus, and the permission that lets a title through.
#include <QtTest>

#include "protest/register/ProtestoChecks.h"
#include "protest/register/ProtestoRegistro.h"

namespace {
// A title that passes every check.
ProtestoEntrada valido() {
  // Baseline that the tests change one or more fields of, so it must pass all the checks itself.
  // Its dates are in order, with issue on 01/03 before entry on 10/03, and the rows that probe
  // date limits are built around that 10/03. The notification fields are not set here, which
  // stands for a title not yet notified.
  ProtestoEntrada e;
  e.endosso = QStringLiteral("MANDATO");
  e.motivo = QStringLiteral("POR FALTA DE PAGAMENTO");
  e.especie = QStringLiteral("DUPLICATA DE VENDA MERCANTIL");
  e.dataEmissao = QStringLiteral("01/03/2026");
  e.dataApontamento = QStringLiteral("10/03/2026");
  e.vencimento = QStringLiteral("05/03/2026");
  e.numeroTitulo = QStringLiteral("123/1");
  e.valor = QStringLiteral("R$ 100,00");
  e.valorProtestado = QStringLiteral("R$ 100,00");
  // The check digits hold: 529982247 weighted 10 down to 2 gives 295, 295 mod 11 is 9, so the
  // first digit is 2. The second round gives 347, remainder 6, so the last digit is 5.
  e.devDocumento = QStringLiteral("529.982.247-25");
  e.devNome = QStringLiteral("JOSE");
  e.devCep = QStringLiteral("60.000-000");
  e.devEndereco = QStringLiteral("RUA A");
  e.devBairro = QStringLiteral("CENTRO");
  e.devCidade = QStringLiteral("FORTALEZA");
  e.devUf = QStringLiteral("CE");
  e.apresNome = QStringLiteral("BANCO");
  e.credDocumento = QStringLiteral("11.222.333/0001-81");
  e.credNome = QStringLiteral("LOJA");
  e.situacao = QStringLiteral("APONTADO");
  return e;
}
}  // namespace

// Lets the column and QFETCH carry the function through QVariant. It stands at global scope,
// before the first use of the type in a column; the alias below names the same type, so it needs
// no declaration of its own.
Q_DECLARE_METATYPE(std::function<void(ProtestoEntrada&)>)
using Change = std::function<void(ProtestoEntrada&)>;

class TestProtestoChecks : public QObject {
  Q_OBJECT
 private slots:
  // An empty result means that no check failed. If this test breaks, look at valido() first, since
  // the failures of the other tests then say little.
  void aValidTitlePasses() { QVERIFY(!ProtestoChecks::primeiraFalha(valido())); }

  // Each row starts from the valid title and breaks what one check looks at. As only the first
  // failure comes back, the expected number also shows that the earlier checks let the changed
  // title through.
  void eachCheckFailsWithItsMessageAndFocus_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    // The parameter type turns each lambda into a Change before it is streamed; a bare lambda
    // would not match the column's type. Messages have accents and are read as UTF-8.
    auto row = [](const char* name, Change c, int n, const char* m, const char* f) {
      QTest::newRow(name) << c << n << QString::fromUtf8(m) << QString::fromLatin1(f);
    };
    // Blanks alone count as not filled in.
    row("1 endorsement", [](ProtestoEntrada& e) { e.endosso = "  "; }, 1, "Endosso inválido.", "DBTtit_endosso");
    row("2 reason", [](ProtestoEntrada& e) { e.motivo.clear(); }, 2, "Motivo inválido.", "DBTmotivo");
    row("3 kind of title", [](ProtestoEntrada& e) { e.especie.clear(); }, 3, "Espécie inválida.", "DBTtit_especie");
    // This is an input mask with nothing typed: the separators are there but no digits.
    row("4 issue date", [](ProtestoEntrada& e) { e.dataEmissao = "  /  /    "; }, 4, "Data de emissão inválida.",
        "DBTtit_dataemissao");
    row("4 impossible issue date", [](ProtestoEntrada& e) { e.dataEmissao = "31/02/2026"; }, 4,
        "Data de emissão inválida.", "DBTtit_dataemissao");
    // One day after the entry date of 10/03. The focus goes to the entry date, not to the issue
    // date that was changed.
    row("5 issued after entry", [](ProtestoEntrada& e) { e.dataEmissao = "11/03/2026"; }, 5,
        "Data de emissão não pode ser maior que a data do apontamento.", "DBTproc_ds_data");
    row("6 due date", [](ProtestoEntrada& e) { e.vencimento = " "; }, 6, "Vencimento inválido.", "DBTtit_venc");
    row("7 title number", [](ProtestoEntrada& e) { e.numeroTitulo.clear(); }, 7, "Número do título inválido.",
        "DBTtit_numero");
    row("8 value zero", [](ProtestoEntrada& e) { e.valor = "R$ 0,00"; }, 8, "Valor inválido.", "DBTtit_valor");
    row("9 protested value", [](ProtestoEntrada& e) { e.valorProtestado.clear(); }, 9, "Valor protestado inválido.",
        "DBTtit_valorprotestado");
    // The length is right and only the last digit is wrong: 111.111.111 gives 65 in the second
    // round, 65 mod 11 is 10, so the digit would be 1, not 2.
    row("10 debtor document", [](ProtestoEntrada& e) { e.devDocumento = "111.111.111-12"; }, 10,
        "Documento do devedor inválido.", "DBTdev_cpf_cnpj");
    row("11 debtor name", [](ProtestoEntrada& e) { e.devNome.clear(); }, 11, "Nome do devedor inválido.",
        "DBTdev_nome");
    row("12 debtor cep", [](ProtestoEntrada& e) { e.devCep = "  .   -   "; }, 12, "CEP do devedor inválido.",
        "DBTdev_cep");
    row("13 address", [](ProtestoEntrada& e) { e.devEndereco.clear(); }, 13, "Endereço do devedor inválido.",
        "DBTdev_endereco");
    row("14 district", [](ProtestoEntrada& e) { e.devBairro.clear(); }, 14, "Bairro do devedor inválido.",
        "DBTdev_bairro");
    row("15 city", [](ProtestoEntrada& e) { e.devCidade.clear(); }, 15, "Cidade do devedor inválida.",
        "DBTdev_cidade");
    row("16 state", [](ProtestoEntrada& e) { e.devUf.clear(); }, 16, "Unidade Federativa do devedor inválida.",
        "DBTdev_uf");
    row("17 presenter", [](ProtestoEntrada& e) { e.apresNome.clear(); }, 17, "Nome do apresentante inválido.",
        "DBTapres_nome");
    row("18 creditor document", [](ProtestoEntrada& e) { e.credDocumento = "123"; }, 18,
        "Documento do Credor/Sacador inválido.", "DBTcred_cpf_cnpj");
    row("19 creditor name", [](ProtestoEntrada& e) { e.credNome.clear(); }, 19, "Nome do Credor/Sacador inválido.",
        "DBTcred_nome");
    // The same date text fails as check 4 when it is the issue date. Here number 20 is expected,
    // so check 5, which compares both dates, has to let an unreadable entry date pass.
    row("20 entry date", [](ProtestoEntrada& e) { e.dataApontamento = "31/02/2026"; }, 20,
        "Data do apontamento inválida.", "DBTproc_ds_data");
    row("21 paid not notified", [](ProtestoEntrada& e) { e.situacao = "PAGO"; }, 21,
        "O título não pode estar \"PAGO\" sem estar notificado.", "DBTap_notforma");
    // A filled notForma is what makes the title notified, and then an empty date mask is no longer
    // accepted.
    row("22 notified without date",
        [](ProtestoEntrada& e) {
          e.notForma = "AR";
          e.notData = "  /  /    ";
        },
        22, "O título não pode estar notificado com data da notificação inválida.", "DBTap_notdata");
    // One day before the entry on 10/03; the same day is accepted, as a row of boundaries_data
    // shows.
    row("23 notified before entry",
        [](ProtestoEntrada& e) {
          e.notForma = "AR";
          e.notData = "09/03/2026";
        },
        23, "Data da notificação não pode ser inferior a data do apontamento.", "DBTap_notdata");
  }
  void eachCheckFailsWithItsMessageAndFocus() {
    QFETCH(Change, change);
    ProtestoEntrada e = valido();
    change(e);
    const auto f = ProtestoChecks::primeiraFalha(e);
    // Ends the row here when nothing failed, so the lines below never read an empty result.
    QVERIFY(f);
    QTEST(f->numero, "numero");
    QTEST(f->mensagem, "mensagem");
    QTEST(f->foco, "foco");
  }

  // Breaks the reason (2), the debtor's document (10) and the notification date (22) together; the
  // lowest number must win.
  void checksRunInOrder() {
    ProtestoEntrada e = valido();
    e.motivo.clear();
    e.devDocumento = QStringLiteral("1");
    e.notForma = QStringLiteral("AR");
    QCOMPARE(ProtestoChecks::primeiraFalha(e)->numero, 2);
  }

  // Values just inside the limits. Their neighbours just outside are rows of the failure table: R$
  // 0,00 against R$ 0,01, and 11/03 against 10/03 for the issue date.
  void boundaries_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("passes");
    QTest::newRow("one cent passes") << Change([](ProtestoEntrada& e) { e.valor = "R$ 0,01"; }) << true;
    QTest::newRow("notified on the entry day passes") << Change([](ProtestoEntrada& e) {
      e.notForma = "AR";
      e.notData = "10/03/2026";
    }) << true;
    QTest::newRow("issued on the entry day passes")
        << Change([](ProtestoEntrada& e) { e.dataEmissao = "10/03/2026"; }) << true;
    QTest::newRow("protested and notified passes") << Change([](ProtestoEntrada& e) {
      e.situacao = "PROTESTADO";
      e.notForma = "EDITAL";
      e.notData = "12/03/2026";
    }) << true;
    // Unlike "PAGO", this state does not call for a notification.
    QTest::newRow("returned without notification passes")
        << Change([](ProtestoEntrada& e) { e.situacao = "DEVOLVIDO"; }) << true;
  }
  void boundaries() {
    QFETCH(Change, change);
    ProtestoEntrada e = valido();
    change(e);
    QTEST(!ProtestoChecks::primeiraFalha(e).has_value(), "passes");
  }

  // Two checks would fail, yet one question and one permission are expected: a granted permission
  // lets the whole title through, not just the reason.
  void thePermissionSkipsEveryLaterCheck() {
    ProtestoEntrada e = valido();
    e.motivo.clear();
    e.devDocumento = QStringLiteral("invalido");
    QStringList asked, rights;
    auto yes = [&](const QString& q) {
      asked << q;
      return true;
    };
    auto grant = [&](const QString& c) {
      rights << c;
      return true;
    };
    QVERIFY(!ProtestoChecks::verificar(e, yes, grant));
    // Comparing the whole list checks the exact wording and also that the user was asked once.
    QCOMPARE(asked, QStringList{QString::fromUtf8("    ATENÇÃO: Motivo inválido.\r    Deseja informar permissão?")});
    QCOMPARE(rights, QStringList{QStringLiteral("PRTCT20030")});
  }

  // Covers both ways to be stopped. Answering no must end it before any permission is sought;
  // answering yes and being refused must still return the failure, so the caller knows where to
  // put the focus.
  void aRefusalOrNoStopsTheSave() {
    ProtestoEntrada e = valido();
    e.motivo.clear();
    int permissionAsked = 0;
    // The counter makes this callback grant the permission if it is ever called, so a wrong call
    // would show both in the result and in the count.
    auto f = ProtestoChecks::verificar(e, [](const QString&) { return false; },
                                       [&](const QString&) { return ++permissionAsked > 0; });
    QVERIFY(f);
    QCOMPARE(permissionAsked, 0);
    f = ProtestoChecks::verificar(e, [](const QString&) { return true; }, [](const QString&) { return false; });
    QVERIFY(f);
    QCOMPARE(f->foco, QStringLiteral("DBTmotivo"));
  }

  // The expected text is book/leaf/item/side, with nothing after the last slash for the front.
  void protestBookProposal_data() {
    QTest::addColumn<int>("livro");
    QTest::addColumn<int>("folha");
    QTest::addColumn<int>("itens");
    QTest::addColumn<int>("m");
    QTest::addColumn<bool>("verso");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("empty book") << 0 << 0 << 0 << 20 << false << "0/0/1/";
    QTest::newRow("front") << 1 << 5 << 3 << 20 << true << "1/5/4/";
    // The item count runs on across both sides: 20 items fill the front, so the 21st goes to the
    // back.
    QTest::newRow("back of the leaf") << 1 << 5 << 20 << 20 << true << "1/5/21/V";
    // With both sides in use a leaf holds 2 x 20 = 40 items, so the next one opens leaf 6 and the
    // count restarts at 1.
    QTest::newRow("next leaf") << 1 << 5 << 40 << 20 << true << "1/6/1/";
    // Without the back, the same 20 items already fill the leaf.
    QTest::newRow("one side only") << 1 << 5 << 20 << 20 << false << "1/6/1/";
    // Leaf 300 is the last of a book, so a full one leads to leaf 1 of book 3.
    QTest::newRow("next book after 300 leaves") << 2 << 300 << 40 << 20 << true << "3/1/1/";
  }
  void protestBookProposal() {
    QFETCH(int, livro);
    QFETCH(int, folha);
    QFETCH(int, itens);
    QFETCH(int, m);
    QFETCH(bool, verso);
    TPaginacao p;
    p.Livro = livro;
    p.Folha = folha;
    p.Itens = itens;
    p.MaxItens = m;
    p.MaxVerso = verso;
    const auto r = ProtestoRegistro::proximaPosicaoLivro(p);
    QTEST(QStringLiteral("%1/%2/%3/%4").arg(r.livro).arg(r.folha).arg(r.contador).arg(r.lado), "esperado");
  }

  void typingAids() {
    QCOMPARE(ProtestoRegistro::vencimentoDigitado(QStringLiteral("05032026")), QStringLiteral("05/03/2026"));
    // Day 32 does not exist, so the digits come back as typed, like free text such as "A VISTA".
    QCOMPARE(ProtestoRegistro::vencimentoDigitado(QStringLiteral("32032026")), QStringLiteral("32032026"));
    QCOMPARE(ProtestoRegistro::vencimentoDigitado(QStringLiteral("A VISTA")), QStringLiteral("A VISTA"));
    // Eight digits are no complete document: the punctuation is dropped and none is added. Eleven
    // digits get the CPF format.
    QCOMPARE(ProtestoRegistro::documentoDigitado(QStringLiteral("529.982.24")), QStringLiteral("52998224"));
    QCOMPARE(ProtestoRegistro::documentoDigitado(QStringLiteral("52998224725")), QStringLiteral("529.982.247-25"));
  }

  // The first 70 texts are numbered by position, index 38 holding number 39, but the last, at
  // index 70, is number 98. An index is therefore not always the number less one.
  void irregularityTexts() {
    const QStringList& l = ProtestoRegistro::irregularidades();
    QCOMPARE(l.size(), 71);
    QCOMPARE(l.at(38), QString::fromUtf8("39 - Endereço do apresentante incompleto ou não informado\t"));
    QCOMPARE(l.at(51), QString::fromUtf8("52 - Título apresentado em duplicidade"));
    QCOMPARE(l.last().left(2), QStringLiteral("98"));
    for (int i = 0; i < 70; ++i) QCOMPARE(l.at(i).left(2).toInt(), i + 1);
  }
};

// No application object is created; these tests work on plain values and callbacks, without
// windows or events.
QTEST_APPLESS_MAIN(TestProtestoChecks)
#include "tst_ProtestoChecks.moc"
