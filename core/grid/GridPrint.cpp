/*
 * Turns the visible columns and the records of a dataset into a listing, as an HTML page or as
 * semicolon-separated text, and puts it on disk and on screen. Both builders take their columns
 * from visibleColumns, walk the dataset with its controls disabled and return plain lines.
 * writeFile encodes such lines and replaces the target file in one step, outputFolder supplies a
 * per-user folder on Unix, and openFile shows the result. The print font is read from and written
 * to an ini section separately; htmlLines gets only a family and a size from its caller.
 */
#include "core/grid/GridPrint.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

#include "core/dataset/DisplayFormat.h"
#include "core/dataset/TClientDataSet.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/IniFile.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace GridPrint {

namespace {
const QString kSection = QStringLiteral("IMRESSÃO");
const QString kYes = QStringLiteral("SIM");

const char* const kMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                               "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// The ampersand must go first: replaced last, it would turn the "&lt;" made from "<" into
// "&amp;lt;".
QString html(QString t) {
  t.replace(u'&', QStringLiteral("&amp;"));
  t.replace(u'<', QStringLiteral("&lt;"));
  t.replace(u'>', QStringLiteral("&gt;"));
  t.replace(u'"', QStringLiteral("&quot;"));
  return t;
}

// A printed column with its running total. It points into the caller's column list and dataset, so
// it must not outlive either. field is null when the dataset has no field of that name; the title
// then comes from the grid column and the cells stay empty.
struct Col {
  const TColumn* column;
  TDataField* field;
  int share;
  bool numeric;
  double total = 0;
  QString title() const { return field ? field->displayName() : column->title; }
  QString cell() const { return field ? field->displayText() : QString(); }
};

std::vector<Col> visibleColumns(const QList<TColumn>& columns, TClientDataSet& ds) {
  std::vector<Col> out;
  int sum = 0;
  for (const TColumn& c : columns)
    if (c.visible) sum += c.width;
  for (const TColumn& c : columns) {
    if (!c.visible) continue;
    TDataField* f = ds.findField(c.fieldName);
    // Percentage of the visible width, cut to a whole number so the shares never add up to more
    // than 100: three columns of width 100 get 33 each, 99 in all. A zero sum skips the division.
    const int share = sum > 0 ? int(std::trunc(c.width * (100.0 / sum))) : 0;
    // numeric implies a field that is not null; htmlLines relies on this when it uses c.field
    // unchecked.
    out.push_back({&c, f, share, f && isNumeric(*f)});
  }
  return out;
}

// Pads to six digits, so 42 gives "000042"; longer counts are not cut.
QString count(const TClientDataSet& ds) { return QStringLiteral("%1").arg(ds.recordCount(), 6, 10, QLatin1Char('0')); }

const QString kTable = QStringLiteral(
    "<table class=\"style2\" width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
    "bordercolor=\"#000000\" bgcolor=\"#FFFFFF\">");
}  // namespace

Font readFont(const IniFile& ini) {
  Font f;
  f.name = ini.readString(kSection, QStringLiteral("NAME"), QStringLiteral("ARIAL"));
  f.size = ini.readInteger(kSection, QStringLiteral("SIZE"), 11);
  f.color = ini.readInteger(kSection, QStringLiteral("COLO"), -1);
  // Only the exact text "SIM" switches a style on; a missing entry reads as off.
  f.bold = ini.readString(kSection, QStringLiteral("BOLD"), QString()) == kYes;
  // "SUBL" holds italic and "ITAL" underline; existing files rely on it.
  f.italic = ini.readString(kSection, QStringLiteral("SUBL"), QString()) == kYes;
  f.underline = ini.readString(kSection, QStringLiteral("ITAL"), QString()) == kYes;
  return f;
}

bool writeFont(IniFile& ini, const Font& f) {
  const QString no = QStringLiteral("NÃO");
  bool ok = ini.writeString(kSection, QStringLiteral("NAME"), f.name);
  // The write stands left of the && so that it still runs after an earlier one failed; the result
  // is true only if all succeeded.
  ok = ini.writeInteger(kSection, QStringLiteral("SIZE"), f.size) && ok;
  ok = ini.writeInteger(kSection, QStringLiteral("COLO"), f.color) && ok;
  ok = ini.writeString(kSection, QStringLiteral("BOLD"), f.bold ? kYes : no) && ok;
  ok = ini.writeString(kSection, QStringLiteral("SUBL"), f.italic ? kYes : no) && ok;
  ok = ini.writeString(kSection, QStringLiteral("ITAL"), f.underline ? kYes : no) && ok;
  return ok;
}

// Decides which columns htmlLines aligns right and adds up; every other type prints as plain text
// with no total.
bool isNumeric(const TDataField& field) {
  switch (field.dataType()) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::ShortInt:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
      return true;
    default:
      return false;
  }
}

// Builds a heading table, then a data table with titles, records and a row of totals. now must be
// valid, because its month minus one indexes kMonths. A time in March gives a stamp like "14:05:09
// 07/MARÇO/2024".
QStringList htmlLines(const QList<TColumn>& columns, TClientDataSet& ds, const QString& title,
                      const QString& filter, const QString& fontFamily, int fontSize, const QDateTime& now) {
  std::vector<Col> cols = visibleColumns(columns, ds);
  const QString stamp = (now.toString(QStringLiteral("hh:mm:ss dd/")) + QString::fromUtf8(kMonths[now.date().month() - 1]) +
                         now.toString(QStringLiteral("/yyyy")))
                            .toUpper();
  QStringList l;
  l << QStringLiteral("<style type=\"text/css\"> <!--")
    << QStringLiteral(".style2 { font-family: %1; font-size: %2px;}").arg(fontFamily, QString::number(fontSize))
    << QStringLiteral("--></style>") << kTable << QStringLiteral("  <tr>")
    << QStringLiteral("    <td width=\"50%\">") + html(title) + QStringLiteral("</td>")
    << QStringLiteral("    <td width=\"50%\"><div align=\"right\">") + stamp + QStringLiteral("</div></td>")
    << QStringLiteral("  </tr>") << QStringLiteral("  <tr>")
    << QStringLiteral("    <td width=\"50%\" >") + html(filter) + QStringLiteral("</td>")
    << QStringLiteral("    <td width=\"50%\" ><div align=\"right\">QUANTIDADE DE REGISTRO(S): ") + count(ds) +
           QStringLiteral("</div></td>")
    << QStringLiteral("  </tr>") << QStringLiteral("</table>") << QStringLiteral("<br>") << kTable;

  l << QStringLiteral("  <tr>");
  for (const Col& c : cols)
    l << QStringLiteral("    <td width=\"%1%\" ><strong>").arg(c.share) + html(c.title()) +
             QStringLiteral("</strong></td>");
  l << QStringLiteral("  </tr>");

  ds.disableControls();
  try {
    for (ds.first(); !ds.eof(); ds.next()) {
      // Odd record numbers get white and even ones grey, so the first record is white.
      l << (ds.recNo() % 2 == 1 ? QStringLiteral("  <tr bgcolor=\"#FFFFFF\">") : QStringLiteral("  <tr bgcolor=\"#CCCCCC\">"));
      for (Col& c : cols) {
        if (c.numeric) {
          l << QStringLiteral("<td width=\"%1%\" ><div align=\"right\">").arg(c.share) + html(c.cell()) +
                   QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;</div></td>");
          // Adds the field's value, not the displayed text, so rounding in the display format does
          // not build up in the total. Nulls count as zero.
          c.total += c.field->isNull() ? 0.0 : c.field->asFloat();
        } else {
          l << QStringLiteral("<td width=\"%1%\" >").arg(c.share) + html(c.cell()) + QStringLiteral("</td>");
        }
      }
      l << QStringLiteral("  </tr>");
    }
  } catch (...) {
    // The controls must be enabled again on this path too, or the grid would stay frozen after an
    // exception.
    ds.enableControls();
    throw;
  }
  ds.enableControls();

  // The totals row is written even without records, when each numeric column shows its formatted
  // zero.
  l << QStringLiteral("  <tr>");
  for (const Col& c : cols) {
    l << QStringLiteral("    <td width=\"%1%\" ><div align=\"right\">").arg(c.share);
    if (c.numeric)
      l << QStringLiteral("  <strong>") + html(DisplayFormat::formatFloat(c.field->DisplayFormat, c.total)) +
               QStringLiteral("</strong>");
    else
      l << QStringLiteral("&nbsp;");
    l << QStringLiteral("</div></td>");
  }
  l << QStringLiteral("  </tr>") << QStringLiteral("</table>");
  return l;
}

// Five heading lines, two of them blank, come before the column titles. Every title and cell is
// followed by a semicolon, the last one included: A and B give "A;B;". Numeric columns get no
// totals here.
QStringList csvLines(const QList<TColumn>& columns, TClientDataSet& ds, const QString& title, const QString& filter) {
  const std::vector<Col> cols = visibleColumns(columns, ds);
  QStringList l;
  l << title << filter << QString() << QStringLiteral("QUANTIDADE DE REGISTRO(S): ") + count(ds) << QString();
  QString titles;
  for (const Col& c : cols) titles += c.title() + u';';
  l << titles;
  ds.disableControls();
  try {
    for (ds.first(); !ds.eof(); ds.next()) {
      QString line;
      for (const Col& c : cols) line += c.cell() + u';';
      l << line;
    }
  } catch (...) {
    ds.enableControls();
    throw;
  }
  ds.enableControls();
  return l;
}

// Each line ends in CR LF, the last one too.
QByteArray encodeLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) {
    out += Cp1252::encode(line);
    out += "\r\n";
  }
  return out;
}

QString outputFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  if (base.isEmpty()) base = QDir::tempPath();
#ifdef Q_OS_UNIX
  // The user id in the name keeps users who share one temp folder apart.
  const QString dir = base + QStringLiteral("/ledrano-%1").arg(::getuid());
  const QByteArray path = QFile::encodeName(dir);
  // The mode is given at creation, so the folder is never open to others even briefly. An existing
  // folder is accepted here and checked below, where any group or other permission is refused:
  // 0755 & 077 leaves 055, 0700 leaves 0.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    throw Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(dir));
  struct stat st {};
  // Another user's folder or a link in its place would receive our listings.
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    throw Exception(QStringLiteral("A pasta %1 não pertence ao usuário.").arg(dir));
  return dir + u'/';
#else
  const QString dir = base + QStringLiteral("/ledrano");
  if (!QDir().mkpath(dir)) throw Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(dir));
  return dir + u'/';
#endif
}

// Returns the full path, or throws with the path and the error text.
QString writeFile(const QString& folder, const QString& fileName, const QStringList& lines) {
  const QString path = QDir(folder).filePath(fileName);
  QSaveFile f(path);
  // QSaveFile writes to a temporary file and renames it on commit. Without the fallback, open
  // fails where that file cannot be created instead of overwriting the target directly, so a
  // failed write leaves the previous listing intact.
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly)) throw Exception(QStringLiteral("%1: %2").arg(path, f.errorString()));
  const QByteArray bytes = encodeLines(lines);
  // A short write skips the commit, and the temporary file is dropped when f is destroyed.
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw Exception(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return path;
}

namespace {
// A local static is built on first use, so setOpener works even during another unit's static
// initialisation.
Opener& opener() {
  static Opener o;
  return o;
}
}  // namespace

// Replaces the desktop's way of opening files for the whole process; an empty Opener restores it.
void setOpener(Opener o) { opener() = std::move(o); }

void openFile(const QString& path) {
  if (opener()) {
    opener()(path);
    return;
  }
  // Without a program for the file type nothing opens and nothing is said.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace GridPrint
