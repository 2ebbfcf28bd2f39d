#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::ReadCallInfo() { throw std::logic_error("not built yet"); }

}  // namespace door
