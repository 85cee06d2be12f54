#pragma once
// The windows of the property records, streets, personal index and entry
// data; the process list's "Abrir" opens the entry data through them.
void InstallRealEstateRecordsWindows();
