/*
 * Loads one remittance from the database and writes it out as a file. Load reads the office
 * settings, then appends protests and cancellations as details; SaveToFile asks for a folder, has
 * FileBytes build the whole content in memory and hands it to WriteFile. The items vector links
 * the two halves: its order fixes the line numbers, and an empty vector means there is nothing to
 * save. Row errors are shown to the user and cancel the load, while line and file errors leave as
 * exceptions.
 */
#include "protest_exchange/bureau/BureauRemessa.h"

#include <QDir>
#include <QSaveFile>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Dates.h"
#include "protest_exchange/ui/FrameworkDialogs.h"

namespace {

// CarregarItens looks these columns up by name, so their order is free, but a name dropped here
// makes the lookup throw.
const char* const kTitleColumns =
    "cred_nome, cred_cpf_cnpj, numero, pt_livro, pt_folha, pt_data, motivo, tit_especie_sigla, "
    "tit_valorprotestado, tit_dataemissao, tit_venc, dev_nome, dev_cpf_cnpj, dev_endereco, dev_cep, "
    "dev_cidade, dev_uf, ca_data";

// Reads one row of a result by column name. It only refers to the result, which must outlive it.
struct Row {
  const DbResult& r;
  int row;
  // A null column reads as empty text, so integer and real give 0 for it, as they do for text that
  // is not a number.
  QString text(const char* name) const {
    const int c = column(name);
    return r.isNull(row, c) ? QString() : r.text(row, c);
  }
  qint32 integer(const char* name) const { return text(name).toInt(); }
  double real(const char* name) const { return text(name).toDouble(); }
  // Null, empty and invalid dates all become the zero date, so the callers get a valid date in any
  // case.
  QDate date(const char* name) const {
    const QString t = text(name);
    const QDate d = t.isEmpty() ? QDate() : DbText::toDate(t);
    return d.isValid() ? d : BureauZeroDate();
  }
  // A name missing from the result throws here, before a negative index can reach the reads.
  int column(const char* name) const {
    const int c = r.columnIndex(QString::fromLatin1(name));
    if (c < 0) throw Exception(QStringLiteral("Campo não encontrado: ") + QString::fromLatin1(name));
    return c;
  }
};

// A due date typed as dd/mm/yyyy; invalid when it is not a date.
QDate dueDate(const QString& text) {
  if (!IsValidDate(text.trimmed())) return QDate();
  return ExtractDate(QString(), text.trimmed());
}

}  // namespace

TRemessa::TRemessa(TLayout layout, DbConnection* connection) : layout_(layout), connection_(connection) {}

// The constructor is private, so make_shared cannot be used. The lines are created only once the
// shared pointer exists, because they keep weak references to it.
std::shared_ptr<iRemessa> TRemessa::New(TLayout ALayout, DbConnection* connection) {
  std::shared_ptr<TRemessa> r(new TRemessa(ALayout, connection));
  switch (ALayout) {
    case TLayout::CNP: r->FHeader = std::make_shared<THeaderCNP>(r); break;
    case TLayout::SERASA: r->FHeader = std::make_shared<THeaderSERASA>(r); break;
    case TLayout::BOA_VISTA: r->FHeader = std::make_shared<THeaderBV>(r); break;
  }
  r->FTrailler = std::make_shared<TTraillerCNP>(r);
  r->FremessaData = QDate::currentDate();
  return r;
}

DbConnection& TRemessa::db() const { return connection_ ? *connection_ : DefaultConnection(); }

// The index is taken before the push, so the first detail gets 0 and prints line number 2. The
// remittance must be held by a shared pointer, as New returns it.
std::shared_ptr<TDetalhe> TRemessa::Add() {
  auto d = std::make_shared<TDetalhe>(shared_from_this());
  d->index_ = int(Fitems.size());
  Fitems.push_back(d);
  return d;
}

void TRemessa::LoadOffice() {
  // A SELECT of scalar subqueries without a FROM yields exactly one row, so row 0 exists even when
  // settings are missing; those come back null and read as empty text.
  const DbResult r = db().query(QStringLiteral(
      "SELECT @CADPRTNUM := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADPRTNUM') AS CADPRTNUM,\n"
      "       @CADGRLCNP := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADGRLCNP') AS CADGRLCNP,\n"
      "       @CADGRLUFE := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADGRLUFE') AS CADGRLUFE,\n"
      "       @CADGRLCEP := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADGRLCEP') AS CADGRLCEP,\n"
      "       @CADGRLEMA := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADGRLEMA') AS CADGRLEMA,\n"
      "       @PRTSRAPCA := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'PRTSRAPCA') AS PRTSRAPCA,\n"
      "       @PRTSRAPER := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'PRTSRAPER') AS PRTSRAPER,\n"
      "       @CADGRLTNO := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADGRLTNO') AS CADGRLTNO,\n"
      "       @CADGRLFON := (SELECT VALOR FROM sistema_cadastro WHERE CODIGO = 'CADGRLFON') AS CADGRLFON"));
  const Row row{r, 0};
  const QString numero = row.text("CADPRTNUM").trimmed();
  bool ok = true;
  // An empty setting counts as 0, but text that is not a number stops the load.
  FcartorioN = numero.isEmpty() ? 0 : numero.toInt(&ok);
  if (!ok) throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(numero));
  FCNPJ = row.text("CADGRLCNP");
  Ftitular = row.text("CADGRLTNO");
  // Keeps the digits and fills with zeros to 16: "(11) 3333-4444" becomes "0000001133334444".
  // Longer numbers are not cut here; the header takes the first 16 characters.
  QString digits;
  for (const QChar c : row.text("CADGRLFON"))
    if (c >= u'0' && c <= u'9') digits += c;
  Ftelefone = digits.rightJustified(16, u'0');
  Fcep = row.text("CADGRLCEP");
  Fpraca = row.text("PRTSRAPCA");
  Fuf = row.text("CADGRLUFE");
  Femail = row.text("CADGRLEMA");
  FperiodiCidade = PeriodicidadeFromText(row.text("PRTSRAPER"));
  // Overwrites the date, so one set through setRemessaData before Load is lost; set it afterwards.
  FremessaData = QDate::currentDate();
}

// Appends one detail per row and returns false at the first row that throws. A failure of the
// query itself is outside the try and goes to the caller.
bool TRemessa::CarregarItens(const QString& sql, TSituacao situacao) {
  const DbResult r = db().query(sql);
  for (int i = 0; i < r.rowCount(); ++i) {
    const Row row{r, i};
    try {
      // The detail joins the items before its fields are read, so a failing row leaves a
      // half-filled one behind, which Load then clears.
      const std::shared_ptr<TDetalhe> d = Add();
      d->situacao = situacao;
      d->sacadorNome = row.text("cred_nome");
      d->sacadorDocumento = row.text("cred_cpf_cnpj");
      d->protNumero = row.integer("numero");
      d->protLivro = row.integer("pt_livro");
      d->protFolha = row.integer("pt_folha");
      d->protData = row.date("pt_data");
      d->protMotivo = MotivoFromText(row.text("motivo"));
      d->titEspecie = EspecieFromSigla(row.text("tit_especie_sigla"));
      d->titValor = row.real("tit_valorprotestado");
      d->titEmissao = row.date("tit_dataemissao");
      // The due date is free text; when it does not hold a date, the issue date stands in for it.
      const QDate due = dueDate(row.text("tit_venc"));
      d->titVencimento = due.isValid() ? due : d->titEmissao;
      d->devedorNome = row.text("dev_nome");
      d->devedorDocumento = row.text("dev_cpf_cnpj");
      d->devedorLogradouro = row.text("dev_endereco");
      d->devedorCEP = row.text("dev_cep");
      d->devedorCidade = row.text("dev_cidade");
      d->devedorUF = row.text("dev_uf");
      d->cancData = row.date("ca_data");
    } catch (const std::exception& e) {
      FrameworkDialogs::ShowMessage(QStringLiteral("Ocorreu um erro ao processar título n. ") +
                                    QString::number(row.integer("numero")).rightJustified(6, u'0') +
                                    QStringLiteral("\r\rErro: ") + QString::fromUtf8(e.what()));
      return false;
    }
  }
  return true;
}

std::shared_ptr<iRemessa> TRemessa::Load(int Numero) {
  LoadOffice();
  FremessaNumero = Numero;
  const QString base = QStringLiteral("SELECT ") + QString::fromLatin1(kTitleColumns) + QStringLiteral(" FROM tb_protesto WHERE ");
  // Protests come first, each group sorted by numero, and this sets the line numbers. A title
  // whose protest and cancellation carry the same number yields two details. A failure in the
  // first group skips the second.
  const bool ok =
      CarregarItens(base + QStringLiteral("pt_serasa_numero = %1 ORDER BY numero").arg(Numero), TSituacao::PROTESTADO) &&
      CarregarItens(base + QStringLiteral("ca_serasa_numero = %1 ORDER BY numero").arg(Numero), TSituacao::CANCELADO);
  if (!ok) {
    FrameworkDialogs::ShowMessage(QStringLiteral("Operação cancelada"));
    // Drops the rows already read as well, so a partial remittance cannot be saved: SaveToFile
    // stops on an empty list.
    Fitems.clear();
  }
  return shared_from_this();
}

QString TRemessa::FileName() const {
  return QString::number(FremessaNumero).rightJustified(6, u'0') + QStringLiteral(".txt");
}

QByteArray TRemessa::FileBytes() const {
  QByteArray out;
  // Room for the items plus header and trailler, each with its two line-end bytes.
  out.reserve((qsizetype(Fitems.size()) + 2) * (kCraLineLength + 2));
  int number = 0;
  // Counts the line before checking it, so the message gives the line and column from 1. The
  // characters are tried one by one only after the whole line failed, to find the first bad one.
  auto put = [&](const QString& line) {
    ++number;
    if (!Cp1252::canEncode(line)) {
      for (qsizetype i = 0; i < line.size(); ++i)
        if (!Cp1252::canEncode(line.mid(i, 1)))
          throw EBureauLineError(QStringLiteral("Linha %1, coluna %2: o caractere \"%3\" não existe na página de "
                                                "código do arquivo (Windows-1252).")
                                     .arg(number)
                                     .arg(i + 1)
                                     .arg(line[i]));
    }
    out += Cp1252::encode(line);
    out += "\r\n";
  };
  auto guarded = [&](const auto& build) {
    try {
      return build();
    } catch (const EBureauLineError& e) {
      throw EBureauLineError(QStringLiteral("Linha %1: ").arg(number + 1) + e.message());
    }
  };
  put(guarded([&] { return FHeader->Value(); }));
  for (const DetalhePtr& d : Fitems) put(guarded([&] { return d->Value(); }));
  put(guarded([&] { return FTrailler->Value(); }));
  return out;
}

QString TRemessa::WriteFile(const QString& folder) const {
  // The content is complete before the file is opened, so a line that cannot be built or encoded
  // leaves an existing file untouched.
  const QByteArray bytes = FileBytes();
  const QString path = QDir(folder).filePath(FileName());
  QSaveFile file(path);
  // Where no temporary file can be created, opening fails instead of writing straight over the
  // target.
  file.setDirectWriteFallback(false);
  // The order matters: commit, which replaces the target, runs only after a full write. Otherwise
  // the temporary file is discarded.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
  return path;
}

// A cancelled dialog or an empty remittance ends with a message and no file. WriteFile throws on
// failure, so the success message appears only after the file is in place.
std::shared_ptr<iRemessa> TRemessa::SaveToFile() {
  const QString folder = FrameworkDialogs::SelectDirectory();
  if (folder.isEmpty()) {
    FrameworkDialogs::ShowMessage(QStringLiteral("Operação cancelada."));
    return shared_from_this();
  }
  if (Fitems.empty()) {
    FrameworkDialogs::ShowMessage(QStringLiteral("Remessa não encontrada."));
    return shared_from_this();
  }
  WriteFile(folder);
  FrameworkDialogs::ShowMessage(QStringLiteral("Arquivo gerado com sucesso."));
  return shared_from_this();
}
