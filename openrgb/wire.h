// Little-endian byte writing and bounded reading for the SDK's packets: every
// number is encoded byte by byte into a byte vector, never through a struct.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lighting/color.h"

namespace orgb {

class ByteWriter {
 public:
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // u16 length counting the terminating NUL, the bytes, the NUL. A string
  // longer than 65534 bytes is cut (ours are a few dozen).
  void String(std::string_view s);
  void Color(Rgb c);  // R, G, B, 0
  void Bytes(std::span<const uint8_t> b) { m_out.insert(m_out.end(), b.begin(), b.end()); }
  // Overwrites 4 bytes at `at` (a size written once the block is complete).
  void PatchU32(std::size_t at, uint32_t v);
  std::size_t Size() const { return m_out.size(); }
  std::vector<uint8_t> Take() { return std::move(m_out); }
  const std::vector<uint8_t>& Bytes() const { return m_out; }

 private:
  std::vector<uint8_t> m_out;
};

// Reads numbers from a payload; every read past its end fails (and keeps
// failing), so a decoder checks Ok() once at the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> in) : m_in(in) {}
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  Rgb Color();
  // A length-prefixed string (u16 length with the NUL); the NUL, if there, is
  // not part of the result.
  std::string String();
  void Skip(std::size_t n);
  bool Ok() const { return m_ok; }
  std::size_t Left() const { return m_ok ? m_in.size() - m_at : 0; }

 private:
  bool Need(std::size_t n);
  std::span<const uint8_t> m_in;
  std::size_t m_at = 0;
  bool m_ok = true;
};

uint32_t ReadU32At(std::span<const uint8_t> in, std::size_t at);  // `in` holds at + 4 bytes

}  // namespace orgb
