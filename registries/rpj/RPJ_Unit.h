#pragma once
// "RCPJ": the register of legal entities' acts on the register-form
// controller, with the RTD's numbering (the save takes the number under the
// lock on its own table), page arithmetic and delete-last-only rule.
#include "core/controller/ControlesHost.h"
#include "core/frame/ModuleForms.h"
#include "registries/rtd/RtdNumbering.h"
#include "registries/rtd/PickedSeals.h"
#include "registries/rtd/RtdPositionFields.h"

class DbConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TListQuery;
class TMaskEdit;
class Tsist_Controles_Botoes;

class TRPJ : public TModuleForm, public TControlesHost {
  Q_OBJECT
 public:
  explicit TRPJ(DbConnection* db = nullptr);
  ~TRPJ() override;

  DbConnection& Connection() const;
  static QString ListSQL() {
    return QStringLiteral("select *\r   from tb_rpj_b_registro <%WHERE%>\r   <%LIMIT%>");
  }

  Tsist_Controles_Botoes* Controles = nullptr;
  TListQuery* tb_rpj_b_registro;

  QLabel* DBTNUMERO;
  QLabel* DBTProtocolo;
  TMaskEdit* DBTDATA;
  QLineEdit* DBTLIVRO;
  QLineEdit* DBTFOLHAI;
  QLineEdit* DBTFOLHAF;
  QSpinBox* DBTFOLHAQTDE;
  QLineEdit* dbtdv_av_anterior;
  QLineEdit* DBTSELO;
  QLineEdit* DBTselo_digitalizacao;
  QComboBox* DBTTIPO;
  QComboBox* DBTNATUREZA;
  QLineEdit* DBTVALOR;
  TMaskEdit* DBTEMISSAO;
  QLineEdit* DBTENTIDADE;
  QLineEdit* DBTENTCPF_CNPJ;
  QLineEdit* dbtpresidente;
  QLineEdit* DBTPRESCPF_CNPJ;
  QPushButton* btSelo;
  QPushButton* btSeloDigitalizacao;
  QPushButton* vtTitulos;

  void DoAfterInsert();
  void DoAfterEdit();
  void DoBeforePost();
  void DoBeforeDelete();
  void DoCarregarTabela();
  void DoEnter(QObject* sender);
  void Verifica_Atualiza();
  void BuscarSelo(QLineEdit* field, int tipo);
  void vtTitulosClick();
  // A double click on the number (title "Registro PJ") or protocol label ("Protocolo").
  void PerguntarNumero(QLabel* label, const QString& titulo);
  bool editando() const;
  const RtdNumbering::Position& proposta() const { return proposta_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PickedSeals picked_;
  QStringList consumeLines(const QString& numero);
  void releasePicked();
  DbConnection* db_;
  RtdNumbering::Position proposta_;
  RtdPositionFields position() const;
};

