/*
 * Lists the people named as parties in registrations and shows the registrations of the one
 * chosen. The controller runs the upper list, grouped by name and CPF/CNPJ. A double click on it
 * goes to ListaDblClick, which gets the rows from Registros, fills a plain table and presses the
 * controller's own view button. Going back presses its consult button, so both changes of panel
 * stay with the controller. The code here only reads from the database.
 */
#include "registries/rtd/RTD_D_Pessoal_Unit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/controller/ControlesSQL.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"

TRTD_D_Pessoal::TRTD_D_Pessoal(DbConnection* db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("RTD_D_Pessoal"));
  setWindowTitle(QStringLiteral("    RTD - Indicador Pessoal"));
  resize(900, 600);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("    RTD - Indicador Pessoal"), this);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  top->addWidget(title, 1);
  btVoltar = new QPushButton(QStringLiteral("Voltar"), this);
  btVoltar->setObjectName(QStringLiteral("btVoltar"));
  btVoltar->setAutoDefault(false);
  top->addWidget(btVoltar);
  auto* fechar = new QPushButton(QStringLiteral("X"), this);
  fechar->setObjectName(QStringLiteral("form_ImgClose"));
  fechar->setFixedWidth(28);
  fechar->setAutoDefault(false);
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
  top->addWidget(fechar);
  root->addLayout(top);
  auto* botoes = new QWidget(this);
  botoes->setObjectName(QStringLiteral("PanelBotoes"));
  botoes->hide();
  auto* busca = new QWidget(this);
  busca->setObjectName(QStringLiteral("PanelBusca"));
  new QVBoxLayout(busca);
  root->addWidget(busca, 1);
  auto* cadastro = new QWidget(this);
  cadastro->setObjectName(QStringLiteral("PanelCadastro"));
  auto* cl = new QVBoxLayout(cadastro);
  // The seven columns match by position the seven texts Registros puts in each row, so a change in
  // one needs the same change in the other.
  dbgResultado = new QTableWidget(0, 7, cadastro);
  dbgResultado->setObjectName(QStringLiteral("dbgResultado"));
  dbgResultado->setHorizontalHeaderLabels({QStringLiteral("Registro"), QStringLiteral("Livro"), QStringLiteral("Folha"),
                                           QStringLiteral("Figura"), QStringLiteral("Participação"), QStringLiteral("Data"),
                                           QStringLiteral("Natureza")});
  dbgResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgResultado->horizontalHeader()->setStretchLastSection(true);
  cl->addWidget(dbgResultado);
  root->addWidget(cadastro, 1);

  tb_rtd_b_registro_partes = new TListQuery(QStringLiteral("tb_rtd_b_registro_partes"), this);
  tb_rtd_b_registro_partes->setConnection(db_);
  tb_rtd_b_registro_partes->setSQL(ControlesSQL::EmptyListStatement(ListSQL(), QStringLiteral("id")));
  tb_rtd_b_registro_partes->open();
  for (int i = 0; i < tb_rtd_b_registro_partes->fieldCount(); ++i) {
    TDataField* x = tb_rtd_b_registro_partes->field(i);
    const QString n = x->fieldName().toLower();
    if (n == QLatin1String("id")) x->Visible = false;
    else if (n == QLatin1String("nome")) x->DisplayLabel = QStringLiteral("Nome");
    else if (n == QLatin1String("cpf_cnpj")) x->DisplayLabel = QStringLiteral("CPF/CNPJ");
  }
  // The double click shows the person's registrations instead of the controller's own.
  DBGridDblClick = [this](QObject*) {
    ListaDblClick();
    // Leaves the hook by exception because a normal return would let the controller go on to its
    // own double-click action. It is thrown even when ListaDblClick found nothing to show.
    throw EEditorAbort();
  };
  Controles = NewControlesBotoes(this, tb_rtd_b_registro_partes, ListSQL(), false, QString());
  connect(btVoltar, &QPushButton::clicked, this, [this] { btVoltarClick(); });
}

TRTD_D_Pessoal::~TRTD_D_Pessoal() = default;

// The filter mark sits in the inner select, so conditions apply to single party rows before they
// are grouped. Rows 7 and 12 with the same name and document become one line with id 7, or id 12
// if the filter drops row 7. One document under two different names gives two lines.
QString TRTD_D_Pessoal::ListSQL() {
  // Each person with the lowest id of its rows, so a page always shows the
  // same row; the grouping follows the index on name and document.
  return QStringLiteral(
      "select min(id) as id, nome, cpf_cnpj from (select id, nome, cpf_cnpj from tb_rtd_b_registro_partes <%WHERE%>) as temp "
      "group by nome, cpf_cnpj");
}

// Matches on name or on document, so a person is still found when one of them was written
// differently, and namesakes with another document appear too. Each matching party row gives a
// line, so someone who is twice a party in one registration is listed twice.
QList<QStringList> TRTD_D_Pessoal::Registros(DbConnection& db, const QString& nome, const QString& cpfCnpj) {
  QList<QStringList> out;
  QStringList cond;
  // An empty name or CPF/CNPJ never matches.
  if (!nome.trimmed().isEmpty()) cond << QStringLiteral("p.nome = ") + db.quote(nome);
  // The trim only tests for a blank value; the comparison uses the text as it was given.
  if (!cpfCnpj.trimmed().isEmpty()) cond << QStringLiteral("p.cpf_cnpj = ") + db.quote(cpfCnpj);
  // With both values blank the query would end in an empty "where ()", which is not valid SQL.
  if (cond.isEmpty()) return out;
  // Each part of the page is wrapped in ifnull because concat returns null as soon as one argument
  // is null. The inner join leaves out party rows that have no registration.
  const DbResult r = db.query(
      QStringLiteral("select r.numero, r.livro, concat(ifnull(r.folhai, ''), ifnull(r.folhaf_lado, '')), p.figura, "
                     "p.participacao, date_format(r.data, '%d/%m/%Y'), r.natureza from tb_rtd_b_registro_partes p "
                     "join tb_rtd_b_registro r on r.id = p.indice where (") +
      cond.join(QStringLiteral(" or ")) + QStringLiteral(") order by r.numero, p.id"));
  for (int i = 0; i < r.rowCount(); ++i) {
    QString folha = r.text(i, 2);
    // The page text always comes out three characters long: "7" becomes "007", "12V" stays as it
    // is and "123V" is cut to "123".
    folha = folha.size() >= 3 ? folha.left(3) : folha.rightJustified(3, u'0');
    // A registration without a number shows a blank, not zeros; otherwise 42 becomes "000042" and
    // book 3 becomes "00003". The width only pads, so a longer number is shown whole.
    out << QStringList{r.isNull(i, 0) ? QString() : QStringLiteral("%1").arg(r.text(i, 0).toInt(), 6, 10, QLatin1Char('0')),
                       QStringLiteral("%1").arg(r.text(i, 1).toInt(), 5, 10, QLatin1Char('0')),
                       folha,
                       r.text(i, 3),
                       r.text(i, 4),
                       r.text(i, 5),
                       r.text(i, 6)};
  }
  return out;
}

void TRTD_D_Pessoal::ListaDblClick() {
  TListQuery* q = tb_rtd_b_registro_partes;
  if (!q->active() || q->isEmpty()) return;
  const QList<QStringList> rows = Registros(Controles->Connection(), q->fieldByName(QStringLiteral("nome"))->asString(),
                                            q->fieldByName(QStringLiteral("cpf_cnpj"))->asString());
  // Shrinking the row count drops the lines left from the previous person, and setItem replaces
  // and deletes older cells, as the table owns its items.
  dbgResultado->setRowCount(int(rows.size()));
  for (int i = 0; i < rows.size(); ++i)
    for (int c = 0; c < rows[i].size(); ++c) dbgResultado->setItem(i, c, new QTableWidgetItem(rows[i][c]));
  // click() does nothing on a disabled button, so it is enabled just for this call. It is disabled
  // again afterwards, which leaves the double click as the way to open the results for a chosen
  // person.
  Controles->btVisualizar->setEnabled(true);
  Controles->btVisualizar->click();
  Controles->btVisualizar->setEnabled(false);
  Controles->ActAlternar->setEnabled(false);
}

void TRTD_D_Pessoal::btVoltarClick() { Controles->btConsultar->click(); }
