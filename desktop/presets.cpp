/*
 * Keeps the list of named lightings in memory and in one file. The constructor reads the file, and
 * Find locates a name after the same normalizing that is used when saving. Each change builds a
 * copy of the list and hands it to Keep, which writes the copy before adopting it and then emits
 * Changed. Apply checks the window's state in the order a click would meet it, then hands the
 * lighting to WindowControl::Apply.
 */
#include "desktop/presets.h"

#include <cerrno>
#include <cstring>

#include "platform/qt/log_categories.h"

namespace {
std::optional<std::string> NameOf(const QString& typed) {
  return PresetNameFrom(typed.toStdString());
}
// Builds an answer of the given kind; `why` is left at kNone except where a kRefused answer passes
// the window's reason.
PresetAnswer Answer(PresetAnswer::Kind kind, Refusal why = Refusal::kNone) {
  PresetAnswer answer;
  answer.kind = kind;
  answer.refusal = why;
  return answer;
}
}  // namespace

Presets::Presets(WindowControl& window, std::string configFolder, std::string fileName)
    : m_window(window), m_folder(std::move(configFolder)) {
  if (m_folder.empty()) return;
  // With an empty folder m_path stays empty, which Keep later treats as having nowhere to write.
  m_path = m_folder + "/" + (fileName.empty() ? std::string(kPresetsFileName) : fileName);
  PresetsRead read = ReadPresetsFile(m_path);
  m_presets = std::move(read.presets);
  if (!read.ignored.empty()) {
    std::string what;
    // The skipped notes go out as one warning, joined by "; ": notes a and b give "a; b".
    for (const std::string& note : read.ignored) what += (what.empty() ? "" : "; ") + note;
    qCWarning(lcSettings, "the presets file %s: skipped %s", m_path.c_str(), what.c_str());
  }
}

QStringList Presets::Names() const {
  QStringList names;
  for (const Preset& p : m_presets) names << QString::fromStdString(p.name);
  return names;
}

std::optional<QString> Presets::InEffect() const {
  const Lighting now = m_window.CurrentLighting();
  for (const Preset& p : m_presets) {
    if (p.lighting == now) return QString::fromStdString(p.name);
  }
  return std::nullopt;
}

bool Presets::Contains(const QString& name) const { return Find(name) >= 0; }

int Presets::Find(const QString& name) const {
  const std::optional<std::string> wanted = NameOf(name);
  if (!wanted) return -1;
  for (std::size_t i = 0; i < m_presets.size(); ++i) {
    if (m_presets[i].name == *wanted) return static_cast<int>(i);
  }
  return -1;
}

PresetAnswer Presets::Keep(std::vector<Preset> next) {
  PresetAnswer answer;
  // The file is written first and the list is adopted only on success, so after a failure memory
  // still matches the file and Changed is not emitted.
  int error = m_path.empty() ? ENOENT : CreateSettingsFolder(m_folder);
  if (error == 0) error = WritePresetsFile(m_path, next);
  if (error != 0) {
    answer.kind = PresetAnswer::Kind::kFailed;
    answer.why = m_path.empty() ? QStringLiteral("the presets are not kept in this run")
                                : QStringLiteral("%1 could not be written: %2")
                                      .arg(QString::fromStdString(m_path),
                                           QString::fromLocal8Bit(std::strerror(error)));
    qCWarning(lcSettings, "%s", qUtf8Printable(answer.why));
    return answer;
  }
  m_presets = std::move(next);
  emit Changed();
  return answer;
}

PresetAnswer Presets::Save(const QString& typed) {
  const std::optional<std::string> name = NameOf(typed);
  if (!name) return Answer(PresetAnswer::Kind::kInvalidName);
  std::vector<Preset> next = m_presets;
  const Lighting now = m_window.CurrentLighting();
  // Find normalizes the typed text itself, so " Evening " replaces "Evening"; a full list never
  // refuses a replacement, only a new name.
  if (const int at = Find(typed); at >= 0) {
    next[static_cast<std::size_t>(at)].lighting = now;
  } else if (next.size() >= kMaxPresets) {
    return Answer(PresetAnswer::Kind::kFull);
  } else {
    next.push_back({*name, now});
  }
  return Keep(std::move(next));
}

PresetAnswer Presets::Apply(const QString& name) {
  const int at = Find(name);
  if (at < 0) return Answer(PresetAnswer::Kind::kNotFound);
  const Lighting& preset = m_presets[static_cast<std::size_t>(at)].lighting;
  const auto refused = [](Refusal why) { return Answer(PresetAnswer::Kind::kRefused, why); };
  // The window's controls are disabled without a pad, whatever the preset.
  if (!m_window.Status().connected) return refused(Refusal::kNotConnected);
  const Lighting now = m_window.CurrentLighting();
  // While the pad follows the sound, the mode buttons do nothing: only a
  // preset that switches Capture sound off may change the lighting.
  if (now.captureSound && preset.captureSound) return refused(Refusal::kMusicHoldsMode);
  // An equal lighting returns kDone without calling the window; this check comes after the
  // refusals above, so a disconnected pad is still reported.
  if (now == preset) return {};  // already in effect: nothing to send
  if (const Refusal why = m_window.Apply(preset); why != Refusal::kNone) return refused(why);
  return {};
}

PresetAnswer Presets::Delete(const QString& name) {
  const int at = Find(name);
  if (at < 0) return Answer(PresetAnswer::Kind::kNotFound);
  std::vector<Preset> next = m_presets;
  next.erase(next.begin() + at);
  return Keep(std::move(next));
}

PresetAnswer Presets::Rename(const QString& from, const QString& to) {
  const int at = Find(from);
  if (at < 0) return Answer(PresetAnswer::Kind::kNotFound);
  const std::optional<std::string> name = NameOf(to);
  if (!name) return Answer(PresetAnswer::Kind::kInvalidName);
  const int other = Find(to);
  // Only another preset counts as a clash: renaming to a name that finds the same index, such as
  // the same name with spaces around it, goes through and rewrites the file.
  if (other >= 0 && other != at) return Answer(PresetAnswer::Kind::kExists);
  std::vector<Preset> next = m_presets;
  next[static_cast<std::size_t>(at)].name = *name;
  return Keep(std::move(next));
}
