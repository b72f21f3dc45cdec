// The peer's uid through sock_diag: a NETLINK_SOCK_DIAG request
// (SOCK_DIAG_BY_FAMILY, inet_diag_req_v2) for the one TCP socket whose own
// address and port are our peer's and whose remote address and port are
// ours: the exact 4-tuple of the peer's end of our connection. The kernel
// answers with its inet_diag_msg, whose idiag_uid is the uid that created
// that socket. Both ends live in our network namespace (loopback), where the
// netlink socket asks. No privilege is needed.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/peer_credentials.h"

namespace plat {
namespace {
// All TCP states: the peer's socket is ESTABLISHED, or already closing.
constexpr uint32_t kAllTcpStates = 0xFFFFFFFFu;

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool Fail(std::string* why, const char* what, int error) {
  if (why) *why = std::string(what) + ": " + std::strerror(error);
  return false;
}

// Copies a sockaddr's address and port into a diag id's fields (both in
// network byte order, as the kernel keeps them).
void SetEnd(const sockaddr_storage& a, __be16& port, __be32 (&addr)[4]) {
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    port = v4.sin_port;
    std::memcpy(&addr[0], &v4.sin_addr, sizeof v4.sin_addr);
  } else {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    port = v6.sin6_port;
    std::memcpy(addr, &v6.sin6_addr, sizeof v6.sin6_addr);
  }
}
}  // namespace

std::optional<uint32_t> LoopbackPeerUid(int fd, std::string* why) {
  sockaddr_storage ours{}, theirs{};
  socklen_t oursLen = sizeof ours, theirsLen = sizeof theirs;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLen) != 0) {
    Fail(why, "getsockname", errno);
    return std::nullopt;
  }
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsLen) != 0) {
    Fail(why, "getpeername", errno);
    return std::nullopt;
  }
  if ((ours.ss_family != AF_INET && ours.ss_family != AF_INET6) ||
      theirs.ss_family != ours.ss_family) {
    if (why) *why = "not a TCP/IP connection";
    return std::nullopt;
  }

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;  // one exact socket: no dump
  message.request.sdiag_family = static_cast<uint8_t>(ours.ss_family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = kAllTcpStates;
  // The peer's socket: its source is our peer, its destination is us.
  SetEnd(theirs, message.request.id.idiag_sport, message.request.id.idiag_src);
  SetEnd(ours, message.request.id.idiag_dport, message.request.id.idiag_dst);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const Fd diag{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
  if (diag.fd < 0) {
    Fail(why, "sock_diag socket", errno);
    return std::nullopt;
  }
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diag.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
    Fail(why, "sock_diag request", errno);
    return std::nullopt;
  }
  alignas(nlmsghdr) unsigned char reply[8192];
  const ssize_t n = ::recv(diag.fd, reply, sizeof reply, 0);
  if (n < 0) {
    Fail(why, "sock_diag reply", errno);
    return std::nullopt;
  }
  const auto* h = reinterpret_cast<const nlmsghdr*>(reply);
  int length = static_cast<int>(n);
  for (; NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
    if (h->nlmsg_type == NLMSG_ERROR) {
      const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
      Fail(why, "sock_diag", error->error < 0 ? -error->error : EPROTO);
      return std::nullopt;
    }
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      continue;
    }
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    return found->idiag_uid;
  }
  if (why) *why = "sock_diag: no such socket";
  return std::nullopt;
}

}  // namespace plat
