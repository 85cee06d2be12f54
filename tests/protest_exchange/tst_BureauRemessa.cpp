// A bureau remittance loaded from fixture titles: the three layouts pinned by
// golden files, the office data, the folder question and its messages, and a
// file that is either written whole or not at all.
#include "SourceTree.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FocusKeys.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/ui/DialogScript.h"
#include "protest_exchange/bureau/BureauRemessa.h"

namespace {

// Fixed remittance date. load() sets it on what it loads, so the bytes compared with the golden
// files do not change with the day the test runs.
const QDate kHoje(2024, 3, 15);

// The DELETE comes first because init() runs this script before each test function, which undoes
// the settings officeData() changes or removes.
const char* const kSettings =
    "DELETE FROM sistema_cadastro;"
    "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES"
    " ('CADPRTNUM', '2'), ('CADGRLCNP', '11.222.333/0001-81'), ('CADGRLUFE', 'CE'),"
    " ('CADGRLCEP', '60.000-100'), ('CADGRLEMA', 'cartorio@exemplo.com.br'), ('PRTSRAPCA', '1234'),"
    " ('PRTSRAPER', 'SEMANAL'), ('CADGRLTNO', 'MARIA TITULAR DE SOUZA'), ('CADGRLFON', '(85) 3222-1000')";

// Remittance 7: protests 101, 102, 103 and cancellations 99, 102; 104 belongs to remittance 8.
const char* const kTitles =
    "DELETE FROM tb_protesto;"
    "INSERT INTO tb_protesto (id, numero, situacao, cred_nome, cred_cpf_cnpj, pt_livro, pt_folha, pt_data, motivo,"
    " tit_especie_sigla, tit_valorprotestado, tit_dataemissao, tit_venc, dev_nome, dev_cpf_cnpj, dev_endereco,"
    " dev_cep, dev_cidade, dev_uf, ca_data, pt_serasa_numero, ca_serasa_numero) VALUES"
    " (1, 101, 'PROTESTADO', 'INDUSTRIA DE CALCADOS EXEMPLO LTDA', '11.444.777/0001-61', 12, 34, '2024-03-01',"
    "  'POR FALTA DE PAGAMENTO', 'DMI', 1500.00, '2024-01-10', '10/02/2024',"
    "  'JOSE DA SILVA SAURO DE ALBUQUERQUE CAVALCANTI FILHO', '529.982.247-25', 'AV SANTOS DUMONT, 1500',"
    "  '60.150-160', 'FORTALEZA', 'CE', NULL, 7, NULL),"
    " (2, 102, 'CANCELADO', 'ANA', '', NULL, 5, '2024-03-02', 'POR FALTA DE ACEITE', 'ch', 98.70, '2024-02-01',"
    "  'A VISTA', 'MARIA SOUZA', '12345678909', 'RUA DAS FLORES 10', '1001000', 'SAO PAULO', 'SP',"
    "  '2024-03-05', 7, 7),"
    " (3, 103, 'PROTESTADO', 'BANCO DO EXEMPLO S/A', '00.000.000/0001-91', 3, 200, '2024-03-03',"
    "  'POR FALTA DE DEVOLUÇÃO, PARA FINS DE FALÊNCIA', 'XYZ', 0.05, '2023-12-31', '31/01/2024',"
    "  'COMÉRCIO DE PEÇAS JOÃO LTDA', '60.701.190/0001-04', 'RUA SÃO JOSÉ, 100', '61.600-000',"
    "  'SAO GONCALO DO AMARANTE DO NORTE', 'CE', NULL, 7, NULL),"
    " (4, 99, 'CANCELADO', 'CREDOR ANTIGO', '529.982.247-25', 1, 1, '2024-01-15', 'PARA O EXERCÍCIO DO DIREITO DE REGRESSO',"
    "  'NP', 250.10, '2023-11-01', '01/12/2023', 'PEDRO', '', 'RUA A', NULL, 'CAUCAIA', 'CE', '2024-03-04', 5, 7),"
    " (5, 104, 'PROTESTADO', 'OUTRO', '', 1, 2, '2024-03-04', 'POR FALTA DE PAGAMENTO', 'DM', 10, '2024-01-01',"
    "  '01/02/2024', 'FORA', '', '', '', '', '', NULL, 8, NULL)";

// Returns an empty array when the file cannot be opened, so a missing golden file shows up as a
// failed comparison in the caller.
QByteArray golden(const QString& name) {
  QFile f(SourceTree::testData("/") + name);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

// Overwrites the very file golden() reads next. In a run that regenerates the files, the
// comparison therefore checks no more than the round trip through the disk; the changed golden
// file has to be read through by hand.
void writeGolden(const QString& name, const QByteArray& bytes) {
  QFile f(SourceTree::testData("/") + name);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Takes columns counted from 1 with both ends included, as record layouts are usually written:
// at(line, 2, 3) becomes mid(1, 2). Latin-1 keeps one byte per character, so byte positions and
// columns agree.
QString at(const QByteArray& line, int from, int to) { return QString::fromLatin1(line.mid(from - 1, to - from + 1)); }

// Types the folder into the folder dialog and presses Enter.
DialogScript::Answer chooseFolder(const QString& path) {
  // The path is captured by value because the answer runs later, when the dialog is open and
  // chooseFolder() has returned. It types into whatever widget has the focus, so the dialog must
  // open with the folder edit focused; QVERIFY fails the test otherwise.
  return [path](QDialog&) {
    auto* edit = qobject_cast<QLineEdit*>(FocusKeys::focused());
    QVERIFY(edit);
    edit->clear();
    FocusKeys::typeText(path);
    FocusKeys::key(Qt::Key_Return);
  };
}

}  // namespace

class TestBureauRemessa : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

  // Builds a remittance of one layout from the rows init() has just inserted. The static cast is
  // unchecked and relies on Load() returning a TRemessa behind its pointer.
  std::shared_ptr<TRemessa> load(TLayout layout, int numero) {
    auto r = std::static_pointer_cast<TRemessa>(TRemessa::New(layout, db_.get())->Load(numero));
    r->setRemessaData(kHoje);
    return r;
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    // Drops dialog answers and messages left by an earlier test, so that texts().last() cannot
    // report an old message.
    DialogScript::reset();
    db_->execute(QString::fromUtf8(kSettings));
    db_->execute(QString::fromUtf8(kTitles));
  }

  // The layout travels as an int and is cast back in the test, which spares the enum a
  // registration with Qt's metatype system.
  void eachLayoutMatchesItsGoldenFile_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("file");
    QTest::newRow("CNP") << int(TLayout::CNP) << "bureau_000007_cnp.txt";
    QTest::newRow("SERASA") << int(TLayout::SERASA) << "bureau_000007_serasa.txt";
    QTest::newRow("BOA VISTA") << int(TLayout::BOA_VISTA) << "bureau_000007_boavista.txt";
  }
  void eachLayoutMatchesItsGoldenFile() {
    QFETCH(int, layout);
    QFETCH(QString, file);
    const auto r = load(TLayout(layout), 7);
    const QByteArray bytes = r->FileBytes();
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) writeGolden(file, bytes);
    QCOMPARE(bytes, golden(file));
    // Remittance 7 gives a name padded to six digits, the same for the three layouts.
    QCOMPARE(r->FileName(), QStringLiteral("000007.txt"));
  }

  void titlesInFileOrder() {
    const auto r = load(TLayout::CNP, 7);
    const QList<QByteArray> lines = r->FileBytes().split('\n');
    // Seven lines end in CR LF, so splitting at LF leaves seven pieces and an empty eighth one
    // after the last LF.
    QCOMPARE(lines.size(), 8);  // header, 5 details, trailler, the empty rest
    QStringList seen;
    for (int i = 1; i <= 5; ++i) {
      QVERIFY(lines[i].endsWith('\r'));
      // 600 columns plus the CR that the split at LF leaves in place.
      QCOMPARE(lines[i].size(), 601);
      // The record type from columns 2-3 joined with the ten-digit protest number from columns
      // 448-457, so a single comparison checks both content and order.
      seen << at(lines[i], 2, 3) + at(lines[i], 448, 457);
    }
    // Protests come before cancellations, by number within each group. Title 102 carries 7 in both
    // number columns and appears twice; 99 had its protest sent in remittance 5, so here it is a
    // cancellation and nothing else.
    QCOMPARE(seen, (QStringList{"PI0000000101", "PI0000000102", "PI0000000103", "CE0000000099", "CE0000000102"}));
    QCOMPARE(at(lines[6], 594, 600), QStringLiteral("0000007"));
  }

  void officeData() {
    const auto r = load(TLayout::CNP, 7);
    QCOMPARE(r->GetZadodovuN(), 2);
    // "(85) 3222-1000" loses its punctuation, and the ten digits left are filled with zeros on the
    // left to 16.
    QCOMPARE(r->GetTelefone(), QStringLiteral("0000008532221000"));
    QCOMPARE(r->GetPeriodicidade(), TPeriodicidade::SEMANAL);
    // QUINZENAL is not a known period, and the test expects such a value to fall back to DIARIO.
    db_->exec(QStringLiteral("UPDATE sistema_cadastro SET VALOR = 'QUINZENAL' WHERE CODIGO = 'PRTSRAPER'"));
    db_->exec(QStringLiteral("DELETE FROM sistema_cadastro WHERE CODIGO IN ('CADPRTNUM', 'CADGRLFON')"));
    // A second remittance is loaded because the first was loaded under the old settings.
    const auto other = load(TLayout::CNP, 7);
    QCOMPARE(other->GetPeriodicidade(), TPeriodicidade::DIARIO);
    QCOMPARE(other->GetZadodovuN(), 0);
    QCOMPARE(other->GetTelefone(), QString(16, u'0'));
    // The header is the first line, so column 221 of the whole file is also column 221 of the
    // header.
    QCOMPARE(at(other->FileBytes(), 221, 221), QStringLiteral("D"));
    // A missing office number was accepted above as 0, but text that is not a number must stop the
    // load.
    db_->exec(QStringLiteral("INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('CADPRTNUM', 'dois')"));
    QVERIFY_THROWS_EXCEPTION(Exception, TRemessa::New(TLayout::CNP, db_.get())->Load(7));
  }

  void saveAsksForTheFolder() {
    QTemporaryDir dir;
    // Cancelled: nothing written.
    DialogScript::pushKey(Qt::Key_Escape);
    // Answers are used up in the order they are pushed: Escape closes the folder question, Return
    // the message after it.
    DialogScript::pushKey(Qt::Key_Return);
    load(TLayout::SERASA, 7)->SaveToFile();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Operação cancelada."));
    QVERIFY(QDir(dir.path()).isEmpty());

    // A number no title carries: no file.
    DialogScript::push(chooseFolder(dir.path()));
    DialogScript::pushKey(Qt::Key_Return);
    // No fixture title has number 41. The folder is still asked for first, which is why two
    // answers are pushed.
    load(TLayout::SERASA, 41)->SaveToFile();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Remessa não encontrada."));
    QVERIFY(QDir(dir.path()).isEmpty());

    DialogScript::push(chooseFolder(dir.path()));
    DialogScript::pushKey(Qt::Key_Return);
    const auto r = load(TLayout::SERASA, 7);
    r->SaveToFile();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Arquivo gerado com sucesso."));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"000007.txt"});
    QFile f(dir.filePath(QStringLiteral("000007.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), r->FileBytes());
  }

  void aFailedBuildLeavesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("000007.txt"));
    {
      // The inner block closes the old file, and so flushes it, before WriteFile() works on the
      // same path.
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old file\r\n");
    }
    // A five-digit folio makes the line for 103 fail. It is the third detail line, after those of
    // 101 and 102, so the error comes with part of the content already built.
    db_->exec(QStringLiteral("UPDATE tb_protesto SET pt_folha = 12345 WHERE numero = 103"));
    QVERIFY_THROWS_EXCEPTION(EBureauLineError, load(TLayout::CNP, 7)->WriteFile(dir.path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old file\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the failed write would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"000007.txt"});
    QVERIFY_THROWS_EXCEPTION(Exception, load(TLayout::CNP, 8)->WriteFile(dir.filePath(QStringLiteral("no/such"))));
  }
};

QTEST_MAIN(TestBureauRemessa)
#include "tst_BureauRemessa.moc"
