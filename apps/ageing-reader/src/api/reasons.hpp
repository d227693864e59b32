#pragma once
// Review reasons: every issue and warning the engine raises, and every
// file-level stop, as a coded reason with a sentence for the person who has
// to act on it. A template never hides a reason: a code without one, or an
// item its template cannot fill, still comes back as plain words.
//
//   explain(item)  // {"code":"ROW_TOTAL_MISMATCH","row":7,"computed":"90","reported":"100"}
//                  // -> "On row 7 the buckets add to 90 but the total shows 100. Check that row."
//   plain_file_message("No unambiguous ageing header found in Sheet1")
//                  // -> "No row of column headings with age buckets ..."

#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

struct Reason {
  std::string code;
  std::string message;
  json::Value detail;  // the engine's item, or a small record; not part of equality

  friend bool operator==(const Reason& a, const Reason& b) { return a.code == b.code && a.message == b.message; }
};

enum class ReasonKind { review, warning };

struct ReasonTemplate {
  std::string_view code;
  ReasonKind kind;
  // The sentence with {field} placeholders; empty where the sentence is
  // built from the item by its own rule (its message, the scale note).
  std::string_view text;
};

// The whole catalogue: 52 review reasons and 18 warnings.
[[nodiscard]] std::span<const ReasonTemplate> reason_catalogue();

// The sentence for one engine issue or warning (a JSON object with `code`).
[[nodiscard]] std::string explain(const json::Value& item);

// The code in words: "SOME_NEW_CODE" -> "Some new code".
[[nodiscard]] std::string code_words(std::string_view code);

// The plainer wording of a file-level stop; the engine's own message where
// no wording is known.
[[nodiscard]] std::string plain_file_message(std::string_view message);

}  // namespace ledvik::ageing
