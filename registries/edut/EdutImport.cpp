/*
 * Turns eDUT transfers into registrations in tb_rtd_b_registro, with their parties and seals.
 * After entrar signs in, umaTransferencia or pendentes reads pages through the client's shared
 * Duts() list and returns rows that hold reserved seals and provisional numbers. Those rows are
 * inserted only by gravar, which numbers them again under lock and consumes the seals in the same
 * transaction. The status of existing registrations is brought into line with the eDUT listing by
 * remarcar, which pendentes calls first.
 */
#include "registries/edut/EdutImport.h"

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlParams.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/RecordKey.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/rtd/RtdNumbering.h"

namespace {
constexpr int kSeloRegistro = 11;
constexpr int kSeloDigitalizacao = 1;
constexpr int kFolhasPorLivro = RtdNumbering::kPagesPerBook;
// MySQL's error number for a duplicate entry in a unique key.
constexpr unsigned kDuplicateKey = 1062;
constexpr int kAttempts = 40;

// Gives "5,8" for 5 and 8. Callers check for an empty list first, because "IN ()" is not valid
// SQL.
QString inList(const QList<int>& numbers) {
  QStringList s;
  for (int n : numbers) s << QString::number(n);
  return s.join(QLatin1Char(','));
}

// Takes the first format that fits, so "05/03/2024 14:30" gives 5 March 2024. Empty or unreadable
// text gives the fallback.
QDate readDate(const QString& text, const QDate& fallback) {
  const QString t = text.trimmed();
  for (const char* f : {"dd/MM/yyyy", "yyyy-MM-dd", "dd/MM/yyyy HH:mm", "dd/MM/yyyy HH:mm:ss"}) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
    if (dt.isValid()) return dt.date();
    const QDate d = QDate::fromString(t, QString::fromLatin1(f));
    if (d.isValid()) return d;
  }
  return fallback;
}

// The server's date comes first, so that desks with different clocks agree; the local date is used
// only when the answer cannot be read.
QDate today(DbConnection& db) {
  const QDate d = QDate::fromString(db.query(QStringLiteral("SELECT CURDATE()")).text(0, 0), Qt::ISODate);
  return d.isValid() ? d : QDate::currentDate();
}

// Used while an import is being cancelled, where a failed release must not replace the outcome
// already under way.
void releaseQuietly(DbConnection& db, int tipo, const QStringList& seals) {
  if (seals.isEmpty()) return;
  try {
    Seals::release(db, tipo, seals);
  } catch (const std::exception&) {
    // Left reserved; the stale-reservation rule frees them later.
  }
}
}  // namespace

// The number runs on across books; only the page starts again. From the last page of book 7 the
// next position is page 1 of book 8, with the number one higher.
RtdPosicao RtdPosicao::seguinte() const {
  RtdPosicao p{numero + 1, livro, folha + 1};
  if (p.folha > kFolhasPorLivro) {
    p.livro += 1;
    p.folha = 1;
  }
  return p;
}

namespace RtdNumeracao {
// Only a starting position for the rows; gravar works out the final one.
RtdPosicao proposta(DbConnection& db) {
  const RtdNumbering::Position p = RtdNumbering(db, QStringLiteral("tb_rtd_b_registro")).propose();
  return RtdPosicao{p.numero, p.livro, p.folhai};
}
}  // namespace RtdNumeracao

namespace EdutImport {

// Builds the row in memory without touching the database or the seals; the callers fill in the
// seals. The buyer is also the presenter.
EdutRegistro registro(const TDut& dut, const RtdPosicao& at, const QDate& hoje) {
  EdutRegistro r;
  r.numero = at.numero;
  r.livro = at.livro;
  r.folha = at.folha;
  r.data = hoje;
  // A purchase date that cannot be read becomes the registration date.
  r.emissao = readDate(dut.value(QStringLiteral("VEIC_DTCOMPRA")), hoje);
  r.resumo = EdutDados::resumoVeiculo(dut);
  r.cecaf = dut.Cecaf;
  // An existing data text wins over the fields, so a text that was not rebuilt after a change is
  // stored as it was.
  r.cecafDados = dut.DADOSFULL.isEmpty() ? EdutDados::dadosFull(dut) : dut.DADOSFULL;
  r.apresCpfCnpj = dut.value(QStringLiteral("COMP_CPF_CNPJ"));
  r.apresNome = dut.value(QStringLiteral("COMP_NOME"));
  // Buyer and vendor each get a participation of 100; it is not divided between them.
  r.partes << EdutParte{QStringLiteral("COMPRADOR"), r.apresCpfCnpj, r.apresNome, 100}
           << EdutParte{QStringLiteral("VENDEDOR"), dut.value(QStringLiteral("VEND_CPF_CNPJ")),
                        dut.value(QStringLiteral("VEND_NOME")), 100};
  return r;
}

// Counts seals neither used nor reserved. Nothing is locked, so another desk can still take some
// before the selection.
int selosLivres(DbConnection& db, int tipo) {
  return db.query(QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque"
                                 " WHERE tipo = %1 AND UTILIZADO IS NULL AND EMPENHO IS NULL")
                      .arg(tipo))
      .text(0, 0)
      .toInt();
}

Seams::Seams() {
  // The length of the list of empty strings carries the quantity asked for.
  selecionarSelos = [](int quantidade, int tipo) {
    return SelecionarSelos(TArrayString(quantidade, QString()), tipo);
  };
}

Importer::Importer(DbConnection& db, IEdutClient& client, Seams seams)
    : db_(db), client_(client), seams_(std::move(seams)) {}

// The other methods do not sign in themselves, so this comes first.
bool Importer::entrar() {
  client_.setUsuario(GetCadastroValue(QStringLiteral("RTDDUTUSE")));
  client_.setSenha(GetCadastroSecret(QStringLiteral("RTDDUTPAS"), db_, ProtectedSettings::keyPath()));
  if (client_.Login()) return true;
  ShowMessageBox(client_.Status());
  return false;
}

QList<EdutRegistro> Importer::umaTransferencia(const QString& cecafText, const RtdPosicao& at) {
  bool ok = false;
  const int cecaf = cecafText.trimmed().toInt(&ok);
  // Letters, an empty text and a number too large for int all leave ok false.
  if (!ok || cecaf <= 0) {
    ShowMessageBox(QStringLiteral("Numero da CECAF inválido."));
    return {};
  }
  // The list is reduced to this one transfer, so that index 0 below is the one asked for.
  client_.Duts().clear();
  TDut d;
  d.Cecaf = cecaf;
  client_.Duts() << d;
  // A page that did not load would give a registration without data.
  if (!client_.Get(0)) {
    ShowMessageBox(client_.Status());
    return {};
  }
  EdutRegistro r = registro(client_.Duts().at(0), at, today(db_));
  // The registration seal the page names is used only when the stock has it free.
  const QString selo = client_.Duts().at(0).value(QStringLiteral("REG_SELO_DO_REGISTRO")).trimmed();
  // An empty answer is taken to mean that the seal is now reserved. Otherwise the row goes on
  // without it, and gravarSob consumes no seal for a blank one.
  if (!selo.isEmpty() && Seals::reserveChosen(db_, kSeloRegistro, {selo}).isEmpty()) r.selo = selo;
  return {r};
}

// Every early return gives an empty list, and seals already taken are given back before it. The
// flag pendentesDeEnvio_ tells the caller that the stop was due to registrations still to be sent.
QList<EdutRegistro> Importer::pendentes(const RtdPosicao& at) {
  pendentesDeEnvio_ = false;
  client_.Duts().clear();
  // The result is not looked at; listingComplete() below decides, since a partial listing is of no
  // use here.
  client_.Listar();
  if (!client_.listingComplete()) {
    // Without the whole list nothing can be taken as no longer waiting.
    ShowMessageBox(QStringLiteral("Não foi possível ler a lista completa de eDUTs (") + client_.Status() +
                   QStringLiteral(").\r\rNenhum registro foi alterado."));
    return {};
  }
  QList<int> listados;
  for (const TDut& d : client_.Duts()) listados << d.Cecaf;
  // A listed transfer that already has a registration here is marked for sending again, and the
  // import stops, so that it is not registered twice. This runs before the check for an empty list
  // because a complete, empty listing must still conclude the marked registrations.
  if (remarcar(db_, listados, true) > 0) {
    pendentesDeEnvio_ = true;
    ShowMessageBox(QStringLiteral("Há Duts pendentes de envio."));
    return {};
  }
  if (listados.isEmpty()) {
    ShowMessageBox(QStringLiteral("Nenhum eDUT aguardando registro."));
    return {};
  }
  QList<TDut>& duts = client_.Duts();
  // With 12 transfers listed and 9 free seals, the last 3 are dropped from this run. With no free
  // seal the list becomes empty and the run ends at the n == 0 check.
  const int livres = selosLivres(db_, kSeloRegistro);
  while (duts.size() > livres) duts.removeLast();

  // Read first, so that no seal is taken for a transfer whose page failed.
  QList<TDut> lidos;
  // A page that fails is reported and left out while the others go on, so n can be smaller than
  // the list.
  for (int i = 0; i < duts.size(); ++i) {
    if (client_.Get(i))
      lidos << duts.at(i);
    else
      ShowMessageBox(client_.Status());
  }
  const int n = int(lidos.size());
  if (n == 0) {
    ShowMessageBox(QStringLiteral("Operação cancelada."));
    return {};
  }

  QStringList registro11, digitalizacao;
  try {
    registro11 = seams_.selecionarSelos(n, kSeloRegistro);
  } catch (const std::exception&) {
    ShowMessageBox(QStringLiteral("Erro ao selecionar selos. Operação cancelada."));
    return {};
  }
  // Each registration needs its own seal, so a short selection is given back whole.
  if (registro11.size() != n) {
    releaseQuietly(db_, kSeloRegistro, registro11);
    ShowMessageBox(QStringLiteral("Operação cancelada."));
    return {};
  }
  try {
    digitalizacao = seams_.selecionarSelos(n, kSeloDigitalizacao);
  } catch (const std::exception&) {
    // The registration seals were reserved by the first selection and would otherwise stay held by
    // a cancelled run.
    releaseQuietly(db_, kSeloRegistro, registro11);
    ShowMessageBox(QStringLiteral("Erro ao selecionar selos. Operação cancelada."));
    return {};
  }
  // Digitalization seals are optional, but all or none: a short selection is returned and cleared
  // before the question, so no row gets one by chance.
  if (digitalizacao.size() != n) {
    releaseQuietly(db_, kSeloDigitalizacao, digitalizacao);
    digitalizacao.clear();
    if (!AskYesNo(QStringLiteral("Continuar operação sem informar selo?"))) {
      releaseQuietly(db_, kSeloRegistro, registro11);
      return {};
    }
  }

  const QDate hoje = today(db_);
  QList<EdutRegistro> rows;
  RtdPosicao p = at;
  for (int j = 0; j < n; ++j) {
    EdutRegistro r = registro(lidos.at(j), p, hoje);
    r.selo = registro11.at(j);
    // The list is empty when the user went on without these seals; value(j) then gives an empty
    // string where at(j) would be out of range.
    r.seloDigitalizacao = digitalizacao.value(j);
    rows << r;
    p = p.seguinte();
  }
  ShowMessageBox(QStringLiteral("Operaçao finalizada com sucesso."));
  return rows;
}

// Returns how many registrations belong to the listed transfers. With 5 and 8 listed and
// registrations 5 and 9 marked "[P] ENVIAR", 5 stays marked, 9 becomes "CONCLUIDO" and the result
// is 1. The second step needs a complete listing, since absence from a partial one proves nothing.
int remarcar(DbConnection& db, const QList<int>& listados, bool listagemCompleta) {
  return WriteRetry::run(db, [&] {
    int n = 0;
    if (!listados.isEmpty()) {
      const QString in = inList(listados);
      // Counted before the update and with the rows locked, so registrations already marked are
      // included too.
      n = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro WHERE cecaf IN (%1) FOR UPDATE").arg(in))
              .text(0, 0)
              .toInt();
      db.exec(QStringLiteral("UPDATE tb_rtd_b_registro SET cecaf_status = '[P] ENVIAR' WHERE cecaf IN (%1)").arg(in));
    }
    if (listagemCompleta) {
      // With nothing listed the NOT IN part is left out, and every marked eDUT registration is
      // concluded.
      db.exec(QStringLiteral("UPDATE tb_rtd_b_registro SET cecaf_status = 'CONCLUIDO'"
                             " WHERE tipo = 'eDUT' AND cecaf_status = '[P] ENVIAR'") +
              (listados.isEmpty() ? QString() : QStringLiteral(" AND cecaf NOT IN (%1)").arg(inList(listados))));
    }
    return n;
  });
}

namespace {
// Must run inside a transaction: the lock on the last row has to last until the new rows are in.
void gravarSob(DbConnection& db, const RtdNumbering& numbering, QList<EdutRegistro>& rows, const SealHolder& holder);
}  // namespace

// On success the rows carry their final numbers and ids. Each try starts over with the whole list,
// and gravarSob overwrites what a failed try left in the rows. Other database errors, and a
// duplicate key on the 40th try, go to the caller.
void gravar(DbConnection& db, QList<EdutRegistro>& rows, const SealHolder& holder) {
  if (rows.isEmpty()) return;
  const RtdNumbering numbering(db, QStringLiteral("tb_rtd_b_registro"));
  for (int attempt = 1;; ++attempt) {
    try {
      WriteRetry::run(db, [&] { gravarSob(db, numbering, rows, holder); });
      return;
    } catch (const EDatabaseError& e) {
      // Without a row to lock (an empty book) two desks meet at the unique
      // key instead; the one refused numbers again.
      if (e.code() != kDuplicateKey || attempt >= kAttempts) throw;
      WriteRetry::pause(attempt);
    }
  }
}

namespace {
void gravarSob(DbConnection& db, const RtdNumbering& numbering, QList<EdutRegistro>& rows, const SealHolder& holder) {
    // A locking read that waited gives the row it waited for, not the one the
    // other desk added meanwhile: read again until two reads agree.
    std::optional<RtdNumbering::Last> last = numbering.last(true);
    // If the first read gives id 50 and the second 51, a third is made; when it gives 51 again the
    // loop ends. Two empty reads also agree.
    for (;;) {
      const std::optional<RtdNumbering::Last> again = numbering.last(true);
      if (again.has_value() == last.has_value() && (!again || again->id == last->id)) break;
      last = again;
    }
    const RtdNumbering::Position first = RtdNumbering::next(last);
    RtdPosicao p{first.numero, first.livro, first.folhai};
    for (EdutRegistro& r : rows) {
      r.numero = p.numero;
      r.livro = p.livro;
      r.folha = p.folha;
      p = p.seguinte();
      // Page and book are stored as zero-padded text, page 7 as "007" and book 12 as "00012",
      // while the row keeps the plain numbers.
      const QString folha = QStringLiteral("%1").arg(r.folha, 3, 10, QLatin1Char('0'));
      const QHash<QString, QVariant> v{
          {QStringLiteral("chave"), NewRecordKey()},
          {QStringLiteral("numero"), r.numero},
          {QStringLiteral("livro"), QStringLiteral("%1").arg(r.livro, 5, 10, QLatin1Char('0'))},
          {QStringLiteral("folha"), folha},
          {QStringLiteral("data"), r.data},
          {QStringLiteral("selo"), r.selo},
          {QStringLiteral("selodg"), r.seloDigitalizacao},
          {QStringLiteral("tipo"), r.tipo},
          {QStringLiteral("natureza"), r.natureza},
          {QStringLiteral("emissao"), r.emissao},
          {QStringLiteral("valor"), r.valor},
          {QStringLiteral("resumo"), r.resumo},
          {QStringLiteral("cecaf"), r.cecaf},
          {QStringLiteral("status"), r.cecafStatus},
          {QStringLiteral("dados"), r.cecafDados},
          {QStringLiteral("cpf"), r.apresCpfCnpj},
          {QStringLiteral("nome"), r.apresNome},
      };
      // First and last page take the same value, as each registration fills one page.
      db.exec(SqlParams::bind(
          QStringLiteral("INSERT INTO tb_rtd_b_registro (chave, protocolo, numero, livro, folhai, folhaf, folhai_lado,"
                         " folhaf_lado, data, selo, selo_digitalizacao, tipo, natureza, emissao, valor, resumo, cecaf,"
                         " cecaf_status, cecaf_dados, apres_cpf_cnpj, apres_nome) VALUES (:chave, NULL, :numero, :livro,"
                         " :folha, :folha, '', '', :data, :selo, :selodg, :tipo, :natureza, :emissao, :valor, :resumo,"
                         " :cecaf, :status, :dados, :cpf, :nome)"),
          v, db));
      // Read before the parties are inserted, because their inserts can change the last id. It
      // links them to this registration through indice.
      r.id = int(db.lastInsertId());
      for (const EdutParte& parte : r.partes)
        db.exec(SqlParams::bind(QStringLiteral("INSERT INTO tb_rtd_b_registro_partes (indice, figura, cpf_cnpj, nome,"
                                               " participacao) VALUES (:indice, :figura, :cpf, :nome, :part)"),
                                {{QStringLiteral("indice"), r.id},
                                 {QStringLiteral("figura"), parte.figura},
                                 {QStringLiteral("cpf"), parte.cpfCnpj},
                                 {QStringLiteral("nome"), parte.nome},
                                 {QStringLiteral("part"), parte.participacao}},
                                db));
      // Built after the numbering, so that the seal is recorded under the final number. Consuming
      // it in this transaction means a failed insert undoes the seal's use as well.
      const SealUse use{0, QStringLiteral("RTD"), QString::number(r.numero)};
      if (!r.selo.trimmed().isEmpty()) db.exec(Seals::consumeSql(db, kSeloRegistro, {r.selo}, use, holder));
      if (!r.seloDigitalizacao.trimmed().isEmpty())
        db.exec(Seals::consumeSql(db, kSeloDigitalizacao, {r.seloDigitalizacao}, use, holder));
    }
}
}  // namespace

}  // namespace EdutImport
