// Cuts a client's byte stream into packets: checks each header's magic and
// bounds its payload (kMaxRequestPayload) before keeping any of it, so a
// client can make us hold at most one header and one bounded payload.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orgb {

struct Packet {
  uint32_t deviceIndex = 0;
  uint32_t id = 0;
  std::vector<uint8_t> payload;
};

class PacketReader {
 public:
  enum class Status {
    kNeedMore,  // no whole packet yet
    kPacket,    // one packet taken (call Next again for more)
    kBadMagic,  // the stream is not the SDK's: close the client
    kTooLarge,  // a payload larger than the bound: close the client
  };

  // Keeps `bytes` for Next. The caller drains with Next after each Feed, so
  // what is kept stays under one header, one bounded payload and one feed.
  void Feed(std::span<const uint8_t> bytes);
  // The next packet out of what was fed. After kBadMagic or kTooLarge the
  // reader stays failed.
  Status Next(Packet& out);
  // The size a failed header announced (for the log).
  uint32_t AnnouncedSize() const { return m_announced; }
  std::size_t Buffered() const { return m_buffer.size() - m_at; }

 private:
  std::vector<uint8_t> m_buffer;
  std::size_t m_at = 0;  // where the next packet starts in m_buffer
  Status m_failed = Status::kNeedMore;
  uint32_t m_announced = 0;
};

}  // namespace orgb
