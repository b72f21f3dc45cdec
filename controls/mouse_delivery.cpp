#include "controls/mouse_delivery.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

bool DeliverToWidgetUnderPointer(QWidget* receiver, QMouseEvent* event) {
  QWidget* top = receiver->window();
  const QPoint inTop = receiver->mapTo(top, event->position().toPoint());
  QWidget* target = top->childAt(inTop);
  if (!target && top->rect().contains(inTop)) target = top;
  // A disabled widget's mouse input goes to its parent.
  while (target && !target->isEnabled() && target != top) target = target->parentWidget();
  if (!target || target == receiver) return false;
  // One hand-over at a time: a widget that passes the copy on again must not
  // bounce it back and forth.
  static bool delivering = false;
  if (delivering) return false;
  delivering = true;
  const QPointF local = target->mapFrom(top, QPointF(inTop));
  QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(),
                   event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  QApplication::sendEvent(target, &copy);
  delivering = false;
  return true;
}
