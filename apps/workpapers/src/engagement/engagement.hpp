#pragma once
// The engagement record as the workpapers read and write it: the client, its
// year end, framework, accounting system, materiality, preparer, preparation
// date, revision and, for a year end that is not a month end, its
// confirmation. Read from engagement.json's text (one value, a repeated
// member refused) or from a command's parsed argument under the same member
// rules; written as a value (keys in byte order) or compact in declaration
// order. Unknown members are skipped at every level.
//
// The materiality figures are exact decimals given as JSON texts, plain or
// with an exponent ("500000.00", "5e5"); a JSON number is refused. The
// accounting system is one of its five words, also given as {"sage": null}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {

using papers::Preparer;

enum class AccountingSystem : std::uint8_t { BusinessCentral, Sage, Pastel, Xero, Other };
inline constexpr auto accounting_system_codec = records::enumeration<AccountingSystem>(
    "enum AccountingSystem", "businessCentral", "sage", "pastel", "xero", "other");

struct Materiality {
  Decimal overall;
  Decimal performance;
  Decimal clearly_trivial;
  std::string working_paper_ref;
  friend bool operator==(const Materiality&, const Materiality&) = default;
};

struct YearEndConfirmation {
  bool confirmed_non_month_end = false;
  std::string note;  // empty when missing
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

constexpr auto record_schema(records::For<Engagement>) {
  namespace r = records;
  using E = Engagement;
  return r::positional_schema<E>(
      "struct Engagement", r::Unknown::Ignore, r::required("clientName", &E::client_name, r::text),
      r::required("yearEnd", &E::year_end, r::text),
      r::required("framework", &E::framework, reporting_framework_codec),
      r::required("accountingSystem", &E::accounting_system, accounting_system_codec),
      r::required("materiality", &E::materiality, r::record<Materiality>),
      r::required("preparer", &E::preparer, r::record<Preparer>),
      r::required("preparedOn", &E::prepared_on, r::text), r::required("revision", &E::revision, r::u32),
      r::optional("yearEndConfirmation", &E::year_end_confirmation, r::record<YearEndConfirmation>,
                  r::Absent::Omit));
}

// engagement.json's text as the record, or the reader's message (member, line and column).
[[nodiscard]] Result<Engagement> read_engagement_text(std::string_view text);
// A parsed value (a command's argument) as the record; messages without position.
[[nodiscard]] Result<Engagement> engagement_from_value(const json::Value& value);
// The stored value: keys in byte order.
[[nodiscard]] json::Value engagement_json_value(const Engagement& engagement);
// The reply: compact, declaration order.
[[nodiscard]] Result<std::string> engagement_reply_text(const Engagement& engagement);

}  // namespace ledvik::workpapers
