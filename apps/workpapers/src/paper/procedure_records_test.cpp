// The procedure, applicability, basis and library records a paper holds, read
// and written on their own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "paper/paper_records.hpp"
#include "paper/testing/record_checks.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using record_checks::expect_refused;
using record_checks::expect_written;
using record_checks::read_both;
using record_checks::Refusal;
using record_checks::without;

// The twelve members that must be present, in the order they are written and without the outer
// braces, so that a test can join further members before or after them.
const std::string kRequired =
    R"("id":"agree-tb","number":"1","wording":"Agree the lead sheet","source":"ISA 500","destination":"recon",)"
    R"("answerMode":"checkbox","applicable":true,"custom":false,"completeness":false,"response":"Agreed",)"
    R"("naReason":"","ticked":true)";
const std::string kProcedure = "{" + kRequired + "}";
// An install record in its written form: installedOn is there although empty, while the five
// optional members are left out.
const std::string kInstall = R"({"origin":"builtIn","sha256":"ab12","title":"Revenue procedures","schemaVersion":1,)"
                             R"("installedOn":""})";

// ---- Paper procedures ---------------------------------------------------------------

TEST(PaperProcedureRecord, ReadsAndWritesItsFifteenMembers) {
  // Everything present: written back byte for byte, the window nested.
  expect_written<PaperProcedure>(
      "{" + kRequired +
      R"(,"applicability":{"frameworks":["ifrsForSmes"],"smeEditions":["2025"],)"
      R"("effective":{"basis":"periodBegin","from":"2027-01-01"}},"contentStatus":"proposed",)"
      R"("confirmedEvidence":"00ff00ff00ff00ff"})");
  // The three optional members missing or null are absent and not written;
  // an extra key such as a library's `defaultApplicable` is dropped.
  const PaperProcedure bare = expect_written<PaperProcedure>(kProcedure);
  EXPECT_FALSE(bare.applicability || bare.content_status || bare.confirmed_evidence);
  expect_written<PaperProcedure>(
      "{" + kRequired + R"(,"applicability":null,"contentStatus":null,"confirmedEvidence":null})", kProcedure);
  expect_written<PaperProcedure>(R"({"defaultApplicable":false,)" + kRequired + R"(,"note":{"x":[1]}})", kProcedure);
  // Each destination and answer mode in its exact spelling; an area may come as its number.
  for (std::string_view area : {"system", "recon", "credits", "debits", "cutOff", "depreciation", "register",
                                "crossPaper", "conclusion"}) {
    for (std::string_view mode : {"paperLevel", "perTransaction", "checkbox"}) {
      // Starts again from the original text for each of the 27 pairs. The search includes the
      // quotation marks, hence the lengths 7 for "recon" and 10 for "checkbox", and only the whole
      // value is replaced.
      std::string text = kProcedure;
      text.replace(text.find(R"("recon")"), 7, "\"" + std::string(area) + "\"");
      text.replace(text.find(R"("checkbox")"), 10, "\"" + std::string(mode) + "\"");
      expect_written<PaperProcedure>(text);
    }
  }
  std::string numbered = kProcedure;
  // Areas are numbered from 0 in the order listed above, so 1 is recon. The number is accepted on
  // reading only; the record is written back with the name.
  numbered.replace(numbered.find(R"("recon")"), 7, "1");
  EXPECT_EQ(expect_written<PaperProcedure>(numbered, kProcedure).destination, ProcedureArea::Recon);
  // A key given twice is refused by the text reader.
  auto twice = records::read_record_from_text<PaperProcedure>("{" + kRequired + R"(,"ticked":false})");
  ASSERT_FALSE(twice);
  // The first 25 characters are the fault and the space after it. What follows is left out of the
  // comparison and shown if the test fails.
  EXPECT_EQ(twice.error().substr(0, 25), "duplicate field `ticked` ") << twice.error();
}

TEST(PaperProcedureRecord, ArrayFormTakesTwelveToFifteenValues) {
  // The values stand in the order of the members. The closing bracket is left off so that each
  // case can add its own trailing values before closing the array.
  const std::string twelve =
      R"(["agree-tb","1","Agree the lead sheet","ISA 500","recon","checkbox",true,false,false,"Agreed","",true)";
  const PaperProcedure read = expect_written<PaperProcedure>(twelve + "]", kProcedure);
  EXPECT_FALSE(read.applicability);
  // An empty applicability is present and is written as {}, unlike the null in the next case,
  // which counts as absent and is not written.
  expect_written<PaperProcedure>(twelve + R"(,{},"proposed","ab"])",
                                 "{" + kRequired + R"(,"applicability":{},"contentStatus":"proposed",)"
                                                   R"("confirmedEvidence":"ab"})");
  expect_written<PaperProcedure>(twelve + ",null,null,null]", kProcedure);
}

TEST(PaperProcedureRecord, RefusalsNameTheFault) {
  const std::string twelve =
      R"(["agree-tb","1","Agree the lead sheet","ISA 500","recon","checkbox",true,false,false,"Agreed","",true)";
  // Cutting at the last comma drops the final value, ticked, and leaves one fewer than the record
  // needs.
  const std::string eleven = twelve.substr(0, twelve.rfind(','));
  const std::string nine_areas =
      "expected one of `system`, `recon`, `credits`, `debits`, `cutOff`, `depreciation`, `register`, "
      "`crossPaper`, `conclusion`";
  // The cases also settle which fault is named when there are several. With both id and number
  // missing, id is reported, the first in member order. The text with "cutoff" also lacks id,
  // number, wording and source, yet the unknown variant is reported: a bad value is met while
  // reading, and missing members are counted only at the end.
  const std::vector<Refusal> cases = {
      {without(kProcedure, R"("ticked":true)"), "missing field `ticked`"},
      {without(without(kProcedure, R"("id":"agree-tb")"), R"("number":"1")"), "missing field `id`"},
      {without(kProcedure, R"("naReason":"")"), "missing field `naReason`"},
      {R"({"destination":"cutoff",)" + kRequired.substr(kRequired.find(R"("answerMode")")) + "}",
       "unknown variant `cutoff`, " + nine_areas},
      {"{" + without(kRequired, R"("answerMode":"checkbox")") + R"(,"answerMode":"PaperLevel"})",
       "unknown variant `PaperLevel`, expected one of `paperLevel`, `perTransaction`, `checkbox`"},
      {"{" + kRequired + R"(,"contentStatus":"approved"})", "unknown variant `approved`, expected `proposed`"},
      {"{" + without(kRequired, R"("applicable":true)") + R"(,"applicable":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {"{" + without(kRequired, R"("response":"Agreed")") + R"(,"response":null})",
       "invalid type: null, expected a string"},
      {"{" + without(kRequired, R"("wording":"Agree the lead sheet")") + R"(,"wording":5})",
       "invalid type: integer `5`, expected a string"},
      {"{" + kRequired + R"(,"applicability":{"frameworks":["ifrs"],"extra":1}})",
       "unknown field `extra`, expected one of `frameworks`, `smeEditions`, `presentations`, `effective`"},
      {eleven + "]", "invalid length 11, expected struct PaperProcedure with 15 elements"},
      {twelve + R"(,null,null,null,"extra"])", "invalid length 16, expected fewer elements in array"},
      {R"("agree-tb")", R"(invalid type: string "agree-tb", expected struct PaperProcedure)"},
      {"null", "invalid type: null, expected struct PaperProcedure"},
  };
  for (const Refusal& c : cases) {
    if (c.message.starts_with("invalid length 16")) {
      // From text a surplus element is the text reader's own refusal.
      auto parsed = json::read_strict_json_value(c.text);
      ASSERT_TRUE(parsed);
      // The parsed value goes straight to the record, which can count all sixteen elements and
      // names that number. The same text read directly must fail too, but its wording is not
      // compared.
      auto read = records::read_record_from_value<PaperProcedure>(*parsed);
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.message);
      EXPECT_FALSE(records::read_record_from_text<PaperProcedure>(c.text));
      continue;
    }
    expect_refused<PaperProcedure>(c.text, c.message);
  }
}

// A retired procedure nests the complete procedure record, so the response, tick and confirmed
// evidence given before retirement must come back unchanged.
TEST(RetiredProcedureRecord, KeepsTheWholeProcedure) {
  const std::string full = "{" + kRequired + R"(,"confirmedEvidence":"00ff00ff00ff00ff"})";
  const RetiredProcedure kept = expect_written<RetiredProcedure>(
      R"({"procedure":)" + full + R"(,"retiredOn":"2026-03-01","reason":"Superseded",)"
      R"("tickedOn":["Credits: INV1","Cut-off: line-2"]})");
  EXPECT_EQ(kept.procedure.response, "Agreed");
  EXPECT_TRUE(kept.procedure.ticked);
  EXPECT_EQ(kept.procedure.confirmed_evidence, "00ff00ff00ff00ff");
  // No `tickedOn`: the empty list, written as []; an extra key dropped; the
  // array form of three values.
  const std::string empty_ticks = R"({"procedure":)" + kProcedure + R"(,"retiredOn":"","reason":"r","tickedOn":[]})";
  EXPECT_TRUE(expect_written<RetiredProcedure>(
                  R"({"procedure":)" + kProcedure + R"(,"retiredOn":"","reason":"r","why":1})", empty_ticks)
                  .ticked_on.empty());
  expect_written<RetiredProcedure>("[" + kProcedure + R"(,"","r"])", empty_ticks);

  // A missing tickedOn reads as the empty list, but null is refused because a list was expected.
  // In the array form three values are enough, as tickedOn comes last; two fall short, and the
  // message still gives the full count of 4.
  const std::vector<Refusal> cases = {
      {R"({"procedure":)" + kProcedure + R"(,"retiredOn":"","reason":"r","tickedOn":null})",
       "invalid type: null, expected a sequence"},
      {R"({"procedure":)" + kProcedure + R"(,"reason":"r"})", "missing field `retiredOn`"},
      {R"({"retiredOn":"","reason":"r"})", "missing field `procedure`"},
      {R"({"procedure":)" + kProcedure + R"(,"retiredOn":""})", "missing field `reason`"},
      {"[" + kProcedure + R"(,""])", "invalid length 2, expected struct RetiredProcedure with 4 elements"},
      {"true", "invalid type: boolean `true`, expected struct RetiredProcedure"},
  };
  for (const Refusal& c : cases) expect_refused<RetiredProcedure>(c.text, c.message);
}

// ---- Applicability --------------------------------------------------------------------

TEST(ApplicabilityRecord, ReadsItsFourMembersAndRefusesOthers) {
  expect_written<Applicability>("{}");
  // An empty list means the same as a missing one and is not written, so all of these inputs
  // reduce to {}.
  expect_written<Applicability>(R"({"frameworks":[]})", "{}");
  expect_written<Applicability>(R"({"frameworks":[],"smeEditions":[],"presentations":[],"effective":null})", "{}");
  // The values are not checked for sense: the repeated framework stays repeated, and "2026-13-40"
  // is kept as text although it is no date.
  expect_written<Applicability>(
      R"({"frameworks":["ifrs","ifrs"],"presentations":["ias1","ifrs18"],)"
      R"("effective":{"basis":"periodEnd","from":"2026-13-40","until":"2027-12-31"}})");
  // A window without dates, and one from a year end alone, are kept as they are.
  expect_written<Applicability>(R"({"effective":{"basis":"periodEnd"}})");
  expect_written<Applicability>(R"({"effective":{"basis":"periodEnd","from":null,"until":null}})",
                                R"({"effective":{"basis":"periodEnd"}})");
  // The window may be an array as well, in the order basis, from, until. The null in second place
  // leaves out from, so only basis and until are written.
  expect_written<Applicability>(R"({"effective":["periodBegin",null,"2026-12-31"]})",
                                R"({"effective":{"basis":"periodBegin","until":"2026-12-31"}})");
  // One value fills frameworks; the three members after it take their defaults, since none of them
  // is required.
  const Applicability array = expect_written<Applicability>(R"([["ifrs"]])", R"({"frameworks":["ifrs"]})");
  EXPECT_EQ(array.frameworks, std::vector<ReportingFramework>{ReportingFramework::Ifrs});

  // Unlike a procedure, which drops keys it does not know, this record and its window refuse them.
  // An edition must be text: the number 2015 is refused although "2015" is a valid spelling. Null
  // is accepted for effective but not for a list, and an empty window array fails because basis is
  // required.
  const std::vector<Refusal> cases = {
      {R"({"smeEditions":[2015]})", "invalid type: integer `2015`, expected enum SmeEdition"},
      {R"({"smeEditions":["2018"]})", "unknown variant `2018`, expected `2015` or `2025`"},
      {R"({"frameworks":["IFRS"]})", "unknown variant `IFRS`, expected `ifrsForSmes` or `ifrs`"},
      {R"({"presentations":["ifrs 18"]})", "unknown variant `ifrs 18`, expected `ias1` or `ifrs18`"},
      {R"({"frameworks":[],"notes":"x"})",
       "unknown field `notes`, expected one of `frameworks`, `smeEditions`, `presentations`, `effective`"},
      {R"({"frameworks":null})", "invalid type: null, expected a sequence"},
      {R"({"effective":{"from":"2026-01-01"}})", "missing field `basis`"},
      {R"({"effective":{"basis":"yearEnd"}})", "unknown variant `yearEnd`, expected `periodBegin` or `periodEnd`"},
      {R"({"effective":{"basis":"periodEnd","to":"x"}})",
       "unknown field `to`, expected one of `basis`, `from`, `until`"},
      {R"({"effective":[]})", "invalid length 0, expected struct EffectiveWindow with 3 elements"},
      {R"({"effective":"periodEnd"})", R"(invalid type: string "periodEnd", expected struct EffectiveWindow)"},
      {"3", "invalid type: integer `3`, expected struct Applicability"},
  };
  for (const Refusal& c : cases) expect_refused<Applicability>(c.text, c.message);
  // Five values are one more than the record has.
  auto parsed = json::read_strict_json_value(R"([[],[],[],null,null])");
  // Read from the parsed value to reach the record's own message; the fifth element is refused
  // even though it is null.
  auto five = records::read_record_from_value<Applicability>(*parsed);
  ASSERT_FALSE(five);
  EXPECT_EQ(five.error(), "invalid length 5, expected fewer elements in array");
  EXPECT_FALSE(records::read_record_from_text<Applicability>(R"([[],[],[],null,null])"));
}

// ---- Reporting basis --------------------------------------------------------------------

TEST(ProcedureBasisRecord, WritesWhatItHoldsInOrder) {
  // The shortest form that is written. earlyAdoption, pending and history appear even at their
  // defaults, while an absent periodStart, smeEdition or presentation and a false
  // presentationEarly are left out.
  const std::string minimal = R"({"framework":"ifrsForSmes","yearEnd":"2026-02-28","earlyAdoption":false,)"
                              R"("library":)" + kInstall + R"(,"libraryTrust":"Built into this app",)"
                              R"("pending":[],"history":[]})";
  expect_written<ProcedureBasis>(minimal);
  // Missing booleans and lists read as their defaults; libraryProblem null is
  // absent; an extra key (one an applicability would refuse) is dropped.
  expect_written<ProcedureBasis>(R"({"framework":"ifrsForSmes","yearEnd":"2026-02-28","libraryProblem":null,)"
                                 R"("library":)" + kInstall + R"(,"libraryTrust":"Built into this app",)"
                                 R"("frameworks":["ifrs"],"presentationEarly":false})",
                                 minimal);
  // Every member, presentationEarly after presentation; pending kept in its order.
  const ProcedureBasis full = expect_written<ProcedureBasis>(
      R"({"framework":"ifrs","yearEnd":"2026-02-28","periodStart":"2025-03-01","smeEdition":"2025",)"
      R"("earlyAdoption":true,"presentation":"ifrs18","presentationEarly":true,"library":)" + kInstall +
      R"(,"libraryTrust":"anything","libraryProblem":"The installed procedure library file is missing.",)"
      R"("pending":["presentation","periodStart"],"history":[{"on":"2026-03-01","summary":"x"}]})");
  // Presentation comes before the period start here, the reverse of the order in which the refusal
  // below lists the variants, so the list is evidently not sorted on the way through.
  EXPECT_EQ(full.pending, (std::vector<PendingAnswer>{PendingAnswer::Presentation, PendingAnswer::PeriodStart}));
  // The array form: nine values at least.
  expect_written<ProcedureBasis>(
      R"(["ifrsForSmes","2026-02-28",null,null,false,null,false,)" + kInstall + R"(,"Built into this app"])",
      minimal);

  // Holds eight values, ending with the library, and no closing bracket. Closed as it stands it
  // lacks libraryTrust, the ninth and last required value, and gives the length 8 refusal below.
  const std::string nine = R"(["ifrsForSmes","2026-02-28",null,null,false,null,false,)" + kInstall;
  // Leaving out a boolean or a list gives its default, but null in its place is refused, in the
  // object form and equally in the array form, where the fifth value is earlyAdoption. A fault
  // inside a history entry is reported in the entry's own terms, as a missing summary.
  const std::vector<Refusal> cases = {
      {without(minimal, R"("libraryTrust":"Built into this app")"), "missing field `libraryTrust`"},
      {without(minimal, R"("yearEnd":"2026-02-28")"), "missing field `yearEnd`"},
      {R"({"framework":null,"yearEnd":"","library":)" + kInstall + R"(,"libraryTrust":""})",
       "invalid type: null, expected enum ReportingFramework"},
      {R"({"framework":"ifrs","yearEnd":"","earlyAdoption":null,"library":)" + kInstall + R"(,"libraryTrust":""})",
       "invalid type: null, expected a boolean"},
      {R"({"framework":"ifrs","yearEnd":"","pending":null,"library":)" + kInstall + R"(,"libraryTrust":""})",
       "invalid type: null, expected a sequence"},
      {R"({"framework":"ifrs","yearEnd":"","pending":["edition"],"library":)" + kInstall + R"(,"libraryTrust":""})",
       "unknown variant `edition`, expected one of `periodStart`, `smeEdition`, `presentation`"},
      {R"({"framework":"ifrs","yearEnd":"","history":[{"on":"2026-01-01"}],"library":)" + kInstall +
           R"(,"libraryTrust":""})",
       "missing field `summary`"},
      {nine + "]", "invalid length 8, expected struct ProcedureBasis with 12 elements"},
      {R"(["ifrsForSmes","2026-02-28",null,null,null,null,false,)" + kInstall + R"(,""])",
       "invalid type: null, expected a boolean"},
  };
  for (const Refusal& c : cases) expect_refused<ProcedureBasis>(c.text, c.message);
}

// ---- Install records ---------------------------------------------------------------------

TEST(InstallRecordForm, ReadsTheTenMembers) {
  const InstallRecord built_in = expect_written<InstallRecord>(
      R"({"origin":"builtIn","sha256":"ab12","title":"Revenue procedures","schemaVersion":1})", kInstall);
  // A missing installedOn reads as empty text and is still written, which makes it different from
  // the five optional members, which stay absent.
  EXPECT_EQ(built_in.installed_on, "");
  // Every member is given, and schemaVersion is 4294967295, the largest value that an unsigned
  // 32-bit number holds.
  expect_written<InstallRecord>(
      R"({"origin":"file","sha256":"cd","title":"Firm","schemaVersion":4294967295,"packageId":"za.firm",)"
      R"("packageVersion":"2026.9.1","declaredPublisher":"Firm Inc","declaredStatus":"published",)"
      R"("fileName":"firm.json","installedOn":"2026-03-01"})");
  // A package without its version; nulls for the five optional members; an extra key dropped.
  expect_written<InstallRecord>(
      R"({"origin":"paper","sha256":"ef","title":"T","schemaVersion":0,"packageId":"za.firm","packageVersion":null,)"
      R"("declaredPublisher":null,"declaredStatus":null,"fileName":null,"installedOn":"x","signature":"?"})",
      R"({"origin":"paper","sha256":"ef","title":"T","schemaVersion":0,"packageId":"za.firm","installedOn":"x"})");
  // The first four values are the required ones: origin, sha256, title and schemaVersion. The six
  // after them may be missing from the array.
  expect_written<InstallRecord>(R"(["earlierFirmDefault","ef","T",2])",
                                R"({"origin":"earlierFirmDefault","sha256":"ef","title":"T","schemaVersion":2,)"
                                R"("installedOn":""})");

  // The schemaVersion cases surround the accepted range: 4294967296 is one too many and -1 one too
  // few, both reported as invalid values, while 1.5 and "2" are of the wrong type altogether.
  // Origins are compared by exact case, so "BuiltIn" is unknown. Null is refused for installedOn
  // although the member may be left out.
  const std::vector<Refusal> cases = {
      {R"({"origin":"file","sha256":"","title":"","schemaVersion":1,"declaredStatus":"draft"})",
       "unknown variant `draft`, expected one of `local`, `proposed`, `published`"},
      {R"({"origin":"BuiltIn","sha256":"","title":"","schemaVersion":1})",
       "unknown variant `BuiltIn`, expected one of `builtIn`, `file`, `paper`, `earlierFirmDefault`"},
      {R"({"origin":"file","sha256":"","title":"","schemaVersion":"2"})",
       R"(invalid type: string "2", expected u32)"},
      {R"({"origin":"file","sha256":"","title":"","schemaVersion":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"origin":"file","sha256":"","title":"","schemaVersion":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"origin":"file","sha256":"","title":"","schemaVersion":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"origin":"file","sha256":"","title":"","schemaVersion":1,"installedOn":null})",
       "invalid type: null, expected a string"},
      {R"({"origin":"file","sha256":null,"title":"","schemaVersion":1})", "invalid type: null, expected a string"},
      {R"({"origin":"file","sha256":"","schemaVersion":1})", "missing field `title`"},
      {R"(["file","",""])", "invalid length 3, expected struct InstallRecord with 10 elements"},
      {"null", "invalid type: null, expected struct InstallRecord"},
  };
  for (const Refusal& c : cases) expect_refused<InstallRecord>(c.text, c.message);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
