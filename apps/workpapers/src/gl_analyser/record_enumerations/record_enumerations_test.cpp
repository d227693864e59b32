/*
 * Checks how enumerated values are read from JSON and which reporting bases a requirement kind
 * turns into. The codecs are tried with listed values and with near misses, whose error texts must
 * name the refused value and the allowed ones. The kinds are then read through their codec and
 * passed to `requirement_bases`, so those cases depend on both the spelling and the switch behind
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_analyser/record_enumerations/requirement_kinds.hpp"
#include "paper/value_sets.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using ::testing::AllOf;
using ::testing::HasSubstr;

// The match is exact, including case. "Ifrs" is a requirement kind and "ifrs" a framework, and
// each codec refuses the other's spelling, so the two can't be swapped unnoticed.
TEST(RecordEnumerations, ReadExactlyTheirListedValues) {
  EXPECT_EQ(reporting_framework_codec.read(json::Value("ifrs")).value(), ReportingFramework::Ifrs);
  EXPECT_EQ(reporting_framework_codec.read(json::Value("ifrsForSmes")).value(), ReportingFramework::IfrsForSmes);
  EXPECT_EQ(sme_edition_codec.read(json::Value("2025")).value(), SmeEdition::Edition2025);
  EXPECT_EQ(presentation_standard_codec.read(json::Value("ifrs18")).value(), PresentationStandard::Ifrs18);
  EXPECT_EQ(period_point_codec.read(json::Value("periodBegin")).value(), PeriodPoint::PeriodBegin);
  EXPECT_EQ(evidence_level_codec.read(json::Value("checkbox")).value(), EvidenceLevel::Checkbox);
  EXPECT_EQ(single_value_status_codec.read(json::Value("proposed")).value(), SingleValueStatus::Proposed);

  // The requirement kind "Ifrs" is not a framework value.
  auto kind_as_framework = reporting_framework_codec.read(json::Value("Ifrs"));
  // Stops the test here if the value was read, since the next line needs a result that holds an
  // error.
  ASSERT_FALSE(kind_as_framework.has_value());
  EXPECT_THAT(kind_as_framework.error(), AllOf(HasSubstr("`Ifrs`"), HasSubstr("ifrsForSmes"), HasSubstr("ifrs")));
  EXPECT_EQ(requirement_kind_codec.read(json::Value("Ifrs")).value(), RequirementKind::Ifrs);
  EXPECT_FALSE(requirement_kind_codec.read(json::Value("ifrs")).has_value());

  struct Refused {
    const char* name;
    Result<int> read;
  };
  // Each codec gives a result of its own enum type. Turning the value into an int, and passing an
  // error on, lets one table hold them all.
  const auto as_int = [](auto result) -> Result<int> {
    if (!result) return fail(result.error());
    return static_cast<int>(*result);
  };
  // The reads run while this table is built. The loop below only looks at the stored results.
  const Refused refused[] = {
      {"an edition as a number", as_int(sme_edition_codec.read(json::Value(2015)))},
      {"a presentation in capitals", as_int(presentation_standard_codec.read(json::Value("IAS1")))},
      {"an evidence level with a space", as_int(evidence_level_codec.read(json::Value("paperLevel ")))},
      {"another status", as_int(single_value_status_codec.read(json::Value("approved")))},
      {"an area number as text", as_int(procedure_area_codec.read(json::Value("8")))},
      {"a negative area number", as_int(procedure_area_codec.read(json::Value(std::int64_t{-1})))},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(r.read.has_value());
  }
}

// An area may come as its text or as its number, but it is written back as text: 8 is read as
// `Conclusion` and written as "conclusion".
TEST(RecordEnumerations, ProcedureAreaReadsItsTextOrItsNumber) {
  // The position in this list is the number of the area, so the order must follow the enum's.
  const char* const words[] = {"system", "recon",        "credits",  "debits",    "cutOff",
                               "depreciation", "register", "crossPaper", "conclusion"};
  for (std::uint64_t n = 0; n < 9; ++n) {
    SCOPED_TRACE(words[n]);
    const auto by_number = procedure_area_codec.read(json::Value(n));
    const auto by_text = procedure_area_codec.read(json::Value(words[n]));
    ASSERT_TRUE(by_number.has_value());
    ASSERT_TRUE(by_text.has_value());
    EXPECT_EQ(*by_number, *by_text);
    EXPECT_EQ(procedure_area_text(*by_number), words[n]);
    EXPECT_EQ(procedure_area_codec.to_value(*by_number), json::Value(words[n]));
  }
  EXPECT_EQ(procedure_area_codec.read(json::Value(std::uint64_t{8})).value(), ProcedureArea::Conclusion);
  // Nine areas are numbered 0 to 8, which makes 9 the first number outside the range.
  auto nine = procedure_area_codec.read(json::Value(std::uint64_t{9}));
  ASSERT_FALSE(nine.has_value());
  EXPECT_THAT(nine.error(), AllOf(HasSubstr("9"), HasSubstr("0 <= i < 9")));
  // Differs from "cutOff" only in the case of one letter.
  auto unknown = procedure_area_codec.read(json::Value("cutoff"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_THAT(unknown.error(), AllOf(HasSubstr("`cutoff`"), HasSubstr("cutOff"), HasSubstr("conclusion")));
}

TEST(RequirementBases, EachKindGivesItsLists) {
  using F = ReportingFramework;
  using E = SmeEdition;
  using P = PresentationStandard;
  // The lists are compared whole, so a basis too many fails as well as one missing.
  struct Case {
    const char* kind;
    std::vector<F> frameworks;
    std::vector<E> editions;
    std::vector<P> presentations;
  };
  const Case cases[] = {
      {"Sme", {F::IfrsForSmes}, {}, {}},
      {"Sme2015", {F::IfrsForSmes}, {E::Edition2015}, {}},
      {"Sme2025", {F::IfrsForSmes}, {E::Edition2025}, {}},
      {"Ifrs", {F::Ifrs}, {}, {}},
      {"Ias1", {F::Ifrs}, {}, {P::Ias1}},
      {"Ifrs18", {F::Ifrs}, {}, {P::Ifrs18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto bases = requirement_bases(requirement_kind_codec.read(json::Value(c.kind)).value());
    ASSERT_TRUE(bases.has_value());
    EXPECT_EQ(bases->frameworks, c.frameworks);
    EXPECT_EQ(bases->sme_editions, c.editions);
    EXPECT_EQ(bases->presentations, c.presentations);
    EXPECT_EQ(bases->effective, std::nullopt);
  }
  // `All` gives no record at all, which is different from a record with empty lists.
  EXPECT_EQ(requirement_bases(RequirementKind::All), std::nullopt) << "no limit";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
