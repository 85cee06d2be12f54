/*
 * Builds one dialog class with two layouts, chosen by the constructor's mode: a read-only list of
 * a book's occurrences, or a form for a new one. Load creates the list layout, fills it through
 * carregar and shows it; moving in the grid then updates the text below through mostrarObservacao.
 * New creates the form, offers the occurrence types that suit the book, and inserts a row only
 * after the dialog is accepted. The widgets of the layout not chosen stay null, so each method
 * must run only on its own mode.
 */
#include "real_estate/talao/RI_00_Ocorrencias_Unit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/talao/TalaoEstados.h"
#include "real_estate/talao/TalaoProcessos.h"

TRI_00_Ocorrencias::TRI_00_Ocorrencias(Modo modo, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_00_Ocorrencias"));
  SetPanelColor(this, Qt::white);
  QVBoxLayout* outer = MakeFramelessDialog(this, QStringLiteral("    Registro de Imóveis - Histórico"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 12, 16, 16);
  outer->addLayout(body, 1);
  // The history layout is complete at the return below; nothing after this block is built for it.
  if (modo == Modo::Historico) {
    setFixedSize(620, 460);
    lbListagem = new QLabel(QStringLiteral("Listagem de histórico de solicitação"), this);
    lbListagem->setObjectName(QStringLiteral("lbListagem"));
    body->addWidget(lbListagem);
    dsOcorrencias = new TClientDataSet(QStringLiteral("dsOcorrencias"), this);
    dsOcorrencias->addField(QStringLiteral("id"), FieldType::Integer);
    // The dataset format writes months as mm and minutes as nn, unlike the Qt formats of the entry
    // layout, where months are MM and minutes mm.
    dsOcorrencias->addField(QStringLiteral("data_hora"), FieldType::DateTime)->DisplayFormat =
        QStringLiteral("dd/mm/yyyy hh:nn:ss");
    // tipo keeps the stored code, while tipo_descricao holds the text the grid shows. observacao
    // has no column because it appears in the box below the grid.
    dsOcorrencias->addField(QStringLiteral("tipo"), FieldType::Integer);
    dsOcorrencias->addField(QStringLiteral("tipo_descricao"), FieldType::String);
    dsOcorrencias->addField(QStringLiteral("observacao"), FieldType::Memo);
    dsOcorrencias->createDataSet();
    // The grid is for viewing only; carregar lifts this lock while it fills the rows.
    dsOcorrencias->setReadOnly(true);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(dsOcorrencias);
    DBGrid1->setColumns({TColumn{QStringLiteral("data_hora"), QStringLiteral("Data / Hora"), 150},
                         TColumn{QStringLiteral("tipo_descricao"), QStringLiteral("Ocorrência"), 300}});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    body->addWidget(DBGrid1, 3);
    body->addWidget(new QLabel(QStringLiteral("Descrição"), this));
    mmObservacao = new QPlainTextEdit(this);
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    mmObservacao->setReadOnly(true);
    body->addWidget(mmObservacao, 1);
    // Connected only now that mmObservacao exists, since the handler writes to it. Both signals
    // are needed: one follows the selected row, the other a change of the data itself.
    connect(dsOcorrencias, &TClientDataSet::currentChanged, this, [this] { mostrarObservacao(); });
    connect(dsOcorrencias, &TClientDataSet::dataChanged, this, [this] { mostrarObservacao(); });
    return;
  }
  setFixedSize(520, 330);
  auto* form = new QFormLayout;
  cbOcorrencia = new QComboBox(this);
  cbOcorrencia->setObjectName(QStringLiteral("cbOcorrencia"));
  form->addRow(QStringLiteral("Ocorrência"), cbOcorrencia);
  auto* quando = new QHBoxLayout;
  edData = new QDateEdit(QDate::currentDate(), this);
  edData->setObjectName(QStringLiteral("edData"));
  edData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edData->setCalendarPopup(true);
  edHora = new QTimeEdit(QTime::currentTime(), this);
  edHora->setObjectName(QStringLiteral("edHora"));
  edHora->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  quando->addWidget(edData);
  quando->addWidget(edHora);
  quando->addStretch(1);
  form->addRow(QStringLiteral("Data / Hora"), quando);
  mmDescricao = new QPlainTextEdit(this);
  mmDescricao->setObjectName(QStringLiteral("mmDescricao"));
  form->addRow(QStringLiteral("Descrição"), mmDescricao);
  body->addLayout(form, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  for (TPanelButton* b : {btSalvar, btCancelar}) {
    b->setFixedSize(100, 35);
    BindHoverHandlers(b);
    bar->addWidget(b);
  }
  body->addLayout(bar);
  // The buttons only close the dialog with a result. The insert is done by New after the modal
  // call returns, so Cancelar writes nothing.
  connect(btSalvar, &TPanelButton::clicked, this, &QDialog::accept);
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  setTabOrder(cbOcorrencia, edData);
  setTabOrder(edData, edHora);
  setTabOrder(edHora, mmDescricao);
  cbOcorrencia->setFocus();
}

// Only for the history layout. With no rows there is no current record to read, so the box is
// cleared instead of keeping the text of an earlier row.
void TRI_00_Ocorrencias::mostrarObservacao() {
  mmObservacao->setPlainText(dsOcorrencias->isEmpty() ? QString()
                                                      : dsOcorrencias->fieldByName(QStringLiteral("observacao"))->asString());
}

// Fills the list with one row per occurrence, in the order Historico returns them. Columns 0 to 3
// of the result are read by position as id, date and time, type and note, so a change to that
// query's column order must be followed here.
void TRI_00_Ocorrencias::carregar(int talaoId) {
  dsOcorrencias->emptyDataSet();
  const DbResult r = TalaoProcessos::Historico(DefaultConnection(), talaoId);
  dsOcorrencias->setReadOnly(false);
  // Controls are detached so the grid does not follow every appended row; they must be enabled
  // again before the list is shown.
  dsOcorrencias->disableControls();
  for (int i = 0; i < r.rowCount(); ++i) {
    dsOcorrencias->append();
    dsOcorrencias->fieldByName(QStringLiteral("id"))->setValue(r.value(i, 0));
    dsOcorrencias->fieldByName(QStringLiteral("data_hora"))->setValue(r.value(i, 1));
    dsOcorrencias->fieldByName(QStringLiteral("tipo"))->setValue(r.value(i, 2));
    // The description is not read from the result but derived from the type code in column 2, the
    // same value stored in tipo.
    dsOcorrencias->fieldByName(QStringLiteral("tipo_descricao"))->setValue(OcorrenciaTipoToStr(r.text(i, 2).toInt()));
    dsOcorrencias->fieldByName(QStringLiteral("observacao"))->setValue(r.text(i, 3));
    dsOcorrencias->post();
  }
  dsOcorrencias->enableControls();
  dsOcorrencias->setReadOnly(true);
  // Starts on the first row and fills the note box explicitly, so it is right whatever signals the
  // loading sent.
  dsOcorrencias->first();
  mostrarObservacao();
}

// The dialog has no parent, so the unique_ptr alone owns it and frees it once the modal call
// returns.
void TRI_00_Ocorrencias::Load(int TalaoID) {
  auto f = std::make_unique<TRI_00_Ocorrencias>(Modo::Historico);
  f->carregar(TalaoID);
  ShowModalDimmed(f.get());
}

bool TRI_00_Ocorrencias::New(int TalaoID) {
  auto f = std::make_unique<TRI_00_Ocorrencias>(Modo::Entrada);
  // The choices depend on whether the book has a protocol. They are added before the index is set,
  // because an empty combo box has no entry 0 to select.
  f->cbOcorrencia->addItems(EscolhasDeOcorrencia(TalaoProcessos::ComProtocolo(DefaultConnection(), TalaoID)));
  f->cbOcorrencia->setCurrentIndex(0);
  f->edData->setDate(QDate::currentDate());
  f->edHora->setTime(QTime::currentTime());
  // Any result other than Accepted, including closing the window, leaves the database untouched.
  if (ShowModalDimmed(f.get()) != QDialog::Accepted) return false;
  const QTime t = f->edHora->time();
  // The time is rebuilt without milliseconds, which the editor holds but does not show:
  // 14:05:09.482 becomes 14:05:09, exactly what the user saw.
  const QDateTime quando(f->edData->date(), QTime(t.hour(), t.minute(), t.second()));
  TalaoProcessos::InserirOcorrencia(DefaultConnection(), TalaoID, quando,
                                    StrToOcorrenciaTipo(f->cbOcorrencia->currentText()),
                                    f->mmDescricao->toPlainText());
  return true;
}
