/*
 * Describes the death register as data for the shared form and adds one piece of behaviour, the
 * text that completes a marital status. The base constructor builds the window from fields(); the
 * constructor here then adds the home town to a list, attaches the context menu and connects the
 * status box. When the clerk picks a status, EstadoCivilChange reads the boxes, asks
 * complementoApos for the text and writes it back only if it differs. The functions in the
 * namespace work on plain strings and know nothing of the window. defaults() takes its values from
 * the first items of the lists, so the order of items matters.
 */
#include "registries/civil/PN_Obito_Unit.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>

#include "core/data/CadastroCache.h"

namespace Obito {
// The status is compared exactly, in capitals and with accents, as the choice list writes it.
// CASADO and CASADA give " COM ________" followed by the registry clause; the divorced, separated
// and widowed forms give the clause alone; SOLTEIRO and unknown texts give an empty string. The
// results begin with a space or a comma so that they can follow the status in a sentence.
QString complementoEstadoCivil(const QString& e) {
  static const QString registro =
      QStringLiteral(", CONFORME ASSENTO NO REGISTRO CIVIL DE PESSOAS NATURAIS DE ________, FOLHA _____  DO LIVRO ______");
  if (e == QLatin1String("CASADO") || e == QLatin1String("CASADA")) return QStringLiteral(" COM ________") + registro;
  static const QStringList others = {QStringLiteral("DIVORCIADO"), QStringLiteral("DIVORCIADA"),
                                     QStringLiteral("SEPARADO JUDICIALMENTE"), QStringLiteral("SEPARADA JUDICIALMENTE"),
                                     QStringLiteral("VIÚVO"), QStringLiteral("VIÚVA")};
  if (others.contains(e)) return registro;
  return QString();
}

// Text already present wins, so a complement filled in by hand is not lost. Picking CASADO on an
// empty box brings the blanks to fill; picking VIÚVO afterwards leaves that text as it is, and the
// clerk has to clear the box to get the new one.
QString complementoApos(const QString& estadoCivil, const QString& atual) {
  if (!atual.trimmed().isEmpty()) return atual;
  return complementoEstadoCivil(estadoCivil);
}

QString naturalidade(const QString& cidade, const QString& estado) { return cidade + u'/' + estado; }

// Entries that end in false are kept out of the list and the search. That leaves eight searchable
// ones: numero, livro, folha, data, nome, cpf, beneficio and mae. Because the values are
// positional, the mask and choices must be written out before the final false even when they are
// empty.
QList<CivilForm::Field> fields() {
  using CivilForm::Kind;
  const char16_t* reg = u"Dados Registrais";
  const char16_t* nasc = u"Dados do Nascimento";
  const char16_t* fil = u"Filiação";
  const char16_t* ob = u"Dados do Óbito";
  const char16_t* averb = u"Averbações";
  const char16_t* docs = u"Anotações de Cadastro";
  const char16_t* obs = u"Observações";
  const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date;
  // complementoEstadoCivil() compares against these exact texts, so a spelling changed here must
  // be changed there too. The first item is also the default of a new record.
  const QStringList estados = {QStringLiteral("SOLTEIRO"),   QStringLiteral("SOLTEIRA"),
                               QStringLiteral("CASADO"),     QStringLiteral("CASADA"),
                               QStringLiteral("DIVORCIADO"), QStringLiteral("DIVORCIADA"),
                               QStringLiteral("SEPARADO JUDICIALMENTE"), QStringLiteral("SEPARADA JUDICIALMENTE"),
                               QStringLiteral("VIÚVO"),      QStringLiteral("VIÚVA")};
  // The order inside a choice list has meaning: defaults() takes item 0, so a new record starts
  // with MASCULINO, BRANCA and SIM for sexo, cor and eleitor. For the check box livroTipo, the two
  // choices are the pair of texts given to its binding, not items of a list.
  QList<CivilForm::Field> f = {
      {"numero", I, u"Termo", u"N° do Registro", reg},
      {"livro", I, u"Livro", u"Livro", reg},
      {"livroTipo", S, u"t.Livro", u"Auxiliar", reg, Kind::Check, "", {QStringLiteral("AUXILIAR"), QString()}, false},
      {"folha", I, u"Fls", u"Fls", reg},
      {"data", D, u"Data", u"Data do Registro", reg, Kind::Mask, "99/99/9999"},
      {"acervo", S, u"Acervo", u"CNJ/Acervo", reg, Kind::Choice, "", {}, false},
      {"nome", S, u"Nome Completo", u"Nome Completo", nasc},
      {"cpf", S, u"CPF/MF", u"CPF/MF", nasc},
      {"sexo", S, u"Sexo", u"Sexo", nasc, Kind::Choice, "",
       {QStringLiteral("MASCULINO"), QStringLiteral("FEMININO"), QStringLiteral("IGNORADO")}, false},
      {"cor", S, u"Cor", u"Cor", nasc, Kind::Choice, "",
       {QStringLiteral("BRANCA"), QStringLiteral("NEGRA"), QStringLiteral("PARDA"), QStringLiteral("AMARELA")}, false},
      {"nacimento", D, u"Nacimento", u"Dt. Nascimento", nasc, Kind::Mask, "99/99/9999", {}, false},
      {"estadocivil", S, u"Estado Civil", u"Estado Civil", nasc, Kind::Choice, "", estados, false},
      {"estadocivilcomplemento", S, u"E.C. Complemento", u"E.C. Complemento", nasc, Kind::Memo, "", {}, false},
      {"nacionalidade", S, u"Nacionalidade", u"Nacionalidade", nasc, Kind::Suggest, "", {QStringLiteral("BRASILEIRA")}, false},
      {"profissao", S, u"Profissão", u"Profissão", nasc, Kind::Suggest, "", {QStringLiteral("NÃO CONSTA")}, false},
      {"beneficio", S, u"N. Benefício", u"Beneficio", nasc},
      {"endereco", S, u"Endereço", u"Endereço", nasc, Kind::Memo, "", {}, false},
      {"naturalidade", S, u"Naturalidade", u"Naturalidade", nasc, Kind::Suggest, "", {}, false},
      {"documento", S, u"Documento", u"Documento de Identificação", nasc, Kind::Suggest, "", {QStringLiteral("NÃO CONSTA")},
       false},
      {"eleitor", S, u"Eleitor", u"Eleitor", nasc, Kind::Choice, "",
       {QStringLiteral("SIM"), QStringLiteral("NÃO"), QStringLiteral("NÃO CONSTA")}, false},
      {"pai", S, u"Nome do Pai", u"Nome do Pai", fil, Kind::Line, "", {}, false},
      {"mae", S, u"Nome da Mãe", u"Nome da Mãe", fil},
      {"obito_data", FieldType::DateTime, u"Óbito[Data]", u"Data e Hora", ob, Kind::Mask, "99/99/9999 99:99", {}, false},
      {"obito_local", S, u"Óbito[Local]", u"Local", ob, Kind::Suggest, "", {}, false},
      {"obito_causa", S, u"Óbito[Causa]", u"Causa", ob, Kind::Memo, "", {}, false},
      {"obito_seputamento", S, u"Óbito[Seputamento]", u"Local do Sep.", ob, Kind::Line, "", {}, false},
      {"obito_declarante", S, u"Declarante", u"Declarante", ob, Kind::Line, "", {}, false},
      {"obito_dec_qualificacao", S, u"Óbito[Dec.Qualificação]", u"Qualificação do Declarante", ob, Kind::Memo, "", {},
       false},
      {"obito_medico", S, u"Médico", u"Médico", ob, Kind::Line, "", {}, false},
      {"obito_crm", S, u"Médico CRM", u"Médico CRM", ob, Kind::Line, "", {}, false},
      {"Averbacoes", S, u"Averbações", u"Averbações", averb, Kind::Memo, "", {}, false},
  };
  const struct {
    const char* key;
    const char16_t* row;
  } rows[] = {{"rg", u"RG"}, {"pis", u"PIS / NIS"}, {"passaporte", u"Passaporte"}, {"cns", u"CNS"}};
  // Static because the entries below keep raw pointers into these strings, and those must stay
  // valid as long as a field table is in use. The lists are filled once and must not be altered
  // afterwards.
  static QList<QByteArray> names;
  static QList<QString> labels;
  // One test guards both lists, since they are filled together in the same loop. Without it, a
  // second call would append the 16 columns again and the table would hold duplicates.
  if (names.isEmpty())
    for (const auto& r : rows) {
      const QString row = r.key == QByteArray("rg") ? QStringLiteral("RG") : QString::fromUtf16(r.row);
      // Each pair joins the column ending with its caption. The order matters, because the date
      // test further down counts on the dates standing second and fourth.
      for (const auto& [part, caption] : {std::pair{"numero", u"Número"}, std::pair{"emissao", u"Emissão"},
                                          std::pair{"orgao", u"Emissor"}, std::pair{"validade", u"Validade"}}) {
        names << QByteArray("doc_") + r.key + '_' + part;
        // For the third part of the second document, the column is "doc_pis_orgao" and the label
        // "Docs[PIS / NIS.Emissor]".
        labels << QStringLiteral("Docs[") + row + u'.' + QString::fromUtf16(caption) + u']';
      }
    }
  for (int i = 0; i < names.size(); ++i) {
    // Remainders 1 and 3 of the four parts are the issue and expiry dates. Index 13 is
    // "doc_cns_emissao" (13 % 4 = 1) and gets a date type and mask, while index 14 is
    // "doc_cns_orgao" and stays a text line.
    const bool date = i % 4 == 1 || i % 4 == 3;
    // Points into the static label and not into a copy, so it remains valid after this function
    // returns. It serves as both list title and caption.
    const auto* label = reinterpret_cast<const char16_t*>(labels[i].utf16());
    f.append({names[i].constData(), date ? D : S, label, label, docs, date ? Kind::Mask : Kind::Line,
              date ? "99/99/9999" : "", {}, false});
  }
  f.append({
      {"doc_titulo_numero", S, u"Tit. Eleitor Número", u"Tit. Eleitor Número", docs, Kind::Line, "", {}, false},
      {"doc_titulo_secao", S, u"Tit. Eleitor Seção", u"Tit. Eleitor Seção", docs, Kind::Line, "", {}, false},
      {"doc_titulo_municipio", S, u"Tit. Eleitor Município", u"Tit. Eleitor Município", docs, Kind::Line, "", {}, false},
      {"doc_titulo_uf", S, u"Tit. Eleitor UF", u"Tit. Eleitor UF", docs, Kind::Line, "", {}, false},
      {"cep_residencial", S, u"CEP Residencial", u"CEP Residencial", docs, Kind::Mask, "99999-999", {}, false},
      {"grupo_sanguineo", S, u"G. Sanguineo", u"G. Sanguineo", docs, Kind::Line, "", {}, false},
      {"Observacao", S, u"Observação", u"Observações", obs, Kind::Memo, "", {}, false},
  });
  return f;
}
}  // namespace Obito

// 1601 and 1602 are the reports behind the certificate and book buttons, and obito_local is the
// box refilled with the most frequent places. The base constructor has to finish first, as every
// step in the body looks up a box it made.
TPN_Obito::TPN_Obito(QWidget* parent)
    : TCivilRegisterForm({QStringLiteral("TPN_Obito"), QStringLiteral("PN_Obito"), QStringLiteral("Registro de Óbito"),
                          QStringLiteral("tb_pn_obito"), Obito::fields(), 1601, 1602, QStringLiteral("obito_local")},
                         parent) {
  // The field table gives this box no items, so the office's own town, written as town/state from
  // two settings, becomes item 0. defaults() relies on that to propose it for a new record.
  if (auto* nat = qobject_cast<QComboBox*>(campo(QStringLiteral("naturalidade"))))
    nat->addItem(Obito::naturalidade(GetCadastroValue(QStringLiteral("CADGRLCID")),
                                     GetCadastroValue(QStringLiteral("CADGRLEST"))));
  // The item is there as in the birth register; here it does nothing.
  pmAverbacoes = new QMenu(this);
  pmAverbacoes->setObjectName(QStringLiteral("pmAverbacoes"));
  pmAverbacoes->addAction(QStringLiteral("Paternidade"))->setObjectName(QStringLiteral("Paternidade1"));
  // Both memo boxes share one menu, and each handler captures its own box to place the menu at the
  // point clicked.
  for (const char* box : {"Averbacoes", "Observacao"})
    if (auto* p = qobject_cast<QPlainTextEdit*>(campo(QString::fromLatin1(box)))) {
      p->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(p, &QWidget::customContextMenuRequested, this,
              [this, p](const QPoint& at) { pmAverbacoes->popup(p->mapToGlobal(at)); });
    }
  // textActivated is sent when the user picks an item, not when the program sets the box. Loading
  // a record therefore leaves its stored complement alone.
  if (auto* ec = qobject_cast<QComboBox*>(campo(QStringLiteral("estadocivil"))))
    connect(ec, &QComboBox::textActivated, this, &TPN_Obito::EstadoCivilChange);
}

// Takes both texts from the boxes, because the row receives typed values only on save and would
// still hold the old status here. The result also goes to the box, so it is stored with the rest
// or dropped by Cancelar.
void TPN_Obito::EstadoCivilChange() {
  if (!editing()) return;
  auto* box = qobject_cast<QPlainTextEdit*>(campo(QStringLiteral("estadocivilcomplemento")));
  if (!box) return;
  const QString next = Obito::complementoApos(text(QStringLiteral("estadocivil")), box->toPlainText());
  // Writing the same text again would still reset the cursor and the undo history of the box, so
  // an unchanged text is skipped.
  if (next != box->toPlainText()) box->setPlainText(next);
}

// Called by Novo after the shared values and before the boxes are loaded, so it reads only the
// item lists of the boxes and writes to the row.
void TPN_Obito::defaults() {
  for (const char* name : {"sexo", "cor", "estadocivil", "naturalidade", "documento", "eleitor", "obito_local"}) {
    auto* c = qobject_cast<QComboBox*>(campo(QString::fromLatin1(name)));
    // A box without items is passed over and its field keeps the value it had. For obito_local
    // this happens while no place has been stored yet, and Novo has then already set it to null;
    // otherwise item 0 is the most frequent place.
    if (c && c->count() > 0) setValue(QString::fromLatin1(name), c->itemText(0));
  }
  // Set by its text and not through the loop, so this default does not depend on the order of the
  // suggestions.
  setValue(QStringLiteral("nacionalidade"), QStringLiteral("BRASILEIRA"));
}
