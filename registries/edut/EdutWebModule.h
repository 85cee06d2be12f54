#pragma once
// What the program and the eDUT web module (the browser-driven client, a
// shared library of its own) agree on: the module's file, its one entry
// point, and what the program lends it.
#include <QString>

#include "registries/edut/EdutAddresses.h"
#include "registries/edut/IEdutClient.h"

namespace EdutWebModule {
inline constexpr char kFileName[] = "libledrano_edut_web.so";
inline constexpr char kEntry[] = "ledrano_edut_web_client";

struct Host {
  // The kernel's message box (the module keeps no copy of the kernel).
  void (*showMessage)(const QString& text) = nullptr;
};

// A new client on those addresses; the caller owns it.
using Entry = IEdutClient* (*)(const Host& host, const EdutAddresses::Addresses& addresses);
}  // namespace EdutWebModule
