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

// The longest first line the window's restore reads: a real record is at
// most 17 fields of 11 characters and 16 delimiters (203 bytes), so 64 KiB
// is far above any, and a longer line is no record but a damaged file,
// found without reading (or holding) more of it than this.
inline constexpr std::size_t kMaxSettingsLineBytes = 64 * 1024;
// No bound on the line (the reader's default).
inline constexpr std::size_t kUnboundedSettingsLine = 0;
// The suffix of the one copy of a damaged settings file that is kept aside.
inline constexpr const char* kDamagedSettingsSuffix = ".damaged";

// The full record has 17 fields; a reader never needs more than those, so the
// line reader keeps the texts of the first 17 and only counts the rest.
inline constexpr std::size_t kFullRecordFields = 17;

// The folder that holds the settings file on a current system: the user's
// configuration folder, $XDG_CONFIG_HOME when it is set to an absolute path,
// else $HOME/.config. Empty when neither is known (no usable HOME): an empty
// folder never names an existing folder, so there is then no settings path.
// It does not test whether the folder exists and never creates it.
std::string GetPublicFolder();

// The settings path. Systems that keep settings in the user's folder
// (`inUserFolder`: version index 4 and above) give `publicFolder` + "/" + the
// file name, or nothing when `publicFolder` is not an existing directory (a
// missing, dangling or non-folder path); older ones give the bare file name
// (resolved against the current directory). The caller asks the system's
// version: this layer knows no platform.
std::optional<std::string> SettingsPathFor(bool inUserFolder, const std::string& publicFolder,
                                           const char* fileName = kSettingsFileName);

// Creates `folder` and any missing parents, each new one readable and
// writable by its owner only (0700), as the XDG base-directory rule asks of
// a configuration folder that a file is to be written to. 0 when the folder
// exists afterwards, else the errno of the step that failed (ENOTDIR for a
// file in the way, ENOENT for a dangling symbolic link, EACCES, ...).
int CreateSettingsFolder(const std::string& folder);

// Removes what a writer killed between creating its temporary file and
// renaming it left behind: the regular files beside `path` named like its
// temporaries (the file name, a dot and six letters or digits). Only one
// program writes a settings file at a time (the one-copy rule), so none of
// these is in use. Returns how many were removed.
int RemoveStaleSettingsTemporaries(const std::string& path);

// Moves a damaged settings file aside to `path` + ".damaged", replacing an
// older one there (one is kept). 0 on success, else the errno.
int SetAsideDamagedSettings(const std::string& path);

// Result of a write or a read: 0 on success, else the errno of the step that
// failed (ENOENT, EACCES, EISDIR, ENOSPC, ...).
using SettingsIoError = int;

// Replaces the file at `path` with exactly `text` (no line end follows it).
// The new text goes to a temporary file in the same folder, is flushed to
// the disk, then renamed over the old file, and the folder is flushed too:
// a crash or a failure at any point leaves the old file or the new one,
// never a torn, empty or mixed one (a crash between the temporary's creation
// and the rename leaves the temporary, which the next write or start removes:
// RemoveStaleSettingsTemporaries). A symbolic link at `path` is replaced by
// a regular file (never followed to write elsewhere); the file is readable
// and writable by its owner only (0600). A failed flush of the folder is
// reported too: the new text is in place but may not survive a power loss.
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
// opened or read or is not a regular file, and (EFBIG) when `maxLineBytes`
// is not kUnboundedSettingsLine and the first line is longer: reading then
// stops after that many bytes.
std::optional<SettingsFields> ReadSettingsFields(const std::string& path,
                                                 SettingsIoError* error = nullptr,
                                                 std::size_t maxLineBytes = kUnboundedSettingsLine);
// The same for a stream already open at the line's start (the fuzzer's way
// in); nullopt with errno EFBIG for a line over the bound.
std::optional<SettingsFields> ReadSettingsFieldsFrom(
    std::FILE* stream, std::size_t maxLineBytes = kUnboundedSettingsLine);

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
