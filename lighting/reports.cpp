/*
 * Fills the shared output buffer for each kind of report. Every encoder writes fixed byte
 * positions only, so any byte it skips keeps what an earlier report left there.
 */
#include "lighting/reports.h"

namespace {

// Channel or Interval to one byte: its low eight bits.
uint8_t LowByte(int v) { return static_cast<uint8_t>(v & 0xFF); }

void WriteColorParams(OutputReport buffer, Rgb color, int interval) {
  buffer[kByteParamCount] = kParamCountColor;
  buffer[kByteParams + 0] = LowByte(color.r);
  buffer[kByteParams + 1] = LowByte(color.g);
  buffer[kByteParams + 2] = LowByte(color.b);
  buffer[kByteParams + 3] = LowByte(interval);
  buffer[kByteParams + 4] = kParamTerminator;
}

void WriteSimpleCommand(OutputReport buffer, uint8_t command, uint8_t zone) {
  buffer[kByteReportId] = kReportId;
  buffer[kByteCommand] = command;
  buffer[kByteZone] = zone;
}

}  // namespace

uint8_t WireZoneCode(int zoneMask) {
  switch (zoneMask) {
    case kZoneMaskRight:
      return kWireZoneRight;
    case kZoneMaskLeft:
      return kWireZoneLeft;
    default:
      return kWireZoneBoth;
  }
}

bool EncodeLightingReport(OutputReport buffer, int mode, int zoneMask, float hue, float saturation,
                          float value, int interval) {
  // The check comes before any write, so a rejected mode leaves the buffer exactly as it was.
  if (mode < kModeOff || mode > kModeAuto2) return false;

  // Converted for every mode, also where the colour is not sent.
  const Rgb color = HsvToRgbTruncated(hue, saturation, value);

  buffer[kByteReportId] = kReportId;
  buffer[kByteCommand] = static_cast<uint8_t>(mode);
  buffer[kByteZone] = WireZoneCode(zoneMask);

  switch (mode) {
    case kModeOff:
      break;
    case kModeBright:
    case kModeFlash:
    case kModeBreathe:
      WriteColorParams(buffer, color, interval);
      break;
    case kModeAuto1:
    case kModeAuto2:
      // An Auto report writes bytes 3..5, and bytes 6..8 keep the last colour sent.
      buffer[kByteParamCount] = kParamCountAuto;
      buffer[kByteParams + 0] = LowByte(interval);
      buffer[kByteParams + 1] = kParamTerminator;
      break;
  }
  return true;
}

void EncodeMusicFrameReport(OutputReport buffer, uint8_t wireZone, Rgb color, int interval) {
  buffer[kByteReportId] = kReportId;
  buffer[kByteCommand] = static_cast<uint8_t>(kModeBright);
  // The zone byte is written as given and is not passed through WireZoneCode.
  buffer[kByteZone] = wireZone;
  WriteColorParams(buffer, color, interval);
}

void EncodeSaveColorReport(OutputReport buffer) {
  WriteSimpleCommand(buffer, kCommandSaveColor, kZoneSaveColor);
}

void EncodeAttachReport(OutputReport buffer) {
  WriteSimpleCommand(buffer, kCommandAttach, kZoneAttach);
}

void EncodeAcknowledgeReport(OutputReport buffer) {
  WriteSimpleCommand(buffer, kCommandAcknowledge, kZoneAcknowledge);
}
