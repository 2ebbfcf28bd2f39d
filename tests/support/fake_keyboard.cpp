#include "tests/support/fake_keyboard.h"

namespace testing_support {

void FakeKeyboard::Type(const std::string& text) {
  for (char c : text) Push(std::string(1, c));
}

bool FakeKeyboard::Pending() const {
  return !keys_.empty() && (keys_.front().at < 0 || keys_.front().at <= clock_.SecondsSinceMidnight());
}

std::string FakeKeyboard::ReadKey() {
  if (!Pending()) return {};
  std::string k = keys_.front().key;
  keys_.pop_front();
  return k;
}

}  // namespace testing_support
