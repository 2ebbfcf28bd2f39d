// A scripted sysop keyboard: keys become readable once the fake clock
// reaches their time.
#pragma once

#include <deque>
#include <string>

#include "platform/keyboard.h"
#include "tests/support/fake_clock.h"

namespace testing_support {

class FakeKeyboard : public platform::Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}
  std::string ReadKey() override;

  // A key readable now; each character of text as its own key.
  void Push(const std::string& key) { keys_.push_back({-1, key}); }
  void Type(const std::string& text);
  // Extended key: byte 0 plus scan code.
  void PushScan(int scanCode) { Push(std::string(1, '\0') + static_cast<char>(scanCode)); }
  bool Pending() const;
  bool Empty() const { return keys_.empty(); }

 private:
  struct Timed {
    double at;  // seconds since midnight, <0: at once
    std::string key;
  };
  FakeClock& clock_;
  std::deque<Timed> keys_;
};

}  // namespace testing_support
