/*
 * Tests the JSON forms of catalogue procedures, basis requests and the plan's library, then the
 * labels, the recorded basis and its history. Accepted text is read and compared with a record or
 * written out again. Refused text goes through expect_refused_by, which runs the text reader and
 * the value reader on the same input to hold their messages together. The later tests build their
 * records in memory with library() and request(), and turn them into recorded bases with
 * procedure_basis_for_library.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "library/procedure_catalogue.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

struct Refusal {
  std::string text;
  std::string message;
};

// The value reader gives exactly `message`; the text reader starts with it
// and adds the position.
template <class C>
void expect_refused_by(const C& codec, const Refusal& c) {
  SCOPED_TRACE(c.text);
  auto from_text = records::read_from_text(codec, c.text);
  // A fatal assertion returns from this helper alone, so the caller's loop goes on with its next
  // case.
  ASSERT_FALSE(from_text);
  EXPECT_EQ(from_text.error().substr(0, c.message.size()), c.message) << from_text.error();
  // The input has to be well-formed JSON, so that the second refusal comes from the codec and not
  // from the parser.
  auto parsed = json::read_strict_json_value(c.text);
  ASSERT_TRUE(parsed) << parsed.error();
  auto from_value = records::read_from_value(codec, *parsed);
  ASSERT_FALSE(from_value);
  EXPECT_EQ(from_value.error(), c.message);
}

// The keys stand in table order with no blanks between them, because the tests also use this text
// as the expected compact output. The two optional keys are left out, as the writer does when they
// have no value.
const std::string kCatalogue =
    R"({"id":"agree-tb","number":"5a","wording":"Agree the lead sheet","source":"ISA 330.20; ISA 330.30",)"
    R"("destination":"cutOff","answerMode":"perTransaction","defaultApplicable":true,"completeness":false})";
// The array form of the same procedure, left without its closing bracket so that a test can close
// it after eight values or add the ninth and tenth first.
const std::string kEight =
    R"(["agree-tb","5a","Agree the lead sheet","ISA 330.20; ISA 330.30","cutOff","perTransaction",true,false)";

// ---- Catalogue procedures ------------------------------------------------------------

TEST(CatalogueProcedureRecord, ReadsTheLibraryForms) {
  const std::string full = kCatalogue.substr(0, kCatalogue.size() - 1) +
                           R"(,"applicability":{"frameworks":["ifrs"],"presentations":["ifrs18"]},)"
                           R"("contentStatus":"proposed"})";
  const std::string list = "[" + kCatalogue + "," + full + "]";
  auto read = catalogue_procedures_from_text(list);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  EXPECT_FALSE((*read)[0].applicability || (*read)[0].content_status);
  EXPECT_EQ((*read)[1].content_status, SingleValueStatus::Proposed);
  EXPECT_EQ(*catalogue_procedures_text(*read), list);
  // Nulls read as absent; eight values in the array form; ten with nulls.
  const std::string nulls = kCatalogue.substr(0, kCatalogue.size() - 1) + R"(,"applicability":null,"contentStatus":null})";
  // Three forms of one procedure: an object with null optional keys, an array of eight values, and
  // an array of ten whose ninth is `{}` and tenth null.
  auto others = catalogue_procedures_from_text("[" + nulls + "," + kEight + "]," + kEight + ",{},null]]");
  ASSERT_TRUE(others) << others.error();
  // An empty applicability is not the same as an absent one: null is left out when written, while
  // `{}` is kept.
  EXPECT_EQ(*catalogue_procedures_text(*others), "[" + kCatalogue + "," + kCatalogue + "," + kCatalogue.substr(0, kCatalogue.size() - 1) + R"(,"applicability":{}})" + "]");
}

TEST(CatalogueProcedureRecord, RefusesWhatALibraryMayNotHold) {
  const std::string ten =
      "expected one of `id`, `number`, `wording`, `source`, `destination`, `answerMode`, `defaultApplicable`, "
      "`completeness`, `applicability`, `contentStatus`";
  const std::string body = kCatalogue.substr(1, kCatalogue.size() - 2);
  // The `cutoff` case writes its own destination, takes the body from `answerMode` on and then
  // adds the four text keys, so no required key is missing and the wrong letter case is what is
  // refused. Cutting the array at its last comma leaves seven values. The eighth, `completeness`,
  // is required, so seven are refused where eight pass.
  const std::vector<Refusal> cases = {
      {"[{" + body + R"(,"response":""}])", "unknown field `response`, " + ten},
      {"[{" + body + R"(,"contentStatus":"approved"}])", "unknown variant `approved`, expected `proposed`"},
      {"[{" + std::string(R"("destination":"cutoff",)") + body.substr(body.find(R"("answerMode")")) +
           R"(,"id":"a","number":"","wording":"","source":""}])",
       "unknown variant `cutoff`, expected one of `system`, `recon`, `credits`, `debits`, `cutOff`, `depreciation`, "
       "`register`, `crossPaper`, `conclusion`"},
      {R"([{"id":"agree-tb","number":"5a"}])", "missing field `wording`"},
      {"[" + kEight.substr(0, kEight.rfind(',')) + "]]",
       "invalid length 7, expected struct CatalogueProcedure with 10 elements"},
      {"[{" + body + R"(,"applicability":{"smeEditions":[2025]}}])",
       "invalid type: integer `2025`, expected enum SmeEdition"},
      {"{" + body + "}", "invalid type: map, expected a sequence"},
      {R"(["agree-tb"])", R"(invalid type: string "agree-tb", expected struct CatalogueProcedure)"},
  };
  for (const Refusal& c : cases) expect_refused_by(catalogue_procedure_list, c);
  // A key given twice is refused by the text reader, with its position.
  auto twice = catalogue_procedures_from_text(R"([{"id":"a","id":"b"}])");
  // The first 21 characters are the message and the blank after it; the position that follows is
  // not compared.
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().substr(0, 21), "duplicate field `id` ") << twice.error();
}

// ---- Basis requests and the plan's library ----------------------------------------------

TEST(BasisRequestRecord, ReadsOneWay) {
  auto bare = records::read_record_from_text<BasisRequest>(R"({"framework":"ifrs","yearEnd":"2026-02-28"})");
  ASSERT_TRUE(bare) << bare.error();
  // The default framework is IFRS for SMEs, so finding full IFRS here shows that the key was read.
  // The five absent keys give unset members and false flags.
  EXPECT_EQ(*bare, (BasisRequest{ReportingFramework::Ifrs, "2026-02-28", {}, {}, false, {}, false}));
  auto full = records::read_record_from_text<BasisRequest>(
      R"({"framework":"ifrsForSmes","yearEnd":"2026-02-28","periodStart":"2025-03-01","smeEdition":"2025",)"
      R"("earlyAdoption":true,"presentation":null,"presentationEarly":false})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(*full, (BasisRequest{ReportingFramework::IfrsForSmes, "2026-02-28", "2025-03-01",
                                 SmeEdition::Edition2025, true, {}, false}));
  // Six values are enough for seven members, because the last one, `presentationEarly`, has a
  // default. A single value is refused below, since the year end has none.
  auto array = records::read_record_from_text<BasisRequest>(R"(["ifrs","2026-02-28",null,null,false,"ias1"])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->presentation, PresentationStandard::Ias1);

  const auto basis = records::record<BasisRequest>;
  // Null is accepted for an optional member, as `presentation` above shows, but not for a
  // defaulted one: `earlyAdoption` may be absent, yet if given it must be a boolean. Editions are
  // words, so "2025" in quotes reads while the number 2015 is refused.
  const std::vector<Refusal> cases = {
      {R"({"framework":"ifrs"})", "missing field `yearEnd`"},
      {R"({"yearEnd":"2026-02-28"})", "missing field `framework`"},
      {R"({"framework":"ifrsForSmes","yearEnd":"2026-02-28","smeEdition":"2018"})",
       "unknown variant `2018`, expected `2015` or `2025`"},
      {R"({"framework":"ifrsForSmes","yearEnd":"2026-02-28","smeEdition":2015})",
       "invalid type: integer `2015`, expected enum SmeEdition"},
      {R"({"framework":"ifrs","yearEnd":"2026-02-28","library":"installed"})",
       "unknown field `library`, expected one of `framework`, `yearEnd`, `periodStart`, `smeEdition`, "
       "`earlyAdoption`, `presentation`, `presentationEarly`"},
      {R"({"framework":"ifrs","yearEnd":"2026-02-28","earlyAdoption":null})", "invalid type: null, expected a boolean"},
      {R"(["ifrs"])", "invalid length 1, expected struct BasisRequest with 7 elements"},
  };
  for (const Refusal& c : cases) expect_refused_by(basis, c);
}

TEST(PlanLibraryChoice, ReadsTheTwoWordsExactly) {
  // A choice reads from its bare word, or from an object with that word as its one key and null as
  // the value.
  for (const auto& [text, want] : std::vector<std::pair<std::string, PlanLibrary>>{
           {R"("installed")", PlanLibrary::Installed},
           {R"("builtIn")", PlanLibrary::BuiltIn},
           {R"({"installed":null})", PlanLibrary::Installed},
           {R"({"builtIn":null})", PlanLibrary::BuiltIn}}) {
    auto parsed = json::read_strict_json_value(text);
    auto read = records::read_from_value(plan_library_codec, *parsed);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(*read, want) << text;
  }
  const std::vector<Refusal> cases = {
      {R"("BuiltIn")", "unknown variant `BuiltIn`, expected `installed` or `builtIn`"},
      {R"("default")", "unknown variant `default`, expected `installed` or `builtIn`"},
      {R"({"installed":true})", "invalid type: boolean `true`, expected unit"},
  };
  for (const Refusal& c : cases) expect_refused_by(plan_library_codec, c);
  // None of these names exactly one choice: an empty object, an object with both words, a number
  // and null. Both readers must refuse them, but the wording is left unchecked.
  for (std::string_view text : {R"({})", R"({"installed":null,"builtIn":null})", "1", "null"}) {
    auto parsed = json::read_strict_json_value(text);
    EXPECT_FALSE(records::read_from_value(plan_library_codec, *parsed)) << text;
    EXPECT_FALSE(records::read_from_text(plan_library_codec, text)) << text;
  }
}

// ---- Labels, the recorded basis and its history -----------------------------------------

InstallRecord library(std::string sha, std::optional<std::string> version = {},
                      LibraryOrigin origin = LibraryOrigin::File) {
  InstallRecord record;
  record.origin = origin;
  record.sha256 = std::move(sha);
  record.title = "Firm procedures";
  record.schema_version = 2;
  record.package_version = std::move(version);
  return record;
}

BasisRequest request(ReportingFramework framework, std::optional<SmeEdition> edition = {}, bool early = false) {
  BasisRequest r;
  r.framework = framework;
  r.year_end = "2026-02-28";
  r.sme_edition = edition;
  r.early_adoption = early;
  return r;
}

TEST(BasisLabels, NameTheFrameworkAndLibrary) {
  using F = ReportingFramework;
  // The early presentation flag is set to show that it adds nothing to the label; "(applied
  // early)" speaks of an edition.
  BasisRequest ifrs18 = request(F::Ifrs);
  ifrs18.presentation = PresentationStandard::Ifrs18;
  ifrs18.presentation_early = true;
  const std::vector<std::pair<BasisRequest, std::string>> labels = {
      {ifrs18, "IFRS Accounting Standards"},
      {request(F::IfrsForSmes), "IFRS for SMEs, edition not yet confirmed"},
      {request(F::IfrsForSmes, SmeEdition::Edition2025, true), "IFRS for SMEs, 2025 edition (applied early)"},
      {request(F::IfrsForSmes, SmeEdition::Edition2025), "IFRS for SMEs, 2025 edition"},
      {request(F::IfrsForSmes, SmeEdition::Edition2015), "IFRS for SMEs, 2015 edition"},
  };
  for (const auto& [r, label] : labels) {
    EXPECT_EQ(framework_label(r), label);
    // A basis built from the request must give the same words, since the history summary compares
    // the two kinds of label.
    EXPECT_EQ(framework_label(procedure_basis_for_library(r, library("a"), {}, {}, {})), label);
  }
  EXPECT_EQ(library_display_name(library("a")), "Firm procedures");
  EXPECT_EQ(library_display_name(library("a", "2026.9.1")), "Firm procedures 2026.9.1");
}

TEST(BasisRecorded, CopiesTheRequestAndTakesTheTrustFromTheOrigin) {
  BasisRequest full = request(ReportingFramework::Ifrs);
  full.period_start = "2025-03-01";
  full.presentation = PresentationStandard::Ifrs18;
  full.presentation_early = true;
  const std::vector<BasisChange> history = {{"2026-03-01", "Paper started for IFRS Accounting Standards from X"}};
  // The problem, the question and the history are stored as given; the trust label is the part
  // worked out here, from the origin.
  const ProcedureBasis basis = procedure_basis_for_library(full, library("a", {}, LibraryOrigin::BuiltIn),
                                                           std::string("Problem."),
                                                           {PendingAnswer::Presentation}, history);
  // The edition and the package version are unset and so have no key, while `earlyAdoption` is
  // written even though it is false.
  EXPECT_EQ(*records::to_compact_text(basis),
            R"({"framework":"ifrs","yearEnd":"2026-02-28","periodStart":"2025-03-01","earlyAdoption":false,)"
            R"("presentation":"ifrs18","presentationEarly":true,"library":{"origin":"builtIn","sha256":"a",)"
            R"("title":"Firm procedures","schemaVersion":2,"installedOn":""},"libraryTrust":"Built into this app",)"
            R"("libraryProblem":"Problem.","pending":["presentation"],)"
            R"("history":[{"on":"2026-03-01","summary":"Paper started for IFRS Accounting Standards from X"}]})");
  for (LibraryOrigin origin : {LibraryOrigin::File, LibraryOrigin::Paper, LibraryOrigin::EarlierFirmDefault}) {
    EXPECT_EQ(procedure_basis_for_library(full, library("a", {}, origin), {}, {}, {}).library_trust,
              "Unverified/local library");
  }
}

TEST(BasisHistory, WordsEachSituation) {
  using F = ReportingFramework;
  const BasisRequest sme = request(F::IfrsForSmes, SmeEdition::Edition2025, true);
  // This earlier basis has no edition and the fingerprint "old", so a replan case can change the
  // label, the library, both or neither against it.
  const std::optional<ProcedureBasis> before =
      procedure_basis_for_library(request(F::IfrsForSmes), library("old", "1.0"), {}, {}, {});
  const std::string label = "IFRS for SMEs, 2025 edition (applied early)";
  const std::string earlier = "IFRS for SMEs, edition not yet confirmed";
  struct Case {
    BasisOccasion occasion;
    std::optional<ProcedureBasis> before;
    BasisRequest now;
    InstallRecord lib;
    std::string summary;
  };
  // Against `before`, a new label with a new fingerprint names both changes, and with the old
  // fingerprint names the basis alone. With the label unchanged, fingerprint "new" gives an update
  // and "old" a re-check. Without an earlier basis the summary names both label and library, in
  // words that depend on the occasion.
  const std::vector<Case> cases = {
      {BasisOccasion::NewPaper, std::nullopt, sme, library("new", "2.0"),
       "Paper started for " + label + " from Firm procedures 2.0"},
      {BasisOccasion::Replan, std::nullopt, sme, library("new"), "Procedures reviewed for " + label + " from Firm procedures"},
      {BasisOccasion::Replan, before, sme, library("new", "2.0"),
       "Basis changed from " + earlier + " to " + label + "; library Firm procedures 2.0"},
      // The same fingerprint is the same library, whatever the version says.
      {BasisOccasion::Replan, before, sme, library("old", "2.0"), "Basis changed from " + earlier + " to " + label},
      {BasisOccasion::Replan, before, request(F::IfrsForSmes), library("new", "2.0"), "Updated from Firm procedures 2.0"},
      {BasisOccasion::Replan, before, request(F::IfrsForSmes), library("old"),
       "Procedures re-checked for " + earlier},
  };
  for (const Case& c : cases) EXPECT_EQ(basis_change_summary(c.occasion, c.before, c.now, c.lib), c.summary);

  // Two re-plans on one day: two entries with the same day.
  std::optional<ProcedureBasis> paper = before;
  for (int round = 0; round < 2; ++round) {
    // The history is copied, extended and handed to the new basis, because
    // procedure_basis_for_library stores what it is given and does not look at an earlier basis.
    // Starting from an empty list would lose the older entries.
    std::vector<BasisChange> history = paper->history;
    history.push_back({today_utc_date(), basis_change_summary(BasisOccasion::Replan, paper, request(F::IfrsForSmes),
                                                              library("old"))});
    paper = procedure_basis_for_library(request(F::IfrsForSmes), library("old"), {}, {}, std::move(history));
  }
  ASSERT_EQ(paper->history.size(), 2u);
  EXPECT_EQ(paper->history[0], paper->history[1]);
  EXPECT_EQ(paper->history[0].summary, "Procedures re-checked for " + earlier);
}

TEST(BasisHistory, TodayIsTheUtcDate) {
  // Read before the date under test, so that date falls on this day or a later one.
  const auto now = std::chrono::system_clock::now();
  const std::string today = today_utc_date();
  const auto days = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd{days};
  char expected[32];
  std::snprintf(expected, sizeof expected, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  // The clock may pass midnight between the two readings.
  const std::chrono::year_month_day next{days + std::chrono::days(1)};
  char after[32];
  std::snprintf(after, sizeof after, "%04d-%02u-%02u", int(next.year()), unsigned(next.month()), unsigned(next.day()));
  EXPECT_TRUE(today == expected || today == after) << today;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
