#pragma once
// A Windows INI file: sections and keys compared without regard to case, the
// file kept in Windows-1252, comments and order kept when it is written back.
// Each write goes to disk at once; a file that was only read is never created.
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
 public:
  explicit IniFile(QString path);
  const QString& fileName() const { return path_; }

  // Reads the file again from disk.
  void reload();

  QString readString(const QString& section, const QString& key, const QString& def) const;
  // A value that is not a whole number reads as def.
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;
  bool sectionExists(const QString& section) const;
  bool valueExists(const QString& section, const QString& key) const;
  QStringList readSection(const QString& section) const;  // keys
  QStringList sections() const;

  // Return false when the file could not be written.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInteger(const QString& section, const QString& key, int value);
  bool writeBool(const QString& section, const QString& key, bool value);
  bool deleteKey(const QString& section, const QString& key);
  bool eraseSection(const QString& section);

  // Restrictive permissions for files that hold credentials.
  void setPrivate(bool on) { private_ = on; }

 private:
  struct Line {
    QString text;     // the raw line as read (comments, blanks)
    QString section;  // for section headers
    QString key;      // for key lines
    QString value;
    enum Kind { Other, Section, Key } kind = Other;
  };
  int findSection(const QString& section) const;
  int findKey(int sectionLine, const QString& key) const;
  bool save();

  QString path_;
  std::vector<Line> lines_;
  bool private_ = false;
};
