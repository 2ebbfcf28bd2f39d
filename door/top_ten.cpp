#include <stdexcept>

#include "door/door.h"

namespace door {

void Door::UpdateTopTen(double) { throw std::logic_error("not built yet"); }
void Door::OfferTopTen() { throw std::logic_error("not built yet"); }

}  // namespace door
