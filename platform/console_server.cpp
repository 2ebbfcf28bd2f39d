#include "platform/console_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/current_folder.h"
#include "platform/group_file.h"
#include "platform/local_terminal.h"
#include "platform/monotonic.h"
#include "terminal/console_frames.h"
#include "terminal/cp437.h"
#include "terminal/viewer_frame.h"

namespace platform {

using terminal::ConsoleMessage;
using terminal::EncodeConsoleMessage;
using terminal::Screen;

namespace {

// A console this far behind has its frames dropped and is painted whole
// once it has taken what was queued: the frames are diffs of one model.
constexpr size_t kMaxQueued = 256 * 1024;
constexpr size_t kMaxClients = 8;       // of other users (the console group's)
constexpr size_t kMaxOwnClients = 16;   // of the node's own user and root, beside them
constexpr size_t kMaxKeys = 64;
// Read per console per wake-up: a console that floods cannot keep the node
// from its caller.
constexpr int kReadsPerWake = 4;
// The listening socket is in one short wait every kListenLookSeconds only:
// a console that connects meanwhile waits that long in the backlog, and a
// race frame's poll holds one descriptor fewer.
constexpr double kListenLookSeconds = 0.25;

bool SocketAddress(const std::string& name, sockaddr_un& a) {
  a = {};
  a.sun_family = AF_UNIX;
  if (name.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, name.c_str(), name.size() + 1);
  return true;
}

// Whether a live process answers on the socket at name.
bool Answers(const std::string& name) {
  sockaddr_un a;
  if (!SocketAddress(name, a)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A full backlog (EAGAIN) is a live node too; only a refusal is a dead one.
  const bool live = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno != ECONNREFUSED;
  close(fd);
  return live;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  terminal::AppendCp437AsUtf8(out, cp437);
  return out;
}

}  // namespace

struct ConsoleServer::Client : terminal::Display {
  ConsoleServer* server = nullptr;
  int fd = -1;
  // Once attached, the write end of the pipe the console reads everything
  // else from: a write to a pipe nobody waits on wakes no one, and a
  // console that reads at its own pace costs the node no wake-up per frame.
  int pipe = -1;
  bool own = false;       // the node's user or root
  double since = 0;       // connected at (monotonic)
  bool greeted = false;   // said our protocol's version
  bool attached = false;
  int rows = Screen::kRows, cols = Screen::kCols;
  terminal::ViewerFrame frame;
  terminal::ConsoleReader reader;
  std::deque<std::string> out;  // whole messages; the first sent up to `sent`
  size_t sent = 0;
  size_t queued = 0;            // bytes not yet sent
  bool stale = false;           // frames dropped: painted whole once out is empty
  bool closeWhenSent = false;

  int OutFd() const { return pipe >= 0 ? pipe : fd; }
  void Close() {
    if (pipe >= 0) close(pipe);
    close(fd);
  }

  void Show(const Screen& screen, uint64_t rung) override {
    if (stale) {
      frame.Forget();
      frame.SkipBells(rung);
      return;
    }
    const std::string bytes = frame.Next(screen, rung, rows, cols);
    if (!bytes.empty()) server->Queue(*this, EncodeConsoleMessage(ConsoleMessage::kFrame, bytes));
  }
};

ConsoleServer::ConsoleServer(terminal::Console& console, double helloSeconds)
    : console_(console), helloSeconds_(helloSeconds) {
  const char* group = std::getenv("JAMBIX_CONSOLE_GROUP");
  if (group != nullptr && *group != '\0') {
    if (const auto gid = GroupIdOf(group)) group_ = *gid;
  }
}

ConsoleServer::~ConsoleServer() {
  for (auto& c : clients_) {
    if (c->greeted) Queue(*c, EncodeConsoleMessage(ConsoleMessage::kEnded, "the node has ended"));
    Flush(*c);  // what the socket takes now; nobody is waited for
    console_.Detach(c.get());
    c->Close();
  }
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(absolute_.c_str());
    RemoveOnFatalSignal("");
  }
}

std::string ConsoleServer::SocketName(int node) { return "jambix-node" + std::to_string(node) + ".sock"; }

void ConsoleServer::Listen(int node) {
  tried_ = true;
  name_ = SocketName(node);
  const std::string folder = CurrentFolder();
  if (folder.empty()) return;
  absolute_ = folder + "/" + name_;
  // Bound by its name in the door's folder, so a deep folder never meets
  // the socket address's length limit.
  sockaddr_un a;
  if (!SocketAddress(name_, a)) return;
  struct stat st {};
  if (lstat(name_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || Answers(name_)) return;  // not ours to replace
    unlink(name_.c_str());  // a dead node's
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const bool grouped = group_ != static_cast<gid_t>(-1);
  const mode_t before = umask(grouped ? 0117 : 0177);  // never a moment open to others
  const int bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  umask(before);
  if (bound != 0 || (grouped && chown(name_.c_str(), static_cast<uid_t>(-1), group_) != 0) ||
      listen(fd, 4) != 0) {
    if (bound == 0) unlink(name_.c_str());
    close(fd);
    return;
  }
  listenFd_ = fd;
  RemoveOnFatalSignal(absolute_);
}

void ConsoleServer::Watch(std::vector<WaitFd>& fds, double& maxSeconds) {
  readSinceWait_ = false;
  const double now = MonotonicSeconds();
  const bool shortWait = maxSeconds <= kShortWaitSeconds;
  for (auto& c : clients_) {
    // A connection that never says what it wants holds a place for nothing.
    if (c->attached || c->closeWhenSent) continue;
    const double left = c->since + helloSeconds_ - now;
    if (left <= 0) {
      Drop(*c);
    } else if (left < maxSeconds) {
      maxSeconds = left;
    }
  }
  Sweep();
  if (!tried_ && console_.Status().node > 0) Listen(console_.Status().node);
  if (listenFd_ >= 0 && (!shortWait || now - listenLooked_ >= kListenLookSeconds)) {
    fds.push_back({listenFd_, true, false});
    listenLooked_ = now;
  }
  for (auto& c : clients_) {
    const bool more = !c->out.empty();
    fds.push_back({c->fd, true, more && c->pipe < 0});
    if (more && c->pipe >= 0) fds.push_back({c->pipe, false, true});
  }
  if (!keys_.empty()) maxSeconds = 0;
}

void ConsoleServer::Ready(const std::vector<WaitFd>& fds) {
  for (const WaitFd& w : fds) {
    if (!w.ready && !w.hungUp) continue;
    if (w.fd == listenFd_) {
      Accept();
      continue;
    }
    for (auto& c : clients_) {
      if (c->fd == w.fd) {
        Read(*c);
        Flush(*c);
      } else if (c->pipe == w.fd) {
        if (w.hungUp) Drop(*c);  // it closed the pipe's end: gone
        else Flush(*c);
      }
    }
  }
  readSinceWait_ = true;
  Sweep();
}

void ConsoleServer::Accept() {
  for (int round = 0; round < 16; ++round) {  // a storm of connections waits for the next wake-up
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    const bool own = known && (peer.uid == geteuid() || peer.uid == 0);
    const size_t same = static_cast<size_t>(
        std::count_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c->own == own; }));
    // The group's members share their places; the node's own user has places
    // of its own, so others can never lock it out.
    if (!known || (!own && group_ == static_cast<gid_t>(-1)) || same >= (own ? kMaxOwnClients : kMaxClients)) {
      close(fd);
      continue;
    }
    auto c = std::make_unique<Client>();
    c->server = this;
    c->fd = fd;
    c->own = own;
    c->since = MonotonicSeconds();
    clients_.push_back(std::move(c));
  }
}

void ConsoleServer::Read(Client& c) {
  char buf[4096];
  for (int round = 0; round < kReadsPerWake && !c.closeWhenSent; ++round) {
    const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      c.reader.Feed(std::string_view(buf, static_cast<size_t>(n)));
      ConsoleMessage type;
      std::string payload;
      while (!c.closeWhenSent && c.reader.Next(type, payload)) Handle(c, type, payload);
      if (c.reader.Broken()) Drop(c);
      if (static_cast<size_t>(n) < sizeof buf) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Drop(c);  // end of file or a failed socket: this console has gone
    return;
  }
}

void ConsoleServer::Refuse(Client& c, const std::string& why) {
  Tell(c, why);  // an older console shows this before it ends
  Queue(c, EncodeConsoleMessage(ConsoleMessage::kEnded, why));
  c.closeWhenSent = true;
}

void ConsoleServer::Handle(Client& c, ConsoleMessage type, const std::string& payload) {
  if (!c.greeted) {
    const int theirs = type == ConsoleMessage::kVersion ? terminal::DecodeVersion(payload) : -1;
    if (type == ConsoleMessage::kVersion) Queue(c, terminal::EncodeVersion());
    const std::string mismatch = terminal::VersionMismatch(theirs, "the node", "trakka-console");
    if (!mismatch.empty()) return Refuse(c, mismatch);
    c.greeted = true;
    return;
  }
  switch (type) {
    case ConsoleMessage::kQuery: {
      const terminal::NodeStatus& s = console_.Status();
      Queue(c, terminal::EncodeStatus({s.node, Utf8(s.caller), s.minutesLeft, s.since, Utf8(s.bbs)}));
      c.closeWhenSent = true;
      break;
    }
    case ConsoleMessage::kAttach:
      if (c.attached) break;
      if (!GiveOutput(c)) return Drop(c);
      c.attached = true;
      c.frame.SkipBells(console_.Bells());  // bells rung before it came are not its
      console_.Attach(&c);
      if (holder_ == nullptr) {
        holder_ = &c;
        Tell(c, "You have the keyboard. Ctrl-] detaches; the node goes on.");
      } else {
        Tell(c, "Watching: another console has the keyboard. Ctrl-] detaches.");
      }
      break;
    case ConsoleMessage::kWindow:
      if (terminal::DecodeWindow(payload, c.rows, c.cols)) c.frame.Forget();
      break;
    case ConsoleMessage::kKey:
      if (!c.attached || payload.empty()) break;
      if (&c != holder_) {
        Tell(c, "Watching: another console has the keyboard; this key was not sent.");
      } else if (keys_.size() < kMaxKeys) {
        keys_.push_back({payload, &c});
      }
      break;
    default:
      break;  // a node's own messages coming back: ignored
  }
}

bool ConsoleServer::GiveOutput(Client& c) {
  Flush(c);  // what it was told before goes first, on the socket
  if (!c.out.empty() || c.closeWhenSent) return false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const std::string message = EncodeConsoleMessage(ConsoleMessage::kOutput, "");
  iovec part{const_cast<char*>(message.data()), message.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  cmsghdr* h = CMSG_FIRSTHDR(&m);
  h->cmsg_level = SOL_SOCKET;
  h->cmsg_type = SCM_RIGHTS;
  h->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(h), &ends[0], sizeof(int));
  ssize_t n;
  do {
    n = sendmsg(c.fd, &m, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  close(ends[0]);
  // Five bytes on a socket that holds only what the handshake said: all or
  // nothing; a console that cannot take them is not reading at all.
  if (n != static_cast<ssize_t>(message.size())) {
    close(ends[1]);
    return false;
  }
  c.pipe = ends[1];
  return true;
}

void ConsoleServer::Tell(Client& c, const std::string& text) {
  Queue(c, EncodeConsoleMessage(ConsoleMessage::kNotice, text));
}

void ConsoleServer::Drop(Client& c) {
  c.closeWhenSent = true;
  c.out.clear();
  c.sent = c.queued = 0;
}

void ConsoleServer::Queue(Client& c, std::string message) {
  if (c.closeWhenSent) return;
  const bool frame = message[0] == static_cast<char>(ConsoleMessage::kFrame);
  if (frame && c.queued + message.size() > kMaxQueued) {
    // It stopped reading for a while: what it has not taken of the frames
    // goes (a message already begun is finished), and it is painted whole
    // once it has taken the rest.
    auto keep = c.out.begin() + (c.sent > 0 ? 1 : 0);
    c.out.erase(std::remove_if(keep, c.out.end(),
                               [](const std::string& m) { return m[0] == static_cast<char>(ConsoleMessage::kFrame); }),
                c.out.end());
    c.queued = 0;
    for (const std::string& m : c.out) c.queued += m.size();
    c.queued -= c.sent;
    c.stale = true;
    c.frame.Forget();
    Flush(c);
    return;
  }
  c.queued += message.size();
  c.out.push_back(std::move(message));  // a frame's bytes are not copied again
  Flush(c);
}

void ConsoleServer::Flush(Client& c) {
  while (!c.out.empty()) {
    const std::string& m = c.out.front();
    // The pipe's write end is non-blocking; SIGPIPE is ignored while the waiter lives.
    const ssize_t n = c.pipe >= 0 ? write(c.pipe, m.data() + c.sent, m.size() - c.sent)
                                  : send(c.fd, m.data() + c.sent, m.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += static_cast<size_t>(n);
      c.queued -= static_cast<size_t>(n);
      if (c.sent == m.size()) {
        c.out.pop_front();
        c.sent = 0;
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Drop(c);
      return;
    }
  }
  if (c.stale && !c.closeWhenSent) {
    c.stale = false;
    c.Show(console_.screen(), console_.Bells());  // whole: its last frame is not known to be shown
  }
}

void ConsoleServer::Sweep() {
  bool lostHolder = false;
  for (auto it = clients_.begin(); it != clients_.end();) {
    Client& c = **it;
    if (!(c.closeWhenSent && c.out.empty())) {
      ++it;
      continue;
    }
    console_.Detach(&c);
    c.Close();
    if (holder_ == &c) {
      holder_ = nullptr;
      lostHolder = true;
    }
    for (Key& k : keys_)
      if (k.from == &c) k.from = nullptr;  // its keys stay; there is no one to answer
    if (lastKeyFrom_ == &c) lastKeyFrom_ = nullptr;
    it = clients_.erase(it);
  }
  if (!lostHolder) return;
  for (auto& c : clients_) {
    if (!c->attached || c->closeWhenSent) continue;
    holder_ = c.get();
    Tell(*c, "You have the keyboard now. Ctrl-] detaches; the node goes on.");
    Flush(*c);
    return;
  }
}

std::string ConsoleServer::TakeKey() {
  if (keys_.empty() && holder_ != nullptr && !readSinceWait_) {
    // Keys typed while the door was busy, without a wait: once between two
    // waits, so a flood cannot keep the door reading.
    readSinceWait_ = true;
    Read(*holder_);
    Sweep();
  }
  lastKeyFrom_ = nullptr;
  if (keys_.empty()) return {};
  std::string k = std::move(keys_.front().code);
  lastKeyFrom_ = keys_.front().from;
  keys_.erase(keys_.begin());
  return k;
}

void ConsoleServer::TellKeySender(const std::string& text) {
  if (lastKeyFrom_ == nullptr) return;
  Tell(*lastKeyFrom_, text);
  Flush(*lastKeyFrom_);
}

bool ConsoleServer::HoldsKeyboard() const { return holder_ != nullptr && !holder_->closeWhenSent; }

}  // namespace platform
