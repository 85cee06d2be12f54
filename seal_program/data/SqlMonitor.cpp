/*
 * Writes each statement handed to Command, with its parameter values, as readable text at the end
 * of monitor.txt. The constructor prepares the folder and an empty file, and Command then appends
 * what Entry builds. Entry takes the parameter names from the SQL itself and looks their values up
 * in the hash. A single classification, typeOf, decides both how a value is formatted and which
 * type label follows it. Failing to create the folder, open the file or write to it throws
 * Exception.
 */
#include "seal_program/data/SqlMonitor.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

#include "core/db/DbResult.h"
#include "core/db/SqlParams.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"

namespace SealProgram {

namespace {
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Matches anywhere in the name and in any letter case, so "SenhaAtual" and "user_password" both
// count.
bool namesAPassword(const QString& name) {
  const QString n = name.toLower();
  return n.contains(QLatin1String("senha")) || n.contains(QLatin1String("pass"));
}

// An invalid QVariant has UnknownType and becomes Null, while a null value that still has a type
// keeps it: a null int is logged as NULL (Integer).
DbType typeOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool: return DbType::Bit;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return DbType::Integer;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return DbType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return DbType::Float;
    case QMetaType::QDate: return DbType::Date;
    case QMetaType::QTime: return DbType::Time;
    case QMetaType::QDateTime: return DbType::DateTime;
    case QMetaType::QByteArray: return DbType::Blob;
    case QMetaType::QString: return DbType::String;
    case QMetaType::UnknownType: return DbType::Null;
    default: break;
  }
  // Money is not a built-in Qt type, so its type id is not a constant that could be a case label;
  // it is compared here instead.
  if (v.metaType() == QMetaType::fromType<Money>()) return DbType::Decimal;
  return DbType::String;
}

QString valueText(const QVariant& v) {
  // The program's locale is always Brazilian Portuguese, whatever the machine's.
  const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
  switch (typeOf(v)) {
    case DbType::DateTime:
      // The time is formatted separately so that seconds are shown: 5 March 2024, 14:07:09 gives
      // "05/03/2024 14:07:09".
      return pt.toString(v.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ') +
             v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    case DbType::Date: return pt.toString(v.toDate(), QLocale::ShortFormat);
    case DbType::Decimal: return v.value<Money>().toDecimalText(4);
    case DbType::Bit: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Two hex digits per byte, so the bytes 10 and 255 give "0AFF".
    case DbType::Blob: return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default: return v.toString();
  }
}
}  // namespace

TSqlMonitor::TSqlMonitor(const QString& folder) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral(".")))
    throw Exception(QStringLiteral("Não foi possível criar a pasta do registro de SQL: ") + folder);
  // On a folder the execute right is the right to enter it; without it the owner could not open
  // the file below.
  QFile::setPermissions(dir.absolutePath(), kOwnerOnly | QFile::ExeOwner);
  file_.setFileName(dir.absoluteFilePath(QStringLiteral("monitor.txt")));
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    throw Exception(QStringLiteral("Não foi possível gravar o registro de SQL %1: %2")
                        .arg(file_.fileName(), file_.errorString()));
  // Set after opening because a new file does not exist before; a file left by an earlier run gets
  // the same rights.
  file_.setPermissions(kOwnerOnly);
}

QString TSqlMonitor::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString TSqlMonitor::TypeName(const QVariant& value) {
  switch (typeOf(value)) {
    case DbType::String: return QStringLiteral("String");
    case DbType::Memo: return QStringLiteral("Memo");
    case DbType::Integer: return QStringLiteral("Integer");
    case DbType::LargeInt: return QStringLiteral("LargeInt");
    case DbType::Float: return QStringLiteral("Float");
    case DbType::Decimal: return QStringLiteral("Decimal");
    case DbType::Date: return QStringLiteral("Date");
    case DbType::Time: return QStringLiteral("Time");
    case DbType::DateTime: return QStringLiteral("DateTime");
    case DbType::Blob: return QStringLiteral("Blob");
    case DbType::Bit: return QStringLiteral("Bit");
    case DbType::Null: return QStringLiteral("Null");
  }
  return QStringLiteral("String");
}

QString TSqlMonitor::Entry(const QString& sql, const QHash<QString, QVariant>& params) {
  QString oneLine = sql;
  // The pair goes first so that a "\r\n" becomes one space; replacing the single characters first
  // would leave two.
  oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
  oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QString out = QStringLiteral("\n") + oneLine + QLatin1Char('\n');
  for (const QString& name : SqlParams::names(sql)) {
    // The hash must be keyed in lower case: ":ID" finds the value stored under "id". A name
    // without a value gives an invalid QVariant and is logged as NULL (Null).
    const QVariant v = params.value(name.toLower());
    QString shown;
    // Tested before the null check, so a null password is masked too; its type is still written.
    if (namesAPassword(name)) shown = QStringLiteral("\"*****\"");
    else if (!v.isValid() || v.isNull()) shown = QStringLiteral("NULL");
    else shown = QLatin1Char('"') + valueText(v) + QLatin1Char('"');
    out += name + QStringLiteral(" = ") + shown + QStringLiteral(" (") + TypeName(v) + QStringLiteral(")\n");
  }
  return out;
}

void TSqlMonitor::Command(const QString& sql, const QHash<QString, QVariant>& params) {
  const QByteArray text = Entry(sql, params).toUtf8();
  // The length is compared in UTF-8 bytes, which is what write counts. Flushing after each
  // statement hands it to the system at once instead of leaving it in the file object's buffer.
  if (file_.write(text) != text.size() || !file_.flush())
    throw Exception(QStringLiteral("Não foi possível gravar o registro de SQL %1: %2")
                        .arg(file_.fileName(), file_.errorString()));
}

}  // namespace SealProgram
