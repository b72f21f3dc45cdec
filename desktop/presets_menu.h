// The "Presets" submenu of the tray's menu and of the title strip's
// right-click menu: one checkable item per preset (the one in effect
// checked; choosing one applies it), "Save current lighting as…" (asks a
// name, and before replacing a preset of that name) and "Delete preset" (one
// item per preset, asked before). Rebuilt each time it opens.
#pragma once
#include <QString>

class QMenu;
class QWidget;
class Presets;
struct PresetAnswer;

// With their keys ("&"): P opens the submenu, S and D choose in it.
inline constexpr const char* kPresetsMenuText = "&Presets";
inline constexpr const char* kSavePresetText = "&Save current lighting as…";
inline constexpr const char* kDeletePresetText = "&Delete preset";

// The small dialogs' look, in the drop-down menu's colours: RGB(20, 0, 0)
// ground, RGB(80, 0, 0) lines, white text, yellow for what is chosen or
// under the pointer. Set on each dialog this program opens for the presets
// and the preferences (the name asked, the questions, the preferences).
void StyleAsSkin(QWidget& dialog);
// Appends the submenu to `menu`; `parent` owns the dialogs it opens. Both
// must outlive `menu`'s use.
void AddPresetsMenu(QMenu& menu, Presets& presets, QWidget* parent);

// "Save current lighting as…": asks a name (offering the preset in effect),
// and before replacing a preset of that name; says why when not saved.
void SavePresetAs(Presets& presets, QWidget* parent);
// Shows why an action was not done (nothing when it was).
void TellPresetAnswer(QWidget* parent, const PresetAnswer& answer);

// What a person is told when an action on the presets was not done (empty
// when it was).
QString PresetAnswerText(const PresetAnswer& answer);
