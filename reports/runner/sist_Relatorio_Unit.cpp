/*
 * Runs one stored report from its database record to its output. The template, tables and
 * questions are read and unpacked, a layout model may be applied, the user answers the questions,
 * and the answers go into the SQL of the data sources and into the script variables. The text
 * given as printer then selects page count, preview, PDF, the pre-print step or direct printing.
 * The data sources are owned by Master, while Chield and the report engine hold plain pointers to
 * them, so the order of release matters. A runner serves a single run, and its tables are freed
 * when that run ends.
 */
#include "reports/runner/sist_Relatorio_Unit.h"

#include <QIODevice>
#include <atomic>
#include <stdexcept>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportDefinition.h"
#include "reports/engine/LayoutModel.h"
#include "reports/output/ReportRenderer.h"
#include "reports/runner/BoletoFields.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportFunctions.h"
#include "reports/runner/ReportPrinting.h"
#include "reports/runner/ReportSqlText.h"
#include "reports/runner/sist_RelatorioPreImpressao_Unit.h"
#include "reports/runner/sist_RelatorioPreview_Unit.h"

namespace {
// Number of runners alive, raised in the constructor and lowered in the destructor; atomic so that
// threads can count together.
std::atomic<int> g_live{0};

// Turns a value into a quoted script literal, doubling the quotes inside it: D'Avila becomes
// 'D''Avila'. Without this a quote in an answer would end the literal early and break the
// expression.
QString scriptText(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Unpacks a compressed data packet from a field. The column name serves only the message for a
// null field.
DataPacket packetOf(const TField& f, const char* column) {
  if (f.isNull()) throw Exception(QStringLiteral("O relatório não tem %1.").arg(QLatin1String(column)));
  return DataPacket::read(ReportBlob::decompress(f.asBytes()));
}

// Frees what CarregarTabelas built when a run ends, however it ends.
struct RunCleanup {
  std::function<void()> fn;
  ~RunCleanup() { fn(); }
};
}  // namespace

TRelatorio::TRelatorio(QObject* AOwner)
    : QObject(AOwner), ClientDS_Tabelas(ReportDefinition::newTabelas()), ClientDS_Pegunta(ReportDefinition::newPerguntas()) {
  ++g_live;
  setObjectName(QStringLiteral("RelatorioMaster"));
  Matrix.escapeModel = 1;
  Matrix.pageBreaks = false;
  // Every declared function is routed to ReportUserFunction(). The handlers capture this, so they
  // are valid only as long as the runner.
  for (const ReportFunctions::Declaration& d : ReportFunctions::declarations())
    Report.registerFunction(d.name, [this](const QString& name, const QVariantList& args) {
      return ReportUserFunction(name, args);
    });
}

TRelatorio::~TRelatorio() {
  freeTables();
  --g_live;
}

int TRelatorio::liveCount() { return g_live.load(); }

// Without a printer name the run goes to the pre-print step.
bool TRelatorio::Abrir(int id, bool ExibeFiltrar, const QStringList& Default) {
  return run(id, ExibeFiltrar, Default, QString(), nullptr, nullptr, QStringLiteral("Ocorreu um erro!"));
}

// Impressora is either one of the mode words tested in runSteps() or a printer to resolve.
bool TRelatorio::Abrir(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora) {
  return run(id, ExibeFiltrar, Default, Impressora, nullptr, nullptr, QStringLiteral("Ocorreu um erro 1!"));
}

// Paginas is written only in the "carregar" mode; the other modes leave it as it was.
bool TRelatorio::Abrir(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora, int& Paginas) {
  return run(id, ExibeFiltrar, Default, Impressora, &Paginas, nullptr, QStringLiteral("Ocorreu um erro 1!"));
}

// Passes false for ExibeFiltrar and selects the PDF mode by name, with the device as its
// destination.
bool TRelatorio::AbrirPDF(int id, const QStringList& Default, QIODevice& PDF) {
  return run(id, false, Default, QStringLiteral("PDF"), nullptr, &PDF, QStringLiteral("Ocorreu um erro!"));
}

// Wraps the steps with the single-use check, the cleanup and the error message. An Exception is
// shown to the user and becomes false; other exception types go on to the caller, and the cleanup
// still runs for them.
bool TRelatorio::run(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora, int* Paginas,
                     QIODevice* pdf, const QString& errorText) {
  if (used_) throw std::logic_error("TRelatorio runs once; create a new runner for the next report");
  // Set before the work starts, so a failed or cancelled run also uses up the runner.
  used_ = true;
  bool result = false;
  {
    RunCleanup cleanup{[this] { freeTables(); }};
    try {
      result = runSteps(id, ExibeFiltrar, Default, Impressora, Paginas, pdf);
    } catch (const Exception& e) {
      // The tables are released before the message waits for the user. The cleanup calls
      // freeTables() again afterwards and finds nothing left to free.
      freeTables();
      ShowMessageBox(errorText + QStringLiteral("\r\r") + e.message());
      result = false;
    }
  }
  return result;
}

// The order of the steps is fixed: the layout model changes a template that is already loaded, and
// the variables need the answers collected by CarregarTabelas(). False means that the report was
// not found, the questions were not answered or the pre-print step returned false.
bool TRelatorio::runSteps(int id, bool ExibeFiltrar, const QStringList& Default, const QString& Impressora,
                          int* Paginas, QIODevice* pdf) {
  FId = id;
  {
    // The inner block ends this query before the other steps open their own.
    TQryCONSULTA q(&DefaultConnection());
    q.setSQL(QStringLiteral("select titulo, xmlDB, xmlPergunta, xmlReport, layout from sistema_relatorios where id = ") +
             QString::number(id));
    q.open();
    if (q.isEmpty()) {
      ShowMessageBox(QStringLiteral("Relatório não encontrado"));
      return false;
    }
    FTitulo = q.fieldByName(QStringLiteral("titulo")).asString();
    FLayout = q.fieldByName(QStringLiteral("layout")).asString();
    ClientDS_Tabelas = packetOf(q.fieldByName(QStringLiteral("xmlDB")), "xmlDB");
    ClientDS_Pegunta = packetOf(q.fieldByName(QStringLiteral("xmlPergunta")), "xmlPergunta");
    const TField report = q.fieldByName(QStringLiteral("xmlReport"));
    if (report.isNull()) throw Exception(QStringLiteral("O relatório não tem xmlReport."));
    Report.loadTemplate(ReportTemplate::read(ReportBlob::decompress(report.asBytes())));
  }
  applyLayout();
  ReportTag = id;
  if (!CarregarTabelas(ExibeFiltrar, Default)) return false;
  VarUpdate();

  // The mode words are compared in lower case, so "PDF" and "pdf" select the same branch.
  const QString mode = Impressora.toLower();
  if (mode == QLatin1String("carregar")) {
    // The prepared pages: the one caller adds them to a deed's first book page.
    const PreparedReport prepared = Report.prepare();
    if (Paginas) *Paginas = prepared.pageCount();
    return true;
  }
  if (mode == QLatin1String("prev")) {
    PrintOptions options;
    options.printer = ReportPrinting::currentPrinter();
    options.showDialog = true;
    // The engine is passed without being prepared; the preview window prepares it and shows pages
    // as they come.
    ShowReportPreview(Report, FTitulo, options, Matrix);
    return true;
  }
  if (mode == QLatin1String("pdf")) {
    // Checked before the layout, so a missing destination fails without preparing pages. It
    // happens when "pdf" is given to Abrir(), which passes no device; run() then shows the
    // message.
    if (!pdf) throw Exception(QStringLiteral("Nenhum destino para o PDF."));
    const PreparedReport prepared = Report.prepare();
    ReportRenderer::exportPdf(prepared, pdf, FTitulo);
    return true;
  }
  // Neither a mode word nor a named printer: the pre-print step takes over, and its result is the
  // result of the run.
  if (Impressora.isEmpty() || Impressora == QStringLiteral("Padrão"))
    return ExibirPreImpressao(Report, ReportTag, FTitulo, Matrix);
  // Whatever text remains is taken as a printer name, and the report is printed without a preview.
  const PreparedReport prepared = Report.prepare();
  PrintOptions options;
  options.printer = ReportPrinting::resolve(Impressora);
  ReportPrinting::print(prepared, options);
  return true;
}

// Merges a shared layout model into the loaded template. An empty layout, "Personalizado", or a
// model that is missing or null leaves the report's own template as it is, without an error.
void TRelatorio::applyLayout() {
  if (FLayout.isEmpty() || FLayout == QLatin1String("Personalizado")) return;
  TQryCONSULTA q(&DefaultConnection());
  q.setSQL(QStringLiteral("select xmlreport from sistema_relatorios_modelo where titulo = :titulo"));
  q.setParam(QStringLiteral("titulo"), FLayout);
  q.open();
  if (q.isEmpty() || q.field(0).isNull()) return;
  const ReportTemplate model = ReportTemplate::read(ReportBlob::decompress(q.field(0).asBytes()));
  // The model is applied to a copy, which then has to be loaded again to take effect in the
  // engine.
  ReportTemplate report = Report.reportTemplate();
  ApplyLayoutModel(report, model);
  Report.loadTemplate(report);
}

// Releases in order of dependence: the engine and Chield hold plain pointers to the sources, so
// both are emptied before Master destroys them. Repeated calls do no harm.
void TRelatorio::freeTables() {
  Report.clearDataSources();
  Chield.clear();
  Master.clear();
}

// Builds one wide row from a table that stores one value per code. Each column gets its own left
// join: the first becomes c1.VALOR as `Razão Social`, joined on c1.CODIGO = 'CADGRLRZO'. The joins
// hang on a constant one-row select, so a code that is not registered gives a null column instead
// of losing the row.
QString TRelatorio::CadastroSQL() {
  static const QList<QPair<const char*, const char*>> columns = {
      {"Razão Social", "CADGRLRZO"},     {"CNPJ", "CADGRLCNP"},          {"Endereço", "CADGRLEND"},
      {"Cidade", "CADGRLCID"},           {"Estado", "CADGRLEST"},        {"UF", "CADGRLUFE"},
      {"CEP", "CADGRLCEP"},              {"Fone", "CADGRLFON"},          {"Fone/Fax", "CADGRLFAX"},
      {"Número (Notas)", "CADNTANUM"},   {"Número (RTD)", "CADRTDNUM"},  {"Número (Protesto)", "CADPRTNUM"},
      {"Número (Imóveis)", "CADIMVNUM"}, {"Serventia", "CADGRLSEV"},     {"Titular Nome", "CADGRLTNO"},
      {"Titular CPF", "CADGRLTCP"},      {"LogoMarca", "CADGRLLOG"}};
  QStringList select, joins;
  for (int i = 0; i < columns.size(); ++i) {
    const QString alias = QStringLiteral("c%1").arg(i + 1);
    // The last entry is read from STREAM and the others from VALOR, so LogoMarca must stay at the
    // end of the list.
    const bool stream = i == columns.size() - 1;
    select << QStringLiteral("%1.%2 as `%3`").arg(alias, stream ? QStringLiteral("STREAM") : QStringLiteral("VALOR"),
                                                 QString::fromUtf8(columns[i].first));
    joins << QStringLiteral("left join sistema_cadastro %1 on %1.CODIGO = '%2'").arg(alias, QLatin1String(columns[i].second));
  }
  return QStringLiteral("select\r  ") + select.join(QStringLiteral("\r ,")) + QStringLiteral("\rfrom (select 1 as um) x\r") +
         joins.join(QLatin1Char('\r'));
}

// Asks the questions, creates one data source per table plus the fixed QCadastro, links details to
// masters and hands the sources to the engine. False means that the questions were not answered;
// then no source has been created.
bool TRelatorio::CarregarTabelas(bool ExibeFiltrar, const QStringList& Default) {
  freeTables();
  ClientDS_Tabelas.sortBy(QStringLiteral("id"));
  // The report's tables use this connection, while the report record, the layout model and the
  // signer's data are read through DefaultConnection().
  DbConnection& db = ReportAccount::connection();
  if (ClientDS_Tabelas.rowCount() > 0) {
    if (ClientDS_Pegunta.rowCount() > 0) {
      ClientDS_Pegunta.sortBy(QStringLiteral("id"));
      const int last = ClientDS_Pegunta.rowCount() - 1;
      // Defaults fill the questions by position after the sort by id. Surplus ones all land on the
      // last question, each replacing the one before: with two questions and three defaults, the
      // second question keeps the third default. The last row index exists because this branch
      // requires at least one question.
      for (int i = 0; i < Default.size(); ++i) ClientDS_Pegunta.setValue(std::min(i, last), QStringLiteral("default"), Default[i]);
      TPerguntas perguntas;
      for (int r = 0; r <= last; ++r) {
        TPergunta p;
        p.id = ClientDS_Pegunta.value(r, QStringLiteral("id")).toInt();
        p.descricao = ClientDS_Pegunta.text(r, QStringLiteral("descricao"));
        p.tipo = ClientDS_Pegunta.text(r, QStringLiteral("tipo"));
        p.mascara = ClientDS_Pegunta.text(r, QStringLiteral("mascara"));
        p.tamanho = ClientDS_Pegunta.value(r, QStringLiteral("tamanho")).toInt();
        p.default_ = ClientDS_Pegunta.text(r, QStringLiteral("default"));
        p.opcoes = ClientDS_Pegunta.text(r, QStringLiteral("opcoes"));
        p.valor = ClientDS_Pegunta.text(r, QStringLiteral("valor"));
        perguntas << p;
      }
      const bool answered = PerguntarValoresDataSet(FTitulo, perguntas, ExibeFiltrar);
      // Answers go back by row number, so perguntas must keep the order and length it was built
      // with. VarUpdate() later reads the same column.
      for (int r = 0; r <= last; ++r) ClientDS_Pegunta.setValue(r, QStringLiteral("valor"), perguntas[r].valor);
      if (!answered) return false;
    }
    QList<ReportAnswer> answers;
    for (int r = 0; r < ClientDS_Pegunta.rowCount(); ++r)
      answers << ReportAnswer{ClientDS_Pegunta.value(r, QStringLiteral("id")).toInt(), ClientDS_Pegunta.text(r, QStringLiteral("tipo")),
                              ClientDS_Pegunta.text(r, QStringLiteral("valor")), ClientDS_Pegunta.text(r, QStringLiteral("opcoes"))};
    for (int r = 0; r < ClientDS_Tabelas.rowCount(); ++r) {
      const QString titulo = ClientDS_Tabelas.text(r, QStringLiteral("titulo"));
      const QString name = ReportSqlText::queryNameOf(titulo);
      // Names are compared without regard to case, as the master lookup below does, so a master
      // name cannot match two of these tables.
      for (const auto& m : Master)
        if (m->queryName().compare(name, Qt::CaseInsensitive) == 0)
          throw Exception(QStringLiteral("Já existe um componente com o nome \"%1\".").arg(name));
      auto ds = std::make_unique<QueryDataSource>(name, titulo, db);
      const QString sql = ReportSqlText::substitute(ClientDS_Tabelas.text(r, QStringLiteral("sql")), answers, db);
      ds->setSQL(sql);
      ds->tag = 0;
      // With this marker the query is a first stage: it runs once here, and the first field of its
      // first row is the text from which the real SQL is built. If it returns nothing, the source
      // keeps the SQL set above.
      if (sql.contains(QLatin1String("XXXJSONXXX"))) {
        TQryCONSULTA once(&db);
        once.setSQL(sql);
        once.open();
        if (!once.isEmpty() && once.fieldCount() > 0)
          ds->setSQL(ReportSqlText::jsonExpansion(once.field(0).asString().toUtf8(), db));
      }
      if (sql.contains(QLatin1String("XXXGERAR_BOLETOXXX"))) {
        // Checked while the tables load, so a report that needs these fields stops with a message
        // before any page is laid out.
        if (!BoletoFields::calculator())
          throw Exception(QStringLiteral("Os campos de boleto (XXXGERAR_BOLETOXXX) do conjunto \"%1\" não estão disponíveis nesta versão.").arg(titulo));
        ds->tag = 1;
      }
      Master.push_back(std::move(ds));
    }
  }
  // Added to every report, even one without tables of its own. It comes after the others, so it is
  // the last source given to the engine.
  Master.push_back(std::make_unique<QueryDataSource>(QStringLiteral("QCadastro"), QStringLiteral("Cadastro"), db));
  Master.back()->setSQL(CadastroSQL());
  // Chield runs parallel to Master: entry i lists the details of Master[i]. Master must not be
  // reordered or extended after this point.
  for (size_t i = 0; i < Master.size(); ++i) Chield.append(QList<QueryDataSource*>());

  // Details: a parameter :Mastersxxxfield makes the query a detail of Master.
  for (const auto& m : Master) {
    if (m->queryName() == QLatin1String("QCadastro")) continue;
    for (const QString& p : m->parameterNames()) {
      const QString part = ReportSqlText::masterPartOf(p);
      if (part.isEmpty()) continue;
      for (size_t i = 0; i < Master.size(); ++i) {
        // A parameter whose master part names no source is simply left unlinked.
        if (Master[i]->queryName().compare(part, Qt::CaseInsensitive) != 0) continue;
        Chield[int(i)].append(m.get());
        // The link is kept in both directions: Chield leads from master to details, and the detail
        // knows its master.
        m->addMaster(Master[i].get());
        break;
      }
    }
  }
  Report.clearDataSources();
  for (const auto& m : Master) Report.addDataSource(m.get());
  return true;
}

void TRelatorio::QryBeforeOpen(QueryDataSource* DataSet) { DataSet->QryBeforeOpen(); }

// Opens the details of the source that moved, found through its position in Master. A source that
// is not in Master does nothing.
void TRelatorio::QryAfterScroll(QueryDataSource* DataSet) {
  for (size_t i = 0; i < Master.size(); ++i)
    if (Master[i].get() == DataSet)
      for (QueryDataSource* d : Chield[int(i)]) d->open();
}

// Makes each answer available to the report script under the question's description. Old variables
// go first, so a report without questions ends up with none. Values are set as expressions and
// must therefore pass through scriptText().
void TRelatorio::VarUpdate() {
  Report.clearVariables();
  if (ClientDS_Pegunta.rowCount() == 0) return;
  ClientDS_Pegunta.sortBy(QStringLiteral("id"));
  for (int r = 0; r < ClientDS_Pegunta.rowCount(); ++r) {
    const QString descricao = ClientDS_Pegunta.text(r, QStringLiteral("descricao"));
    const QString valor = ClientDS_Pegunta.text(r, QStringLiteral("valor"));
    Report.setVariableExpression(descricao, scriptText(valor));
    // Only signature questions go further: their answer is a user name, and that user's details
    // become extra variables.
    if (ClientDS_Pegunta.text(r, QStringLiteral("tipo")).toLower() != QLatin1String("assinatura")) continue;
    TQryCONSULTA q(&DefaultConnection());
    // The left join from a one-row select, with the limit, returns exactly one row even when no
    // user has that name. The fields can therefore be read below without testing for an empty
    // result.
    q.setSQL(QStringLiteral("select u.funcao, u.q_nacionalidade, u.q_estado_civil, u.q_profissao, u.q_identidade,"
                            " u.q_cpf_cnpj, u.q_endereco\rfrom (select 1 as um) x\r"
                            "left join sistema_usuarios u on u.nome = :nome\rlimit 1"));
    q.setParam(QStringLiteral("nome"), valor);
    q.open();
    // The order must match the columns of the select, since both are read by the same index. For a
    // question described as Oficial, funcao becomes Oficial(FUNCAO) and q_cpf_cnpj becomes
    // Oficial(CPF), with no space added.
    static const char* const suffixes[] = {"(FUNCAO)",     "(NACIONALIDADE)", "(ESTADO CIVIL)", "(PROFISSÃO)",
                                           "(IDENTIDADE)", "(CPF)",           "(ENDERECO)"};
    for (int k = 0; k < 7; ++k)
      Report.setVariableExpression(descricao + QString::fromUtf8(suffixes[k]), scriptText(q.field(k).asString()));
  }
}

// Target of the handlers registered in the constructor. Functions that need the database get
// DefaultConnection(), not the connection used by the report's tables.
QVariant TRelatorio::ReportUserFunction(const QString& MethodName, const QVariantList& Params) {
  return ReportFunctions::call(MethodName, Params, &DefaultConnection());
}
