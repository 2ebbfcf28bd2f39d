// The message the error trap shows for each run-time error number. Numbers
// without a message of their own give "Undefined error".
#pragma once

#include <string>

namespace door {

std::string ErrorMessageFor(int errorNumber);

}  // namespace door
