/*
 * Describes the birth register as data and leaves the work to the shared form. fields() supplies
 * the table from which the base constructor builds dataset, list and boxes, and the constructor
 * here then finds finished boxes to hang a context menu on. While a new record is prepared, the
 * base calls defaults() for the values particular to births. The menu's one action writes a fixed
 * note into the observation box, which reaches the row at the next save. The registration of both
 * civil windows, births and deaths, also sits here.
 */
#include "registries/civil/PN_Nascimento_Unit.h"

#include <QMenu>
#include <QPlainTextEdit>

#include "core/data/CadastroCache.h"
#include "core/kernel/UiHooks.h"
#include "registries/civil/PN_Obito_Unit.h"

namespace Nascimento {
QString paternidadeText() {
  return QStringLiteral("A genitora do(a) registrado(a) se recusou a dar início ao Procedimento de Investigação de "
                        "Paternidade Oficiosa, conforme faculdade que lhe é conferida pelo Provimento n° 06/99.");
}

// The order of the entries is the order of the boxes and groups. The base form sets numero, livro,
// folha, data and acervo by name, so these five must stay in the table. No entry turns search off,
// so all of them show in the list and can be searched.
QList<CivilForm::Field> fields() {
  using CivilForm::Kind;
  const char16_t* nasc = u"Dados do Nascimento";
  const char16_t* mae = u"Identificação Materna";
  const char16_t* pai = u"Identificação Paterna";
  const char16_t* mand = u"Mandado Judicial";
  const char16_t* averb = u"Averbações";
  const char16_t* test = u"Testemunhas";
  const char16_t* docs = u"Documentos";
  // These are fixed choices that cannot be typed over, and defaults() sets one of them by its
  // exact text. A changed wording has to be changed there as well.
  const QStringList declarantes = {
      QStringLiteral("A MÃE DO REGISTRANDO"),  QStringLiteral("A MÃE DA REGISTRANDA"),  QStringLiteral("O PAI DO REGISTRANDO"),
      QStringLiteral("O PAI DA REGISTRANDA"),  QStringLiteral("OS PAIS DO REGISTRANDO"), QStringLiteral("OS PAIS DA REGISTRANDA"),
      QStringLiteral("MANDADO JUDICIAL")};
  const FieldType S = FieldType::String, I = FieldType::Integer, D = FieldType::Date;
  QList<CivilForm::Field> f = {
      {"numero", I, u"Termo", u"N° do Registro:", nasc},
      {"livro", I, u"Livro", u"Livro", nasc},
      {"folha", I, u"Fls", u"Fls", nasc},
      {"data", D, u"Data", u"Data do Registro", nasc, Kind::Mask, "99/99/9999"},
      {"acervo", S, u"Acervo", u"CNJ/Acervo", nasc, Kind::Choice},
      {"declarante", S, u"Declarante", u"Declarante", nasc, Kind::Choice, "", declarantes},
      {"nascDNV", S, u"DNV", u"Número da DNV", nasc},
      {"nascDataHora", FieldType::DateTime, u"Dt.Nascimento", u"Data e Hora de Nascimento", nasc, Kind::Mask,
       "99/99/9999 99:99"},
      {"nascMunicipio", S, u"Município", u"Município e UF do Nascimento", nasc},
      {"nascLocal", S, u"Local", u"Local do Nascimento", nasc, Kind::Suggest},
      {"nascNome", S, u"Nome Completo", u"Nome Completo", nasc},
      {"nascCPF", S, u"CPF/MF", u"CPF/MF", nasc},
      {"nascSexo", S, u"Sexo", u"Sexo", nasc, Kind::Choice, "",
       {QStringLiteral("MASCULINO"), QStringLiteral("FEMININO"), QStringLiteral("IGNORADO")}},
      {"nascGemeo", S, u"Gemeo", u"Gêmeo", nasc, Kind::Choice, "", {QStringLiteral("NÃO"), QStringLiteral("SIM")}},
      {"nascGemeoNomes", S, u"Gemeo Nomes", u"Nomes e Matrícula dos Gêmeos", nasc, Kind::Memo},
      {"maeNome", S, u"Nome da Mãe", u"Nome da Mãe", mae},
      {"maeQualificacao", S, u"Qualificação da Mãe", u"Qualificação", mae, Kind::Memo},
      {"maeAvoF", S, u"Avó Materna", u"Avó", mae},
      {"maeAvoM", S, u"Avô Materno", u"Avô", mae},
      {"paiNome", S, u"Nome do Pai", u"Nome do Pai", pai},
      {"paiQualificacao", S, u"Qualificação do Pai", u"Qualificação", pai, Kind::Memo},
      {"paiAvoF", S, u"Avó Paterna", u"Avó", pai},
      {"paiAvoM", S, u"Avô Paterno", u"Avô", pai},
      {"mandadoMagistrado", S, u"Magistrado", u"Magistrado", mand},
      {"mandadoIdentificacao", S, u"Mandado", u"Mandado", mand, Kind::Memo},
      {"Observacao", S, u"Observação", u"Observação", averb, Kind::Memo},
      {"Test1Nome", S, u"Testemunha 1", u"Testemunha 1", test},
      {"Test1Qualificacao", S, u"Qualificação Test. 1", u"Qualificação", test, Kind::Memo},
      {"Test2Nome", S, u"Testemunha 2", u"Testemunha 2", test},
      {"Test2Qualificacao", S, u"Qualificação Test. 2", u"Qualificação", test, Kind::Memo},
  };
  const struct {
    const char* key;
    const char16_t* row;
  } rows[] = {{"rg", u"RG"}, {"pis", u"PIS / NIS"}, {"passaporte", u"Passaporte"}, {"cns", u"CNS"}};
  static QList<QByteArray> names;  // the field table keeps pointers to the names
  // Filled on the first call only and never changed afterwards. Earlier tables hold raw pointers
  // into these strings, so clearing or editing the lists would leave those pointers dangling. Four
  // documents with four parts each give 16 names, from "doc_rg_numero" to "doc_cns_validade".
  if (names.isEmpty())
    for (const auto& r : rows)
      for (const char* part : {"numero", "emissao", "orgao", "validade"})
        names << QByteArray("doc_") + r.key + '_' + part;
  static QList<QString> labels;
  // Built with the same nesting as names, so one index serves both: index 4 is "doc_pis_numero"
  // and "PIS / NIS Número".
  if (labels.isEmpty())
    for (const auto& r : rows)
      for (const char16_t* part : {u"Número", u"Dt. Expedição", u"Expedidor", u"Validade"})
        labels << QString::fromUtf16(r.row) + u' ' + QString::fromUtf16(part);
  for (int i = 0; i < names.size(); ++i) {
    // The parts repeat in fours as number, issue date, issuer and expiry, so remainders 1 and 3
    // are dates. Index 5 (5 % 4 = 1) is the issue date of the PIS row and gets a date type and
    // mask; index 6 is its issuer and stays plain text. Reordering the parts above breaks this
    // test.
    const bool date = i % 4 == 1 || i % 4 == 3;
    // utf16() points into the static label, which is zero-terminated and outlives the table, and
    // one text serves as list title and caption. A temporary string here would leave the entry
    // pointing at freed memory.
    f.append({names[i].constData(), date ? D : S, reinterpret_cast<const char16_t*>(labels[i].utf16()),
              reinterpret_cast<const char16_t*>(labels[i].utf16()), docs, date ? Kind::Mask : Kind::Line,
              date ? "99/99/9999" : ""});
  }
  f.append({
      {"doc_titulo_numero", S, u"Tit. Eleitor Número", u"Tit. Eleitor Número", docs},
      {"doc_titulo_secao", S, u"Tit. Eleitor Seção", u"Tit. Eleitor Seção", docs},
      {"doc_titulo_municipio", S, u"Tit. Eleitor Municipio", u"Tit. Eleitor Municipio", docs},
      {"doc_titulo_uf", S, u"Tit. Eleitor UF", u"Tit. Eleitor UF", docs},
      {"cep_residencial", S, u"CEP Res.", u"CEP Res.", docs, Kind::Mask, "99999-999"},
      {"grupo_sanguineo", S, u"Grupo Sanguineo", u"Grupo Sanguineo", docs},
      // Annotations are kept but have no box of their own.
      {"Averbacoes", S, u"Averbações", u"Averbações", averb, Kind::Hidden},
  });
  return f;
}
}  // namespace Nascimento

// 1501 is the report behind "Imprimir Certidão" and 1502 the one behind "Imprimir Livro".
// nascLocal is named as the suggest field, so its box is refilled with the most frequent places.
// The menu can be attached only in the body, once the base has built the boxes.
TPN_Nascimento::TPN_Nascimento(QWidget* parent)
    : TCivilRegisterForm({QStringLiteral("TPN_Nascimento"), QStringLiteral("PN_Nascimento"),
                          QStringLiteral("Registro de Nascimento"), QStringLiteral("tb_pn_nacimento"),
                          Nascimento::fields(), 1501, 1502, QStringLiteral("nascLocal")},
                         parent) {
  pmAverbacoes = new QMenu(this);
  pmAverbacoes->setObjectName(QStringLiteral("pmAverbacoes"));
  QAction* pat = pmAverbacoes->addAction(QStringLiteral("Paternidade"));
  pat->setObjectName(QStringLiteral("Paternidade1"));
  connect(pat, &QAction::triggered, this, &TPN_Nascimento::Paternidade);
  // The memo's usual context menu is replaced by pmAverbacoes. The click position is relative to
  // the box and must be mapped to the screen before the menu opens.
  if (auto* obs = qobject_cast<QPlainTextEdit*>(campo(QStringLiteral("Observacao")))) {
    obs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(obs, &QWidget::customContextMenuRequested, this,
            [this, obs](const QPoint& at) { pmAverbacoes->popup(obs->mapToGlobal(at)); });
  }
}

// Runs inside Novo, after the shared values and before the boxes are loaded, so it writes to the
// row and not to the boxes. The three fixed texts must match items of their choice lists in
// fields(); the municipality comes from the office setting CADGRLCID.
void TPN_Nascimento::defaults() {
  setValue(QStringLiteral("declarante"), QStringLiteral("A MÃE DO REGISTRANDO"));
  setValue(QStringLiteral("nascMunicipio"), GetCadastroValue(QStringLiteral("CADGRLCID")));
  setValue(QStringLiteral("nascSexo"), QStringLiteral("MASCULINO"));
  setValue(QStringLiteral("nascGemeo"), QStringLiteral("NÃO"));
}

// Does nothing unless a record is being edited, since the menu also opens on a record that is only
// viewed. The text goes into the box alone, so Cancelar still discards it.
void TPN_Nascimento::Paternidade() {
  if (!editing()) return;
  auto* obs = qobject_cast<QPlainTextEdit*>(campo(QStringLiteral("Observacao")));
  if (!obs) return;
  // A box with nothing but blanks or line breaks counts as empty and is filled without asking.
  if (!obs->toPlainText().trimmed().isEmpty() &&
      !UiHooks::askYesNo(QStringLiteral("A observação já possui um texto, que será substituído. Deseja continuar?")))
    return;
  obs->setPlainText(Nascimento::paternidadeText());
}

// Each name registered here equals the className that the window passes in its Setup. The death
// window has no installer of its own, so a further civil window needs its line here too.
void InstallCivilRegisterWindows() {
  ModuleForms::registerWindow(QStringLiteral("TPN_Nascimento"), [] { return new TPN_Nascimento(); });
  ModuleForms::registerWindow(QStringLiteral("TPN_Obito"), [] { return new TPN_Obito(); });
}
