#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::GetInput(int16_t) { throw std::logic_error("not built yet"); }
void Door::KeyboardTimeout(float) { throw std::logic_error("not built yet"); }
void Door::CarrierLost() { throw std::logic_error("not built yet"); }

}  // namespace door
