/*
 * Builds the CENPROT XML from a map of titles keyed by register id. Add reserves an empty title
 * for an id; Load reads the matching rows, fills the titles and moves each one out of the map into
 * its presenter, creating presenters as they first appear. SaveToFile takes its bytes from
 * DocumentBytes, which encodes the text DocumentText assembles from fixed header elements and one
 * DOM node per presenter. Load has to run between Add and SaveToFile, since only titles held by
 * presenters reach the document.
 */
#include "protest_exchange/cenprot/Cenprot.h"

#include <QDomDocument>
#include <QSaveFile>
#include <QStringEncoder>
#include <QXmlStreamWriter>

#include "core/entity/TDBContainerFactory.h"
#include "core/kernel/Dates.h"
#include "protest_exchange/ui/FrameworkDialogs.h"

namespace {

QString trimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }
// A missing or invalid timestamp becomes the zero date. That is itself a valid QDate, so isValid
// does not catch it later, but before2010 does.
QDate dateOf(const std::optional<QDateTime>& v) {
  return v && v->isValid() ? v->date() : CenprotZeroDate();
}
bool before2010(const QDate& d) { return !d.isValid() || d < QDate(2010, 1, 1); }

// FillTitulo relies on this order: a match with any entry makes the protest Falimentar, while
// entries 1 and 2 also select the acceptance and return motives. Entry 0 needs no motive test
// because payment is the fallback.
const QString kFalencia[] = {
    QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA"),
    QStringLiteral("POR FALTA DE ACEITE, PARA FINS DE FALÊNCIA"),
    QStringLiteral("POR FALTA DE DEVOLUÇÃO, PARA FINS DE FALÊNCIA"),
};

QString ufSetting() { return TCenprotZadodovu::Setting(QStringLiteral("CADGRLUFE")); }

}  // namespace

TCenprot::~TCenprot() { TCenprotZadodovu::Release(); }

void TCenprot::Add(int AId) {
  if (FTitulos.count(AId)) throw Exception(QStringLiteral("Duplicates not allowed"));
  FTitulos.emplace(AId, std::make_unique<TTitulo>());
}

// Only the exact text "SIM" counts as electronic. The result is both the key titles are grouped by
// and the codigo attribute of the presenter.
QString TCenprot::ApresentanteCode(const Tdb_protesto& row) {
  return row.proc_eletronico.value_or(QString()) == QStringLiteral("SIM") ? trimmed(row.apres_cpf_cnpj)
                                                                          : QStringLiteral("TAB");
}

void TCenprot::FillTitulo(TTitulo& t, const Tdb_protesto& row) {
  const TCenprotZadodovu& z = TCenprotZadodovu::GetInstance();
  t.data_apresentacao = dateOf(row.data);
  t.protocolo = QString::number(row.numero.value_or(0));
  // The stored entry date, also before 2010: the title's id must not change
  // from one file to the next.
  t.data_protocolo = dateOf(row.data);
  QString nome = trimmed(row.cred_nome);
  if (nome.size() < 5) nome += QStringLiteral(" XXXXXXXX");
  t.sacador->nome = nome;
  t.sacador->documento = trimmed(row.cred_cpf_cnpj);
  // The Read functions leave their target alone when nothing matches, so each default is set
  // first; a second fill then cannot inherit an old value.
  t.especie = TTituloEspecie::CBI;
  ReadEspecie(trimmed(row.tit_especie_sigla), t.especie);
  t.numero_titulo = row.tit_numero.value_or(QString());
  t.data_emissao = dateOf(row.tit_dataemissao);
  if (before2010(t.data_emissao)) t.data_emissao = t.data_protocolo;
  const QString venc = row.tit_venc.value_or(QString()).trimmed();
  // An unreadable due date borrows the issue date, so the issue date must already have had its own
  // pre-2010 correction.
  t.data_vencimento = IsValidDate(venc) ? ExtractDate(QString(), venc) : t.data_emissao;
  if (before2010(t.data_vencimento)) t.data_vencimento = t.data_protocolo;
  t.valor = row.tit_valor.value_or(Money());
  t.saldo = row.tit_valorprotestado.value_or(Money());
  t.praca_protesto = z.Praca();
  t.tipo_endosso = TTituloTipoEndosso::Mandadto;
  ReadEndosso(trimmed(row.tit_endosso), t.tipo_endosso);

  auto d = std::make_unique<TDevedor>();
  d->nome = trimmed(row.dev_nome);
  d->documento = trimmed(row.dev_cpf_cnpj);
  d->intimado = row.ap_notdata.has_value() && row.ap_notdata->isValid();
  d->edital = row.ap_notforma.value_or(QString()) == QStringLiteral("EDITAL");
  auto a = std::make_unique<TEndereco>();
  a->endereco = trimmed(row.dev_endereco);
  a->cidade = trimmed(row.dev_cidade);
  QString cep;
  // Keeps the digits only: "1310-100" gives "1310100", which is then padded to "01310100". An
  // empty CEP ends up as eight zeros.
  for (const QChar c : trimmed(row.dev_cep))
    if (c >= u'0' && c <= u'9') cep += c;
  // A CEP that lost its leading zero in a number column gets it back on the left.
  a->cep = cep.rightJustified(8, u'0');
  d->enderecos.push_back(std::move(a));
  t.devedoes.clear();
  t.devedoes.push_back(std::move(d));

  t.ocorrencia = TTituloOcorrencia::Pago;
  ReadOcorrencia(row.situacao.value_or(QString()), t.ocorrencia);
  // Each occurrence has its own date column, except that Retirado and Devolvido_por_Irregularidade
  // share dv_data. ReadOcorrencia yields none of the enumerators that fall to the default.
  switch (t.ocorrencia) {
    case TTituloOcorrencia::Pago: t.data_ocorrencia = dateOf(row.pg_data); break;
    case TTituloOcorrencia::Protestado: t.data_ocorrencia = dateOf(row.pt_data); break;
    case TTituloOcorrencia::Retirado: t.data_ocorrencia = dateOf(row.dv_data); break;
    case TTituloOcorrencia::Sustado: t.data_ocorrencia = dateOf(row.st_data); break;
    case TTituloOcorrencia::Devolvido_por_Irregularidade: t.data_ocorrencia = dateOf(row.dv_data); break;
    case TTituloOcorrencia::Protesto_Cancelado: t.data_ocorrencia = dateOf(row.ca_data); break;
    default: t.data_ocorrencia = CenprotZeroDate(); break;
  }
  t.codigo_irregularidade = TTituloIrregularidade::_01_Data_da_apresentacaoo_inferior_a_data_de_vencimento;
  ReadIrregularidade(row.ir_irregularidade.value_or(QString()).left(2), t.codigo_irregularidade);

  const QString motivo = row.motivo.value_or(QString());
  t.tipo_protesto = TTituloTipoProtesto::Comum;
  for (const QString& f : kFalencia)
    if (motivo == f) t.tipo_protesto = TTituloTipoProtesto::Falimentar;
  if (motivo == QStringLiteral("POR FALTA DE ACEITE") || motivo == kFalencia[1])
    t.motivo_protesto = TTituloMotivoProtesto::Falta_de_Aceite;
  else if (motivo == QStringLiteral("POR FALTA DE DEVOLUÇÃO") || motivo == kFalencia[2])
    t.motivo_protesto = TTituloMotivoProtesto::Falta_de_Devolucao;
  else
    t.motivo_protesto = TTituloMotivoProtesto::Falta_de_pagamento;
  t.instrumento_eletronico.clear();
}

void TCenprot::AddTituloApresentante(std::unique_ptr<TTitulo> titulo, const Tdb_protesto& row) {
  const QString code = ApresentanteCode(row);
  TApresentante* ap = nullptr;
  // Presenters are matched on the code alone. Name and type come from the first row that brings
  // the code; later rows only add their title.
  for (const auto& a : FApresentantes)
    if (a->documento == code) {
      ap = a.get();
      break;
    }
  if (!ap) {
    auto a = std::make_unique<TApresentante>();
    a->nome = trimmed(row.apres_nome);
    a->documento = code;
    const QString sigla = row.tit_especie_sigla.value_or(QString());
    const bool eletronico = row.proc_eletronico.value_or(QString()) == QStringLiteral("SIM");
    // The kind of title decides before the channel: CDA gives Governo and DM or DMI gives Banco
    // even on an electronic row.
    if (sigla == QStringLiteral("CDA")) a->tipo_apresentante = TTipoApresentante::Governo;
    else if (sigla == QStringLiteral("DMI") || sigla == QStringLiteral("DM")) a->tipo_apresentante = TTipoApresentante::Banco;
    else a->tipo_apresentante = eletronico ? TTipoApresentante::Empresas : TTipoApresentante::Banco;
    ap = a.get();
    FApresentantes.push_back(std::move(a));
  }
  ap->titulosMut().push_back(std::move(titulo));
}

TCenprot& TCenprot::Load() {
  // The quoted "x" keeps the list from being empty and lets each id follow a comma: ids 5 and 9
  // give id in ("x",5,9).
  QString where = QStringLiteral("id in (\"x\"");
  for (const auto& [id, t] : FTitulos) where += QLatin1Char(',') + QString::number(id);
  where += QLatin1Char(')');
  const auto rows = TDBContainerFactory::db_protesto(-1)->FindWhere(where, QStringLiteral("tb_protesto.id"));
  for (const auto& row : rows) {
    try {
      const int id = row->id.value_or(0);
      auto it = FTitulos.find(id);
      // Handing a title over leaves its map entry with a null pointer, so the null test catches a
      // title that was already moved, as on a second Load.
      if (it == FTitulos.end() || !it->second) {
        FrameworkDialogs::ShowMessage(QStringLiteral("nil: ") + QString::number(id));
        continue;
      }
      FillTitulo(*it->second, *row);
      AddTituloApresentante(std::move(it->second), *row);
    } catch (const std::exception& e) {
      FrameworkDialogs::ShowMessage(QStringLiteral("erro: ") + QString::fromUtf8(e.what()));
    }
  }
  return *this;
}

namespace {

// A DOM element written through the stream writer: the writer keeps the
// attributes in the order given, where a DOM document writes them in hash order.
void writeNode(QXmlStreamWriter& w, const QDomElement& e) {
  w.writeStartElement(e.tagName());
  const QDomNamedNodeMap attrs = e.attributes();
  QStringList names;
  for (int i = 0; i < attrs.count(); ++i) names << attrs.item(i).nodeName();
  names.sort();
  for (const QString& n : names) w.writeAttribute(n, e.attribute(n));
  for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) {
    if (c.isElement()) writeNode(w, c.toElement());
    else if (c.isText()) w.writeCharacters(c.nodeValue());
  }
  w.writeEndElement();
}

}  // namespace

QString TCenprot::DocumentText() {
  const TCenprotZadodovu& z = TCenprotZadodovu::GetInstance();
  // The declaration goes in before the writer starts appending to the same string, and names the
  // encoding family that DocumentBytes produces.
  QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>");
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartElement(QStringLiteral("estados"));
  w.writeAttribute(QStringLiteral("total"), QStringLiteral("1"));
  w.writeAttribute(QStringLiteral("versao"), QStringLiteral("1.19"));
  w.writeStartElement(QStringLiteral("estado"));
  w.writeAttribute(QStringLiteral("uf"), ufSetting());
  w.writeStartElement(QStringLiteral("cartorios"));
  w.writeAttribute(QStringLiteral("total"), QStringLiteral("1"));
  w.writeStartElement(QStringLiteral("zadodovu"));
  w.writeAttribute(QStringLiteral("codigo"), z.Zadodovu());
  w.writeAttribute(QStringLiteral("comarca"), z.IBGE());
  w.writeStartElement(QStringLiteral("apresentantes"));
  w.writeAttribute(QStringLiteral("total"), QString::number(FApresentantes.size()));
  for (const auto& a : FApresentantes) {
    QDomElement node;
    try {
      // The node is complete before any of it reaches the writer, so a failure here skips the
      // presenter without leaving a half-written element.
      node = a->GetNode();
    } catch (const std::exception& e) {
      FrameworkDialogs::ShowMessage(QStringLiteral("Erro: ") + QString::fromUtf8(e.what()));
      continue;
    }
    writeNode(w, node);
  }
  w.writeEndDocument();
  out += QLatin1Char('\n');
  return out;
}

QByteArray TCenprot::DocumentBytes() {
  // The encoder's result is evaluated lazily; the QByteArray return type forces the conversion
  // while the encoder still exists.
  QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  return encoder.encode(DocumentText());
}

void TCenprot::SaveToFile(const QString& AFileName) {
  const QByteArray bytes = DocumentBytes();
  QSaveFile file(AFileName);
  // QSaveFile writes a temporary file and replaces the target at commit. With the fallback off, a
  // directory that refuses the temporary file makes open fail instead of having the old file
  // overwritten in place.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(AFileName, file.errorString()));
  FrameworkDialogs::ShowMessage(QStringLiteral("Arquivo gerado com sucesso."));
}
