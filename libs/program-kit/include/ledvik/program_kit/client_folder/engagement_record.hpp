#pragma once
// The engagement record of `engagement.json`, as the audit programs read and
// write it: the client, its year end, framework, accounting system,
// materiality, preparer, preparation date, revision and, for a year end that
// is not a month end, its confirmation.
//
//   LEDVIK_TRY(Engagement e, read_engagement_text(text, AccountingSystemForms::TextsOnly));
//   json::Value stored = engagement_to_value(e);          // keys in byte order
//   LEDVIK_TRY(std::string reply, engagement_reply_text(e));  // compact, declaration order
//
// Read from the file's text (one value, at most 127 levels, a repeated
// member refused, messages with member, line and column) or from a command's
// parsed argument under the same member rules (messages without position).
// Unknown members are skipped at every level. The materiality figures are
// exact decimals given as JSON texts, plain or with an exponent ("500000.00",
// "5e5"), and written back at their scale; a JSON number is refused. The
// framework is one of its two texts. The accounting system is written as one
// of its five texts; the reader's caller names whether it may also be given
// as an object holding one of the five names with a null value
// ({"sage": null}).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"

namespace ledvik::program_kit {

using papers::Preparer;

enum class ReportingFramework : std::uint8_t { IfrsForSmes, Ifrs };
enum class AccountingSystem : std::uint8_t { BusinessCentral, Sage, Pastel, Xero, Other };

inline constexpr auto reporting_framework_codec =
    records::text_enum<ReportingFramework>("enum ReportingFramework", "ifrsForSmes", "ifrs");

// How a reader meets the accounting system: as one of its five texts only,
// or also as an object holding one of the five names with a null value.
enum class AccountingSystemForms : std::uint8_t { TextsOnly, TextsOrNamedObjects };

struct Materiality {
  Decimal overall;
  Decimal performance;
  Decimal clearly_trivial;
  std::string working_paper_ref;
  friend bool operator==(const Materiality&, const Materiality&) = default;
};

struct YearEndConfirmation {
  bool confirmed_non_month_end = false;
  std::string note;  // empty when left out; always written
  friend bool operator==(const YearEndConfirmation&, const YearEndConfirmation&) = default;
};

struct Engagement {
  std::string client_name;
  std::string year_end;
  ReportingFramework framework = ReportingFramework::IfrsForSmes;
  AccountingSystem accounting_system = AccountingSystem::Other;
  Materiality materiality;
  Preparer preparer;
  std::string prepared_on;
  std::uint32_t revision = 0;
  std::optional<YearEndConfirmation> year_end_confirmation;  // left out when none
  friend bool operator==(const Engagement&, const Engagement&) = default;
};

constexpr auto record_schema(records::For<Materiality>) {
  namespace r = records;
  using M = Materiality;
  return r::positional_schema<M>("struct Materiality", r::Unknown::Ignore,
                                 r::required("overall", &M::overall, r::decimal_text),
                                 r::required("performance", &M::performance, r::decimal_text),
                                 r::required("clearlyTrivial", &M::clearly_trivial, r::decimal_text),
                                 r::required("workingPaperRef", &M::working_paper_ref, r::text));
}

constexpr auto record_schema(records::For<YearEndConfirmation>) {
  namespace r = records;
  using Y = YearEndConfirmation;
  return r::positional_schema<Y>("struct YearEndConfirmation", r::Unknown::Ignore,
                                 r::required("confirmedNonMonthEnd", &Y::confirmed_non_month_end, r::boolean),
                                 r::empty_when_missing("note", &Y::note, r::text));
}

namespace detail {

// The record's members, read into `T` (the record or a reading of it) with
// the accounting system in the forms `Forms`.
template <class T, AccountingSystemForms Forms>
constexpr auto engagement_schema() {
  namespace r = records;
  using E = Engagement;
  constexpr auto system = [] {
    if constexpr (Forms == AccountingSystemForms::TextsOnly) {
      return r::text_enum<AccountingSystem>("enum AccountingSystem", "businessCentral", "sage", "pastel", "xero",
                                            "other");
    } else {
      return r::enumeration<AccountingSystem>("enum AccountingSystem", "businessCentral", "sage", "pastel", "xero",
                                              "other");
    }
  }();
  return r::positional_schema<T>(
      "struct Engagement", r::Unknown::Ignore, r::required("clientName", &E::client_name, r::text),
      r::required("yearEnd", &E::year_end, r::text),
      r::required("framework", &E::framework, reporting_framework_codec),
      r::required("accountingSystem", &E::accounting_system, system),
      r::required("materiality", &E::materiality, r::record<Materiality>),
      r::required("preparer", &E::preparer, r::record<Preparer>),
      r::required("preparedOn", &E::prepared_on, r::text), r::required("revision", &E::revision, r::u32),
      r::optional("yearEndConfirmation", &E::year_end_confirmation, r::record<YearEndConfirmation>,
                  r::Absent::Omit));
}

// The record as read in the forms `Forms` (the readers below give the record itself).
template <AccountingSystemForms Forms>
struct EngagementReading : Engagement {};

template <AccountingSystemForms Forms>
constexpr auto record_schema(records::For<EngagementReading<Forms>>) {
  return engagement_schema<EngagementReading<Forms>, Forms>();
}

}  // namespace detail

// Written (and read by the records toolkit) with the accounting system as its text.
constexpr auto record_schema(records::For<Engagement>) {
  return detail::engagement_schema<Engagement, AccountingSystemForms::TextsOnly>();
}

// engagement.json's text as the record, or the reader's message (member, line and column).
[[nodiscard]] Result<Engagement> read_engagement_text(std::string_view text, AccountingSystemForms forms);
// A parsed value (a command's argument) as the record; messages without position.
[[nodiscard]] Result<Engagement> engagement_from_value(const json::Value& value, AccountingSystemForms forms);
// The stored value: keys in byte order.
[[nodiscard]] json::Value engagement_to_value(const Engagement& engagement);
// The reply: compact, declaration order.
[[nodiscard]] Result<std::string> engagement_reply_text(const Engagement& engagement);

}  // namespace ledvik::program_kit
