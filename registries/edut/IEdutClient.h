#pragma once
// The client of the state eDUT web system as the import and the batch sender
// use it: sign in, list the waiting transfers, read one, register one.
#include <QList>
#include <QString>
#include <memory>

#include "registries/edut/EdutDut.h"

class IEdutClient {
 public:
  virtual ~IEdutClient() = default;
  virtual void setUsuario(const QString& usuario) = 0;
  virtual void setSenha(const QString& senha) = 0;
  // Up to four sign-in attempts; a rejected password stops at the first.
  virtual bool Login() = 0;
  // Appends the waiting transfers of every list page to Duts; true also when
  // the listing ended early (see listingComplete).
  virtual bool Listar() = 0;
  // Whether the last Listar read every page up to the empty one, each page
  // loaded while still signed in. Only such a listing tells which transfers
  // no longer wait.
  virtual bool listingComplete() const = 0;
  // Reads the transfer at index of Duts (its fields and DADOSFULL).
  virtual bool Get(int index) = 0;
  virtual bool Registrar(int cecaf, int numero, const QString& selo) = 0;
  virtual QString Status() const = 0;
  virtual QList<TDut>& Duts() = 0;
  // Whether the sign-in was refused for the user and password.
  virtual bool rejected() const = 0;
};

// The client the import and the batch sender create for a run; tests
// replace it.
using EdutClientFactory = std::unique_ptr<IEdutClient> (*)();
std::unique_ptr<IEdutClient> NewEdutClient();
void SetEdutClientFactory(EdutClientFactory factory);
