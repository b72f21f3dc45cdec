// The presets file as untrusted text: the reader never crashes, reads the
// same from a stream as from memory, keeps at most kMaxPresets with valid,
// distinct names, and what it reads formats and reads back to itself with
// nothing ignored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/presets_file.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const PresetsRead read = ParsePresets(bytes);
  Check(read.presets.size() <= kMaxPresets);
  for (std::size_t i = 0; i < read.presets.size(); ++i) {
    Check(PresetNameFrom(read.presets[i].name) == read.presets[i].name);
    for (std::size_t j = 0; j < i; ++j) Check(read.presets[j].name != read.presets[i].name);
  }
  std::string buffer = bytes + '\0';
  std::FILE* stream = fmemopen(buffer.data(), size > 0 ? size : 1, "r");
  if (!stream) return 0;
  if (size == 0) std::fgetc(stream);
  const PresetsRead streamed = ReadPresetsFrom(stream);
  std::fclose(stream);
  Check(streamed.presets == read.presets);
  Check(streamed.ignored == read.ignored);
  const PresetsRead again = ParsePresets(FormatPresets(read.presets));
  Check(again.presets == read.presets && again.ignored.empty());
  // The name rule alone, on the same bytes.
  if (const std::optional<std::string> name = PresetNameFrom(bytes)) {
    Check(PresetNameFrom(*name) == *name);
  }
  return 0;
}
