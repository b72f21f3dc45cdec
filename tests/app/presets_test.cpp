// Presets on the real window and the simulated pad: a preset applied after
// any one field of the lighting was changed gives back the whole lighting
// and the pad's report; applying is refused without the pad and in music
// mode (unless the preset ends it); the preset already in effect sends
// nothing; the file outlives the object.
#include "desktop/presets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>

#include "desktop/night_watch.h"
#include "desktop/preferences_dialog.h"
#include "desktop/presets_menu.h"
#include "window_harness.h"

namespace {

// The night watch must never reach this machine's system bus from a test.
const bool kNoSystemBus =
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumora-test-system-bus", 1) == 0;

struct Ready {
  Ready() {
    w.window->m_captureSwitch.m_on = 0;
    EXPECT_TRUE(w.WaitReady());
    EXPECT_TRUE(config.isValid());
    // A lighting away from the start in every field a click reaches.
    c().PickColor({0, 200, 0}, kZoneMaskLeft);
    c().ClickMode(kModeBreathe);
    c().MoveInterval(90);
    c().PickColor({200, 0, 100}, kZoneMaskRight);
    c().MoveBrightness(70);
    c().SetZones(kZoneMaskBoth);
    EXPECT_TRUE(w.WaitWritesEnded());
    report = w.LastOutput(9).value_or(Bytes{});
    w.ClearOutputs();
  }
  WindowControl& c() { return w.window->Control(); }
  std::string Folder() const { return config.path().toStdString(); }
  WindowHarness w;
  QTemporaryDir config;
  Bytes report;  // the pad's last report after the clicks above
};

const QString kName = QStringLiteral("work 🌙 a=b|c");

TEST(Presets, EachFieldOfTheLightingIsRestored) {
  const struct {
    const char* field;
    void (*change)(WindowControl&);
  } changes[] = {
      {"wheel colour",
       [](WindowControl& c) {
         c.PickColor({10, 20, 30}, std::nullopt);
       }},
      {"brightness", [](WindowControl& c) { c.MoveBrightness(15); }},
      {"interval", [](WindowControl& c) { c.MoveInterval(222); }},
      {"zone switches", [](WindowControl& c) { c.SetZones(kZoneMaskRight); }},
      {"mode", [](WindowControl& c) { c.ClickMode(kModeFlash); }},
      {"lights off", [](WindowControl& c) { c.SetLights(false); }},
      {"left zone alone",
       [](WindowControl& c) {
         c.PickColor({255, 255, 0}, kZoneMaskLeft);
         c.ClickMode(kModeAuto1);
       }},
      {"capture sound on (the preset turns it off)",
       [](WindowControl& c) { c.SetCaptureSound(true); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.field);
    Ready r;
    Presets presets(r.c(), r.Folder());
    ASSERT_TRUE(presets.Save(kName).Done());
    const Lighting saved = r.c().CurrentLighting();
    change.change(r.c());
    ASSERT_NE(r.c().CurrentLighting(), saved);
    EXPECT_FALSE(presets.InEffect());
    r.w.ClearOutputs();
    // Applied by a new object that read the file: what a restart finds.
    Presets again(r.c(), r.Folder());
    ASSERT_EQ(again.Names(), QStringList{kName});
    const PresetAnswer answer = again.Apply(kName);
    EXPECT_TRUE(answer.Done()) << static_cast<int>(answer.kind);
    EXPECT_EQ(r.c().CurrentLighting(), saved);
    EXPECT_EQ(again.InEffect(), kName);
    ASSERT_TRUE(r.w.WaitWritesEnded());
    EXPECT_EQ(r.w.LastOutput(9).value_or(Bytes{}), r.report) << "the pad's last report differs";
  }
}

TEST(Presets, ZonesOfTwoColoursComeBack) {
  Ready r;
  // Breathe, each zone given its own colour, both switches on.
  ASSERT_EQ(r.c().SetZoneColors({250, 0, 0}, {0, 0, 250}), Refusal::kNone);
  Presets presets(r.c(), r.Folder());
  ASSERT_TRUE(presets.Save(kName).Done());
  const Lighting saved = r.c().CurrentLighting();
  ASSERT_EQ(saved.zoneMask, kZoneMaskBoth);
  r.c().PickColor({0, 100, 0}, kZoneMaskBoth);
  r.c().ClickMode(kModeFlash);
  ASSERT_TRUE(r.w.WaitWritesEnded());
  r.w.ClearOutputs();
  ASSERT_TRUE(presets.Apply(kName).Done());
  EXPECT_EQ(r.c().CurrentLighting(), saved);
  // What each zone of the pad was last sent (a report for both zones or its own).
  const auto lastFor = [&](uint8_t zone) {
    const std::vector<Bytes> out = r.w.Outputs(7);
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
      if ((*it)[2] == zone || (*it)[2] == kWireZoneBoth) return *it;
    }
    return Bytes{};
  };
  EXPECT_EQ(lastFor(kWireZoneLeft), (Bytes{0, kModeBreathe, kWireZoneLeft, 5, 250, 0, 0}));
  const Bytes right = lastFor(kWireZoneRight);
  ASSERT_EQ(right.size(), 7u);
  EXPECT_EQ(Bytes(right.begin() + 3, right.end()), (Bytes{5, 0, 0, 250}));
  EXPECT_EQ(right[1], kModeBreathe);
}

TEST(Presets, TheOneInEffectSendsNothing) {
  Ready r;
  Presets presets(r.c(), r.Folder());
  ASSERT_TRUE(presets.Save(kName).Done());
  ASSERT_TRUE(r.w.WaitWritesEnded());
  r.w.ClearOutputs();
  EXPECT_TRUE(presets.Apply(QStringLiteral("  ") + kName + QStringLiteral(" ")).Done());
  r.w.Pump(50);
  ASSERT_TRUE(r.w.WaitWritesEnded());
  EXPECT_TRUE(r.w.Outputs(3).empty()) << r.w.Outputs(3).size() << " reports sent";
}

TEST(Presets, RefusedWithoutThePadAndInMusicMode) {
  Ready r;
  Presets presets(r.c(), r.Folder());
  ASSERT_TRUE(presets.Save(QStringLiteral("plain")).Done());
  ASSERT_EQ(r.c().SetCaptureSound(true), Refusal::kNone);
  ASSERT_TRUE(presets.Save(QStringLiteral("music")).Done());
  r.c().MoveBrightness(20);  // music mode keeps the sliders
  const Lighting musicNow = r.c().CurrentLighting();

  // Music mode: a preset that keeps Capture sound on is refused, one that
  // turns it off is not (EachFieldOfTheLightingIsRestored).
  PresetAnswer answer = presets.Apply(QStringLiteral("music"));
  EXPECT_EQ(answer.kind, PresetAnswer::Kind::kRefused);
  EXPECT_EQ(answer.refusal, Refusal::kMusicHoldsMode);
  EXPECT_EQ(r.c().CurrentLighting(), musicNow);

  // No pad: refused, whatever the preset, and nothing reaches the pad.
  ASSERT_EQ(r.c().SetCaptureSound(false), Refusal::kNone);
  r.w.pad->Unplug();
  ASSERT_TRUE(r.w.WaitDetached());
  r.w.ClearOutputs();
  const Lighting absentNow = r.c().CurrentLighting();
  for (const char* name : {"plain", "music"}) {
    answer = presets.Apply(QString::fromUtf8(name));
    EXPECT_EQ(answer.kind, PresetAnswer::Kind::kRefused) << name;
    EXPECT_EQ(answer.refusal, Refusal::kNotConnected) << name;
  }
  EXPECT_EQ(r.c().CurrentLighting(), absentNow);
  EXPECT_EQ(presets.Apply(QStringLiteral("Plain")).kind, PresetAnswer::Kind::kNotFound);
}

TEST(Presets, SaveRenameDeleteKeepTheFileAndAnnounce) {
  Ready r;
  Presets presets(r.c(), r.Folder());
  QSignalSpy changed(&presets, &Presets::Changed);
  EXPECT_EQ(presets.Save(QStringLiteral(" \t")).kind, PresetAnswer::Kind::kInvalidName);
  ASSERT_TRUE(presets.Save(QStringLiteral("a")).Done());
  ASSERT_TRUE(presets.Save(QStringLiteral("b")).Done());
  r.c().MoveBrightness(5);
  ASSERT_TRUE(presets.Save(QStringLiteral("a")).Done());  // replaced in its place
  EXPECT_EQ(presets.InEffect(), QStringLiteral("a"));
  EXPECT_EQ(presets.Rename(QStringLiteral("a"), QStringLiteral("b")).kind,
            PresetAnswer::Kind::kExists);
  ASSERT_TRUE(presets.Rename(QStringLiteral("a"), QStringLiteral("A")).Done());
  ASSERT_TRUE(presets.Delete(QStringLiteral("b")).Done());
  EXPECT_EQ(presets.Delete(QStringLiteral("b")).kind, PresetAnswer::Kind::kNotFound);
  EXPECT_EQ(changed.count(), 5);
  EXPECT_EQ(Presets(r.c(), r.Folder()).Names(), QStringList{QStringLiteral("A")});
  EXPECT_EQ(Presets(r.c(), r.Folder()).InEffect(), QStringLiteral("A"));

  // At most 100.
  for (int i = 0; presets.Names().size() < static_cast<int>(kMaxPresets); ++i) {
    ASSERT_TRUE(presets.Save(QString::number(i)).Done());
  }
  EXPECT_EQ(presets.Save(QStringLiteral("one more")).kind, PresetAnswer::Kind::kFull);
}

}  // namespace

namespace {

// The preferences dialog on the same window: the list follows the presets
// (also a change made elsewhere), Apply applies the chosen one, and the
// preference boxes show and set the night watch's preferences.
TEST(PreferencesDialog, ListFollowsApplyAppliesBoxesSet) {
  ASSERT_TRUE(kNoSystemBus);
  Ready r;
  Presets presets(r.c(), r.Folder());
  NightWatch night(r.c(), QDBusConnection(QStringLiteral("none")), r.Folder());
  ASSERT_TRUE(presets.Save(QStringLiteral("first")).Done());
  const Lighting first = r.c().CurrentLighting();
  PreferencesDialog dialog(night, presets, r.w.window.get());
  ASSERT_EQ(dialog.m_list->count(), 1);
  EXPECT_TRUE(dialog.m_list->item(0)->font().bold()) << "the preset in effect is marked";

  r.c().ClickMode(kModeFlash);
  ASSERT_TRUE(presets.Save(QStringLiteral("second")).Done());  // as a script would
  ASSERT_EQ(dialog.m_list->count(), 2);
  EXPECT_EQ(dialog.m_list->item(1)->text(), QStringLiteral("second"));

  dialog.m_list->setCurrentRow(0);
  QPushButton* apply = nullptr;
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("&Apply")) apply = b;
  }
  ASSERT_TRUE(apply);
  apply->click();
  EXPECT_EQ(r.c().CurrentLighting(), first);
  EXPECT_TRUE(dialog.m_list->item(0)->font().bold());
  EXPECT_FALSE(dialog.m_list->item(1)->font().bold());

  EXPECT_FALSE(dialog.m_asleep->isChecked());
  dialog.m_asleep->click();
  EXPECT_TRUE(night.LightsOffWhileAsleep());
  EXPECT_TRUE(dialog.m_asleep->isChecked());
}

// The dialogs wear the drop-down menu's colours, not the desktop's: the
// preferences dialog and the name asked by "Save current lighting as…".
TEST(PreferencesDialog, TheDialogsWearTheMenusColours) {
  ASSERT_TRUE(kNoSystemBus);
  Ready r;
  Presets presets(r.c(), r.Folder());
  NightWatch night(r.c(), QDBusConnection(QStringLiteral("none")), r.Folder());
  const QRgb ground = qRgb(20, 0, 0);
  PreferencesDialog dialog(night, presets, r.w.window.get());
  dialog.show();
  EXPECT_EQ(dialog.grab().toImage().pixel(2, 2) & 0xFFFFFF, ground & 0xFFFFFF);
  dialog.hide();

  QRgb asked = 0;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    asked = modal->grab().toImage().pixel(2, 2);
    static_cast<QDialog*>(modal)->reject();
  });
  SavePresetAs(presets, r.w.window.get());
  EXPECT_EQ(asked & 0xFFFFFF, ground & 0xFFFFFF);
  EXPECT_TRUE(presets.Names().isEmpty());  // cancelled: nothing saved
}

}  // namespace
