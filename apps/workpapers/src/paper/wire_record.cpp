/*
 * Reads the postings array in one pass over the text; the cursor overload does the reading, and
 * the whole-text overload adds the check that nothing follows.
 */
#include "paper/wire_record.hpp"

#include "ledvik/core/json/reader.hpp"

namespace ledvik::workpapers {

namespace {
constexpr auto wire_records = records::list(records::record<WireRecord>);
}  // namespace

Result<std::vector<WireRecord>> parse_wire_record(records::TextSource& in) {
  records::detail::ReadingScope scope(records::Reading::Text);
  std::vector<WireRecord> out;
  if (records::read_from_text(in, wire_records, out)) return out;
  // A refusal by a record leaves its message in the source; any other failure is the lexer's.
  if (in.record_refused) return fail(std::move(in.record_error));
  return fail(std::move(in.lexer).take_error());
}

Result<std::vector<WireRecord>> parse_wire_record(std::string_view records_text) {
  records::detail::TextSource in(records_text, records::TextReading{json::kNestingLimit});
  auto postings = parse_wire_record(in);
  if (!postings) return postings;
  // The reading stops after the array, so `[] x` would otherwise pass as no postings.
  in.lexer.skip_white_space();
  if (!in.lexer.at_end()) {
    in.lexer.fail_here(json::lexer_messages::kTrailingCharacters);
    return fail(std::move(in.lexer).take_error());
  }
  return postings;
}

}  // namespace ledvik::workpapers
