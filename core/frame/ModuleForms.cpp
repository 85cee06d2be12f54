/*
 * Keeps two tables from class names to factories, one for module windows and one for dialogs, and
 * builds either on request. The first call into ModuleForms fills both with placeholders, and a
 * later registration under the same name replaces its entry. A window's parent does not pass
 * through the factory, which takes no arguments: createWindow leaves it in a file-level pointer
 * that the TModuleForm constructor picks up. This shared state, like the widgets, belongs to the
 * GUI thread.
 */
#include "core/frame/ModuleForms.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "core/kernel/Exceptions.h"
#include "core/ui/Panels.h"

namespace {
// Held in a function so that the table exists at the first call, even one made during the static
// initialisation of another unit.
QHash<QString, ModuleForms::WindowFactory>& windows() {
  static QHash<QString, ModuleForms::WindowFactory> w;
  return w;
}
QHash<QString, ModuleForms::DialogFactory>& dialogs() {
  static QHash<QString, ModuleForms::DialogFactory> d;
  return d;
}

struct WindowInfo {
  const char* cls;
  const char* name;
  const char16_t* caption;
  unsigned colour;
};
// The module windows the frame and the start page open.
const WindowInfo kWindows[] = {
    {"TAtd_Principal", "Atd_Principal", u"Controle de Atendimento", 0xFFFFFF},
    {"TProtesto", "Protesto", u"Protesto de Títulos", 0xFEFEFE},
    {"TDistribuicao", "Distribuicao", u"Distribuição de Protesto", 0xFEFEFE},
    {"TRI_00_Talao_00_Principal", "RI_00_Talao_00_Principal", u"Registro de Imóveis", 0xFFFFFF},
    {"TNotas_Autografo", "Notas_Autografo", u"Notas Autografo", 0xFFFFFF},
    {"TNotas_Procuracao", "Notas_Procuracao", u"Procuração", 0xFFFFFF},
    {"TRTD", "RTD", u"RTD Integral", 0xFEFEFE},
    {"TRPJ", "RPJ", u"RCPJ", 0xFEFEFE},
    {"TPN_Nascimento", "PN_Nascimento", u"Registro de Nascimento", 0xFFFFFF},
    {"TPN_Obito", "PN_Obito", u"Registro de Óbito", 0xFFFFFF},
};
struct DialogInfo {
  const char* cls;
  const char* name;
  const char16_t* caption;
};
// The dialogs of the top menu and the start page.
const DialogInfo kDialogs[] = {
    {"Tsist_Oficio_Recebido", "sist_Oficio_Recebido", u"Ofícios Recebidos"},
    {"TCaixa_Selos_Cadastro", "Caixa_Selos_Cadastro", u"Cadastro de Selos"},
    {"TAtd_SASE", "Atd_SASE", u"Fechamento de Caixa"},
    {"Tsist_Configuracoes_Noticias", "sist_Configuracoes_Noticias", u"Notícias"},
    {"Tsist_Feriados", "sist_Feriados", u"Feriados"},
    {"Tsist_LoginUsuarios", "sist_LoginUsuarios", u"Controle de Usuários"},
    {"Tsist_Configuracoes", "sist_Configuracoes", u"Dados do Cartório"},
};

// The functions of ModuleForms call this first, so the placeholders are in place before a real
// registration and cannot overwrite it later. The flag lets the loops run once.
void registerPending() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const WindowInfo& w : kWindows) {
    const QString cls = QString::fromLatin1(w.cls);
    const QString name = QString::fromLatin1(w.name);
    const QString caption = QString::fromUtf16(w.caption);
    // A plain RGB number gives an opaque colour: 0xFFFFFF is white although its top byte is zero.
    const QColor colour(w.colour);
    // The attendance desk needs its own class for SetCAIXA. That class sets its own name, caption
    // and colour, so changing them in its kWindows row has no effect on the window.
    if (cls == QLatin1String("TAtd_Principal")) {
      windows().insert(cls, [] { return new TAtdPrincipalPending(); });
      continue;
    }
    // Captured by value, since these strings end with the loop pass and the factory runs later.
    windows().insert(cls, [=] { return new TModulePending(cls, name, caption, colour); });
  }
  for (const DialogInfo& d : kDialogs) {
    const QString cls = QString::fromLatin1(d.cls);
    const QString name = QString::fromLatin1(d.name);
    const QString caption = QString::fromUtf16(d.caption);
    dialogs().insert(cls, [=] { return new TDialogPending(cls, name, caption); });
  }
}
}  // namespace

QString ModulePendingText() { return QStringLiteral("Este módulo ainda não está disponível nesta versão."); }

namespace {
// The parent createWindow hands to the window it builds; taken by the first
// module window constructed (the outer one), so windows built inside it keep
// their own parents.
QWidget* g_buildInside = nullptr;
// An explicit parent wins and leaves the waiting one in place; otherwise the exchange empties the
// pointer, so the next window built gets none.
QWidget* takeBuildParent(QWidget* parent) {
  if (parent) return parent;
  return std::exchange(g_buildInside, nullptr);
}
}  // namespace

// The parent is taken while the base class is initialised, before a derived constructor can build
// further module windows.
TModuleForm::TModuleForm(const QString& className, const QString& componentName, const QString& caption,
                         const QColor& color, QWidget* parent)
    : QWidget(takeBuildParent(parent)), Color(color), className_(className) {
  setObjectName(componentName);
  setWindowTitle(caption);
  SetPanelColor(this, color);
}

TModulePending::TModulePending(const QString& className, const QString& componentName, const QString& caption,
                               const QColor& color)
    : TModuleForm(className, componentName, caption, color) {
  auto* lay = new QVBoxLayout(this);
  auto* title = new QLabel(caption, this);
  title->setObjectName(QStringLiteral("lbModulo"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(22);
  f.setBold(true);
  title->setFont(f);
  SetTextColor(title, QColor(0x34474B));
  auto* text = new QLabel(ModulePendingText(), this);
  text->setObjectName(QStringLiteral("lbPendente"));
  QFont t(QStringLiteral("Tahoma"));
  t.setPixelSize(14);
  text->setFont(t);
  // One part of the free height goes above and two below, so 90 spare pixels split into about 30
  // and 60.
  lay->addStretch(1);
  lay->addWidget(title, 0, Qt::AlignHCenter);
  lay->addWidget(text, 0, Qt::AlignHCenter);
  lay->addStretch(2);
}

TAtdPrincipalPending::TAtdPrincipalPending()
    : TModulePending(QStringLiteral("TAtd_Principal"), QStringLiteral("Atd_Principal"),
                     QStringLiteral("Controle de Atendimento"), Qt::white) {}

TDialogPending::TDialogPending(const QString& className, const QString& componentName, const QString& caption)
    : className_(className) {
  setObjectName(componentName);
  BuildPendingDialog(this, caption);
}

void BuildPendingDialog(QDialog* dialog, const QString& caption) {
  dialog->setWindowTitle(caption);
  SetPanelColor(dialog, QColor(0xFEFEFE));
  dialog->setFixedSize(420, 180);
  dialog->setProperty("scriptText", ModulePendingText());
  dialog->setProperty("scriptTitle", QStringLiteral("    ") + caption);
  dialog->setProperty("scriptButtons", QStringList{QStringLiteral("Fechar")});
  QVBoxLayout* lay = MakeFramelessDialog(dialog, QStringLiteral("    ") + caption, nullptr, {.spacing = -1});
  lay->setContentsMargins(0, 0, 0, 20);
  auto* text = new QLabel(ModulePendingText(), dialog);
  text->setObjectName(QStringLiteral("lbPendente"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  lay->addWidget(text, 1);
  auto* ok = new TPanelButton(QStringLiteral("btFechar"), QStringLiteral("Fechar"), 2, dialog);
  ok->setFixedSize(100, 39);
  lay->addWidget(ok, 0, Qt::AlignHCenter);
  // With reject, a modal exec returns Rejected, so a caller sees a cancelled dialog.
  QObject::connect(ok, &TPanelButton::clicked, dialog, &QDialog::reject);
}

namespace ModuleForms {
void registerWindow(const QString& className, WindowFactory factory) {
  registerPending();
  windows().insert(className, std::move(factory));
}
void registerDialog(const QString& className, DialogFactory factory) {
  registerPending();
  dialogs().insert(className, std::move(factory));
}
// True for a placeholder too: it tells that the class is known, not that its real window is
// registered.
bool hasWindow(const QString& className) {
  registerPending();
  return windows().contains(className);
}
bool hasDialog(const QString& className) {
  registerPending();
  return dialogs().contains(className);
}
TModuleForm* createWindow(const QString& className, QWidget* parent) {
  registerPending();
  auto it = windows().constFind(className);
  if (it == windows().constEnd()) throw Exception(QStringLiteral("Classe não registrada: ") + className);
  // Clears the pointer on every way out, also when the factory throws or does not take the parent,
  // so that a later window does not land in it.
  struct Scope {
    explicit Scope(QWidget* p) { g_buildInside = p; }
    ~Scope() { g_buildInside = nullptr; }
  } scope(parent);
  return (*it)();
}
QDialog* createDialog(const QString& className) {
  registerPending();
  auto it = dialogs().constFind(className);
  if (it == dialogs().constEnd()) throw Exception(QStringLiteral("Classe não registrada: ") + className);
  return (*it)();
}
}  // namespace ModuleForms

// Searches top-level windows, hidden ones included; a module window built inside the main window
// is not found here. With equal names the first in Qt's list is returned.
QWidget* FindAppComponent(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) return w;
  return nullptr;
}
