// The Linux serial line against real ptys: the master plays the caller's
// side (a virtual-modem bridge), COM1 is mapped to the slave.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/linux_serial.h"
#include "platform/linux_waiter.h"
#include "platform/run_time_error.h"
#include "tests/support/caller_connection.h"
#include "tests/support/case_name.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

using platform::LinuxSerialLine;
using testing_support::CallerConnection;

namespace platform {
void PrintTo(const LineEndpoint& e, std::ostream* os) {
  static const char* const kKinds[] = {"none", "device", "stdio", "descriptor"};
  *os << kKinds[static_cast<int>(e.kind)] << (e.path.empty() ? "" : " " + e.path);
  if (e.fd >= 0) *os << " " << e.fd;
  if (e.protocol == LineEndpoint::Protocol::kTelnet) *os << " telnet";
}
}  // namespace platform

namespace {

constexpr int kWaitMs = 5000;  // a guard against a hung test, not a measurement

bool Readable(int fd, int ms = kWaitMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN) != 0;
}

short Events(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 ? p.revents : 0;
}

// Up to want bytes from the master, waiting while more come.
std::string ReadMaster(int master, size_t want) {
  std::string got;
  char buf[4096];
  while (got.size() < want && Readable(master)) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

void WriteMaster(int master, const std::string& bytes) {
  ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Up to want bytes through the line, waiting on its descriptor while none waits.
std::string ReceiveLine(LinuxSerialLine& line, size_t want) {
  std::string got;
  while (got.size() < want) {
    if (line.DataWaiting()) {
      got += static_cast<char>(line.ReadByte());
    } else if (!Readable(line.PollFd())) {
      break;
    }
  }
  return got;
}

// Bytes 1-255 in a scrambled order: NUL is "nothing" to ReadByte.
std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(1 + (i * 37 + i / 255) % 255);
  return s;
}

struct Settings {
  tcflag_t iflag, oflag, cflag, lflag;
  std::string cc;
  speed_t ispeed, ospeed;
  bool operator==(const Settings&) const = default;
};

// A pty master reads and sets its slave's termios.
Settings SettingsOf(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return {t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag,
          std::string(reinterpret_cast<const char*>(t.c_cc), sizeof t.c_cc), cfgetispeed(&t),
          cfgetospeed(&t)};
}

void ExpectRaw(const Settings& s) {
  EXPECT_EQ(s.lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(s.iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXANY), 0u);
  EXPECT_EQ(s.oflag & OPOST, 0u);
  EXPECT_EQ(s.cc[VMIN], 0);
  EXPECT_EQ(s.cc[VTIME], 0);
}

using Pty = testing_support::PtyPair;

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    setenv("JAMBIX_COM1", pty.path().c_str(), 1);
  }
  void TearDown() override { unsetenv("JAMBIX_COM1"); }
  Pty pty;
};

TEST(SerialPortMap, EnvironmentNamesTheLineElseTtyS) {
  using platform::LineEndpoint;
  for (int port = 1; port <= 4; ++port) unsetenv(("JAMBIX_COM" + std::to_string(port)).c_str());
  setenv("JAMBIX_COM2", "/dev/pts/7", 1);
  setenv("JAMBIX_COM3", "stdio", 1);
  setenv("JAMBIX_COM4", "", 1);
  EXPECT_EQ(platform::PortEndpoint(1), LineEndpoint::Device("/dev/ttyS0"));
  EXPECT_EQ(platform::PortEndpoint(2), LineEndpoint::Device("/dev/pts/7"));
  EXPECT_EQ(platform::PortEndpoint(3), LineEndpoint::Stdio());
  EXPECT_EQ(platform::PortEndpoint(4), LineEndpoint::Device("/dev/ttyS3")) << "empty counts as unset";
  setenv("JAMBIX_COM4", "telnet", 1);
  EXPECT_EQ(platform::PortEndpoint(4), LineEndpoint::Stdio(LineEndpoint::Protocol::kTelnet));
  for (int port : {0, 5, -1}) EXPECT_TRUE(platform::PortEndpoint(port).None()) << port;
  for (int port = 2; port <= 4; ++port) unsetenv(("JAMBIX_COM" + std::to_string(port)).c_str());
}

// What is no line at all is refused at the first open (error 68) and the
// file is left untouched: a regular file would take the door's screens, and
// /dev/zero would feed it NULs for ever.
TEST(SerialPortMap, OnlyATerminalASocketOrAPipeIsALine) {
  testing_support::TempDir dir;
  dir.Write("plain", "as it was");
  for (const std::string& path : {dir / "plain", std::string("/dev/zero"), std::string("/dev/null")}) {
    setenv("JAMBIX_COM2", path.c_str(), 1);
    LinuxSerialLine line;
    int error = 0;
    try {
      line.Open(2, 8, 0, 0, 2);
    } catch (const platform::RunTimeError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, platform::err::kDeviceUnavailable) << path;
    EXPECT_EQ(line.PollFd(), -1) << path;
  }
  unsetenv("JAMBIX_COM2");
  EXPECT_EQ(dir.Read("plain"), "as it was");
}

// Every operation of an unopened line does nothing: never opened, a port
// outside 1-4, or closed after use (with a key waiting, or the caller gone).
struct UnopenedCase {
  const char* name;
  bool opens;
  int port;
  bool closedAfterUse;
  bool callerHangsUp;
};

class SerialUnopened : public SerialLineTest, public ::testing::WithParamInterface<UnopenedCase> {};

TEST_P(SerialUnopened, EveryOperationIsANoOp) {
  const UnopenedCase& c = GetParam();
  termios quiet{};
  ASSERT_EQ(tcgetattr(pty.master(), &quiet), 0);
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // whatever the master reads came from the line
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &quiet), 0);
  LinuxSerialLine line;
  if (c.opens) line.Open(c.port, 8, 0, 0, 2);
  if (c.closedAfterUse) line.Close();
  WriteMaster(pty.master(), "abc\n");
  ASSERT_TRUE(Readable(pty.slave()));
  if (c.callerHangsUp) {
    pty.CloseSlave();
    pty.CloseMaster();
  }
  EXPECT_EQ(line.PollFd(), -1);
  EXPECT_EQ(line.DataWaiting(), 0);
  EXPECT_EQ(line.ReadByte(), 0);
  EXPECT_EQ(line.CarrierLost(), 0);
  line.Send("xyz");
  line.FlushInput();
  line.Close();
  EXPECT_FALSE(line.TakeCarrierLossEvent());
  EXPECT_EQ(line.Counters().reads + line.Counters().writes, 0u);
  if (!c.callerHangsUp) {
    EXPECT_FALSE(Readable(pty.master(), 0)) << "nothing reached the caller";
    char buf[8];
    EXPECT_EQ(read(pty.slave(), buf, sizeof buf), 4) << "the line is still the kernel's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialUnopened,
    ::testing::Values(UnopenedCase{"NeverOpened", false, 1, false, false},
                      UnopenedCase{"PortZero", true, 0, false, false},
                      UnopenedCase{"PortMinusOne", true, -1, false, false},
                      UnopenedCase{"PortFive", true, 5, false, false},
                      UnopenedCase{"ClosedWithKeyWaiting", true, 1, true, false},
                      UnopenedCase{"ClosedThenCallerGone", true, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialOpen, FirstOpenOfAMissingDeviceIsDeviceUnavailable) {
  setenv("JAMBIX_COM2", "/nonexistent/ttyQ9", 1);
  LinuxSerialLine line;
  try {
    line.Open(2, 8, 0, 0, 2);
    ADD_FAILURE() << "no error";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.number, platform::err::kDeviceUnavailable);
  }
  EXPECT_EQ(line.PollFd(), -1);
  EXPECT_EQ(line.CarrierLost(), 0) << "still unopened";
  unsetenv("JAMBIX_COM2");
}

TEST_F(SerialLineTest, BytesBothWaysUnchangedAndInOrder) {
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  line.FilterKeys(false);  // the transport alone
  // A fresh pty is cooked: CR/LF translation, echo, erase and signal keys
  // would all change these bytes.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  line.Send(all);
  EXPECT_EQ(line.Counters().writes, 0u) << "held back until the door waits";
  line.Flush();
  EXPECT_EQ(line.Counters().writes, 1u) << "one piece, one write";
  EXPECT_EQ(ReadMaster(pty.master(), all.size()), all);

  std::string typed = all.substr(1) + "\r\n\r";
  WriteMaster(pty.master(), typed);
  EXPECT_EQ(ReceiveLine(line, typed.size()), typed);
  EXPECT_EQ(line.ReadByte(), 0) << "empty ring";
  EXPECT_FALSE(Readable(pty.master(), 0)) << "nothing echoed back to the caller";
  EXPECT_EQ(line.CarrierLost(), 0);
  EXPECT_FALSE(line.TakeCarrierLossEvent());
}

TEST_F(SerialLineTest, FullRingLeavesTheRestInTheKernelInOrder) {
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  line.FilterKeys(false);
  const std::string sent = Pattern(3000);
  WriteMaster(pty.master(), sent);
  int queued = 0;
  for (int i = 0; i < 500 && queued < 3000; ++i) {
    poll(nullptr, 0, 10);  // the pty hands bytes over asynchronously
    ioctl(pty.slave(), FIONREAD, &queued);
  }
  ASSERT_EQ(queued, 3000);

  for (int i = 0; i < 5; ++i) EXPECT_EQ(line.DataWaiting(), 1);
  ioctl(pty.slave(), FIONREAD, &queued);
  EXPECT_EQ(queued, 3000 - LinuxSerialLine::kBufferSize) << "a full ring stops reading";
  EXPECT_EQ(ReceiveLine(line, sent.size()), sent);
}

// What the caller types reaches the ring cleaned: an arrow key and a late
// cursor report leave nothing, CR LF and a bare LF are one Enter each, and a
// lone ESC is given once its quiet time has passed, the line telling the
// wait how long that is.
TEST_F(SerialLineTest, CallerKeysReachTheRingClean) {
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  WriteMaster(pty.master(), "a\x1b[Ab\x1b[12;40Rc\r\nd\ne");
  EXPECT_EQ(ReceiveLine(line, 7), "abc\rd\re");
  EXPECT_LT(line.WaitHint(), 0) << "nothing held";

  WriteMaster(pty.master(), "\x1b");
  ASSERT_TRUE(Readable(line.PollFd()));
  EXPECT_EQ(line.DataWaiting(), 0) << "a lone ESC is held";
  const double hint = line.WaitHint();
  EXPECT_GT(hint, 0);
  EXPECT_LE(hint, terminal::CallerKeys::kEscQuiet);
  poll(nullptr, 0, static_cast<int>(hint * 1000) + 20);
  EXPECT_EQ(line.DataWaiting(), 1) << "given after its quiet time, with nothing more arriving";
  EXPECT_EQ(line.ReadByte(), 27);
  EXPECT_LT(line.WaitHint(), 0);

  line.FilterKeys(false);  // the door reads a terminal's answer
  WriteMaster(pty.master(), "\x1b[1;1R");
  EXPECT_EQ(ReceiveLine(line, 6), "\x1b[1;1R");
}

TEST_F(SerialLineTest, FlushInputDiscardsRingAndKernelQueue) {
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  WriteMaster(pty.master(), Pattern(3000));
  int queued = 0;
  for (int i = 0; i < 500 && queued < 3000; ++i) {
    poll(nullptr, 0, 10);
    ioctl(pty.slave(), FIONREAD, &queued);
  }
  ASSERT_EQ(line.DataWaiting(), 1);
  line.FlushInput();
  EXPECT_EQ(line.DataWaiting(), 0);
  WriteMaster(pty.master(), "Z");
  EXPECT_EQ(ReceiveLine(line, 1), "Z");
  EXPECT_EQ(line.ReadByte(), 0);
}

// The caller hanging up (the master closing) is a lost carrier, seen by each
// way the door asks.
enum class Asks { CarrierLost, DataWaiting, Send, ReadThenSend };
void PrintTo(Asks c, std::ostream* os) {
  static const char* const kNames[] = {"CarrierLost", "DataWaiting", "Send", "ReadThenSend"};
  *os << kNames[static_cast<int>(c)];
}

class SerialHangUp : public SerialLineTest, public ::testing::WithParamInterface<Asks> {};

TEST_P(SerialHangUp, SeenAsLostCarrier) {
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  pty.CloseSlave();
  pty.CloseMaster();
  switch (GetParam()) {
    case Asks::CarrierLost:
      EXPECT_EQ(line.CarrierLost(), 1);
      break;
    case Asks::DataWaiting:
      EXPECT_EQ(line.DataWaiting(), 0);
      EXPECT_TRUE(line.TakeCarrierLossEvent());
      EXPECT_FALSE(line.TakeCarrierLossEvent()) << "taking clears it";
      break;
    case Asks::Send:
      line.Send(std::string(100000, 'x'));
      EXPECT_LE(line.Counters().writes, 1u) << "stops at the first refused write";
      EXPECT_TRUE(line.TakeCarrierLossEvent());
      break;
    case Asks::ReadThenSend:
      EXPECT_EQ(line.ReadByte(), 0);
      line.Send("x");
      line.Flush();
      EXPECT_TRUE(line.TakeCarrierLossEvent());
      break;
  }
  EXPECT_EQ(line.CarrierLost(), 1) << "stays lost";
}

INSTANTIATE_TEST_SUITE_P(Ways, SerialHangUp,
                         ::testing::Values(Asks::CarrierLost, Asks::DataWaiting, Asks::Send,
                                           Asks::ReadThenSend),
                         ::testing::PrintToStringParamName());

// Right after a wait that saw the line neither readable nor hung up, the
// line asks the kernel nothing (an idle wake is the wait alone); what comes
// after that wait ends the next wait at once and is seen then.
enum class Meanwhile { Key, HangUp };
void PrintTo(Meanwhile m, std::ostream* os) { *os << (m == Meanwhile::Key ? "Key" : "HangUp"); }

class NoKeyboard : public platform::Keyboard {
 public:
  std::string ReadKey() override { return {}; }
};

class SerialQuietWait : public SerialLineTest, public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(SerialQuietWait, AsksNothingThenSeesWhatCame) {
  // A window no loaded machine outlasts between the wait and the asking.
  LinuxSerialLine line(LinuxSerialLine::kDefaultStallSeconds, 60.0);
  NoKeyboard keyboard;
  platform::LinuxWaiter waiter(line, keyboard);
  line.Open(1, 8, 0, 0, 2);
  waiter.WaitForInput(0.01);  // nothing comes
  line.ResetCounters();
  EXPECT_EQ(line.CarrierLost(), 0);
  EXPECT_EQ(line.DataWaiting(), 0);
  EXPECT_EQ(line.ReadByte(), 0);
  EXPECT_EQ(line.Counters().polls + line.Counters().reads, 0u);

  if (GetParam() == Meanwhile::Key) {
    WriteMaster(pty.master(), "k");
  } else {
    pty.CloseSlave();
    pty.CloseMaster();
  }
  waiter.WaitForInput(kWaitMs / 1000.0);  // ended at once by what came
  if (GetParam() == Meanwhile::Key) {
    EXPECT_EQ(line.DataWaiting(), 1);
    EXPECT_EQ(line.ReadByte(), 'k');
    EXPECT_EQ(line.CarrierLost(), 0);
  } else {
    EXPECT_EQ(line.CarrierLost(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Comes, SerialQuietWait, ::testing::Values(Meanwhile::Key, Meanwhile::HangUp),
                         ::testing::PrintToStringParamName());

TEST_F(SerialLineTest, ReopenAfterHangUpIsLostCarrierNotAnError) {
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  pty.CloseSlave();
  pty.CloseMaster();
  line.Close();
  EXPECT_NO_THROW(line.Open(1, 8, 0, 0, 2));
  EXPECT_EQ(line.CarrierLost(), 1);
  EXPECT_TRUE(line.TakeCarrierLossEvent());
  line.Send("x");
  EXPECT_TRUE(line.TakeCarrierLossEvent());
}

TEST_F(SerialLineTest, CloseAndReopenKeepTheCallerOnTheLine) {
  pty.CloseSlave();
  LinuxSerialLine line;
  for (int round = 0; round < 3; ++round) {
    line.Open(1, 8, 0, 0, 2);
    EXPECT_EQ(line.CarrierLost(), 0) << round;
    line.Send("ping");
    line.Flush();
    EXPECT_EQ(ReadMaster(pty.master(), 4), "ping") << round;
    WriteMaster(pty.master(), "pong");
    EXPECT_EQ(ReceiveLine(line, 4), "pong") << round;
    line.Close();
    EXPECT_EQ(Events(pty.master()) & POLLHUP, 0) << "the caller's side still sees the line up";
  }
  line.Release();
  EXPECT_NE(Events(pty.master()) & POLLHUP, 0) << "the door's end lets the line go";
}

// Bytes held back in the send buffer go out, in order, before the line is
// closed, reopened or given back: nothing the door sent is lost at its end.
TEST_F(SerialLineTest, HeldBackBytesGoOutBeforeCloseReopenAndEnd) {
  pty.CloseSlave();
  {
    LinuxSerialLine line;
    line.Open(1, 8, 0, 0, 2);
    line.Send("one ");
    EXPECT_FALSE(Readable(pty.master(), 0)) << "held back";
    line.Close();
    EXPECT_EQ(ReadMaster(pty.master(), 4), "one ");
    line.Open(1, 8, 0, 0, 2);
    line.Send("two ");
    line.Open(1, 8, 0, 0, 2);  // an Open while open closes first
    EXPECT_EQ(ReadMaster(pty.master(), 4), "two ");
    line.Send("three ");
    line.Release();
    EXPECT_EQ(ReadMaster(pty.master(), 6), "three ");
    line.Open(1, 8, 0, 0, 2);
    line.Send(std::string(LinuxSerialLine::kSendBufferBytes, 'x'));
    EXPECT_TRUE(Readable(pty.master(), 1000)) << "a full buffer goes without waiting for a flush";
    EXPECT_EQ(ReadMaster(pty.master(), LinuxSerialLine::kSendBufferBytes).size(), LinuxSerialLine::kSendBufferBytes);
    line.Send("four");
  }
  EXPECT_EQ(ReadMaster(pty.master(), 4), "four") << "the destructor too";
}

TEST_F(SerialLineTest, KeyTypedWhileClosedIsReadAfterReopen) {
  pty.CloseSlave();
  LinuxSerialLine line;
  line.Open(1, 8, 0, 0, 2);
  line.Close();
  WriteMaster(pty.master(), "q");
  line.Open(1, 8, 0, 0, 2);
  EXPECT_EQ(ReceiveLine(line, 1), "q");
}

// Settings found on the line, and how the door's use of it ends.
struct Found {
  const char* name;
  void (*prepare)(termios&);
};
enum class Ends { Close, ReleaseAfterReopens, Destructor };

class SerialGivesBack : public SerialLineTest,
                        public ::testing::WithParamInterface<std::tuple<Found, Ends>> {};

TEST_P(SerialGivesBack, SettingsExactlyAsFound) {
  auto [found, ends] = GetParam();
  termios t{};
  ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
  found.prepare(t);
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &t), 0);
  const Settings before = SettingsOf(pty.master());
  pty.CloseSlave();
  {
    LinuxSerialLine line;
    line.Open(1, 8, 0, 0, 2);
    Settings during = SettingsOf(pty.master());
    ExpectRaw(during);
    EXPECT_NE(during.cflag & CRTSCTS, 0u);
    EXPECT_EQ(during.cflag & (CSIZE | PARENB | PARODD), before.cflag & (CSIZE | PARENB | PARODD))
        << "speed 0 keeps the framing";
    EXPECT_EQ(during.ospeed, before.ospeed);
    switch (ends) {
      case Ends::Close:
        // The door's own close within a visit keeps its settings (a cooked
        // second would echo the caller's keys); only the end gives them back.
        line.Close();
        EXPECT_EQ(SettingsOf(pty.master()), during);
        break;
      case Ends::ReleaseAfterReopens:
        line.Close();
        line.Open(1, 8, 0, 0, 0);
        line.Close();
        line.Open(1, 8, 0, 0, 1);
        line.Release();
        EXPECT_EQ(SettingsOf(pty.master()), before);
        break;
      case Ends::Destructor:
        break;
    }
  }
  EXPECT_EQ(SettingsOf(pty.master()), before);
}

void CookedWithHupcl(termios& t) { t.c_cflag |= HUPCL; }
void CookedWithoutHupcl(termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(HUPCL); }
void SevenEvenAt2400WithXon(termios& t) {
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARODD | CLOCAL)) | CS7 | PARENB | HUPCL;
  t.c_iflag |= IXON | IXOFF;
  cfsetspeed(&t, B2400);
}

std::string GivesBackName(const ::testing::TestParamInfo<std::tuple<Found, Ends>>& info) {
  static const char* const kEnds[] = {"Close", "ReleaseAfterReopens", "Destructor"};
  return std::string(std::get<0>(info.param).name) + "_" +
         kEnds[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialGivesBack,
    ::testing::Combine(::testing::Values(Found{"CookedWithHupcl", CookedWithHupcl},
                                         Found{"CookedWithoutHupcl", CookedWithoutHupcl},
                                         Found{"SevenEvenAt2400WithXon", SevenEvenAt2400WithXon}),
                       ::testing::Values(Ends::Close, Ends::ReleaseAfterReopens, Ends::Destructor)),
    GivesBackName);

struct ModeCase {
  int dataBits, parity;
  int32_t speed;
  int handshake;
  tcflag_t cflagMask, cflag;  // expected cflag bits under the mask
  tcflag_t iflagMask, iflag;
  speed_t rate;  // B0: unchanged from the fresh pty's
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << testing_support::CaseName("Bits", c.dataBits, "Parity", c.parity, "Speed", c.speed, "Handshake", c.handshake); }

class SerialDoorMode : public SerialLineTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SerialDoorMode, FramingAndHandshake) {
  const ModeCase& c = GetParam();
  const Settings before = SettingsOf(pty.master());
  LinuxSerialLine line;
  line.Open(1, c.dataBits, c.parity, c.speed, c.handshake);
  Settings during = SettingsOf(pty.master());
  ExpectRaw(during);
  EXPECT_EQ(during.cflag & c.cflagMask, c.cflag);
  EXPECT_EQ(during.iflag & c.iflagMask, c.iflag);
  EXPECT_EQ(during.ospeed, c.rate == B0 ? before.ospeed : c.rate);
}

// A pty keeps CS8 without a parity bit whatever is asked; the parity's kind
// (PARODD, CMSPAR) and the speed still show what the line chose.
constexpr tcflag_t kFrame = PARODD | CMSPAR | CRTSCTS;
constexpr tcflag_t kXon = IXON | IXOFF;

INSTANTIATE_TEST_SUITE_P(
    Table, SerialDoorMode,
    ::testing::Values(ModeCase{8, 0, 0, 0, CRTSCTS, 0, kXon, 0, B0},
                      ModeCase{8, 0, 0, 1, CRTSCTS, 0, kXon, kXon, B0},
                      ModeCase{8, 0, 0, 2, CRTSCTS, CRTSCTS, kXon, 0, B0},
                      ModeCase{8, 0, 0, 3, CRTSCTS, CRTSCTS, kXon, kXon, B0},
                      ModeCase{7, 2, 9600, 2, kFrame, CRTSCTS, kXon, 0, B9600},
                      ModeCase{8, 1, 2400, 0, kFrame, PARODD, kXon, 0, B2400},
                      ModeCase{5, 3, 300, 0, kFrame, PARODD | CMSPAR, kXon, 0, B300},
                      ModeCase{8, 4, 1200, 1, kFrame, CMSPAR, kXon, kXon, B1200},
                      ModeCase{9, 0, 115200, 0, kFrame, 0, kXon, 0, B115200},
                      ModeCase{8, 0, 12345, 0, kFrame, 0, kXon, 0, B0}),
                         ::testing::PrintToStringParamName());

TEST_F(SerialLineTest, PeerThatStopsReadingDoesNotHangSend) {
  LinuxSerialLine line(0.05);
  line.Open(1, 8, 0, 0, 2);
  line.Send(std::string(1 << 20, 'x'));  // far more than a pty holds; nobody reads
  EXPECT_TRUE(line.TakeCarrierLossEvent());
  EXPECT_EQ(line.CarrierLost(), 1);

  // The next open starts clean: the caller is still there.
  line.Close();
  line.Open(1, 8, 0, 0, 2);
  EXPECT_FALSE(line.TakeCarrierLossEvent());
  EXPECT_EQ(line.CarrierLost(), 0);
  char buf[4096];
  while (Readable(pty.master(), 200) && read(pty.master(), buf, sizeof buf) > 0) {
  }
  line.Send("ok");
  line.Flush();
  EXPECT_FALSE(line.TakeCarrierLossEvent());
  EXPECT_EQ(ReadMaster(pty.master(), 2), "ok");
}

// Fds 0 and 1 pointed at ptys for the scope; observations are checked after
// it ends, since test output goes to fd 1.
class StdioOnto {
 public:
  StdioOnto(int in, int out) : in_(dup(0)), out_(dup(1)) {
    fflush(stdout);
    dup2(in, 0);
    dup2(out, 1);
  }
  ~StdioOnto() {
    dup2(in_, 0);
    dup2(out_, 1);
    close(in_);
    close(out_);
  }

 private:
  int in_, out_;
};

struct StdioSeen {
  std::string received, sent;
  std::optional<Settings> inDuring, outDuring, inAfter, outAfter;
  int fd0Flags = -1, fd1Flags = -1, fd0FlagsDuring = -1;
  bool fdsStillOpen = false;
  int carrierAfterHangUp = -1;
  bool eventAfterHangUp = false;
  ssize_t wrote = 0;
};

class SerialStdio : public ::testing::TestWithParam<bool> {};

TEST_P(SerialStdio, DoorOwnDescriptorsSetRawAndGivenBack) {
  const bool twoTtys = GetParam();
  Pty a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  Pty& outPty = twoTtys ? b : a;
  const Settings inBefore = SettingsOf(a.master()), outBefore = SettingsOf(outPty.master());
  setenv("JAMBIX_COM3", "stdio", 1);
  StdioSeen seen;
  {
    StdioOnto redirect(a.slave(), outPty.slave());
    seen.fd0Flags = fcntl(0, F_GETFL);
    seen.fd1Flags = fcntl(1, F_GETFL);
    LinuxSerialLine line;
    line.Open(3, 8, 0, 0, 2);
    seen.inDuring = SettingsOf(a.master());
    seen.outDuring = SettingsOf(outPty.master());
    seen.fd0FlagsDuring = fcntl(0, F_GETFL);
    seen.wrote = write(a.master(), "hi\r", 3);
    seen.received = ReceiveLine(line, 3);
    line.Send("out\n");
    line.Flush();
    seen.sent = ReadMaster(outPty.master(), 4);
    line.Close();
    line.Open(3, 8, 0, 0, 2);
    line.Release();
    seen.inAfter = SettingsOf(a.master());
    seen.outAfter = SettingsOf(outPty.master());
    seen.fdsStillOpen = fcntl(0, F_GETFD) >= 0 && fcntl(1, F_GETFD) >= 0;

    line.Open(3, 8, 0, 0, 2);
    outPty.CloseMaster();
    a.CloseMaster();
    seen.carrierAfterHangUp = line.CarrierLost();
    seen.eventAfterHangUp = line.DataWaiting() == 0 && line.TakeCarrierLossEvent();
  }
  unsetenv("JAMBIX_COM3");

  ASSERT_EQ(seen.wrote, 3);
  EXPECT_EQ(seen.received, "hi\r");
  EXPECT_EQ(seen.sent, "out\n");
  ExpectRaw(*seen.inDuring);
  ExpectRaw(*seen.outDuring);
  EXPECT_EQ(seen.fd0FlagsDuring, seen.fd0Flags) << "the host's descriptor keeps its flags";
  EXPECT_EQ(*seen.inAfter, inBefore);
  EXPECT_EQ(*seen.outAfter, outBefore);
  EXPECT_TRUE(seen.fdsStillOpen);
  EXPECT_EQ(seen.carrierAfterHangUp, 1);
  EXPECT_TRUE(seen.eventAfterHangUp);
}

INSTANTIATE_TEST_SUITE_P(Ttys, SerialStdio, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TwoTtys" : "OneTty"; });


// A caller on a socket (a bridge handing the door its standard input and
// output) has no tcflush: the flush must still drop what waits in the kernel.
TEST(SerialStdioSocket, FlushInputDiscardsWhatTheSocketHolds) {
  CallerConnection sp(CallerConnection::kSocketPair);
  ASSERT_TRUE(sp.ok());
  const std::string burst = Pattern(3000);
  ASSERT_EQ(write(sp.caller, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
  setenv("JAMBIX_COM2", "stdio", 1);
  int waitingBefore = -1, waitingAfter = -1;
  std::string next;
  {
    StdioOnto redirect(sp.host, sp.host);
    LinuxSerialLine line;
    line.Open(2, 8, 0, 0, 2);
    waitingBefore = line.DataWaiting();
    line.FlushInput();
    waitingAfter = line.DataWaiting();
    if (write(sp.caller, "Z", 1) == 1) next = ReceiveLine(line, 1);
    line.Release();
  }
  unsetenv("JAMBIX_COM2");
  EXPECT_EQ(waitingBefore, 1);
  EXPECT_EQ(waitingAfter, 0);
  EXPECT_EQ(next, "Z") << "only what came after the flush is read";
}

}  // namespace

namespace {

// A pty always reads back CS8 without parity, so the framing a real serial
// port keeps is judged on the settings the door computes for it: speed 0
// leaves a BBS's 7-bit line with parity as found, raw all the same.
struct FramingCase {
  const char* name;
  tcflag_t found;  // CSIZE | PARENB | PARODD as the BBS left them
  int dataBits, parity;
  int32_t speed;
  tcflag_t want;
};

class SerialDoorFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(SerialDoorFraming, SpeedZeroKeepsCharacterSizeAndParity) {
  const FramingCase& c = GetParam();
  termios found{};
  found.c_iflag = ICRNL | IXON | ISTRIP | INPCK;
  found.c_oflag = OPOST | ONLCR;
  found.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  found.c_cflag = c.found | CREAD | HUPCL;
  cfsetspeed(&found, B2400);
  const termios t = platform::DoorTermios(found, c.dataBits, c.parity, c.speed, 2);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD), c.want);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "raw";
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(t.c_iflag & INPCK, found.c_iflag & INPCK) << "parity checking as the BBS set it";
  EXPECT_EQ(t.c_cflag & HUPCL, HUPCL) << "HUPCL as found";
  EXPECT_EQ(cfgetospeed(&t), c.speed == 0 ? B2400 : B9600);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialDoorFraming,
    ::testing::Values(FramingCase{"SevenEvenKept", CS7 | PARENB, 8, 0, 0, CS7 | PARENB},
                      FramingCase{"SevenOddKept", CS7 | PARENB | PARODD, 8, 0, 0, CS7 | PARENB | PARODD},
                      FramingCase{"EightNoneKept", CS8, 7, 2, 0, CS8},
                      FramingCase{"AskedWithASpeed", CS7 | PARENB, 8, 0, 9600, CS8},
                      FramingCase{"SevenEvenAskedWithASpeed", CS8, 7, 2, 9600, CS7 | PARENB}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- a socket line (DOOR32.SYS comm type 2, or `telnet` on stdio) ----------

namespace {

const std::string kIac = "\xFF";
std::string Cmd(int verb, int option) { return kIac + static_cast<char>(verb) + static_cast<char>(option); }
const std::string kOffer = Cmd(251, 1) + Cmd(251, 3) + Cmd(251, 0) + Cmd(253, 0);

// The socket as the host handed it over: file flags and the options a door
// could be tempted to set.
struct SocketState {
  int flags, sndbuf, rcvbuf, keepalive;
  timeval rcvtimeo;
  bool operator==(const SocketState& o) const {
    return flags == o.flags && sndbuf == o.sndbuf && rcvbuf == o.rcvbuf && keepalive == o.keepalive &&
           rcvtimeo.tv_sec == o.rcvtimeo.tv_sec && rcvtimeo.tv_usec == o.rcvtimeo.tv_usec;
  }
};

SocketState StateOf(int fd) {
  SocketState s{};
  s.flags = fcntl(fd, F_GETFL);
  socklen_t len = sizeof(int);
  getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &s.sndbuf, &len);
  len = sizeof(int);
  getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &s.rcvbuf, &len);
  len = sizeof(int);
  getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &s.keepalive, &len);
  len = sizeof s.rcvtimeo;
  getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &s.rcvtimeo, &len);
  return s;
}

class SocketLine : public ::testing::TestWithParam<bool> {};  // the host's socket non-blocking

TEST_P(SocketLine, SpeaksTelnetAndGivesTheSocketBackAsFound) {
  CallerConnection sp(CallerConnection::kSocketPair);
  ASSERT_TRUE(sp.ok());
  if (GetParam()) fcntl(sp.host, F_SETFL, fcntl(sp.host, F_GETFL) | O_NONBLOCK);
  const SocketState before = StateOf(sp.host);
  {
    LinuxSerialLine line;
    line.OpenHandle(2, sp.host, 1, 0, 2);
    EXPECT_EQ(ReadMaster(sp.caller, kOffer.size()), kOffer) << "the offer comes first";
    EXPECT_EQ(StateOf(sp.host), before) << "never switched to non-blocking";

    line.Send("Jo\xFFhn\r\n");
    line.Flush();
    const std::string doubled = "Jo\xFF\xFFhn\r\n";
    EXPECT_EQ(ReadMaster(sp.caller, doubled.size()), doubled) << "0xFF doubled, nothing else changed";

    // The client's answers and requests, a window-size report, typed keys.
    WriteMaster(sp.caller, Cmd(253, 1) + Cmd(253, 3) + "1" + Cmd(251, 31) + kIac + "\xFA\x1F" +
                               std::string("\0\x50\0\x19", 4) + kIac + "\xF0" + "2\r" + std::string(1, '\0') +
                               Cmd(253, 24) + "3\r\n");
    EXPECT_EQ(ReceiveLine(line, 5), "12\r3\r") << "commands removed, CR NUL and CR LF one Enter each";
    EXPECT_EQ(ReadMaster(sp.caller, 6), Cmd(253, 31) + Cmd(252, 24)) << "sizes taken, the rest refused";
    EXPECT_EQ(line.ReadByte(), 0);

    line.Close();
    line.Open(1, 8, 0, 0, 2);  // the door's own reopen: the same socket
    line.Send("ok");
    line.Flush();
    EXPECT_EQ(ReadMaster(sp.caller, 2), "ok");
    EXPECT_EQ(line.CarrierLost(), 0);
  }
  EXPECT_GE(fcntl(sp.host, F_GETFD), 0) << "given back open";
  EXPECT_EQ(StateOf(sp.host), before) << "and unchanged";
  EXPECT_EQ(write(sp.caller, "z", 1), 1) << "still connected for the host";
}

INSTANTIATE_TEST_SUITE_P(HostFlags, SocketLine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NonBlocking" : "Blocking"; });

enum class Gone { EndOfFile, Reset, WriteAfterClose };

class SocketHangUp : public ::testing::TestWithParam<Gone> {};

TEST_P(SocketHangUp, IsALostCarrier) {
  CallerConnection tcp(CallerConnection::kTcp);
  ASSERT_TRUE(tcp.ok());
  LinuxSerialLine line;
  line.OpenHandle(2, tcp.host, 1, 0, 2);
  ASSERT_EQ(ReadMaster(tcp.caller, kOffer.size()), kOffer);
  WriteMaster(tcp.caller, "a");
  ASSERT_EQ(ReceiveLine(line, 1), "a");
  switch (GetParam()) {
    case Gone::EndOfFile:
      shutdown(tcp.caller, SHUT_WR);
      ASSERT_TRUE(Readable(line.PollFd()));
      EXPECT_EQ(line.DataWaiting(), 0);
      break;
    case Gone::Reset:
      tcp.Reset();
      ASSERT_TRUE(Readable(line.PollFd()));
      EXPECT_EQ(line.DataWaiting(), 0);
      break;
    case Gone::WriteAfterClose:
      tcp.CloseCaller();
      poll(nullptr, 0, 50);
      for (int i = 0; i < 3 && !line.TakeCarrierLossEvent(); ++i) {
        line.Send(std::string(1000, 'x'));  // EPIPE once the peer's RST is back
        line.Flush();
        poll(nullptr, 0, 50);
      }
      break;
  }
  EXPECT_EQ(line.CarrierLost(), 1);
  line.Release();
  EXPECT_GE(fcntl(tcp.host, F_GETFD), 0) << "given back open";
}

std::string GoneName(const ::testing::TestParamInfo<Gone>& info) {
  static const char* const kNames[] = {"EndOfFile", "Reset", "WriteAfterClose"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, SocketHangUp,
                         ::testing::Values(Gone::EndOfFile, Gone::Reset, Gone::WriteAfterClose), GoneName);

bool SameDevice(int a, int b) {
  struct stat sa {}, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) ? sa.st_rdev == sb.st_rdev : (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
}

// Which line a DOOR32.SYS names: the handle when it is what the comm type
// says, else stdio (telnet) or the COM port's mapping (serial).
TEST_F(SerialLineTest, Door32HandleOrItsFallBack) {
  Pty other;
  ASSERT_TRUE(other.ok());
  {
    LinuxSerialLine line;  // comm type 1, an open terminal handle: that terminal
    line.OpenHandle(1, other.slave(), 1, 0, 2);
    EXPECT_TRUE(SameDevice(line.PollFd(), other.slave()));
    line.Send("t");
    line.Flush();
    EXPECT_EQ(ReadMaster(other.master(), 1), "t");
    line.Close();
    line.Open(1, 8, 0, 0, 2);  // the reopen keeps to the handle's line, not COM1's
    EXPECT_TRUE(SameDevice(line.PollFd(), other.slave()));
  }
  {
    LinuxSerialLine line;  // comm type 1, a handle that is not open: COM1 through the map
    line.OpenHandle(1, 987, 1, 0, 2);
    EXPECT_TRUE(SameDevice(line.PollFd(), pty.slave()));
  }
  {
    StdioOnto redirect(other.slave(), other.slave());
    LinuxSerialLine line;  // comm type 2, a handle that is not open: stdio
    line.OpenHandle(2, 987, 1, 0, 2);
    ASSERT_GE(line.PollFd(), 0);
    EXPECT_TRUE(SameDevice(line.PollFd(), other.slave()));
  }
  // No line to be found: comm type 1 with neither an open terminal nor a
  // port 1-4, and comm types DOOR32.SYS does not have.
  struct Refused {
    int commType;
    int32_t handle;
    int port;
  };
  for (const Refused& r : {Refused{1, 987, 0}, Refused{1, 987, 5}, Refused{3, other.slave(), 1}, Refused{-1, 0, 1}}) {
    LinuxSerialLine line;
    int error = 0;
    try {
      line.OpenHandle(r.commType, r.handle, r.port, 0, 2);
    } catch (const platform::RunTimeError& e) {
      error = e.number;
    }
    EXPECT_EQ(error, platform::err::kDeviceUnavailable) << "comm type " << r.commType << ", handle " << r.handle;
    EXPECT_EQ(line.PollFd(), -1);
  }
}

// `telnet` in the port map: the door's standard input and output are the
// caller's connection (inetd, socket activation, socat), spoken to in telnet.
TEST(SerialStdioTelnet, StdioSpeaksTelnet) {
  CallerConnection sp(CallerConnection::kSocketPair);
  ASSERT_TRUE(sp.ok());
  setenv("JAMBIX_COM4", "telnet", 1);
  std::string offer, sent, received;
  {
    StdioOnto redirect(sp.host, sp.host);
    LinuxSerialLine line;
    line.Open(4, 8, 0, 0, 2);
    offer = ReadMaster(sp.caller, kOffer.size());
    line.Send("\xFF");
    line.Flush();
    sent = ReadMaster(sp.caller, 2);
    if (write(sp.caller, "\xFF\xFB\x1Fk", 4) == 4) received = ReceiveLine(line, 1);
    line.Release();
  }
  unsetenv("JAMBIX_COM4");
  EXPECT_EQ(offer, kOffer);
  EXPECT_EQ(sent, "\xFF\xFF");
  EXPECT_EQ(received, "k");
}

}  // namespace
