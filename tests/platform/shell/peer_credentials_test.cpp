// The uid at the other end of a loopback TCP connection, through sock_diag:
// our own over 127.0.0.1 and ::1, another user's (a child that drops to
// nobody before it connects; needs root), and no answer for what is not a
// TCP connection.
#include "platform/peer_credentials.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A listening socket on the loopback of `family`, any port; its address in `out`.
int Listen(int family, sockaddr_storage& out, socklen_t& length) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage a{};
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(a);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof v4;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    length = sizeof v6;
  }
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(fd, 4) != 0) {
    return -1;
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&out), &length);
  return fd;
}

TEST(PeerCredentials, OurOwnOverBothLoopbacks) {
  for (int family : {AF_INET, AF_INET6}) {
    sockaddr_storage where{};
    socklen_t length = 0;
    const Fd server{Listen(family, where, length)};
    if (server.fd < 0 && family == AF_INET6) continue;  // no IPv6 on this system
    ASSERT_GE(server.fd, 0);
    const Fd client{::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&where), length), 0);
    const Fd accepted{::accept(server.fd, nullptr, nullptr)};
    std::string why;
    const std::optional<uint32_t> uid = plat::LoopbackPeerUid(accepted.fd, &why);
    ASSERT_TRUE(uid) << why;
    EXPECT_EQ(*uid, ::getuid());
    EXPECT_EQ(plat::LoopbackPeerUid(client.fd, &why), std::optional<uint32_t>(::getuid()));
  }
}

TEST(PeerCredentials, AnotherUsersProcess) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
  constexpr uid_t kNobody = 65534;
  sockaddr_storage where{};
  socklen_t length = 0;
  const Fd server{Listen(AF_INET, where, length)};
  ASSERT_GE(server.fd, 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls here: drop to nobody, connect, wait.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0) ::_exit(3);
    char byte;
    (void)::read(fd, &byte, 1);  // until the parent closes
    ::_exit(0);
  }
  const Fd accepted{::accept(server.fd, nullptr, nullptr)};
  std::string why;
  const std::optional<uint32_t> uid = plat::LoopbackPeerUid(accepted.fd, &why);
  ::shutdown(accepted.fd, SHUT_RDWR);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(uid) << why;
  EXPECT_EQ(*uid, kNobody);
}

TEST(PeerCredentials, NotATcpConnection) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const Fd a{pair[0]}, b{pair[1]};
  std::string why;
  EXPECT_FALSE(plat::LoopbackPeerUid(a.fd, &why));
  EXPECT_EQ(why, "not a TCP/IP connection");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const Fd r{pipeFds[0]}, w{pipeFds[1]};
  EXPECT_FALSE(plat::LoopbackPeerUid(r.fd, &why));
  EXPECT_NE(why.find("getsockname"), std::string::npos);
}
}  // namespace
