#pragma once
// The news pictures of the attendance ("ATENOTICS" in sistema_cadastro_itens).
#include <QByteArray>
#include <QList>

class DbConnection;

// Replaces the stored pictures with these, in this order, in one transaction
// of one statement per picture: a failure part-way keeps the set that was
// stored before.
void SaveNewsPictures(const QList<QByteArray>& pictures, DbConnection* db = nullptr);
