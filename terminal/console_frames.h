// The node console's wire form, both ways over its Unix-domain socket: a
// message is one type byte, a 4-byte little-endian length and that many
// bytes. Each side's first message is kVersion (the protocol number in
// decimal); a side that meets another number, or another first message,
// says which end to upgrade and ends the stream. Node to viewer: kFrame (rendered terminal bytes), kNotice (one line
// of UTF-8 to show beside the screen, empty to clear it), kStatus (the status
// record), kEnded (the node has ended), kOutput (the answer to kAttach, its
// bytes carrying the read end of a pipe: every later message of the node to
// that viewer comes on the pipe, which a viewer may read at its own pace
// without the node's writes waking it). Viewer to node: kAttach (start
// watching), kWindow (rows and columns, two 16-bit little-endian numbers),
// kKey (one decoded key, the door's key code), kQuery (the status record
// wanted). Pure: bytes in, messages out; a message longer than the bound is
// a broken stream, which the reader reports and never recovers from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// Raised whenever a message changes meaning or a type is added.
constexpr int kConsoleProtocol = 3;

enum class ConsoleMessage : char {
  kVersion = 'V',
  kFrame = 'F',
  kNotice = 'N',
  kStatus = 'S',
  kEnded = 'E',
  kOutput = 'O',
  kAttach = 'A',
  kWindow = 'W',
  kKey = 'K',
  kQuery = 'Q',
};

std::string EncodeConsoleMessage(ConsoleMessage type, std::string_view payload);
std::string EncodeVersion(int protocol = kConsoleProtocol);
// The protocol number a version message carries, -1 when it carries none.
int DecodeVersion(std::string_view payload);
// What a side speaking ours says of a peer that spoke theirs (a version
// message's number, or -1 for a peer whose first message was something
// else: a build from before versions). Empty when they match.
std::string VersionMismatch(int theirs, const char* ourEnd, const char* theirEnd);
std::string EncodeWindow(int rows, int cols);
// False unless the payload is a window message's.
bool DecodeWindow(std::string_view payload, int& rows, int& cols);

// The status record: node, caller, minutes left, since, tab-separated, and
// for a door server's caller the caller's BBS tag as a fifth field (a
// record of four reads with none).
struct ConsoleStatus {
  int node = 0;
  std::string caller;  // UTF-8
  int minutesLeft = 0;
  std::string since;
  std::string bbs = "";
};
std::string EncodeStatus(const ConsoleStatus& s);
bool DecodeStatus(std::string_view payload, ConsoleStatus& s);

class ConsoleReader {
 public:
  static constexpr size_t kMaxPayload = 1 << 20;
  void Feed(std::string_view bytes);
  // The next whole message; false when none is complete (or the stream is broken).
  bool Next(ConsoleMessage& type, std::string& payload);
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  size_t at_ = 0;  // where the next message starts; what is before it is read
  bool broken_ = false;
};

}  // namespace terminal
