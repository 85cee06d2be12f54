#include "seal_program/requests/AttendanceActs.h"

#include <QDir>
#include <QFileInfo>

#include "core/kernel/Exceptions.h"
#include "seal_program/entity/ContainerFactory.h"
#include "seal_program/images/SelosCustasBMP.h"
#include "seal_program/images/SelosImageBMP.h"
#include "seal_program/model/Selos.h"

namespace SealProgram {

namespace {
Money m(const std::optional<Money>& v) { return v.value_or(Money()); }

// The types whose seals are printed as seal images.
bool PrintsSeal(int tipo) { return tipo == 1 || (tipo >= 4 && tipo <= 13) || tipo == 15; }
}  // namespace

std::vector<ActRow> LoadActRows(int atendimentoId, const QDate& today) {
  const TPage<Tcaixa_mov_itens> lines = TContainerFactory::caixa_mov_itens()->FindWhere(
      QStringLiteral("caixa_mov_itens.indice = :indice"), {{QStringLiteral("indice"), atendimentoId}});
  std::vector<ActRow> rows;
  rows.reserve(lines.size());
  for (const auto& l : lines.rows) {
    ActRow r;
    r.id = l->id.value_or(0);
    r.codigo = l->ato_codigo.value_or(0);
    r.qtde_auxiliar = l->ato_qtde_auxiliar.value_or(0);
    r.ato_valor_doc = m(l->ato_valor_doc);
    r.emolumento = m(l->valor_emolumento);
    r.fermoju = m(l->valor_fermoju);
    r.selo = m(l->valor_ferc);
    r.faadep = m(l->valor_faadep);
    r.frmmp = m(l->valor_frmmp);
    r.iss = m(l->valor_iss);
    r.valorTotal = r.emolumento + r.fermoju + r.selo + r.faadep + r.frmmp + r.iss - m(l->dlegal_emolumento) -
                   m(l->dlegal_fermoju) - m(l->dlegal_ferc) - m(l->dlegal_faadep) - m(l->dlegal_frmmp) -
                   m(l->dlegal_iss);
    const QDate d = l->execucao_data ? l->execucao_data->date() : QDate();
    r.ato_data = d.isValid() && d >= QDate(1900, 1, 1) ? d : today;
    r.ato_selo_tipo = l->caixa_selos_estoque.Tipo();
    r.ato_selo_numero = l->sd_selo_serie.value_or(QString());
    rows.push_back(r);
  }
  return rows;
}

int SealTypeOfAct(int codigo, const QDate& day) {
  const TPage<Tcaixa_atos> atos = TContainerFactory::caixa_atos()->FindWhere(
      QStringLiteral("caixa_atos.codigo = :codigo and :hoje between caixa_atos.data_inicial and caixa_atos.data_final"),
      {{QStringLiteral("codigo"), codigo}, {QStringLiteral("hoje"), day}});
  if (atos.rows.empty())
    throw Exception(QStringLiteral("O ato %1 não tem tabela de emolumentos em vigor em %2.")
                        .arg(codigo, 6, 10, QLatin1Char('0'))
                        .arg(day.toString(QStringLiteral("dd/MM/yyyy"))));
  return atos.rows.front()->selo.value_or(0);
}

QString SelosJaSelecionados(const std::vector<ActRow>& rows, int tipo) {
  QStringList out;
  for (const ActRow& r : rows)
    if (r.ato_selo_tipo == tipo) out << QLatin1Char('\'') + r.ato_selo_numero + QLatin1Char('\'');
  return out.join(QLatin1Char(','));
}

std::vector<SealImagePlan> PlanSealImages(const std::vector<ActRow>& rows) {
  std::vector<SealImagePlan> out;
  int t = 0;
  QStringList l;
  auto write = [&] {
    if (!l.isEmpty()) out.push_back({t, l});
    l.clear();
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const ActRow& r = rows[i];
    if (!r.checked) continue;
    if (r.ato_selo_tipo != t) {
      write();
      t = r.ato_selo_tipo;
    }
    if (PrintsSeal(t) && !r.ato_selo_numero.isEmpty()) l << r.ato_selo_numero;
    if (i + 1 == rows.size() || l.size() == 4 || t == 4) write();
  }
  write();
  return out;
}

QString AttendanceFolder(const QString& chosen, const QString& atendimento) {
  return QDir(chosen).filePath(atendimento);
}

QStringList GenerateImages(const QString& chosenFolder, const QString& atendimento, const std::vector<ActRow>& rows) {
  const std::vector<SealImagePlan> plan = PlanSealImages(rows);
  for (const SealImagePlan& p : plan)
    for (const QString& s : p.selos)
      if (!SeloTexto::IsValid(s))
        throw Exception(QStringLiteral("O selo \"%1\" não tem a forma de um selo digital (AAA000000-A1A1): "
                                       "nenhuma imagem foi gerada.")
                            .arg(s));
  // The number names a folder: it must stay one folder inside the chosen one.
  const bool plainName = !atendimento.isEmpty() && !atendimento.contains(QLatin1Char('/')) &&
                         !atendimento.contains(QLatin1Char('\\')) && atendimento != QLatin1String(".") &&
                         atendimento != QLatin1String("..");
  const QString folder = AttendanceFolder(chosenFolder, atendimento);
  if (!plainName || !QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
    throw Exception(QStringLiteral("Não foi possível criar os arquivos neste diretório."));
  QStringList files;
  for (const SealImagePlan& p : plan) {
    auto image = TSelosImageBMP::New();
    image->SetTipo(p.tipo);
    for (const QString& s : p.selos) image->AddSelo(s);
    files << image->SaveToPath(folder);
  }
  auto custas = TSelosCustasBMP::New();
  custas->SetAtendimento(atendimento);
  for (const ActRow& r : rows)
    if (r.checked)
      custas->Add(QStringLiteral("%1").arg(r.codigo, 6, 10, QLatin1Char('0')), r.ato_valor_doc, r.emolumento, r.fermoju,
                  r.selo, r.faadep, r.frmmp, r.iss);
  files << custas->SaveToPath(folder);
  return files;
}

}  // namespace SealProgram
