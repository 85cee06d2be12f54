#pragma once
// Registers the transfer, certificate and administrative windows of the
// protest register with the frame.
void InstallProtestoRepasseCertidoesAdministrativo();
