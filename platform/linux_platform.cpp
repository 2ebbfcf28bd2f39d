#include "platform/linux_platform.h"

#include "platform/console_server.h"
#include "platform/linux_clock.h"
#include "platform/linux_keyboard.h"
#include "platform/linux_serial.h"
#include "platform/linux_shell.h"
#include "platform/linux_waiter.h"
#include "platform/local_terminal.h"
#include "platform/plain_terminate.h"
#include "platform/random_std.h"
#include "platform/terminal_display.h"

namespace platform {
namespace {

// The local keyboard's keys first, then those of the console holding the keyboard.
class NodeKeyboard : public Keyboard {
 public:
  NodeKeyboard(Keyboard& local, ConsoleServer& server) : local_(local), server_(server) {}
  std::string ReadKey() override {
    std::string key = local_.ReadKey();
    return key.empty() ? server_.TakeKey() : key;
  }
  int PollFd() const override { return local_.PollFd(); }
  double WaitHint() const override { return local_.WaitHint(); }

 private:
  Keyboard& local_;
  ConsoleServer& server_;
};

}  // namespace

LinuxPlatform::LinuxPlatform(int argc, char** argv) {
  InstallPlainTerminate();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine_ += ' ';
    commandLine_ += argv[i];
  }
  terminal_ = LocalTerminal::Open();
  std::unique_ptr<Display> display;
  if (terminal_) display = std::make_unique<TerminalDisplay>(*terminal_);
  console_ = std::make_unique<Console>(std::move(display));
  line_ = std::make_unique<LinuxSerialLine>();
  keyboard_ = terminal_ ? std::make_unique<LinuxKeyboard>(terminal_->Fd(), LinuxKeyboard::TerminalKeyTable())
                        : std::make_unique<LinuxKeyboard>(-1, terminal::KeyTable{});
  clock_ = std::make_unique<LinuxClock>();
  server_ = std::make_unique<ConsoleServer>(*console_);
  keys_ = std::make_unique<NodeKeyboard>(*keyboard_, *server_);
  waiter_ = std::make_unique<LinuxWaiter>(*line_, *keyboard_);
  waiter_->AddSource(server_.get());
  shell_ = std::make_unique<LinuxShell>(terminal_.get());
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
  terminal_.reset();
}

SerialLine& LinuxPlatform::line() { return *line_; }
Keyboard& LinuxPlatform::keyboard() { return *keys_; }
Clock& LinuxPlatform::clock() { return *clock_; }
Waiter& LinuxPlatform::waiter() { return *waiter_; }
Shell& LinuxPlatform::shell() { return *shell_; }
Random& LinuxPlatform::random() { return *random_; }

}  // namespace platform
