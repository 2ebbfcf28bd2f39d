/*
 * Cuts the file name off a path and enters the folder that is left.
 */
#include "platform/door_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool EnterFolderOf(const std::string& file, std::string& error) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return true;
  // For "/door.cfg" the slash is at 0, and substr would give an empty name, which chdir rejects.
  const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
  if (chdir(folder.c_str()) == 0) return true;
  error = "cannot enter the server file's folder '" + folder + "': " + std::strerror(errno);
  return false;
}

}  // namespace platform
