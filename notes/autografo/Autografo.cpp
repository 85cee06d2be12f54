/*
 * Keeps signature cards: it lays out their dataset, decides how long a card stays valid, and
 * saves, renews and deletes them. The validity term in years feeds LimiteValidade, whose date both
 * Valido and the query in Duplicado compare with, so the two agree on which cards still count.
 * Salvar locks the holder, looks for another valid card, then writes the record and its seal, and
 * Excluir locks the card before it looks for what depends on it. Both pass their work to
 * WriteRetry::run as a block that may be repeated, so each attempt reads and checks again.
 */
#include "notes/autografo/Autografo.h"

#include "cashier/seals/SealReservations.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/editor/RecordSaveScript.h"
#include "core/editor/TTabela.h"

namespace Autografo {

void CriarCampos(TClientDataSet& ds) {
  struct C {
    const char* name;
    FieldType type;
    const char16_t* label;
  };
  static const C cols[] = {
      {"id", FieldType::Integer, u"Identificador"},
      {"chave", FieldType::String, u"Chave"},
      {"numero", FieldType::Integer, u"Número"},
      {"tipo", FieldType::String, u"Tipo"},
      {"dtabertura", FieldType::Date, u"Abertura"},
      {"funcionario_id", FieldType::Integer, u"Funcionário"},
      {"funcionario_nome", FieldType::String, u"Funcionário"},
      {"cpf_cnpj", FieldType::String, u"CPF/CNPJ"},
      {"documento", FieldType::String, u"Documento"},
      {"documento_emissor", FieldType::String, u"Emissor"},
      {"documento_emissao", FieldType::Date, u"Emissão"},
      {"mf", FieldType::String, u"Gênero"},
      {"nome", FieldType::String, u"Nome"},
      {"telefone1", FieldType::String, u"Telefone"},
      {"telefone2", FieldType::String, u"Telefone 2"},
      {"email", FieldType::String, u"E-mail"},
      {"dtnascimento", FieldType::Date, u"Nascimento"},
      {"nacionalidade", FieldType::String, u"Nacionalidade"},
      {"estado_civil", FieldType::String, u"Estado Civil"},
      {"profissao", FieldType::String, u"Profissão"},
      {"filiacao_pai", FieldType::String, u"Pai"},
      {"filiacao_mae", FieldType::String, u"Mãe"},
      {"atividade", FieldType::String, u"Atividade"},
      {"end_cep", FieldType::String, u"CEP"},
      {"end_uf", FieldType::String, u"UF"},
      {"end_cidade", FieldType::String, u"Cidade"},
      {"end_bairro", FieldType::String, u"Bairro"},
      {"end_logradouro", FieldType::String, u"Logradouro"},
      {"selo_dg", FieldType::String, u"Selo Dig."},
      {"rel_incapaz", FieldType::String, u"Rel. Incapaz"},
      {"def_visual", FieldType::String, u"Def. Visual"},
      {"foto", FieldType::Blob, u"Foto"},
      {"biometria1", FieldType::Blob, u"Biometria 1"},
      {"biometria2", FieldType::Blob, u"Biometria 2"},
      {"observacao", FieldType::Memo, u"Observação"},
  };
  for (const C& c : cols) {
    TDataField* f = ds.addField(QString::fromLatin1(c.name), c.type);
    f->DisplayLabel = QString::fromUtf16(c.label);
    if (c.type == FieldType::Date) f->DisplayFormat = QStringLiteral("dd/MM/yyyy");
    // Padded to six digits for display: 42 shows as 000042, while the stored value stays an
    // integer.
    if (QByteArray(c.name) == "numero" || QByteArray(c.name) == "id") f->DisplayFormat = QStringLiteral("000000");
    // Hidden fields stay in the dataset and can still be read by name.
    if (c.type == FieldType::Blob || c.type == FieldType::Memo || QByteArray(c.name) == "chave" ||
        QByteArray(c.name) == "funcionario_id")
      f->Visible = false;
  }
}

// Spaces around the number are ignored: " 5 " gives 5, while "", "abc", "0" and "-1" give
// kValidadePadrao.
int TempoVencimento(const QString& valor) {
  bool ok = false;
  const int n = valor.trimmed().toInt(&ok);
  // The settings give a number they never saw as 0: no card would be valid past its first day.
  return ok && n > 0 ? n : kValidadePadrao;
}

// A missing row and a failed query both end in the default term, so an error derived from
// std::exception does not reach the caller.
int TempoVencimento(DbConnection& db) {
  try {
    const DbResult r = db.query(QStringLiteral("select valor from sistema_cadastro where codigo = 'NOTAUTVNC'"));
    return r.rowCount() > 0 ? TempoVencimento(r.text(0, 0)) : kValidadePadrao;
  } catch (const std::exception&) {
    return kValidadePadrao;
  }
}

// Goes back in whole calendar months; a day the target month lacks becomes its last day, so
// 29/02/2024 less 5 years is 28/02/2019.
QDate LimiteValidade(const QDate& hoje, int anos) { return hoje.addMonths(-12 * anos); }

// The limit day itself still counts: with 5 years and today 10/03/2025, a card opened on
// 10/03/2020 is valid and one from the day before is not. An empty date is never valid.
bool Valido(const QDate& abertura, const QDate& hoje, int anos) {
  return abertura.isValid() && abertura >= LimiteValidade(hoje, anos);
}

// Gives the number of the newest valid card of the same holder, or nothing when there is none or
// the document is blank. The card being saved is left out through excetoId, or editing it would
// find itself.
std::optional<int> Duplicado(DbConnection& db, const QString& cpfCnpj, const QDate& hoje, int anos, int excetoId) {
  if (cpfCnpj.trimmed().isEmpty()) return std::nullopt;
  const DbResult r = db.query(QStringLiteral("SELECT numero FROM tb_notas_autografo WHERE cpf_cnpj = %1 AND dtabertura >= %2 "
                                             "AND id <> %3 ORDER BY dtabertura DESC, id DESC LIMIT 1")
                                  .arg(db.quote(cpfCnpj.trimmed()),
                                       db.quote(LimiteValidade(hoje, anos).toString(QStringLiteral("yyyy-MM-dd"))))
                                  .arg(excetoId));
  if (r.rowCount() == 0) return std::nullopt;
  return r.text(0, 0).toInt();
}

QString MensagemDuplicado(int numero) {
  return QStringLiteral("Cliente já cadastrado sob o n. %1.").arg(numero, 6, 10, QLatin1Char('0'));
}

// Returns the id of the saved card and throws EDuplicado when the holder has another valid one. A
// blank cpf_cnpj skips both the lock and the check.
int Salvar(DbConnection& db, TTabela& editor, const QString& seloReservado, const QDate& hoje, int anos) {
  TClientDataSet& ds = *editor.Tabela;
  return WriteRetry::run(db, [&] {
    const QString cpf = ds.fieldByName(QStringLiteral("cpf_cnpj"))->asString().trimmed();
    const int id = ds.fieldByName(QStringLiteral("id"))->asInteger();
    if (!cpf.isEmpty()) {
      // The holder's row is the lock: a second desk waits here until the first
      // commits. It is changed, so that on a cluster the second is refused at
      // commit and repeated.
      db.exec(QStringLiteral("INSERT INTO tb_notas_autografo_titular (cpf_cnpj) VALUES (%1) "
                             "ON DUPLICATE KEY UPDATE vez = vez + 1")
                  .arg(db.quote(cpf)));
      db.query(QStringLiteral("SELECT cpf_cnpj FROM tb_notas_autografo_titular WHERE cpf_cnpj = %1 FOR UPDATE").arg(db.quote(cpf)));
      // Checked after the lock is held: a desk that had to wait must look once the other has
      // finished, or both could find no card and save.
      const QDate abertura = ds.fieldByName(QStringLiteral("dtabertura"))->asDate();
      // Only a card that is itself valid keeps another one out.
      if (Valido(abertura, hoje, anos))
        if (const std::optional<int> n = Duplicado(db, cpf, hoje, anos, id)) throw EDuplicado(*n);
    }
    // Filled by build; the seal's record and the id lookup below both need it, so the script must
    // be built first.
    QString chave;
    RecordSaveScript builder(db);
    QStringList lines = builder.build(editor, &chave);
    const QString selo = seloReservado.trimmed();
    // The reserved seal is consumed only if the card still carries it, ignoring case and outer
    // spaces. Its SQL joins the record's lines and goes out in the same exec.
    if (!selo.isEmpty() && selo.compare(ds.fieldByName(QStringLiteral("selo_dg"))->asString().trimmed(), Qt::CaseInsensitive) == 0)
      lines << Seals::consumeSql(db, 1, {selo}, SealUse{0, QStringLiteral("tb_notas_autografo"), chave});
    db.exec(lines.join(QStringLiteral("\r\n")));
    // Looked up by key, which serves a new card and an edited one alike.
    return db.query(QStringLiteral("SELECT id FROM tb_notas_autografo WHERE chave = ") + db.quote(chave)).text(0, 0).toInt();
  });
}

QString MensagemTemReconhecimentos() {
  return QStringLiteral("Esta ficha possui reconhecimentos de firma e não pode ser excluída.");
}

// Refuses with an exception when recognitions point to the card; the count comes before the
// deletes, so a refusal removes nothing.
void Excluir(DbConnection& db, int id) {
  WriteRetry::run(db, [&] {
    db.query(QStringLiteral("SELECT id FROM tb_notas_autografo WHERE id = %1 FOR UPDATE").arg(id));
    if (db.query(QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs WHERE firma_id = %1").arg(id)).text(0, 0).toInt() > 0)
      throw Exception(MensagemTemReconhecimentos());
    // The rows that refer to the card go before the card itself. The single arg fills all three
    // places of %1.
    db.exec(QStringLiteral("DELETE FROM tb_notas_autografo_ficha WHERE INDICE = %1;\r\n"
                           "DELETE FROM tb_notas_autografo_docs WHERE INDICE = %1;\r\n"
                           "DELETE FROM tb_notas_autografo WHERE id = %1")
                .arg(id));
  });
}

// Starts from a copy and removes what must not carry over, so a field not named here, such as nome
// or cpf_cnpj, passes to the new card. A field added to the table later is carried over too unless
// it is listed.
QVariantMap CamposRenovados(const QVariantMap& atual, const QDate& hoje) {
  QVariantMap out = atual;
  // The charge stamps and the record key belong to the old card.
  for (const char* f : {"def_visual", "foto", "biometria1", "biometria2", "observacao", "numero", "id", "chave", "cx", "cx_ab",
                        "cx_dg"})
    out.remove(QString::fromLatin1(f));
  out.insert(QStringLiteral("dtabertura"), hoje);
  return out;
}

// "N/A" gives 0, no report, just after a save; asked for at another time it falls through to 1302,
// like other models that are not exactly "CARTÃO A5".
int RelatorioFicha(const QString& modelo, bool aposSalvar) {
  if (aposSalvar && modelo == QLatin1String("N/A")) return 0;
  return modelo == QStringLiteral("CARTÃO A5") ? 1301 : 1302;
}

// Anything but exactly "SRA", the empty text included, becomes "SR".
QString Genero(const QString& mf) { return mf == QLatin1String("SRA") ? QStringLiteral("SRA") : QStringLiteral("SR"); }

// Works on its own copy of the list. A value not yet in it goes to the end: A, B with C gives A,
// B, C. The comparison is case-sensitive, so "a" would be added beside "A".
QStringList ComValor(QStringList lista, const QString& valor) {
  if (!valor.isEmpty() && !lista.contains(valor)) lista << valor;
  return lista;
}

}  // namespace Autografo
