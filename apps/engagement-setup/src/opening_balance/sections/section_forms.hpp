#pragma once
// How the section keys of the setup paper are read and written, for every
// section record: the current record under its key (`mapping`, `movement`,
// `explanation`, `procedure`, `closing`), where null is no record; its history
// (`mappingHistory`, ..., `closingHistory`), an array where null is refused;
// and the journal reviews (`journalReviews`, a map from explanation decision
// id to review, and `journalReviewHistory`, an array of such maps), where
// null is refused too.
//
// One table per record reads both places: `read_*` takes the stored file's
// parsed value (members in document order, messages with their positions),
// `decode_*` the save command's `paper` argument (no positions). Writing
// gives the file form (`*_to_value`: a value whose objects keep their members
// in byte order) and the reply form (`write_*_json`: compact text in
// declaration order). Which key is absent, and what an absent key reads as,
// is the envelope's.
//
//   auto closing = read_closing_paper(value);        // Result<std::optional<ClosingPaper>>
//   auto mapping = decode_current_section<MappingPaper>(argument);

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "opening_balance/mapping/mapping_records.hpp"
#include "opening_balance/sections/closing_records.hpp"
#include "opening_balance/sections/explanation_records.hpp"
#include "opening_balance/sections/journal_review_records.hpp"
#include "opening_balance/sections/movement_records.hpp"
#include "opening_balance/sections/procedure_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

// A section's history: its earlier records, oldest first.
template <class T>
inline constexpr auto section_history = records::list(records::record<T>);
// `journalReviews` and `journalReviewHistory`.
inline constexpr auto journal_reviews_codec = records::text_map(records::record<JournalReview>);
inline constexpr auto journal_review_history_codec = records::list(journal_reviews_codec);

// ---- Any section record ---------------------------------------------------------

template <class T>
[[nodiscard]] Result<std::optional<T>> read_current_section(const json::Value& value) {
  if (value.is_null()) return std::optional<T>();
  auto read = records::read_record<T>(value);
  if (!read) return fail(std::move(read).error());
  return std::optional<T>(std::move(read).value());
}

template <class T>
[[nodiscard]] Result<std::optional<T>> decode_current_section(const json::Value& value) {
  if (value.is_null()) return std::optional<T>();
  auto read = records::read_record_from_value<T>(value);
  if (!read) return fail(std::move(read).error());
  return std::optional<T>(std::move(read).value());
}

template <class T>
[[nodiscard]] Result<std::vector<T>> read_section_history(const json::Value& value) {
  return section_history<T>.read(value);
}

template <class T>
[[nodiscard]] Result<std::vector<T>> decode_section_history(const json::Value& value) {
  return records::read_from_value(section_history<T>, value);
}

template <class T>
[[nodiscard]] json::Value section_to_value(const T& record) {
  return records::record_to_value(record);
}

template <class T>
[[nodiscard]] json::Value section_history_to_value(const std::vector<T>& history) {
  return section_history<T>.to_value(history);
}

template <class T>
[[nodiscard]] Result<std::string> write_section_json(const T& record) {
  return records::to_compact_text(record);
}

template <class T>
[[nodiscard]] Result<std::string> write_section_history_json(const std::vector<T>& history) {
  return records::to_compact_text_with(section_history<T>, history);
}

// ---- The closing paper ----------------------------------------------------------

[[nodiscard]] Result<std::optional<ClosingPaper>> read_closing_paper(const json::Value& value);
[[nodiscard]] Result<std::vector<ClosingPaper>> read_closing_history(const json::Value& value);
[[nodiscard]] Result<std::optional<ClosingPaper>> decode_closing_paper(const json::Value& value);
[[nodiscard]] Result<std::vector<ClosingPaper>> decode_closing_history(const json::Value& value);
[[nodiscard]] Result<std::string> write_closing_paper_json(const ClosingPaper& paper);
[[nodiscard]] Result<std::string> write_closing_history_json(
    const std::vector<ClosingPaper>& history);
[[nodiscard]] json::Value closing_paper_to_value(const ClosingPaper& paper);
[[nodiscard]] json::Value closing_history_to_value(const std::vector<ClosingPaper>& history);

// ---- The journal reviews --------------------------------------------------------

[[nodiscard]] Result<JournalReviews> read_journal_reviews(const json::Value& value);
[[nodiscard]] Result<std::vector<JournalReviews>> read_journal_review_history(
    const json::Value& value);
[[nodiscard]] Result<JournalReviews> decode_journal_reviews(const json::Value& value);
[[nodiscard]] Result<std::vector<JournalReviews>> decode_journal_review_history(
    const json::Value& value);
[[nodiscard]] Result<std::string> write_journal_reviews_json(const JournalReviews& reviews);
[[nodiscard]] json::Value journal_reviews_to_value(const JournalReviews& reviews);

}  // namespace ledvik::engagement_setup::opening_balance
