// "Preferences…": one small dialog with the preferences (lights off while
// locked, while asleep, start at login) and the presets (apply, rename,
// delete, save the lighting now), in the drop-down menu's colours (dark red
// ground, white text). Reached from the tray's menu and the title strip's
// right-click menu. Changes take effect at once; the dialog only shows them.
#pragma once
#include <QDialog>

class NightWatch;
class Presets;
class QCheckBox;
class QListWidget;

inline constexpr const char* kPreferencesMenuText = "Pr&eferences…";

class PreferencesDialog : public QDialog {
 public:
  // `night` and `presets` must outlive the dialog.
  PreferencesDialog(NightWatch& night, Presets& presets, QWidget* parent);

  QCheckBox* m_locked = nullptr;
  QCheckBox* m_asleep = nullptr;
  QCheckBox* m_login = nullptr;
  QCheckBox* m_openRgb = nullptr;
  QListWidget* m_list = nullptr;  // the presets' names, the one in effect bold

  // The check boxes and the list as the services have them now.
  void Refill();

 private:
  QString Selected() const;  // the chosen preset's name, or empty

  NightWatch& m_night;
  Presets& m_presets;
};
