#pragma once
// The small value sets of the stored paper, procedure-library and checklist
// records: each read from exactly its listed JSON texts (matched exactly,
// case included) and written as them; the procedure area is also read from
// its position 0 to 8. A text outside a set is "unknown variant `x`,
// expected ..." listing the set in order; an area number above 8 is
// "invalid value: integer `9`, expected variant index 0 <= i < 9".
//
//   r::required("framework", &B::framework, reporting_framework_codec)
//   r::required("destination", &P::destination, procedure_area_codec)   // "cutOff" or 4

#include <cstdint>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/client_folder/engagement_record.hpp"

namespace ledvik::workpapers {

// Each enumeration's values in their listed order (the position is the value's number).
// The reporting framework is the engagement record's (the program kit's).
using program_kit::ReportingFramework;
enum class SmeEdition : std::uint8_t { Edition2015, Edition2025 };
enum class PresentationStandard : std::uint8_t { Ias1, Ifrs18 };
enum class PeriodPoint : std::uint8_t { PeriodBegin, PeriodEnd };
enum class EvidenceLevel : std::uint8_t { PaperLevel, PerTransaction, Checkbox };
enum class ProcedureArea : std::uint8_t {
  System,
  Recon,
  Credits,
  Debits,
  CutOff,
  Depreciation,
  Register,
  CrossPaper,
  Conclusion,
};
enum class SingleValueStatus : std::uint8_t { Proposed };

using program_kit::reporting_framework_codec;
inline constexpr auto sme_edition_codec = records::text_enum<SmeEdition>("enum SmeEdition", "2015", "2025");
inline constexpr auto presentation_standard_codec =
    records::text_enum<PresentationStandard>("enum PresentationStandard", "ias1", "ifrs18");
inline constexpr auto period_point_codec =
    records::text_enum<PeriodPoint>("enum PeriodPoint", "periodBegin", "periodEnd");
inline constexpr auto evidence_level_codec =
    records::text_enum<EvidenceLevel>("enum EvidenceLevel", "paperLevel", "perTransaction", "checkbox");
inline constexpr auto single_value_status_codec =
    records::text_enum<SingleValueStatus>("enum SingleValueStatus", "proposed");

// The procedure area: one of its nine texts, or its number 0 to 8; written as the text.
struct ProcedureAreaCodec {
  using type = ProcedureArea;
  static constexpr auto words = records::text_enum<ProcedureArea>(
      "enum ProcedureArea", "system", "recon", "credits", "debits", "cutOff", "depreciation", "register",
      "crossPaper", "conclusion");
  [[nodiscard]] constexpr std::string_view expected() const { return words.expected(); }
  [[nodiscard]] Result<ProcedureArea> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, ProcedureArea area) const {
    words.write(out, area);
  }
  [[nodiscard]] json::Value to_value(ProcedureArea area) const { return words.to_value(area); }
};
inline constexpr ProcedureAreaCodec procedure_area_codec{};

// The text of a value, as written.
[[nodiscard]] std::string_view procedure_area_text(ProcedureArea area);

}  // namespace ledvik::workpapers
