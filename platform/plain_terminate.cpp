#include "platform/plain_terminate.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace platform {
namespace {

void Say(const char* text) {
  ssize_t ignored = write(2, text, std::strlen(text));
  (void)ignored;
}

}  // namespace

void PlainTerminate() noexcept {
  Say("terminate called");
  if (std::exception_ptr escaped = std::current_exception()) {
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& e) {
      Say(": ");
      Say(e.what());
    } catch (...) {
      Say(" after an exception");
    }
  }
  Say("\n");
  std::abort();
}

void InstallPlainTerminate() { std::set_terminate(PlainTerminate); }

}  // namespace platform

// The C++ runtime's default handler, which is the handler from the start.
// Defined here, it keeps the runtime's own (and the demangler it brings) out
// of the link.
namespace __gnu_cxx {
void __verbose_terminate_handler() { platform::PlainTerminate(); }
}  // namespace __gnu_cxx
