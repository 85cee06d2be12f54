#pragma once
// The seal program's containers: one per entity, over the data module's
// connection, reading pages of 100 rows. A lookup that finds the connection
// closed opens it for itself and closes it again afterwards. Conditions are
// SQL written by the program with ":name" values bound from the parameters.
#include <QString>
#include <memory>
#include <vector>

#include "seal_program/data/DModule.h"
#include "seal_program/entity/Entities.h"

namespace SealProgram {

// One page of a lookup; `more` says rows beyond it matched, which the page
// leaves out (the clerk is to narrow the search).
template <class T>
struct TPage {
  std::vector<std::unique_ptr<T>> rows;
  bool more = false;
  size_t size() const { return rows.size(); }
};

template <class T>
concept HasFill = requires(TDModule& dm, std::vector<std::unique_ptr<T>>& v) { T::Fill(dm, v); };

template <class T>
class TObjectSet {
 public:
  TObjectSet(TDModule& dm, int pageSize) : dm_(dm), pageSize_(pageSize) {}
  int PageSize() const { return pageSize_; }

  // Every row of the table (first page).
  TPage<T> Find() { return FindWhere(QString()); }
  // The row of that primary key, or none.
  std::unique_ptr<T> Find(int id) {
    const auto& t = T::Mapping();
    TDModule::LookupScope scope(dm_);
    auto rows = read(Entity::pageSql(t, t.name + QLatin1Char('.') + t.key + QStringLiteral(" = :id"), QString(), -1, 0),
                     {{QStringLiteral("id"), id}});
    return rows.empty() ? nullptr : std::move(rows.front());
  }
  // The rows matching the condition (first page), in the database's order
  // unless an order is given.
  TPage<T> FindWhere(const QString& condition, const TParams& params = {}, const QString& orderBy = QString()) {
    TDModule::LookupScope scope(dm_);
    // One row beyond the page tells whether more matched.
    TPage<T> page;
    page.rows = read(Entity::pageSql(T::Mapping(), condition, orderBy, pageSize_ + 1, 0), params);
    if (int(page.rows.size()) > pageSize_) {
      page.rows.resize(size_t(pageSize_));
      page.more = true;
    }
    return page;
  }
  // Every row matching the condition, in that order: for the rows that make
  // one record (an attendance's acts), which are never a list to page.
  std::vector<std::unique_ptr<T>> FindEvery(const QString& condition, const TParams& params, const QString& orderBy) {
    TDModule::LookupScope scope(dm_);
    return read(Entity::pageSql(T::Mapping(), condition, orderBy, -1, 0), params);
  }

 private:
  std::vector<std::unique_ptr<T>> read(const QString& sql, const TParams& params) {
    auto rows = Entity::mapRows(T::Mapping(), dm_.MappedRead(sql, params));
    if constexpr (HasFill<T>) {
      if (!rows.empty()) T::Fill(dm_, rows);
    }
    return rows;
  }

  TDModule& dm_;
  int pageSize_;
};

class TContainerFactory {
 public:
  static constexpr int kPageSize = 100;
  static std::shared_ptr<TObjectSet<Tdb_sist_cliente_historico>> db_sist_cliente_historico();
  static std::shared_ptr<TObjectSet<Tdb_sist_usuario>> db_sist_usuario();
  static std::shared_ptr<TObjectSet<Tcaixa_mov_atendimento>> caixa_mov_atendimento();
  static std::shared_ptr<TObjectSet<Tcaixa_mov_itens>> caixa_mov_itens();
  static std::shared_ptr<TObjectSet<Tcaixa_atos>> caixa_atos();
};

}  // namespace SealProgram
