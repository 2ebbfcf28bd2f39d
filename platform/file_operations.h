// The small operations on the door's files: whether one exists, its length,
// deleting it, appending to it and patching bytes in place. Paths are found
// as regular_file.h says; a failure throws RunTimeError with the number of
// its cause and leaves the file as it was.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

bool FileExists(const std::string& path);
// Length in bytes; RunTimeError 53 when missing.
int64_t FileLength(const std::string& path);
void DeleteFile(const std::string& path);
// Overwrites size bytes at byte offset in place (creating the file if missing).
void PatchFile(const std::string& path, int64_t offset, const std::string& bytes);
void AppendToFile(const std::string& path, const std::string& bytes);

}  // namespace platform
