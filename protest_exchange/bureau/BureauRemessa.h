#pragma once
// One bureau remittance: the office data of the settings, one detail per
// protest or cancellation stamped with the remittance's number, and the file
// NNNNNN.txt (Windows-1252, CR LF) in a folder the user picks.
#include <QByteArray>
#include <memory>

#include "protest_exchange/bureau/BureauLines.h"

class DbConnection;

class TRemessa : public iRemessa, public std::enable_shared_from_this<TRemessa> {
 public:
  // A remittance of the layout with no items; it reads the database on the
  // connection given (the data module's when none).
  static std::shared_ptr<iRemessa> New(TLayout ALayout, DbConnection* connection = nullptr);

  // A new detail at the end of the items.
  std::shared_ptr<TDetalhe> Add();

  QString GetUf() const override { return Fuf; }
  QString GetPraca() const override { return Fpraca; }
  int GetZadodovuN() const override { return FcartorioN; }
  QString GetCep() const override { return Fcep; }
  const std::vector<DetalhePtr>& GetItems() const override { return Fitems; }
  QDate GetRemessaData() const override { return FremessaData; }
  int GetRemessaNumero() const override { return FremessaNumero; }
  QString GetCNPJ() const override { return FCNPJ; }
  QString GetTelefone() const override { return Ftelefone; }
  QString GetTitular() const override { return Ftitular; }
  QString GetEmail() const override { return Femail; }
  TPeriodicidade GetPeriodicidade() const override { return FperiodiCidade; }

  // Office data, then the protests and the cancellations stamped with Numero.
  // A row that cannot be read empties the items ("Operação cancelada").
  std::shared_ptr<iRemessa> Load(int Numero) override;
  // Asks for the folder and writes the file there.
  std::shared_ptr<iRemessa> SaveToFile() override;

  // The pieces of Load and SaveToFile.
  void LoadOffice();
  // Header, details and trailler, each line ending with CR LF, in Windows-1252.
  QByteArray FileBytes() const;
  // "000042.txt".
  QString FileName() const;
  // Writes the file in the folder under a temporary name and renames it when
  // complete, replacing a file of that name; returns its path. Throws on failure.
  QString WriteFile(const QString& folder) const;

  TLayout layout() const { return layout_; }
  // Tests pin the header date.
  void setRemessaData(const QDate& date) { FremessaData = date; }

 private:
  TRemessa(TLayout layout, DbConnection* connection);
  bool CarregarItens(const QString& sql, TSituacao situacao);
  DbConnection& db() const;

  TLayout layout_;
  DbConnection* connection_;
  std::vector<DetalhePtr> Fitems;
  std::shared_ptr<iHeader> FHeader;
  std::shared_ptr<iTrailler> FTrailler;
  qint32 FcartorioN = 0;
  QString FCNPJ;
  QString Ftitular;
  QString Ftelefone;
  QString Fcep;
  QString Fpraca;
  QString Fuf;
  QString Femail;
  TPeriodicidade FperiodiCidade = TPeriodicidade::DIARIO;
  QDate FremessaData;
  qint32 FremessaNumero = 0;
};
