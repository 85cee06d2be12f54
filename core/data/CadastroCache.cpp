/*
 * Answers reads of office settings from memory and goes to the database for a code it does not
 * hold yet. A row found there is appended to rows_ as stored, and what the caller gets passes
 * through visible(), which blanks protected texts. A missing code gives its catalog default and is
 * not cached, so a value saved later is found without clear(). The free functions at the end work
 * on the data module's own cache.
 */
#include "core/data/CadastroCache.h"

#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/OfficeKey.h"
#include "core/kernel/UiHooks.h"
#include "core/settings/SettingsCatalog.h"

QString CadastroCache::value(const QString& codigo, DbConnection& db) {
  // Kept in a table of their own and read through GetCadastroSecret only.
  if (ProtectedSettings::isProtectedCode(codigo)) return QString();
  // The search starts at the last hit, so repeated reads of one code cost one comparison. If that
  // row holds another code, the scan starts from the first row.
  if (current_ >= rows_.size() || rows_[current_].codigo != codigo) current_ = 0;
  for (size_t i = current_; i < rows_.size(); ++i) {
    if (rows_[i].codigo == codigo) {
      current_ = i;
      return visible(rows_[i].valor);
    }
  }
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("SELECT VALOR, STREAM FROM SISTEMA_CADASTRO\rWHERE CODIGO=") + db.quote(codigo) +
           QStringLiteral(" LIMIT 0,1"));
  q.open();
  if (q.isEmpty()) {
    // An office database older than the program: the clerk hears of each
    // code once a session, and the reader goes on with the default.
    const SettingsCatalog::Seed* seed = SettingsCatalog::FindSeed(codigo);
    if (!announced_.contains(codigo)) {
      // Marked before the message goes out, so a read of the same code made while showMessage runs
      // does not announce it again.
      announced_.insert(codigo);
      UiHooks::showMessage(missingMessage(codigo));
    }
    return seed ? seed->value : QString();
  }
  Row r;
  r.codigo = codigo;
  const QString valor = q.fieldByName(QStringLiteral("VALOR")).asString();
  // VALOR wins unless it is blank; then the bytes of STREAM are decoded as Cp1252. With both empty
  // the row is still cached, with an empty text.
  if (!valor.trimmed().isEmpty()) {
    r.valor = valor;
  } else {
    const TField stream = q.fieldByName(QStringLiteral("STREAM"));
    if (stream.dataSize() > 0) r.valor = Cp1252::decode(stream.asBytes());
  }
  rows_.push_back(r);
  current_ = rows_.size() - 1;
  return visible(r.valor);
}

QString CadastroCache::missingMessage(const QString& codigo) {
  const SettingsCatalog::Seed* seed = SettingsCatalog::FindSeed(codigo);
  QString text = QStringLiteral("    ATENÇÃO\r\r    A configuração ");
  if (!seed) {
    text += QStringLiteral("de código ") + codigo + QStringLiteral(" não está gravada neste banco de dados.");
  } else {
    text += seed->words + QStringLiteral(", código ") + codigo +
            QStringLiteral(", não está gravada neste banco de dados. Até ser gravada, ") +
            (seed->value.isEmpty() ? QStringLiteral("fica em branco.")
                                   : QStringLiteral("vale \"") + seed->value + QStringLiteral("\"."));
  }
  return text + QStringLiteral("\r\rERRO:#CAD000001@") + codigo;
}

QString CadastroCache::visible(const QString& stored) {
  // A protected credential is read through GetCadastroSecret only.
  return OfficeKey::isProtected(stored) ? QString() : stored;
}

void CadastroCache::clear() {
  rows_.clear();
  current_ = 0;
}

QString GetCadastroValue(const QString& codigo) {
  return sist_DModule->ClientDS_Cadastro.value(codigo, sist_DModule->DATABASE);
}

void ClearCadastroCache() {
  // May be called without a data module, whereas GetCadastroValue needs one to exist.
  if (sist_DModule) sist_DModule->ClientDS_Cadastro.clear();
}
