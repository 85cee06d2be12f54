#pragma once
// A register window as the registers build one: a data set named after its
// table, the record editor over it, the bar with its two panels and the
// search form beside them.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"

struct SearchFormHost {
  QWidget window;
  QWidget cadastro{&window}, consulta{&window};
  TClientDataSet* ds;
  Tsist_KernelBT bar{&window};
  std::unique_ptr<TTabela> editor;
  Tsist_KernelPQ* pq;
  // addFields gives the data set its fields before the editor takes them.
  SearchFormHost(const QString& windowName, const QString& table, const std::function<void(TClientDataSet&)>& addFields) {
    window.setObjectName(windowName);
    ds = new TClientDataSet(table, &window);
    addFields(*ds);
    editor = std::make_unique<TTabela>(ds, nullptr, &bar);
    bar.pnCadastro = &cadastro;
    bar.pnConsulta = &consulta;
    pq = new Tsist_KernelPQ(&window);
    pq->Tabela = editor.get();
    pq->CarregarPreferencias();
  }
  // The grid column of the field; -1 when it has none.
  int column(const QString& field) const {
    for (int i = 0; i < pq->DBGrid->columns().size(); ++i)
      if (pq->DBGrid->columns()[i].fieldName == field) return i;
    return -1;
  }
  void selectColumn(const QString& field) {
    if (const int i = column(field); i >= 0) pq->DBGrid->setSelectedIndex(i);
  }
};
