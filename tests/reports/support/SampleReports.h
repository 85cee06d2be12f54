#pragma once
// Templates and data shared by the layout, output and benchmark checks.
#include <QByteArray>
#include <memory>
#include <vector>

#include "reports/engine/ReportDataSource.h"

namespace SampleReports {
// Acts with their items: master "Atos" (id, descricao, valor), detail "Itens" (ato_id, item, qtd).
QByteArray masterDetailTemplate();
struct MasterDetailData {
  std::unique_ptr<MemoryDataSource> atos;
  std::unique_ptr<MemoryDataSource> itens;
};
MasterDetailData masterDetailData(int acts);
// A plain list over "Lista" (n, nome): 40 rows per A4 page, accented names.
QByteArray listTemplate();
std::unique_ptr<MemoryDataSource> listData(int rows);
}  // namespace SampleReports
