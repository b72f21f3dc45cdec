#include "platform/pad_firmware.h"

namespace plat {
namespace {

// Output report bytes (byte 0 report id).
constexpr std::size_t kOutCommand = 1;
constexpr std::size_t kOutZone = 2;
constexpr std::size_t kOutParams = 4;  // R, G, B, Interval, 0xFF (1..3); Interval, 0xFF (4, 5)
constexpr uint8_t kCommandLightsOff = 0;
constexpr uint8_t kCommandLastColour = 3;  // 1..3 carry a colour
constexpr uint8_t kCommandLastAuto = 5;    // 4, 5 carry only an Interval

// Input report bytes.
constexpr std::size_t kInKind = 1;
constexpr std::size_t kInRightBlock = 4;  // mode, R, G, B, Interval
constexpr std::size_t kInLeftBlock = 10;  // mode, R, G, B, Interval
constexpr std::size_t kInZoneCode = 16;
constexpr std::size_t kInVersionMajor = 4;
constexpr std::size_t kInVersionMinor = 5;

void PutZone(PadFirmware::Report& r, std::size_t at, const SimZone& z) {
  r[at] = z.mode;
  r[at + 1] = z.red;
  r[at + 2] = z.green;
  r[at + 3] = z.blue;
  r[at + 4] = z.interval;
}

}  // namespace

PadFirmware::Report PadFirmware::StateReport() const {
  Report r(kSimReportSize, 0);
  r[kInKind] = kPadReportState;
  PutZone(r, kInRightBlock, state.right);
  PutZone(r, kInLeftBlock, state.left);
  r[kInZoneCode] = state.zoneCode;
  return r;
}

PadFirmware::Report PadFirmware::VersionReport() const {
  Report r(kSimReportSize, 0);
  r[kInKind] = kPadReportVersion;
  r[kInVersionMajor] = versionMajor;
  r[kInVersionMinor] = versionMinor;
  return r;
}

std::vector<PadFirmware::Report> PadFirmware::TakeOutput(const uint8_t* data, std::size_t length) {
  std::vector<Report> answers;
  if (length <= kOutZone) return answers;
  const uint8_t command = data[kOutCommand];
  const uint8_t zone = data[kOutZone];
  if (command <= kCommandLastAuto) {
    const bool right = zone == kPadZoneBoth || zone == kPadZoneRight;
    const bool left = zone == kPadZoneBoth || zone == kPadZoneLeft;
    if (!right && !left) return answers;  // unknown zone code: the pad ignores the command
    for (SimZone* z : {right ? &state.right : nullptr, left ? &state.left : nullptr}) {
      if (!z) continue;
      z->mode = command;
      if (command == kCommandLightsOff) continue;
      if (command <= kCommandLastColour && length >= kOutParams + 4) {
        z->red = data[kOutParams];
        z->green = data[kOutParams + 1];
        z->blue = data[kOutParams + 2];
        z->interval = data[kOutParams + 3];
      } else if (command > kCommandLastColour && length > kOutParams) {
        z->interval = data[kOutParams];
      }
    }
    state.zoneCode = zone;
  } else if (command == kPadCommandAttach) {
    if (sendsVersion) answers.push_back(VersionReport());
    answers.push_back(StateReport());
  }
  // 6 (save) and 8 (state acknowledged) are taken without an answer.
  return answers;
}

}  // namespace plat
