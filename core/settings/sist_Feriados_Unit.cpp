/*
 * Adds or removes a dated holiday for the day picked in a small frameless modal dialog. The
 * constructor builds the window and starts the picker at today. A click passes the picked date to
 * ToggleDatedHoliday, whose result selects the message. OpenHolidays is the entry point and shows
 * either an already existing form or a temporary one.
 */
#include "core/settings/sist_Feriados_Unit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/settings/Feriados.h"
#include "core/ui/AppComponents.h"
#include "core/ui/DateGuard.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

Tsist_Feriados::Tsist_Feriados(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Feriados"));
  setFixedSize(310, 259);
  SetPanelColor(this, QColor(0xFEFEFE));

  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Cadastro de Feriados"), &form_ImgClose,
                                          {.onClose = [this] { close(); }, .extraFlags = Qt::WindowStaysOnTopHint,
                                           .titlePanel = &PnTitulo});

  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 20, 24, 12);
  body->setSpacing(10);
  Label1 = new QLabel(QStringLiteral("Selecione a data abaixo"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  body->addWidget(Label1);
  DateTimePicker1 = new QDateEdit(this);
  DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
  DateTimePicker1->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  DateTimePicker1->setDisplayFormat(QStringLiteral("dd' de 'MMMM' de 'yyyy"));
  DateTimePicker1->setCalendarPopup(true);
  GuardTypedDate(DateTimePicker1);
  DateTimePicker1->setFixedHeight(28);
  body->addWidget(DateTimePicker1);
  btAdicionarExcluir = new QPushButton(QStringLiteral("Adicionar/Excluir"), this);
  btAdicionarExcluir->setObjectName(QStringLiteral("btAdicionarExcluir"));
  btAdicionarExcluir->setFlat(true);
  // Push buttons in a QDialog are auto-default, so without this Enter in the date field could
  // press it and toggle the holiday.
  btAdicionarExcluir->setAutoDefault(false);
  btAdicionarExcluir->setFixedHeight(32);
  body->addWidget(btAdicionarExcluir);
  body->addStretch(1);
  root->addLayout(body, 1);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(65);
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(0, 13, 24, 13);
  bar->addStretch(1);
  BtNAO = new TPanelButton(QStringLiteral("BtNAO"), QStringLiteral("&Fechar"), 2, Panel2);
  // Panels show the accelerator's "&" as typed.
  BtNAO->setText(QStringLiteral("Fechar"));
  BtNAO->setFixedSize(100, 39);
  bar->addWidget(BtNAO);
  root->addWidget(Panel2);

  DateTimePicker1->setDate(QDate::currentDate());
  connect(btAdicionarExcluir, &QPushButton::clicked, this, &Tsist_Feriados::btAdicionarExcluirClick);
  connect(BtNAO, &TPanelButton::clicked, this, &QDialog::close);
}

// One call both decides and makes the change, and the message follows from what it returns, so no
// lookup is needed first. After a success the picker goes back to today, so undoing a toggle means
// picking the date again.
void Tsist_Feriados::btAdicionarExcluirClick() {
  try {
    if (ToggleDatedHoliday(DateTimePicker1->date()) == HolidayToggle::Added)
      ShowMessageBox(QStringLiteral("Feriado adicionado com sucesso!"));
    else
      ShowMessageBox(QStringLiteral("Feriado excluído com sucesso!"));
  } catch (const std::exception& e) {
    // The picker keeps the chosen date.
    ShowExceptionBox(e);
    return;
  }
  DateTimePicker1->setDate(QDate::currentDate());
}

void Tsist_Feriados::keyPressEvent(QKeyEvent* e) {
  // Escape takes the same close() as the title image and the button, instead of QDialog's own
  // reject().
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

void OpenHolidays() {
  Tsist_Feriados* form = FindOwnedForm<Tsist_Feriados>(QStringLiteral("sist_Feriados"));
  // Declared outside the if so that a form made here outlives the modal call and is destroyed on
  // return. A form that was found stays with its owner.
  std::unique_ptr<Tsist_Feriados> owned;
  if (!form) {
    owned = std::make_unique<Tsist_Feriados>();
    form = owned.get();
  }
  ShowModalDimmed(form);
}
