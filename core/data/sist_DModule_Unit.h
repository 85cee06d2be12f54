#pragma once
// The main program's data module: config.ini, the shared connection DATABASE,
// the settings cache, the rows-per-page limit, the logged-in user and the
// lookup lists loaded at start.
#include <QString>
#include <QStringList>
#include <memory>

#include "core/data/CadastroCache.h"
#include "core/db/DbConnection.h"
#include "core/kernel/IniFile.h"

class Tsist_DModule {
 public:
  // Opens config.ini at configPath (empty: beside the program) and runs the
  // creation work; a database that cannot be reached is reported through the
  // error box and the module goes on without it.
  explicit Tsist_DModule(const QString& configPath = QString());
  ~Tsist_DModule();
  Tsist_DModule(const Tsist_DModule&) = delete;
  Tsist_DModule& operator=(const Tsist_DModule&) = delete;

  static QString defaultConfigPath();
  // Connection parameters as config.ini gives them, with the defaults.
  static DbParams connectionParams(const IniFile& ini);
  static int limiteFrom(const IniFile& ini);

  void DataModuleCreate();
  void DataBaseAfterConnect();
  // True: reconnect and repeat the failed operation.
  bool DATABASERecover(const EDatabaseError& error);
  void DataModuleDestroy();
  // Loads the seven lookup lists; the lists exist (empty) even when this fails.
  void LoadLookupLists();

  QString componentName() const { return QStringLiteral("sist_DModule"); }

  DbConnection DATABASE{QStringLiteral("DATABASE")};
  std::unique_ptr<IniFile> ConfigIni;
  CadastroCache ClientDS_Cadastro;
  int LIMITE = 100;
  int UsuarioID = 0;
  QString UsuarioNick;
  QStringList SetoresSelecionados;

  QStringList ListaEstadoCivil;
  QStringList ListaEstadoCivil2;
  QStringList ListaPais;
  QStringList ListaPais2;
  QStringList ListaProfissao;
  QStringList ListaProfissao2;
  QStringList ListaTipoEndereco;

 private:
  QString configPath_;
  bool sqlModeSet_ = false;
};

// The one data module of the program (null before start-up and after exit).
extern Tsist_DModule* sist_DModule;
