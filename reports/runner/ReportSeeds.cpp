/*
 * Loads the report definitions and models kept as folders in the source tree into the database.
 * Each subsystem's folders are listed in schema order, their key files, SQL files and XML
 * templates are read and checked, and only then are rows inserted. A model is recognized by its
 * title and a definition by its id; one that already exists is left as it is, so running it again
 * adds only what is new.
 */
#include "reports/runner/ReportSeeds.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportDefinition.h"
#include "reports/engine/ReportTemplate.h"

namespace ReportSeeds {
namespace {
const QString kFolder = QStringLiteral("report_definitions");

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Não foi possível ler ") + path);
  return f.readAll();
}

// "key = value" lines under "[section]" headers; "#" starts a comment line.
// A value continues on the following lines that begin with blanks.
using Section = QList<QPair<QString, QString>>;
QList<QPair<QString, Section>> readKeyFile(const QString& path) {
  // Starts with a nameless section for keys above the first header. It also means there is a last
  // section to append to from the first line on.
  QList<QPair<QString, Section>> out{{QString(), {}}};
  const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
  for (int n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString t = line.trimmed();
    // Blank and comment lines are skipped before the continuation test, so they neither end a
    // continued value nor become part of it.
    if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      out.append({t.mid(1, t.size() - 2).trimmed(), {}});
      continue;
    }
    // Tested before the search for "=", so a continuation line may contain one. An indented line
    // right after a header has no value to continue and is read as a key line.
    if (line.at(0).isSpace() && !out.last().second.isEmpty()) {
      out.last().second.last().second += QLatin1Char('\n') + t;
      continue;
    }
    // Only the first "=" divides, so "default = a=b" has the value "a=b".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) throw Exception(QStringLiteral("%1:%2: linha sem \"=\"").arg(path).arg(n + 1));
    out.last().second.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
  }
  return out;
}

// The first matching key wins, in any case. The default stands in only for a missing key: a line
// "tipo =" gives empty text, not the default.
QString valueOf(const Section& s, const QString& key, const QString& def = QString()) {
  for (const auto& [k, v] : s)
    if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
  return def;
}

QByteArray readTemplate(const QString& path) {
  const QByteArray xml = readFile(path);
  try {
    // The parsed result is dropped; reading serves to reject a broken template here, with its path
    // in the message, before it is stored. The bytes are returned unchanged.
    ReportTemplate::read(xml);
  } catch (const Exception& e) {
    throw Exception(path + QStringLiteral(": ") + e.message());
  }
  return xml;
}

QStringList subfolders(const QString& dir) {
  QStringList out;
  const QDir d(dir);
  // Sorted by name, so the load order doesn't depend on the file system.
  for (const QString& n : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) out << d.filePath(n);
  return out;
}
}  // namespace

Definition readDefinition(const QString& folder) {
  Definition d;
  d.folder = folder;
  const auto row = readKeyFile(folder + QStringLiteral("/relatorio.ini"));
  // The keys of relatorio.ini stand above any header, in the nameless section; keys under a header
  // would not be seen.
  const Section& r = row.first().second;
  bool ok = false;
  d.id = valueOf(r, QStringLiteral("id")).toInt(&ok);
  // The id is the key by which a later load recognizes the definition, so a missing, non-numeric
  // or non-positive one stops the reading.
  if (!ok || d.id <= 0) throw Exception(folder + QStringLiteral("/relatorio.ini: id inválido"));
  d.local = valueOf(r, QStringLiteral("local"));
  d.grupo = valueOf(r, QStringLiteral("grupo"));
  d.ordem = valueOf(r, QStringLiteral("ordem"), QStringLiteral("0")).toInt();
  d.titulo = valueOf(r, QStringLiteral("titulo"));
  d.descricao = valueOf(r, QStringLiteral("descricao"));
  d.exibir = valueOf(r, QStringLiteral("exibir"), QStringLiteral("SIM"));
  d.editavel = valueOf(r, QStringLiteral("editavel"), QStringLiteral("NÃO"));
  d.tipo = valueOf(r, QStringLiteral("tipo"), QStringLiteral("MISTO"));
  d.layout = valueOf(r, QStringLiteral("layout"), QStringLiteral("Personalizado"));

  d.perguntas = ReportDefinition::newPerguntas();
  const QString questions = folder + QStringLiteral("/perguntas.ini");
  // The file is optional: without it the question table stays empty.
  if (QFile::exists(questions)) {
    for (const auto& [name, s] : readKeyFile(questions)) {
      // The nameless section is present in every key file, here usually empty, and is no question.
      if (name.isEmpty()) continue;
      static const QRegularExpression prm(QStringLiteral("^PRM(\\d+)$"));
      const auto m = prm.match(name);
      if (!m.hasMatch()) throw Exception(questions + QStringLiteral(": seção ") + name + QStringLiteral(" não é PRMnnn"));
      const int i = d.perguntas.appendRow();
      // The digits are stored as a number, so [PRM012] becomes id 12.
      d.perguntas.setValue(i, QStringLiteral("id"), m.captured(1).toInt());
      d.perguntas.setValue(i, QStringLiteral("descricao"), valueOf(s, QStringLiteral("descricao")));
      d.perguntas.setValue(i, QStringLiteral("tipo"), valueOf(s, QStringLiteral("tipo"), QStringLiteral("Texto")));
      d.perguntas.setValue(i, QStringLiteral("mascara"), valueOf(s, QStringLiteral("mascara")));
      d.perguntas.setValue(i, QStringLiteral("tamanho"), valueOf(s, QStringLiteral("tamanho"), QStringLiteral("0")).toInt());
      d.perguntas.setValue(i, QStringLiteral("default"), valueOf(s, QStringLiteral("default")));
      d.perguntas.setValue(i, QStringLiteral("opcoes"), valueOf(s, QStringLiteral("opcoes")));
      d.perguntas.setValue(i, QStringLiteral("valor"), QString());
    }
  }

  d.tabelas = ReportDefinition::newTabelas();
  const QDir data(folder + QStringLiteral("/dados"));
  // Data sets are added in file name order, so a number at the start of the names fixes their
  // order.
  for (const QString& n : data.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    const QString path = data.filePath(n);
    const QString text = QString::fromUtf8(readFile(path));
    // Header comments name the data set; the rest is its SQL as stored.
    QString titulo, tabela;
    QStringList body;
    bool header = true;
    for (QString line : text.split(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      static const QRegularExpression meta(QStringLiteral("^--\\s*(titulo|tabela)\\s*:\\s*(.*)$"));
      // Header lines are looked for only at the top. The first other line, even a blank one, ends
      // the header, and a later "-- titulo:" stays in the SQL as an ordinary comment.
      const auto m = header ? meta.match(line) : QRegularExpressionMatch();
      if (header && m.hasMatch()) {
        (m.captured(1) == QLatin1String("titulo") ? titulo : tabela) = m.captured(2).trimmed();
        continue;
      }
      header = false;
      body << line;
    }
    while (!body.isEmpty() && body.last().trimmed().isEmpty()) body.removeLast();
    if (titulo.isEmpty()) throw Exception(path + QStringLiteral(": falta \"-- titulo:\""));
    const int i = d.tabelas.appendRow();
    d.tabelas.setValue(i, QStringLiteral("tabela"), tabela);
    d.tabelas.setValue(i, QStringLiteral("titulo"), titulo);
    // Lines are joined with a bare carriage return, whatever line ends the file has.
    d.tabelas.setValue(i, QStringLiteral("sql"), body.join(QLatin1Char('\r')));
    d.tabelas.setValue(i, QStringLiteral("gerar_sql"), false);
  }
  d.report = readTemplate(folder + QStringLiteral("/modelo.xml"));
  return d;
}

Model readModel(const QString& folder) {
  Model m;
  m.folder = folder;
  const auto row = readKeyFile(folder + QStringLiteral("/modelo.ini"));
  m.titulo = valueOf(row.first().second, QStringLiteral("titulo"));
  if (m.titulo.isEmpty()) throw Exception(folder + QStringLiteral("/modelo.ini: falta o título"));
  m.report = readTemplate(folder + QStringLiteral("/modelo.xml"));
  return m;
}

QStringList definitionFolders(const QString& sourceRoot) {
  QStringList out;
  // Subsystems come in the schema's order and folders by name within each. A folder without
  // relatorio.ini is passed over, as happens to "modelos", which lies beside the definitions.
  for (const QString& sub : SchemaLoader::subsystemOrder())
    for (const QString& f : subfolders(sourceRoot + QLatin1Char('/') + sub + QLatin1Char('/') + kFolder))
      if (QFile::exists(f + QStringLiteral("/relatorio.ini"))) out << f;
  return out;
}

QStringList modelFolders(const QString& sourceRoot) {
  QStringList out;
  for (const QString& sub : SchemaLoader::subsystemOrder())
    for (const QString& f : subfolders(sourceRoot + QLatin1Char('/') + sub + QLatin1Char('/') + kFolder + QStringLiteral("/modelos")))
      if (QFile::exists(f + QStringLiteral("/modelo.ini"))) out << f;
  return out;
}

Loaded load(DbConnection& db, const QString& sourceRoot) {
  Loaded n;
  // Read everything first, so that a broken file loads nothing.
  QList<Definition> defs;
  for (const QString& f : definitionFolders(sourceRoot)) defs << readDefinition(f);
  QList<Model> models;
  for (const QString& f : modelFolders(sourceRoot)) models << readModel(f);

  for (const Model& m : models) {
    TQryCONSULTA q(&db);
    q.setSQL(QStringLiteral("select id from sistema_relatorios_modelo where titulo = :t"));
    q.setParam(QStringLiteral("t"), m.titulo);
    q.open();
    // An existing title is skipped without comparing the template, so a changed file doesn't
    // replace the stored one. Of two folders with the same title, only the first is inserted.
    if (!q.isEmpty()) continue;
    TQrySCRIPT s(&db);
    s.setSQL(QStringLiteral("insert into sistema_relatorios_modelo (titulo, xmlreport) values (:t, :x)"));
    s.setParam(QStringLiteral("t"), m.titulo);
    s.setParam(QStringLiteral("x"), ReportBlob::compress(m.report));
    s.execute();
    ++n.models;
  }
  for (const Definition& d : defs) {
    TQryCONSULTA q(&db);
    q.setSQL(QStringLiteral("select id from sistema_relatorios where id = :id"));
    q.setParam(QStringLiteral("id"), d.id);
    q.open();
    // The same rule by id: a stored definition keeps its contents, even if its files have changed
    // since.
    if (!q.isEmpty()) continue;
    TQrySCRIPT s(&db);
    s.setSQL(QStringLiteral(
        "insert into sistema_relatorios (id, local, grupo, ordem, titulo, descricao, origem, exibir, editavel, tipo,"
        " layout, imagem, xmlDB, xmlPergunta, xmlReport) values (:id, :local, :grupo, :ordem, :titulo, :descricao,"
        " 'Sistema', :exibir, :editavel, :tipo, :layout, null, :db, :pergunta, :report)"));
    s.setParam(QStringLiteral("id"), d.id);
    s.setParam(QStringLiteral("local"), d.local);
    s.setParam(QStringLiteral("grupo"), d.grupo);
    s.setParam(QStringLiteral("ordem"), d.ordem);
    s.setParam(QStringLiteral("titulo"), d.titulo);
    s.setParam(QStringLiteral("descricao"), d.descricao);
    s.setParam(QStringLiteral("exibir"), d.exibir);
    s.setParam(QStringLiteral("editavel"), d.editavel);
    s.setParam(QStringLiteral("tipo"), d.tipo);
    s.setParam(QStringLiteral("layout"), d.layout);
    // The data sets and questions are written out from their tables first, then compressed like
    // the template.
    s.setParam(QStringLiteral("db"), ReportBlob::compress(d.tabelas.write()));
    s.setParam(QStringLiteral("pergunta"), ReportBlob::compress(d.perguntas.write()));
    s.setParam(QStringLiteral("report"), ReportBlob::compress(d.report));
    s.execute();
    // Counts inserted rows only, so a run that finds everything in place returns zeros.
    ++n.definitions;
  }
  return n;
}
}  // namespace ReportSeeds
