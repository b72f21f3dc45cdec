// The preferences file as untrusted text: the reader never crashes, reads
// the same from a stream as from memory, and what it reads formats and reads
// back to itself with nothing ignored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/preferences_file.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const PreferencesRead read = ParsePreferences(bytes);
  std::string buffer = bytes + '\0';
  std::FILE* stream = fmemopen(buffer.data(), size > 0 ? size : 1, "r");
  if (!stream) return 0;
  if (size == 0) std::fgetc(stream);
  const PreferencesRead streamed = ReadPreferencesFrom(stream);
  std::fclose(stream);
  Check(streamed.preferences == read.preferences);
  Check(streamed.ignored == read.ignored);
  const PreferencesRead again = ParsePreferences(FormatPreferences(read.preferences));
  Check(again.preferences == read.preferences && again.ignored.empty());
  return 0;
}
