/*
 * Asks getcwd for the path, doubling the buffer while it is too short.
 */
#include "platform/current_folder.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string CurrentFolder() {
  std::string folder(256, '\0');
  // The extra byte is the string's own terminator, so 256 characters fit at first.
  while (::getcwd(folder.data(), folder.size() + 1) == nullptr) {
    if (errno != ERANGE || folder.size() >= PATH_MAX) return {};
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

}  // namespace platform
