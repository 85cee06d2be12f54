/*
 * Builds the two-sided frame of a record window from plain Qt widgets. Build() comes first and
 * returns a Frame of pointers, through which AddOptions() fills the button column and
 * AddRecordPage() extends the right side. The widgets belong to their Qt parents, so the Frame
 * owns nothing and its pointers are good only while the form lives.
 */
#include "core/editor/RecordFrame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/editor/sist_KernelBT_Unit.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"

namespace {
const QColor kTitle(0x34, 0x47, 0x4B);
}

namespace RecordFrame {

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(12);
  f.setBold(true);
  l->setFont(f);
  SetTextColor(l, kTitle);
  return l;
}

QFrame* OptionButton(const char* name, const QString& caption, QWidget* parent, QLabel** label) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFixedHeight(40);
  p->setCursor(Qt::PointingHandCursor);
  auto* l = new QHBoxLayout(p);
  l->setContentsMargins(8, 0, 0, 0);
  auto* image = new QLabel(p);
  image->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Img"));
  image->setFixedWidth(24);
  image->setAlignment(Qt::AlignCenter);
  // The picture is looked up by the label's object name, so an option called btX asks for btX_Img;
  // changing the suffix would lose the pictures. A null pixmap falls back to the drawn arrow.
  QPixmap picture = Icons::pixmap(QStringLiteral("button"), image->objectName(), QSize(20, 20));
  if (picture.isNull()) picture = Icons::render(QStringLiteral(":/icons/symbolic/pan-end.svg"), QSize(16, 16), kTitle);
  image->setPixmap(picture);
  auto* text = new QLabel(caption, p);
  text->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Lb"));
  QFont b = text->font();
  b.setBold(true);
  text->setFont(b);
  l->addWidget(image);
  l->addWidget(text, 1);
  if (label) *label = text;
  return p;
}

Frame Build(QWidget* form) {
  Frame f;
  auto* root = new QHBoxLayout(form);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  f.buttons = new QFrame(form);
  f.buttons->setObjectName(QStringLiteral("pnBotoes"));
  f.buttons->setFixedWidth(216);
  SetPanelColor(f.buttons, Qt::white);
  f.column = new QVBoxLayout(f.buttons);
  f.column->setContentsMargins(8, 8, 4, 8);
  f.column->addWidget(Heading(QStringLiteral("Botões de Controle"), f.buttons));
  f.bar = new Tsist_KernelBT(f.buttons);
  f.column->addWidget(f.bar);
  // This heading is the last item added here, so the options that AddOptions() appends land
  // directly below it.
  f.column->addWidget(Heading(QStringLiteral("Outras Opções"), f.buttons));
  root->addWidget(f.buttons);

  f.right = new QWidget(form);
  f.stack = new QVBoxLayout(f.right);
  f.stack->setContentsMargins(0, 0, 0, 0);
  f.consulta = new QFrame(f.right);
  f.consulta->setObjectName(QStringLiteral("pnConsulta"));
  f.consultaLayout = new QVBoxLayout(f.consulta);
  f.consultaLayout->setContentsMargins(0, 0, 0, 0);
  f.stack->addWidget(f.consulta);
  // The stretch factor gives this side all the width that the fixed button column leaves.
  root->addWidget(f.right, 1);
  return f;
}

void AddOptions(Frame& f, std::initializer_list<QFrame*> options) {
  for (QFrame* b : options) {
    f.bar->attach(b);
    f.column->addWidget(b);
  }
  // The stretch takes the spare height and keeps the options at the top. Options from a second
  // call would land beneath it, so pass them all at once.
  f.column->addStretch();
}

QScrollArea* AddRecordPage(Frame& f, QWidget* page) {
  auto* area = new QScrollArea(f.right);
  area->setObjectName(QStringLiteral("pnCadastro"));
  // The page follows the size of the viewport and scrolls only when its minimum size no longer
  // fits.
  area->setWidgetResizable(true);
  // The area takes ownership of the page and deletes it with itself.
  area->setWidget(page);
  f.stack->addWidget(area);
  return area;
}

}  // namespace RecordFrame
