/*
 * Asks for an act's date and seal in a small modal dialog. The constructor only lays out the
 * fields in the body panel of TSealDialog and ties the two buttons to accept and reject. Get() is
 * the way in: it reads the free seals, fills the list, runs the dialog and copies the choice out
 * on acceptance.
 */
#include "seal_program/ui/frmFinanceiroCrudSelos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>

#include "core/ui/ModalDimmed.h"
#include "seal_program/data/DModule.h"
#include "seal_program/requests/SealBinding.h"
#include "seal_program/ui/PrincipalStyles.h"
#include "seal_program/ui/SealUi.h"

namespace SealProgram {

TfrmFinanceiroCrudSelos::TfrmFinanceiroCrudSelos(QWidget* parent)
    : TSealDialog(QStringLiteral("frmFinanceiroCrudSelos"), QStringLiteral("Finalizar ato"), parent) {
  edtData = new QDateEdit(QDate::currentDate(), pnCorpo);
  edtData->setObjectName(QStringLiteral("edtData"));
  edtData->setCalendarPopup(true);
  edtData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  TfrmPrincipalStyles::Apply(edtData, QStringLiteral("stDateEdit"));
  cbSelo = new QComboBox(pnCorpo);
  cbSelo->setObjectName(QStringLiteral("cbSelo"));
  cbSelo->setMinimumWidth(240);
  TfrmPrincipalStyles::Apply(cbSelo, QStringLiteral("stComboBox"));
  body()->addWidget(Captioned(QStringLiteral("Data do Ato"), edtData, pnCorpo));
  body()->addWidget(Captioned(QStringLiteral("Selo"), cbSelo, pnCorpo));
  auto* row = new QHBoxLayout;
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), pnCorpo);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  TfrmPrincipalStyles::Apply(btCancelar, QStringLiteral("stButtonLinkCancel"));
  btSelecionar = new QPushButton(QStringLiteral("Selecionar"), pnCorpo);
  btSelecionar->setObjectName(QStringLiteral("btSelecionar"));
  // The default button answers Enter, so the preselected values can be confirmed from the
  // keyboard.
  btSelecionar->setDefault(true);
  TfrmPrincipalStyles::Apply(btSelecionar, QStringLiteral("stButtonPrimary"));
  row->addStretch(1);
  row->addWidget(btCancelar);
  row->addWidget(btSelecionar);
  body()->addSpacing(8);
  body()->addLayout(row);
  connect(btSelecionar, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(320);
}

bool TfrmFinanceiroCrudSelos::Get(int tipo, const QString& seloAtual, const QString& selosJaSelecionados,
                                  QString& SeloRetornado, QDate& dataRetornada) {
  // The seals are read before the form exists, so an error raised here reaches the caller with no
  // dialog shown.
  const QStringList livres = FreeSeals(TDModule::GetInstance(), tipo, selosJaSelecionados);
  TfrmFinanceiroCrudSelos form;
  // Adding the first entry moves the current index from -1 to 0; the block keeps that change from
  // being signalled while the list is still incomplete.
  form.cbSelo->blockSignals(true);
  form.cbSelo->addItem(QString());
  if (!seloAtual.trimmed().isEmpty()) form.cbSelo->addItem(seloAtual);
  form.cbSelo->addItems(livres);
  form.cbSelo->blockSignals(false);
  // Index 0 is the empty entry. With a present seal "A" and free seals "B" and "C" the list is "",
  // "A", "B", "C" and index 1 starts selected; with a blank present seal it is "", "B", "C" and
  // index 0 does.
  form.cbSelo->setCurrentIndex(seloAtual.trimmed().isEmpty() ? 0 : 1);
  form.cbSelo->setEnabled(form.cbSelo->count() > 0);
  form.cbSelo->setFocus();
  if (ShowModalDimmed(&form) != QDialog::Accepted) return false;
  SeloRetornado = form.cbSelo->currentText();
  dataRetornada = form.edtData->date();
  return true;
}

}  // namespace SealProgram
