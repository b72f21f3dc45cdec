// The messages the skinned controls send to their window (wParam is the
// sender's id unless stated), and the drop-down menu's item codes.
#pragma once
#include <cstdint>

enum : uint32_t {
  MSG_BUTTON1_CLICKED = 200,   // mode button press; wParam 210..214, lParam 0
  MSG_BUTTON2_TOGGLED = 220,   // lights toggle release; wParam 221, lParam new state
  MSG_SLIDER_MOVED = 230,      // slider arrow press or drag move; wParam 232/231, lParam value
  MSG_COLOR_PICKED = 240,      // colour wheel pick; wParam 241, lParam R | G<<8 | B<<16
  MSG_BUTTON3_CLICKED = 250,   // menu button release; wParam 251, lParam 0
  MSG_MENU_ITEM_CHOSEN = 260,  // drop-down menu; wParam 251, lParam 262..265
  MSG_SWITCH1_TOGGLED = 270,   // zone switch press; wParam 271/272, lParam new state
  MSG_SWITCH2_TOGGLED = 280,   // capture switch press; wParam 281, lParam new state
};

// Menu item codes carried by MSG_MENU_ITEM_CHOSEN.
enum : int {
  MENU_ITEM_SAVE_COLOR = 262,
  MENU_ITEM_FIRMWARE_UPGRADE = 263,
  MENU_ITEM_ABOUT = 264,
  // Added below the first three (whose codes stay): opens the preferences and
  // presets dialog where a desktop has no tray to reach them from.
  MENU_ITEM_PREFERENCES = 265,
};
