#pragma once
// The CENPROT file: the titles of the given ids read from the protest
// register, grouped by presenter ("TAB" for titles presented at the counter),
// written as UTF-16 XML under the office's header elements.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "protest_exchange/cenprot/CenprotModel.h"

class Tdb_protesto;
class DbConnection;

class TCenprot {
 public:
  TCenprot() = default;
  // Releases the office data, so the next file reads the settings afresh.
  ~TCenprot();
  TCenprot(const TCenprot&) = delete;
  TCenprot& operator=(const TCenprot&) = delete;

  // A title to report; an id added twice throws.
  void Add(int AId);
  TCenprot& Load();
  void SaveToFile(const QString& AFileName);

  // The document's text and its bytes: UTF-16 LE with byte-order mark.
  QString DocumentText();
  QByteArray DocumentBytes();
  // Fills a title from its row (also the unit the tests call).
  static void FillTitulo(TTitulo& t, const Tdb_protesto& row);

  const std::vector<std::unique_ptr<TApresentante>>& Apresentantes() const { return FApresentantes; }
  // The "TAB" presenter or the electronic presenter's code of a row.
  static QString ApresentanteCode(const Tdb_protesto& row);

 private:
  void AddTituloApresentante(std::unique_ptr<TTitulo> titulo, const Tdb_protesto& row);
  std::vector<std::unique_ptr<TApresentante>> FApresentantes;
  std::map<int, std::unique_ptr<TTitulo>> FTitulos;
};
