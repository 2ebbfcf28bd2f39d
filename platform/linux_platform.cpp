#include "platform/linux_platform.h"

#include "platform/console_server.h"
#include "platform/linux_clock.h"
#include "platform/linux_keyboard.h"
#include "platform/linux_shell.h"
#include "platform/linux_waiter.h"
#include "platform/local_terminal.h"
#include "platform/plain_terminate.h"
#include "platform/random_std.h"
#include "platform/terminal_claim.h"
#include "platform/terminal_display.h"

namespace platform {
namespace {

// The local keyboard's keys first, then those of the console holding the keyboard.
class NodeKeyboard : public Keyboard {
 public:
  NodeKeyboard(Keyboard& local, ConsoleServer& server) : local_(local), server_(server) {}
  std::string ReadKey() override {
    std::string key = local_.ReadKey();
    fromConsole_ = key.empty();
    return fromConsole_ ? server_.TakeKey() : key;
  }
  bool LastKeyFromConsole() const override { return fromConsole_; }
  void TellConsole(const std::string& text) override { server_.TellKeySender(text); }
  int PollFd() const override { return local_.PollFd(); }
  double WaitHint() const override { return local_.WaitHint(); }
  bool SysopPresent() const override { return local_.PollFd() >= 0 || server_.HoldsKeyboard(); }

 private:
  Keyboard& local_;
  ConsoleServer& server_;
  bool fromConsole_ = false;
};

}  // namespace

// The sysop's screen, painted once the terminal is this node's.
class LinuxPlatform::LocalDisplay : public terminal::Display {
 public:
  explicit LocalDisplay(TerminalClaim& claim) : claim_(claim) {}
  void Show(const terminal::Screen& screen, uint64_t bells) override {
    LocalTerminal* terminal = claim_.Get();
    if (terminal == nullptr) return;
    if (!display_) display_ = std::make_unique<TerminalDisplay>(*terminal);
    display_->Show(screen, bells);
  }
  void Released() { display_.reset(); }

 private:
  TerminalClaim& claim_;
  std::unique_ptr<TerminalDisplay> display_;
};

// The sysop's keys, read once the terminal is this node's.
class LinuxPlatform::LocalKeys : public Keyboard {
 public:
  explicit LocalKeys(TerminalClaim& claim) : claim_(claim) {}
  void Taken(LocalTerminal& terminal) {
    keyboard_ = std::make_unique<LinuxKeyboard>(terminal.Fd(), LinuxKeyboard::TerminalKeyTable());
  }
  void Released() { keyboard_.reset(); }
  std::string ReadKey() override { return claim_.Get() != nullptr && keyboard_ ? keyboard_->ReadKey() : ""; }
  int PollFd() const override { return claim_.Get() != nullptr && keyboard_ ? keyboard_->PollFd() : -1; }
  double WaitHint() const override { return keyboard_ ? keyboard_->WaitHint() : -1; }
  void WaitSaw(int fd, bool readyOrGone) override {
    if (keyboard_) keyboard_->WaitSaw(fd, readyOrGone);
  }

 private:
  TerminalClaim& claim_;
  std::unique_ptr<LinuxKeyboard> keyboard_;
};

LinuxPlatform::LinuxPlatform(int argc, char** argv) {
  InstallPlainTerminate();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine_ += ' ';
    commandLine_ += argv[i];
  }
  claim_ = std::make_unique<TerminalClaim>(
      [this](LocalTerminal& terminal) {
        keyboard_->Taken(terminal);
        shell_->SetTerminal(&terminal);
      },
      [this] {
        display_->Released();
        keyboard_->Released();
        shell_->SetTerminal(nullptr);
      });
  auto display = std::make_unique<LocalDisplay>(*claim_);
  display_ = display.get();
  console_ = std::make_unique<terminal::Console>(std::move(display));
  line_ = std::make_unique<LinuxSerialLine>();
  line_->OnFirstOpen([this](int in, int out) { claim_->LineOpened(in, out); });
  keyboard_ = std::make_unique<LocalKeys>(*claim_);
  clock_ = std::make_unique<LinuxClock>();
  server_ = std::make_unique<ConsoleServer>(*console_);
  keys_ = std::make_unique<NodeKeyboard>(*keyboard_, *server_);
  waiter_ = std::make_unique<LinuxWaiter>(*line_, *keyboard_);
  waiter_->AddSource(server_.get());
  shell_ = std::make_unique<LinuxShell>(nullptr, [this] { return waiter_->StopRequested(); });
  random_ = std::make_unique<StdRandom>();
}

LinuxPlatform::~LinuxPlatform() {
  // Teardown must finish whatever failed last: nothing here may throw out.
  try {
    console_->Present();
  } catch (...) {
  }
  try {
    line_->Release();
  } catch (...) {
  }
  shell_.reset();
  keys_.reset();
  server_.reset();  // consoles told the node ended, the socket removed
  keyboard_.reset();
  line_.reset();
  console_.reset();  // the display before the terminal it paints on
  claim_.reset();
}

bool LinuxPlatform::Headless() { return claim_->Get() == nullptr; }
LinuxSerialLine& LinuxPlatform::line() { return *line_; }
LineTransport& LinuxPlatform::transport() { return *line_; }
Keyboard& LinuxPlatform::keyboard() { return *keys_; }
Clock& LinuxPlatform::clock() { return *clock_; }
Waiter& LinuxPlatform::waiter() { return *waiter_; }
Shell& LinuxPlatform::shell() { return *shell_; }
Random& LinuxPlatform::random() { return *random_; }

}  // namespace platform
