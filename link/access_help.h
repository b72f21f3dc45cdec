// What the user is told when the pad is present but this user may not open
// its hidraw node: the udev rule that gives the logged-in user access to the
// accepted devices, where it goes, and the command that applies it. One
// place, so that the log, the window's notice and the installed rule file
// (generated from the same accepted ids at build time) say the same.
#pragma once
#include <cstdint>
#include <string>

// Where a hand-installed rule goes. The number sorts the file before
// 73-seat-late.rules, which turns the uaccess tag into the user's access.
inline constexpr const char* kUdevRuleFile = "/etc/udev/rules.d/70-lumora.rules";
inline constexpr const char* kUdevReloadCommand =
    "sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw";

// The rule file's lines, each ending in a newline: a guard that lets only a
// hidraw node of a USB HID interface without boot protocol through (a boot
// keyboard or mouse, such as a composite pad's keys, is never the interface
// the link opens), then one line per accepted vendor/product pair (vendor A
// with A1, A2, A3; vendor B with B1; a pair given twice is written once), ids
// as 4 lower-case hex digits:
//   SUBSYSTEM!="hidraw", GOTO="lumora_end"
//   ATTRS{bInterfaceClass}=="03", ATTRS{bInterfaceSubClass}=="00",
//     ATTRS{bInterfaceProtocol}=="00", GOTO="lumora_pad_interface"   (one line)
//   SUBSYSTEM=="hidraw", GOTO="lumora_end"
//   LABEL="lumora_pad_interface"
//   SUBSYSTEM=="hidraw", ATTRS{idVendor}=="fff0", ATTRS{idProduct}=="0a01", TAG+="uaccess"
//   ...
//   LABEL="lumora_end"
// `ids` is the link's accepted-identity table (MyHidClass::m_acceptedIds).
std::string UdevRules(const int32_t (&ids)[6]);

// The whole message in plain words: what is wrong, the rule, its file and
// the reload command.
std::string AccessHelpText(const int32_t (&ids)[6]);
