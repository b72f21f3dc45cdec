// The names the program is known by on the session bus, shared by the
// program's side (desktop/) and the command line's client (cli/), so that
// neither includes the other. Plain C++.
#pragma once
#include <string_view>

// The desktop entry's id is the bus name.
inline constexpr const char* kBusServiceName = "org.lumora.Lumora";
inline constexpr const char* kBusObjectPath = "/org/lumora/Lumora";
// The scripting interface, and the prefix of its errors
// (org.lumora.Lumora1.Error.NotConnected, ...).
inline constexpr const char* kBusInterfaceName = "org.lumora.Lumora1";
inline constexpr const char* kBusErrorPrefix = "org.lumora.Lumora1.Error.";
