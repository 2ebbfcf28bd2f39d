#include "platform/console_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "platform/console_server.h"
#include "platform/group_file.h"
#include "platform/linux_keyboard.h"
#include "platform/local_terminal.h"
#include "platform/monotonic.h"
#include "platform/wake_pipe.h"
#include "terminal/console_frames.h"
#include "terminal/key_decoder.h"
#include "terminal/printable.h"

namespace platform {
namespace {

using terminal::ConsoleMessage;

constexpr char kDetachKey = 0x1d;  // Ctrl-]
constexpr int kAnswerMs = 2000;   // a node answers its status at its next wait
constexpr int kVersionMs = 5000;  // and its version, even in the middle of a race
// While the node's messages keep coming, its pipe is looked at this often
// instead of waited on, so the node's writes wake no one (a wake-up costs
// the node more than its frame); the sysop sees a frame at most this late,
// within the 50 ms a race's frame stands. After kQuietSeconds with nothing
// new the pipe is waited on again.
constexpr double kLookSeconds = 0.04;
constexpr double kQuietSeconds = 0.5;

volatile sig_atomic_t gWakeFd = -1;
volatile sig_atomic_t gQuit = 0;

extern "C" void OnSignal(int sig) {
  const int saved = errno;
  if (sig != SIGWINCH) gQuit = 1;
  WakePipe::Wake(gWakeFd);
  errno = saved;
}

std::string UserName(uid_t uid) {
  passwd pw{}, *found = nullptr;
  char buf[4096];
  const std::string number = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || found == nullptr) return number;
  return "'" + terminal::PrintableText(pw.pw_name) + "' (" + number + ")";
}

// Whether the process listening on the socket at name is one to show and
// to give keys: this user's or root's; with JAMBIX_CONSOLE_GROUP, also the
// node's user, as the owner of a socket in that group. Anyone who can write
// in the folder can put a socket of their own at the name. Empty when it
// may be trusted, else why not.
std::string Distrust(int fd, const std::string& name) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return "cannot tell who holds its socket";
  if (peer.uid == geteuid() || peer.uid == 0) return {};
  struct stat st {};
  const char* group = std::getenv("JAMBIX_CONSOLE_GROUP");
  if (group != nullptr && *group != '\0' && lstat(name.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    const auto gid = GroupIdOf(group);
    if (gid && st.st_gid == *gid && st.st_uid == peer.uid) return {};
  }
  return "refused: its socket is held by user " + UserName(peer.uid) +
         ", not by you or root" + (group != nullptr && *group != '\0' ? " nor by the owner of a console-group socket" : "");
}

// Connected to the node's socket in the current folder, or -1 with errno set
// (EPERM and refusal said when the other end is not to be trusted).
int Connect(int node, std::string& refusal) {
  const std::string name = ConsoleServer::SocketName(node);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, name.c_str(), name.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  refusal = Distrust(fd, name);
  if (!refusal.empty()) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Reads messages into reader until pred takes one or the deadline passes;
// false at the deadline or at the stream's end (ended then says which).
bool ReadUntil(int fd, terminal::ConsoleReader& reader, double seconds, bool& ended,
               const std::function<bool(ConsoleMessage, const std::string&)>& pred) {
  const double deadline = MonotonicSeconds() + seconds;
  ended = false;
  for (;;) {
    ConsoleMessage type;
    std::string payload;
    while (reader.Next(type, payload))
      if (pred(type, payload)) return true;
    const int left = static_cast<int>((deadline - MonotonicSeconds()) * 1000);
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      return false;
    }
    reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
}

// Says our version and reads the node's, which must be the same: what to
// tell the sysop when it is not, empty when it is. A stream that ends first
// is an older node's, which ends it at the version message it does not know.
std::string Handshake(int fd, terminal::ConsoleReader& reader) {
  if (!SendAll(fd, terminal::EncodeVersion())) return "the node closed the connection";
  int theirs = -1;
  bool ended = false;
  const bool got = ReadUntil(fd, reader, kVersionMs / 1000.0, ended, [&](ConsoleMessage type, const std::string& p) {
    if (type == ConsoleMessage::kVersion) theirs = terminal::DecodeVersion(p);
    return true;  // the first message, whatever it is
  });
  if (!got && !ended) return "the node did not answer";
  if (!got)
    return "the node closed the connection before saying its console protocol: it has no room for another "
           "console, or it is an older door (" + terminal::VersionMismatch(-1, "trakka-console", "the node") + ")";
  return terminal::VersionMismatch(theirs, "trakka-console", "the node");
}

// The node's status record; false when it does not answer in time or is
// not to be asked (why then says so, empty for a node that is not running).
bool Query(int node, terminal::ConsoleStatus& status, std::string& why) {
  const int fd = Connect(node, why);
  if (fd < 0) return false;
  terminal::ConsoleReader reader;
  why = Handshake(fd, reader);
  bool got = false, ended = false;
  if (why.empty() && SendAll(fd, terminal::EncodeConsoleMessage(ConsoleMessage::kQuery, "")))
    ReadUntil(fd, reader, kAnswerMs / 1000.0, ended, [&](ConsoleMessage type, const std::string& p) {
      return got = type == ConsoleMessage::kStatus && terminal::DecodeStatus(p, status);
    });
  close(fd);
  return got;
}

// What the socket has now, keeping the pipe a node hands over with its
// kOutput (made non-blocking here); any other descriptor is closed.
ssize_t ReceiveKeepingPipe(int sock, char* buf, size_t size, int& pipe) {
  iovec part{buf, size};
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  msghdr m{};
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(sock, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n < 0) return n;
  for (cmsghdr* h = CMSG_FIRSTHDR(&m); h != nullptr; h = CMSG_NXTHDR(&m, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof fd);
      struct stat st {};
      if (pipe < 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && fcntl(fd, F_SETFL, O_NONBLOCK) == 0) {
        pipe = fd;
      } else {
        close(fd);
      }
    }
  }
  return n;
}

// What the node's pipe holds now, fed to reader: whether anything came; eof
// set when the node's end is closed.
bool ReadPipe(int pipe, terminal::ConsoleReader& reader, bool& eof) {
  bool got = false;
  char buf[16384];
  for (int round = 0; round < 16; ++round) {  // the pipe holds 64 KB; more waits for the next look
    const ssize_t n = read(pipe, buf, sizeof buf);
    if (n > 0) {
      got = true;
      reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    eof = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  return got;
}

// Signals wake the attach loop through a pipe; put back as found at the end.
class Signals {
 public:
  Signals() {
    if (!pipe_.Open()) return;
    gWakeFd = pipe_.WriteFd();
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < 4; ++i) sigaction(kSignals[i], &sa, &saved_[i]);
  }
  ~Signals() {
    for (size_t i = 0; i < 4; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    gWakeFd = -1;
    pipe_.Close();
  }
  int Fd() const { return pipe_.ReadFd(); }
  void Drain() { pipe_.Drain(); }

 private:
  static constexpr int kSignals[4] = {SIGWINCH, SIGTERM, SIGHUP, SIGINT};
  WakePipe pipe_;
  struct sigaction saved_[4] = {};
};

// The notice is the node's text: shown, never obeyed.
std::string NoticeBytes(const std::string& text, int rows) {
  const std::string notice = terminal::PrintableText(text);
  if (rows > terminal::Screen::kRows)
    return "\x1b" "7\x1b[" + std::to_string(terminal::Screen::kRows + 1) + ";1H\x1b[0m\x1b[2K" + notice + "\x1b" "8";
  return "\x1b]2;" + notice + "\x07";
}

}  // namespace

int ListConsoles(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "trakka-console: %s: %s\n", terminal::PrintableText(folder).c_str(), std::strerror(errno));
    return 1;
  }
  DIR* dir = opendir(".");
  if (dir == nullptr) {
    std::fprintf(stderr, "trakka-console: %s: %s\n", terminal::PrintableText(folder).c_str(), std::strerror(errno));
    return 1;
  }
  std::map<int, terminal::ConsoleStatus> nodes;
  while (dirent* e = readdir(dir)) {
    int node = 0;
    char rest = 0;
    if (std::sscanf(e->d_name, "jambix-node%d.soc%c", &node, &rest) != 2 || rest != 'k' ||
        e->d_name != ConsoleServer::SocketName(node))
      continue;
    terminal::ConsoleStatus s;
    std::string why;
    if (Query(node, s, why)) {
      nodes[node] = s;
    } else if (!why.empty()) {
      std::fprintf(stderr, "trakka-console: node %d not listed: %s\n", node, why.c_str());
    }
  }
  closedir(dir);
  if (nodes.empty()) {
    std::printf("No node is running in %s.\n", terminal::PrintableText(folder).c_str());
    return 0;
  }
  // A door server's nodes say each caller's BBS too.
  bool bbs = false;
  for (const auto& entry : nodes) bbs = bbs || !entry.second.bbs.empty();
  if (bbs) std::printf("%-5s %-8s %-25s %-12s %s\n", "Node", "BBS", "Caller", "Minutes left", "Since");
  else std::printf("%-5s %-25s %-12s %s\n", "Node", "Caller", "Minutes left", "Since");
  for (const auto& [node, s] : nodes) {
    const std::string caller = terminal::PrintableText(s.caller), since = terminal::PrintableText(s.since);
    if (bbs)
      std::printf("%-5d %-8s %-25s %-12d %s\n", node, terminal::PrintableText(s.bbs).c_str(), caller.c_str(),
                  s.minutesLeft, since.c_str());
    else
      std::printf("%-5d %-25s %-12d %s\n", node, caller.c_str(), s.minutesLeft, since.c_str());
  }
  return 0;
}

int AttachConsole(const std::string& folder, int node) {
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "trakka-console: %s: %s\n", terminal::PrintableText(folder).c_str(), std::strerror(errno));
    return 1;
  }
  const std::string where = terminal::PrintableText(folder);
  std::string refusal;
  const int sock = Connect(node, refusal);
  if (sock < 0) {
    const char* why = errno == ENOENT         ? "no such node is running here"
                      : errno == ECONNREFUSED ? "the node is not running (its socket was left behind)"
                      : errno == EACCES       ? "not allowed: the node belongs to another user"
                      : !refusal.empty()      ? refusal.c_str()
                                              : std::strerror(errno);
    std::fprintf(stderr, "trakka-console: node %d in %s: %s\n", node, where.c_str(), why);
    return 1;
  }
  terminal::ConsoleReader reader;
  const std::string mismatch = Handshake(sock, reader);
  if (!mismatch.empty()) {
    close(sock);
    std::fprintf(stderr, "trakka-console: node %d in %s: %s\n", node, where.c_str(), mismatch.c_str());
    return 1;
  }
  auto term = LocalTerminal::Adopt(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!term) {
    close(sock);
    std::fprintf(stderr, "trakka-console: no terminal to show the console on\n");
    return 1;
  }
  Signals signals;
  terminal::KeyDecoder decoder(LinuxKeyboard::TerminalKeyTable());
  int rows = terminal::Screen::kRows, cols = terminal::Screen::kCols;
  term->Size(rows, cols);
  std::string notice, endedWhy;
  bool ended = false, open = SendAll(sock, terminal::EncodeConsoleMessage(ConsoleMessage::kAttach, "")) &&
                               SendAll(sock, terminal::EncodeWindow(rows, cols));
  int pipe = -1;  // the node's messages after kOutput
  terminal::ConsoleReader fromPipe;
  bool paced = false;  // looked at on a timer rather than waited on
  double nextLook = 0, lastNews = 0;
  auto show = [&](terminal::ConsoleReader& from) {
    ConsoleMessage type;
    std::string payload;
    while (from.Next(type, payload)) {
      if (type == ConsoleMessage::kFrame) {
        term->WriteAll(payload + (notice.empty() ? "" : NoticeBytes(notice, rows)));
      } else if (type == ConsoleMessage::kNotice) {
        notice = payload;
        term->WriteAll(NoticeBytes(notice, rows));
      } else if (type == ConsoleMessage::kEnded) {
        ended = true;
        endedWhy = payload;
      } else if (type == ConsoleMessage::kOutput && pipe < 0) {
        ended = true;
        endedWhy = "the node sent no pipe for its screen";
      }
    }
    if (from.Broken()) ended = true;
  };
  while (open && !ended && !gQuit) {
    const double now = MonotonicSeconds();
    const double hint = decoder.WaitHint(now);
    int timeout = hint < 0 ? -1 : static_cast<int>(hint * 1000) + 1;
    if (paced) {
      const int look = nextLook > now ? static_cast<int>((nextLook - now) * 1000) + 1 : 0;
      if (timeout < 0 || look < timeout) timeout = look;
    }
    pollfd fds[4] = {{term->Fd(), POLLIN, 0}, {sock, POLLIN, 0}, {signals.Fd(), POLLIN, 0}, {paced ? -1 : pipe, POLLIN, 0}};
    poll(fds, 4, timeout);
    signals.Drain();
    int nowRows = rows, nowCols = cols;
    if (term->Size(nowRows, nowCols) && (nowRows != rows || nowCols != cols)) {
      rows = nowRows;
      cols = nowCols;
      open = SendAll(sock, terminal::EncodeWindow(rows, cols));
    }
    if (fds[0].revents & POLLIN) {
      char buf[256];
      const ssize_t n = read(term->Fd(), buf, std::min(sizeof buf, decoder.Room()));
      const std::string_view typed(buf, n > 0 ? static_cast<size_t>(n) : 0);
      const size_t detach = typed.find(kDetachKey);
      decoder.Feed(typed.substr(0, detach), MonotonicSeconds());
      if (detach != std::string_view::npos) gQuit = 1;
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      gQuit = 1;
    }
    for (std::string key = decoder.Next(MonotonicSeconds()); !key.empty() && open; key = decoder.Next(MonotonicSeconds()))
      open = SendAll(sock, terminal::EncodeConsoleMessage(ConsoleMessage::kKey, key));
    bool sockGone = false;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[16384];
      const ssize_t n = ReceiveKeepingPipe(sock, buf, sizeof buf, pipe);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) {
        sockGone = true;
      } else if (n > 0) {
        reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
      }
      show(reader);
    }
    // A node that has gone leaves its last words on the pipe: read them first.
    if (pipe >= 0 && (sockGone || fds[3].revents != 0 || (paced && MonotonicSeconds() >= nextLook))) {
      bool eof = false;
      const bool got = ReadPipe(pipe, fromPipe, eof);
      show(fromPipe);
      const double t = MonotonicSeconds();
      if (got) {
        paced = true;
        lastNews = t;
        nextLook = t + kLookSeconds;
      } else if (paced) {
        paced = t - lastNews < kQuietSeconds;
        nextLook = t + kLookSeconds;
      }
      if (eof) ended = true;
    }
    if (sockGone) ended = true;
  }
  if (pipe >= 0) close(pipe);
  close(sock);
  term.reset();  // the terminal as found before anything is said on it
  if (ended && !endedWhy.empty() && endedWhy != "the node has ended") {
    std::fprintf(stderr, "trakka-console: node %d: %s\n", node, terminal::PrintableText(endedWhy).c_str());
    return 1;
  }
  if (ended) {
    std::fprintf(stderr, "trakka-console: node %d has ended.\n", node);
  } else {
    std::fprintf(stderr, "trakka-console: detached from node %d; it goes on.\n", node);
  }
  return 0;
}

}  // namespace platform
