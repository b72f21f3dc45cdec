// What the window restores at start and saves at a close request, through the
// real window on the simulated pad, with a private settings folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "temp_dir.h"
#include "window_harness.h"

namespace {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int PressedMode(const CLumora20Dlg& d) {
  for (int i = 0; i < 5; ++i) {
    if (d.m_modeButtons[i].m_pressed) return i + 1;
  }
  return 0;
}

// A window started on a settings folder that holds `record` (no file when
// nullopt), on a system with the given version index; the pad is unplugged,
// so nothing but the restore changes the window.
struct Restored {
  explicit Restored(std::optional<std::string> record, int osIndex = 8)
      : dir("lumora-settings-window") {
    if (record) WriteFile(Path(), *record);
    // Old systems keep the file under its bare name in the current folder.
    const std::string before = QDir::currentPath().toStdString();
    if (chdir(dir.Path().c_str()) != 0) std::abort();
    w = std::make_unique<WindowHarness>(WindowHarness::Options{
        .padPlugged = false, .settingsFolder = dir.Path(), .osIndex = osIndex});
    if (chdir(before.c_str()) != 0) std::abort();
  }
  std::string Path() const { return dir.Path() + "/LumoraData.bin"; }
  CLumora20Dlg& d() { return *w->window; }

  TempDir dir;
  std::unique_ptr<WindowHarness> w;
};
}  // namespace

TEST(SettingsRestore, FirstRunCreatesTheDefaultFileAndSendsNothing) {
  TempDir dir("lumora-settings-window");
  WindowHarness w({.padPlugged = true, .settingsFolder = dir.Path()});
  CLumora20Dlg& d = *w.window;
  EXPECT_EQ(ReadFile(dir.Path() + "/LumoraData.bin"), "255|0|0|50|3|1|0");
  EXPECT_EQ(d.m_leftColor, (Rgb{255, 0, 0}));
  EXPECT_EQ(d.m_rightColor, (Rgb{255, 0, 0}));
  EXPECT_EQ(d.m_intervalSlider.m_value, 50);
  EXPECT_EQ(d.m_zoneMask, 3);
  EXPECT_EQ(d.m_leftSwitch.m_on + d.m_rightSwitch.m_on, 2);
  EXPECT_EQ(PressedMode(d), 1);        // Bright
  EXPECT_EQ(d.m_powerButton.m_on, 1);  // lights on
  EXPECT_EQ(d.m_intervalSlider.m_enabled, 0);
  EXPECT_EQ(d.m_captureSwitch.m_on, 0);
  EXPECT_FALSE(d.m_musicTimer.isActive());
  EXPECT_EQ(d.m_colorPicker.m_hue, 0.0f);
  EXPECT_EQ(d.m_colorPicker.m_saturation, 100.0f);
  EXPECT_EQ(d.m_colorPicker.m_value, 100.0f);
  EXPECT_EQ(d.m_brightnessSlider.m_value, 100);
  EXPECT_EQ(d.m_leftMode + d.m_rightMode, 2);
  EXPECT_EQ(d.m_leftInterval + d.m_rightInterval, 100);
  EXPECT_EQ(d.m_savedMode, 1);
  EXPECT_EQ(d.m_led.m_leftShown[0], 255);
  // The first report the pad gets is the attach report: the restore sent nothing.
  ASSERT_TRUE(w.WaitAttached());
  ASSERT_FALSE(w.Outputs(3).empty());
  EXPECT_EQ(w.Outputs(3).front(), (Bytes{0x00, 0x07, 0x00}));
}

TEST(SettingsRestore, WithoutTheFolderTheDefaultsStayInMemory) {
  TempDir dir("lumora-settings-window");
  const std::string missing = dir.Path() + "/no-such-folder";
  WindowHarness w({.padPlugged = false, .settingsFolder = missing});
  CLumora20Dlg& d = *w.window;
  EXPECT_EQ(PressedMode(d), 1);
  EXPECT_EQ(d.m_captureSwitch.m_on, 0);
  EXPECT_EQ(d.m_colorPicker.m_value, 100.0f);
  EXPECT_EQ(d.m_brightnessSlider.m_value, 50);  // untouched: the 50 of the initialisation
  EXPECT_EQ(d.m_brightnessSlider.m_knobX, 181);
  d.SaveSettings();
  EXPECT_FALSE(std::filesystem::exists(missing));  // never created, nothing written
}

TEST(SettingsRestore, OldSystemsKeepTheBareNameInTheCurrentFolder) {
  TempDir dir("lumora-settings-window");
  const std::string before = QDir::currentPath().toStdString();
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  {
    WindowHarness w({.padPlugged = false, .settingsFolder = "/nonexistent", .osIndex = 2});
    EXPECT_EQ(ReadFile("LumoraData.bin"), "255|0|0|50|3|1|0");
  }
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(SettingsRestore, SavedRecordComesBackWhole) {
  const std::string line = "127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50";
  {
    Restored r(std::nullopt);
    CLumora20Dlg& d = r.d();
    d.m_colorPicker.m_hue = 0;
    d.m_colorPicker.m_saturation = 100;
    d.m_colorPicker.m_value = 50;
    d.m_intervalSlider.m_value = 80;
    d.m_leftSwitch.m_on = 1;
    d.m_rightSwitch.m_on = 0;
    d.m_zoneMask = 3;  // the switches are saved, not the stored mask
    d.m_mode = 3;
    d.m_captureSwitch.m_on = 0;
    d.m_leftColor = {127, 0, 0};
    d.m_rightColor = {0, 0, 255};
    d.m_leftMode = 3;
    d.m_rightMode = 1;
    d.m_leftInterval = 80;
    d.m_rightInterval = 50;
    d.SaveSettings();
    EXPECT_EQ(ReadFile(r.Path()), line);
  }
  Restored r(line);
  CLumora20Dlg& d = r.d();
  EXPECT_EQ(d.m_leftColor, (Rgb{127, 0, 0}));
  EXPECT_EQ(d.m_rightColor, (Rgb{0, 0, 255}));
  EXPECT_EQ(d.m_intervalSlider.m_value, 80);
  EXPECT_EQ(d.m_zoneMask, 2);
  EXPECT_EQ(d.m_leftSwitch.m_on, 1);
  EXPECT_EQ(d.m_rightSwitch.m_on, 0);
  EXPECT_EQ(d.m_mode, 3);
  EXPECT_EQ(PressedMode(d), 3);  // Breathe
  EXPECT_EQ(d.m_leftMode, 3);
  EXPECT_EQ(d.m_rightMode, 1);
  EXPECT_EQ(d.m_leftInterval, 80);
  EXPECT_EQ(d.m_rightInterval, 50);
  EXPECT_EQ(d.m_brightnessSlider.m_value, 50);
  EXPECT_FLOAT_EQ(d.m_colorPicker.m_value, 127.0f * 100.0f / 255.0f);  // about 49.8, not 50
  EXPECT_NE(d.m_colorPicker.m_value, 50.0f);
  EXPECT_EQ(d.m_savedMode, 3);
}

TEST(SettingsRestore, ShortAndThirteenFieldRecords) {
  {
    Restored r("0|255|0|10|1|2|0");
    CLumora20Dlg& d = r.d();
    EXPECT_EQ(d.m_leftColor, (Rgb{0, 255, 0}));
    EXPECT_EQ(d.m_rightColor, (Rgb{0, 255, 0}));
    EXPECT_EQ(d.m_leftMode + d.m_rightMode, 4);
    EXPECT_EQ(d.m_leftInterval + d.m_rightInterval, 20);
    EXPECT_EQ(d.m_leftSwitch.m_on, 0);
    EXPECT_EQ(d.m_rightSwitch.m_on, 1);
    EXPECT_EQ(PressedMode(d), 2);  // Flash
  }
  Restored r("1|2|3|40|3|5|0|10|11|12|20|21|22");
  CLumora20Dlg& d = r.d();
  EXPECT_EQ(d.m_leftColor, (Rgb{10, 11, 12}));
  EXPECT_EQ(d.m_rightColor, (Rgb{20, 21, 22}));
  EXPECT_EQ(d.m_leftMode, 5);
  EXPECT_EQ(d.m_rightMode, 5);
  EXPECT_EQ(d.m_rightInterval, 40);
}

TEST(SettingsRestore, CaptureSoundFieldByVersionIndex) {
  struct Case {
    int capture;
    int osIndex;
    int switchOn;
    bool timer;
    int pressed;  // the mode button shown
  };
  const Case cases[] = {
      {1, 8, 1, true, 0},   // music mode: no mode shown, lights toggle off
      {1, 2, 0, false, 4},  // no music mode before version 6.0: the mode of field 6
      {2, 8, 1, false, 4},  // an unknown value: the switch keeps its initial state
      {2, 2, 0, false, 4}, {0, 8, 0, false, 4},
  };
  for (const Case& c : cases) {
    Restored r("255|0|0|50|3|4|" + std::to_string(c.capture), c.osIndex);
    CLumora20Dlg& d = r.d();
    SCOPED_TRACE(testing::Message() << c.capture << " on " << c.osIndex);
    EXPECT_EQ(d.m_captureSwitch.m_on, c.switchOn);
    EXPECT_EQ(d.m_musicTimer.isActive(), c.timer);
    EXPECT_EQ(PressedMode(d), c.pressed);
    EXPECT_EQ(d.m_powerButton.m_on, c.pressed ? 1 : 0);
    EXPECT_EQ(d.m_mode, 4);  // music mode keeps the mode to return to
  }
  // Switching music mode off returns to the mode of field 6.
  Restored r("255|0|0|50|3|4|1");
  r.d().HandleMessage(MSG_SWITCH2_TOGGLED, IDC_CAPTURE_SWITCH, 0);
  EXPECT_EQ(PressedMode(r.d()), 4);
  EXPECT_FALSE(r.d().m_musicTimer.isActive());
}

TEST(SettingsRestore, DamagedRecordsApplyWhatCameBeforeTheGap) {
  {
    // Four fields: both zone colours, nothing else.
    Restored r("1|2|3|4");
    CLumora20Dlg& d = r.d();
    EXPECT_EQ(d.m_leftColor, (Rgb{1, 2, 3}));
    EXPECT_EQ(d.m_rightColor, (Rgb{1, 2, 3}));
    EXPECT_EQ(d.m_leftMode, 0);
    EXPECT_EQ(d.m_intervalSlider.m_value, 50);  // the initialisation's
    EXPECT_EQ(d.m_mode, 0);
    EXPECT_EQ(d.m_captureSwitch.m_on, 1);        // as the initialisation left it
    EXPECT_EQ(d.m_colorPicker.m_value, 100.0f);  // the wheel is not set (1, 2, 3 is nearly black)
    EXPECT_EQ(ReadFile(r.Path()), "1|2|3|4");    // the file is kept as it is
  }
  // Six fields: through the mode, stopping at Capture sound.
  Restored r("9|8|7|30|2|5");
  CLumora20Dlg& d = r.d();
  EXPECT_EQ(d.m_leftMode, 5);
  EXPECT_EQ(d.m_leftInterval, 30);
  EXPECT_EQ(d.m_intervalSlider.m_value, 30);
  EXPECT_EQ(d.m_zoneMask, 2);
  EXPECT_EQ(d.m_mode, 5);
  EXPECT_EQ(PressedMode(d), 5);
  EXPECT_EQ(d.m_captureSwitch.m_on, 1);
  EXPECT_FALSE(d.m_musicTimer.isActive());
  EXPECT_EQ(d.m_savedMode, 0);
}

TEST(SettingsRestore, UnreadableFileStartsFromTheDefaults) {
  TempDir dir("lumora-settings-window");
  std::filesystem::create_directory(dir.Path() + "/LumoraData.bin");  // a folder of that name
  WindowHarness w({.padPlugged = false, .settingsFolder = dir.Path()});
  CLumora20Dlg& d = *w.window;
  EXPECT_EQ(PressedMode(d), 1);
  EXPECT_EQ(d.m_captureSwitch.m_on, 0);
  d.SaveSettings();  // reported in the log; the window goes on
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/LumoraData.bin"));
}

namespace {
// The lumora.settings warnings said while it lives.
class SettingsWarnings {
 public:
  SettingsWarnings() {
    s_current = this;
    m_previous = qInstallMessageHandler(&Capture);
  }
  ~SettingsWarnings() {
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
  }
  QStringList texts;

 private:
  static void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (s_current && type == QtWarningMsg &&
        QLatin1String(context.category) == QLatin1String("lumora.settings"))
      s_current->texts << text;
  }
  static inline SettingsWarnings* s_current = nullptr;
  QtMessageHandler m_previous = nullptr;
};

// The state of a first start: what the default short record restores.
void ExpectFirstStartState(CLumora20Dlg& d) {
  EXPECT_EQ(d.m_leftColor, (Rgb{255, 0, 0}));
  EXPECT_EQ(d.m_rightColor, (Rgb{255, 0, 0}));
  EXPECT_EQ(d.m_zoneMask, 3);
  EXPECT_EQ(d.m_leftSwitch.m_on + d.m_rightSwitch.m_on, 2);
  EXPECT_EQ(PressedMode(d), 1);
  EXPECT_EQ(d.m_powerButton.m_on, 1);
  EXPECT_EQ(d.m_captureSwitch.m_on, 0);
  EXPECT_FALSE(d.m_musicTimer.isActive());
  EXPECT_EQ(d.m_brightnessSlider.m_value, 100);
  EXPECT_EQ(d.m_savedMode, 1);
}
}  // namespace

// A file that holds no record (fewer fields than the restore's first step
// reads, or a line longer than any record) starts like a first start: the
// defaults, written anew; the file is kept aside once and one warning says so.
// Records that give fields are not touched (DamagedRecordsApplyWhatCameBeforeTheGap).
TEST(SettingsRestore, AFileWithoutARecordIsKeptAsideAndTheStartIsAFirstStart) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(0x80 + (i * 37) % 128));
  const std::string cases[] = {
      "", "|||", "7|8", "\r\n255|0|0|50|3|1|0", binary, std::string(70 * 1024, '5') + "|0|0|50",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::Message() << bytes.size() << " bytes: " << bytes.substr(0, 20));
    SettingsWarnings warnings;
    Restored r(bytes);
    CLumora20Dlg& d = r.d();
    ExpectFirstStartState(d);
    EXPECT_EQ(ReadFile(r.Path()), "255|0|0|50|3|1|0");
    EXPECT_EQ(ReadFile(r.Path() + ".damaged"), bytes);
    ASSERT_EQ(warnings.texts.size(), 1) << warnings.texts.join('\n').toStdString();
    EXPECT_TRUE(warnings.texts[0].contains(QStringLiteral(".damaged")));
    d.SaveSettings();  // the next close saves a whole record
    EXPECT_EQ(ReadFile(r.Path()), "255|0|0|50|3|1|0|255|0|0|255|0|0|1|1|50|50");
  }
  // A later damaged file replaces the copy kept aside: one is kept.
  TempDir dir("lumora-settings-window");
  const std::string path = dir.Path() + "/LumoraData.bin";
  for (const char* bytes : {"first", "second"}) {
    WriteFile(path, bytes);
    WindowHarness w({.padPlugged = false, .settingsFolder = dir.Path()});
  }
  EXPECT_EQ(ReadFile(path + ".damaged"), "second");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

// The programs create their missing configuration folder (0700) when they
// save, as the XDG base-directory rule asks; the start still takes the
// road of a missing folder (defaults in memory, nothing written). A save
// that cannot happen says why.
TEST(SettingsSave, AMissingFolderIsCreatedAtTheSaveOrTheSaveIsLogged) {
  TempDir dir("lumora-settings-window");
  const std::string folder = dir.Path() + "/home/.config";
  {
    SettingsWarnings warnings;
    WindowHarness w({.padPlugged = false, .settingsFolder = folder, .createSettingsFolder = true});
    EXPECT_EQ(w.window->m_brightnessSlider.m_value, 50);  // the defaults in memory
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/home"));
    w.window->SaveSettings();
    EXPECT_EQ(ReadFile(folder + "/LumoraData.bin"), "255|0|0|50|3|1|0|255|0|0|255|0|0|1|1|50|50");
    for (const std::string& f : {dir.Path() + "/home", folder}) {
      struct stat st {};
      ASSERT_EQ(stat(f.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    }
    EXPECT_TRUE(warnings.texts.isEmpty()) << warnings.texts.join('\n').toStdString();
  }
  // Saves that cannot happen: one line each, with the reason.
  WriteFile(dir.Path() + "/file", "x");
  struct Case {
    std::string folder;
    bool create;
    const char* reason;
  };
  const Case cases[] = {
      {"", true, "HOME is not set"},
      {dir.Path() + "/file/.config", true, "Not a directory"},
      {dir.Path() + "/missing", false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SettingsWarnings warnings;
    WindowHarness w(
        {.padPlugged = false, .settingsFolder = c.folder, .createSettingsFolder = c.create});
    w.window->SaveSettings();
    w.window->SaveSettings();
    ASSERT_EQ(warnings.texts.size(), 2) << c.folder;
    EXPECT_TRUE(warnings.texts[0].contains(QString::fromUtf8(c.reason)))
        << warnings.texts[0].toStdString();
  }
}
