/*
 * Builds the daily return of one presenter for the CRA: a header, one record per title and a
 * trailler, written to a file, sent, and then stamped on the titles. New refuses a presenter that
 * already has a return for the day and proposes a number; the caller then adds records through
 * AddRetorno and fills them by the chained setters. Gerar runs the rest in a fixed order: Prepare,
 * Reservar, SaveToFile, Enviar, SaveToBD. The lines read the model's shared fields each time
 * Update is called, so a change to the number or the records reaches the file only after another
 * Update.
 */
#include "protest_exchange/electronic/CraRetorno.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Tipos.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest_exchange/CraSite.h"

namespace {

// Shared by the early check in New, the SIGNAL inside the reservation script and the exception
// Reservar raises, so the user reads the same text whichever check refuses the return.
const char* const kRetornoDoDia =
    "Já existe um arquivo retorno gerado para o apresentante selecionado na data de hoje. Entre em contato com a CRA "
    "para analisar a possibilidade de estornar o arquivo!";

// Gives null when the line's parent is not a TProtestoCraRetorno; the Update methods then leave
// their fields as they are.
std::shared_ptr<TProtestoCraRetorno> modelo(const iProtestoCraBaseLine& l) {
  return std::dynamic_pointer_cast<TProtestoCraRetorno>(l.Parent());
}

class TProtestoCraRetornoHeader : public TProtestoCraBaseHeader {
 public:
  explicit TProtestoCraRetornoHeader(const std::shared_ptr<IProtestoCraBase>& p) : TProtestoCraBaseHeader(p) {}
  // Copies the model's present state into the fields. It has to run again whenever the number or
  // the count of records changes, which is why Prepare, Reservar and SaveToFile each call it.
  CraLinePtr Update() override {
    auto m = modelo(*this);
    if (!m) return shared_from_this();
    setT01(0);
    setT02(m->ApresCod());
    // leftJustified pads a short name to 40 characters but does not cut a longer one; the
    // rightJustified calls below likewise only pad.
    setT03(m->ApresNome().leftJustified(40, u' '));
    setT04(m->Data());
    setT05(QStringLiteral("SDT"));
    setT06(QStringLiteral("BFO"));
    setT07(QStringLiteral("RTP"));
    setT08(m->Sequencial());
    setT09(qint64(m->GetRegistros().size()));
    setT10(0);
    setT11(0);
    setT12(0);
    setT13(m->Centralizadora().rightJustified(6, u' '));
    setT14(43);
    setT15(m->IBGE().rightJustified(6, u' '));
    setT16(QString(497, u' '));
    setT17(1);
    return shared_from_this();
  }
};

class TProtestoCraRetornoTrailler : public TProtestoCraBaseTrailler {
 public:
  explicit TProtestoCraRetornoTrailler(const std::shared_ptr<IProtestoCraBase>& p) : TProtestoCraBaseTrailler(p) {}
  CraLinePtr Update() override {
    auto m = modelo(*this);
    if (!m) return shared_from_this();
    setT01(9);
    setT02(m->ApresCod());
    setT03(m->ApresNome());
    setT04(m->Data());
    setT05(qint64(m->GetRegistros().size()));
    qint64 soma = 0;
    // Field 17 holds cents as whole units (see centavos), so wholePart adds up cents: titles of
    // 150,25 and 99,00 give 15025 + 9900 = 24925.
    for (const CraLinePtr& r : m->GetRegistros()) soma += r->amount(17).wholePart();
    setT06(soma);
    setT07(QString());
    // The records plus the header and the trailler themselves: 3 records give 5.
    setT08(qint64(m->GetRegistros().size()) + 2);
    return shared_from_this();
  }
};

// Amounts travel in the fields as a count of cents without decimals: 150,25 arrives as 15025 and
// becomes the Money value 15025, not 150.25.
Money centavos(qint64 c) { return Money::fromInteger(c); }

}  // namespace

// ---- environment of the running program

CraRetornoAmbiente CraRetornoAmbiente::doPrograma() {
  // The office number, IBGE code and root folder are read here once, while the user and password
  // of the exchange are read inside enviar, at the moment of sending.
  CraRetornoAmbiente a;
  bool ok = false;
  a.codigoDoZadodovu = GetCadastroValue(QStringLiteral("CADPRTNUM")).trimmed().toInt(&ok);
  // toInt also fails on an empty setting, so an office number that is not filled in stops here
  // instead of going out as 0 in every record.
  if (!ok)
    throw Exception(QStringLiteral("\"%1\" não é um número válido (CADPRTNUM).")
                        .arg(GetCadastroValue(QStringLiteral("CADPRTNUM"))));
  a.ibge = GetCadastroValue(QStringLiteral("DSPCRAIBG"));
  a.pastaRaiz = ReadCraSiteAddresses().downloadRoot;
  a.perguntarTed = [](const Money& preset) -> std::optional<Money> {
    TArrayString valores;
    PerguntarValores(QStringLiteral("Retorno CRA"), {QStringLiteral("Vr. TED")}, {QString()}, {10},
                     {TTipos::tpMoeda}, {QStringLiteral("R$ ") + preset.toBrazilianText(2)}, {QString()}, valores);
    // An empty list means the dialog was cancelled. Prepare turns the nullopt into "Operação
    // Cancelada.", whereas a text that does not parse raises its own message below.
    if (valores.isEmpty()) return std::nullopt;
    const auto v = Money::parseBrazilian(valores.first());
    if (!v) throw Exception(QStringLiteral("\"%1\" não é um valor válido.").arg(valores.first()));
    return *v;
  };
  a.enviar = [](const QString& fileName) {
    auto cra = TProtestoCRA::New();
    cra->SetUsuario(GetCadastroValue(QStringLiteral("PRTCRAUSR")));
    cra->SetSenha(GetCadastroSecret(QStringLiteral("PRTCRASNH")));
    return cra->PostRT(fileName);
  };
  return a;
}

// ---- detail record

TProtestoCraRetornoRegistro::TProtestoCraRetornoRegistro(const std::shared_ptr<IProtestoCraBase>& parent)
    : TProtestoCraBaseRegistro(parent) {}

std::shared_ptr<TProtestoCraRetornoRegistro> TProtestoCraRetornoRegistro::New(
    const std::shared_ptr<IProtestoCraBase>& parent) {
  return std::shared_ptr<TProtestoCraRetornoRegistro>(new TProtestoCraRetornoRegistro(parent));
}

// Fills only what comes from the model; the title's own fields are set beforehand by the setters
// and are left untouched.
CraLinePtr TProtestoCraRetornoRegistro::Update() {
  if (auto m = modelo(*this)) {
    setT02(m->ApresCod());
    setT31(m->CodigoDoZadodovu());
  }
  return shared_from_this();
}

// Each setter writes one field of the line and returns the record, so calls can be chained.
// Amounts are given in cents and pass through centavos. SetID is the exception: it goes to FId,
// outside the line's fields, and serves ScriptCarimbo to find the title's row.
#define LEDRANO_SETTER(Name, Type, body)                                            \
  iProtestoCraRetornoRegistro& TProtestoCraRetornoRegistro::Name(Type v) { \
    body;                                                                           \
    return *this;                                                                   \
  }
LEDRANO_SETTER(SetCedCodigo, const QString&, setT03(v))
LEDRANO_SETTER(SetTitValor, qint64, setT17(centavos(v)))
LEDRANO_SETTER(SetTitSaldo, qint64, setT18(centavos(v)))
LEDRANO_SETTER(SetTituloNossoNumero, const QString&, setT11(v))
LEDRANO_SETTER(SetOcorrenciaNumero, const QString&, setT33(v))
LEDRANO_SETTER(SetDsProtocolo, const QString&, setT32(v))
LEDRANO_SETTER(SetDsData, qint64, setT34(v))
LEDRANO_SETTER(SetCustas, qint64, setT35(centavos(v)))
LEDRANO_SETTER(SetOcorrenciaData, qint64, setT37(v))
LEDRANO_SETTER(SetIrregularidade, const QString&, setT38(v))
LEDRANO_SETTER(SetFalencia, const QString&, setT48(v))
LEDRANO_SETTER(SetTED, qint64, setT50(centavos(v)))
LEDRANO_SETTER(SetID, qint64, FId = v)
LEDRANO_SETTER(SetEspecie, const QString&, setT12(v))
#undef LEDRANO_SETTER

// ---- numbering

namespace CraRetornoNumeracao {
// Returns the text of a SELECT, not a number, so that New can run it as a preview and Reservar can
// embed it in its script. MAX over no rows is NULL, and GREATEST with a NULL argument is NULL,
// hence an IFNULL on each part. With 7 in the returns table, 9 on the titles and no cancellation
// the result is 10; a presenter without history starts at 1.
QString ProximoSql(DbConnection& db, const QString& codigo) {
  const QString c = db.quote(codigo);
  return QStringLiteral(
             "SELECT GREATEST(IFNULL((SELECT MAX(numero) FROM tb_protesto_cra_retornos WHERE apresentante = %1), 0),"
             " IFNULL((SELECT MAX(proc_retorno_numero) FROM tb_protesto WHERE apres_cpf_cnpj = %1), 0),"
             " IFNULL((SELECT MAX(proc_ret_canc_numero) FROM tb_protesto WHERE apres_cpf_cnpj = %1), 0)) + 1")
      .arg(c);
}
}  // namespace CraRetornoNumeracao

// ---- model

TProtestoCraRetorno::TProtestoCraRetorno(DbConnection& db, const CraRetornoAmbiente& ambiente)
    : db_(db), ambiente_(ambiente) {}

// Pads to at least three digits, as the code is compared as text in the queries: 7 becomes "007",
// and 1234 stays "1234".
QString TProtestoCraRetorno::codigo() const { return QStringLiteral("%1").arg(FApresCod, 3, 10, QLatin1Char('0')); }

std::shared_ptr<TProtestoCraRetorno> TProtestoCraRetorno::New(DbConnection& db, int Apresentante,
                                                              const CraRetornoAmbiente& ambiente) {
  std::shared_ptr<TProtestoCraRetorno> m(new TProtestoCraRetorno(db, ambiente));
  m->FApresCod = Apresentante;
  const QString c = db.quote(m->codigo());
  const QString hoje = QLatin1Char('\'') + ambiente.hoje.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
  // One round trip brings four columns: name, centralizing code, proposed number, and how many
  // titles or returns already carry today's date. The multi-argument arg replaces all markers in
  // one pass, so a percent sign inside an inserted text is not taken for a marker.
  const DbResult r = db.query(
      QStringLiteral("SELECT (SELECT apres_nome FROM tb_protesto WHERE apres_cpf_cnpj = %1 AND proc_eletronico = 'SIM'"
                     "  ORDER BY id DESC LIMIT 1),"
                     " (SELECT proc_centralizadora FROM tb_protesto WHERE apres_cpf_cnpj = %1"
                     "  AND proc_eletronico = 'SIM' ORDER BY id DESC LIMIT 1),"
                     " (%2),"
                     " (SELECT COUNT(*) FROM tb_protesto WHERE apres_cpf_cnpj = %1 AND proc_eletronico = 'SIM'"
                     "  AND (proc_retorno_data = %3 OR proc_ret_canc_data = %3))"
                     " + (SELECT COUNT(*) FROM tb_protesto_cra_retornos WHERE apresentante = %1 AND data = %3)")
          .arg(c, CraRetornoNumeracao::ProximoSql(db, m->codigo()), hoje));
  // This check only spares the user the work of filling a return that would be refused. Another
  // desk may still get in before Gerar, so Reservar tests again.
  if (r.rowCount() > 0 && r.text(0, 3).toLongLong() > 0) throw ERetornoDoDia(QString::fromUtf8(kRetornoDoDia));
  // The most recent title names the presenter as the CRA last sent it.
  m->FApresNome = r.rowCount() > 0 ? r.text(0, 0) : QString();
  m->FCentralizadora = r.rowCount() > 0 ? r.text(0, 1) : QString();
  // Provisional: Reservar computes the number anew and overwrites this one.
  m->FSequencial = r.rowCount() > 0 ? r.text(0, 2).toInt() : 1;
  m->FIBGE = ambiente.ibge;
  m->FCodigoDoZadodovu = ambiente.codigoDoZadodovu;
  m->FData = CraDateValue(ambiente.hoje);
  // The header and trailler take the model as a shared pointer, so they can only be made once m is
  // owned by one. Construction therefore goes through New.
  m->FHeader = CraLinePtr(new TProtestoCraRetornoHeader(m));
  m->FTrailler = CraLinePtr(new TProtestoCraRetornoTrailler(m));
  return m;
}

CraRetornoRegistroPtr TProtestoCraRetorno::AddRetorno() {
  auto r = TProtestoCraRetornoRegistro::New(shared_from_this());
  AppendRegistro(r);
  return r;
}

CraLinePtr TProtestoCraRetorno::Add() {
  auto r = TProtestoCraRetornoRegistro::New(shared_from_this());
  AppendRegistro(r);
  return r;
}

bool TProtestoCraRetorno::Prepare() {
  if (GetRegistros().empty()) throw Exception(QStringLiteral("ERRO: Nenhum titulo selecionado!"));
  std::vector<TProtestoCraRetornoRegistro*> pagos;
  for (const CraLinePtr& l : GetRegistros()) {
    // The unchecked cast relies on the records having been appended by AddRetorno or Add, which
    // create this type only.
    auto* r = static_cast<TProtestoCraRetornoRegistro*>(l.get());
    // Only records with occurrence "1" whose kind is not "CDA" share the TED fee; without such a
    // record the setting is not read and nothing is asked.
    if (r->t33() == QLatin1String("1") && r->t12() != QLatin1String("CDA")) pagos.push_back(r);
  }
  if (!pagos.empty()) {
    const DbResult q = db_.query(QStringLiteral("SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'PRTPGTTED'"));
    const QString texto = q.rowCount() > 0 ? q.text(0, 0).trimmed() : QString();
    // An empty setting counts as a fee of zero and is still offered as the preset; a text that
    // does not parse stops the return.
    std::optional<Money> taxa = texto.isEmpty() ? Money() : Money::parseBrazilian(texto);
    if (!taxa) throw Exception(QStringLiteral("\"%1\" não é um valor válido (PRTPGTTED).").arg(texto));
    // Without a perguntarTed callback the configured fee is used as it stands, with no question.
    std::optional<Money> resposta = ambiente_.perguntarTed ? ambiente_.perguntarTed(taxa->rounded(2)) : taxa;
    if (!resposta) throw Exception(QStringLiteral("Operação Cancelada."));
    // Each share truncated to whole cents: the shares may add up to a few
    // cents less than the fee, never more.
    const qint64 share = resposta->units() / (Money::kScale / 100) / qint64(pagos.size());
    // A fee of 10,00 over 3 records is 1000 / 3 = 333 cents in each, 999 in all.
    for (auto* r : pagos) r->SetTED(share);
  }
  for (const CraLinePtr& l : GetRegistros()) l->Update();
  FHeader->Update();
  FTrailler->Update();
  return true;
}

void TProtestoCraRetorno::Reservar() {
  const QString c = db_.quote(codigo());
  const QString hoje =
      QLatin1Char('\'') + ambiente_.hoje.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
  // The test, the numbering and the insert run in one block on the server, so the number is
  // computed right before it is stored and not taken from the preview in New.
  const QString sql =
      QStringLiteral(
          "/*ERRO_PRT_000811*/\r"
          "BEGIN NOT ATOMIC\r"
          "  DECLARE proximo INT;\r"
          "  IF EXISTS (SELECT 1 FROM tb_protesto WHERE apres_cpf_cnpj = %1 AND proc_eletronico = 'SIM'"
          "   AND (proc_retorno_data = %2 OR proc_ret_canc_data = %2)) THEN\r"
          "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = %3;\r"
          "  END IF;\r"
          // A plain VALUES insert: INSERT ... SELECT takes the table's
          // auto-increment lock, and a desk that meets a deadlock there gets
          // "Failed to read auto-increment value" instead of the duplicate key.
          "  SET proximo = (%4);\r"
          "  INSERT INTO tb_protesto_cra_retornos (apresentante, data, numero, situacao, arquivo, usuario, criado)\r"
          "  VALUES (%1, %2, proximo, 'GERADO', %5, %6, NOW());\r"
          "END;\r")
          .arg(c, hoje, db_.quote(QString::fromUtf8(kRetornoDoDia)), CraRetornoNumeracao::ProximoSql(db_, codigo()),
               db_.quote(GetFileName()), db_.quote(ambiente_.usuario.left(40)));
  // Two refusals mean that the day's return exists: 1062, the duplicate key of the insert, and
  // 45000, the SIGNAL above. Both become ERetornoDoDia; other database errors pass on unchanged.
  try {
    db_.executeUnit(sql);
  } catch (const EDatabaseError& e) {
    // Another desk took the day's return first.
    if (e.code() == 1062 || e.sqlState() == QLatin1String("45000")) throw ERetornoDoDia(QString::fromUtf8(kRetornoDoDia));
    throw;
  }
  // The number was chosen inside the script, so it is read back here; the header must then be
  // updated, since field 08 still holds the provisional one.
  const DbResult r = db_.query(QStringLiteral("SELECT numero FROM tb_protesto_cra_retornos WHERE apresentante = %1"
                                              " AND data = %2")
                                   .arg(c, hoje));
  reservado_ = true;
  FSequencial = r.rowCount() > 0 ? r.text(0, 0).toInt() : FSequencial;
  FHeader->Update();
}

// Gives the day and the number back when the return was not sent. After enviado_ is set it does
// nothing, and the condition on 'GERADO' keeps a row already marked 'ENVIADO' from being deleted.
void TProtestoCraRetorno::Liberar() {
  if (!reservado_ || enviado_) return;
  db_.executeUnit(QStringLiteral("/*ERRO_PRT_000812*/ DELETE FROM tb_protesto_cra_retornos WHERE apresentante = %1"
                                 " AND numero = %2 AND situacao = 'GERADO';")
                      .arg(db_.quote(codigo()))
                      .arg(FSequencial));
  reservado_ = false;
}

// Also creates the day's folder, so SaveToFile can open the path directly. The name depends only
// on the presenter and the day, so saving, sending and the reservation row all get the same path.
QString TProtestoCraRetorno::GetFileName() const {
  const QString raiz = ambiente_.pastaRaiz.isEmpty() ? QCoreApplication::applicationDirPath() : ambiente_.pastaRaiz;
  const QString pasta = QDir(raiz).filePath(QStringLiteral("CRA/") + ambiente_.hoje.toString(QStringLiteral("yyyy-MM-dd")));
  QDir().mkpath(pasta);
  return QDir(pasta).filePath(CraRetornoFileName(FApresCod, ambiente_.hoje));
}

void TProtestoCraRetorno::SaveToFile() {
  FHeader->Update();
  FTrailler->Update();
  const QByteArray bytes = FileBytes();
  // QSaveFile writes to a temporary file and puts it in place on commit; if the write falls short,
  // commit is not reached and a file already under that name stays as it was.
  QSaveFile f(GetFileName());
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(GetFileName(), f.errorString()));
}

void TProtestoCraRetorno::Enviar() {
  if (!ambiente_.enviar) throw Exception(QStringLiteral("Envio do arquivo à CRA não configurado."));
  if (!ambiente_.enviar(GetFileName()))
    throw Exception(QStringLiteral("A CRA não confirmou o recebimento do arquivo %1.").arg(GetFileName()));
  // Set before the update below: if that update fails, Gerar still calls Liberar, which must not
  // delete the reservation of a file the CRA has received.
  enviado_ = true;
  if (reservado_)
    db_.executeUnit(QStringLiteral("/*ERRO_PRT_000813*/ UPDATE tb_protesto_cra_retornos SET situacao = 'ENVIADO'"
                                   " WHERE apresentante = %1 AND numero = %2;")
                        .arg(db_.quote(codigo()))
                        .arg(FSequencial));
}

QString TProtestoCraRetorno::ScriptCarimbo() const {
  // The leading 0 keeps the IN lists valid SQL when a group is empty. Record 12 with occurrence
  // "A" and record 15 with "1" give IN (0,15) for the return and IN (0,12) for the cancellation.
  QStringList retorno{QStringLiteral("0")}, cancelamento{QStringLiteral("0")};
  for (const CraLinePtr& l : GetRegistros()) {
    auto* r = static_cast<const TProtestoCraRetornoRegistro*>(l.get());
    (r->t33() == QLatin1String("A") ? cancelamento : retorno) << QString::number(r->Id());
  }
  const QString hoje =
      QLatin1Char('\'') + ambiente_.hoje.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
  return QStringLiteral(
             "/*ERRO_PRT_000814*/\r"
             "UPDATE tb_protesto SET proc_retorno_numero = %1, proc_retorno_data = %2 WHERE id IN (%3);\r"
             "UPDATE tb_protesto SET proc_ret_canc_numero = %1, proc_ret_canc_data = %2 WHERE id IN (%4);\r")
      .arg(QString::number(FSequencial), hoje, retorno.join(QLatin1Char(',')), cancelamento.join(QLatin1Char(',')));
}

void TProtestoCraRetorno::SaveToBD() { db_.executeUnit(ScriptCarimbo()); }

// Reservar comes before SaveToFile because the file carries the reserved number, and SaveToBD
// comes last so that titles are stamped only after the CRA confirmed the file.
void TProtestoCraRetorno::Gerar() {
  Prepare();
  Reservar();
  try {
    SaveToFile();
    Enviar();
  } catch (...) {
    // A fault of Liberar is swallowed here so that the caller gets the original fault of saving or
    // sending.
    try {
      Liberar();
    } catch (...) {
    }
    throw;
  }
  // Outside the try: the file has been sent by now, so a failure here leaves the reservation in
  // place.
  SaveToBD();
}
