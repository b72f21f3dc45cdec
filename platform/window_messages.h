// The program's internal message protocol. Controls report user actions to the
// main window with a direct, same-thread call (NotifyMainWindow); the link's
// threads reach it with a blocking cross-thread send (see link_notify.h).
#pragma once
#include <cstdint>

using WPARAM_T = uintptr_t;
using LPARAM_T = intptr_t;

// Message numbers (wParam is the sender's id unless stated).
enum : uint32_t {
  MSG_BUTTON1_CLICKED = 200,   // mode button press; wParam 210..214, lParam 0
  MSG_BUTTON2_TOGGLED = 220,   // lights toggle release; wParam 221, lParam new state
  MSG_SLIDER_MOVED = 230,      // slider arrow press or drag move; wParam 232/231, lParam value
  MSG_COLOR_PICKED = 240,      // colour wheel pick; wParam 241, lParam R | G<<8 | B<<16
  MSG_BUTTON3_CLICKED = 250,   // menu button release; wParam 251, lParam 0
  MSG_MENU_ITEM_CHOSEN = 260,  // drop-down menu; wParam 251, lParam 262..264
  MSG_SWITCH1_TOGGLED = 270,   // zone switch press; wParam 271/272, lParam new state
  MSG_SWITCH2_TOGGLED = 280,   // capture switch press; wParam 281, lParam new state
  MSG_TRAY_ICON = 1103,        // tray icon; wParam 128, lParam the mouse message
  MSG_HID_INPUT_READY = 9996,  // reader thread; wParam 0, lParam 0
  MSG_HID_DETACHED = 9998,     // monitor thread; wParam 0, lParam 0
  MSG_HID_ATTACHED = 9999,     // monitor thread; wParam 0, lParam 0
};

// Menu item codes carried by MSG_MENU_ITEM_CHOSEN.
enum : int {
  MENU_ITEM_SAVE_COLOR = 262,
  MENU_ITEM_FIRMWARE_UPGRADE = 263,
  MENU_ITEM_ABOUT = 264,
};

// Anything that can receive the program's messages (the main window, or a
// stand-in in tests).
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual LPARAM_T HandleMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) = 0;
};

// The application's main-window pointer: controls find the main window
// through it. Set and read on the user-interface thread only.
void SetMainWindowHandler(MessageHandler* handler);
MessageHandler* GetMainWindowHandler();

// Same-thread synchronous send to the main window; returns 0 when there is
// none. The handler has run when this returns.
LPARAM_T SendToMainWindow(uint32_t message, WPARAM_T wParam, LPARAM_T lParam);
