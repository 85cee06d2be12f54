// Entering a distributed remittance of 100,000 realistic titles (accents,
// names filling their fields, CPFs and CNPJs, several kinds, an entry seal
// of each type for every title that is not "CDA"; header and trailer counting
// every title):
// - the read: CraRemessaEletronica::Ler streaming the file beside the
//   whole-file functions (readAll, Linhas, Protocolos, Titulos), alternated;
//   file bytes / median time, and the memory of each read in a fresh process
//   (peak and kept resident memory over the file's size);
// - the entry (ReadCraRemessa with its already-entered check, the script,
//   one transaction with the seals used) beside LOAD DATA INFILE of the same
//   title rows into a copy of tb_protesto and of the same used-seal rows into
//   a copy of caixa_selos_utilizados, both into empty tables, alternated.
// Prints medians and ratios (goals: read >= 50 MB/s, memory < 2x the file,
// entry <= 2x LOAD DATA).
//
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_cra_remessa
//   scripts/db stop var/bench
// With --sem-selos the office takes no entry seals: titles only on both sides.
// With --partes it times the entry's statement groups in one transaction.
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cashier/seals/SealReservations.h"

#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "protest_exchange/electronic/CraRemessaEletronica.h"
#include "tests/protest_exchange/support/RemessaFixture.h"

namespace {
constexpr int kTitles = 100000;
constexpr int kRounds = 5;
constexpr int kReadPairs = 7;
constexpr int kMemoryPairs = 3;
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
QByteArray rowsFile(const std::vector<TituloRemessa>& rows, const SelosEntrada& selos) {
  QByteArray out;
  out.reserve(qsizetype(rows.size()) * 700);
  const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  int s = 0;
  for (const TituloRemessa& t : rows) {
    QString selo = QStringLiteral("\\N"), seloDg = QStringLiteral("\\N");
    if (!t.isCda() && !selos.apontamento.isEmpty()) {
      selo = selos.apontamento[s];
      seloDg = selos.digitalizacao[s];
      ++s;
    }
    QStringList v{t.data().toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("APONTADO"), selo,
                  seloDg, t.tit_motivo(), t.tit_endosso(), t.tit_especie(), t.tit_especie_sigla(),
                  t.tit_dtemissao().toString(QStringLiteral("yyyy-MM-dd")),
                  t.tit_dtvencimento().toString(QStringLiteral("dd/MM/yyyy")), t.tit_numero(),
                  t.tit_vr_total().toDecimalText(2), t.tit_vr_saldo().toDecimalText(2), t.tit_nosson(), t.dev_cpf_cnpj(),
                  t.dev_nome(), t.dev_cep(), t.dev_endereco(), t.dev_bairro(), t.dev_cidade(), t.dev_uf(), t.apres_cpf_cnpj(),
                  t.apres_nome(), QString(), QString(), QString(), QString(), QString(), t.sac_cpf_cnpj(), t.sac_nome(),
                  QString(), t.ced_nome(), t.ced_codigo(), QStringLiteral("SIM"), t.proc_ds_protocolo(),
                  t.proc_ds_data().toString(QStringLiteral("yyyy-MM-dd")), t.proc_ds_vrsvalor().toDecimalText(2),
                  t.proc_centralizadora(), t.proc_rem_ibge(), QString::number(t.proc_rem_seg()), QStringLiteral("1")};
    for (QString& s : v)
      if (s != QLatin1String("\\N")) s = tsv(s);
    out += v.join(u'\t').toUtf8();
    out += '\n';
  }
  Q_UNUSED(hoje);
  return out;
}

// The used-seal rows the entry writes, as LOAD DATA reads them.
QByteArray sealRowsFile(const SelosEntrada& selos) {
  QByteArray out;
  const QByteArray hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
  const auto put = [&](int tipo, const QStringList& list) {
    for (const QString& s : list) out += QByteArray::number(tipo) + '\t' + s.toLatin1() + "\t\\N\t" + hoje + '\t' + hoje +
                                         "\t\\N\ttb_protesto\tCRA\n";
  };
  put(5, selos.apontamento);
  put(1, selos.digitalizacao);
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- realistic titles

const char* const kNomes[] = {"JOSÉ", "MARIA", "JOÃO", "ANTÔNIO", "FRANCISCA", "CONCEIÇÃO", "LUÍS", "MÁRCIA",
                              "ÂNGELA", "SEBASTIÃO", "RAIMUNDA", "INÊS"};
const char* const kSobrenomes[] = {"ARAÚJO", "CONCEIÇÃO", "GONÇALVES", "FALCÃO", "MAGALHÃES", "ASSUNÇÃO",
                                   "DA SILVA", "PEREIRA", "BRAGANÇA", "LOURENÇO", "SIMÕES", "GUSMÃO"};
const char* const kCidades[] = {"SÃO GONÇALO DO AMARA", "FORTALEZA", "JUAZEIRO DO NORTE", "MARACANAÚ", "CAUCAIA",
                                "SOBRAL", "IGUATU", "CRATEÚS"};
const char* const kBairros[] = {"AÇUDE VELHO", "JOSÉ BONIFÁCIO", "ALDEOTA", "PARQUELÂNDIA", "CENTRO", "JOÃO XXIII"};
const char* const kEspecies[] = {"DM ", "DMI", "NP ", "DS ", "CH ", "DM ", "DMI", "CDA"};

QString u8(const char* s) { return QString::fromUtf8(s); }

// A name filling its field of width characters, one of 12^5 (unique for
// each title of the file).
QString nome(int i, int width) {
  QString out = u8(kNomes[i % 12]);
  for (int k = 0, n = i / 12; out.size() < width; ++k, n /= 12) out += u' ' + u8(kSobrenomes[(n + k) % 12]);
  return out.left(width).trimmed();
}

qint64 cpf(qint64 base9) {
  int d[11];
  for (int k = 8; k >= 0; --k, base9 /= 10) d[k] = int(base9 % 10);
  for (int n = 9; n <= 10; ++n) {
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += d[k] * (n + 1 - k);
    const int r = sum % 11;
    d[n] = r < 2 ? 0 : 11 - r;
  }
  qint64 v = 0;
  for (int k : d) v = v * 10 + k;
  return v;
}

qint64 cnpj(qint64 base12) {
  int d[14];
  for (int k = 11; k >= 0; --k, base12 /= 10) d[k] = int(base12 % 10);
  const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  for (int n = 12; n <= 13; ++n) {
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += d[k] * (n == 12 ? w1[k] : w2[k]);
    const int r = sum % 11;
    d[n] = r < 2 ? 0 : 11 - r;
  }
  qint64 v = 0;
  for (int k : d) v = v * 10 + k;
  return v;
}

fixture::Titulo titulo(int i) {
  fixture::Titulo t;
  t.protocolo = i;
  t.especie = QLatin1String(kEspecies[i % 8]);
  t.devedor = nome(i, 45);
  if (i % 3 == 0) {
    t.tipoDoc = QStringLiteral("001");
    t.documento = cnpj(100000000000LL + i * 7919LL);
  } else {
    t.tipoDoc = QStringLiteral("002");
    t.documento = cpf(100000000LL + i * 104729LL % 899999999LL);
  }
  const QDate emissao = QDate(2026, 1, 1).addDays(i % 330);
  t.emissao = emissao.toString(QStringLiteral("ddMMyyyy"));
  t.vencimento = i % 10 == 0 ? QStringLiteral("99999999") : emissao.addDays(30 + i % 60).toString(QStringLiteral("ddMMyyyy"));
  t.valor = 1000 + qint64(i) * 37 % 5000000;
  t.saldo = t.valor - (i % 4 == 0 ? 100 : 0);
  t.endosso = i % 2 ? QStringLiteral("M") : QStringLiteral("T");
  t.aceite = i % 5 ? QStringLiteral("A") : QStringLiteral("N");
  t.nossoNumero = QStringLiteral("%1").arg(qint64(i) * 7777, 15, 10, QLatin1Char('0'));
  t.numero = QStringLiteral("DP%1/%2").arg(i).arg(i % 12 + 1).left(11);
  t.cedente = QStringLiteral("DISTRIBUIDORA %1 DE ALIMENTOS LTDA").arg(u8(kSobrenomes[i % 40 % 12])).left(45);
  t.codigoCedente = QStringLiteral("%1/%2").arg(1000 + i % 900).arg(i % 1000000, 6, 10, QLatin1Char('0'));
  t.sacador = QStringLiteral("COMÉRCIO DE CONFECÇÕES %1 S.A.").arg(u8(kSobrenomes[i % 12])).left(45);
  t.docSacador = cnpj(200000000000LL + (i % 5000) * 13LL);
  t.endereco = QStringLiteral("RUA DR. JOSÉ LOURENÇO, %1 - APTO %2 BLOCO C").arg(i % 9000).arg(i % 900).left(45);
  t.bairro = u8(kBairros[i % 6]);
  t.cidade = u8(kCidades[i % 8]);
  return t;
}

// The resident memory of one read, in a fresh process (this program again,
// "--memory streaming|whole FILE"): {peak, kept} in bytes over its resident
// memory before the read. The peak is the high-water mark of the process's
// own memory (VmHWM, read by the child after the read); not the child's
// ru_maxrss, which also counts the copy of this process it was forked from
// before the exec. Kept is what the titles hold.
long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith(key)) return l.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
  return -1;
}

std::pair<double, double> childMemory(const char* self, const char* side, const QString& file) {
  int fd[2];
  if (pipe(fd) != 0) qFatal("pipe");
  const QByteArray path = file.toLocal8Bit();
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fd[0]);
    ::dup2(fd[1], STDOUT_FILENO);
    execl(self, self, "--memory", side, path.constData(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fd[1]);
  long v[3] = {-1, -1, -1};
  const bool got = ::read(fd[0], v, sizeof v) == sizeof v;
  ::close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got || v[0] < 0 || v[2] < 0) qFatal("memory child failed (%d)", status);
  return {double(v[2] - v[0]) * 1024, double(v[1] - v[0]) * 1024};
}

// The child's side: the read, its titles kept until the measure is written.
int memoryChild(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool stream = qstrcmp(argv[2], "streaming") == 0;
  const QString path = QString::fromLocal8Bit(argv[3]);
  const QDate hoje = QDate::currentDate();
  const long rss0 = statusKb("VmRSS:");
  std::vector<TituloRemessa> rows;
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  if (stream) {
    rows = CraRemessaEletronica::Ler(f, 1, hoje).titulos;
  } else {
    const QStringList linhas = CraRemessaEletronica::Linhas(f.readAll());
    CraRemessaEletronica::Protocolos(linhas);
    CraRemessaEletronica::Titulos(linhas, 1, hoje, rows);
  }
  const long v[3] = {rss0, statusKb("VmRSS:"), statusKb("VmHWM:")};
  if (rows.size() != size_t(kTitles) || ::write(STDOUT_FILENO, v, sizeof v) != sizeof v) return 1;
  _exit(0);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && qstrcmp(argv[1], "--memory") == 0) return memoryChild(argc, argv);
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
  db.exec(QStringLiteral("DROP TABLE IF EXISTS tb_protesto_copia; CREATE TABLE tb_protesto_copia LIKE tb_protesto"));

  // The layout's counters hold four digits (five in the trailer's count): a
  // file this large wraps them, and the reader checks them as they wrap. The
  // lines are put together here, header and trailer counting every title.
  std::printf("writing the remittance...\n");
  std::fflush(stdout);
  QByteArray file;
  file.reserve(qsizetype(kTitles + 2) * 602);
  QByteArray trailer;
  qint64 saldos = 0;
  auto number = [](QByteArray& line, int column, int width, qint64 v) {
    line.replace(column - 1, width, QByteArray::number(v).rightJustified(width, '0'));
  };
  for (int i = 1; i <= kTitles; ++i) {
    fixture::Remessa one;
    const fixture::Titulo t = titulo(i);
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
  const double mb = double(file.size()) / 1e6;
  const qsizetype fileBytes = file.size();
  file = QByteArray();

  // ---- the read, streaming beside whole
  const QDate hoje = QDate::currentDate();
  const auto lerStreaming = [&] {
    QFile f(remessa);
    f.open(QIODevice::ReadOnly);
    CraRemessaEletronica::Remessa r = CraRemessaEletronica::Ler(f, 1, hoje);
    if (r.falha || r.titulos.size() != size_t(kTitles)) qFatal("streaming read incomplete");
    return r;
  };
  const auto lerInteiro = [&] {
    QFile f(remessa);
    f.open(QIODevice::ReadOnly);
    const QStringList linhas = CraRemessaEletronica::Linhas(f.readAll());
    std::vector<TituloRemessa> rows;
    if (!CraRemessaEletronica::LayoutAceito(linhas)) qFatal("layout");
    const QStringList protocolos = CraRemessaEletronica::Protocolos(linhas);
    CraRemessaEletronica::Titulos(linhas, 1, hoje, rows);
    if (rows.size() != size_t(kTitles) || protocolos.size() != kTitles) qFatal("whole read incomplete");
    return rows;
  };
  // The thread's CPU time beside the wall clock: on a shared machine the
  // wall clock also counts the waits for a core.
  const auto cpuMs = [] {
    timespec c{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c);
    return double(c.tv_sec) * 1e3 + double(c.tv_nsec) / 1e6;
  };
  std::vector<double> tStream, tWhole, cStream, cWhole;
  for (int k = 0; k < kReadPairs; ++k) {
    for (int side = 0; side < 2; ++side) {
      const bool stream = (side == 0) == (k % 2 == 0);
      QElapsedTimer t;
      t.start();
      const double c0 = cpuMs();
      // The titles are freed after the clock stops.
      if (stream) {
        const auto r = lerStreaming();
        tStream.push_back(double(t.nsecsElapsed()) / 1e6);
        cStream.push_back(cpuMs() - c0);
      } else {
        const auto r = lerInteiro();
        tWhole.push_back(double(t.nsecsElapsed()) / 1e6);
        cWhole.push_back(cpuMs() - c0);
      }
    }
    std::printf("read pair %d: streaming %.0f ms (CPU %.0f ms), whole %.0f ms (CPU %.0f ms)\n", k + 1, tStream.back(),
                cStream.back(), tWhole.back(), cWhole.back());
    std::fflush(stdout);
  }
  const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
  std::vector<double> peakStream, keptStream, peakWhole, keptWhole;
  for (int k = 0; k < kMemoryPairs; ++k) {
    for (int side = 0; side < 2; ++side) {
      const bool stream = (side == 0) == (k % 2 == 0);
      const auto m = childMemory(self.constData(), stream ? "streaming" : "whole", remessa);
      (stream ? peakStream : peakWhole).push_back(m.first / double(fileBytes));
      (stream ? keptStream : keptWhole).push_back(m.second / double(fileBytes));
    }
    std::printf("memory pair %d (x file): streaming peak %.2f kept %.2f, whole peak %.2f kept %.2f\n", k + 1,
                peakStream.back(), keptStream.back(), peakWhole.back(), keptWhole.back());
    std::fflush(stdout);
  }

  // ---- the entry beside LOAD DATA
  db.exec(QStringLiteral("DROP TABLE IF EXISTS caixa_selos_utilizados_copia;"
                         " CREATE TABLE caixa_selos_utilizados_copia LIKE caixa_selos_utilizados"));
  int semCda = 0;
  {
    std::vector<TituloRemessa> rows;
    if (!ReadCraRemessa(db, remessa, rows, 1)) qFatal("remittance not read");
    // "--sem-selos": an office that takes no entry seals (the titles only).
    if (!app.arguments().contains(QStringLiteral("--sem-selos"))) semCda = CraRemessaEletronica::SelosNecessarios(rows);
  }
  SelosEntrada selos;
  for (int i = 1; i <= semCda; ++i) {
    selos.apontamento << QStringLiteral("AP%1").arg(i, 7, 10, QLatin1Char('0'));
    selos.digitalizacao << QStringLiteral("DG%1").arg(i, 7, 10, QLatin1Char('0'));
  }
  const QString holder = db.quote(SealHolder::current().key);
  // The office's seal stock, every seal reserved for this desk, before each entry.
  const auto stock = [&] {
    if (semCda == 0) return;
    db.exec(QStringLiteral("TRUNCATE TABLE caixa_selos_estoque; TRUNCATE TABLE caixa_selos_utilizados;"
                           " INSERT INTO caixa_selos_estoque (tipo, selo, data, EMPENHO)"
                           " SELECT 5, CONCAT('AP', LPAD(seq, 7, '0')), CURDATE(), %1 FROM seq_1_to_%2;"
                           " INSERT INTO caixa_selos_estoque (tipo, selo, data, EMPENHO)"
                           " SELECT 1, CONCAT('DG', LPAD(seq, 7, '0')), CURDATE(), %1 FROM seq_1_to_%2")
                .arg(holder)
                .arg(semCda));
  };
  const QString rowsPath = QStringLiteral("/tmp/ledrano_bench_remessa_%1.tsv").arg(QCoreApplication::applicationPid());
  const QString sealsPath = QStringLiteral("/tmp/ledrano_bench_selos_%1.tsv").arg(QCoreApplication::applicationPid());
  {
    std::vector<TituloRemessa> rows;
    if (!ReadCraRemessa(db, remessa, rows, 1)) qFatal("remittance not read");
    for (const auto& [path, bytes] : {std::pair{rowsPath, rowsFile(rows, selos)}, std::pair{sealsPath, sealRowsFile(selos)}}) {
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    }
  }
  // Both into empty tables (a delete would leave the entry's indexes full of
  // rows waiting to be purged), in alternated order.
  const auto runEntry = [&] {
    db.exec(QStringLiteral("TRUNCATE TABLE tb_protesto; UPDATE tb_protesto_numeracao SET ultimo = 0"));
    stock();
    QElapsedTimer t;
    t.start();
    std::vector<TituloRemessa> rows;
    if (!ReadCraRemessa(db, remessa, rows, 1)) qFatal("remittance not read");
    const double read = double(t.nsecsElapsed()) / 1e6;
    const QString script = CraRemessaEletronica::ScriptEntrada(db, rows, selos);
    const double built = double(t.nsecsElapsed()) / 1e6;
    db.executeUnit(script);
    const double all = double(t.nsecsElapsed()) / 1e6;
    std::printf("  entry: read and check %.0f ms, script built %.0f ms, sent %.0f ms\n", read, built - read, all - built);
    // Every title entered, numbered 1 to n, and every seal used once.
    const DbResult n = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT numero), MAX(numero) FROM tb_protesto"));
    for (int c = 0; c < 3; ++c)
      if (n.text(0, c).toInt() != kTitles) qFatal("entry incomplete");
    if (semCda > 0 &&
        (db.query(QStringLiteral("SELECT COUNT(*) FROM caixa_selos_utilizados")).text(0, 0).toInt() != 2 * semCda ||
         db.query(QStringLiteral("SELECT COUNT(DISTINCT ap_selo) FROM tb_protesto")).text(0, 0).toInt() != semCda))
      qFatal("seals not used");
    return all;
  };
  const auto runLoad = [&] {
    db.exec(QStringLiteral("TRUNCATE TABLE tb_protesto_copia; TRUNCATE TABLE caixa_selos_utilizados_copia"));
    QElapsedTimer t;
    t.start();
    db.exec(QStringLiteral(
                "LOAD DATA INFILE %1 INTO TABLE tb_protesto_copia CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t'"
                " LINES TERMINATED BY '\\n' (data, situacao, ap_selo, ap_selodg, motivo, tit_endosso, tit_especie,"
                " tit_especie_sigla, tit_dataemissao, tit_venc, tit_numero, tit_valor, tit_valorprotestado,"
                " tit_nossonumero, dev_cpf_cnpj, dev_nome, dev_cep, dev_endereco, dev_bairro, dev_cidade, dev_uf,"
                " apres_cpf_cnpj, apres_nome, apres_cep, apres_endereco, apres_bairro, apres_cidade, apres_uf,"
                " cred_cpf_cnpj, cred_nome, ced_cpf_cnpj, ced_nome, ced_codigo, proc_eletronico, proc_ds_protocolo,"
                " proc_ds_data, proc_ds_vrsvalor, proc_centralizadora, proc_rem_ibge, proc_rem_seg, proc_status);"
                " LOAD DATA INFILE %2 INTO TABLE caixa_selos_utilizados_copia CHARACTER SET utf8mb4"
                " FIELDS TERMINATED BY '\\t' LINES TERMINATED BY '\\n' (tipo, selo, observacao, entrada_data,"
                " saida_data, saida_caixa, saida_local, saida_numero)")
                .arg(db.quote(rowsPath), db.quote(sealsPath)));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto_copia")).text(0, 0).toInt() != kTitles ||
        db.query(QStringLiteral("SELECT COUNT(*) FROM caixa_selos_utilizados_copia")).text(0, 0).toInt() != 2 * semCda)
      qFatal("load incomplete");
    return ms;
  };
  // "--partes": where the entry's time goes, statement group by statement
  // group in one transaction (the titles, then each seal statement), three times.
  if (app.arguments().contains(QStringLiteral("--partes"))) {
    for (int k = 0; k < 3; ++k) {
      db.exec(QStringLiteral("TRUNCATE TABLE tb_protesto; UPDATE tb_protesto_numeracao SET ultimo = 0"));
      stock();
      std::vector<TituloRemessa> rows;
      if (!ReadCraRemessa(db, remessa, rows, 1)) qFatal("remittance not read");
      const QString script = CraRemessaEletronica::ScriptEntrada(db, rows, selos);
      const QString marca = QStringLiteral("/*ERRO_STM_000031*/");
      QStringList partes;
      for (qsizetype from = 0; from < script.size();) {
        const qsizetype next = script.indexOf(marca, from + 1);
        partes << script.mid(from, next < 0 ? -1 : next - from);
        from = next < 0 ? script.size() : next;
      }
      db.beginTransaction();
      std::printf("parts %d:", k + 1);
      for (const QString& parte : partes) {
        QElapsedTimer t;
        t.start();
        db.exec(parte);
        std::printf(" %s %.0f ms;", parte.startsWith(marca) ? "seals" : "titles", double(t.nsecsElapsed()) / 1e6);
      }
      QElapsedTimer t;
      t.start();
      db.commitTransaction();
      std::printf(" commit %.0f ms\n", double(t.nsecsElapsed()) / 1e6);
      std::fflush(stdout);
    }
    QFile::remove(rowsPath);
    QFile::remove(sealsPath);
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(kSchema)));
    return 0;
  }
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
  QFile::remove(sealsPath);
  std::vector<double> ratios;
  for (size_t k = 0; k < entry.size(); ++k) ratios.push_back(entry[k] / load[k]);
  const double rs = median(tStream), rw = median(tWhole);
  std::printf("\n%d titles, file %.1f MB, %d seals of each type (the machine is shared: medians of alternated runs)\n",
              kTitles, mb, semCda);
  const double cs = median(cStream), cw = median(cWhole);
  std::printf("read, median of %d alternated pairs (wall clock; CPU time of the thread):\n"
              "  streaming (Ler)                    %8.0f ms  %6.1f MB/s; CPU %6.0f ms  %6.1f MB/s\n"
              "  whole (Linhas, Protocolos, Titulos)%8.0f ms  %6.1f MB/s; CPU %6.0f ms  %6.1f MB/s\n",
              kReadPairs, rs, mb / (rs / 1000), cs, mb / (cs / 1000), rw, mb / (rw / 1000), cw, mb / (cw / 1000));
  std::printf("memory of the read over the file's size, median of %d alternated pairs:\n"
              "  streaming  peak %.2fx  kept (the titles) %.2fx\n"
              "  whole      peak %.2fx  kept (the titles) %.2fx\n",
              kMemoryPairs, median(peakStream), median(keptStream), median(peakWhole), median(keptWhole));
  const double a = median(entry), b = median(load);
  std::printf("entry, median of %d alternated rounds:\n  ReadCraRemessa + EntrarCraRemessa  %8.0f ms\n"
              "  LOAD DATA INFILE                   %8.0f ms\n  ratio of the medians               %8.2fx\n"
              "  median of the rounds' ratios       %8.2fx\n",
              kRounds, a, b, a / b, median(ratios));
  admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(kSchema)));
  return 0;
}
