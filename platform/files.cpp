#include <stdexcept>

#include "platform/files.h"

namespace platform {

std::string ResolveDosPath(const std::string& path) { return path; }
std::string ReadWholeFile(const std::string&) { throw std::logic_error("not built yet"); }
std::vector<std::string> ReadTextLines(const std::string&, size_t) { throw std::logic_error("not built yet"); }
std::string ReadRecord(const std::string&, int64_t, size_t) { throw std::logic_error("not built yet"); }
void ReplaceFile(const std::string&, const std::string&) { throw std::logic_error("not built yet"); }
void PatchFile(const std::string&, int64_t, const std::string&) { throw std::logic_error("not built yet"); }
void AppendToFile(const std::string&, const std::string&) { throw std::logic_error("not built yet"); }
bool FileExists(const std::string&) { throw std::logic_error("not built yet"); }
int64_t FileLength(const std::string&) { throw std::logic_error("not built yet"); }
void DeleteFile(const std::string&) { throw std::logic_error("not built yet"); }
FileLock::FileLock(const std::string&) {}
FileLock::~FileLock() {}

}  // namespace platform
