// Output reports to the pad. The link owns one 65-byte buffer (report id plus
// 64 report bytes), zeroed once at start and never cleared again: each encoder
// writes only the bytes its report kind names; every other byte keeps what an
// earlier report left there. The pad relies on that (an Auto report leaves the
// last colour in bytes 6..8). Encoders are pure; the caller sends the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "lighting/color.h"

// Lighting modes: the code in m_mode, byte 1 of a lighting report, the pad's
// state report and the settings file.
enum LightMode : int {
  kModeOff = 0,      // lights off: no parameters
  kModeBright = 1,   // steady colour: colour and Interval
  kModeFlash = 2,    // colour blinks: colour and Interval
  kModeBreathe = 3,  // colour fades in and out: colour and Interval
  kModeAuto1 = 4,    // colour cycle, zones in step: Interval only
  kModeAuto2 = 5,    // colour cycle, left zone one stage behind: Interval only
};

constexpr std::size_t kOutputReportSize = 65;  // report id + 64 bytes
using OutputReport = std::span<uint8_t, kOutputReportSize>;

// Byte positions in the output buffer.
constexpr std::size_t kByteReportId = 0;
constexpr std::size_t kByteCommand = 1;
constexpr std::size_t kByteZone = 2;
constexpr std::size_t kByteParamCount = 3;
constexpr std::size_t kByteParams = 4;  // parameters start here (bytes 4..8)

constexpr uint8_t kReportId = 0x00;  // byte 0: the pad uses unnumbered reports

// Byte 1, command: 0..5 are the lighting modes above, then:
constexpr uint8_t kCommandSaveColor = 0x06;    // menu "Save Current Color"
constexpr uint8_t kCommandAttach = 0x07;       // sent 200 ms after each arrival
constexpr uint8_t kCommandAcknowledge = 0x08;  // reply to every state report

// Byte 2, zone: wire zone codes of lighting and music reports.
constexpr uint8_t kWireZoneBoth = 0x00;
constexpr uint8_t kWireZoneRight = 0x01;
constexpr uint8_t kWireZoneLeft = 0x02;
// Byte 2 of the simple commands: fixed values.
constexpr uint8_t kZoneSaveColor = 0x01;
constexpr uint8_t kZoneAttach = 0x00;
constexpr uint8_t kZoneAcknowledge = 0x00;

// Byte 3, paramCount: how many parameter bytes follow.
constexpr uint8_t kParamCountColor = 5;     // red, green, blue, Interval, 0xFF
constexpr uint8_t kParamCountAuto = 2;      // Interval, 0xFF
constexpr uint8_t kParamTerminator = 0xFF;  // closes every parameter list

// Zone mask: 2 x Left LED + Right LED (the window's zone switches).
constexpr int kZoneMaskRight = 1;
constexpr int kZoneMaskLeft = 2;
constexpr int kZoneMaskBoth = 3;

// Zone mask (2 x Left LED + Right LED) to wire zone code:
// 1 -> 1 (right), 2 -> 2 (left), anything else (3, or a damaged value) -> 0 (both).
uint8_t WireZoneCode(int zoneMask);

// The lighting report for `mode` from the wheel's HSV and the Interval slider's
// position (only its low 8 bits are sent). The colour goes through HsvToRgb for
// every mode, channels truncated. Mode 0 writes bytes 0..2; modes 1..3 bytes
// 0..8; modes 4 and 5 bytes 0..5 (bytes 6..8 keep their contents). A mode
// outside 0..5 writes nothing and returns false; otherwise returns true.
bool EncodeLightingReport(OutputReport buffer, int mode, int zoneMask, float hue, float saturation,
                          float value, int interval);

// One music frame for one zone: command 1 (Bright), the zone code
// (kWireZoneLeft or kWireZoneRight), 5, red, green, blue, Interval, 0xFF.
void EncodeMusicFrameReport(OutputReport buffer, uint8_t wireZone, Rgb color, int interval);

// The simple commands: bytes 0..2 only.
void EncodeSaveColorReport(OutputReport buffer);    // 00 06 01
void EncodeAttachReport(OutputReport buffer);       // 00 07 00
void EncodeAcknowledgeReport(OutputReport buffer);  // 00 08 00
