#pragma once
// A report definition as a row of sistema_relatorios: its catalogue fields,
// its data-set list and questions (data packets), its icon and its template,
// with the creation, loading and storing the catalogue window asks for.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "reports/definitions/DataPacket.h"
#include "reports/engine/ReportTemplate.h"

class ReportDefinition;

// The definition editor as this logic sees it; the window implements it.
class ReportDefinitionEditor {
 public:
  virtual ~ReportDefinitionEditor() = default;
  // Shows the editor modally over the definition (which it fills on save);
  // true when it ended with Ok.
  virtual bool execute(ReportDefinition& definition) = 0;
  // The "Exibir" box.
  virtual bool exibir() const = 0;
  // The bitmap bytes of the icon image; empty when it holds no picture.
  virtual QByteArray iconBitmap() const = 0;
};
using ReportDefinitionEditorFactory = std::function<std::unique_ptr<ReportDefinitionEditor>()>;

class ReportDefinition {
 public:
  ReportDefinition();

  // Creates a definition of the module in the editor; true when one was stored.
  bool Novo(const QString& Local, const ReportDefinitionEditorFactory& editor);
  // Loads definition id and edits it; false in every case (the caller reloads its list).
  bool Editar(int id, const ReportDefinitionEditorFactory& editor);
  // Stores the definition (replacing its row, or as a new office row); throws on database errors.
  bool Salvar(const ReportDefinitionEditor& RelatorioDesign);

  // Reads row id into the fields; false when there is no such row.
  // A null or damaged xmlDB, xmlPergunta or xmlReport throws.
  bool load(int id);
  // The statement Salvar runs.
  QString saveStatement(const ReportDefinitionEditor& RelatorioDesign);

  // Empty packets with the fields of each list.
  static DataPacket newTabelas();
  static DataPacket newPerguntas();
  static DataPacket newFiltros();
  static DataPacket newFields();

  int FId = 0;
  QString FGrupo;
  QString FLayout;
  QString FTitulo;
  QString FDescricao;
  QString FOrigem;
  QString FExibir;
  QString FEditavel;
  QString FLocal;
  QByteArray FIcone;
  // Read with the row and written back when it is replaced, so that editing
  // does not reset the catalogue position and kind.
  QVariant FOrdem;
  QVariant FTipo;
  QVariant FEditavelColuna;
  DataPacket ClientDS_Tabelas;
  DataPacket ClientDS_Pegunta;
  ReportTemplate Report;
};
