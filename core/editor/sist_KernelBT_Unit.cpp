/*
 * Builds the button bar, watches the mouse on its panels and turns a click into the matching call
 * on the attached editor. A panel and its image and label share one event filter; a click on a
 * child is passed up to its panel, so both end in Ct_Voltar_PnClick. That handler calls the
 * editor, swaps the record and search areas when the editor agrees, and then emits panelClicked
 * for the host. Which panels show is decided outside the bar, by a list of flags handed to
 * showPanels in a fixed order.
 */
#include "core/editor/sist_KernelBT_Unit.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/dataset/TClientDataSet.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/TTabela.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"

namespace {
const QColor kHover(0xD0, 0xD0, 0xE8);  // $E8D0D0 as the original's BGR value
const QColor kWhite(0xFF, 0xFF, 0xFF);

// Changes the palette only; the colour shows because the bar and its panels have
// autoFillBackground on.
void setColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

// The property, not the class, marks a panel, so frames of other windows count once attach has set
// it; a null widget or an unset property gives false.
bool isPanel(QWidget* w) { return w && w->property("ledranoBarPanel").toBool(); }
}  // namespace

Tsist_KernelBT::Tsist_KernelBT(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sist_KernelBT"));
  setAutoFillBackground(true);
  setColor(this, kWhite);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  resize(190, 200);
  setMinimumHeight(200);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  // The panels of a row lie on one another, each the bar's width: at most one
  // is meant to show, and one shown beside another would cut both captions.
  QWidget* rows[3];
  for (QWidget*& r : rows) {
    r = new QWidget(this);
    auto* l = new QGridLayout(r);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    column->addWidget(r);
  }
  column->addStretch();
  Ct_Salvar_Pn = makePanel(rows[0], "Ct_Salvar_Pn", QStringLiteral("Salvar"));
  Ct_Novo_Pn = makePanel(rows[0], "Ct_Novo_Pn", QStringLiteral("Novo"));
  Ct_Voltar_Pn = makePanel(rows[0], "Ct_Voltar_Pn", QStringLiteral("Voltar"));
  Ct_Editar_Pn = makePanel(rows[1], "Ct_Editar_Pn", QStringLiteral("Alterar"));
  Ct_Visualizar_Pn = makePanel(rows[1], "Ct_Visualizar_Pn", QStringLiteral("Visualizar"));
  Ct_Cancelar_Pn = makePanel(rows[1], "Ct_Cancelar_Pn", QStringLiteral("Cancelar"));
  Ct_Imprimir_Pn = makePanel(rows[2], "Ct_Imprimir_Pn", QStringLiteral("Impressão"));
  Ct_Excluir_Pn = makePanel(rows[2], "Ct_Excluir_Pn", QStringLiteral("Excluir"));
  // A window that shows Alterar beside the browse state's Visualizar means Alterar.
  Ct_Editar_Pn->raise();
  // panelsFor is static, so the bar can take its first state while Tabela is still null.
  showPanels(TTabela::panelsFor(TTabela::BarState::Browsing));
}

// The row must already carry its QGridLayout, since the panel is placed through a static cast. The
// child names come from the panel's: Ct_Novo_Pn gives Ct_Novo_Img, which is also the icon's name,
// and Ct_Novo_Lb.
QFrame* Tsist_KernelBT::makePanel(QWidget* row, const char* name, const QString& caption) {
  auto* p = new QFrame(row);
  p->setObjectName(QString::fromLatin1(name));
  p->setFixedHeight(59);
  p->setCursor(Qt::PointingHandCursor);
  p->setAutoFillBackground(true);
  p->setProperty("ledranoBarPanel", true);
  setColor(p, kWhite);
  auto* l = new QHBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(9);
  auto* image = new QLabel(p);
  image->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("_Pn"), QStringLiteral("_Img")));
  image->setFixedWidth(55);
  image->setAlignment(Qt::AlignCenter);
  image->setPixmap(Icons::pixmap(QStringLiteral("button"), image->objectName(), QSize(28, 28)));
  auto* label = new QLabel(caption, p);
  label->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("_Pn"), QStringLiteral("_Lb")));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  l->addWidget(image);
  l->addWidget(label, 1);
  static_cast<QGridLayout*>(row->layout())->addWidget(p, 0, 0);
  // Comes last, because attach hooks only the children that exist when it runs.
  attach(p);
  return p;
}

void Tsist_KernelBT::attach(QFrame* panel) {
  panel->setProperty("ledranoBarPanel", true);
  panel->setAutoFillBackground(true);
  panel->installEventFilter(this);
  // Direct children only, because the handlers look no further than a widget's parent for its
  // panel.
  for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->installEventFilter(this);
}

std::vector<QFrame*> Tsist_KernelBT::panelsInStateOrder() const {
  return {Ct_Novo_Pn, Ct_Editar_Pn, Ct_Salvar_Pn, Ct_Cancelar_Pn, Ct_Excluir_Pn, Ct_Visualizar_Pn, Ct_Voltar_Pn,
          Ct_Imprimir_Pn};
}

void Tsist_KernelBT::showPanels(const std::vector<bool>& visible) {
  const auto panels = panelsInStateOrder();
  // Flags are matched by index with panelsInStateOrder; with a shorter list the remaining panels
  // keep their visibility.
  for (size_t i = 0; i < panels.size() && i < visible.size(); ++i) panels[i]->setVisible(visible[i]);
}

bool Tsist_KernelBT::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (isPanel(w)) Ct_Voltar_PnClick(w);
        else Botoes_Parent_Click(w);
        // Consumes the release, so one on a label does not travel on to its panel and count as a
        // second click.
        return true;
      }
      break;
    case QEvent::Enter:
      Botoes_MouseEnter(w);
      break;
    case QEvent::Leave:
      Botoes_MouseLeave(w);
      break;
    default:
      break;
  }
  return false;
}

void Tsist_KernelBT::Botoes_Parent_Click(QWidget* sender) {
  if (sender && isPanel(sender->parentWidget())) Ct_Voltar_PnClick(sender->parentWidget());
}

void Tsist_KernelBT::Botoes_MouseEnter(QWidget* sender) {
  if (!sender) return;
  QWidget* panel = isPanel(sender) ? sender : sender->parentWidget();
  if (panel) setColor(panel, kHover);
}

void Tsist_KernelBT::Botoes_MouseLeave(QWidget* sender) {
  if (!sender) return;
  if (isPanel(sender)) {
    setColor(sender, kWhite);
    return;
  }
  QWidget* panel = sender->parentWidget();
  // Moving from the label onto its own panel keeps the hover colour.
  if (panel && QApplication::widgetAt(QCursor::pos()) != panel) setColor(panel, kWhite);
}

void Tsist_KernelBT::Ct_Voltar_PnClick(QWidget* panel) {
  // Without an editor and both areas the bar takes no action of its own and only emits the signal.
  if (pnCadastro && pnConsulta && Tabela) {
    try {
      auto showRecord = [this](bool record) {
        pnCadastro->setVisible(record);
        pnConsulta->setVisible(!record);
      };
      // Reads the id of the dataset's current row; without an id field an edit or view click
      // changes nothing.
      auto idValue = [this](int& id) {
        const TDataField* f = Tabela->Tabela->findField(QStringLiteral("id"));
        if (!f) return false;
        id = f->asInteger();
        return true;
      };
      int id = 0;
      if (panel == Ct_Voltar_Pn) {
        // A false from the editor leaves the areas as they are, yet the signal at the end is still
        // emitted.
        if (Tabela->Voltar()) showRecord(false);
      } else if (panel == Ct_Cancelar_Pn) {
        if (Tabela->Cancelar()) showRecord(false);
      } else if (panel == Ct_Salvar_Pn) {
        if (Tabela->Salvar(id)) showRecord(false);
      } else if (panel == Ct_Editar_Pn) {
        if (idValue(id) && Tabela->Editar(id)) showRecord(true);
      } else if (panel == Ct_Visualizar_Pn) {
        if (idValue(id) && Tabela->Visualizar(id)) showRecord(true);
      } else if (panel == Ct_Novo_Pn) {
        if (Tabela->Novo()) showRecord(true);
      }
    } catch (const EEditorAbort&) {
      // The editor has already shown its message. Returning here also keeps panelClicked from
      // being emitted for an action that failed.
      return;
    } catch (const std::exception& e) {
      UiHooks::showException(e);
      return;
    }
  }
  emit panelClicked(panel);
}
