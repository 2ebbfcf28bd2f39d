// Names for the cases of a parameter table, so ctest and --gtest_filter can
// select one and a failure says which. gtest takes letters, digits and
// underscores only.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace testing_support {

// A name of prose ("high byte breaks a sequence"): every byte that is not a
// letter or a digit becomes '_'.
std::string Identifier(std::string_view prose);

// A case's fields as data, each spelled so that different values stay
// different names ("-5" minus5, ".5" dot5, "\r" CR, an empty one "empty",
// other bytes as x and two hex digits), joined by '_' and cut at 64
// characters so a 400-digit answer stays readable.
std::string Spelled(std::string_view field);
std::string CaseNameOf(const std::string* parts, size_t count);

template <class Part>
std::string Streamed(const Part& part) {
  std::ostringstream out;
  out << part;
  return out.str();
}

template <class... Parts>
std::string CaseName(const Parts&... parts) {
  const std::string texts[] = {Streamed(parts)...};
  return CaseNameOf(texts, sizeof...(Parts));
}

// A table's name printer from a case's own name field.
struct ByName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return Identifier(info.param.name);
  }
};

}  // namespace testing_support
