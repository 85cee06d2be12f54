/*
 * Converts between 600-column lines and line objects, and checks whole files against their own
 * totals. For writing, FileBytes passes header, details and trailler in that order through
 * BuildCraLine and encodes each one. For reading, ReadCraFile has CraFileScanner check the file,
 * then fills a new model line by line from the same field tables. The scanner expects all its
 * bytes through feed and then one call to finish, where the totals are compared. Faults found here
 * are raised as ECraLineError with a 1-based line and column.
 */
#include "protest_exchange/cra/CraLine.h"

#include "core/kernel/Cp1252.h"
#include "core/kernel/RecordFile.h"

namespace {

QString fieldName(const TParametros& f) {
  return QString::fromLatin1(f.Nome) + QStringLiteral(" (") + f.descricao() + QLatin1Char(')');
}

QString prefix(int line, int column) {
  if (line <= 0) return QStringLiteral("Coluna %1: ").arg(column);
  return QStringLiteral("Linha %1, coluna %2: ").arg(line).arg(column);
}

[[noreturn]] void fail(int line, int column, const QString& what) {
  throw ECraLineError(prefix(line, column) + what, line, column);
}

QString valueText(const iProtestoCraBaseLine& obj, int index, const TParametros& f) {
  switch (f.Valor) {
    case CraValor::Inteiro: {
      const qint64 v = obj.integer(index);
      // The zero fill would put the sign in the middle: -5 in four columns would become "00-5".
      if (v < 0) fail(0, f.Inicio, QStringLiteral("o campo %1 não aceita o número negativo %2.").arg(fieldName(f)).arg(v));
      return QString::number(v);
    }
    case CraValor::Valor: {
      const Money v = obj.amount(index);
      // The whole part of the amount is its number of cents, so 12345 stands for 123.45 and is
      // written as "12345". A fraction of a cent has no column to go to.
      if (v.isNegative() || v.fractionUnits() != 0)
        fail(0, f.Inicio,
             QStringLiteral("o campo %1 guarda centavos inteiros e não negativos, não %2.")
                 .arg(fieldName(f), v.toDecimalText(4)));
      return QString::number(v.wholePart());
    }
    case CraValor::Texto: return obj.text(index);
  }
  return QString();
}

bool isBlank(QStringView s) {
  for (QChar c : s)
    if (c != u' ') return false;
  return true;
}

// Fills target from a 600-character line whose record type matches it.
void fillLine(const QString& line, int lineNumber, iProtestoCraBaseLine& target) {
  // The line must already have its full length, because the slices below use the table's columns
  // without checking them.
  const std::span<const TParametros> fields = CraFields(target.record());
  for (int i = 0; i < int(fields.size()); ++i) {
    const TParametros& f = fields[i];
    const QStringView raw = QStringView(line).mid(f.Inicio - 1, f.Tamanho);
    if (f.Valor == CraValor::Texto) {
      // Both ends are trimmed and the blanks return only on the side of the field's fill, so text
      // that was padded on the other side moves when the line is written again.
      target.setText(i, raw.trimmed().toString());
      continue;
    }
    qint64 v = 0;
    // A wholly blank numeric field reads as zero and is therefore written back as zeros. A partly
    // blank one, such as " 12", is refused at the column of its first blank.
    if (!isBlank(raw)) {
      for (qsizetype k = 0; k < raw.size(); ++k) {
        const QChar c = raw[k];
        if (c < u'0' || c > u'9')
          fail(lineNumber, f.Inicio + int(k),
               QStringLiteral("o campo %1 deve ser numérico: \"%2\".").arg(fieldName(f), raw.toString()));
        // Cannot overflow with the present tables: the widest numeric field has 18 digits, and a
        // qint64 holds every 18-digit number. A field of 19 or more would need a check.
        v = v * 10 + (c.unicode() - u'0');
      }
    }
    if (f.Valor == CraValor::Inteiro)
      target.setInteger(i, v);
    else
      target.setAmount(i, Money::fromInteger(v));
  }
}

// The inverse of CraRecordType. An empty line is treated as a blank type and refused like any
// unknown character.
CraRecord recordOf(const QString& line, int lineNumber) {
  switch (line.isEmpty() ? u' ' : line[0].unicode()) {
    case u'0': return CraRecord::Header;
    case u'1': return CraRecord::Registro;
    case u'9': return CraRecord::Trailler;
    default: break;
  }
  fail(lineNumber, 1, QStringLiteral("tipo de registro desconhecido \"%1\" (esperado 0, 1 ou 9).").arg(line.left(1)));
}

void checkLength(const QString& line, int lineNumber) {
  // The reported column is where the length goes wrong: 591 for a line of 590 characters, the
  // first one missing, and 601 for a line of 610, the first one in excess.
  if (line.size() != kCraLineLength)
    fail(lineNumber, int(std::min<qsizetype>(line.size(), kCraLineLength)) + 1,
         QStringLiteral("a linha tem %1 caracteres; o arquivo da CRA tem linhas de %2.")
             .arg(line.size())
             .arg(kCraLineLength));
}

}  // namespace

ECraLineError::ECraLineError(const QString& message, int line, int column)
    : Exception(message), line_(line), column_(column) {}

// ---- line objects

iProtestoCraBaseLine::iProtestoCraBaseLine(CraRecord record, const std::shared_ptr<IProtestoCraBase>& parent)
    : parent_(parent), values_(CraFields(record).size()) {}

// The text is built anew on each call, and a value that does not fit its field raises
// ECraLineError here, not when it is set.
QString iProtestoCraBaseLine::GetLine() const {
  QString line;
  BuildCraLine(*this, line);
  return line;
}

// Requires that a shared_ptr already owns the object, as it does for those returned by the New
// functions.
CraLinePtr iProtestoCraBaseLine::Update() { return shared_from_this(); }

// Each field has separate integer, amount and text slots, and the accessors do not convert between
// them. BuildCraLine reads the slot named by the table's Valor, so a text set on an Inteiro field
// is never written.
qint64 iProtestoCraBaseLine::integer(int index) const { return values_.at(size_t(index)).integer; }
void iProtestoCraBaseLine::setInteger(int index, qint64 value) { values_.at(size_t(index)).integer = value; }
Money iProtestoCraBaseLine::amount(int index) const { return values_.at(size_t(index)).amount; }
void iProtestoCraBaseLine::setAmount(int index, Money cents) { values_.at(size_t(index)).amount = cents; }
QString iProtestoCraBaseLine::text(int index) const { return values_.at(size_t(index)).text; }
void iProtestoCraBaseLine::setText(int index, const QString& value) { values_.at(size_t(index)).text = value; }

// t01 needs no setting here: left at zero it writes "0", the header's own type character.
TProtestoCraBaseHeader::TProtestoCraBaseHeader(const std::shared_ptr<IProtestoCraBase>& parent)
    : iProtestoCraBaseLine(CraRecord::Header, parent) {}

CraLinePtr TProtestoCraBaseHeader::New(const std::shared_ptr<IProtestoCraBase>& parent) {
  return CraLinePtr(new TProtestoCraBaseHeader(parent));
}

// t01 has to be 1 for the line to read as a detail, and t16 starts as 1, written "001". When a
// line is read, fillLine replaces both with its contents.
TProtestoCraBaseRegistro::TProtestoCraBaseRegistro(const std::shared_ptr<IProtestoCraBase>& parent)
    : iProtestoCraBaseLine(CraRecord::Registro, parent) {
  setT01(1);
  setT16(1);
}

CraLinePtr TProtestoCraBaseRegistro::New(const std::shared_ptr<IProtestoCraBase>& parent) {
  return CraLinePtr(new TProtestoCraBaseRegistro(parent));
}

qint64 TProtestoCraBaseRegistro::integer(int index) const {
  if (index == 51 && position_ >= 0 && Parent()) return position_ + 2;
  return iProtestoCraBaseLine::integer(index);
}

TProtestoCraBaseTrailler::TProtestoCraBaseTrailler(const std::shared_ptr<IProtestoCraBase>& parent)
    : iProtestoCraBaseLine(CraRecord::Trailler, parent) {
  // Position 1 names the record: without it the line would read as a header.
  setT01(9);
}

CraLinePtr TProtestoCraBaseTrailler::New(const std::shared_ptr<IProtestoCraBase>& parent) {
  return CraLinePtr(new TProtestoCraBaseTrailler(parent));
}

// ---- builder

void BuildCraLine(const iProtestoCraBaseLine& obj, QString& line) {
  // A failure further down leaves the caller's string partly filled, so it is usable only when the
  // call returns normally.
  line = QString(kCraLineLength, u' ');
  const std::span<const TParametros> fields = CraFields(obj.record());
  for (int i = 0; i < int(fields.size()); ++i) {
    const TParametros& f = fields[i];
    const QString text = CraFill(valueText(obj, i, f), f.Tamanho, f.Tipo);
    // A longer value would push every later field out of its columns.
    if (text.size() > f.Tamanho)
      fail(0, f.Inicio,
           QStringLiteral("o valor \"%1\" não cabe no campo %2, de %3 posições.").arg(text, fieldName(f)).arg(f.Tamanho));
    // The text is exactly as wide as its field by now, so the replacement keeps the line at 600
    // characters and later columns in place.
    line.replace(f.Inicio - 1, f.Tamanho, text);
  }
}

// ---- model

std::shared_ptr<TProtestoCraBase> TProtestoCraBase::New() {
  // Header and trailler take the model as their parent through a shared_ptr, so the model must be
  // owned before they are created; its constructor could not do this.
  std::shared_ptr<TProtestoCraBase> model(new TProtestoCraBase);
  model->FHeader = TProtestoCraBaseHeader::New(model);
  model->FTrailler = TProtestoCraBaseTrailler::New(model);
  return model;
}

CraLinePtr TProtestoCraBase::Add() {
  CraLinePtr line = TProtestoCraBaseRegistro::New(shared_from_this());
  AppendRegistro(line);
  return line;
}

void TProtestoCraBase::AppendRegistro(const CraLinePtr& line) {
  // Taken before push_back, so the first detail gets position 0. Appending the same object twice
  // leaves it with the later position, and both of its lines then carry the same sequence number.
  if (auto* r = dynamic_cast<TProtestoCraBaseRegistro*>(line.get())) r->position_ = int(FRegistros.size());
  FRegistros.push_back(line);
}

QByteArray TProtestoCraBase::FileBytes() const {
  QByteArray out;
  // Each line takes 600 bytes plus CR and LF, and header and trailler add two lines: three details
  // need 5 * 602 = 3010 bytes.
  out.reserve((qsizetype(FRegistros.size()) + 2) * (kCraLineLength + 2));
  int number = 0;
  auto put = [&](const CraLinePtr& l) {
    ++number;
    QString text;
    try {
      BuildCraLine(*l, text);
    } catch (const ECraLineError& e) {
      // BuildCraLine reports "Coluna 5: ..." without a line; this turns it into "Linha 3, coluna
      // 5: ...", lowering the first letter to fit the sentence.
      throw ECraLineError(QStringLiteral("Linha %1, ").arg(number) + e.message().at(0).toLower() + e.message().mid(1),
                          number, e.column());
    }
    // The check below pairs byte i with character i, so it depends on the encoding giving one byte
    // per character.
    const QByteArray encoded = Cp1252::encode(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
      // encode() writes '?' for what the code page lacks.
      if (encoded[i] == '?' && text[i] != u'?')
        fail(number, int(i) + 1,
             QStringLiteral("o caractere \"%1\" não existe na página de código do arquivo (Windows-1252).").arg(text[i]));
    }
    out += encoded;
    out += "\r\n";
  };
  // This order makes the running number agree with the sequence numbers that the details compute
  // from their positions.
  put(FHeader);
  for (const CraLinePtr& l : FRegistros) put(l);
  put(FTrailler);
  return out;
}

// ---- reader

QStringList ReadCraLines(const QByteArray& bytes) {
  QStringList lines;
  try {
    lines = ReadFixedLines(bytes, kCraLineLength);
  } catch (const ERecordFileError& e) {
    throw ECraLineError(e.message(), e.line(), e.column());
  }
  // Called only for its exception. The order of the records and the totals are not checked here;
  // ReadWholeCraFile compares the totals and ReadCraFile the order as well.
  for (qsizetype i = 0; i < lines.size(); ++i) recordOf(lines[i], int(i) + 1);
  return lines;
}

namespace {
// A numeric field of a line read whole, all blank read as zero as the line
// reader reads it; refused when it holds anything but digits.
qint64 numberOf(QByteArrayView line, int lineNumber, CraRecord record, int index) {
  // The index is zero-based in the record's table, so 8 in the header is t09.
  const TParametros& f = CraFields(record)[size_t(index)];
  const QByteArrayView raw = line.sliced(f.Inicio - 1, f.Tamanho);
  bool blank = true;
  for (char c : raw)
    if (c != ' ') {
      blank = false;
      break;
    }
  // Has to come before RecordNumber, whose negative result is treated below as a field with
  // something other than digits.
  if (blank) return 0;
  const qint64 v = RecordNumber(line, f.Inicio, f.Tamanho);
  if (v < 0)
    fail(lineNumber, f.Inicio,
         QStringLiteral("o campo %1 deve ser numérico: \"%2\".").arg(fieldName(f), Cp1252::decode(raw.data(), raw.size())));
  return v;
}

[[noreturn]] void countFails(int lineNumber, CraRecord record, int index, qint64 value, const QString& why) {
  const TParametros& f = CraFields(record)[size_t(index)];
  fail(lineNumber, f.Inicio, QStringLiteral("o campo %1 vale %2; %3").arg(fieldName(f)).arg(value).arg(why));
}

// Gives callers a single exception type to catch, with line and column carried over.
ECraLineError asCraError(const ERecordFileError& e) { return ECraLineError(e.message(), e.line(), e.column()); }
}  // namespace

// 597 and 4 are the column and width of the sequence number, the same in all three records. Header
// and trailler are copied because finish needs them after the block they came from is gone. The
// record kind follows from the line's place, not from its type character.
CraFileScanner::CraFileScanner(CraCounts counts, LineFn onLine) : counts_(counts), onLine_(std::move(onLine)) {
  lines_ = std::make_unique<RecordFileScanner>(
      RecordFileLayout{kCraLineLength, 597, 4, counts == CraCounts::Subset}, true,
      [this](QByteArrayView l, int number, bool last) {
        CraRecord record = CraRecord::Registro;
        if (number == 1) {
          header_ = l.toByteArray();
          record = CraRecord::Header;
        } else if (last) {
          trailer_ = l.toByteArray();
          record = CraRecord::Trailler;
        } else {
          ++details_;
          // A bad t18 is kept for finish, not thrown, so the line still reaches the callback and
          // faults of the line layout are reported first. Once one is kept the sum stops growing,
          // which does no harm because finish rethrows before comparing it.
          if (!saldoFault_) {
            try {
              saldos_ += numberOf(l, number, CraRecord::Registro, 17);
            } catch (const ECraLineError&) {
              saldoFault_ = std::current_exception();
            }
          }
        }
        // Lines are handed over before the totals have been checked, so the receiver must treat
        // them as provisional until finish returns.
        onLine_(l, number, record);
      });
}

CraFileScanner::~CraFileScanner() = default;

void CraFileScanner::feed(QByteArrayView block) {
  try {
    lines_->feed(block);
  } catch (const ERecordFileError& e) {
    throw asCraError(e);
  }
}

void CraFileScanner::finish() {
  try {
    // Must run first: it lets the line scanner complete its work, and the line count, details and
    // trailler used below depend on that.
    lines_->finish();
  } catch (const ERecordFileError& e) {
    throw asCraError(e);
  }
  if (saldoFault_) std::rethrow_exception(saldoFault_);
  const QByteArrayView h = header_;
  const QByteArrayView t = trailer_;
  const int trailerLine = lines_->lines();
  const qint64 details = details_;
  const qint64 saldos = saldos_;
  const qint64 registros = numberOf(h, 1, CraRecord::Header, 8);
  // Adds t09 to t12, the four quantities of the header, for the alternative form of the trailler's
  // count.
  const qint64 quantidades =
      registros + numberOf(h, 1, CraRecord::Header, 9) + numberOf(h, 1, CraRecord::Header, 10) + numberOf(h, 1, CraRecord::Header, 11);
  const qint64 quantidade = numberOf(t, trailerLine, CraRecord::Trailler, 4);
  const qint64 valor = numberOf(t, trailerLine, CraRecord::Trailler, 5);
  // In a subset the header's count is not compared with the lines present, as the file may hold
  // fewer titles than the remittance.
  const bool subset = counts_ == CraCounts::Subset;
  // Counts wrap at their fields' widths (four digits in the header, five in
  // the trailler), as the sequence numbers do.
  if (!subset && registros != details % 10000)
    countFails(1, CraRecord::Header, 8, registros, QStringLiteral("o arquivo tem %1 títulos.").arg(details));
  // The trailler counts the detail records, or adds up the header's
  // quantities. A distributed file holds some of the remittance's titles
  // under its header and trailler, which then bound what it holds.
  const bool contados = subset ? quantidade % 10000 == registros : quantidade == details % 100000;
  // Either form of count is enough. In an exact file, 12345 details need 12345 in the trailler and
  // 100002 wrap to 2; header quantities 10, 20, 15 and 5 also allow 50. In a subset, a trailler of
  // 12345 agrees with a header of 2345, its last four digits.
  if (!contados && quantidade != quantidades % 100000)
    countFails(trailerLine, CraRecord::Trailler, 4, quantidade,
               subset ? QStringLiteral("o header informa %1 registros.").arg(registros)
                      : QStringLiteral("o arquivo tem %1 títulos.").arg(details));
  // Balances of 12500 and 10000 add up to 22500: under a trailler of 30000 a subset passes, but an
  // exact file is refused.
  if (subset ? saldos > valor : saldos != valor)
    countFails(trailerLine, CraRecord::Trailler, 5, valor,
               QStringLiteral("a soma dos saldos dos títulos (t18) é %1.").arg(saldos));
}

QStringList ReadWholeCraFile(const QByteArray& bytes, CraCounts counts) {
  QStringList lines;
  // Assumes at least one line-break byte per line; the extra one leaves room for a last line
  // without a break.
  lines.reserve(bytes.size() / (kCraLineLength + 1) + 1);
  CraFileScanner scan(counts, [&](QByteArrayView l, int, CraRecord) { lines << Cp1252::decode(l.data(), l.size()); });
  scan.feed(bytes);
  scan.finish();
  return lines;
}

CraLinePtr ReadCraLine(const QString& line, int lineNumber) {
  // Comes before the fields are read, because their columns are only meaningful on a line of full
  // length.
  checkLength(line, lineNumber);
  CraLinePtr out;
  switch (recordOf(line, lineNumber)) {
    case CraRecord::Header: out = TProtestoCraBaseHeader::New(nullptr); break;
    // Without a parent, the detail keeps the t52 read from the line and does not derive it from a
    // position.
    case CraRecord::Registro: out = TProtestoCraBaseRegistro::New(nullptr); break;
    case CraRecord::Trailler: out = TProtestoCraBaseTrailler::New(nullptr); break;
  }
  fillLine(line, lineNumber, *out);
  return out;
}

std::shared_ptr<TProtestoCraBase> ReadCraFile(const QByteArray& bytes) {
  const QStringList lines = ReadWholeCraFile(bytes, CraCounts::Exact);
  auto model = TProtestoCraBase::New();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int number = int(i) + 1;
    const CraRecord expected = i == 0 ? CraRecord::Header
                               : i == lines.size() - 1 ? CraRecord::Trailler
                                                       : CraRecord::Registro;
    // Needed because the scanner names records by place: a detail among the first or last lines
    // would otherwise be read with the wrong field table.
    if (recordOf(lines[i], number) != expected)
      fail(number, 1,
           QStringLiteral("registro \"%1\" fora de lugar (esperado \"%2\").").arg(lines[i].left(1)).arg(CraRecordType(expected)));
    // Header and trailler already exist in the new model and are filled in place. Details are
    // added in file order, so their computed sequence numbers follow the file.
    CraLinePtr target = i == 0 ? model->GetHeader() : i == lines.size() - 1 ? model->GetTrailler() : model->Add();
    fillLine(lines[i], number, *target);
  }
  return model;
}
