// The settings file on disk: its place, splitting, field values, the line
// reader, and a writer that never leaves a torn or empty file.
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "platform/os_version.h"
#include "settings/settings_record.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

// The settings tests link with -Wl,--wrap=fsync: while set, a flush of a
// folder fails as a disk's I/O error would.
bool g_failFolderFsync = false;
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  struct stat st {};
  if (g_failFolderFsync && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return __real_fsync(fd);
}

namespace {
// The names in a folder, sorted.
std::vector<std::string> EntriesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

SettingsFields FieldsOf(const std::string& path) {
  auto fields = ReadSettingsFields(path);
  EXPECT_TRUE(fields.has_value());
  return fields.value_or(SettingsFields{});
}

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};
}  // namespace

TEST(SettingsPath, ConfigFolderFromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf"},
      {"relative/conf", "/home/u", "/home/u/.config"},  // a relative XDG_CONFIG_HOME is ignored
      {"", "/home/u", "/home/u/.config"},
      {nullptr, "/home/u", "/home/u/.config"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(GetPublicFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(SettingsPath, ByVersionIndexAndFolderState) {
  TempDir dir("lumora-settings");
  const std::string folder = dir.Path() + "/config";
  const std::string file = dir.Path() + "/plainfile";
  const std::string dangling = dir.Path() + "/dangling";
  const std::string linked = dir.Path() + "/linked";
  fs::create_directory(folder);
  WriteRaw(file, "x");
  fs::create_symlink(dir.Path() + "/nowhere", dangling);
  fs::create_directory_symlink(folder, linked);

  struct Case {
    int osIndex;
    std::string folder;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {0, folder, "LumoraData.bin"},  // old or unknown systems: the bare name,
      {3, "", "LumoraData.bin"},      // whatever exists on disk
      {4, folder, folder + "/LumoraData.bin"},
      {8, folder, folder + "/LumoraData.bin"},
      {8, linked, linked + "/LumoraData.bin"},  // a linked folder is a folder
      {8, dir.Path() + "/missing", std::nullopt},
      {8, file, std::nullopt},
      {8, dangling, std::nullopt},
      {8, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsPathFor(plat::IsVersion6OrLater(c.osIndex), c.folder), c.expected)
        << c.osIndex << " " << c.folder;
  }
}

TEST(SettingsFields, SplitDropsEmptyPieces) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V expected;
  };
  const Case cases[] = {
      {"255|0|0|50|3|1|0", V{"255", "0", "0", "50", "3", "1", "0"}},
      {"1||2", V{"1", "2"}},
      {"|5|", V{"5"}},
      {"", V{}},
      {"||", V{}},
      {"abc", V{"abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitFields(c.text, "|"), c.expected) << c.text;
}

TEST(SettingsFields, FieldValueReadsLikeAtolWithin32Bits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    std::string text;
    int32_t expected;
  };
  const Case cases[] = {
      {" 12", 12},
      {"12x", 12},
      {"x", 0},
      {"-3", -3},
      {"+7", 7},
      {"\t\n 5", 5},
      {"", 0},
      {"-", 0},
      {"- 3", 0},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"99999999999999999999999", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"-99999999999999999999999", kMin},
      {std::string("7\0"
                   "9",
                   3),
       7},  // any byte ends the digits
  };
  for (const Case& c : cases) EXPECT_EQ(FieldValue(c.text), c.expected) << c.text;
}

TEST(SettingsFile, ReadsOnlyTheFirstLine) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  const std::vector<std::string> seven = {"255", "0", "0", "50", "3", "1", "0"};
  struct Case {
    std::string bytes;
    std::vector<std::string> expected;
    std::size_t count;
  };
  const Case cases[] = {
      {"255|0|0|50|3|1|0", seven, 7},
      {"255|0|0|50|3|1|0\r\n", seven, 7},       // a line end added by hand
      {"255|0|0|50|3|1|0\n9|9|9|9", seven, 7},  // the second line is never read
      {"255|0|0|50|3|1|0\r\n1|2|3|4|5|6|7|8", seven, 7},
      {"", {}, 0},
      {"\n255|0", {}, 0},
      {"1|2\r3", {"1", "2\r3"}, 2},  // a lone carriage return is text
      {"127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50|99",
       {"127", "0", "0", "80", "2", "3", "0", "127", "0", "0", "0", "0", "255", "3", "1", "80",
        "50"},
       18},  // an 18th field only counts
  };
  for (const Case& c : cases) {
    WriteRaw(path, c.bytes);
    const SettingsFields fields = FieldsOf(path);
    EXPECT_EQ(fields.texts, c.expected) << c.bytes;
    EXPECT_EQ(fields.count, c.count) << c.bytes;
  }
}

TEST(SettingsFile, ReadFailuresAreReported) {
  TempDir dir("lumora-settings");
  SettingsIoError error = 0;
  EXPECT_FALSE(ReadSettingsFields(dir.Path() + "/missing", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(ReadSettingsFields(dir.Path(), &error));  // a folder of that name
  EXPECT_EQ(error, EISDIR);
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadSettingsFields(fifo, &error));  // returns at once, no hang
}

TEST(SettingsFile, HugeAndBinaryLinesAreReadWithoutHoldingThemTwice) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  // A million one-digit fields: the count is exact, only 17 texts are kept.
  std::string many;
  for (int i = 0; i < 1000000; ++i) many += "7|";
  WriteRaw(path, many);
  SettingsFields fields = FieldsOf(path);
  EXPECT_EQ(fields.count, 1000000u);
  EXPECT_EQ(fields.texts.size(), kFullRecordFields);
  // One field of 10 MB of blanks and a digit reads as that digit.
  WriteRaw(path, std::string(10 * 1024 * 1024, ' ') + "5|6");
  fields = FieldsOf(path);
  ASSERT_EQ(fields.count, 2u);
  EXPECT_EQ(FieldValue(fields.texts[0]), 5);
  // Every byte value.
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  WriteRaw(path, binary + binary);
  fields = FieldsOf(path);
  ASSERT_EQ(fields.count, 1u);  // bytes 0..9: the line feed is byte 10
  EXPECT_EQ(fields.texts[0].size(), 10u);
}

TEST(SettingsFile, WriteReplacesTheWholeFileWithOwnerOnlyAccess) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  WriteRaw(path, "127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50");
  ASSERT_EQ(WriteSettingsLine(path, "255|0|0|50|3|1|0"), 0);
  EXPECT_EQ(ReadRaw(path), "255|0|0|50|3|1|0");  // no line end, nothing of the longer old text
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::directory_iterator(dir.Path())->path().filename(),
            "LumoraData.bin");  // no temporary left
}

TEST(SettingsFile, SymlinkAtThePathIsReplacedNotFollowed) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  const std::string victim = dir.Path() + "/victim";
  WriteRaw(victim, "precious");
  fs::create_symlink(victim, path);
  ASSERT_EQ(WriteSettingsLine(path, "1|2|3"), 0);
  EXPECT_EQ(ReadRaw(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(ReadRaw(path), "1|2|3");
}

TEST(SettingsFile, FailedWritesAreReportedAndKeepTheOldFile) {
  TempDir dir("lumora-settings");
  const std::string old = "255|0|0|50|3|1|0";

  // A folder of that name.
  const std::string folderPath = dir.Path() + "/asfolder";
  fs::create_directory(folderPath);
  EXPECT_NE(WriteSettingsLine(folderPath, "1|2|3"), 0);
  EXPECT_TRUE(fs::is_directory(folderPath));

  // A missing folder.
  EXPECT_EQ(WriteSettingsLine(dir.Path() + "/missing/LumoraData.bin", "1"), ENOENT);

  // A full disk: the file-size limit makes the write fail as a full disk does.
  const std::string path = dir.Path() + "/LumoraData.bin";
  WriteRaw(path, old);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &small);
  const SettingsIoError error =
      WriteSettingsLine(path, "127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(ReadRaw(path), old);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 2u);  // the folder and the old file: the temporary is gone
}

TEST(SettingsFile, UnwritableFolderRefusesTheWrite) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  WriteRaw(path, "9");
  WriteRaw(dir.Path() + "/notafolder", "x");
  EXPECT_EQ(WriteSettingsLine(dir.Path() + "/notafolder/LumoraData.bin", "1"), ENOTDIR);
  // A folder the writer may not write to: root may write anywhere, so the
  // write is made by a child that gave up root (or by us, with the folder
  // made read-only).
  chmod(dir.Path().c_str(), 0555);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(100);
    _exit(WriteSettingsLine(path, "1"));
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(dir.Path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EACCES);
  EXPECT_EQ(ReadRaw(path), "9");
}

// A writer killed at any moment leaves the old record or the new one. The
// child writes two records in turn as fast as it can; the parent kills it
// with SIGKILL after a random time of up to two saves and reads the file.
TEST(SettingsFile, KilledWhileSavingLeavesOldOrNewRecord) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  const std::string a = "127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50";
  const std::string b = "255|0|0|50|3|1|0";
  // One save's duration here (the disk's flush dominates; sanitizers slow it).
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(WriteSettingsLine(path, a), 0);
  const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count() /
                      5;
  std::mt19937 random(20261216);
  std::uniform_int_distribution<long> delayUs(0, 2 * std::max<long>(saveUs, 50));
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 1000; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      (void)!write(ready[1], "r", 1);  // the delay starts when the saving does
      for (int i = 0;; ++i) WriteSettingsLine(path, (i % 2) ? a : b);
    }
    close(ready[1]);
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = ReadRaw(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": \"" << now << "\"";
    (now == a ? sawA : sawB)++;
    // A kill before the rename leaves that save's temporary, and only that
    // one: each save first removes what an earlier killed one left.
    ASSERT_LE(EntriesIn(dir.Path()).size(), 2u) << "round " << round;
  }
  // Both records were seen: the kills did land among the saves.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
  // The next start removes the last one: no stray file remains.
  RemoveStaleSettingsTemporaries(path);
  EXPECT_EQ(EntriesIn(dir.Path()), std::vector<std::string>{"LumoraData.bin"});
}

TEST(SettingsFile, StaleTemporariesAreRemovedAndNothingElse) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  for (const char* name : {"LumoraData.bin", "LumoraData.bin.a1B2c3", "LumoraData.bin.zzzzzz",
                           "LumoraData.bin.damaged", "LumoraData.bin.abc", "LumoraData.bin.ab-d12",
                           "LumoraDemoData.bin.a1B2c3", "other.a1B2c3"})
    WriteRaw(dir.Path() + "/" + name, "x");
  fs::create_directory(dir.Path() + "/LumoraData.bin.folder");  // not a file: kept
  EXPECT_EQ(RemoveStaleSettingsTemporaries(path), 2);
  EXPECT_EQ(
      EntriesIn(dir.Path()),
      (std::vector<std::string>{"LumoraData.bin", "LumoraData.bin.ab-d12", "LumoraData.bin.abc",
                                "LumoraData.bin.damaged", "LumoraData.bin.folder",
                                "LumoraDemoData.bin.a1B2c3", "other.a1B2c3"}));
  EXPECT_EQ(RemoveStaleSettingsTemporaries(dir.Path() + "/missing-folder/LumoraData.bin"), 0);
}

// A flush of the folder that fails (an I/O error of the disk) is reported:
// the new text is in place, but the caller must not count on it.
TEST(SettingsFile, FailedFolderFlushIsReported) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  g_failFolderFsync = true;
  const SettingsIoError error = WriteSettingsLine(path, "1|2|3");
  g_failFolderFsync = false;
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(ReadRaw(path), "1|2|3");
  EXPECT_EQ(WriteSettingsLine(path, "4|5|6"), 0);
}

TEST(SettingsFile, BoundedReadStopsAtTheBoundAndSaysTooLong) {
  TempDir dir("lumora-settings");
  const std::string path = dir.Path() + "/LumoraData.bin";
  const std::string record = "255|0|0|50|3|1|0";
  struct Case {
    std::string bytes;
    bool read;  // false: too long (EFBIG)
  };
  const Case cases[] = {
      {record, true},
      {std::string(kMaxSettingsLineBytes, '7'), true},
      {std::string(kMaxSettingsLineBytes + 1, '7'), false},
      {record + "\n" + std::string(4 * kMaxSettingsLineBytes, '7'), true},  // never read
      {std::string(4 * 1024 * 1024, '1'), false},
  };
  for (const Case& c : cases) {
    WriteRaw(path, c.bytes);
    SettingsIoError error = 0;
    const auto fields = ReadSettingsFields(path, &error, kMaxSettingsLineBytes);
    EXPECT_EQ(fields.has_value(), c.read) << c.bytes.size();
    EXPECT_EQ(error, c.read ? 0 : EFBIG) << c.bytes.size();
  }
  // Reading stops right after the bound: the rest of a huge line is never read.
  std::FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(ReadSettingsFieldsFrom(stream, kMaxSettingsLineBytes).has_value());
  EXPECT_LE(std::ftell(stream), static_cast<long>(kMaxSettingsLineBytes + 1));
  std::fclose(stream);
}

TEST(SettingsFolder, CreatedOwnerOnlyWithItsParents) {
  TempDir dir("lumora-settings");
  const std::string nested = dir.Path() + "/home/.config";
  ASSERT_EQ(CreateSettingsFolder(nested), 0);
  for (const std::string& f : {dir.Path() + "/home", nested}) {
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << f;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
  }
  EXPECT_EQ(CreateSettingsFolder(nested), 0);        // already there
  EXPECT_EQ(CreateSettingsFolder(nested + "/"), 0);  // a trailing slash
  WriteRaw(dir.Path() + "/file", "x");
  struct Case {
    std::string folder;
    int error;
  };
  fs::create_symlink(dir.Path() + "/nowhere", dir.Path() + "/dangling");
  const Case failures[] = {
      {dir.Path() + "/file", ENOTDIR},    {dir.Path() + "/file/sub", ENOTDIR},
      {dir.Path() + "/dangling", ENOENT}, {"", ENOENT},
      {"relative/folder", ENOENT},
  };
  for (const Case& c : failures) EXPECT_EQ(CreateSettingsFolder(c.folder), c.error) << c.folder;
}
