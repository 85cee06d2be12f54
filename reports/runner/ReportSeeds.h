#pragma once
// The report definitions and layout models delivered with the system, kept
// as readable files below each subsystem folder (<folder>/report_definitions,
// see reports/report_definitions/README.md) and loaded into
// sistema_relatorios and sistema_relatorios_modelo where they are absent.
#include <QByteArray>
#include <QList>
#include <QString>

#include "reports/definitions/DataPacket.h"

class DbConnection;

namespace ReportSeeds {
struct Definition {
  QString folder;
  int id = 0;
  QString local, grupo, titulo, descricao, exibir, editavel, tipo, layout;
  int ordem = 0;
  DataPacket tabelas;    // xmlDB
  DataPacket perguntas;  // xmlPergunta
  QByteArray report;     // the template's XML
};
struct Model {
  QString folder;
  QString titulo;
  QByteArray report;
};

// Reads one definition folder; throws Exception with the file at fault.
Definition readDefinition(const QString& folder);
Model readModel(const QString& folder);
// Every definition and model folder below the source root, in subsystem order.
QStringList definitionFolders(const QString& sourceRoot);
QStringList modelFolders(const QString& sourceRoot);

struct Loaded {
  int definitions = 0;
  int models = 0;
};
// Inserts each definition whose id has no row yet and each model whose
// title has none; rows already there (an office's edits) stay as they are.
Loaded load(DbConnection& db, const QString& sourceRoot);
}  // namespace ReportSeeds
