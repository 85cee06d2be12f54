/*
 * Moves a report definition between its database row, an object in memory and the editor. load
 * copies the columns into the fields and inflates the stored packets and template; Editar and Novo
 * then run the editor over that same object, so whatever the editor leaves in it is what gets
 * stored. Salvar runs the text that saveStatement builds, and there FId and FOrigem decide whether
 * the old row is replaced or a new one inserted. The new... functions give empty packets whose
 * field names the query builder and the stored XML rely on.
 */
#include "reports/definitions/ReportDefinition.h"

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"
#include "reports/definitions/ReportBlob.h"

namespace {

const QString kNotFound = QStringLiteral("Relatório não encontrado");

// Stops the load with a message naming the column and the report when the column is null, instead
// of handing empty bytes to a parser. The id in the message is read from the same row, so the
// query must select id and stand on a row.
QByteArray requiredStream(const TQryCONSULTA& q, const QString& column) {
  const TField f = q.fieldByName(column);
  if (f.isNull())
    throw Exception(QStringLiteral("A coluna %1 do relatório %2 está vazia.")
                        .arg(column)
                        .arg(q.fieldByName(QStringLiteral("id")).asInteger()));
  return ReportBlob::decompress(f.asBytes());
}

}  // namespace

// Novo does not call load, so both packets get their field lists here: saveStatement writes them
// out even when the editor has added no rows.
ReportDefinition::ReportDefinition()
    : ClientDS_Tabelas(newTabelas()), ClientDS_Pegunta(newPerguntas()) {}

DataPacket ReportDefinition::newTabelas() {
  DataPacket p;
  p.fields = {
      DataPacketField::make(QStringLiteral("id"), QStringLiteral("i4"), 0, QStringLiteral("Autoinc"), true),
      DataPacketField::make(QStringLiteral("tabela"), QStringLiteral("string"), 40),
      DataPacketField::make(QStringLiteral("titulo"), QStringLiteral("string"), 40),
      DataPacketField::make(QStringLiteral("tab_filtros"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("tab_fields"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("sql"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("sql_select"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("sql_where"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("sql_order"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("sql_limit"), QStringLiteral("string"), 20),
      DataPacketField::make(QStringLiteral("gerar_sql"), QStringLiteral("boolean")),
  };
  return p;
}

// ReportQueryBuilder::generate reads these columns by name: it sorts by ordem, takes field and
// falls back to campo when field is blank. Renaming one here means renaming it there.
DataPacket ReportDefinition::newFiltros() {
  DataPacket p;
  p.fields = {
      DataPacketField::make(QStringLiteral("grupo"), QStringLiteral("string"), 40),
      DataPacketField::make(QStringLiteral("campo"), QStringLiteral("string"), 100),
      DataPacketField::make(QStringLiteral("field"), QStringLiteral("string"), 100),
      DataPacketField::make(QStringLiteral("operador"), QStringLiteral("string"), 40),
      DataPacketField::make(QStringLiteral("valor"), QStringLiteral("string"), 255),
      DataPacketField::make(QStringLiteral("ordem"), QStringLiteral("i4"), 0, QStringLiteral("Autoinc"), true),
  };
  return p;
}

// fieldsOfTable fills nome, titulo, tipo, tamanho and mascara of this packet by name, and generate
// sorts it by ordem.
DataPacket ReportDefinition::newFields() {
  DataPacket p;
  p.fields = {
      DataPacketField::make(QStringLiteral("ordem"), QStringLiteral("i4"), 0, QStringLiteral("Autoinc"), true),
      DataPacketField::make(QStringLiteral("nome"), QStringLiteral("string"), 20),
      DataPacketField::make(QStringLiteral("titulo"), QStringLiteral("string"), 40),
      DataPacketField::make(QStringLiteral("tipo"), QStringLiteral("string"), 20),
      DataPacketField::make(QStringLiteral("tamanho"), QStringLiteral("i4")),
      DataPacketField::make(QStringLiteral("mascara"), QStringLiteral("string"), 40),
  };
  return p;
}

// The starting value of ClientDS_Pegunta, which load replaces with the packet read from
// xmlPergunta.
DataPacket ReportDefinition::newPerguntas() {
  DataPacket p;
  p.fields = {
      DataPacketField::make(QStringLiteral("id"), QStringLiteral("i4"), 0, QStringLiteral("Autoinc"), true),
      DataPacketField::make(QStringLiteral("descricao"), QStringLiteral("string"), 20),
      DataPacketField::make(QStringLiteral("tipo"), QStringLiteral("string"), 20),
      DataPacketField::make(QStringLiteral("mascara"), QStringLiteral("string"), 40),
      DataPacketField::make(QStringLiteral("tamanho"), QStringLiteral("i4")),
      DataPacketField::make(QStringLiteral("default"), QStringLiteral("string"), 255),
      DataPacketField::make(QStringLiteral("opcoes"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("valor"), QStringLiteral("string"), 255),
  };
  return p;
}

bool ReportDefinition::Novo(const QString& Local, const ReportDefinitionEditorFactory& editor) {
  FLocal = Local;
  std::unique_ptr<ReportDefinitionEditor> design = editor();
  // The confirmation is asked only when the editor ended with Ok; either refusal returns false and
  // stores nothing.
  if (design->execute(*this) && UiHooks::askYesNo(QStringLiteral("Confirmar novo relatório?"))) {
    // Zero makes saveStatement choose the insert, even if this object had loaded another row
    // before.
    FId = 0;
    Salvar(*design);
    return true;
  }
  return false;
}

bool ReportDefinition::load(int id) {
  // Set before the row is looked up, so after a false return FId holds the requested id while the
  // other fields keep their earlier values.
  FId = id;
  TQryCONSULTA q;
  q.setSQL(QStringLiteral(
      "select id, local, grupo, titulo, descricao, origem, exibir, layout, imagem, xmlDB, xmlPergunta, "
      "xmlReport, ordem, editavel, tipo from sistema_relatorios where id = :id"));
  q.setParam(QStringLiteral("id"), id);
  q.open();
  if (q.isEmpty()) return false;
  FLocal = q.fieldByName(QStringLiteral("local")).asString();
  FGrupo = q.fieldByName(QStringLiteral("grupo")).asString();
  FTitulo = q.fieldByName(QStringLiteral("titulo")).asString();
  FDescricao = q.fieldByName(QStringLiteral("descricao")).asString();
  FOrigem = q.fieldByName(QStringLiteral("origem")).asString();
  FExibir = q.fieldByName(QStringLiteral("exibir")).asString();
  FLayout = q.fieldByName(QStringLiteral("layout")).asString();
  const TField imagem = q.fieldByName(QStringLiteral("imagem"));
  // Unlike the three XML columns, a null icon is accepted and becomes an empty array.
  FIcone = imagem.isNull() ? QByteArray() : ReportBlob::decompress(imagem.asBytes());
  // These three stay raw values, because saveStatement passes them to db.literal when it rewrites
  // the row.
  FOrdem = q.fieldByName(QStringLiteral("ordem")).value();
  FEditavelColuna = q.fieldByName(QStringLiteral("editavel")).value();
  FTipo = q.fieldByName(QStringLiteral("tipo")).value();
  // The plain columns are already assigned at this point, so a throw from one of these three reads
  // leaves the object partly filled.
  ClientDS_Tabelas = DataPacket::read(requiredStream(q, QStringLiteral("xmlDB")));
  ClientDS_Pegunta = DataPacket::read(requiredStream(q, QStringLiteral("xmlPergunta")));
  Report = ReportTemplate::read(requiredStream(q, QStringLiteral("xmlReport")));
  return true;
}

bool ReportDefinition::Editar(int id, const ReportDefinitionEditorFactory& editor) {
  if (!load(id)) {
    UiHooks::showMessage(kNotFound);
    return false;
  }
  // The editor is created after load has succeeded, since execute works on the fields of this
  // object.
  std::unique_ptr<ReportDefinitionEditor> design = editor();
  if (design->execute(*this) && UiHooks::askYesNo(QStringLiteral("Confirmar alterações?"))) Salvar(*design);
  return false;
}

// Besides building the text it changes the object: FExibir and FIcone are taken from the editor
// first. Values are escaped by the default connection, so the text belongs on that connection.
QString ReportDefinition::saveStatement(const ReportDefinitionEditor& RelatorioDesign) {
  FExibir = RelatorioDesign.exibir() ? QStringLiteral("SIM") : QStringLiteral("NÃO");
  const QByteArray icon = RelatorioDesign.iconBitmap();
  FIcone = icon;
  DbConnection& db = DefaultConnection();
  const QString cr = QStringLiteral("\r");
  QString list;
  // The first assignment has no comma and the later ones begin with one, so a new column can be
  // added anywhere after this line.
  list += QStringLiteral(" local=") + db.quote(FLocal) + cr;
  list += QStringLiteral(",titulo=") + db.quote(FTitulo) + cr;
  list += QStringLiteral(",grupo=") + db.quote(FGrupo) + cr;
  list += QStringLiteral(",descricao=") + db.quote(FDescricao) + cr;
  list += QStringLiteral(",layout=") + db.quote(FLayout) + cr;
  list += QStringLiteral(",exibir=") + db.quote(FExibir) + cr;
  // StreamToSQLBinary is written without quotes around it, as its result already has to be a whole
  // SQL value.
  list += QStringLiteral(",imagem=") + StreamToSQLBinary(ReportBlob::compress(icon)) + cr;
  list += QStringLiteral(",xmlDB=") + StreamToSQLBinary(ReportBlob::compress(ClientDS_Tabelas.write())) + cr;
  list += QStringLiteral(",xmlPergunta=") + StreamToSQLBinary(ReportBlob::compress(ClientDS_Pegunta.write())) + cr;
  list += QStringLiteral(",xmlReport=") + StreamToSQLBinary(ReportBlob::compress(Report.write())) + cr;
  // Replaced and inserted rows alike get this origin, so a copy made from a system report can
  // itself be replaced the next time it is edited.
  list += QStringLiteral(",origem=\"Cartório\"");
  QString sql;
  // With FId 12 and another origin, row 12 is replaced. With FId 12 and origin "Sistema", a new
  // row is inserted and the system row stays as it was. With FId 0, as Novo sets it, a row is
  // inserted too.
  if (FOrigem != QLatin1String("Sistema") && FId != 0) {
    sql = QStringLiteral("replace sistema_relatorios set") + cr + list + cr;
    // The replace writes a whole new row: carry over the columns the editor does not touch.
    sql += QStringLiteral(",ordem=") + db.literal(FOrdem) + cr;
    sql += QStringLiteral(",editavel=") + db.literal(FEditavelColuna) + cr;
    sql += QStringLiteral(",tipo=") + db.literal(FTipo) + cr;
    // arg works on this literal alone, not on the whole statement, so a "%1" typed in a title or
    // description is left as it is.
    sql += QStringLiteral(",id=\"%1\"").arg(FId);
  } else {
    // No id, ordem, editavel or tipo is named here, which leaves them to the defaults of the
    // table.
    sql = QStringLiteral("insert into sistema_relatorios set") + cr + list;
  }
  return sql + QStringLiteral("/*ERRO_STM_000023*/");
}

bool ReportDefinition::Salvar(const ReportDefinitionEditor& RelatorioDesign) {
  ExecInTransaction(saveStatement(RelatorioDesign));
  return true;
}
