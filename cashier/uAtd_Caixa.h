#pragma once
// The user's cash register, as the login hands it to the attendance desk.
class DbConnection;

// The id of the user's cash register left open ("H" today, "P" an earlier
// day: either way the open one), 0 when there is none.
int ReadUserOpenCashRegister(DbConnection& db, int usuarioId);

// Reads the logged-in user's open cash register and hands it to the desk
// window ("Atd_Principal", its SetCAIXA). Database errors reach the caller.
void CarregarCaixaUsuario();
