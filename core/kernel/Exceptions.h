#pragma once
// The program's failures are exceptions carrying a message; windows that show
// "the exception's class and message" read both from here.
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& message() const { return message_; }
  virtual QString className() const { return QStringLiteral("Exception"); }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// An error reported by the database server or the client library.
class EDatabaseError : public Exception {
 public:
  EDatabaseError(QString message, unsigned int code, QString sqlState)
      : Exception(std::move(message)), code_(code), sqlState_(std::move(sqlState)) {}
  unsigned int code() const { return code_; }
  const QString& sqlState() const { return sqlState_; }
  // The connection itself failed (server gone, lost during a query, refused).
  bool isConnectionLoss() const;
  QString className() const override { return QStringLiteral("EDatabaseError"); }

 private:
  unsigned int code_;
  QString sqlState_;
};
