// Who is at the other end of a loopback TCP connection: the user id that
// owns the peer's socket. A TCP socket has no SO_PEERCRED; on Linux the
// kernel tells it through sock_diag (see linux/peer_credentials_sock_diag.cpp).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// The uid owning the socket at the other end of the connected TCP socket
// `fd` (ours), when that end is on this machine's loopback in our network
// namespace; nothing (and `why`) when the kernel does not say.
std::optional<uint32_t> LoopbackPeerUid(int fd, std::string* why);

}  // namespace plat
