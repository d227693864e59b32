// Reads arbitrary bytes as every section of the setup paper: as the current
// record under its key, as its history, and as the journal reviews and their
// history, both from the stored file's value and from the save argument's.
// The two readings and the reading straight from the text must agree; every
// refusal must be a decoding error with its words; what is accepted must
// write reply text that reads back equal and writes the same bytes again,
// and a file value that decodes back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "opening_balance/sections/section_forms.hpp"

namespace {
namespace ob = ledvik::engagement_setup::opening_balance;
namespace r = ledvik::records;
namespace json = ledvik::json;

template <class T>
void round_trip(const T& record) {
  const auto reply = ob::write_section_json(record);
  if (!reply) return;  // a text that is not UTF-8 cannot be written
  const auto again = ob::decode_current_section<T>(json::read_strict_json_value(*reply).value());
  if (!again || !again->has_value() || !(**again == record)) std::abort();
  if (ob::write_section_json(**again).value() != *reply) std::abort();
  const auto from_file = ob::read_current_section<T>(ob::section_to_value(record));
  if (!from_file || !from_file->has_value() || !(**from_file == record)) std::abort();
}

template <class Read>
void refusal_has_words(const Read& read) {
  if (!read && read.error().empty()) std::abort();
}

template <class T>
void check(std::string_view text, const json::Value& value) {
  const auto file = ob::read_current_section<T>(value);
  const auto argument = ob::decode_current_section<T>(value);
  refusal_has_words(file);
  refusal_has_words(argument);
  if (bool(file) != bool(argument)) std::abort();
  if (file && !(*file == *argument)) std::abort();
  if (!value.is_null()) {
    const auto direct = r::read_record_from_text<T>(text);
    refusal_has_words(direct);
    if (bool(direct) != bool(file)) std::abort();
    if (direct && !(*direct == **file)) std::abort();
  }
  if (file && file->has_value()) round_trip(**file);

  const auto history = ob::read_section_history<T>(value);
  const auto decoded_history = ob::decode_section_history<T>(value);
  refusal_has_words(history);
  if (bool(history) != bool(decoded_history)) std::abort();
  if (history && !(*history == *decoded_history)) std::abort();
}

void check_journal_reviews(const json::Value& value) {
  const auto reviews = ob::read_journal_reviews(value);
  const auto decoded = ob::decode_journal_reviews(value);
  refusal_has_words(reviews);
  if (bool(reviews) != bool(decoded)) std::abort();
  if (reviews) {
    if (!(*reviews == *decoded)) std::abort();
    const auto back = ob::decode_journal_reviews(ob::journal_reviews_to_value(*reviews));
    if (!back || !(*back == *reviews)) std::abort();
    if (const auto reply = ob::write_journal_reviews_json(*reviews)) {
      const auto again = ob::decode_journal_reviews(json::read_strict_json_value(*reply).value());
      if (!again || !(*again == *reviews)) std::abort();
    }
  }
  const auto history = ob::read_journal_review_history(value);
  const auto decoded_history = ob::decode_journal_review_history(value);
  refusal_has_words(history);
  if (bool(history) != bool(decoded_history)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = json::read_strict_json_value(text);
  if (!value) return 0;
  check<ob::MappingPaper>(text, *value);
  check<ob::MovementPaper>(text, *value);
  check<ob::ExplanationPaper>(text, *value);
  check<ob::ProcedurePaper>(text, *value);
  check<ob::ClosingPaper>(text, *value);
  check<ob::JournalReview>(text, *value);
  check_journal_reviews(*value);
  return 0;
}
