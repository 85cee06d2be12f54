#pragma once
// The update exchange without windows: the two form posts, the XML list of
// items, the signature check of a downloaded item and where a file goes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class HttpFormData;

// One row of the update list CDSUpdate.
struct TUpdateItem {
  int id = 0;
  QString produto;
  QString descricao;
  QString tipo;
  int compacto = 0;
  int forca_backup = 0;
  int forca_reinicio = 0;
  QString link_origem;
  QString link_destino;
};

namespace UpdateItems {
inline const QString kPath = QStringLiteral("/app/update/get_update.php");
inline const QByteArray kUserAgent =
    "User-Agent:Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/58.0.3029.96 Safari/537.36";

// The fields of a check's request, in order.
void FormFields(HttpFormData& form, const QString& cnpj, const QString& versao, const QString& produto);
// The build number as "post_versao" sends it ("000000" form).
QString BuildVersion(int build);
// The endpoint of the service at the address; empty when it may not be used
// (no address, or plain http without the setting that allows it).
QString Endpoint(const QString& address, bool allowHttp);

// Appends the items of one answer; a blank answer adds nothing. Throws
// Exception for text that is not well-formed XML or nests elements deeper
// than an answer ever does (read in one pass, in time linear in its length).
void ListarUpdate(const QString& answer, std::vector<TUpdateItem>& list);

// Whether the signature (raw 64 bytes or their base64 text) is a valid
// Ed25519 signature of the bytes under the public key (base64 of the raw 32
// bytes, or a PEM public key).
bool VerifySignature(const QByteArray& bytes, const QByteArray& signature, const QString& publicKey);
// What the maker signs for an item: its product, version, kind and
// destination, one per line after "LEDRANO-ATUALIZACAO", then the bytes as
// served. A signed item can therefore be neither replayed as another version
// nor pointed at another file or kind.
QByteArray SignedMessage(const TUpdateItem& item, const QByteArray& bytes);
bool VerifyItem(const TUpdateItem& item, const QByteArray& bytes, const QByteArray& signature, const QString& publicKey);
// Whether a script changes the schema (CREATE, ALTER, DROP, RENAME, TRUNCATE,
// GRANT, REVOKE anywhere in its code, executable comments included; CREATE
// and DROP of a temporary table excepted) or builds statements at run time
// (PREPARE, EXECUTE): the program's account may not change the schema, so
// such an item is refused.
bool ChangesSchema(const QString& sql);
// The address of an item's detached signature.
QString SignatureAddress(const QString& linkOrigem);

// link_destino with "$APP$" as the program's folder and "$WINDOWS$" and
// "$SYSTEM$" removed; empty for a destination outside the program's folder.
QString Destination(const QString& linkDestino, const QString& appDir);
// Kinds applied on this system ("SQL", "ARQ", "PGM"); the others are refused.
bool KindRunsHere(const QString& tipo);
// The statement that records the database version reached.
QString RegisterVersionSql(int id);
}  // namespace UpdateItems
