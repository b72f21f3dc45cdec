// What differs between desktop sessions: whether the program may place its
// own window (X11) or must ask the compositor (Wayland), and where the
// program's installed helpers live.
#pragma once
#include <QString>

class QWidget;

// True where a client cannot move its own top-level window (Wayland): a
// drag must then be handed to the compositor (QWindow::startSystemMove).
bool CompositorPlacesWindows();

// Asks the compositor to move `window` with the pointer, as a drag of a
// title bar does; false when it cannot (no pointer press to start from, or
// the platform does not offer it).
bool StartCompositorMove(QWidget* window);

// The firmware upgrade helper: ISP/ISP in the package's own libexec folder,
// found from the folder of the running program (never the current
// directory, which may be anyone's). The relative way from the program's
// folder to the helper's is fixed at configure time.
QString UpgradeProgramPath();
