/*
 * Appends and reads little-endian values one byte at a time. ByteWriter grows a byte vector, and
 * PatchU32 fills in a size once its block is complete. ByteReader moves a cursor through a span,
 * and every read first calls Need, whose failure sticks.
 */
#include "openrgb/wire.h"

#include <algorithm>

#include "openrgb/protocol.h"

namespace orgb {

void ByteWriter::U16(uint16_t v) {
  m_out.push_back(static_cast<uint8_t>(v & 0xFF));
  m_out.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) m_out.push_back(static_cast<uint8_t>(v >> shift));
}

void ByteWriter::String(std::string_view s) {
  // Cut so that size + 1, which counts the NUL, still fits in the u16: at most 0xFFFF.
  s = s.substr(0, 0xFFFE);
  U16(static_cast<uint16_t>(s.size() + 1));
  m_out.insert(m_out.end(), s.begin(), s.end());
  m_out.push_back(0);
}

void ByteWriter::Color(Rgb c) {
  // Our colours are 0..255 already; clamped so that no value wraps.
  for (int v : {c.r, c.g, c.b}) m_out.push_back(static_cast<uint8_t>(std::clamp(v, 0, 255)));
  m_out.push_back(0);  // the fourth byte is unused on the wire
}

void ByteWriter::PatchU32(std::size_t at, uint32_t v) {
  // Has no bounds check: `at` + 4 must not exceed Size().
  for (int i = 0; i < 4; ++i)
    m_out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool ByteReader::Need(std::size_t n) {
  // Subtracting instead of adding m_at + n cannot overflow, since m_at never passes size(). Once
  // m_ok is false it stays false.
  if (!m_ok || m_in.size() - m_at < n) {
    m_ok = false;
    return false;
  }
  return true;
}

uint16_t ByteReader::U16() {
  if (!Need(2)) return 0;
  const uint16_t v = static_cast<uint16_t>(m_in[m_at] | (m_in[m_at + 1] << 8));
  m_at += 2;
  return v;
}

uint32_t ByteReader::U32() {
  if (!Need(4)) return 0;
  const uint32_t v = ReadU32At(m_in, m_at);
  m_at += 4;
  return v;
}

Rgb ByteReader::Color() {
  if (!Need(kColorSize)) return {};
  const Rgb c{m_in[m_at], m_in[m_at + 1], m_in[m_at + 2]};
  // The colour's fourth byte is skipped unread.
  m_at += kColorSize;
  return c;
}

std::string ByteReader::String() {
  const uint16_t n = U16();
  if (!Need(n)) return {};
  std::string s(reinterpret_cast<const char*>(m_in.data() + m_at), n);
  m_at += n;
  // Only a trailing NUL is dropped; a NUL inside the string stays. A length of 0 gives an empty
  // string.
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

void ByteReader::Skip(std::size_t n) {
  if (Need(n)) m_at += n;
}

uint32_t ReadU32At(std::span<const uint8_t> in, std::size_t at) {
  // Built from single bytes, so the result does not depend on the host's byte order.
  return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
         static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

}  // namespace orgb
