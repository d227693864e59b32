#pragma once
// The engagement record (whose client, which year end, on what terms) and the
// preparer, each in the same three forms as the paper (model/paper.hpp): the
// stored file read from its text, a command argument read from its parsed
// value, the stored value with keys in byte order and the compact reply in
// declaration order. The materiality figures are exact decimals carried as
// strings and written back at their scale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"

namespace ledvik::records_review {

// The preparer is the papers layer's record (also read as [initials, fullName]).
using papers::Preparer;

enum class ReportingFramework : std::uint8_t { IfrsForSmes, Ifrs };
enum class AccountingSystem : std::uint8_t { BusinessCentral, Sage, Pastel, Xero, Other };

struct Materiality {
  Decimal overall;
  Decimal performance;
  Decimal clearly_trivial;
  std::string working_paper_ref;
  friend bool operator==(const Materiality&, const Materiality&) = default;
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

struct YearEndConfirmation {
  bool confirmed_non_month_end = false;
  std::string note;  // empty when left out; always written
  friend bool operator==(const YearEndConfirmation&, const YearEndConfirmation&) = default;
};
constexpr auto record_schema(records::For<YearEndConfirmation>) {
  namespace r = records;
  using Y = YearEndConfirmation;
  return r::positional_schema<Y>("struct YearEndConfirmation", r::Unknown::Ignore,
                                 r::required("confirmedNonMonthEnd", &Y::confirmed_non_month_end, r::boolean),
                                 r::empty_when_missing("note", &Y::note, r::text));
}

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
constexpr auto record_schema(records::For<Engagement>) {
  namespace r = records;
  using E = Engagement;
  return r::positional_schema<E>(
      "struct Engagement", r::Unknown::Ignore, r::required("clientName", &E::client_name, r::text),
      r::required("yearEnd", &E::year_end, r::text),
      r::required("framework", &E::framework,
                  r::text_enum<ReportingFramework>("enum ReportingFramework", "ifrsForSmes", "ifrs")),
      r::required("accountingSystem", &E::accounting_system,
                  r::text_enum<AccountingSystem>("enum AccountingSystem", "businessCentral", "sage", "pastel", "xero",
                                                 "other")),
      r::required("materiality", &E::materiality, r::record<Materiality>),
      r::required("preparer", &E::preparer, r::record<Preparer>),
      r::required("preparedOn", &E::prepared_on, r::text), r::required("revision", &E::revision, r::u32),
      r::optional("yearEndConfirmation", &E::year_end_confirmation, r::record<YearEndConfirmation>,
                  r::Absent::Omit));
}

[[nodiscard]] Result<Engagement> parse_engagement_json(std::string_view text);
[[nodiscard]] Result<Engagement> engagement_from_value(const json::Value& value);
[[nodiscard]] json::Value engagement_to_value(const Engagement& engagement);
[[nodiscard]] Result<std::string> engagement_reply_text(const Engagement& engagement);

[[nodiscard]] Result<Preparer> parse_preparer_json(std::string_view text);
[[nodiscard]] Result<Preparer> preparer_from_value(const json::Value& value);
[[nodiscard]] json::Value preparer_to_value(const Preparer& preparer);
[[nodiscard]] Result<std::string> preparer_reply_text(const Preparer& preparer);

// The two records as command arguments.
struct EngagementCodec {
  using type = Engagement;
  [[nodiscard]] constexpr std::string_view expected() const { return "struct Engagement"; }
  [[nodiscard]] Result<Engagement> read(const json::Value& v) const { return engagement_from_value(v); }
  [[nodiscard]] json::Value to_value(const Engagement& e) const { return engagement_to_value(e); }
};
inline constexpr EngagementCodec engagement_argument{};
[[nodiscard]] inline std::string page_type(const EngagementCodec&) { return "Engagement"; }

struct PreparerCodec {
  using type = Preparer;
  [[nodiscard]] constexpr std::string_view expected() const { return "struct Preparer"; }
  [[nodiscard]] Result<Preparer> read(const json::Value& v) const { return preparer_from_value(v); }
  [[nodiscard]] json::Value to_value(const Preparer& p) const { return preparer_to_value(p); }
};
inline constexpr PreparerCodec preparer_argument{};
[[nodiscard]] inline std::string page_type(const PreparerCodec&) { return "Preparer"; }

}  // namespace ledvik::records_review
