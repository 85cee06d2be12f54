/*
 * Declares the lines of a remittance and the interface through which they reach it. The remittance
 * passes itself to the line constructors and later calls Value on the header, the items and the
 * trailler, in that order. The lines call back through the getters of iRemessa for the office data
 * and the item count. The headers differ only in their addressee, while one trailler class serves
 * the three layouts.
 */
#pragma once
// The three line kinds of a bureau remittance. A line keeps a weak reference
// to its remittance (the remittance owns its lines) and builds its text
// afresh from its fields and the remittance each time Value is called.
#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "protest_exchange/bureau/BureauLayout.h"

class iDetalhe;
using DetalhePtr = std::shared_ptr<iDetalhe>;

class iRemessa {
 public:
  virtual ~iRemessa() = default;
  virtual QString GetUf() const = 0;
  virtual QString GetPraca() const = 0;
  virtual int GetZadodovuN() const = 0;
  virtual QString GetCep() const = 0;
  // The order of this vector is the order of the detail lines, and its size gives the trailler its
  // line number.
  virtual const std::vector<DetalhePtr>& GetItems() const = 0;
  virtual QDate GetRemessaData() const = 0;
  virtual int GetRemessaNumero() const = 0;
  virtual QString GetCNPJ() const = 0;
  virtual QString GetTelefone() const = 0;
  virtual QString GetTitular() const = 0;
  virtual QString GetEmail() const = 0;
  virtual TPeriodicidade GetPeriodicidade() const = 0;
  virtual std::shared_ptr<iRemessa> Load(int Numero) = 0;
  virtual std::shared_ptr<iRemessa> SaveToFile() = 0;
};

class iHeader {
 public:
  virtual ~iHeader() = default;
  virtual QString Value() const = 0;
};

class iTrailler {
 public:
  virtual ~iTrailler() = default;
  virtual QString Value() const = 0;
};

class iDetalhe {
 public:
  virtual ~iDetalhe() = default;
  virtual QString Value() const = 0;
};

class THeader : public iHeader {
 public:
  // Takes a shared pointer, so the remittance must already be owned by one: lines are attached
  // after its construction, not within it.
  explicit THeader(const std::shared_ptr<iRemessa>& AParent) : FParent(AParent) {}
  // Empty text for the base; the layout classes override it.
  QString Value() const override { return QString(); }

 protected:
  std::weak_ptr<iRemessa> FParent;
};

// Columns 100-124 name the addressee: blanks for the protest centre.
class THeaderCNP : public THeader {
 public:
  using THeader::THeader;
  QString Value() const override;
};
class THeaderSERASA : public THeader {
 public:
  using THeader::THeader;
  QString Value() const override;
};
class THeaderBV : public THeader {
 public:
  using THeader::THeader;
  QString Value() const override;
};

class TTrailler : public iTrailler {
 public:
  explicit TTrailler(const std::shared_ptr<iRemessa>& AParent) : FParent(AParent) {}
  ~TTrailler() override { FParent.reset(); }
  QString Value() const override { return QString(); }

 protected:
  std::weak_ptr<iRemessa> FParent;
};

class TTraillerCNP : public TTrailler {
 public:
  using TTrailler::TTrailler;
  QString Value() const override;
};

class TDetalhe : public iDetalhe {
 public:
  explicit TDetalhe(const std::shared_ptr<iRemessa>& AParent) : FParent(AParent) {}
  QString Value() const override;

  // Selects the operation codes and whether cancData is written; a protest leaves blanks in that
  // place.
  TSituacao situacao = TSituacao::PROTESTADO;
  QString sacadorNome;
  QString sacadorDocumento;
  QString sacadorEndereco;
  QString sacadorCEP;
  QString sacadorCidade;
  QString sacadorUF;
  qint32 protNumero = 0;
  qint32 protLivro = 0;
  qint32 protFolha = 0;
  QDate protData;
  TMotivo protMotivo = TMotivo::unknow;
  TEspecie titEspecie = TEspecie::CCE;
  double titValor = 0;
  QDate titEmissao;
  // TRemessa puts the issue date here when the due text is not a date.
  QDate titVencimento;
  QString devedorNome;
  QString devedorDocumento;
  QString devedorLogradouro;
  QString devedorCEP;
  QString devedorCidade;
  QString devedorUF;
  QDate cancData;

 private:
  friend class TRemessa;
  std::weak_ptr<iRemessa> FParent;
  int index_ = 0;  // place in the remittance's items, set when added
};
