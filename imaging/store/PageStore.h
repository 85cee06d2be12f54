#pragma once
// The page tables of a capture target: the statements of a load, the read
// of one page's bytes and the save of a whole set in one transaction. All
// of them take the connection to work on; values go bound or as literals of
// the layer, table names come from the target's enums.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "imaging/store/TArquivo.h"

class DbConnection;

namespace PageStore {
// The pages of the target as the load lays them out. Never writes: a PT
// target of a deed without its header row has no pages yet; for cards and
// registrations a number without its row throws Exception.
std::vector<PageRules::LoadedPage> LoadPages(DbConnection& db, const TArquivo& a);

// The stored bytes of one page row; nullopt when the row is gone.
std::optional<QByteArray> ReadStream(DbConnection& db, PageTable table, int id);

// One page to store: its JPEG file and the number the set gave it.
struct SavePage {
  QString jpegPath;
  int folha = 0;
  bool verso = false;
};
// Replaces (or, with agrupar on a PT target, adds to) the stored pages in one
// transaction on db; the inserts go in scripts of PageRules::kScriptBytes
// JPEG bytes. Nothing is sent for no pages. Throws after a rollback on any
// failure. beforeScript(n) runs before the n-th insert script is sent.
void SavePages(DbConnection& db, const TArquivo& a, const std::vector<SavePage>& pages, bool agrupar,
               const std::function<void(int)>& beforeScript = {});
}  // namespace PageStore
