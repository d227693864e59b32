/*
 * Gives the closing paper and the journal reviews plain, non-template functions over the shared
 * section templates and codecs. Closing calls go through the templates, while the journal reviews
 * use their codecs directly because they are a map and not a single record. Results and errors are
 * passed on unchanged.
 */
#include "opening_balance/sections/section_forms.hpp"

namespace ledvik::engagement_setup::opening_balance {

// An empty optional means the stored value was null; a malformed record is an error instead, so
// callers must tell the two apart.
Result<std::optional<ClosingPaper>> read_closing_paper(const json::Value& value) {
  return read_current_section<ClosingPaper>(value);
}

Result<std::vector<ClosingPaper>> read_closing_history(const json::Value& value) {
  return read_section_history<ClosingPaper>(value);
}

Result<std::optional<ClosingPaper>> decode_closing_paper(const json::Value& value) {
  return decode_current_section<ClosingPaper>(value);
}

Result<std::vector<ClosingPaper>> decode_closing_history(const json::Value& value) {
  return decode_section_history<ClosingPaper>(value);
}

// Writing text can fail and returns a Result, whereas closing_paper_to_value returns its value
// directly.
Result<std::string> write_closing_paper_json(const ClosingPaper& paper) {
  return write_section_json(paper);
}

Result<std::string> write_closing_history_json(const std::vector<ClosingPaper>& history) {
  return write_section_history_json(history);
}

json::Value closing_paper_to_value(const ClosingPaper& paper) { return section_to_value(paper); }

json::Value closing_history_to_value(const std::vector<ClosingPaper>& history) {
  return section_history_to_value(history);
}

// There is no optional here: having no reviews is an empty map.
Result<JournalReviews> read_journal_reviews(const json::Value& value) {
  return journal_reviews_codec.read(value);
}

Result<std::vector<JournalReviews>> read_journal_review_history(const json::Value& value) {
  return journal_review_history_codec.read(value);
}

// Uses the same codec as read_journal_reviews, so both accept the same shape.
Result<JournalReviews> decode_journal_reviews(const json::Value& value) {
  return records::read_from_value(journal_reviews_codec, value);
}

Result<std::vector<JournalReviews>> decode_journal_review_history(const json::Value& value) {
  return records::read_from_value(journal_review_history_codec, value);
}

Result<std::string> write_journal_reviews_json(const JournalReviews& reviews) {
  return records::to_compact_text_with(journal_reviews_codec, reviews);
}

json::Value journal_reviews_to_value(const JournalReviews& reviews) {
  return journal_reviews_codec.to_value(reviews);
}

}  // namespace ledvik::engagement_setup::opening_balance
