#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::RunTrapped(const std::function<void()>&) { throw std::logic_error("not built yet"); }
void Door::ErrorTrap(int) { throw std::logic_error("not built yet"); }

}  // namespace door
