// The page set in a host window on the real server: stored pages reach the
// tiles and go back byte for byte, the strip's keys, wheel and mouse, the
// page commands with their messages, the preview's drag and zoom, a failed
// save that hands the set back, and a set destroyed while its loaders run
// (and while a save waits for the loaders of another).
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/JpegImage.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/pageset/TSmartPreview.h"
#include "imaging/pageset/TSmartScanner.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/pageset/TSmartThumbnailItem.h"
#include "imaging/pageset/TThreadSalvar.h"
#include "imaging/store/PageFiles.h"

namespace {
// Pages are compared by digest, so a failed comparison prints two short hex strings and not the
// bytes of two images.
QString hash(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); }

// A small page of its own colour with a mark in its top-left corner, so that a turn shows.
QByteArray pageJpeg(int n, QSize size = QSize(120, 170)) {
  // The result is an encoded JPEG, so it can be stored in a STREAM column as it is and its hash
  // can be taken before the server has seen it.
  QImage img(size, QImage::Format_RGB32);
  // Page 0 gets hue 0, page 1 hue 37, page 10 hue 370 % 360 = 10. Since 37 and 360 share no
  // factor, no hue comes back before page 360.
  img.fill(QColor::fromHsv((n * 37) % 360, 90, 235));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) img.setPixel(x, y, qRgb(20, 20, 20));
  return JpegImage::encode(img, 60).data();
}

// A host like the imaging window's: a narrow strip on the left, the preview beside it.
struct Host {
  // The layout makes both panels children of this window, so they are destroyed with it and the
  // host needs no destructor.
  QWidget window;
  QWidget* thumbs;
  QWidget* preview;
  Host() {
    window.resize(760, 650);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    thumbs = new QWidget;
    thumbs->setObjectName(QStringLiteral("PanelThumbnail"));
    thumbs->setFixedWidth(100);
    preview = new QWidget;
    preview->setObjectName(QStringLiteral("FPanelCentral"));
    preview->setAutoFillBackground(true);
    QPalette p = preview->palette();
    p.setColor(QPalette::Window, QColor(64, 64, 64));
    preview->setPalette(p);
    row->addWidget(thumbs);
    row->addWidget(preview, 1);
    window.show();
    // Without an exposed and active window QApplication::focusWidget() stays null, and key() below
    // has nothing to type into.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::setActiveWindow(&window);
  }
};
}  // namespace

// Each test starts with emptied tables and a new host, builds its set in set_ and checks the
// outcome through db_. A successful save destroys the set, so set_ turning null is the sign that
// the pages are stored. Tests that bypass open() do so because they feed captured files in, or
// because they need the loaders still running.
class tst_PageSet : public QObject {
  Q_OBJECT
  DbParams params_;
  // Opened once for the whole run and also installed as the default connection. The tests read
  // back through it what the set has saved.
  std::unique_ptr<DbConnection> db_;
  // Holds the page files of this run only, so a test can demand that the folder ends up empty.
  QTemporaryDir dir_;
  std::unique_ptr<Host> host_;
  // A QPointer, because the set deletes itself after a save. The pointer is then null, and the
  // delete in cleanup() does nothing.
  QPointer<TSmartScanner> set_;

  DbConnection& db() { return *db_; }
  // A query without rows gives an empty string, so an absent row and a stored empty text look the
  // same here.
  QString scalar(const QString& sql) {
    const DbResult r = db().query(sql);
    return r.rowCount() ? r.text(0, 0) : QString();
  }
  // ID order is the order of insertion, which makes the list comparable with the one storeDeed()
  // returns.
  QStringList storedHashes(const QString& table) {
    const DbResult r = db().query(QStringLiteral("SELECT STREAM FROM %1 ORDER BY ID").arg(table));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << hash(r.bytes(i, 0));
    return out;
  }
  QString deedHeader(int protocol) {
    return scalar(QStringLiteral("SELECT ID FROM tb_notas_escritura WHERE NUMERO = %1").arg(protocol));
  }
  // The deed's header must exist: with an empty ID the condition would read "INDICE = " and the
  // query would fail.
  QStringList deedHashes(int protocol) {
    const DbResult r = db().query(
        QStringLiteral("SELECT STREAM FROM tb_notas_escritura_docs WHERE INDICE = %1 ORDER BY ID").arg(deedHeader(protocol)));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << hash(r.bytes(i, 0));
    return out;
  }
  // Stored pages of a deed (protocol 123 unless said); returns their bytes' hashes.
  QStringList storeDeed(int pages, int protocol = 123) {
    // The header comes first, because every page row carries its ID in INDICE. It is made even
    // when no pages are asked for.
    db().exec(QStringLiteral("INSERT IGNORE INTO tb_notas_escritura (NUMERO) VALUES (%1)").arg(protocol));
    const QString header = deedHeader(protocol);
    QStringList hashes;
    QString values;
    for (int i = 0; i < pages; ++i) {
      const QByteArray b = pageJpeg(i);
      hashes << hash(b);
      // All pages go in one INSERT; two pages give "(h, a),(h, b)". The page literal is filled in
      // last, so that a percent sign within it is not taken for a place marker.
      values += QStringLiteral("%1(%2, %3)").arg(i ? "," : "").arg(header).arg(db().literal(b));
    }
    if (pages) db().exec(QStringLiteral("INSERT INTO tb_notas_escritura_docs (INDICE, STREAM) VALUES ") + values);
    return hashes;
  }
  // Pages of a PT target hang from a header row: PTN is the number to look for in Matriz, and
  // Tabela holds the pages themselves.
  static TArquivo deed(int protocol = 123) {
    TArquivo a;
    a.Tipo = TArquivoTipo::PT;
    a.PTN = protocol;
    a.Tabela = PageTable::NotasEscrituraDocs;
    a.Matriz = HeaderTable::NotasEscritura;
    return a;
  }
  // The target and the production flag have to be set before Carregar(), which works from them.
  // The strip gets the focus at the end so that key() reaches it.
  TSmartScanner* open(const TArquivo& a, bool producao = false) {
    set_ = new TSmartScanner(host_->thumbs, host_->preview);
    set_->Arquivo = a;
    set_->FProducao = producao;
    set_->Carregar();
    waitLoaded();
    set_->FSmartThumbnail->setFocus();
    return set_;
  }
  void waitLoaded() {
    // Two waits, since the loaders being done does not by itself mean that every tile has its
    // picture. Both keep the event loop turning, so results posted to this thread can arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!set_->ThreadThumbnailProcessando(), 20000);
    for (TSmartThumbnailItem* item : set_->Itens()) QTRY_VERIFY_WITH_TIMEOUT(!item->Thumb().isNull(), 20000);
  }
  TSmartThumbnailItem* item(int i) { return set_->Itens().at(i); }
  // The IDs identify the pages whatever their current numbers are, so a change of order shows
  // without a look at the pictures.
  QList<int> ids() {
    QList<int> out;
    for (TSmartThumbnailItem* i : set_->Itens()) out << i->FId;
    return out;
  }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The key goes to whatever has the focus, not straight to the strip, so a command that loses
    // the focus makes the next key check fail.
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(k), mods);
  }
  // A delta of 120 is one notch of a common wheel, positive when turned away from the user. The
  // event is delivered synchronously, so the focus can be checked on the next line.
  void wheel(QWidget* on, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(on->width() / 2.0, on->height() / 2.0);
    QWheelEvent e(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(on, &e);
  }
  // True from Salvar() only means that the save was taken on. The pages are stored once the set
  // has gone, and from then on set_ must not be used.
  void saveAndWait(bool agrupar = false) {
    QVERIFY(set_->Salvar(agrupar));
    QTRY_VERIFY_WITH_TIMEOUT(set_.isNull(), 30000);
  }
  // Answers the number question by typing into its focused field.
  static void answerNumber(const QString& typed) {
    // The text is captured by value, because the answer runs when the dialog opens, long after
    // this function has returned.
    DialogScript::push([typed](QDialog&) {
      QTest::keyClicks(QApplication::focusWidget(), typed);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
  }
  // Answers are queued: push them before the step that opens the message, in the order in which
  // the dialogs will come.
  static void answerOk() { DialogScript::pushKey(Qt::Key_Return, QStringLiteral("\r")); }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>();
    db_->setParams(params_);
    db_->open();
    // The default connection is a plain pointer to db_. It has to be cleared before db_ is
    // destroyed, as cleanupTestCase() does.
    SetDefaultConnection(db_.get());
    InstallDialogKit();
    PageFiles::SetFolderForTests(dir_.filePath(QStringLiteral("paginas")));
  }
  void cleanupTestCase() {
    SetDefaultConnection(nullptr);
    db_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    // Several tests count the rows of a whole table, so leftovers of the test before would break
    // them.
    db().exec(QStringLiteral("DELETE FROM tb_notas_escritura_docs; DELETE FROM tb_notas_escritura; "
                             "DELETE FROM tb_notas_escritura_livro; DELETE FROM tb_notas_autografo"));
    host_ = std::make_unique<Host>();
  }
  void cleanup() {
    // The set goes before the host, because it was built on the host's panels.
    delete set_.data();
    host_.reset();
    DialogScript::setModalLoop(false);
    // A failed check returns from its test at once, so the hook is cleared here too; otherwise it
    // would fire in the saves of later tests.
    TThreadSalvar::BeforeScriptForTests() = nullptr;
  }

  void storedPagesReachTheTilesAndGoBackUnchanged() {
    const QStringList stored = storeDeed(4);
    open(deed());
    QCOMPARE(set_->Count(), 4);
    // The label has the protocol padded to six digits and the page to three. Pages count from 1,
    // so index 2 reads 003.
    QCOMPARE(item(2)->FLabel, QStringLiteral("N: 000123\rF: 003"));
    QCOMPARE(item(0)->Thumb().width() <= set_->FSmartThumbnail->TileSize().width(), true);
    saveAndWait();
    // Equal hashes mean that the pages went back as they were stored: decoding and coding them
    // again would change the bytes.
    QCOMPARE(storedHashes(QStringLiteral("tb_notas_escritura_docs")), stored);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura")), QStringLiteral("1"));
    // Destroying the set handed every page file to the remover.
    PageFiles::AwaitRemovals();
    QCOMPARE(QDir(PageFiles::Folder()).entryList(QDir::Files), QStringList());
  }

  // Only the outer leaves of the range 3 to 6 are stored. Leaves 4 and 5 appear as slots and
  // become real rows when the set is saved.
  void bookSetSavesItsSlotsAsBlankPages() {
    QByteArray three = pageJpeg(3), six = pageJpeg(6);
    db().exec(QStringLiteral("INSERT INTO tb_notas_escritura_livro (LIVRO, FOLHA, FOLHA_VERSO, STREAM) VALUES "
                             "('000012', 3, 0, %1), ('000012', 6, 0, %2)")
                  .arg(db().literal(three), db().literal(six)));
    TArquivo a;
    a.Tipo = TArquivoTipo::LF;
    a.LV = QStringLiteral("000012");
    a.FI = 3;
    a.FF = 6;
    a.Tabela = PageTable::NotasEscrituraLivro;
    open(a);
    // Indexes 1 and 2 are leaves 4 and 5. A slot has no stored row, hence the ID -1.
    QCOMPARE(ids().mid(1, 2), (QList<int>{-1, -1}));
    QCOMPARE(item(1)->FFolha, 4);
    QCOMPARE(item(1)->FFileName(), set_->EmptyFile);
    saveAndWait();
    const DbResult r = db().query(QStringLiteral("SELECT FOLHA, STREAM FROM tb_notas_escritura_livro ORDER BY FOLHA"));
    // One row for each leaf from 3 to 6: rows 0 and 3 are the stored pages, row 1 is the slot of
    // leaf 4.
    QCOMPARE(r.rowCount(), 4);
    QCOMPARE(hash(r.bytes(0, 1)), hash(three));
    QCOMPARE(hash(r.bytes(3, 1)), hash(six));
    const QImage blank = JpegImage::decode(r.bytes(1, 1));
    QVERIFY(!blank.isNull());
    // JPEG is lossy, so white is tested by a threshold and not as exactly 255.
    QVERIFY(qGray(blank.pixel(blank.width() / 2, blank.height() / 2)) > 245);
  }

  void stripKeysWheelAndMouseMoveTheFocus() {
    storeDeed(6);
    open(deed());
    TSmartThumbnail* strip = set_->FSmartThumbnail;
    // Five whole tiles fit in the strip. The page keys below step by this number, so another host
    // height or tile height changes their expected results.
    QCOMPARE(strip->height() / strip->FItensHeight, 5);
    set_->FFocused = 2;
    set_->UpdateFocus();
    key(Qt::Key_PageDown);  // 2 + 5 + 1 lies past the last page
    QCOMPARE(set_->FFocused, 2);
    key(Qt::Key_Down);
    QCOMPARE(set_->FFocused, 3);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    QCOMPARE(set_->FFocused, 1);
    // Five tiles back from page 1 lies before the first page. The key then does nothing; it does
    // not stop at page 0.
    key(Qt::Key_PageUp);
    QCOMPARE(set_->FFocused, 1);
    // Two notches in one event leave the focus on page 1, while the single notches below move it
    // by one page each.
    wheel(strip->viewport(), 240);
    QCOMPARE(set_->FFocused, 1);
    // Sent to a tile and not to the viewport: the wheel has to work wherever the pointer is over
    // the strip.
    wheel(item(1), -120);
    QCOMPARE(set_->FFocused, 2);
    wheel(strip->viewport(), 120);
    QCOMPARE(set_->FFocused, 1);
    QVERIFY(item(1)->property("focado").toBool());
    // The click lands on a label inside the tile and must still select the whole page.
    QTest::mouseClick(item(4)->LabelFolha1, Qt::LeftButton);
    QCOMPARE(set_->FFocused, 4);
    QVERIFY(item(4)->property("focado").toBool() && !item(1)->property("focado").toBool());
    const QList<int> before = ids();
    key(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(set_->FFocused, 5);
    // The pages at 4 and 5 have changed places and the focus went along with the moved page.
    QCOMPARE(ids(), (QList<int>{before[0], before[1], before[2], before[3], before[5], before[4]}));
    key(Qt::Key_Right, Qt::ControlModifier);  // already last: nothing moves
    QCOMPARE(ids()[5], before[4]);
    key(Qt::Key_Return);
    // init() cleared the list of shown dialogs, so a size of 1 also proves that none of the
    // earlier keys opened one.
    QCOMPARE(DialogScript::shown().size(), 1);
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("TPageViewer"));
  }

  void deletingTheLastPageFocusesTheNewLast() {
    storeDeed(3);
    open(deed());
    set_->FFocused = 2;
    set_->UpdateFocus();
    // The name is read now, because the tile is gone after the deletion.
    const QString gone = item(2)->FFileName();
    key(Qt::Key_Delete);
    QCOMPARE(set_->Count(), 2);
    // Index 2 no longer exists with two pages left, so the focus falls back to 1.
    QCOMPARE(set_->FFocused, 1);
    QVERIFY(item(1)->property("focado").toBool());
    // Files are removed in the background; looking at the disk before this wait would be a race.
    PageFiles::AwaitRemovals();
    QVERIFY(!QFile::exists(gone + QStringLiteral(".JPG")));
    QCOMPARE(item(1)->FLabel, QStringLiteral("N: 000123\rF: 002"));
  }

  void renumberingMovesThePageOrRefuses_data() {
    QTest::addColumn<int>("focused");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Old indexes in their new order, so {1, 2, 0, 3} means that the page stored first now stands
    // third.
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<int>("focus");
    QTest::newRow("not a number") << 0 << "x" << "Numero inválido!" << QList<int>{0, 1, 2, 3} << 0;
    QTest::newRow("past the last page") << 0 << "9" << "Folha inválida!" << QList<int>{0, 1, 2, 3} << 0;
    // Page 0 arrives at index 2, and the focus lands on index 3, the page after it.
    QTest::newRow("first page to 3") << 0 << "3" << "" << QList<int>{1, 2, 0, 3} << 3;
    // Here the moved page arrives at index 1, behind page 0, and the focus is on the moved page
    // itself.
    QTest::newRow("last page to 1") << 3 << "1" << "" << QList<int>{0, 3, 1, 2} << 1;
  }
  void renumberingMovesThePageOrRefuses() {
    QFETCH(int, focused);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QList<int>, order);
    QFETCH(int, focus);
    storeDeed(4);
    open(deed());
    const QList<int> stored = ids();
    set_->FFocused = focused;
    set_->UpdateFocus();
    // Both answers are queued before the command, which does not return until its dialogs are
    // closed. Only a refusal brings a message and so needs the second one.
    answerNumber(typed);
    if (!message.isEmpty()) answerOk();
    set_->ExecutarFuncao(TFuncao::Renumerar);
    // Nothing left in the queue proves that every expected dialog really opened.
    QCOMPARE(DialogScript::pending(), 0);
    // The number question is in the list of shown dialogs too, so only the entries of kind
    // "message" are collected.
    QStringList messages;
    for (const DialogScript::Shown& shown : DialogScript::shown())
      if (shown.kind == QLatin1String("message")) messages << shown.text;
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QList<int> expected;
    for (int i : order) expected << stored[i];
    QCOMPARE(ids(), expected);
    QCOMPARE(set_->FFocused, focus);
  }

  void tileButtonsMarkRepeatsRemoveAndMoveBack() {
    db().exec(QStringLiteral("INSERT INTO tb_notas_escritura_livro (LIVRO, FOLHA, FOLHA_VERSO, STREAM) VALUES "
                             "('000001', 4, 0, %1), ('000001', 5, 0, %2), ('000001', 6, 0, %3)")
                  .arg(db().literal(pageJpeg(1)), db().literal(pageJpeg(2)), db().literal(pageJpeg(3))));
    TArquivo a;
    a.Tipo = TArquivoTipo::LF;
    a.LV = QStringLiteral("000001");
    a.FI = 4;
    a.FF = 6;
    a.Tabela = PageTable::NotasEscrituraLivro;
    open(a, true);
    QVERIFY(item(1)->btRepetido->isVisible() && item(1)->btApagar->isVisible());
    // The first page has none before it that it could repeat.
    QVERIFY(!item(0)->btRepetido->isEnabled());
    QTest::mouseClick(item(1)->btRepetido, Qt::LeftButton);
    // Leaves 4, 5, 6 become 4, 4, 5: the marked page takes the number of the one before it, and
    // those after it move down by one.
    QCOMPARE((QList<int>{item(0)->FFolha, item(1)->FFolha, item(2)->FFolha}), (QList<int>{4, 4, 5}));
    const QList<int> before = ids();
    QTest::mouseClick(item(2)->btAnterior, Qt::LeftButton);
    QCOMPARE(ids(), (QList<int>{before[0], before[2], before[1]}));
    QCOMPARE(set_->FFocused, 1);
    QTest::mouseClick(item(0)->btApagar, Qt::LeftButton);
    // The page that stood first is gone. The page now in front takes the first number of the
    // range, as its label shows.
    QCOMPARE(ids(), (QList<int>{before[2], before[1]}));
    QCOMPARE(item(0)->FLabel, QStringLiteral("L: 000001\rF: 004"));
  }

  void previewDragTurnsThePageAtAQuarter() {
    storeDeed(3);
    open(deed());
    TSmartPreview* preview = set_->FSmartPreview;
    // The preview slides pages into place, so a drag has to wait until that movement has ended.
    QTRY_VERIFY(!preview->FCentralizando);
    const int quarter = preview->width() / 4;
    auto drag = [&](int dx) {
      const QPoint from(preview->width() / 2, 100);
      QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, from);
      // The moves are built by hand so that they carry the pressed left button. A drag of -200
      // passes through -50, -100, -150 and -200.
      for (int step = 1; step <= 4; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 4, 0)), preview->mapToGlobal(QPointF(from + QPoint(dx * step / 4, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &move);
      }
      QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
      QTRY_VERIFY(!preview->FCentralizando);
    };
    // Twenty pixels short of a quarter of the width: the page must not turn.
    drag(-(quarter - 20));
    QCOMPARE(set_->FFocused, 0);
    set_->UpdateFocus();
    QTRY_VERIFY(!preview->FCentralizando);
    drag(-(quarter + 40));
    QCOMPARE(set_->FFocused, 1);
    drag(-(quarter + 40));
    QCOMPARE(set_->FFocused, 2);
    drag(-(quarter + 40));  // the last page: nothing follows
    QCOMPARE(set_->FFocused, 2);
    // A drag that finds no further page must also bring the present one back to the centre.
    QCOMPARE(preview->FRect.left(), preview->CenterLeft());
    drag(quarter + 40);
    QCOMPARE(set_->FFocused, 1);
  }

  void ctrlWheelZoomsWithinItsRange() {
    storeDeed(2);
    open(deed());
    TSmartPreview* preview = set_->FSmartPreview;
    const int width = preview->FRect.width();
    wheel(preview, 120, Qt::ControlModifier);
    QCOMPARE(preview->FZoom, 120);
    // At 100 the page takes 90 percent of the preview's width. In whole numbers, a width of 660
    // gives 594, and 712 at zoom 120.
    QCOMPARE(preview->FRect.width(), preview->width() * 90 / 100 * 120 / 100);
    QVERIFY(preview->FRect.width() > width);
    // Seven notches in all would make 100 + 7 * 20 = 240; the zoom stops at 200.
    for (int i = 0; i < 6; ++i) wheel(preview, 120, Qt::ControlModifier);
    QCOMPARE(preview->FZoom, 200);
    // Six notches down would make 80; the zoom stops at 100, and the page has its first width
    // again.
    for (int i = 0; i < 6; ++i) wheel(preview, -120, Qt::ControlModifier);
    QCOMPARE(preview->FZoom, 100);
    QCOMPARE(preview->FRect.width(), width);
  }

  void pageCommandsDuplicateTurnAndInsertBlank() {
    const QStringList stored = storeDeed(3);
    open(deed());
    set_->FFocused = 0;
    set_->ExecutarFuncao(TFuncao::Duplicar);
    QCOMPARE(set_->Count(), 4);
    QCOMPARE(set_->FFocused, 1);
    // After the copy the order is 0, 0, 1, 2, so index 3 is the last stored page. It is turned,
    // and the blank page goes in behind it.
    set_->FFocused = 3;
    set_->ExecutarFuncao(TFuncao::Girar);
    set_->ExecutarFuncao(TFuncao::Vazio);
    QCOMPARE(set_->Count(), 5);
    QCOMPARE(set_->FFocused, 4);
    saveAndWait();
    PageFiles::AwaitRemovals();
    QCOMPARE(QDir(PageFiles::Folder()).entryList(QDir::Files), QStringList());
    const DbResult r = db().query(QStringLiteral("SELECT STREAM FROM tb_notas_escritura_docs ORDER BY ID"));
    QCOMPARE(r.rowCount(), 5);
    QCOMPARE(hash(r.bytes(0, 0)), stored[0]);
    // The copy has the same bytes as its original and was not coded a second time.
    QCOMPARE(hash(r.bytes(1, 0)), stored[0]);
    QCOMPARE(hash(r.bytes(2, 0)), stored[1]);
    const QImage turned = JpegImage::decode(r.bytes(3, 0));
    QCOMPARE(turned.size(), QSize(170, 120));
    QVERIFY(qGray(turned.pixel(turned.width() - 5, 5)) < 80);  // the corner mark turned to the right
    // The old corner is plain background now, which tells a right turn from one that left the mark
    // where it was.
    QVERIFY(qGray(turned.pixel(5, 5)) > 120);
    QVERIFY(qGray(JpegImage::decode(r.bytes(4, 0)).pixel(10, 10)) > 245);
  }

  void aFailedSaveHandsTheSetBackWithItsPages() {
    TArquivo card;
    card.Tipo = TArquivoTipo::PT;
    card.PTN = 31;
    card.Tabela = PageTable::NotasAutografoFicha;
    card.Matriz = HeaderTable::NotasAutografo;
    // Asks for grey coding of captured pages; the last check of this test reads it back from the
    // stored page.
    card.Gracycale = true;
    set_ = new TSmartScanner(host_->thumbs, host_->preview);
    set_->Arquivo = card;
    for (int i = 0; i < 2; ++i) {
      const QString base = PageFiles::NewBaseName();
      // Captured pages come in as BMP files. New() takes the base name without its extension.
      JpegImage::decode(pageJpeg(i)).save(base + QStringLiteral(".BMP"), "BMP");
      set_->New(base);
    }
    waitLoaded();
    // The spy has to exist before the save starts, or it could miss the signal.
    QSignalSpy back(set_.data(), &TSmartScanner::Devolvido);
    answerOk();
    QVERIFY(set_->Salvar(false));
    QVERIFY(back.wait(20000));
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("Ocorreu um erro!\r\rMensagem: Não existe ficha de autógrafo de número 31."));
    QCOMPARE(set_->Count(), 2);
    // The strip must be back in its panel and visible, so that the user can go on with the same
    // pages.
    QCOMPARE(set_->FSmartThumbnail->parentWidget(), host_->thumbs);
    QVERIFY(set_->FSmartThumbnail->isVisible());
    // Captured pages were coded in grey; with the card in place the same set saves.
    db().exec(QStringLiteral("INSERT INTO tb_notas_autografo (numero) VALUES (31)"));
    saveAndWait();
    const DbResult r = db().query(QStringLiteral("SELECT STREAM FROM tb_notas_autografo_ficha ORDER BY ID"));
    QCOMPARE(r.rowCount(), 2);
    const QImage page = JpegImage::decode(r.bytes(0, 0));
    const QRgb c = page.pixel(60, 100);
    // Page 0 was drawn with red 235 against about 152 for green and blue. Channels within 6 of
    // each other therefore mean grey, with some room for JPEG rounding.
    QVERIFY(qAbs(qRed(c) - qBlue(c)) < 6 && qAbs(qRed(c) - qGreen(c)) < 6);
  }

  void aSaveKilledMidScriptLeavesStoredPagesAndTheSetReady() {
    const QStringList stored = storeDeed(2);
    TSmartScanner* s = open(deed());
    s->Arquivo.Quality = 100;
    // A fixed seed gives the same noise, and so the same page sizes, on every run.
    QRandomGenerator g(7);
    for (int i = 0; i < 40; ++i) {  // noise coded at quality 100: several scripts
      QImage noise(300, 400, QImage::Format_RGB32);
      for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, g.generate() | 0xff000000u);
      const QString base = PageFiles::NewBaseName();
      noise.save(base + QStringLiteral(".BMP"), "BMP");
      s->New(base);
    }
    waitLoaded();
    TThreadSalvar::BeforeScriptForTests() = [this](DbConnection& c, int n) {
      // Scripts count from 0, so the connection dies before the second one, when the first has
      // already been sent. The KILL has to come from another connection, hence db().
      if (n == 1) db().exec(QStringLiteral("KILL %1").arg(c.threadId()));
    };
    QSignalSpy back(s, &TSmartScanner::Devolvido);
    answerOk();
    QVERIFY(s->Salvar(false));
    QVERIFY(back.wait(30000));
    // The stored pages are still there, so the transaction was rolled back as a whole.
    QCOMPARE(storedHashes(QStringLiteral("tb_notas_escritura_docs")), stored);
    TThreadSalvar::BeforeScriptForTests() = nullptr;
    saveAndWait();
    // The two stored pages plus the forty added ones.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura_docs")), QStringLiteral("42"));
  }

  void anEmptySetIsNotHandedOver() {
    set_ = new TSmartScanner(host_->thumbs, host_->preview);
    set_->Arquivo = deed();
    set_->Carregar();
    QCOMPARE(set_->Count(), 0);
    // False means that the set was not taken over: it still belongs to the caller, and cleanup()
    // deletes it.
    QVERIFY(!set_->Salvar(false));
    QVERIFY(!set_.isNull());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura")), QStringLiteral("0"));
  }

  void destroyingASetCancelsAndAwaitsItsLoaders() {
    storeDeed(300);
    set_ = new TSmartScanner(host_->thumbs, host_->preview);
    set_->Arquivo = deed();
    set_->Carregar();
    // All tiles exist as soon as Carregar() returns; their pictures follow from the loaders. There
    // is deliberately no waitLoaded(), so the delete comes while these run.
    QCOMPARE(set_->Count(), 300);
    delete set_.data();
    PageFiles::AwaitRemovals();
    // A loader that outlived the set could still write a page file after the removal, and it would
    // show up here.
    QCOMPARE(QDir(PageFiles::Folder()).entryList(QDir::Files), QStringList());
  }

  // The window saves one document and opens the next; the clerk cancels the
  // next while its loaders run and the save still waits for the first's.
  void destroyingASetWhileASaveWaitsForItsOwnLoaders() {
    const QStringList first = storeDeed(300, 123);
    const QStringList second = storeDeed(300, 124);
    set_ = new TSmartScanner(host_->thumbs, host_->preview);
    set_->Arquivo = deed(123);
    set_->Carregar();
    // Saved without waiting for the loaders, so the save itself has to wait until all 300 pages
    // are there.
    QVERIFY(set_->Salvar(false));
    // Kept in a pointer of its own, so that set_ goes on following the first set.
    auto* next = new TSmartScanner(host_->thumbs, host_->preview);
    next->Arquivo = deed(124);
    next->Carregar();
    QCOMPARE(next->Count(), 300);
    delete next;
    QTRY_VERIFY_WITH_TIMEOUT(set_.isNull(), 120000);
    // The first deed must be complete, although another set was destroyed while its save was
    // waiting; the second must be as it was stored.
    QCOMPARE(deedHashes(123), first);
    QCOMPARE(deedHashes(124), second);
    PageFiles::AwaitRemovals();
    QCOMPARE(QDir(PageFiles::Folder()).entryList(QDir::Files), QStringList());
  }

  void stripAndPreviewScreenshot() {
    storeDeed(8);
    open(deed());
    set_->FFocused = 2;
    set_->UpdateFocus();
    // Taken only when the page has come to rest, or the picture would show it on its way.
    QTRY_VERIFY(!set_->FSmartPreview->FCentralizando);
    const QString dir = qEnvironmentVariable("LEDRANO_SHOT_DIR", QDir::temp().filePath(QStringLiteral("ledrano-shots")));
    QDir().mkpath(dir);
    // The picture is for looking at: the test only demands that it can be written, and compares it
    // with nothing.
    QVERIFY(host_->window.grab().save(dir + QStringLiteral("/imaging-pageset.png")));
  }
};

// Needs the full application object, because the tests create widgets.
QTEST_MAIN(tst_PageSet)
#include "tst_PageSet.moc"
