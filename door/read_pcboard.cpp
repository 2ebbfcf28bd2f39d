#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::ReadPcboardSys() { throw std::logic_error("not built yet"); }

}  // namespace door
