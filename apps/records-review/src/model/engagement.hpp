#pragma once
// The engagement record (whose client, which year end, on what terms) and the
// preparer, each in the same three forms as the paper (model/paper.hpp): the
// stored file read from its text, a command argument read from its parsed
// value, the stored value with keys in byte order and the compact reply in
// declaration order. The engagement is the program kit's record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/program_kit/client_folder/engagement_record.hpp"

namespace ledvik::records_review {

// The preparer is the papers layer's record (also read as [initials, fullName]).
using papers::Preparer;

// The engagement is the program kit's record; the records review reads its
// framework and accounting system as their texts only.
using program_kit::AccountingSystem;
using program_kit::Engagement;
using program_kit::engagement_from_value;
using program_kit::engagement_reply_text;
using program_kit::engagement_to_value;
using program_kit::Materiality;
using program_kit::read_engagement_text;
using program_kit::ReportingFramework;
using program_kit::YearEndConfirmation;

// The forms in which the records review reads an engagement's accounting system.
inline constexpr program_kit::AccountingSystemForms engagement_forms = program_kit::AccountingSystemForms::TextsOnly;

[[nodiscard]] Result<Preparer> parse_preparer_json(std::string_view text);
[[nodiscard]] Result<Preparer> preparer_from_value(const json::Value& value);
[[nodiscard]] json::Value preparer_to_value(const Preparer& preparer);
[[nodiscard]] Result<std::string> preparer_reply_text(const Preparer& preparer);

// The two records as command arguments.
struct EngagementCodec {
  using type = Engagement;
  [[nodiscard]] constexpr std::string_view expected() const { return "struct Engagement"; }
  [[nodiscard]] Result<Engagement> read(const json::Value& v) const { return engagement_from_value(v, engagement_forms); }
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
