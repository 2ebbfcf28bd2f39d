// Reading the door's files: whole, as text lines (bounded, however large the
// file), or as fixed-size records. Reading changes nothing; a failure throws
// RunTimeError with the number of its cause (error_numbers.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace platform {

// The whole file as bytes.
std::string ReadWholeFile(const std::string& path);
// Lines ended by CR LF or LF (a lone CR ends a line too); the last line may
// lack its end. The text ends at the first Ctrl-Z (byte 26), as on DOS.
// Fewer than minLines lines is RunTimeError 62. With maxLines set only the
// first maxLines lines are read (and at most kLongestLineRead bytes for each),
// however large the file.
inline constexpr size_t kAllLines = std::numeric_limits<size_t>::max();
inline constexpr size_t kLongestLineRead = 65536;
std::vector<std::string> ReadTextLines(const std::string& path, size_t minLines = 0,
                                       size_t maxLines = kAllLines);
// The same from a file open in fd (path names it in errors), from where fd
// stands; expected is the length the caller saw left in it, the size of the
// first read (a wrong guess costs only reads).
std::vector<std::string> ReadTextLinesFrom(int fd, const std::string& path, size_t minLines, size_t maxLines,
                                           size_t expected);
// Record recordNumber (1-based) of size bytes, padded with NULs when the
// file ends inside it; a record number below 1 is RunTimeError 63.
std::string ReadRecord(const std::string& path, int64_t recordNumber, size_t size);

}  // namespace platform
