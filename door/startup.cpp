#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::DoorInit() { throw std::logic_error("not built yet"); }
void Door::DetectAnsi() { throw std::logic_error("not built yet"); }

}  // namespace door
