// The imaging window on the real server, driven through its modal loop with
// keys to the focused control: the document question and its stored-page
// question, the save that runs while the next document is asked, cancel,
// the duplicate flow with each answer, capture from SANE's test device with
// blank pages dropped, the settings read as numbers, and the PDF export.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <thread>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "TestDatabase.h"
#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/camera/FakeVideoBackend.h"
#include "imaging/camera/TVideoSample.h"
#include "imaging/scan/TScanDevice.h"
#include "imaging/windows/sist_DigitalizacaoWebCam_Unit.h"
#include "imaging/store/PageFiles.h"
#include "imaging/windows/ImagingDocument.h"
#include "imaging/windows/sist_Digitalizacao_Unit.h"

namespace {
QWidget* focused() { return FocusKeys::focused(); }
// Sends the key to whatever has the focus now. The call returns after the key's handler has run,
// including the dialogs it opens, so their answers must be queued beforehand. A failed QVERIFY
// leaves this helper, not the test.
void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString()) {
  QWidget* f = focused();
  QVERIFY(f);
  QTest::keyClick(f, Qt::Key(k), m);
  Q_UNUSED(text);
}
// Answers the next ask-values dialog: the first question's text typed over
// its default (seen in `seenDefault`), then confirmed.
void answerNumber(const QString& typed, QString* seenDefault = nullptr) {
  // The callback runs when the dialog appears, so seenDefault must point to a variable that is
  // still alive by then.
  DialogScript::push([typed, seenDefault](QDialog& d) {
    auto* e = d.findChild<TMaskEdit*>(QStringLiteral("PRM001"));
    QVERIFY(e);
    // The default is read before it is overwritten. The mask shows empty positions as underscores,
    // which are removed so that the text compares as a plain number.
    if (seenDefault) *seenDefault = e->text().remove(QLatin1Char('_')).trimmed();
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, typed);
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  });
}
// Escapes the next question. When asked for the default, it stores an empty string if the dialog
// has no first field.
void cancelQuestion(QString* seenDefault = nullptr) {
  DialogScript::push([seenDefault](QDialog& d) {
    if (seenDefault) {
      auto* e = d.findChild<TMaskEdit*>(QStringLiteral("PRM001"));
      *seenDefault = e ? e->text().remove(QLatin1Char('_')).trimmed() : QString();
    }
    QTest::keyClick(focused(), Qt::Key_Escape);
  });
}
// Presses one key in the next dialog, for questions answered by a letter. The text argument has no
// effect.
void answerKey(int k, const QString& text) {
  DialogScript::push([k, text](QDialog&) { QTest::keyClick(focused(), Qt::Key(k), Qt::NoModifier); Q_UNUSED(text); });
}
// The hue is n × 47 degrees modulo 360, so page 1 has hue 47 and page 2 hue 94, and neighbouring
// numbers give different JPEG bytes. The temporary painter ends with its statement, before the
// image is returned.
QImage page(int n, QSize s = QSize(120, 160)) {
  QImage img(s, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((n * 47) % 360, 80, 230));
  QPainter(&img).fillRect(5, 5, 30, 20, Qt::black);
  return img;
}

// SANE's test device showing one picture.
class TestPicture : public TScanDevice {
 public:
  explicit TestPicture(QString picture) : picture_(std::move(picture)), sane_(NewSaneScanner()) {}
  QStringList Devices() override { return sane_->Devices(); }
  ScanEnd Acquire(const QString& device, const ScanOptions& options, const ScanEvents& ev,
                  const std::atomic<bool>& cancel) override {
    // The caller's options are const, so the picture choice is added to a copy.
    ScanOptions o = options;
    o.deviceOptions << qMakePair(QStringLiteral("test-picture"), picture_);
    seenColour = o.colorFormat;
    return sane_->Acquire(device, o, ev, cancel);
  }
  QString LastDevice() const override { return sane_->LastDevice(); }
  // Static because the window owns the scanner that the factory makes; the test reads the value
  // after the run without reaching that object.
  static inline int seenColour = -1;

 private:
  QString picture_;
  std::unique_ptr<TScanDevice> sane_;
};
}  // namespace

// A scanner whose runs end as the test says, one page each when complete.
class ScriptedScanner : public TScanDevice {
 public:
  // The list of results is shared with the test, so it carries on from one scanner to the next if
  // the factory is called again, and the test can see what is left of it.
  explicit ScriptedScanner(std::shared_ptr<QList<ScanEnd>> ends) : ends_(std::move(ends)) {}
  QStringList Devices() override { return {QStringLiteral("fujitsu:fi-7160")}; }
  ScanEnd Acquire(const QString&, const ScanOptions&, const ScanEvents& ev, const std::atomic<bool>&) override {
    // Each run takes one result from the front. Once the list is empty, runs complete normally and
    // deliver a page.
    const ScanEnd end = ends_->isEmpty() ? ScanEnd::Complete : ends_->takeFirst();
    ev.status(QStringLiteral("Status: Preparando"));
    if (end == ScanEnd::Complete) ev.page(page(9));
    ev.status(QStringLiteral("Status: Ready"));
    return end;
  }
  QString LastDevice() const override { return QStringLiteral("fujitsu:fi-7160"); }

 private:
  std::shared_ptr<QList<ScanEnd>> ends_;
};

// Each window test queues a callback for the window itself and then calls ShowModalDimmed, which
// blocks until the window closes. The callback runs inside that loop: it queues answers for the
// coming questions, presses the key that raises them and checks the result. It has to end by
// closing the window, usually with Esc once the set is gone, or the test would hang. Values are
// copied to locals there and compared after the loop, because a failed check inside the callback
// leaves just the callback.
class tst_Digitalizacao : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QTemporaryDir pages_;
  QTemporaryDir sane_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return sist_DModule->DATABASE; }
  int scalar(const QString& sql) { return LoginFixture::scalar(db(), sql).toInt(); }
  // The cache is cleared after the update, because settings are read through it and a window made
  // next could still see the old value. The code goes into the SQL unquoted, so pass plain
  // constants.
  void setting(const char* code, const QString& v) {
    db().exec(QStringLiteral("update sistema_cadastro set VALOR = %1 where CODIGO = '%2'").arg(db().quote(v), QLatin1String(code)));
    ClearCadastroCache();
  }
  // A window set up for protocols, with pages in one table and their header rows in Matriz.
  // Atualizar comes last so that the controls reflect these fields.
  std::unique_ptr<Tsist_Digitalizacao> window() {
    auto w = std::make_unique<Tsist_Digitalizacao>();
    w->Arquivo.Tipo = TArquivo::PT;
    w->Arquivo.Tabela = QStringLiteral("tb_notas_escritura_docs");
    w->Arquivo.Matriz = QStringLiteral("tb_notas_escritura");
    w->Atualizar();
    return w;
  }
  // A protocol with stored pages.
  int storedProtocol(int numero, int pages) {
    db().exec(QStringLiteral("insert into tb_notas_escritura (NUMERO) values (%1)").arg(numero));
    // Read before the page inserts, which would change the last id. Pages point to this ID through
    // INDICE, not to the protocol number.
    const int id = int(db().lastInsertId());
    for (int i = 0; i < pages; ++i)
      db().exec(QStringLiteral("insert into tb_notas_escritura_docs (INDICE, FOLHA, STREAM) values (%1, %2, %3)")
                    .arg(id)
                    .arg(i + 1)
                    .arg(StreamToSQLBinary(jpegOf(page(i)))));
    return id;
  }
  static QByteArray jpegOf(const QImage& img) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 60);
    return b;
  }
  // Gives 0 both for a header without pages and for a number with no header, so tests that care
  // about the difference count the headers themselves.
  int pagesOf(int numero) {
    return scalar(QStringLiteral("select count(*) from tb_notas_escritura_docs d join tb_notas_escritura e on e.ID = d.INDICE "
                                 "where e.NUMERO = %1")
                      .arg(numero));
  }

 private slots:
  // Gives SANE a configuration of its own, holding the test backend with one small device, so real
  // scanners on the machine play no part. The variable is set before the first scanner is made.
  // Page files also go to a temporary folder.
  void initTestCase() {
    QFile dll(sane_.filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::WriteOnly));
    dll.write("test\n");
    dll.close();
    QFile test(sane_.filePath(QStringLiteral("test.conf")));
    QVERIFY(test.open(QIODevice::WriteOnly));
    test.write("number_of_devices 1\nbr_x 20.0\nbr_y 25.0\n");
    test.close();
    qputenv("SANE_CONFIG_DIR", sane_.path().toLocal8Bit());
    dm_ = LoginFixture::makeDModule(dir_);
    PageFiles::SetFolderForTests(pages_.path());
    InstallDialogKit();
  }
  void cleanupTestCase() {
    // The data module holds the database connection, so it goes before the schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  // Runs before each test and each data row, so answers left over from a failed one cannot reach
  // the next.
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void enterAsksForTheNextProtocol() {
    auto w = window();
    QVERIFY(w->btDigNovo->isVisibleTo(w.get()) && w->btDigFechar->isVisibleTo(w.get()));
    QVERIFY(!w->btDigSalvar->isVisibleTo(w.get()) && !w->btExportar->isEnabled());
    QString def;
    bool withSet = false, exportOff = false;
    DialogScript::push([&](QDialog&) {
      // Both the answer and the place for the default are ready before Enter opens the question.
      answerNumber(QStringLiteral("41"), &def);
      key(Qt::Key_Return);
      withSet = w->SmartScanner() && w->btDigSalvar->isVisibleTo(w.get()) && w->btDigCancelar->isVisibleTo(w.get()) &&
                !w->btDigNovo->isVisibleTo(w.get());
      exportOff = !w->btExportar->isEnabled();
      // Esc with an empty set: the cancel question, then the next document is cancelled.
      answerKey(Qt::Key_S, QStringLiteral("s"));
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);  // Finalizar
    });
    ShowModalDimmed(w.get());
    QCOMPARE(def, QStringLiteral("1"));
    QVERIFY(withSet);
    QVERIFY(exportOff);
    // Cancelling the number question leaves no current protocol, shown as -1.
    QCOMPARE(w->PTN, -1);
    QVERIFY(!w->isVisible());
  }

  void aStoredProtocolIsAskedAboutAndNoAsksAgain() {
    storedProtocol(7, 3);
    auto w = window();
    // The question proposes the number after PTN, here 7. Refusing the stored 7 moves on, so the
    // second question proposes 8.
    w->PTN = 6;
    QString first, second;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("7"), &first);
      answerKey(Qt::Key_N, QStringLiteral("n"));
      cancelQuestion(&second);
      key(Qt::Key_Return);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    QCOMPARE(first, QStringLiteral("7"));
    QCOMPARE(second, QStringLiteral("8"));
    QVERIFY(DialogScript::texts().contains(DigitalizacaoRules::StoredProtocolQuestion(7, 3)));
    // The protocol number is padded to six digits and the image count to three, with a carriage
    // return between the lines.
    QVERIFY(DigitalizacaoRules::StoredProtocolQuestion(7, 3).endsWith(
        QStringLiteral("Protocolo -> 000007\r    Imagens   -> 003")));
    QVERIFY(!w->SmartScanner());
  }

  void endSavesWhileTheNextDocumentIsAsked() {
    auto w = window();
    bool storedMeanwhile = false;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("20"));
      key(Qt::Key_Return);
      QVERIFY(w->SmartScanner());
      // Pages go straight into the set without a scanner, so Atualizar has to be called before the
      // export button is checked.
      QVERIFY(w->SmartScanner()->AddPicture(page(1)));
      QVERIFY(w->SmartScanner()->AddPicture(page(2, QSize(200, 100))));
      w->Atualizar();
      QVERIFY(w->btExportar->isEnabled());
      answerKey(Qt::Key_S, QStringLiteral("s"));
      // The next document is asked while the pages are written.
      DialogScript::push([&](QDialog& ask) {
        // The wait keeps the event loop running while this question is still open. Two stored
        // pages at this point show that the save does not depend on the answer.
        QTRY_VERIFY_WITH_TIMEOUT(pagesOf(20) == 2, 10000);
        storedMeanwhile = ask.isVisible();
        QTest::keyClick(focused(), Qt::Key_Escape);
      });
      // Returns after the save question is answered and the next-document question is cancelled,
      // both queued above.
      key(Qt::Key_End);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    QVERIFY(storedMeanwhile);
    QCOMPARE(pagesOf(20), 2);
    QVERIFY(DialogScript::texts().contains(DigitalizacaoRules::SaveQuestion(2)));
  }

  void aFailedSaveGivesThePagesBack() {
    // Makes each page insert fail with a known message, which the test then looks for in the
    // dialogs.
    db().exec(QStringLiteral("create trigger tg_falha before insert on tb_notas_escritura_docs for each row "
                             "signal sqlstate '45000' set message_text = 'disco cheio'"));
    auto w = window();
    int back = -1;
    bool salvarShown = false;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("60"));
      key(Qt::Key_Return);
      w->SmartScanner()->AddPicture(page(1));
      w->SmartScanner()->AddPicture(page(2));
      answerKey(Qt::Key_S, QString());
      // While the next document is asked, the save fails and says so; which
      // of the two boxes comes first is up to the save thread.
      DialogScript::setHandler([](QDialog& d, const DialogScript::Shown& shown) {
        // The handler tells the two boxes apart by their text, since a fixed queue of answers
        // would depend on their order.
        if (shown.text.contains(QStringLiteral("disco cheio"))) {
          // The box may come up over the question before it has the focus.
          DialogScript::click(d.findChild<QWidget*>(QStringLiteral("BtOK")));
          return;
        }
        // This is the number question. It stays open until the failure has been shown, so the set
        // is already on its way back when Esc closes it.
        QTRY_VERIFY_WITH_TIMEOUT(DialogScript::texts().join(QLatin1Char('\n')).contains(QStringLiteral("disco cheio")), 10000);
        QTest::keyClick(focused(), Qt::Key_Escape);
      });
      key(Qt::Key_Return);
      // Removed so that the answers queued below meet their dialogs again.
      DialogScript::setHandler({});
      // The question cancelled, the set is the window's again.
      QTRY_VERIFY_WITH_TIMEOUT(w->SmartScanner() != nullptr, 10000);
      back = w->SmartScanner()->Count();
      salvarShown = w->btDigSalvar->isVisibleTo(w.get());
      // The returned pages are still unsaved, so the set is cancelled before the window can close.
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    // Dropped before the comparisons: a failed one ends the test, and the trigger would then break
    // the tests that store pages later.
    db().exec(QStringLiteral("drop trigger tg_falha"));
    QCOMPARE(back, 2);
    QVERIFY(salvarShown);
    QCOMPARE(pagesOf(60), 0);
  }

  void aBookAnswerThatIsNotANumberAsksAgain() {
    auto w = window();
    w->Arquivo.Tipo = TArquivo::LF;
    w->Arquivo.Tabela = QStringLiteral("tb_notas_escritura_livro");
    int asked = 0;
    // The book text is captured by value because the callback runs after this helper has returned;
    // the counter lives in the test and is captured by reference.
    const auto answerBook = [&](const QString& livro) {
      DialogScript::push([&asked, livro](QDialog& d) {
        ++asked;
        auto* e = d.findChild<TMaskEdit*>(QStringLiteral("PRM001"));
        QVERIFY(e);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, livro);
        for (const char* n : {"PRM002", "PRM003"}) {
          auto* f = d.findChild<TMaskEdit*>(QString::fromLatin1(n));
          QVERIFY(f);
          f->setFocus();
          f->selectAll();
          QTest::keyClick(f, Qt::Key_Backspace);
          // The sixth character tells the fields apart: PRM002 gets 1 and PRM003 gets 4.
          QTest::keyClicks(f, QString::fromLatin1(n[5] == '2' ? "1" : "4"));
        }
        DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
      });
    };
    bool made = false;
    DialogScript::push([&](QDialog&) {
      // Queued in the order they are needed: the empty book, the message it causes, then the book
      // that is accepted. That makes two askings, checked at the end.
      answerBook(QString());  // no book typed
      DialogScript::pushKey(Qt::Key_Return);  // the message
      answerBook(QStringLiteral("12"));
      key(Qt::Key_Return);
      made = w->SmartScanner() != nullptr;
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    // On failure this prints the dialogs that were shown, the quickest way to see where the
    // sequence went wrong.
    QVERIFY2(made, qPrintable(DialogScript::texts().join(QStringLiteral(" | "))));
    QCOMPARE(asked, 2);
  }

  void duplicateWithEachAnswer_data() {
    QTest::addColumn<int>("stored");  // pages stored under the new number; -1: no header row
    QTest::addColumn<QString>("group");  // answer to the group question
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("pagesAfter");  // -1: no header row after
    // Two pages are duplicated in each row, so adding to 3 stored pages gives 5 and replacing them
    // gives 2. An empty group means that question is not expected, as the new number has no pages.
    QTest::newRow("new number, confirmed") << -1 << QString() << true << 2;
    QTest::newRow("new number, not confirmed: no header row") << -1 << QString() << false << -1;
    QTest::newRow("stored pages, Sim adds") << 3 << QStringLiteral("S") << true << 5;
    QTest::newRow("stored pages, Não replaces") << 3 << QStringLiteral("N") << true << 2;
    QTest::newRow("stored pages, Cancelar") << 3 << QStringLiteral("C") << false << 3;
  }
  void duplicateWithEachAnswer() {
    QFETCH(int, stored);
    QFETCH(QString, group);
    QFETCH(bool, confirm);
    QFETCH(int, pagesAfter);
    // Data rows share one schema, so each takes its own pair of numbers: 110 and 111, then 120 and
    // 121, and so on.
    static int base = 100;
    base += 10;
    const int from = base, to = base + 1;
    if (stored >= 0) storedProtocol(to, stored);
    auto w = window();
    DialogScript::push([&](QDialog&) {
      answerNumber(QString::number(from));
      key(Qt::Key_Return);
      QVERIFY(w->SmartScanner());
      w->SmartScanner()->AddPicture(page(1));
      w->SmartScanner()->AddPicture(page(2));
      // A local is enough here, because the question that writes to it opens and closes within the
      // key call below.
      QString def;
      answerNumber(QString::number(to), &def);
      if (!group.isEmpty()) answerKey(group == QLatin1String("S") ? Qt::Key_S : group == QLatin1String("N") ? Qt::Key_N : Qt::Key_C, group);
      // Cancelar ends the flow at the group question, so no confirmation is queued for it; a
      // leftover answer would go to the wrong dialog.
      if (group != QLatin1String("C")) answerKey(confirm ? Qt::Key_S : Qt::Key_N, QString());
      if (confirm) cancelQuestion();  // the next document
      key(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
      QCOMPARE(def, QString::number(from + 1));
      // Without confirmation the two pages are still in the window and must be cancelled before
      // Esc can close it.
      if (!confirm) {
        QVERIFY(w->SmartScanner());  // the set stays
        answerKey(Qt::Key_S, QString());
        cancelQuestion();
        key(Qt::Key_Escape);
      } else {
        QVERIFY(!w->SmartScanner());
        // The save runs on its own thread, so the count is polled while the window is open.
        QTRY_VERIFY_WITH_TIMEOUT(pagesOf(to) == pagesAfter, 10000);
      }
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    // The header row for a new number must appear on confirmation and not before, which pagesOf
    // alone could not show.
    const int header = scalar(QStringLiteral("select count(*) from tb_notas_escritura where NUMERO = %1").arg(to));
    QCOMPARE(header, pagesAfter < 0 ? 0 : 1);
    if (pagesAfter >= 0) QCOMPARE(pagesOf(to), pagesAfter);
    QCOMPARE(pagesOf(from), 0);
  }

  void feederRunsDropWhitePagesAndKeepGrids_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("kept");
    // Each colour setting gives the page a different depth or format to be judged. The feeder
    // delivers 10 pages in a run, so a kept grid counts 10 and a dropped white page 0.
    for (int c : {0, 1, 2}) {
      QTest::newRow(qPrintable(QStringLiteral("white %1").arg(c))) << QStringLiteral("Solid white") << c << 0;
      QTest::newRow(qPrintable(QStringLiteral("grid %1").arg(c))) << QStringLiteral("Grid") << c << 10;
    }
  }
  void feederRunsDropWhitePagesAndKeepGrids() {
    QFETCH(QString, picture);
    QFETCH(int, colour);
    QFETCH(int, kept);
    // With 995 and 200 a page is dropped when more than 99.5% of it is light, light meaning a
    // level of 200 or more.
    setting("DIGBRCDEL", QStringLiteral("SIM"));
    setting("DIGBRCPIX", QStringLiteral("995"));
    setting("DIGBRCCOR", QStringLiteral("200"));
    setting("DIGSCNCOR", QString::number(colour));
    auto w = window();
    w->ScannerFactory = [picture] { return std::make_unique<TestPicture>(picture); };
    int count = -1;
    QString status;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("300"));
      key(Qt::Key_Return);
      // wait counts just the signals that arrive while it runs, so the end of the scan has to come
      // through the event loop after Insert has returned.
      QSignalSpy done(w.get(), &Tsist_Digitalizacao::ScanFinished);
      key(Qt::Key_Insert);
      QVERIFY(done.wait(30000));
      count = w->SmartScanner()->Count();
      status = w->LabelStatus->text();
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    // Turned off again before the comparisons, so a failed one does not leave later tests dropping
    // pages.
    setting("DIGBRCDEL", QStringLiteral("NÃO"));
    QCOMPARE(TestPicture::seenColour, colour);
    QCOMPARE(count, kept);
    QCOMPARE(status, QStringLiteral("Status: Ready"));
  }

  void aJamIsToldAndADeviceNotReadyIsTriedAgain() {
    // One result for the first Insert and two for the second, where the retry uses up the last
    // one.
    auto ends = std::make_shared<QList<ScanEnd>>(QList<ScanEnd>{ScanEnd::Jammed, ScanEnd::NotReady, ScanEnd::NotReady});
    auto w = window();
    w->ScannerFactory = [ends] { return std::make_unique<ScriptedScanner>(ends); };
    int afterJam = -1, afterRetry = -1;
    QString status;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("700"));
      key(Qt::Key_Return);
      {
        // Each run gets its own spy, and the blocks keep the two apart.
        QSignalSpy done(w.get(), &Tsist_Digitalizacao::ScanFinished);
        DialogScript::pushKey(Qt::Key_Return);  // the device's event
        key(Qt::Key_Insert);
        QVERIFY(done.wait(10000));
        afterJam = w->SmartScanner()->Count();
      }
      {
        // Not ready: "Sim" tries again (and finds it not ready again), then "Não".
        QSignalSpy done(w.get(), &Tsist_Digitalizacao::ScanFinished);
        answerKey(Qt::Key_S, QString());
        DialogScript::push([&](QDialog&) {
          // The status is read while the second question is still open, before the answer lets the
          // window change it.
          status = w->LabelStatus->text();
          QTest::keyClick(focused(), Qt::Key_N);
        });
        key(Qt::Key_Insert);
        QVERIFY(done.wait(10000));
        afterRetry = w->SmartScanner()->Count();
      }
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    QCOMPARE(afterJam, 0);
    QCOMPARE(afterRetry, 0);
    // An empty list shows that the retry really started a scan. A fourth run would have completed
    // and added a page, which the zero count above excludes.
    QVERIFY(ends->isEmpty());
    QCOMPARE(status, QStringLiteral("Dispositivo não conectado ou ligado!"));
    const QStringList texts = DialogScript::texts();
    QVERIFY(texts.contains(QStringLiteral("fujitsu:fi-7160\rfired the following event:\rPaper jam.")));
    QCOMPARE(texts.count(DigitalizacaoRules::NotReadyQuestion()), 2);
  }

  void aWebcamWorkstationCapturesAtOnceFromTheWebcamWindow() {
    // The test keeps a share of the backend so that it can push frames while the window uses it as
    // the default one.
    auto backend = std::make_shared<FakeVideoBackend>(std::vector<FakeVideoBackend::Device>{
        {QStringLiteral("Câmera"), {{320, 240, MakeFourCC('Y', 'U', 'Y', '2'), 0}}}});
    SetDefaultVideoBackend(backend);
    sist_DModule->ConfigIni->writeString(QStringLiteral("DIGITALIZACAO"), QStringLiteral("WEBCAM"), QStringLiteral("SIM"));
    auto w = window();
    int pages = -1;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("800"));
      // The webcam window opens as soon as the protocol is accepted.
      DialogScript::push([&](QDialog& cam) {
        // The cast is unchecked and relies on the webcam window being the next dialog after the
        // protocol question.
        auto& c = static_cast<Tsist_DigitalizacaoWebCam&>(cam);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
              // Each try pushes a frame from another thread, as a camera would, and then lets
              // events run for 20 ms so that the frame can reach the window. Repeating the push
              // means no single frame has to arrive.
              std::thread t([&] { backend->push(); });
              t.join();
              QTest::qWait(20);
              return !c.FImage.isNull();
            }(),
            5000);
        QTest::keyClick(focused(), Qt::Key_Return);
      });
      // Returns after both the protocol question and the webcam window have closed, so the
      // captured page can be counted at once.
      key(Qt::Key_Return);
      pages = w->SmartScanner() ? w->SmartScanner()->Count() : -1;
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    // The setting and the default backend outlive this window, so both are put back before the
    // comparison can end the test.
    sist_DModule->ConfigIni->writeString(QStringLiteral("DIGITALIZACAO"), QStringLiteral("WEBCAM"), QStringLiteral("NÃO"));
    SetDefaultVideoBackend(nullptr);
    QCOMPARE(pages, 1);
  }

  void printingPutsEachPageOnASheet() {
    auto w = window();
    const QString out = dir_.filePath(QStringLiteral("impresso.pdf"));
    // Stands in for the print dialog: it sends the output to a PDF file, and true means the user
    // accepted.
    w->AskPrinter = [&](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(out);
      return true;
    };
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("900"));
      key(Qt::Key_Return);
      for (int i = 0; i < 3; ++i) w->SmartScanner()->AddPicture(page(i));
      w->Atualizar();
      DialogScript::click(w->btImprimir);
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    QProcess info;
    // Needs the pdfinfo program on the path; without it the wait below fails.
    info.start(QStringLiteral("pdfinfo"), {out});
    QVERIFY(info.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
  }

  void aSettingThatIsNotANumberCountsAsZeroAndIsNamed() {
    setting("DIGSCNCOR", QStringLiteral("COR"));
    // Queued before the window is made, because the message about the setting comes up while
    // window() runs, outside any ShowModalDimmed.
    DialogScript::pushKey(Qt::Key_Return);
    auto w = window();
    // The window has read its value by now, so the setting can be repaired for later tests before
    // the checks.
    setting("DIGSCNCOR", QStringLiteral("1"));
    QCOMPARE(w->FColorFormat, 0);
    QCOMPARE(DialogScript::texts().value(0), QStringLiteral("A configuração DIGSCNCOR não é um número e vale 0."));
  }

  void exportWritesTheStoredBytesAndOpensTheFile() {
    auto w = window();
    const QString pdf = dir_.filePath(QStringLiteral("doc.pdf"));
    QString folder, opened;
    // Both hooks replace steps that leave the program, the save dialog and the PDF viewer, and
    // record what they were given.
    w->AskSaveFile = [&](const QString& f) {
      folder = f;
      return pdf;
    };
    w->OpenExported = [&](const QString& f) { opened = f; };
    QList<QByteArray> jpegs;
    DialogScript::push([&](QDialog&) {
      answerNumber(QStringLiteral("500"));
      key(Qt::Key_Return);
      w->SmartScanner()->AddPicture(page(1, QSize(300, 400)));
      w->SmartScanner()->AddPicture(page(2, QSize(600, 300)));
      w->SmartScanner()->AddPicture(page(3, QSize(150, 150)));
      // The page files are read while the set still exists, since it is cancelled further down.
      for (const QString& f : w->SmartScanner()->JpegFiles()) {
        QFile in(f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        jpegs << in.readAll();
      }
      w->Atualizar();
      QVERIFY(w->btExportar->isEnabled());
      DialogScript::click(w->btExportar);
      answerKey(Qt::Key_S, QString());
      cancelQuestion();
      key(Qt::Key_Escape);
      key(Qt::Key_Escape);
    });
    ShowModalDimmed(w.get());
    QCOMPARE(opened, pdf);
    // The folder proposed must not be a Windows drive path.
    QVERIFY(!folder.startsWith(QStringLiteral("c:")));
    QFile in(pdf);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QCOMPARE(jpegs.size(), 3);
    for (const QByteArray& j : jpegs) {
      QVERIFY(!j.isEmpty());
      // Finding each page's bytes whole in the PDF shows that the JPEGs are embedded as stored and
      // not compressed a second time.
      QVERIFY(bytes.contains(j));
    }
    QVERIFY(bytes.contains("/MediaBox [0 0 72 96]"));   // 300 x 400 px at 300 dpi
    // Sizes are in points, pixels × 72 / 300, so the 600 x 300 page becomes 144 by 72.
    QVERIFY(bytes.contains("/MediaBox [0 0 144 72]"));
  }
};

// The windows need a full application object, so this is not the GUI-less variant.
QTEST_MAIN(tst_Digitalizacao)
#include "tst_Digitalizacao.moc"
