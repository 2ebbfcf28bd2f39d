#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::DrawFrame(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, std::string) { throw std::logic_error("not built yet"); }
void Door::DrawLine(int16_t, int16_t, int16_t, std::string, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { throw std::logic_error("not built yet"); }

}  // namespace door
