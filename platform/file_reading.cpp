#include "platform/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/error_numbers.h"
#include "platform/regular_file.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr size_t kFirstStep = 4096;
// The most a first read asks for: a few lines wanted from a huge file cost
// no more than this.
constexpr size_t kLargestFirstRead = 65536;

// Reads until the end, or until enough says the bytes so far are enough,
// straight into the string (no buffer of its own: a page of stack for every
// node): the first read asks for the length the file was seen to have and a
// byte more, so one more read sees the end, as a large buffer's would; a file
// that grew meanwhile is read on in growing steps.
template <typename Enough>
std::string ReadUntil(int fd, const std::string& path, size_t limit, size_t expected, Enough enough) {
  std::string bytes;
  const size_t first = expected < kLargestFirstRead ? expected + 1 : kLargestFirstRead;
  bytes.reserve(first < limit ? first : limit);
  while (bytes.size() < limit) {
    const size_t from = bytes.size();
    if (bytes.capacity() == from) bytes.reserve(from + (from < kFirstStep ? kFirstStep : from));
    const size_t room = bytes.capacity() - from;
    bytes.resize(from + (limit - from < room ? limit - from : room));
    ssize_t n = ::read(fd, bytes.data() + from, bytes.size() - from);
    bytes.resize(from + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWith(errno, path);
    }
    if (n == 0) break;
    if (enough(bytes, from)) break;
  }
  return bytes;
}

// Calls each(start, length) for the first maxLines lines of bytes, ended by
// CR LF, LF or a lone CR (the last one perhaps by the end); their number.
template <typename Each>
size_t EachLine(const std::string& bytes, size_t maxLines, Each each) {
  size_t count = 0;
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size() && count < maxLines) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      each(start, i - start);
      ++count;
      ++i;
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < bytes.size() && count < maxLines) {
    each(start, bytes.size() - start);
    ++count;
  }
  return count;
}

std::string ReadAll(int fd, const std::string& path, size_t expected) {
  return ReadUntil(fd, path, std::string().max_size(), expected, [](const std::string&, size_t) { return false; });
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::string resolved = Locate(path);
  struct stat opened {};
  UniqueFd fd(OpenRegular(resolved, O_RDONLY, 0, &opened));
  return ReadAll(fd.get(), resolved, static_cast<size_t>(opened.st_size));
}

std::vector<std::string> ReadTextLines(const std::string& path, size_t minLines, size_t maxLines) {
  const std::string resolved = Locate(path);
  struct stat opened {};
  UniqueFd fd(OpenRegular(resolved, O_RDONLY, 0, &opened));
  return ReadTextLinesFrom(fd.get(), resolved, minLines, maxLines, static_cast<size_t>(opened.st_size));
}

std::vector<std::string> ReadTextLinesFrom(int fd, const std::string& resolved, size_t minLines,
                                           size_t maxLines, size_t expected) {
  std::string bytes;
  if (maxLines == kAllLines) {
    bytes = ReadAll(fd, resolved, expected);
  } else {
    // Enough once the wanted lines have ended or the text has (Ctrl-Z).
    size_t ends = 0;
    const size_t limit = maxLines < SIZE_MAX / kLongestLineRead ? maxLines * kLongestLineRead : SIZE_MAX;
    bytes = ReadUntil(fd, resolved, limit, expected, [&](const std::string& b, size_t from) {
      for (size_t i = from; i < b.size(); ++i) {
        if (b[i] == '\x1a') return true;
        if (b[i] == '\r' || (b[i] == '\n' && (i == 0 || b[i - 1] != '\r'))) ++ends;
      }
      return ends >= maxLines;
    });
  }
  // A DOS text file ends at its first Ctrl-Z: what follows (an art file's
  // trailer record, a drop file's end marker) is not text.
  if (size_t eof = bytes.find('\x1a'); eof != std::string::npos) bytes.resize(eof);
  // Counted first, so the vector is made once at its size: the lines of a
  // drop file read at start-up leave no trail of outgrown vectors behind.
  std::vector<std::string> lines;
  lines.reserve(EachLine(bytes, maxLines, [](size_t, size_t) {}));
  EachLine(bytes, maxLines, [&](size_t start, size_t length) { lines.push_back(bytes.substr(start, length)); });
  if (lines.size() < minLines) throw RunTimeError{err::kInputPastEnd};
  return lines;
}

std::string ReadRecord(const std::string& path, int64_t recordNumber, size_t size) {
  if (recordNumber < 1) throw RunTimeError{err::kBadRecordNumber};
  std::string resolved = Locate(path);
  UniqueFd fd(OpenRegular(resolved, O_RDONLY));
  std::string record(size, '\0');
  // An offset beyond what off_t holds is no record at all.
  if (static_cast<uint64_t>(recordNumber - 1) > static_cast<uint64_t>(INT64_MAX) / (size ? size : 1)) {
    throw RunTimeError{err::kBadRecordNumber};
  }
  off_t offset = static_cast<off_t>((recordNumber - 1) * static_cast<int64_t>(size));
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd.get(), record.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWith(errno, resolved);
    }
    if (n == 0) break;  // the rest stays NUL
    done += static_cast<size_t>(n);
  }
  return record;
}

}  // namespace platform
