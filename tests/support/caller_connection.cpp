#include "tests/support/caller_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

CallerConnection::CallerConnection(Kind kind) {
  if (kind == kSocketPair) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
    host = sv[0];
    caller = sv[1];
    return;
  }
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    caller = socket(AF_INET, SOCK_STREAM, 0);
    if (caller >= 0 && connect(caller, reinterpret_cast<sockaddr*>(&a), len) == 0)
      host = accept(listener, nullptr, nullptr);
  }
  close(listener);
}

CallerConnection::~CallerConnection() {
  CloseHost();
  CloseCaller();
}

void CallerConnection::CloseHost() {
  if (host >= 0) close(host);
  host = -1;
}

void CallerConnection::CloseCaller() {
  if (caller >= 0) close(caller);
  caller = -1;
}

void CallerConnection::Reset() {
  linger l{1, 0};
  setsockopt(caller, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  CloseCaller();
}

}  // namespace testing_support
