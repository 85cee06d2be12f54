// Entering a distributed remittance of 100,000 titles: the reader
// (ReadCraRemessa: lines, layout, the already-entered check, the titles of
// the office) and the entry (EntrarCraRemessa: one transaction, the register's
// numbering trigger on every row) timed beside LOAD DATA INFILE of the same
// rows into a copy of tb_protesto (same columns and indexes, no trigger), in
// the same run, both into empty tables, in alternated order. Prints the
// medians and their ratio (the goal is at most 2x).
//
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_cra_remessa
//   scripts/db stop var/bench
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "protest_exchange/electronic/CraRemessaEletronica.h"
#include "tests/protest_exchange/support/RemessaFixture.h"

namespace {
constexpr int kTitles = 100000;
constexpr int kRounds = 5;
const char kSchema[] = "ledrano_bench_remessa";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

QString tsv(const QString& s) {
  QString o = s;
  o.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n"));
  return o;
}

// The rows of the entry as LOAD DATA reads them, column for column.
QByteArray rowsFile(const std::vector<TituloRemessa>& rows) {
  QByteArray out;
  out.reserve(qsizetype(rows.size()) * 700);
  const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  for (const TituloRemessa& t : rows) {
    QStringList v{t.data.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("APONTADO"), QStringLiteral("\\N"),
                  QStringLiteral("\\N"), t.tit_motivo, t.tit_endosso, t.tit_especie, t.tit_especie_sigla,
                  t.tit_dtemissao.toString(QStringLiteral("yyyy-MM-dd")),
                  t.tit_dtvencimento.toString(QStringLiteral("dd/MM/yyyy")), t.tit_numero,
                  t.tit_vr_total.toDecimalText(2), t.tit_vr_saldo.toDecimalText(2), t.tit_nosson, t.dev_cpf_cnpj,
                  t.dev_nome, t.dev_cep, t.dev_endereco, t.dev_bairro, t.dev_cidade, t.dev_uf, t.apres_cpf_cnpj,
                  t.apres_nome, QString(), QString(), QString(), QString(), QString(), t.sac_cpf_cnpj, t.sac_nome,
                  QString(), t.ced_nome, t.ced_codigo, QStringLiteral("SIM"), t.proc_ds_protocolo,
                  t.proc_ds_data.toString(QStringLiteral("yyyy-MM-dd")), t.proc_ds_vrsvalor.toDecimalText(2),
                  t.proc_centralizadora, t.proc_rem_ibge, QString::number(t.proc_rem_seg), QStringLiteral("1")};
    for (QString& s : v)
      if (s != QLatin1String("\\N")) s = tsv(s);
    out += v.join(u'\t').toUtf8();
    out += '\n';
  }
  Q_UNUSED(hoje);
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3306"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  p.readTimeoutSeconds = 600;
  p.writeTimeoutSeconds = 600;
  DbConnection admin;
  admin.setParams(p);
  admin.open();
  std::printf("creating the schema %s...\n", kSchema);
  std::fflush(stdout);
  SchemaLoader::createSchema(admin, QLatin1String(kSchema), SourceTree::root(), true);
  p.database = QLatin1String(kSchema);
  DbConnection db;
  db.setParams(p);
  db.open();
  db.exec(QStringLiteral("SET NAMES utf8mb4"));
  db.exec(QStringLiteral("DROP TABLE IF EXISTS tb_protesto_copia; CREATE TABLE tb_protesto_copia LIKE tb_protesto"));

  // The layout's counters hold four digits (five in the trailer's count): a
  // file this large wraps them, and the reader checks them as they wrap. The
  // lines are put together here, header and trailer counting every title.
  QByteArray file;
  file.reserve(qsizetype(kTitles + 2) * 602);
  QByteArray trailer;
  qint64 saldos = 0;
  auto number = [](QByteArray& line, int column, int width, qint64 v) {
    line.replace(column - 1, width, QByteArray::number(v).rightJustified(width, '0'));
  };
  for (int i = 1; i <= kTitles; ++i) {
    fixture::Remessa one;
    fixture::Titulo t;
    t.protocolo = i;
    t.numero = QStringLiteral("T%1").arg(i);
    t.nossoNumero = QStringLiteral("NN%1").arg(i);
    t.valor = 1000 + i;
    t.saldo = 1000 + i;
    saldos += t.saldo;
    one.titulos << t;
    const QByteArray b = fixture::bytes(one);
    if (i == 1) {
      QByteArray header = b.left(602);
      number(header, 68, 4, kTitles % 10000);
      file += header;
    }
    QByteArray detail = b.mid(602, 602);
    number(detail, 597, 4, (i + 1) % 10000);
    file += detail;
    if (i == kTitles) trailer = b.mid(1204);
  }
  number(trailer, 53, 5, kTitles % 100000);
  number(trailer, 58, 18, saldos);
  number(trailer, 597, 4, (kTitles + 2) % 10000);
  file += trailer;
  QTemporaryDir dir;
  const QString remessa = dir.filePath(QStringLiteral("B2371412.261"));
  {
    QFile f(remessa);
    f.open(QIODevice::WriteOnly);
    f.write(file);
  }
  const QString rowsPath = QStringLiteral("/tmp/ledrano_bench_remessa_%1.tsv").arg(QCoreApplication::applicationPid());

  {
    QFile f(rowsPath);
    std::vector<TituloRemessa> rows;
    if (!ReadCraRemessa(db, remessa, rows, 1)) qFatal("remittance not read");
    f.open(QIODevice::WriteOnly);
    f.write(rowsFile(rows));
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
  }
  // Both into empty tables (a delete would leave the entry's indexes full of
  // rows waiting to be purged), in alternated order.
  const auto runEntry = [&] {
    db.exec(QStringLiteral("TRUNCATE TABLE tb_protesto; UPDATE tb_protesto_numeracao SET ultimo = 0"));
    QElapsedTimer t;
    t.start();
    std::vector<TituloRemessa> rows;
    if (!ReadCraRemessa(db, remessa, rows, 1)) qFatal("remittance not read");
    const double read = double(t.nsecsElapsed()) / 1e6;
    const QString script = CraRemessaEletronica::ScriptEntrada(db, rows, {});
    const double built = double(t.nsecsElapsed()) / 1e6;
    db.executeUnit(script);
    const double all = double(t.nsecsElapsed()) / 1e6;
    std::printf("  entry: read %.0f ms, script built %.0f ms, sent %.0f ms\n", read, built - read, all - built);
    // Every title entered, numbered 1 to n.
    const DbResult n = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT numero), MAX(numero) FROM tb_protesto"));
    for (int c = 0; c < 3; ++c)
      if (n.text(0, c).toInt() != kTitles) qFatal("entry incomplete");
    return all;
  };
  const auto runLoad = [&] {
    db.exec(QStringLiteral("TRUNCATE TABLE tb_protesto_copia"));
    QElapsedTimer t;
    t.start();
    db.exec(QStringLiteral(
                "LOAD DATA INFILE %1 INTO TABLE tb_protesto_copia CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t'"
                " LINES TERMINATED BY '\\n' (data, situacao, ap_selo, ap_selodg, motivo, tit_endosso, tit_especie,"
                " tit_especie_sigla, tit_dataemissao, tit_venc, tit_numero, tit_valor, tit_valorprotestado,"
                " tit_nossonumero, dev_cpf_cnpj, dev_nome, dev_cep, dev_endereco, dev_bairro, dev_cidade, dev_uf,"
                " apres_cpf_cnpj, apres_nome, apres_cep, apres_endereco, apres_bairro, apres_cidade, apres_uf,"
                " cred_cpf_cnpj, cred_nome, ced_cpf_cnpj, ced_nome, ced_codigo, proc_eletronico, proc_ds_protocolo,"
                " proc_ds_data, proc_ds_vrsvalor, proc_centralizadora, proc_rem_ibge, proc_rem_seg, proc_status)")
                .arg(db.quote(rowsPath)));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto_copia")).text(0, 0).toInt() != kTitles)
      qFatal("load incomplete");
    return ms;
  };
  std::vector<double> entry, load;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) {
      entry.push_back(runEntry());
      load.push_back(runLoad());
    } else {
      load.push_back(runLoad());
      entry.push_back(runEntry());
    }
    std::printf("round %d: entry %.0f ms, LOAD DATA %.0f ms, ratio %.2fx\n", round + 1, entry.back(), load.back(),
                entry.back() / load.back());
    std::fflush(stdout);
  }
  QFile::remove(rowsPath);
  const double a = median(entry), b = median(load);
  std::printf("median of %d rounds, %d titles:\n  ReadCraRemessa + EntrarCraRemessa  %8.0f ms\n"
              "  LOAD DATA INFILE                   %8.0f ms\n  ratio                              %8.2fx\n",
              kRounds, kTitles, a, b, a / b);
  admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(kSchema)));
  return 0;
}
