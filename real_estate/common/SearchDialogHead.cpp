/*
 * Gives a search dialog its common upper part and hands back pointers to what the dialog still
 * needs. The search button leaves here unconnected, so the calling dialog wires it to its own
 * query and appends its grid and buttons to the returned body layout.
 */
#include "real_estate/common/SearchDialogHead.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"

SearchDialogHead BuildSearchDialogHead(QDialog* dialog, const QString& objectName, int width, int height,
                                       const QString& caption, const QString& heading, TImage** closeImage) {
  SearchDialogHead h;
  dialog->setObjectName(objectName);
  SetPanelColor(dialog, Qt::white);
  dialog->setFixedSize(width, height);
  QVBoxLayout* outer = MakeFramelessDialog(dialog, caption, closeImage);
  // The stretch of 1 gives the body the height left under the title. The labels, edit and button
  // are children of the dialog and are deleted with it.
  h.body = new QVBoxLayout;
  h.body->setContentsMargins(20, 12, 20, 14);
  outer->addLayout(h.body, 1);
  h.titulo = new QLabel(heading, dialog);
  h.titulo->setObjectName(QStringLiteral("lbTitulo"));
  QFont f = h.titulo->font();
  f.setPixelSize(18);
  f.setBold(true);
  h.titulo->setFont(f);
  SetTextColor(h.titulo, QColor(0x34474B));
  h.body->addWidget(h.titulo);
  auto* linha = new QHBoxLayout;
  h.busca = new QLineEdit(dialog);
  h.busca->setObjectName(QStringLiteral("edBusca"));
  h.busca->setFixedHeight(29);
  h.buscar = new TPanelButton(QStringLiteral("btBuscar"), QStringLiteral("Pesquisar"), 1, dialog);
  h.buscar->setFixedSize(120, 29);
  BindHoverHandlers(h.buscar);
  linha->addWidget(h.busca, 1);
  linha->addWidget(h.buscar);
  h.body->addLayout(linha);
  return h;
}
