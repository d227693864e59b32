/*
 * Reads an engagement from JSON text or a parsed value and writes it back as either. The caller's
 * choice of accounting system forms is made at run time, while the record readers need it as a
 * template argument, so each public reader picks one of two instantiations. Both end in the same
 * Engagement type, so later code does not see which forms were allowed.
 */
#include "ledvik/program_kit/client_folder/engagement_record.hpp"

#include <utility>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::program_kit {

namespace {

template <AccountingSystemForms Forms>
Result<Engagement> read_text_as(std::string_view text) {
  // The text reading is given the JSON reader's own nesting limit.
  LEDVIK_TRY(detail::EngagementReading<Forms> read,
             records::read_record_from_text<detail::EngagementReading<Forms>>(
                 text, records::TextReading{json::kNestingLimit}));
  return Engagement(std::move(read));
}

template <AccountingSystemForms Forms>
Result<Engagement> read_value_as(const json::Value& value) {
  LEDVIK_TRY(detail::EngagementReading<Forms> read,
             records::read_record_from_value<detail::EngagementReading<Forms>>(value));
  return Engagement(std::move(read));
}

}  // namespace

// Any value other than TextsOnly takes the wider reading.
Result<Engagement> read_engagement_text(std::string_view text, AccountingSystemForms forms) {
  return forms == AccountingSystemForms::TextsOnly ? read_text_as<AccountingSystemForms::TextsOnly>(text)
                                                   : read_text_as<AccountingSystemForms::TextsOrNamedObjects>(text);
}

Result<Engagement> engagement_from_value(const json::Value& value, AccountingSystemForms forms) {
  return forms == AccountingSystemForms::TextsOnly ? read_value_as<AccountingSystemForms::TextsOnly>(value)
                                                   : read_value_as<AccountingSystemForms::TextsOrNamedObjects>(value);
}

json::Value engagement_to_value(const Engagement& engagement) { return records::record_to_value(engagement); }

Result<std::string> engagement_reply_text(const Engagement& engagement) {
  return records::to_compact_text(engagement);
}

}  // namespace ledvik::program_kit
