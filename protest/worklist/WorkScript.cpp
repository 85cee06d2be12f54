/*
 * Joins the tag and the statements with CRLF and hands the text to ExecInTransaction.
 */
#include "protest/worklist/WorkScript.h"

#include "core/db/sist_KernelDB_Unit.h"

QString TProtestoScript::texto() const { return tag_ + QStringLiteral("\r\n") + blocos_.join(QStringLiteral("\r\n")); }

void TProtestoScript::executar(DbConnection& db) const { ExecInTransaction(texto(), &db); }
