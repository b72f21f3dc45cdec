// The settings file as untrusted text: the line reader, the field values and
// what a record restores. Besides the sanitizers' checks, the reader is
// compared with a plain reference: the first line (a carriage return right
// before the line feed dropped) split with SplitFields, and FieldValue with
// the C library's strtoll clamped to 32 bits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "settings/settings_file.h"
#include "settings/settings_record.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

int32_t ReferenceValue(const std::string& text) {
  const std::string z(text.c_str());  // strtoll stops at a NUL as FieldValue stops at any non-digit
  const long long v = std::strtoll(z.c_str(), nullptr, 10);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // fmemopen needs a buffer of at least one byte; the stream only sees `size`.
  std::string buffer = bytes + '\0';
  std::FILE* stream = fmemopen(buffer.data(), size > 0 ? size : 1, "r");
  if (!stream) return 0;
  if (size == 0) std::fgetc(stream);  // at the end: an empty file
  const std::optional<SettingsFields> fields = ReadSettingsFieldsFrom(stream);
  std::fclose(stream);
  Check(fields.has_value());

  std::string line = bytes.substr(0, bytes.find('\n'));
  if (bytes.find('\n') != std::string::npos && !line.empty() && line.back() == '\r')
    line.pop_back();
  const std::vector<std::string> reference = SplitFields(line, "|");
  Check(fields->count == reference.size());
  Check(fields->texts.size() == std::min(reference.size(), kFullRecordFields));
  for (std::size_t i = 0; i < fields->texts.size(); ++i) {
    Check(fields->texts[i] == reference[i]);
    Check(FieldValue(fields->texts[i]) == ReferenceValue(fields->texts[i]));
  }

  const RestoredSettings r = ReadSettingsRecord(*fields);
  const std::size_t n = fields->count;
  // A record is whole exactly for 7, 13 and 17 or more fields.
  Check(r.complete == (n == 7 || n == 13 || n >= 17));
  if (r.complete) Check(r.leftColor[2] && r.rightColor[2] && r.rightInterval && r.captureSound);
  return 0;
}
