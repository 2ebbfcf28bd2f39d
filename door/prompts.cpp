#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::PressEnter() { throw std::logic_error("not built yet"); }
void Door::PressEnterOrExit() { throw std::logic_error("not built yet"); }
void Door::DisplayFile(const std::string&) { throw std::logic_error("not built yet"); }

}  // namespace door
