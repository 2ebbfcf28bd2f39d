#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::ReadDoorSys() { throw std::logic_error("not built yet"); }

}  // namespace door
