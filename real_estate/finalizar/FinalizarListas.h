#pragma once
// The two lists of the finalisation: the act lines budgeted in an attendance
// and the acts performed for the receipt book with their SASE descriptions.
// Kept in memory only; nothing here writes to the database.
#include <QObject>
#include <QString>

#include "cashier/sase/Model_Caixa_Sase_Atendimento.h"
#include "cashier/sase/Model_Caixa_Sase_Ato.h"

class DbConnection;
class TClientDataSet;

class TFinalizarListas : public QObject {
  Q_OBJECT
 public:
  explicit TFinalizarListas(QObject* parent = nullptr);

  // "CONFIRMAR" for -1, "INFORMADO" above 0, empty otherwise.
  static QString StatusDoLote(int sd_lote);
  // "OK" when the description validates silently, else "PENDENTE".
  static QString GetSaseStatus(IModelSaseAto& ato);

  // Keeps the attendance and fills the budget list with its act lines.
  void Load(const IModelSaseAtendimentoPtr& atendimento, DbConnection* db = nullptr);
  // One performed act; the first budget line of its code is matched (its
  // sd_lote becomes -1) and the performed row keeps that line's id. A
  // missing description is refused with an Exception.
  void Add(const IModelSaseAtoPtr& ato, const QString& origem);
  // The description of the current performed row, rebuilt from its XML;
  // null when no description class exists for its code.
  IModelSaseAtoPtr Descricao() const;
  // Stores an edited description in the current performed row.
  void Atualizar(const IModelSaseAtoPtr& ato);
  // The performed acts that matched a budget line: act code and line id,
  // in list order.
  QList<QPair<int, int>> Vinculos() const;

  IModelSaseAtendimentoPtr Atendimento;
  TClientDataSet* tbOrcamento = nullptr;  // id, codigo, sd_lote, status
  TClientDataSet* tbPraticado = nullptr;  // chave, codigo, saseStatus, saseOrigem, saseXML
};
