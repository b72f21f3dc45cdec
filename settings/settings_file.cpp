#include "settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// The folder part of a path ("." for a bare name), for the temporary file
// and the folder flush.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes all of `text` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends a finished piece to the fields: its text while fewer than 17 are
// kept, and always to the count.
void EndPiece(SettingsFields& fields, std::string& piece) {
  if (piece.empty()) return;  // empty pieces are no fields
  if (fields.texts.size() < kFullRecordFields) fields.texts.push_back(std::move(piece));
  ++fields.count;
  piece.clear();
}
}  // namespace

std::string GetPublicFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (IsAbsolute(config)) return config;
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return std::string(home) + "/.config";
  return {};
}

std::optional<std::string> SettingsPathFor(bool inUserFolder, const std::string& publicFolder,
                                           const char* fileName) {
  if (!inUserFolder) return std::string(fileName);
  struct stat st {};
  if (publicFolder.empty() || ::stat(publicFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return publicFolder + "/" + fileName;
}

int CreateSettingsFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return ENOENT;
  // Each component in turn from the root; existing ones are left as they are.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0) {
      const int e = errno;
      struct stat st {};
      if (e != EEXIST) return e;
      if (::stat(part.c_str(), &st) != 0) return errno;  // a dangling link: ENOENT
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    if (end == std::string::npos) return 0;
  }
}

int RemoveStaleSettingsTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  // mkstemp's six characters replace "XXXXXX": letters and digits.
  auto isTemporary = [&](const char* entry) {
    const std::string_view e(entry);
    if (e.size() != name.size() + 7 || e.substr(0, name.size()) != name || e[name.size()] != '.')
      return false;
    for (const char c : e.substr(name.size() + 1)) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        return false;
    }
    return true;
  };
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporary(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;  // only our own regular files
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int SetAsideDamagedSettings(const std::string& path) {
  // rename replaces an older copy at once: exactly one is kept.
  return ::rename(path.c_str(), (path + kDamagedSettingsSuffix).c_str()) == 0 ? 0 : errno;
}

SettingsIoError WriteSettingsLine(const std::string& path, std::string_view text) {
  const std::string folder = FolderOf(path);
  // What an earlier writer killed before its rename left behind.
  RemoveStaleSettingsTemporaries(path);
  std::string temp = path + ".XXXXXX";
  // mkstemp creates the file 0600, exclusively: no other file is opened.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // rename replaces a symbolic link at `path` itself, never its target, and
  // fails on a folder of that name.
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // The rename is on the disk only once the folder is: a failure here is
  // the caller's to know (the new text is in place but may not survive a
  // power loss).
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  if (::fsync(dirFd) != 0) error = errno;
  ::close(dirFd);
  return error;
}

std::optional<SettingsFields> ReadSettingsFieldsFrom(std::FILE* stream, std::size_t maxLineBytes) {
  SettingsFields fields;
  std::string piece;
  std::size_t lineBytes = 0;  // bytes of the line read so far, line end excluded
  // Reading stops at the first line feed; a carriage return is held back one
  // character, since right before the line feed it belongs to the line end.
  bool pendingCr = false;
  for (;;) {
    const int c = std::getc(stream);
    if (c == EOF) {
      if (std::ferror(stream)) return std::nullopt;
      break;
    }
    if (c == '\n') {
      pendingCr = false;  // the carriage return was part of the line end
      break;
    }
    if (maxLineBytes != kUnboundedSettingsLine && ++lineBytes > maxLineBytes) {
      errno = EFBIG;  // no record is this long: the rest is never read
      return std::nullopt;
    }
    if (pendingCr) {
      piece.push_back('\r');
      pendingCr = false;
    }
    if (c == '\r') {
      pendingCr = true;
    } else if (c == kFieldDelimiter) {
      EndPiece(fields, piece);
    } else if (fields.texts.size() < kFullRecordFields) {
      piece.push_back(static_cast<char>(c));
    } else if (piece.empty()) {
      // Past the 17th field only the count matters: one character marks a
      // piece as non-empty.
      piece.push_back(static_cast<char>(c));
    }
  }
  if (pendingCr) piece.push_back('\r');
  EndPiece(fields, piece);
  return fields;
}

std::optional<SettingsFields> ReadSettingsFields(const std::string& path, SettingsIoError* error,
                                                 std::size_t maxLineBytes) {
  auto fail = [&](int e) -> std::optional<SettingsFields> {
    if (error) *error = e;
    return std::nullopt;
  };
  // O_NONBLOCK: a FIFO planted at the path must not hang the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return fail(e);
  }
  std::FILE* stream = ::fdopen(fd, "r");
  if (!stream) {
    const int e = errno;
    ::close(fd);
    return fail(e);
  }
  errno = 0;
  auto fields = ReadSettingsFieldsFrom(stream, maxLineBytes);
  const int e = errno;
  std::fclose(stream);  // closed before the caller applies anything
  if (!fields) return fail(e ? e : EIO);
  if (error) *error = 0;
  return fields;
}

std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> result;
  if (delimiter.empty()) {
    if (!text.empty()) result.emplace_back(text);
    return result;
  }
  for (;;) {
    const std::size_t p = text.find(delimiter);
    if (p == std::string_view::npos) {
      if (!text.empty()) result.emplace_back(text);
      return result;
    }
    if (p > 0) result.emplace_back(text.substr(0, p));
    text.remove_prefix(p + 1);  // skips exactly one character
  }
}

int32_t FieldValue(std::string_view text) {
  std::size_t i = 0;
  // atol's blanks: space, tab, line feed, vertical tab, form feed, carriage return.
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulated as a magnitude, saturating just past the 32-bit range.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<int32_t>(-magnitude);  // -2^31 fits
  return magnitude >= kLimit ? std::numeric_limits<int32_t>::max()
                             : static_cast<int32_t>(magnitude);
}

std::string FormatSettingsRecord(std::span<const int32_t> fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text.push_back(kFieldDelimiter);
    text += std::to_string(fields[i]);
  }
  return text;
}
