/*
 * Gives every skinned control an accessible interface picked by its concrete type, and tells
 * assistive technology when what a control shows has changed. SkinFactory, installed once through
 * InstallSkinAccessibility, maps each SkinControl to one of the adapter classes below. These read
 * the control's public fields (m_on, m_pressed, m_value, m_enabled, m_hoverRow) at every query
 * rather than keeping copies, so they never go stale. Actions go through the controls' keyboard
 * paths (ClickByKeyboard, MoveToByKeyboard, ChooseRow), so the window hears them as user input.
 * AnnounceSkinControlChange picks the kind of event with the same type tests.
 */
#include "controls/skin_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <array>

#include "controls/ColorPicker.h"
#include "controls/LED.h"
#include "controls/MyButton2.h"
#include "controls/MyFileMenu.h"
#include "controls/MySlider3.h"
#include "controls/MyState.h"
#include "controls/PressButton.h"
#include "controls/ToggleSwitch.h"
#include "lighting/color_name.h"

namespace {

// Splits a packed colour into channels, e.g. 0x00FF8040 gives red 64, green 128, blue 255.
Rgb UnpackColor(LPARAM_T packed) {
  // COLORREF layout: red in the lowest byte, then green, then blue.
  return Rgb{static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
             static_cast<int>((packed >> 16) & 0xFF)};
}

// ---- Buttons and switches -----------------------------------------------------

// A mode button or the menu button (push buttons, pressed or not), the lights
// toggle (a toggle button, checked while the lights are on) or a switch (a
// check box, checked while on). Their press action takes the keyboard's road,
// which is the mouse's click.
class ButtonAccessible : public QAccessibleWidget {
 public:
  ButtonAccessible(SkinControl* control, QAccessible::Role role, bool checkable)
      : QAccessibleWidget(control, role), m_checkable(checkable) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Checkable controls report checkable and checked; the others report only pressed, so no
    // control carries both kinds of state.
    if (m_checkable) {
      s.checkable = true;
      s.checked = Checked();
    } else {
      s.pressed = Pressed();
    }
    return s;
  }

  QStringList actionNames() const override {
    // The control's own action comes first: "toggle" for checkable controls, "press" for the rest,
    // followed by the base widget's actions.
    return QStringList{m_checkable ? toggleAction() : pressAction()} +
           QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      // A disabled control swallows the action without acting, and the base never sees it.
      // ClickByKeyboard sends a left press and then a release at the control's centre, so the
      // control reacts as it does to a click.
      if (widget()->isEnabled()) static_cast<SkinControl*>(widget())->ClickByKeyboard();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction() || name == toggleAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  bool Checked() const {
    // Only the lights toggle and the switches can be checked, and only while m_on is exactly 1;
    // any other value reads as unchecked.
    if (auto* power = dynamic_cast<const MyButton2*>(widget())) return power->m_on == 1;
    if (auto* toggle = dynamic_cast<const ToggleSwitch*>(widget())) return toggle->m_on == 1;
    return false;
  }
  bool Pressed() const {
    // Controls that are not a PressButton always report not pressed.
    if (auto* button = dynamic_cast<const PressButton*>(widget())) return button->m_pressed == 1;
    return false;
  }

  const bool m_checkable;
};

// ---- Sliders ----------------------------------------------------------------------

// A slider's position as a value from 0 to its maximum. Setting it takes the
// keyboard's road (the window hears it as from a drag). Unavailable while its
// own flag is clear (the Interval slider in modes without speed).
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SliderAccessible(MySlider3* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only the value interface is added here; every other kind is left to the base.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(Slider()->m_value);
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The slider's own m_enabled flag is separate from the widget's enabled state, so a slider
    // that accepts input can still report itself disabled.
    if (Slider()->m_enabled != 1) s.disabled = true;
    return s;
  }

  QVariant currentValue() const override { return Slider()->m_value; }
  void setCurrentValue(const QVariant& value) override {
    // Ignored while the widget is disabled. QVariant::toInt yields 0 for a value that is not
    // numeric.
    if (widget()->isEnabled()) Slider()->MoveToByKeyboard(value.toInt());
  }
  // The range is 0 to m_max in steps of 1, the same units as m_value.
  QVariant maximumValue() const override { return Slider()->m_max; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  MySlider3* Slider() const { return static_cast<MySlider3*>(widget()); }
};

// ---- Colour wheel -----------------------------------------------------------------

// The wheel's colour in words and hex ("Pale blue, #8080FF"), as its value
// and its description.
class WheelAccessible : public QAccessibleWidget {
 public:
  explicit WheelAccessible(ColorPicker* wheel)
      : QAccessibleWidget(wheel, QAccessible::ColorChooser) {}

  QString text(QAccessible::Text t) const override {
    // Value and description carry the same text, so the DescriptionChanged event sent for the
    // wheel matches what a reader then fetches.
    if (t == QAccessible::Value || t == QAccessible::Description) {
      const auto* wheel = static_cast<const ColorPicker*>(widget());
      return QString::fromStdString(SpokenColor(UnpackColor(wheel->PackedColor())));
    }
    return QAccessibleWidget::text(t);
  }
};

// ---- Drop-down menu ---------------------------------------------------------------

class MenuAccessible;

// One row of the drop-down menu: a menu item, selected and focused while
// highlighted; its press action chooses it as a release on it does.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // `row` counts from 1 to kRows, in the same numbering as the menu's m_hoverRow and ChooseRow.
  MenuItemAccessible(MyFileMenu* menu, QAccessibleInterface* parent, int row)
      : m_menu(menu), m_parent(parent), m_row(row) {}

  // m_menu is a QPointer, which becomes null once the menu is destroyed, so the row reports itself
  // invalid from then on.
  bool isValid() const override { return m_menu != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_parent->window(); }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return m_parent; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? MyFileMenu::ItemText(m_row) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!m_menu) return {};
    const int h = m_menu->height();
    // The rows split the menu's height evenly: with a height of 90 and three rows, row 2 starts at
    // y 30 and is 30 high.
    const QRect row(0, (m_row - 1) * h / MyFileMenu::kRows, m_menu->width(), h / MyFileMenu::kRows);
    // Accessible rectangles are in screen coordinates, hence the mapping to global.
    return QRect(m_menu->mapToGlobal(row.topLeft()), row.size());
  }
  QAccessible::Role role() const override { return QAccessible::MenuItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    // Rows of a hidden or destroyed menu report invisible.
    if (!m_menu || !m_menu->isVisible()) s.invisible = true;
    s.focusable = true;
    s.selectable = true;
    // The highlighted row is selected, and it is focused only while the menu itself holds the
    // keyboard focus.
    if (m_menu && m_menu->m_hoverRow == m_row) {
      s.selected = true;
      s.focused = m_menu->hasFocus();
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // A row offers the action interface only; every other interface type gives nullptr.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Does nothing once the menu is gone.
    if (name == pressAction() && m_menu) m_menu->ChooseRow(m_row);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<MyFileMenu> m_menu;
  QAccessibleInterface* m_parent;
  const int m_row;
};

// The drop-down: a popup menu of its three rows.
class MenuAccessible : public QAccessibleWidget {
 public:
  explicit MenuAccessible(MyFileMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {
    for (int i = 0; i < MyFileMenu::kRows; ++i) {
      // Row interfaces are made once per menu interface, rows 1..kRows at indices 0..kRows-1.
      // Registering them gives each an id, which the destructor uses to delete them.
      m_items[i] = new MenuItemAccessible(menu, this, i + 1);
      m_ids[i] = QAccessible::registerAccessibleInterface(m_items[i]);  // owned by Qt's cache
    }
  }
  ~MenuAccessible() override {
    for (QAccessible::Id id : m_ids) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return MyFileMenu::kRows; }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < MyFileMenu::kRows ? m_items[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < MyFileMenu::kRows; ++i)
      if (m_items[i] == child) return i;
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    // There is no focused child unless the menu has focus and m_hoverRow lies in 1..kRows; any
    // other value, such as 0, gives nullptr.
    const int row = static_cast<const MyFileMenu*>(widget())->m_hoverRow;
    return widget()->hasFocus() && row >= 1 && row <= MyFileMenu::kRows ? m_items[row - 1]
                                                                        : nullptr;
  }

 private:
  std::array<MenuItemAccessible*, MyFileMenu::kRows> m_items{};
  std::array<QAccessible::Id, MyFileMenu::kRows> m_ids{};
};

// ---- Passive controls --------------------------------------------------------------

// The lamp: static text whose name says whether the pad is connected; its
// description (set by the window) carries the firmware version.
class LampAccessible : public QAccessibleWidget {
 public:
  explicit LampAccessible(MyState* lamp) : QAccessibleWidget(lamp, QAccessible::StaticText) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name || t == QAccessible::Value) {
      const auto* lamp = static_cast<const MyState*>(widget());
      const QString name = widget()->accessibleName();
      // The accessible name set by the window is followed by the state: a name "Pad" with m_on ==
      // 1 reads "Pad connected". An empty name leaves the state alone.
      const QString state =
          lamp->m_on == 1 ? QStringLiteral("connected") : QStringLiteral("not connected");
      return name.isEmpty() ? state : name + QLatin1Char(' ') + state;
    }
    return QAccessibleWidget::text(t);
  }
};

// ---- The factory --------------------------------------------------------------------

QAccessibleInterface* SkinFactory(const QString&, QObject* object) {
  // Objects that are not skinned get nullptr, so Qt falls back to its own interfaces. The tests
  // run in order and the first match wins.
  auto* control = dynamic_cast<SkinControl*>(object);
  if (!control) return nullptr;
  if (dynamic_cast<MyButton1*>(control))
    return new ButtonAccessible(control, QAccessible::PushButton, false);
  if (dynamic_cast<MyButton3*>(control))
    return new ButtonAccessible(control, QAccessible::ButtonMenu, false);
  if (dynamic_cast<MyButton2*>(control))
    return new ButtonAccessible(control, QAccessible::PushButton, true);
  if (dynamic_cast<ToggleSwitch*>(control))
    return new ButtonAccessible(control, QAccessible::CheckBox, true);
  if (auto* slider = dynamic_cast<MySlider3*>(control)) return new SliderAccessible(slider);
  if (auto* wheel = dynamic_cast<ColorPicker*>(control)) return new WheelAccessible(wheel);
  if (auto* menu = dynamic_cast<MyFileMenu*>(control)) return new MenuAccessible(menu);
  if (auto* lamp = dynamic_cast<MyState*>(control)) return new LampAccessible(lamp);
  if (dynamic_cast<LED*>(control)) return new QAccessibleWidget(control, QAccessible::Graphic);
  // A skinned control of any other type gets a generic client interface.
  return new QAccessibleWidget(control, QAccessible::Client);
}

}  // namespace

void InstallSkinAccessibility() {
  // The function-local static runs the installation once per process. The calls from every later
  // control constructor do nothing.
  static const bool installed = [] {
    QAccessible::installFactory(SkinFactory);
    return true;
  }();
  (void)installed;
}

void AnnounceSkinControlChange(SkinControl* control) {
  // Returns without work when no assistive technology is listening.
  if (!QAccessible::isActive()) return;
  if (auto* slider = dynamic_cast<MySlider3*>(control)) {
    QAccessibleValueChangeEvent value(control, slider->m_value);
    QAccessible::updateAccessibility(&value);
    QAccessible::State changed;
    // The disabled bit is marked as changed on every announcement, so listeners re-read the
    // slider's state whether or not the flag actually flipped.
    changed.disabled = true;  // the slider's own flag may have changed
    QAccessibleStateChangeEvent state(control, changed);
    QAccessible::updateAccessibility(&state);
  } else if (dynamic_cast<ColorPicker*>(control)) {
    QAccessibleEvent description(control, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
  } else if (auto* menu = dynamic_cast<MyFileMenu*>(control)) {
    // Asking for the interface creates it through the factory if it does not exist yet. The focus
    // event goes to the highlighted row, the child at index row - 1.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
    const int row = menu->m_hoverRow;
    if (iface && menu->isVisible() && row >= 1 && row <= MyFileMenu::kRows) {
      QAccessibleEvent focus(iface->child(row - 1), QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  } else if (dynamic_cast<MyState*>(control)) {
    QAccessibleEvent name(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
  } else if (dynamic_cast<LED*>(control)) {
    // Its colours change many times a second: nothing is announced.
  } else {
    // Pressed and checked are both marked as possibly changed, so listeners re-read whichever of
    // them the control reports.
    QAccessible::State changed;
    changed.pressed = true;
    changed.checked = true;
    QAccessibleStateChangeEvent state(control, changed);
    QAccessible::updateAccessibility(&state);
  }
}
