/*
 * Looks up the fixed text for a run-time error number in a constant table, which ErrorTrap then
 * shows to the caller.
 */
#include "door/error_messages.h"

namespace door {
namespace {

struct Entry {
  int number;
  const char* message;
};

// Numbers may have gaps, such as 8, and the order does not matter to the search. If a number
// appeared twice, the first entry would win.
constexpr Entry kMessages[] = {
    {1, "NEXT without FOR"},      {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},  {4, "Out of DATA"},
    {5, "Illegal Function Call"}, {6, "Overflow"},
    {7, "Out of Memory"},         {9, "Subscript out of range"},
    {10, "Duplicate Definition"}, {11, "Division by Zero"},
    {14, "Out of String Space"},  {24, "Device Timeout"},
    {26, "FOR without NEXT"},     {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},   {50, "FIELD overflow"},
    {52, "Bad File Number"},      {53, "File not found"},
    {54, "Bad File Mode"},        {55, "File already OPEN"},
    {57, "Device I/O Error"},     {58, "File Already Exists"},
    {62, "Input Past End"},       {63, "Bad record number"},
    {64, "Bad file name"},        {68, "Device unavailable"},
    {70, "Permission denied"},    {75, "Path/File access error"},
    {76, "Path not found"},
};

}  // namespace

std::string ErrorMessageFor(int errorNumber) {
  for (const Entry& e : kMessages)
    if (e.number == errorNumber) return e.message;
  // The result is therefore never empty, so ErrorTrap has something to show even for an unlisted
  // number.
  return "Undefined error";
}

}  // namespace door
