/*
 * Reads and edits an INI file while keeping its order, comments and blank lines. The file is held
 * as a list of lines, each with its original text and, for section headers and keys, the parsed
 * parts. Lookups scan that list, edits change it and then rewrite the whole file at once. An edit
 * therefore writes back the state of the last reload, together with the edits since, over whatever
 * the file holds by then.
 */
#include "core/kernel/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "core/kernel/Cp1252.h"

IniFile::IniFile(QString path) : path_(std::move(path)) { reload(); }

// A file that is absent or cannot be opened leaves the list empty, so reads then return their
// defaults.
void IniFile::reload() {
  lines_.clear();
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray data = f.readAll();
  QString text;
  if (data.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(data.mid(3));
  else text = Cp1252::decode(data);
  const QStringList raw = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < raw.size(); ++i) {
    QString l = raw[i];
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // Text ending in a line break splits into one extra empty piece. Without this check it would
    // be kept as a line, and each load and save would add a blank line at the end.
    if (i == raw.size() - 1 && l.isEmpty()) break;
    Line line;
    line.text = l;
    const QString t = l.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
      line.kind = Line::Section;
      // "[ Main ] text" gives the section name "Main"; what follows the bracket survives only in
      // the line's text.
      line.section = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    } else if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
      // Only the first equals sign separates: "a = b=c" has key "a" and value "b=c".
      const qsizetype eq = l.indexOf(QLatin1Char('='));
      line.kind = Line::Key;
      line.key = l.left(eq).trimmed();
      line.value = l.mid(eq + 1).trimmed();
    }
    lines_.push_back(line);
  }
}

// Names are compared without case and the first match wins, so the keys of a later section with
// the same name are not found.
int IniFile::findSection(const QString& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Section && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0)
      return int(i);
  }
  return -1;
}

// The argument s must be the index of a section header, as findSection gives it. The scan stops at
// the next header, and the first of duplicate keys wins.
int IniFile::findKey(int s, const QString& key) const {
  for (size_t i = size_t(s) + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i) {
    if (lines_[i].kind == Line::Key && lines_[i].key.compare(key, Qt::CaseInsensitive) == 0) return int(i);
  }
  return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const int s = findSection(section);
  if (s < 0) return def;
  const int k = findKey(s, key);
  if (k < 0) return def;
  // A copy: the stored value and the line's text keep their quotes.
  QString v = lines_[size_t(k)].value;
  // Windows drops one pair of surrounding quotes.
  if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
    v = v.mid(1, v.size() - 2);
  return v;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  QString v = readString(section, key, QString()).trimmed();
  if (v.isEmpty()) return def;
  bool ok = false;
  int n;
  // "0x1F" and "$1F" both read as 31. Text that is not wholly a number, such as "12abc", or one
  // beyond the int range gives the default.
  if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) n = v.mid(2).toInt(&ok, 16);
  else if (v.startsWith(QLatin1Char('$'))) n = v.mid(1).toInt(&ok, 16);
  else n = v.toInt(&ok, 10);
  return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
  // A non-zero integer is true; a word such as "true" is not a number and gives the default.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) >= 0; }

bool IniFile::valueExists(const QString& section, const QString& key) const {
  const int s = findSection(section);
  return s >= 0 && findKey(s, key) >= 0;
}

QStringList IniFile::readSection(const QString& section) const {
  QStringList out;
  const int s = findSection(section);
  if (s < 0) return out;
  for (size_t i = size_t(s) + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i) {
    if (lines_[i].kind == Line::Key) out << lines_[i].key;
  }
  return out;
}

QStringList IniFile::sections() const {
  QStringList out;
  for (const Line& l : lines_) {
    if (l.kind == Line::Section) out << l.section;
  }
  return out;
}

// An existing key keeps its place and spelling, while a missing section is added at the end of the
// file. The change stays in memory even when saving fails and false is returned.
bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  int s = findSection(section);
  if (s < 0) {
    if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) {
      // Windows separates sections by nothing; keep the file as it was written.
    }
    Line h;
    h.kind = Line::Section;
    h.section = section;
    h.text = QLatin1Char('[') + section + QLatin1Char(']');
    lines_.push_back(h);
    s = int(lines_.size()) - 1;
  }
  const int k = findKey(s, key);
  if (k >= 0) {
    Line& l = lines_[size_t(k)];
    l.value = value;
    // The text is what gets saved, so it must be rebuilt along with the value; spaces around the
    // equals sign are lost.
    l.text = l.key + QLatin1Char('=') + value;
  } else {
    // Starts right below the header, the place for a section without keys. With the header at 0, a
    // key at 1 and a blank line at 2, the new key goes in at 2 and the blank moves down.
    size_t at = size_t(s) + 1;
    // After the section's last key line, before trailing blanks and comments.
    for (size_t i = size_t(s) + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i) {
      if (lines_[i].kind == Line::Key) at = i + 1;
    }
    Line l;
    l.kind = Line::Key;
    l.key = key;
    l.value = value;
    l.text = key + QLatin1Char('=') + value;
    lines_.insert(lines_.begin() + qsizetype(at), l);
  }
  return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// A key that is already absent counts as success, and the file is not rewritten.
bool IniFile::deleteKey(const QString& section, const QString& key) {
  const int s = findSection(section);
  if (s < 0) return true;
  const int k = findKey(s, key);
  if (k < 0) return true;
  lines_.erase(lines_.begin() + k);
  return save();
}

bool IniFile::eraseSection(const QString& section) {
  const int s = findSection(section);
  if (s < 0) return true;
  size_t e = size_t(s) + 1;
  while (e < lines_.size() && lines_[e].kind != Line::Section) ++e;
  // Removes the header and all lines up to the next header, comments and blanks included.
  lines_.erase(lines_.begin() + s, lines_.begin() + qsizetype(e));
  return save();
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
// leaves the old file intact.
bool IniFile::save() {
  QString text;
  for (const Line& l : lines_) {
    text += l.text;
    text += QLatin1String("\r\n");
  }
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The new file is private from its first byte, not after it is in place.
  if (private_ && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  f.write(Cp1252::encode(text));
  // Also catches a failed write above, since QSaveFile remembers the error and then refuses to
  // commit.
  if (!f.commit()) return false;
  if (private_) QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}
