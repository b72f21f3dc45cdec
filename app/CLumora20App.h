// The application object: the single-instance rule, then the main window's
// modal run, which is the program's whole life.
#pragma once
#include <string>

#include "app/backends.h"
#include "app/product.h"
#include "platform/single_instance.h"

inline constexpr const char* kSingleInstanceName = kProductName;
inline constexpr const char* kSecondInstanceText =
    "The application is running, please do not open it repeatedly!";
inline constexpr const char* kSecondInstanceCaption = kProductName;

class CLumora20Dlg;

class CLumora20App {
 public:
  // `lockDir` overrides where the single-instance lock lives (tests).
  explicit CLumora20App(LumoraBackends backends, std::string lockDir = {});

  // Start-up: refuses a second copy (message box, no window), otherwise runs
  // the main window until the user quits or the process is asked to end
  // (SIGTERM, SIGINT, SIGHUP). Always returns false: the
  // application has no message loop of its own after the window.
  bool InitInstance();
  // Shutdown: the process's exit code.
  int ExitInstance();

  CLumora20Dlg* m_pMainWnd = nullptr;  // set while the main window runs
  // --background: the window starts hidden into the tray (StartInBackground),
  // and a second copy started so (the login's) ends without a word.
  bool m_background = false;

 private:
  LumoraBackends m_backends;
  // Held for the whole process: the kernel releases it when the process ends.
  plat::SingleInstanceLock m_instanceLock;
};
