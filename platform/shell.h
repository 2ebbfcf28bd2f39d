// Running the sysop's interactive shell on the local terminal.
#pragma once

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Puts the local terminal in its normal mode, runs $SHELL (else /bin/sh)
  // and waits for it, then gives the door its terminal mode back. A shell
  // that cannot be started is a RunTimeError (53 not found, 70 no permission).
  virtual void RunInteractive() = 0;
};

}  // namespace platform
