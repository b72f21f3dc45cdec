/*
 * Holds one main-window handler and passes each message to it by a direct call, answering 0 while
 * none is set.
 */
#include "platform/window_messages.h"

namespace {
MessageHandler* g_mainWindow = nullptr;  // user-interface thread only
}

void SetMainWindowHandler(MessageHandler* handler) { g_mainWindow = handler; }
MessageHandler* GetMainWindowHandler() { return g_mainWindow; }

// Runs the handler on the caller's own thread and returns its result unchanged.
LPARAM_T SendToMainWindow(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) {
  return g_mainWindow ? g_mainWindow->HandleMessage(message, wParam, lParam) : 0;
}
