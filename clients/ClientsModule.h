#pragma once
// What the program hands over to the clients subsystem at start-up.

// Other registers' profession pick lists use the clients' profession table.
void InstallClientLookups();
