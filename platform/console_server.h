// The node's console over a Unix-domain socket, for sysops whose door has no
// terminal of its own (or who watch from elsewhere). Once the door publishes
// its node number the socket is made in the door's folder as
// jambix-node<N>.sock, mode 0600 (0660 and the group's when
// JAMBIX_CONSOLE_GROUP names one); a stale socket of a dead node is replaced,
// a live node's or anything that is not a socket is left alone (the node then
// runs without one). Only the door's user (or root, or the group's members
// the mode lets in) may connect; the group's members share kMaxClients
// places, the door's own user and root have places of their own. Each side
// first says its protocol's version; a console of another build is told
// which end to upgrade. A connection that neither attaches nor asks within
// helloSeconds is closed. Each attached console is one viewer of the
// Console, fed the diff of what it last showed, through a queue written only
// when its socket (or its pipe, below) takes it: a console that stops reading is never waited
// for and never cut off; past the bound its queued frames are dropped and it
// is painted whole once it has taken the rest. A console's socket is read a
// bounded amount per wake-up, so a flood never keeps the node from its
// caller. Once a console attaches, the node's messages to it go on a pipe
// whose read end it was handed on the socket (SIGPIPE must be ignored while
// the server lives, as the waiter does); keys still come on the socket.
// Keys come from the one console holding the keyboard (the first
// attached; the next when it leaves; the others are told); the door may
// answer the console a key came from (it runs no shell over one). The
// socket goes at every end: this object's destruction, and a fatal signal
// (through the local terminal's last-resort restore). With no console
// connected it costs one descriptor in the wait and nothing else.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/waiter.h"
#include "terminal/console.h"
#include "terminal/console_frames.h"

namespace platform {

class ConsoleServer : public WaitSource {
 public:
  // helloSeconds: how long a connection may go without asking for anything.
  static constexpr double kHelloSeconds = 5.0;
  explicit ConsoleServer(terminal::Console& console, double helloSeconds = kHelloSeconds);
  ~ConsoleServer() override;
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  static std::string SocketName(int node);

  void Watch(std::vector<WaitFd>& fds, double& maxSeconds) override;
  void Ready(const std::vector<WaitFd>& fds) override;
  // While a send to the caller is held, the consoles are shown the screen as it stands.
  void Held() override { console_.Present(); }
  // A key from the console holding the keyboard, empty when none.
  std::string TakeKey();
  // A notice to the console the last key taken came from, if it is still here.
  void TellKeySender(const std::string& text);
  // Whether an attached console holds the keyboard.
  bool HoldsKeyboard() const;
  bool Listening() const { return listenFd_ >= 0; }

 private:
  struct Client;
  void Listen(int node);
  void Accept();
  void Read(Client& c);
  void Handle(Client& c, terminal::ConsoleMessage type, const std::string& payload);
  // The attached console is handed the pipe its messages come on from now.
  bool GiveOutput(Client& c);
  void Tell(Client& c, const std::string& text);
  // Tells it why and ends its stream.
  void Refuse(Client& c, const std::string& why);
  void Queue(Client& c, std::string message);
  void Flush(Client& c);
  // Closes it without another word: it has gone, broke the stream, or never said what it wants.
  void Drop(Client& c);
  // Closes the consoles that have gone or were dropped; the keyboard passes on.
  void Sweep();

  terminal::Console& console_;
  double helloSeconds_;
  bool tried_ = false;
  int listenFd_ = -1;
  double listenLooked_ = -1e9;  // when a wait last held the listening socket
  std::string name_, absolute_;
  gid_t group_ = static_cast<gid_t>(-1);
  std::vector<std::unique_ptr<Client>> clients_;
  Client* holder_ = nullptr;
  struct Key {
    std::string code;
    Client* from;  // null once that console has gone
  };
  std::vector<Key> keys_;  // short: a deque would hold 544 bytes while empty
  Client* lastKeyFrom_ = nullptr;
  bool readSinceWait_ = false;  // the holder's socket was read since the last wait
};

}  // namespace platform
