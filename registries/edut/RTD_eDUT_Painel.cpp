/*
 * Builds the eDUT panel and runs an import from its two buttons or from F2. Each run creates a
 * client, signs in, fetches the rows, shows the first one here and hands all of them to the host.
 * The host's hooks are optional: without Permitir an import is allowed, and without Posicao the
 * numbering's own proposal is taken. A run that yields no rows leaves the fields as they were.
 */
#include "registries/edut/RTD_eDUT_Painel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "core/db/sist_KernelDB_Unit.h"

TRTD_eDUT_Painel::TRTD_eDUT_Painel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnEDUT"));
  auto* g = new QGridLayout(this);
  g->addWidget(new QLabel(QStringLiteral("CECAF:"), this), 0, 0);
  DBTCECAF = new QLineEdit(this);
  DBTCECAF->setObjectName(QStringLiteral("DBTCECAF"));
  DBTCECAF->setMaxLength(10);
  DBTCECAF->installEventFilter(this);
  g->addWidget(DBTCECAF, 0, 1);
  DE_BTCECAF = new QPushButton(QStringLiteral("Buscar (F2)"), this);
  DE_BTCECAF->setObjectName(QStringLiteral("DE_BTCECAF"));
  g->addWidget(DE_BTCECAF, 0, 2);
  DE_BTBX_PROTOCOLOS = new QPushButton(QStringLiteral("Baixar Registro Eletrônico"), this);
  DE_BTBX_PROTOCOLOS->setObjectName(QStringLiteral("DE_BTBX_PROTOCOLOS"));
  g->addWidget(DE_BTBX_PROTOCOLOS, 0, 3);
  g->addWidget(new QLabel(QStringLiteral("Status:"), this), 0, 4);
  DBTCECAF_STATUS = new QComboBox(this);
  DBTCECAF_STATUS->setObjectName(QStringLiteral("DBTCECAF_STATUS"));
  DBTCECAF_STATUS->addItems({QStringLiteral("PENDENTE"), QStringLiteral("CONCLUÍDO")});
  g->addWidget(DBTCECAF_STATUS, 0, 5);
  DE_DBTRESUMO = new QPlainTextEdit(this);
  DE_DBTRESUMO->setObjectName(QStringLiteral("DE_DBTRESUMO"));
  g->addWidget(DE_DBTRESUMO, 1, 0, 1, 6);
  DBTCECAF_DADOS = new QPlainTextEdit(this);
  DBTCECAF_DADOS->setObjectName(QStringLiteral("DBTCECAF_DADOS"));
  DBTCECAF_DADOS->hide();
  g->setColumnStretch(1, 1);
  g->setRowStretch(1, 1);
  connect(DE_BTCECAF, &QPushButton::clicked, this, [this] { DE_BTBX_PROTOCOLOSClick(DE_BTCECAF); });
  connect(DE_BTBX_PROTOCOLOS, &QPushButton::clicked, this, [this] { DE_BTBX_PROTOCOLOSClick(DE_BTBX_PROTOCOLOS); });
}

// F2 in the number field does what the search button does. Returning true swallows the key, so the
// field does not handle it as well.
bool TRTD_eDUT_Painel::eventFilter(QObject* o, QEvent* e) {
  if (o == DBTCECAF && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2) {
    DE_BTBX_PROTOCOLOSClick(DE_BTCECAF);
    return true;
  }
  return QWidget::eventFilter(o, e);
}

void TRTD_eDUT_Painel::DE_BTBX_PROTOCOLOSClick(QObject* sender) {
  // The client's page waits run the event loop: a second click must not
  // start a second import over the first.
  if (running_) return;
  if (Permitir && !Permitir(sender)) return;
  running_ = true;
  DE_BTCECAF->setEnabled(false);
  DE_BTBX_PROTOCOLOS->setEnabled(false);
  // Runs on each return below, so a failed sign-in or an empty import also frees the buttons.
  const auto done = qScopeGuard([this] {
    running_ = false;
    DE_BTCECAF->setEnabled(true);
    DE_BTBX_PROTOCOLOS->setEnabled(true);
  });
  // Declared before the importer, which holds a reference to it: locals are destroyed in reverse
  // order, so the importer goes first, then the client, and the buttons come back last.
  std::unique_ptr<IEdutClient> client = NewEdutClient();
  EdutImport::Importer imp(DefaultConnection(), *client, Seams);
  if (!imp.entrar()) return;
  // Read after the sign-in, whose page waits can be long, so the numbering starts from a recent
  // place.
  const RtdPosicao at = Posicao ? Posicao() : RtdNumeracao::proposta(DefaultConnection());
  QList<EdutRegistro> rows =
      sender == DE_BTCECAF ? imp.umaTransferencia(DBTCECAF->text(), at) : imp.pendentes(at);
  if (imp.pendentesDeEnvio() && Cancelar) Cancelar();
  if (rows.isEmpty()) return;
  const EdutRegistro& first = rows.first();
  DBTCECAF->setText(QString::number(first.cecaf));
  DE_DBTRESUMO->setPlainText(first.resumo);
  DBTCECAF_DADOS->setPlainText(first.cecafDados);
  // The list starts with two texts, and setCurrentText on a list that is not editable ignores a
  // text it lacks. A status such as "[P] ENVIAR" is therefore added first, once.
  if (DBTCECAF_STATUS->findText(first.cecafStatus) < 0) DBTCECAF_STATUS->addItem(first.cecafStatus);
  DBTCECAF_STATUS->setCurrentText(first.cecafStatus);
  if (Preencher) Preencher(rows);
}
