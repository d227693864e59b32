// The readers and writers of the paper, the engagement and the preparer,
// compiled here once.
#include "model/engagement.hpp"
#include "model/paper.hpp"

namespace ledvik::records_review {

namespace {

// The stored files' text: one document, nothing but white space around it,
// no byte-order mark, at most 127 levels of nesting from the outermost object.
template <class T>
Result<T> read_stored(std::string_view text) {
  return records::read_record_from_text<T>(text, records::TextReading{json::kNestingLimit});
}

template <class T>
Result<std::string> reply_text(const T& record) {
  return records::to_compact_text(record);
}

}  // namespace

Result<Paper> parse_records_paper_json(std::string_view text) { return read_stored<Paper>(text); }
Result<Paper> paper_from_value(const json::Value& value) { return records::read_record_from_value<Paper>(value); }
json::Value paper_to_value(const Paper& paper) { return records::record_to_value(paper); }
Result<std::string> paper_reply_text(const Paper& paper) { return reply_text(paper); }


Result<Preparer> parse_preparer_json(std::string_view text) { return read_stored<Preparer>(text); }
Result<Preparer> preparer_from_value(const json::Value& value) { return records::read_record_from_value<Preparer>(value); }
json::Value preparer_to_value(const Preparer& preparer) { return records::record_to_value(preparer); }
Result<std::string> preparer_reply_text(const Preparer& preparer) { return reply_text(preparer); }

}  // namespace ledvik::records_review
