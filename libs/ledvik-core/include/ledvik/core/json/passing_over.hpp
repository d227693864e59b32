#pragma once
// Reading a JSON text strictly into a value while only checking the values
// of members with one name.
//
// A document may hold a large member that none of its readers looks at (a
// packet's list of import issues): building its tree only to let it go costs
// most of the reading. This reads the text as `read_strict_json_value` does
// under the default options, except that the value of every member named
// `passed`, at any depth, is checked where it stands by the strict scan
// (scan.hpp) and left null in the value given, its `end` kept. The verdict
// is the full reader's: the same texts are accepted, and the rest refused
// with the same message at the same position, wherever the fault stands
// (inside a passed member too). Every other value, and every position, is
// what the full reader gives.
//
//   core::MarkerScanWatch markers;  // what the passed values hold, when asked
//   auto packet = json::read_strict_json_value_passing_over(text, "bulkyList", &markers);
//
// `passed_watch`, when given, is told each passed member's name and then what
// its value holds, as a watched scan tells it.

#include <string_view>

#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::json {

[[nodiscard]] Result<Value> read_strict_json_value_passing_over(std::string_view text, std::string_view passed,
                                                                ScanWatch* passed_watch = nullptr);

}  // namespace ledvik::json
