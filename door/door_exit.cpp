#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::DoorExit(const std::string&) { throw std::logic_error("not built yet"); }

}  // namespace door
