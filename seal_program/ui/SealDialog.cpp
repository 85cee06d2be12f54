/*
 * Builds the frame that a derived dialog fills: a title row with a close glyph above an empty body
 * panel. The constructor creates the body layout, so a derived class can add its fields through
 * body() as soon as this constructor has run. The glyph ends the dialog through reject(), so
 * closing it that way counts as cancelling.
 */
#include "seal_program/ui/SealDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SealProgram {

TSealDialog::TSealDialog(const QString& objectName, const QString& title, QWidget* parent) : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle(title);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  // The id selector limits the border to the dialog itself; a bare rule would pass down to the
  // child widgets.
  setStyleSheet(QStringLiteral("#%1 { background: #FFFFFF; border: 1px solid #C8CDD1; }").arg(objectName));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 10, 16, 16);
  auto* top = new QHBoxLayout;
  lbTitulo = new QLabel(title, this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  QFont f = lbTitulo->font();
  f.setPointSize(14);
  lbTitulo->setFont(f);
  btFecharX = new QPushButton(QStringLiteral("✕"), this);
  btFecharX->setObjectName(QStringLiteral("btFecharX"));
  btFecharX->setFlat(true);
  btFecharX->setFocusPolicy(Qt::NoFocus);
  btFecharX->setAutoDefault(false);
  btFecharX->setFixedSize(28, 28);
  connect(btFecharX, &QPushButton::clicked, this, &QDialog::reject);
  top->addWidget(lbTitulo, 1);
  top->addWidget(btFecharX);
  outer->addLayout(top);
  pnCorpo = new QWidget(this);
  pnCorpo->setObjectName(QStringLiteral("pnCorpo"));
  body_ = new QVBoxLayout(pnCorpo);
  body_->setContentsMargins(0, 6, 0, 0);
  outer->addWidget(pnCorpo, 1);
}

}  // namespace SealProgram
