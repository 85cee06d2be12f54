// Exchange files are read whole or refused: every reader (the protest office's
// distributed remittance, the distribution office's CRA remittance, the CRA
// file model, the bank's billing return) refuses a file cut short, without its
// trailer, with counts, sums or sequence numbers that do not stand, with NUL
// bytes or in UTF-8, naming the line and the field, and the database is then
// exactly as it was.
#include "SourceTree.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "protest/boleto/BoletoRetorno.h"
#include "protest_exchange/cra/CraLine.h"
#include "protest_exchange/distribution/DistributionNumbering.h"
#include "protest_exchange/distribution/DistributionRemessa.h"
#include "protest_exchange/electronic/CraRemessaEletronica.h"
#include "support/RemessaFixture.h"

namespace {

// Selects the branch in enter and the layout in layoutOf. It travels through the test data as an
// int and is cast back in the test.
enum Reader { Escritorio, Distribuidor, Modelo, Banco };
// A fixed day stands in for today, so the outcome does not depend on when the test runs.
const QDate kHoje(2026, 12, 20);
const QStringList kOffices{"01", "02"};

// What each reader's files look like where the defects are put.
struct Layout {
  // Length of a line without its line end. The columns below count from 1, as the error messages
  // do.
  int width;
  int seqColumn, seqWidth;
  int countColumn, countWidth;  // the trailer's count; 0: none
  int sumColumn, sumWidth;      // the trailer's sum; 0: none
};
// The bank's layout has zeros for count and sum, and the data function leaves its loop before
// using them. In the other files the count fills columns 53 to 57 and the sum 58 to 75.
Layout layoutOf(Reader r) {
  if (r == Banco) return {400, 395, 6, 0, 0, 0, 0};
  return {600, 597, 4, 53, 5, 58, 18};
}

// A remittance of three titles with accents, in Windows-1252.
QByteArray craFile(qint64 versao = 43) {
  fixture::Remessa r;
  r.versao = versao;
  // The balances are 1000, 2000 and 3000, together 6000, and the offices are 1, 2 and 1. With
  // header and trailer the file has five lines; the expected messages depend on these numbers.
  for (int i = 0; i < 3; ++i) {
    fixture::Titulo t;
    t.protocolo = 501 + i;
    t.escritorio = 1 + i % 2;
    t.devedor = QString::fromUtf8("JOSÉ ARAÚJO CONCEIÇÃO %1").arg(i);
    t.cidade = QString::fromUtf8("SÃO GONÇALO");
    t.saldo = 1000 * (i + 1);
    r.titulos << t;
  }
  return fixture::bytes(r);
}

// A file that cannot be opened gives no bytes, and the check for at least five lines then stops
// the data function.
QByteArray bankFile() {
  QFile f(SourceTree::path("/tests/protest/data/boleto/CB161201.RET"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes both LF and CR LF. The empty piece after a final line end is dropped, but an empty line
// elsewhere is kept and counted.
QList<QByteArray> linesOf(const QByteArray& bytes) {
  QList<QByteArray> l = bytes.split('\n');
  if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  for (QByteArray& x : l)
    if (x.endsWith('\r')) x.chop(1);
  return l;
}
// Puts the end after the last line too, which is why the case without it chops two bytes off the
// result.
QByteArray join(const QList<QByteArray>& lines, const QByteArray& end = "\r\n") {
  QByteArray out;
  for (const QByteArray& l : lines) out += l + end;
  return out;
}
// Overwrites the field in place with leading zeros. The value must fit the width: a longer one is
// not cut and would shift the rest of the line.
void setNumber(QByteArray& line, int column, int width, qint64 v) {
  line.replace(column - 1, width, QByteArray::number(v).rightJustified(width, '0'));
}
qint64 numberAt(const QByteArray& line, int column, int width) { return line.mid(column - 1, width).toLongLong(); }

// The rows and counters of every table: a refused file must leave them all as they were.
QStringList snapshot(DbConnection& db) {
  // Lists each table's auto-increment counter first and its checksum after that. The counter
  // matters because an insert that was rolled back can leave the rows unchanged and still have
  // moved it.
  QStringList tables, out;
  const DbResult t = db.query(QStringLiteral(
      "SELECT table_name, IFNULL(auto_increment, 0) FROM information_schema.tables"
      " WHERE table_schema = DATABASE() AND table_type = 'BASE TABLE' ORDER BY table_name"));
  for (int i = 0; i < t.rowCount(); ++i) {
    tables << t.text(i, 0);
    out << t.text(i, 0) + QLatin1Char('=') + t.text(i, 1);
  }
  // EXTENDED computes the checksum from the rows themselves, so a changed value shows even when
  // the number of rows is the same.
  const DbResult c = db.query(QStringLiteral("CHECKSUM TABLE ") + tables.join(QStringLiteral(", ")) +
                              QStringLiteral(" EXTENDED"));
  for (int i = 0; i < c.rowCount(); ++i) out << c.text(i, 0) + QLatin1Char(':') + c.text(i, 1);
  return out;
}

}  // namespace

class TestExchangeFilesReadWhole : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  // Replaced before every data row; destroying the old object removes its directory, so no reader
  // finds a file from an earlier case.
  std::unique_ptr<QTemporaryDir> dir_;

  // The file is closed when f goes out of scope, so the bytes are on disk before the caller hands
  // the path to a reader.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir_->path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
    f.write(bytes);
    return path;
  }

  // Reads the file as the reader's window does and enters what it read;
  // empty when it was entered, else the message.
  QString enter(Reader reader, const QByteArray& bytes) {
    // Brings four interfaces to one result: some readers throw, the bank's functions return their
    // message, and success is an empty string in each case.
    try {
      switch (reader) {
        case Escritorio: {
          std::vector<TituloRemessa> rows;
          if (!ReadCraRemessa(*db_, write(QStringLiteral("B2371412.261"), bytes), rows, 1, kHoje))
            return QStringLiteral("ignorado");
          // Reached when the reader accepted the file. A file it ignores returns a text instead,
          // so it cannot pass for one that was entered.
          EntrarCraRemessa(*db_, rows, {});
          return QString();
        }
        case Distribuidor: {
          // The file is read before the numbers are proposed and the rows confirmed. A file
          // refused here never gets to the steps that use the database.
          DistributionRemessa r = DistributionRemessa::read(write(QStringLiteral("B2371412.261"), bytes), kHoje, nullptr);
          const DistributionProposal p = DistributionNumbering::proposeRemessa(*db_, kOffices);
          r.number(p.id, p.office.toInt(), kOffices, true, p.id);
          r.confirm(*db_, 450, kHoje);
          return QString();
        }
        case Modelo: ReadCraFile(bytes); return QString();
        case Banco: {
          // The check of the whole file runs once this first check has found nothing; otherwise
          // the first message is the one reported.
          const QString erro = BoletoRetorno::verificar(BoletoRetorno::linhas(bytes), QStringLiteral("56789"));
          return erro.isEmpty() ? BoletoRetorno::conferirArquivo(bytes) : erro;
        }
      }
    } catch (const Exception& e) {
      return e.message();
    }
    // Reached for a value outside the enum. The text is not empty, so it does not count as
    // success.
    return QStringLiteral("?");
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    db_->exec(QStringLiteral("DELETE FROM tb_protesto; DELETE FROM tb_pt_distribuicao"));
    dir_ = std::make_unique<QTemporaryDir>();
  }

  void eachFileIsReadWholeOrRefused_data() {
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // empty: entered
    // Each base file is valid. The loop below derives every defective file from a copy of its
    // lines, so one defect does not carry over into the next.
    const struct {
      Reader reader;
      const char* name;
      QByteArray bytes;
    } bases[] = {{Escritorio, "office", craFile()},
                 {Distribuidor, "distribution", craFile()},
                 {Modelo, "model", craFile()},
                 {Banco, "bank return", bankFile()}};
    for (const auto& b : bases) {
      const Layout L = layoutOf(b.reader);
      const QList<QByteArray> lines = linesOf(b.bytes);
      QVERIFY(lines.size() >= 5);
      auto row = [&](const char* what, const QByteArray& bytes, const QString& message) {
        QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(b.name), QLatin1String(what))))
            << int(b.reader) << bytes << message;
      };
      // Line numbers in messages count from 1, so the trailer's number equals the number of lines,
      // 5 for the remittance.
      const QString trailerLine = QString::number(lines.size());
      row("CR LF, Windows-1252 accents", join(lines), QString());
      row("LF", join(lines, "\n"), QString());
      row("last line without its end", join(lines).chopped(2), QString());
      row("empty", QByteArray(),
          b.reader == Banco ? QStringLiteral("não é ARQUIVO DE RETORNO") : QStringLiteral("vazio"));
      QList<QByteArray> cut = lines;
      // Two thirds of 600 leaves 400 characters and the message points at column 401, the first
      // one missing. For the bank's 400 it is 266 and 267.
      cut[2] = cut[2].left(L.width * 2 / 3);
      row("a detail cut short",
          join(cut), QStringLiteral("Linha 3, coluna %1: a linha tem %2 caracteres").arg(L.width * 2 / 3 + 1).arg(L.width * 2 / 3));
      // Every remaining line is complete here, so just the absence of the trailer can reveal the
      // cut. The message names the last line that is left.
      row("cut at a line boundary, no trailer", join(lines.mid(0, lines.size() - 1)),
          QStringLiteral("Linha %1, coluna 1: o arquivo termina sem o trailler").arg(lines.size() - 1));
      row("the last detail and the trailer lost", join(lines.mid(0, lines.size() - 2)),
          QStringLiteral("Linha %1, coluna 1: o arquivo termina sem o trailler").arg(lines.size() - 2));
      QList<QByteArray> nul = lines;
      // Index 40 of the second line is column 41 in the message, because the code counts from 0.
      nul[1][40] = '\0';
      row("a NUL byte", join(nul), QStringLiteral("Linha 2, coluna 41: o byte 0x00"));
      QList<QByteArray> dup = lines;
      dup[2].replace(L.seqColumn - 1, L.seqWidth, lines[1].mid(L.seqColumn - 1, L.seqWidth));
      row("a repeated sequence number", join(dup), QStringLiteral("Linha 3, coluna %1: o número sequencial").arg(L.seqColumn));
      QList<QByteArray> twice = lines;
      twice.insert(2, lines[1]);
      row("a detail twice", join(twice), QStringLiteral("Linha 3, coluna %1: o número sequencial").arg(L.seqColumn));
      QList<QByteArray> header = lines;
      header.insert(2, lines[0]);
      row("a second header", join(header), QStringLiteral("Linha 3, coluna 1: registro \"0\" (header) fora de lugar"));
      if (b.reader == Banco) {
        QList<QByteArray> utf8 = lines;
        utf8[1].replace(300, 2, "\xC3\x83");  // "Ã" in UTF-8: two bytes where the layout has one
        // The replacement kept the length at 400, so one more byte is inserted to lengthen the
        // line as a real conversion would. Column 401 is the first beyond the layout.
        utf8[1].insert(300, ' ');
        row("UTF-8", join(utf8), QStringLiteral("Linha 2, coluna 401: a linha tem 401 caracteres"));
        // The cases that follow change the header's count and the trailer's count and sum, for
        // which the bank's layout has no columns.
        continue;
      }
      row("UTF-8", Cp1252::decode(join(lines)).toUtf8(), QStringLiteral("Linha 2, coluna 601: a linha tem"));
      QList<QByteArray> count = lines;
      // The true count is 3, so the trailer says 4 while the details are untouched.
      setNumber(count.last(), L.countColumn, L.countWidth, numberAt(lines.last(), L.countColumn, L.countWidth) + 1);
      row("trailer count off by one", join(count),
          QStringLiteral("Linha %1, coluna 53: o campo t05 (Somatório de Segurança - Quantidade na Remessa) vale 4").arg(trailerLine));
      QList<QByteArray> headerCount = lines;
      // The header now announces 2 records against 3 details. The office's reader reports this at
      // the trailer, whose 3 exceeds the header's 2; the other two readers report it at the
      // header.
      setNumber(headerCount.first(), 68, 4, 2);
      row("header count below the details", join(headerCount),
          b.reader == Escritorio
              ? QStringLiteral("Linha %1, coluna 53: o campo t05 (Somatório de Segurança - Quantidade na Remessa) vale 3; "
                               "o header informa 2 registros")
                    .arg(trailerLine)
              : QStringLiteral("Linha 1, coluna 68: o campo t09 (Quantidade de Registros na Remssa) vale 2"));
      QList<QByteArray> sum = lines;
      // The balances add up to 6000, so the trailer's 5999 is too low by the smallest possible
      // step.
      setNumber(sum.last(), L.sumColumn, L.sumWidth, numberAt(lines.last(), L.sumColumn, L.sumWidth) - 1);
      row("trailer sum below the balances", join(sum),
          QStringLiteral("Linha %1, coluna 58: o campo t06 (Somatório de Segurança - Valor da Remessa) vale 5999; a soma dos saldos")
              .arg(trailerLine));
      // An empty message means that version 044 must be accepted just like the default 43.
      row("layout version 044", craFile(44), QString());
    }
  }
  void eachFileIsReadWholeOrRefused() {
    QFETCH(int, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Taken before the reader runs, so that a refusal can be compared with the exact state it
    // started from.
    const QStringList before = snapshot(*db_);
    const QString got = enter(Reader(reader), bytes);
    if (message.isEmpty()) {
      QVERIFY2(got.isEmpty(), qPrintable(got));
      // The model and bank branches of enter write nothing to the database. For the other two an
      // unchanged snapshot would mean that the file was accepted but nothing entered.
      if (reader == Escritorio || reader == Distribuidor) QVERIFY(snapshot(*db_) != before);
      return;
    }
    QVERIFY2(got.contains(message), qPrintable(got));
    QCOMPARE(snapshot(*db_), before);
  }

  // A distributed file holds some of the remittance's titles under its header
  // and trailer: they bound what it holds; a title more than the remittance
  // had, with a balance above their sum, refuses it.
  void aDistributedFileIsBoundedByTheRemittancesCounts() {
    const QList<QByteArray> lines = linesOf(craFile());
    // Leaves out the second title, so the sequence numbers jump from 2 to 4 and the trailer still
    // counts 3. Such a gap must be accepted, and all four lines come back.
    QList<QByteArray> office{lines[0], lines[1], lines[3], lines[4]};  // office 1's titles
    QCOMPARE(CraRemessaEletronica::Linhas(join(office)).size(), 4);
    QList<QByteArray> more = lines;
    more.insert(4, lines[3]);
    // Renumbers the added title and the trailer to 5 and 6. With the sequence unbroken, the
    // refusal has to come from the totals: 1000 + 2000 + 3000 + 3000 = 9000 against the trailer's
    // 6000.
    setNumber(more[4], 597, 4, 5);
    setNumber(more[5], 597, 4, 6);
    try {
      CraRemessaEletronica::Linhas(join(more));
      QFAIL("read");
    } catch (const ECraLineError& e) {
      QVERIFY2(e.message().startsWith(QStringLiteral("Linha 6, coluna 58: o campo t06")), qPrintable(e.message()));
    }
  }
};

QTEST_GUILESS_MAIN(TestExchangeFilesReadWhole)
#include "tst_ExchangeFilesReadWhole.moc"
