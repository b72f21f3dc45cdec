// Hand-over of a mouse event to the widget under the pointer, as the
// platform delivers it while nobody holds the capture.
#pragma once

class QMouseEvent;
class QWidget;

// Delivers `event` (received by `receiver`) to the widget under its pointer in
// the receiver's top-level window, as the platform does for a mouse event
// while nobody holds the capture: a skinned control gets it through its hooks,
// any other widget (or a disabled control, whose event goes on to its parent)
// as a mouse event. Returns false (and does nothing) when the widget under the
// pointer is `receiver` itself or there is none.
bool DeliverToWidgetUnderPointer(QWidget* receiver, QMouseEvent* event);
