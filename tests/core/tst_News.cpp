// The news window: pictures added by double-click replace the stored set on
// "Salvar", written on a worker thread; a failure keeps the stored set.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "LoginFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/settings/Noticias.h"
#include "core/settings/sist_Configuracoes_Noticias_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

using News = Tsist_Configuracoes_Noticias;

// Drives the real window against a test database. The file picker and the dialogs are scripted, so
// each test queues its paths, double-clicks the image, presses a button and then compares the
// stored rows with what was there before.
class TestNews : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Declared after dir_, so it would be destroyed first. cleanupTestCase already releases it
  // before the schema is dropped, and db() must not be used after that.
  std::unique_ptr<Tsist_DModule> dm_;
  // Paths the replaced file picker hands out, one for each double-click. An empty entry or an
  // exhausted list stands for a cancelled pick.
  QStringList picks_;
  DbConnection& db() { return dm_->DATABASE; }

  // The file is closed when f goes out of scope at the return, so the bytes are on disk before the
  // caller uses the path.
  QString picture(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.path() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
  }
  // Returns the pictures in id order, which is insertion order. A row that also has one of v1 to
  // v5 filled adds a marker entry, so a comparison with plain pictures fails if a save writes
  // those columns.
  QList<QByteArray> stored() {
    const DbResult r = db().query(QStringLiteral(
        "select stream1, coalesce(v1, v2, v3, v4, v5) from sistema_cadastro_itens where indice = 'ATENOTICS' order by id"));
    QList<QByteArray> out;
    for (int i = 0; i < r.rowCount(); ++i) {
      out << r.value(i, 0).toByteArray();
      if (!r.isNull(i, 1)) out << QByteArray("values set");
    }
    return out;
  }
  void doubleClick(News& f) { QTest::mouseDClick(f.Image1, Qt::LeftButton); }
  // A small real JPEG whose colour tells it apart.
  static QByteArray jpeg(char tag) {
    // For 'a', which is 97, the colour is (194, 97, 158). Different tags give different files, so
    // a swapped or missing picture shows up in a byte comparison.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(QColor(uchar(tag) * 2 % 256, uchar(tag), 255 - uchar(tag)));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    // The lambda uses picks_ through this, so a test can change the queue at any time before it
    // double-clicks.
    NewsSeams::ChoosePicture = [this](QWidget*) { return picks_.isEmpty() ? QString() : picks_.takeFirst(); };
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  // Each test starts from the same two stored pictures, 'o' and 'p', with no scripted dialogs or
  // queued paths left from the test before.
  void init() {
    DialogScript::reset();
    picks_.clear();
    db().exec(QStringLiteral("delete from sistema_cadastro_itens"));
    db().exec(QStringLiteral("insert into sistema_cadastro_itens (indice, stream1) values ('ATENOTICS', %1), ('ATENOTICS', %2)")
                  .arg(db().literal(jpeg('o')), db().literal(jpeg('p'))));
  }

  void windowLooks() {
    News f;
    QCOMPARE(f.size(), QSize(890, 548));
    QCOMPARE(TitleCaption(f.PnTitulo), QStringLiteral("    Nóticias para exibição do atendimento"));
    QCOMPARE(f.n->objectName(), QStringLiteral("n"));
    QCOMPARE(f.Label1->text(), QStringLiteral("Dê um click duplo sobre a imagem para adicionar nova imagem"));
    QCOMPARE(f.Image1->size(), QSize(830, 369));
    QCOMPARE(f.form_btBuscaConfirmar->text(), QStringLiteral("Salvar"));
    QCOMPARE(f.form_btBuscaCancelar->text(), QStringLiteral("Cancelar"));
    QCOMPARE(f.cds->recordCount(), 0);  // the stored pictures are not read
  }

  void threePicturesAreStoredInTheOrderAdded() {
    const QList<QByteArray> bytes = {jpeg('a'), jpeg('b'), jpeg('c')};
    picks_ = {picture("a.jpg", bytes[0]), picture("b.jpg", bytes[1]), QString(), picture("c.jpg", bytes[2])};
    int rows = 0;
    QSize shownSize;
    bool closed = false;
    // The script acts on the window that OpenNews shows. It copies results into locals and leaves
    // the checks for later, because a failed QCOMPARE inside the lambda would return from the
    // lambda alone and let the test go on.
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<News&>(d);
      for (int i = 0; i < 4; ++i) doubleClick(f);  // the third pick is cancelled
      rows = f.cds->recordCount();
      shownSize = f.Image1->pixmap().size();
      DialogScript::click(f.form_btBuscaConfirmar);
      closed = !d.isVisible();
    });
    OpenNews();
    QCOMPARE(rows, 3);
    QCOMPARE(shownSize, QSize(8, 8));  // the last one added is shown
    QVERIFY(closed);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Alteração concluída com sucesso!"));
    // Comparing with the original file bytes proves the order and also that the pictures are
    // stored as read, not encoded again.
    QCOMPARE(stored(), bytes);
  }

  // An empty list is a valid new set: saving it removes both seeded pictures and still reports
  // success.
  void salvarWithoutPicturesDeletesTheStoredSet() {
    News f;
    DialogScript::click(f.form_btBuscaConfirmar);
    QCOMPARE(DialogScript::texts(), QStringList{"Alteração concluída com sucesso!"});
    QVERIFY(stored().isEmpty());
  }

  void closingKeepsTheStoredSet_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancelar") << "form_btBuscaCancelar";
    QTest::newRow("close image") << "n";
  }
  void closingKeepsTheStoredSet() {
    QFETCH(QString, how);
    const auto before = stored();
    picks_ = {picture("x.jpg", jpeg('x'))};
    News f;
    // One picture is added before closing, so the test shows that pending changes are dropped and
    // not merely that an untouched window saves nothing.
    doubleClick(f);
    QCOMPARE(f.cds->recordCount(), 1);
    DialogScript::click(f.findChild<QWidget*>(how));
    QCOMPARE(stored(), before);
  }

  void unreadableFileIsReportedAndNotAdded() {
    // The path is built by hand, because picture() would create the file.
    picks_ = {dir_.path() + QStringLiteral("/nao_existe.jpg")};
    News f;
    doubleClick(f);
    QCOMPARE(f.cds->recordCount(), 0);
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("nao_existe.jpg")));
  }

  void fileThatIsNoPictureIsRefused() {
    // The file exists and has a .jpg name but holds plain text, so the refusal has to come from
    // decoding the content.
    picks_ = {picture("texto.jpg", QByteArray("nao e jpeg"))};
    News f;
    doubleClick(f);
    QCOMPARE(f.cds->recordCount(), 0);
    QVERIFY(f.Image1->pixmap().isNull());
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("O arquivo \"%1\" não é uma imagem que possa ser lida.")
                                               .arg(dir_.path() + QStringLiteral("/texto.jpg")));
  }

  // The server's limit on one statement bounds one picture, not the set.
  void picturesTogetherLargerThanOneStatementAreStored() {
    const QString old = LoginFixture::scalar(db(), QStringLiteral("select @@global.max_allowed_packet"));
    // A MySQL session takes this limit from the global value when it connects. The order is
    // therefore: lower the global, open the second connection, then put the old value back on both
    // the normal and the failing path, so that other connections are not affected.
    db().exec(QStringLiteral("set global max_allowed_packet = 1048576"));
    DbConnection limited(QStringLiteral("limitada"));
    limited.setParams(db().params());
    try {
      limited.open();
    } catch (...) {
      db().exec(QStringLiteral("set global max_allowed_packet = ") + old);
      throw;
    }
    db().exec(QStringLiteral("set global max_allowed_packet = ") + old);
    QCOMPARE(LoginFixture::scalar(limited, QStringLiteral("select @@max_allowed_packet")), QStringLiteral("1048576"));
    QList<QByteArray> pictures;
    for (char tag : {'a', 'b', 'c'}) {
      QByteArray p(300 * 1024, tag);
      // Every seventh byte is replaced. The replacements step by 217 modulo 256, which is odd, so
      // they run through all 256 byte values. Quotes, backslashes and zero bytes must therefore
      // survive the trip through SQL.
      for (int i = 0; i < p.size(); i += 7) p[i] = char(i * 31 + tag);
      pictures << p;
    }
    // The save function is called directly, without the window, because these bytes are not a
    // decodable picture and the connection has to be the limited one.
    SaveNewsPictures(pictures, &limited);
    QCOMPARE(stored(), pictures);
  }

  void failureHalfWayKeepsTheStoredPictures() {
    const QByteArray bad = jpeg('z');
    // The trigger rejects one picture by its content. It is the second of three, so the failure
    // comes after the first new picture has been accepted, and the old set survives only if the
    // whole save is undone.
    db().exec(QStringLiteral(
                  "create trigger tr_noticia_falha before insert on sistema_cadastro_itens for each row\n"
                  "begin if new.stream1 = %1 then signal sqlstate '45000' set message_text = 'imagem recusada'; end if; end")
                  .arg(db().literal(bad)));
    const auto before = stored();
    picks_ = {picture("g1.jpg", jpeg('g')), picture("z.jpg", bad), picture("g2.jpg", jpeg('h'))};
    News f;
    for (int i = 0; i < 3; ++i) doubleClick(f);
    DialogScript::click(f.form_btBuscaConfirmar);
    // Dropped before the checks: a failed check returns early and would leave the trigger in place
    // for later tests.
    db().exec(QStringLiteral("drop trigger tr_noticia_falha"));
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("imagem recusada")));
    QVERIFY(!DialogScript::texts().contains(QStringLiteral("Alteração concluída com sucesso!")));
    QCOMPARE(stored(), before);
  }
};

// The tests create widgets and send mouse events, so they need the main function that sets up a
// full QApplication.
QTEST_MAIN(TestNews)
#include "tst_News.moc"
