#pragma once
// "monitor.txt": the SQL the mapping layer sends (container lookups and free
// queries), kept only when the settings ask for it, in a folder of the
// user's own (owner-only rights). Each run starts the file empty. A value
// whose parameter names a password is never written.
#include <QFile>
#include <QHash>
#include <QString>
#include <QVariant>

namespace SealProgram {

class TSqlMonitor {
 public:
  // Opens (creates or empties) monitor.txt in the folder, creating the folder
  // when missing; throws Exception when either cannot be written.
  explicit TSqlMonitor(const QString& folder);
  // The user's private data folder of the program.
  static QString DefaultFolder();
  QString FileName() const { return file_.fileName(); }

  // Appends one statement with its ":name" parameters, in the order they
  // appear in it; values by lower-case name.
  void Command(const QString& sql, const QHash<QString, QVariant>& params);
  // The text Command appends: an empty line, the statement on one line, then
  // "name = value (Type)" per parameter, NULL unquoted, other values quoted.
  static QString Entry(const QString& sql, const QHash<QString, QVariant>& params);
  // The data-access layer's type name of a parameter value.
  static QString TypeName(const QVariant& value);

 private:
  QFile file_;
};

}  // namespace SealProgram
