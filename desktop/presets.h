// Presets: named lightings the user saved (settings/presets_file.h), kept in
// one file beside the settings and applied through the window's one way in
// (WindowControl), so that applying one ends exactly as the user's clicks
// would. The tray, the title strip's menu, the preferences dialog and the
// scripting interface all use this one object.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "desktop/window_control.h"
#include "settings/presets_file.h"

// What an action on the presets did.
struct PresetAnswer {
  enum class Kind {
    kDone,         // done, or nothing to do (the preset already in effect)
    kRefused,      // the window refused: `refusal` says why
    kNotFound,     // no preset of that name
    kInvalidName,  // not a name (PresetNameFrom): empty, too long, a control character
    kExists,       // rename: the new name is another preset's
    kFull,         // save: kMaxPresets kept already
    kFailed,       // the file could not be written (`why`); nothing changed
  };
  Kind kind = Kind::kDone;
  Refusal refusal = Refusal::kNone;
  QString why;  // kFailed: what the write said
  bool Done() const { return kind == Kind::kDone; }
};

class Presets : public QObject {
  Q_OBJECT
 public:
  // Reads `configFolder`/`fileName` (kPresetsFileName when empty) now; a
  // damaged line is skipped and logged once. Empty `configFolder`: nothing
  // is read and every change fails (no place to keep it).
  Presets(WindowControl& window, std::string configFolder, std::string fileName = {});

  QStringList Names() const;  // in the order they were saved
  // The first preset whose lighting is the window's now, if any.
  std::optional<QString> InEffect() const;
  bool Contains(const QString& name) const;
  const std::string& Path() const { return m_path; }

  // Keeps the window's lighting under `name` (trimmed): a new name goes
  // last, an existing one keeps its place and takes the new lighting.
  PresetAnswer Save(const QString& name);
  // Makes the preset the window's lighting (WindowControl::Apply). Refused
  // where a click would be: no pad (kNotConnected), the lights held off,
  // Capture sound on unless the preset turns it off (kMusicHoldsMode), music
  // mode where there is none. The preset already in effect sends nothing.
  PresetAnswer Apply(const QString& name);
  PresetAnswer Delete(const QString& name);
  PresetAnswer Rename(const QString& from, const QString& to);

 signals:
  // The list changed: a name added, removed or renamed, or a lighting saved.
  void Changed();

 private:
  // The index of `name` (trimmed as a saved name is), or -1.
  int Find(const QString& name) const;
  // Writes `next` and keeps it, or keeps the old list and says why.
  PresetAnswer Keep(std::vector<Preset> next);

  WindowControl& m_window;
  std::string m_folder;
  std::string m_path;
  std::vector<Preset> m_presets;
};
