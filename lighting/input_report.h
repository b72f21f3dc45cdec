// Input reports from the pad, as the reader hands them over: byte 0 is the
// report id (not looked at), byte 1 the kind.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t kInputByteKind = 1;
constexpr uint8_t kInputKindState = 0x80;    // the lighting the pad shows now
constexpr uint8_t kInputKindVersion = 0x81;  // the pad's firmware version

// State report: each zone's block is mode (0..5), red, green, blue, Interval.
constexpr std::size_t kStateByteRight = 4;  // bytes 4..8: right zone
constexpr std::size_t kStateByteLeft = 10;  // bytes 10..14: left zone
// Offsets within a block.
constexpr std::size_t kStateBlockMode = 0;
constexpr std::size_t kStateBlockRed = 1;
constexpr std::size_t kStateBlockGreen = 2;
constexpr std::size_t kStateBlockBlue = 3;
constexpr std::size_t kStateBlockInterval = 4;  // 0..255
constexpr std::size_t kStateByteZone = 16;      // wire zone code: 0 both, 1 right, 2 left

// Version report.
constexpr std::size_t kVersionByteMajor = 4;  // firmware major, 0..255
constexpr std::size_t kVersionByteMinor = 5;  // firmware minor, 0..255
