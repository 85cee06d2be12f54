#pragma once
// An attendance with the SASE descriptions of its acts, in item order.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "cashier/sase/Model_Caixa_Sase_Ato.h"

class DbConnection;

class IModelSaseAtendimento {
 public:
  virtual ~IModelSaseAtendimento() = default;
  virtual int GetID() const = 0;
  virtual QString GetNumero() const = 0;
  // Reads the attendance of that number and its acts; an unknown number
  // leaves an empty attendance. Database and XML errors propagate.
  virtual IModelSaseAtendimento& Load(const QString& ANumero) = 0;
};
using IModelSaseAtendimentoPtr = std::shared_ptr<IModelSaseAtendimento>;

class TModelSaseAtendimento : public IModelSaseAtendimento {
 public:
  explicit TModelSaseAtendimento(DbConnection* connection = nullptr) : db_(connection) {}
  static std::shared_ptr<TModelSaseAtendimento> New(DbConnection* connection = nullptr) {
    return std::make_shared<TModelSaseAtendimento>(connection);
  }
  int GetID() const override { return Id; }
  QString GetNumero() const override { return Numero; }
  IModelSaseAtendimento& Load(const QString& ANumero) override;

  int Id = 0;
  QString Numero;
  QDateTime Data;
  QString Cliente;
  QString CPF_CNPJ;
  QList<IModelSaseAtoPtr> Atos;

 private:
  DbConnection* db_;
};
