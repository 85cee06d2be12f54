#include "core/settings/SettingsSeed.h"

#include <QStringList>

#include "core/data/ProtectedSettings.h"
#include "core/db/DbConnection.h"
#include "core/settings/SettingsCatalog.h"

namespace SettingsSeed {

int addMissing(DbConnection& db) {
  const auto count = [&db] { return db.query(QStringLiteral("select count(*) from sistema_cadastro")).text(0, 0).toInt(); };
  const int before = count();
  QStringList rows;
  for (const SettingsCatalog::Seed& s : SettingsCatalog::Seeds())
    // The credentials have a table of their own and no default.
    if (!ProtectedSettings::isProtectedCode(s.code))
      rows << QLatin1Char('(') + db.quote(s.code) + QStringLiteral(", ") + db.quote(s.value) + QLatin1Char(')');
  // The unique key on CODIGO keeps every row the office already has.
  db.executeUnit(QStringLiteral("insert ignore into sistema_cadastro (CODIGO, VALOR) values\n") +
                 rows.join(QStringLiteral(",\n")));
  return count() - before;
}

}  // namespace SettingsSeed
