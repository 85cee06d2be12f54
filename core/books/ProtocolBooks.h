#pragma once
// The protocol-book entries of the main window's top menu. ctrlHeld: the Ctrl
// key was held at the click (the variants with a reset or a renumbering).
// They work on the data module's connection and let database errors reach
// the caller's error box.
namespace ProtocolBooks {

void ProtocoloPRTAPT(bool ctrlHeld);  // "Protesto [Protocolo]"
void ProtocoloPRTDST(bool ctrlHeld);  // "Distribuição"
void ProtocoloPRTPRT(bool ctrlHeld);  // "Protesto [ Instrum. ]"
void ProtocoloRTD(bool ctrlHeld);     // "Reg. Tit. e Docs"
void ProtocoloRPJ(bool ctrlHeld);     // "Reg. Pessoas Jur."

}  // namespace ProtocolBooks
