#pragma once
// "RTD - Indicador Pessoal": the distinct persons named as parties, and the
// registrations that name a chosen person by name or by CPF/CNPJ.
#include <QDialog>

#include "core/controller/ControlesHost.h"

class DbConnection;
class QPushButton;
class QTableWidget;
class TListQuery;
class Tsist_Controles_Botoes;

class TRTD_D_Pessoal : public QDialog, public TControlesHost {
  Q_OBJECT
 public:
  explicit TRTD_D_Pessoal(DbConnection* db = nullptr, QWidget* parent = nullptr);
  ~TRTD_D_Pessoal() override;

  // One row per distinct name and CPF/CNPJ, the lowest id of each.
  static QString ListSQL();
  // The rows of a person's registrations: Registro, Livro, Folha, Figura,
  // Participação, Data, Natureza.
  static QList<QStringList> Registros(DbConnection& db, const QString& nome, const QString& cpfCnpj);

  Tsist_Controles_Botoes* Controles = nullptr;
  TListQuery* tb_rtd_b_registro_partes;
  QTableWidget* dbgResultado;
  QPushButton* btVoltar;

  void ListaDblClick();
  void btVoltarClick();

 private:
  DbConnection* db_;
};
