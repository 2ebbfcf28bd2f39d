#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::StatusUpdate() {}
void Door::ToggleHelpLines() { throw std::logic_error("not built yet"); }

}  // namespace door
