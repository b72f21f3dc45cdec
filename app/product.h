// The program's name as its window, dialogs, tray, lock and application
// object show it. A macro as well, so fixed texts that contain the name
// ("About Lumora 2.0") are built from it at compile time.
#pragma once

#define LUMORA_PRODUCT_NAME "Lumora 2.0"
inline constexpr const char* kProductName = LUMORA_PRODUCT_NAME;
