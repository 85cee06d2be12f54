#pragma once
// The report runner: reads a report definition by number, asks its
// questions, builds its data sets from the answers, publishes the answers as
// variables, applies the office's layout model and previews, prints, counts
// or writes the report as PDF.
//
// The caller owns the runner (on the stack or with an owner) and runs it once;
// whatever a run made is freed when the run ends, whatever the outcome.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "reports/definitions/DataPacket.h"
#include "reports/engine/ReportEngine.h"
#include "reports/output/DotMatrixExport.h"
#include "reports/runner/QueryDataSource.h"

class QIODevice;

class TRelatorio : public QObject {
 public:
  explicit TRelatorio(QObject* AOwner = nullptr);
  ~TRelatorio() override;

  // Output through the pre-print dialog.
  bool Abrir(int id, bool ExibeFiltrar, const QStringList& Default);
  // Impressora: "" or "Padrão" (pre-print dialog), "prev" (preview),
  // "carregar" (page count only), "pdf", or a printer's name (printed at once).
  bool Abrir(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora);
  bool Abrir(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora, int& Paginas);
  // The report as PDF, appended to the caller's device; true when written.
  bool AbrirPDF(int id, const QStringList& Default, QIODevice& PDF);

  // Asks the questions and builds the data sets (also outside a run, for the editor).
  bool CarregarTabelas(bool ExibeFiltrar, const QStringList& Default);
  // The report variables from the answers.
  void VarUpdate();
  // The handler of the script functions of category "Extras".
  QVariant ReportUserFunction(const QString& MethodName, const QVariantList& Params);
  // Events of the built data sets.
  void QryBeforeOpen(QueryDataSource* DataSet);
  void QryAfterScroll(QueryDataSource* DataSet);

  int FId = 0;
  QString FGrupo;
  QString FLayout;
  QString FTitulo;
  QString FDescricao;
  QString FOrigem;
  QString FExibir;
  QString FEditavel;
  QByteArray FIcone;
  QString FLocal;

  DotMatrixExport Matrix;
  ReportEngine Report;
  int ReportTag = 0;
  // The data sets in definition order, the office data set "Cadastro" last.
  std::vector<std::unique_ptr<QueryDataSource>> Master;
  // For each entry of Master, the data sets that are its details.
  QList<QList<QueryDataSource*>> Chield;
  DataPacket ClientDS_Tabelas;
  DataPacket ClientDS_Pegunta;

  // The office data set's SQL.
  static QString CadastroSQL();
  // Runners alive now (tests check nothing is left behind).
  static int liveCount();

 private:
  enum class Output { PrePrint, Preview, Count, Pdf, Printer };
  bool run(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora, int* Paginas,
           QIODevice* pdf, const QString& errorText);
  bool runSteps(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora, int* Paginas,
                QIODevice* pdf);
  void applyLayout();
  void freeTables();
  bool used_ = false;
};
