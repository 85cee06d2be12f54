// The finalisation of a receipt book: the budget list read from the
// attendance's act lines with their states, performed acts matching the
// first budget line of their code (its id kept, the line turned
// "CONFIRMAR"), the SASE state of each description and its completion in the
// editor, the colours of the budget rows, a fresh window per request, and a
// code without a description class.
#include <QLabel>
#include <QtTest>

#include "RealEstateFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/finalizar/RI_00_Talao_00_Finalizar_Unit.h"

namespace {
// A description of the act; complete, it validates.
IModelSaseAtoPtr descricao(int codigo, bool completa) {
  IModelSaseAtoPtr a = TModelFinanceiroSaseAtoFactory::New(codigo);
  using A = TAtoField;
  a->SetText(A::af_ato_codigo, QString::number(codigo));
  a->SetText(A::af_talao, QStringLiteral("202401010001"));
  a->SetText(A::af_cpfCnpj, QStringLiteral("529.982.247-25"));
  a->SetText(A::af_serieInicial, QStringLiteral("AB123456"));
  a->SetText(A::af_serieFinal, QStringLiteral("AB123456"));
  // The only field that depends on completa. Filled with 15 the description counts as "OK"; left
  // empty it is "PENDENTE", which the tests below rely on.
  a->SetText(A::af_nrOrdemRegistroPrenotacao, completa ? QStringLiteral("15") : QString());
  a->SetText(A::af_nrLivro, QStringLiteral("2"));
  a->SetText(A::af_nrMatriculaInscricao, QStringLiteral("123"));
  return a;
}
// Joins one column over all rows, counted from 1. It reads by row number and does not walk the
// cursor, so the recNo checks after it still describe what the window did. Blank values stay as
// empty pieces, so four rows always give three commas.
QString coluna(TClientDataSet* ds, const QString& campo) {
  QStringList out;
  for (int i = 1; i <= ds->recordCount(); ++i) out << ds->valueAt(i, ds->fieldByName(campo)->index()).toString();
  return out.join(QLatin1Char(','));
}
}  // namespace

// All tests share one attendance, made once in initTestCase, and load it into a window of their
// own. The matching changes the window's lists, so a test can count on the stored lines being as
// initTestCase left them.
class tst_Finalizar : public QObject, RealEstateDesk {
  Q_OBJECT
  int atendimento_ = 0;
  // Ids of the attendance's act lines in the order they were created: [0] is the first 7021, [1]
  // the 7019, [2] the second 7021 and [3] the 7025.
  QList<int> linhas_;

  IModelSaseAtendimentoPtr atendimento() {
    auto a = TModelSaseAtendimento::New(&db());
    a->Load(QStringLiteral("202401010001"));
    return a;
  }

 private slots:
  void initTestCase() {
    openDesk();
    InstallDialogKit();
    clearAll();
    atendimento_ = attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7021"), QStringLiteral("7019"),
                                                            QStringLiteral("7021"), QStringLiteral("7025")});
    // The number is fixed so that Load in atendimento() can find the attendance by it and so that
    // it equals the af_talao text of the descriptions.
    db().exec(QStringLiteral("update caixa_mov_atendimento set atendimento = '202401010001' where id = %1").arg(atendimento_));
    const DbResult r = db().query(QStringLiteral("select id from caixa_mov_itens where indice = %1 order by id").arg(atendimento_));
    for (int i = 0; i < r.rowCount(); ++i) linhas_ << r.text(i, 0).toInt();
    // The search was already sent in a remittance.
    db().exec(QStringLiteral("update caixa_mov_itens set sd_lote = 12 where id = %1").arg(linhas_[1]));
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // The seam is static and outlives a test. The lambdas set below capture local variables by
    // reference, so one left in place would write to variables that no longer exist.
    TRI_00_Talao_00_Finalizar::EditorSeam = nullptr;
  }

  void budgetListFromTheAttendance() {
    auto w = TRI_00_Talao_00_Finalizar::GetInstance();
    w->Load(atendimento());
    QCOMPARE(w->lbAtendimento->text(), QStringLiteral("202401010001"));
    TClientDataSet* o = w->listas->tbOrcamento;
    QCOMPARE(coluna(o, QStringLiteral("codigo")), QStringLiteral("7021,7019,7021,7025"));
    // Only the 7019 line has a lot number (12, above zero) and reads "INFORMADO"; the other three
    // have none and stay blank.
    QCOMPARE(coluna(o, QStringLiteral("status")), QStringLiteral(",INFORMADO,,"));
    QCOMPARE(o->recNo(), 1);
  }

  void performedActsMatchTheFirstLineOfTheirCode() {
    auto w = TRI_00_Talao_00_Finalizar::GetInstance();
    w->Load(atendimento());
    // Add returns the window, so calls can be chained. The second 7021 is incomplete, which must
    // affect its SASE state but not its match.
    w->Add(descricao(7021, true), QStringLiteral("CERTIDÃO")).Add(descricao(7021, false), QStringLiteral("CERTIDÃO"));
    w->Add(descricao(7019, true), QStringLiteral("BUSCA"));
    TClientDataSet* o = w->listas->tbOrcamento;
    TClientDataSet* p = w->listas->tbPraticado;
    // Both 7021 name the first line; the second line keeps its state.
    QCOMPARE(coluna(o, QStringLiteral("sd_lote")), QStringLiteral("-1,-1,0,0"));
    QCOMPARE(coluna(o, QStringLiteral("status")), QStringLiteral("CONFIRMAR,CONFIRMAR,,"));
    // arg() replaces every %1 at once, so the first two performed acts carry the id of the same
    // budget line.
    QCOMPARE(coluna(p, QStringLiteral("chave")),
             QStringLiteral("%1,%1,%2").arg(linhas_[0]).arg(linhas_[1]));
    QCOMPARE(coluna(p, QStringLiteral("codigo")), QStringLiteral("7021,7021,7019"));
    QCOMPARE(coluna(p, QStringLiteral("saseStatus")), QStringLiteral("OK,PENDENTE,OK"));
    QCOMPARE(coluna(p, QStringLiteral("saseOrigem")), QString::fromUtf8("CERTIDÃO,CERTIDÃO,BUSCA"));
    // Searching and adding move the cursors; both lists must end on their first row again.
    QCOMPARE(p->recNo(), 1);
    QCOMPARE(o->recNo(), 1);
  }

  // Load is not called, so there is no line to match: the act is still added, with a null chave. A
  // null description is refused with an exception and adds no row.
  void withoutBudgetNothingMatches() {
    auto w = TRI_00_Talao_00_Finalizar::GetInstance();
    w->Add(descricao(7019, true), QStringLiteral("BUSCA"));
    QVERIFY(w->listas->tbPraticado->fieldByName(QStringLiteral("chave"))->isNull());
    QVERIFY(w->listas->tbOrcamento->isEmpty());
    QVERIFY(!failureOf_([&] { w->Add(nullptr, QStringLiteral("BUSCA")); }).isEmpty());
    QCOMPARE(w->listas->tbPraticado->recordCount(), 1);
  }

  void editorCompletesAPendingDescription() {
    auto w = TRI_00_Talao_00_Finalizar::GetInstance();
    w->Add(descricao(7021, false), QStringLiteral("CERTIDÃO"));
    QString visto;
    // Stands in for the editor window. It notes what Detalhar hands over and reports no change, so
    // the row must stay "PENDENTE".
    TRI_00_Talao_00_Finalizar::EditorSeam = [&](IModelSaseAtoPtr& ato, bool& change) {
      visto = ato->GetText(TAtoField::af_nrMatriculaInscricao);
      change = false;
    };
    w->Detalhar();
    QCOMPARE(visto, QStringLiteral("123"));
    QCOMPARE(w->listas->tbPraticado->fieldByName(QStringLiteral("saseStatus"))->asString(), QStringLiteral("PENDENTE"));
    // Filling the one missing field and setting change makes Detalhar store the description again:
    // the state turns to "OK" and the XML holds the 77.
    TRI_00_Talao_00_Finalizar::EditorSeam = [](IModelSaseAtoPtr& ato, bool& change) {
      ato->SetText(TAtoField::af_nrOrdemRegistroPrenotacao, QStringLiteral("77"));
      change = true;
    };
    w->Detalhar();
    QCOMPARE(w->listas->tbPraticado->fieldByName(QStringLiteral("saseStatus"))->asString(), QStringLiteral("OK"));
    QVERIFY(w->listas->tbPraticado->fieldByName(QStringLiteral("saseXML"))->asString().contains(
        QStringLiteral("<nrOrdemRegistroPrenotacao>77</nrOrdemRegistroPrenotacao>")));
  }

  void aCodeWithoutDescriptionClassIsTold() {
    auto w = TRI_00_Talao_00_Finalizar::GetInstance();
    IModelSaseAtoPtr a = descricao(7021, true);
    // Built as a 7021 and then relabelled, since 7025 is the code without a description class. Add
    // accepts it; only Detalhar has to turn it down.
    a->SetText(TAtoField::af_ato_codigo, QStringLiteral("7025"));
    w->Add(a, QStringLiteral("OUTRO"));
    bool editor = false;
    TRI_00_Talao_00_Finalizar::EditorSeam = [&](IModelSaseAtoPtr&, bool&) { editor = true; };
    // The key is queued first because the message opens inside Detalhar, which does not return
    // until it is answered.
    DialogScript::pushKey(Qt::Key_Return);
    w->Detalhar();
    QVERIFY(!editor);
    QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Não há descrição SASE para o ato 7025.")});
  }

  // Despite its name GetInstance shares nothing between callers: the second window starts empty
  // while the first keeps its act.
  void eachRequestGetsAFreshWindow() {
    auto a = TRI_00_Talao_00_Finalizar::GetInstance();
    a->Add(descricao(7019, true), QStringLiteral("BUSCA"));
    auto b = TRI_00_Talao_00_Finalizar::GetInstance();
    QVERIFY(b->listas->tbPraticado->isEmpty());
    QCOMPARE(a->listas->tbPraticado->recordCount(), 1);
  }

  void coloursOfTheBudgetRows_data() {
    QTest::addColumn<int>("lote");
    QTest::addColumn<QString>("fundo");
    QTest::addColumn<QString>("texto");
    // One row for each case of the lot number: -1 for matched here, above zero for already sent,
    // and 0 for neither.
    QTest::newRow("confirmar") << -1 << "#f0f0f0" << "#7c7c7c";
    QTest::newRow("informado") << 3 << "#363636" << "#ff1717";
    QTest::newRow("other") << 0 << "#ffffff" << "#ff1717";
  }
  void coloursOfTheBudgetRows() {
    QFETCH(int, lote);
    QFETCH(QString, fundo);
    QFETCH(QString, texto);
    QCOMPARE(CoresDoOrcamento(lote).fundo.name(), fundo);
    QCOMPARE(CoresDoOrcamento(lote).texto.name(), texto);
    QCOMPARE(TFinalizarListas::StatusDoLote(lote), lote == -1 ? QStringLiteral("CONFIRMAR")
                                                   : lote > 0 ? QStringLiteral("INFORMADO")
                                                              : QString());
  }

 private:
  // Returns the text of the exception f throws, or an empty string if it throws none. Callers test
  // for emptiness, so an exception without text would look like success.
  static QString failureOf_(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  }
};

QTEST_MAIN(tst_Finalizar)
#include "tst_Finalizar.moc"
