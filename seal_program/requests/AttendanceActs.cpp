/*
 * Loads the acts of an attendance, groups the chosen ones into seal images and puts those images
 * with a fee image into the attendance's folder. PlanSealImages decides which seals share an
 * image, and both the drawing and the printing record follow that plan. GenerateImages checks
 * everything first, writes the new files into a temporary folder, records the seals as printed,
 * and then swaps the old files for the new. That order matters: a failure before the swap leaves
 * the earlier images in place.
 */
#include "seal_program/requests/AttendanceActs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"
#include "seal_program/entity/ContainerFactory.h"
#include "seal_program/images/SelosCustasBMP.h"
#include "seal_program/images/SelosImageBMP.h"
#include "seal_program/model/Selos.h"

namespace SealProgram {

namespace {
// Null amounts from the database count as zero, so one empty column does not spoil the sums.
Money m(const std::optional<Money>& v) { return v.value_or(Money()); }

// The types whose seals are printed as seal images.
bool PrintsSeal(int tipo) { return tipo == 1 || (tipo >= 4 && tipo <= 13) || tipo == 15; }
}  // namespace

std::vector<ActRow> LoadActRows(int atendimentoId, const QDate& today) {
  // Every act: the dialog, the images and "Finalizar" work on the whole attendance.
  const std::vector<std::unique_ptr<Tcaixa_mov_itens>> lines = TContainerFactory::caixa_mov_itens()->FindEvery(
      QStringLiteral("caixa_mov_itens.indice = :indice"), {{QStringLiteral("indice"), atendimentoId}},
      QStringLiteral("caixa_mov_itens.id"));
  std::vector<ActRow> rows;
  rows.reserve(lines.size());
  for (const auto& l : lines) {
    ActRow r;
    r.id = l->id.value_or(0);
    r.codigo = l->ato_codigo.value_or(0);
    r.qtde_auxiliar = l->ato_qtde_auxiliar.value_or(0);
    r.ato_valor_doc = m(l->ato_valor_doc);
    r.emolumento = m(l->valor_emolumento);
    r.fermoju = m(l->valor_fermoju);
    r.selo = m(l->valor_ferc);
    r.faadep = m(l->valor_faadep);
    r.frmmp = m(l->valor_frmmp);
    r.iss = m(l->valor_iss);
    // The total is what remains after the dlegal_ amounts are taken off; the separate fee fields
    // above keep the full amounts, so they can add up to more than valorTotal.
    r.valorTotal = r.emolumento + r.fermoju + r.selo + r.faadep + r.frmmp + r.iss - m(l->dlegal_emolumento) -
                   m(l->dlegal_fermoju) - m(l->dlegal_ferc) - m(l->dlegal_faadep) - m(l->dlegal_frmmp) -
                   m(l->dlegal_iss);
    const QDate d = l->execucao_data ? l->execucao_data->date() : QDate();
    // An act without a usable date, or with one before 1900, gets the date passed in as today.
    r.ato_data = d.isValid() && d >= QDate(1900, 1, 1) ? d : today;
    r.ato_selo_tipo = l->caixa_selos_estoque.Tipo();
    r.ato_selo_numero = l->sd_selo_serie.value_or(QString());
    rows.push_back(r);
  }
  return rows;
}

int SealTypeOfAct(int codigo, const QDate& day) {
  // The act's row must be in force on that day; SQL's between includes both the first and the last
  // date.
  const TPage<Tcaixa_atos> atos = TContainerFactory::caixa_atos()->FindWhere(
      QStringLiteral("caixa_atos.codigo = :codigo and :hoje between caixa_atos.data_inicial and caixa_atos.data_final"),
      {{QStringLiteral("codigo"), codigo}, {QStringLiteral("hoje"), day}});
  if (atos.rows.empty())
    throw Exception(QStringLiteral("O ato %1 não tem tabela de emolumentos em vigor em %2.")
                        .arg(codigo, 6, 10, QLatin1Char('0'))
                        .arg(day.toString(QStringLiteral("dd/MM/yyyy"))));
  // If several rows are in force, the first one returned decides; an empty type gives 0.
  return atos.rows.front()->selo.value_or(0);
}

// Builds a quoted list such as 'AAA000000-A1A1','AAA000001-B2B2' from the rows of that type,
// ticked or not. It is empty when no row has the type.
QString SelosJaSelecionados(const std::vector<ActRow>& rows, int tipo) {
  QStringList out;
  for (const ActRow& r : rows)
    if (r.ato_selo_tipo == tipo) out << QLatin1Char('\'') + r.ato_selo_numero + QLatin1Char('\'');
  return out.join(QLatin1Char(','));
}

// Walks the ticked rows in order and starts a new image when the type changes or four seals are
// gathered. Six type 5 acts in a row give one image of four and one of two. The rows are not
// sorted, so types 5, 1, 5 give three images.
std::vector<SealImagePlan> PlanSealImages(const std::vector<ActRow>& rows) {
  std::vector<SealImagePlan> out;
  int t = 0;
  QStringList l;
  QList<int> ids;
  auto write = [&] {
    // With nothing gathered there is no entry, so write can be called freely, and a plan entry has
    // at least one seal.
    if (!l.isEmpty()) out.push_back({t, l, ids});
    l.clear();
    ids.clear();
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const ActRow& r = rows[i];
    // A row that is not ticked does not break a group: ticked acts of the same type around it
    // still share an image.
    if (!r.checked) continue;
    if (r.ato_selo_tipo != t) {
      // Must run before t changes, because the seals gathered so far belong to the old type.
      write();
      t = r.ato_selo_tipo;
    }
    if (PrintsSeal(t) && !r.ato_selo_numero.isEmpty()) {
      l << r.ato_selo_numero;
      // Added together with the seal, so that lines and selos stay the same length;
      // RecordPrintedSeals pairs them by index.
      ids << r.id;
    }
    // Type 4 gets one image per seal.
    if (i + 1 == rows.size() || l.size() == 4 || t == 4) write();
  }
  // Needed when the last row is not ticked: the loop skips it before its own end test, and the
  // group gathered so far would be lost.
  write();
  return out;
}

QString AttendanceFolder(const QString& chosen, const QString& atendimento) {
  return QDir(chosen).filePath(atendimento);
}

// Adds the ticked rows only, with full fees rather than valorTotal. Codes are padded to six
// digits, so 123 appears as 000123.
std::unique_ptr<TSelosCustasBMP> FeeImage(const QString& atendimento, const std::vector<ActRow>& rows) {
  auto custas = TSelosCustasBMP::New();
  custas->SetAtendimento(atendimento);
  for (const ActRow& r : rows)
    if (r.checked)
      custas->Add(QStringLiteral("%1").arg(r.codigo, 6, 10, QLatin1Char('0')), r.ato_valor_doc, r.emolumento, r.fermoju,
                  r.selo, r.faadep, r.frmmp, r.iss);
  return custas;
}

// Recognises the names that TSelosImageBMP::FileName and the fee image produce, and no others, so
// that files of other origin stay untouched in the folder. A change to those names must be made
// here too, or old images are no longer replaced.
bool IsProgramImage(const QString& fileName) {
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral("[0-9]{2}-[A-Z]{3}[0-9]{6}-[A-Z0-9]{4}(-[A-Z]{3}[0-9]{6}-[A-Z0-9]{4})?\\.BMP|Custas\\.BMP")));
  return form.match(fileName).hasMatch();
}

void RecordPrintedSeals(DbConnection& db, const std::vector<SealImagePlan>& plan, const QString& usuario) {
  QStringList ids, values;
  for (const SealImagePlan& p : plan)
    for (int i = 0; i < p.selos.size(); ++i) ids << QString::number(p.lines.value(i));
  // Without seals the SQL would have an empty list in its brackets, which is a syntax error.
  if (ids.isEmpty()) return;
  WriteRetry::run(db, [&] {
    // Reads the seals afresh, since the rows in memory may be old by now. "for update" asks for
    // row locks, taken in id order so that two runs are less likely to deadlock.
    const DbResult now = db.query(QStringLiteral("select id, ifnull(sd_selo_serie, '') from caixa_mov_itens where id in (%1)"
                                                 " order by id for update")
                                      .arg(ids.join(QLatin1Char(','))));
    QHash<int, QString> current;
    for (int i = 0; i < now.rowCount(); ++i) current.insert(now.text(i, 0).toInt(), now.text(i, 1));
    // Cleared on each pass, so a repeated run of this lambda does not add the same rows twice.
    values.clear();
    for (const SealImagePlan& p : plan) {
      for (int i = 0; i < p.selos.size(); ++i) {
        const int line = p.lines.value(i);
        // A line that has been deleted is not in the hash and gives an empty text, so it fails
        // here as well as one with another seal.
        if (current.value(line) != p.selos[i])
          throw Exception(QStringLiteral("O selo %1 não está mais no seu ato: feche e abra de novo os atos do atendimento "
                                         "antes de gerar as imagens.")
                              .arg(p.selos[i]));
        // The two texts go into one arg call, so a percent sign in the user name is not taken for
        // a placeholder.
        values << QStringLiteral("(%1, %2, now(), %3)").arg(line).arg(db.quote(p.selos[i]), db.quote(usuario.left(40)));
      }
    }
    // With "insert ignore" a row that clashes with a unique key is skipped instead of failing the
    // whole statement.
    db.exec(QStringLiteral("insert ignore into db_selos_impressos (caixa_mov_itens_id, selo, impresso, usuario) values ") +
            values.join(QLatin1Char(',')));
  });
}

namespace {
// Moves the files by name from one folder to another; the names moved so far
// when one fails (the rest stay where they were).
QStringList moveFiles(const QStringList& names, const QDir& from, const QDir& to, bool* ok) {
  QStringList moved;
  *ok = true;
  for (const QString& n : names) {
    // QFile::rename does not overwrite: it fails if the target name exists. That is why the
    // earlier images have to be moved away first.
    if (!QFile::rename(from.filePath(n), to.filePath(n))) {
      *ok = false;
      break;
    }
    moved << n;
  }
  return moved;
}
}  // namespace

QStringList GenerateImages(DbConnection& db, const QString& chosenFolder, const QString& atendimento,
                           const std::vector<ActRow>& rows, const QString& usuario) {
  // Only ticked acts with a printable seal are in the plan. It may be empty, in which case the fee
  // image alone is made.
  const std::vector<SealImagePlan> plan = PlanSealImages(rows);
  for (const SealImagePlan& p : plan)
    for (const QString& s : p.selos)
      if (!SeloTexto::IsValid(s))
        throw Exception(QStringLiteral("O selo \"%1\" não tem a forma de um selo digital (AAA000000-A1A1): "
                                       "nenhuma imagem foi gerada.")
                            .arg(s));
  // The desk numbers an attendance only when asked ("Nº", "Gerar Atend.") or
  // when it is paid; the images go to the folder of that number.
  if (atendimento.trimmed().isEmpty())
    throw Exception(QStringLiteral("O atendimento ainda não tem número: dê-lhe um no caixa (\"Gerar Atend.\" na "
                                   "busca) antes de gerar as imagens."));
  // The number names a folder: it must stay one folder inside the chosen one.
  const bool plainName = !atendimento.isEmpty() && !atendimento.contains(QLatin1Char('/')) &&
                         !atendimento.contains(QLatin1Char('\\')) && atendimento != QLatin1String(".") &&
                         atendimento != QLatin1String("..");
  const QString folder = AttendanceFolder(chosenFolder, atendimento);
  const QString cannot = QStringLiteral("Não foi possível criar os arquivos neste diretório.");
  // The name is tested first and the conditions stop at the first failure, so no folder is created
  // for a name with a slash or for "..".
  if (!plainName || !QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) throw Exception(cannot);
  // The new set is written beside the old one first; a failure there leaves
  // the folder as it was.
  QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".gerando-XXXXXX")));
  // The temporary folder is removed with its contents when this function ends, by an exception
  // too. Being inside the target folder, it also lets files be moved by a plain rename.
  if (!staging.isValid()) throw Exception(cannot);
  QStringList names;
  for (const SealImagePlan& p : plan) {
    auto image = TSelosImageBMP::New();
    image->SetTipo(p.tipo);
    for (const QString& s : p.selos) image->AddSelo(s);
    // Only the bare name is kept, because the same file is later addressed in both the temporary
    // and the final folder.
    names << QFileInfo(image->SaveToPath(staging.path())).fileName();
  }
  names << QFileInfo(FeeImage(atendimento, rows)->SaveToPath(staging.path())).fileName();
  // Two images of one type with the same first and last seal write the same file. Listed twice,
  // its second move would fail because the file has already gone.
  names.removeDuplicates();
  // Printed from now on, even if the swap below fails: a seal kept with its
  // act is safe, one handed to another act while on paper is not.
  RecordPrintedSeals(db, plan, usuario);

  // The earlier set aside, the new one in: either is whole in the folder.
  const QDir target(folder);
  QStringList earlier;
  // Taken before the new files arrive, so the list holds the earlier run's images only. Hidden
  // temporary folders are not in it, as only files are asked for.
  for (const QString& n : target.entryList(QDir::Files))
    if (IsProgramImage(n)) earlier << n;
  QTemporaryDir aside(target.filePath(QStringLiteral(".anterior-XXXXXX")));
  if (!aside.isValid()) throw Exception(cannot);
  bool ok = false;
  const QStringList setAside = moveFiles(earlier, target, QDir(aside.path()), &ok);
  QStringList placed;
  // Runs only when all earlier files were moved, as a leftover of the same name would block its
  // replacement.
  if (ok) placed = moveFiles(names, QDir(staging.path()), target, &ok);
  if (!ok) {
    bool back = false;
    // The new files leave first to free their names; only then can the earlier ones be moved back
    // under the same names.
    moveFiles(placed, target, QDir(staging.path()), &back);
    moveFiles(setAside, QDir(aside.path()), target, &back);
    throw Exception(QStringLiteral("Não foi possível trocar as imagens anteriores do atendimento em %1: "
                                   "as imagens anteriores foram mantidas.")
                        .arg(folder));
  }
  // Seal images come first, in plan order, and the fee image last. The earlier images disappear
  // with their temporary folder on return.
  QStringList files;
  for (const QString& n : names) files << target.filePath(n);
  return files;
}

}  // namespace SealProgram
