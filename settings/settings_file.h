// The settings file: one line of decimal numbers separated by "|", with no
// header, no checksum and no line end, in the user's configuration folder
// (or, on a system whose version index does not know it, the bare file name
// in the current directory). Where it lives, how a record is formatted,
// written and read back into field texts, and what number a field text is.
// Plain C++: no Qt, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kSettingsFileName = "LumoraData.bin";
inline constexpr char kFieldDelimiter = '|';

// The full record has 17 fields; a reader never needs more than those, so the
// line reader keeps the texts of the first 17 and only counts the rest.
inline constexpr std::size_t kFullRecordFields = 17;

// The folder that holds the settings file on a current system: the user's
// configuration folder, $XDG_CONFIG_HOME when it is set to an absolute path,
// else $HOME/.config. Empty when neither is known (no usable HOME): an empty
// folder never names an existing folder, so there is then no settings path.
// It does not test whether the folder exists and never creates it.
std::string GetPublicFolder();

// The settings path for an OS-version index: 0..3 give the bare file name
// (resolved against the current directory); 4 and above give
// `publicFolder` + "/" + the file name, or nothing when `publicFolder` is not
// an existing directory (a missing, dangling or non-folder path).
std::optional<std::string> SettingsPathFor(int osIndex, const std::string& publicFolder);

// Result of a write or a read: 0 on success, else the errno of the step that
// failed (ENOENT, EACCES, EISDIR, ENOSPC, ...).
using SettingsIoError = int;

// Replaces the file at `path` with exactly `text` (no line end follows it).
// The new text goes to a temporary file in the same folder, is flushed to
// the disk, then renamed over the old file, and the folder is flushed too:
// a crash or a failure at any point leaves the old file or the new one,
// never a torn, empty or mixed one. A symbolic link at `path` is replaced by
// a regular file (never followed to write elsewhere); the file is readable
// and writable by its owner only (0600).
SettingsIoError WriteSettingsLine(const std::string& path, std::string_view text);

// The fields of a record's first line: the texts of the first 17 non-empty
// pieces between "|" characters, and how many non-empty pieces the line has
// in all (which decides how the record is read).
struct SettingsFields {
  std::vector<std::string> texts;  // at most kFullRecordFields
  std::size_t count = 0;           // every field of the line, also those past the 17th
};

// Opens the existing regular file at `path`, reads its first line (up to the
// first line feed, or the end of the file; a carriage return right before
// the line feed is part of the line end, as a hand-edited file may have it)
// and splits it at "|" as SplitFields does. Everything after the first line
// is never read. Holds no more than the first line's text in memory.
// nullopt (with the errno in `error` when given) when the file cannot be
// opened or read or is not a regular file.
std::optional<SettingsFields> ReadSettingsFields(const std::string& path,
                                                 SettingsIoError* error = nullptr);
// The same for a stream already open at the line's start (the fuzzer's way in).
std::optional<SettingsFields> ReadSettingsFieldsFrom(std::FILE* stream);

// Splits `text` at every occurrence of `delimiter`, dropping empty pieces:
// "1||2" gives 1 and 2, "|5|" gives 5, "" and "||" give nothing.
std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiter);

// The number a field text holds, as the C library's atol reads it: leading
// blanks skipped, an optional sign, decimal digits up to the first other
// character; no digits give 0; values beyond the 32-bit range give the
// nearest limit. Defined for any bytes.
int32_t FieldValue(std::string_view text);

// The numbers written with "%d" and joined with "|".
std::string FormatSettingsRecord(std::span<const int32_t> fields);
