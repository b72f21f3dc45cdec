// The scripting command line as untrusted text: the input is split into
// arguments at line feeds and read as `lumora ARGS...`; each argument is also
// read by every value reader. Besides the sanitizers' checks: what a reader
// accepts lies in its documented range and reads back as it was written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/remote_command.h"
#include "app/remote_values.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void CheckValues(std::string_view a) {
  if (const auto mode = remote::ParseMode(a)) Check(remote::ModeName(*mode) == a);
  if (const auto mask = remote::ParseZones(a)) Check(remote::ZonesName(*mask) == a);
  if (const auto color = remote::ParseColor(a)) Check(remote::FormatColor(*color) == Lower(a));
  if (const auto n = remote::ParseNumber(a, remote::kMaxInterval)) {
    Check(*n <= remote::kMaxInterval);
    Check(std::to_string(*n) == a || a.front() == '0');  // only leading zeros may differ
  }
  if (const auto name = remote::PropertyName(a)) Check(Lower(*name) == Lower(a));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& a : args) CheckValues(a);

  const remote::ParsedCommand c = remote::ParseCommand(args);
  if (!c.error.empty() || c.help) return 0;
  Check(remote::IsCommandWord(args[0]));
  if (c.kind == remote::CommandKind::kSet) {
    const remote::SetOptions& s = c.set;
    Check(s.zones || s.mode || s.color || s.brightness || s.interval || s.lights || s.music);
    if (s.zones) Check(*s.zones >= 1 && *s.zones <= 3);
    if (s.mode) Check(*s.mode >= 0 && *s.mode <= 5);
    if (s.brightness) Check(*s.brightness <= remote::kMaxBrightness);
    if (s.interval) Check(*s.interval <= remote::kMaxInterval);
  }
  for (const std::string& p : c.properties) Check(remote::PropertyName(p).has_value());
  return 0;
}
