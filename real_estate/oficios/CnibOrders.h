#pragma once
// The order files of the national asset-unavailability centre (CNIB): each
// child of the document element is an order, a new one or, with a child
// CANCELAMENTODEINDISPONIBILIDADE, the cancellation of an earlier one. The
// reader streams the file one order at a time and refuses DTDs, so no entity
// of the file is ever expanded.
#include <QDate>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QXmlStreamReader>
#include <memory>

#include "core/kernel/Exceptions.h"

namespace Cnib {

struct Quota {
  QString descricao, nome, cnpj;
};

struct Pessoa {
  QString nome, cpfcnpj;
  bool temImoveis = false, temQuotas = false;
  QStringList matriculas;
  QList<Quota> quotas;
};

struct Ordem {
  int posicao = 0;  // among the document element's children, from 1
  bool cancelamento = false;
  QString protocolo;  // PROTOCOLOINDISPONIBILIDADE
  QString processo, instituicao, forumVara, telefone, email, usuario;
  QDate data;
  QString cancProtocolo, cancTipo, escopo;
  QDate cancData;
  QList<Pessoa> pessoas;
};

// An order that does not read; protocolo is the order's protocol as far as read.
class EOrdemCnib : public Exception {
 public:
  EOrdemCnib(QString message, QString protocolo) : Exception(std::move(message)), protocolo_(std::move(protocolo)) {}
  QString className() const override { return QStringLiteral("EOrdemCnib"); }
  const QString& protocolo() const { return protocolo_; }

 private:
  QString protocolo_;
};

// The file itself does not read as XML (or declares a DTD).
class EArquivoCnib : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("EArquivoCnib"); }
};

// A date of the file: "dd/MM/yyyy" or "yyyy-MM-dd", with or without a time;
// never the locale's form. Invalid: an empty date.
QDate dateOf(const QString& text);

// Characters 22 and 23 of a cancellation protocol.
QString escopoOf(const QString& cancProtocolo);

class OrderReader {
 public:
  explicit OrderReader(QIODevice* device);
  ~OrderReader();
  // The next order; false after the last. Throws EArquivoCnib or EOrdemCnib.
  bool next(Ordem& out);

 private:
  struct Node;
  std::unique_ptr<Node> readElement();
  void fail();
  QXmlStreamReader xml_;
  bool started_ = false;
  int position_ = 0;
};

}  // namespace Cnib
