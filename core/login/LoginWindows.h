#pragma once
// Hands the login, the users register, the holidays and the news windows to
// the main window: the login of start-up and log-off (closing it without a
// login ends the program), the login's database picture, and the top menu's
// dialogs. The cash register the login hands to the attendance desk comes
// from the cashier: the program sets LoginSeams::LoadUserCashRegister.
void InstallLoginWindows();
