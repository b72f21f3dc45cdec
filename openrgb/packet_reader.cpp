/*
 * Buffers a client's bytes and hands out whole packets one at a time. Feed appends bytes, first
 * dropping any bytes an earlier Next already consumed. Next reads from m_at and checks the magic
 * and the announced size before it waits for a payload. A failure stays in m_failed, so every
 * later Feed and Next does nothing.
 */
#include "openrgb/packet_reader.h"

#include <algorithm>

#include "openrgb/protocol.h"
#include "openrgb/wire.h"

namespace orgb {

void PacketReader::Feed(std::span<const uint8_t> bytes) {
  // After a failure, incoming bytes are discarded rather than buffered.
  if (m_failed != Status::kNeedMore) return;
  // Drop what was taken before growing the buffer.
  if (m_at > 0) {
    // Compaction happens only here, so a run of Next calls never moves the buffer.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at));
    m_at = 0;
  }
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

PacketReader::Status PacketReader::Next(Packet& out) {
  if (m_failed != Status::kNeedMore) return m_failed;
  const std::span<const uint8_t> rest(m_buffer.data() + m_at, m_buffer.size() - m_at);
  // The magic is checked as soon as its bytes come, not only with a whole header.
  const std::size_t magicSeen = std::min(rest.size(), sizeof kMagic);
  // A stream that begins with 'G' fails on its first byte, without waiting for 16 header bytes.
  if (!std::equal(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(magicSeen), kMagic)) {
    return m_failed = Status::kBadMagic;
  }
  if (rest.size() < kHeaderSize) return Status::kNeedMore;
  const uint32_t size = ReadU32At(rest, kHeaderSizeAt);
  // The bound is checked before any payload byte is waited for.
  if (size > kMaxRequestPayload) {
    m_announced = size;
    return m_failed = Status::kTooLarge;
  }
  // rest holds at least kHeaderSize bytes at this point, so the subtraction cannot wrap.
  if (rest.size() - kHeaderSize < size) return Status::kNeedMore;
  out.deviceIndex = ReadU32At(rest, kHeaderDeviceAt);
  out.id = ReadU32At(rest, kHeaderIdAt);
  out.payload.assign(rest.begin() + kHeaderSize,
                     rest.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + size));
  m_at += kHeaderSize + size;
  // Once every byte has been consumed, clearing the buffer saves the next Feed an erase.
  if (m_at == m_buffer.size()) {
    m_buffer.clear();
    m_at = 0;
  }
  return Status::kPacket;
}

}  // namespace orgb
