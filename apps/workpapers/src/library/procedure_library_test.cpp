/*
 * Checks the procedure-library validator and two of its text helpers, comparing refusal sentences
 * so that a change of wording, or of which check speaks first, fails a test. Most cases are
 * fixture files read byte for byte and passed through `outcome`, which turns a validation into its
 * message, or an empty text when the library is accepted. Inputs at the limits of size, nesting
 * and number of procedures are built in code, and the digest and format are read from the accepted
 * library itself. The tests share only the constant revenue descriptor, so they can run in any
 * order.
 */
#include "library/procedure_library.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "paper/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// The window that `outcome` assumes when no kind is given. It is why the messages below speak of
// revenue, and why the cost of sales fixture is refused for its kind.
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// Binary mode keeps line ends and any byte-order mark as stored, which matters because size and
// digest are taken from the raw bytes. A file that cannot be opened fails the expectation but does
// not stop the test; the text then comes back empty, so validating it gives the refusal for an
// empty file.
std::string fixture(std::string_view name) {
  const auto path = std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/workpapers/src/library/fixtures" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The refusal's message, or "" when the bytes are accepted.
std::string outcome(std::string_view bytes, const StatementKindDescriptor& kind = revenue) {
  // The refusal code is checked here, so callers need compare only the message. That expectation
  // does not end the function: the message is still returned when the code is wrong.
  auto library = validate_procedure_library(bytes, kind);
  if (library) return "";
  EXPECT_EQ(library.error().code, "PROCEDURE_LIBRARY_REFUSED");
  return library.error().message;
}

// One fixture and the exact answer expected for it. Both members are views: a literal lives for
// the whole program, but a message held in a string must outlive the table that points to it.
struct FixtureCase {
  std::string_view file;
  std::string_view message;  // empty: accepted
};

// The validator answers with the first refusal it meets, so a fixture with two faults would show
// only the one checked earlier. Neighbouring files mark where a rule begins: an id of 64
// characters passes and one of 65 does not, and a tab is accepted in a wording, where line breaks
// are allowed, but refused in a number.
TEST(ProcedureLibraryValidation, EachFixtureIsAcceptedOrRefusedWithItsSentence) {
  // A version written as 2.0, -1, text, null or zero gets this one sentence. Null is not the same
  // as leaving the key out: the library built in AtMostThreeHundredProcedures has no
  // `schemaVersion` and is accepted.
  const std::string not_whole = "That library's schemaVersion is not a supported whole number. Nothing was installed.";
  const std::string format_2_fields =
      "That library uses format 2 fields without declaring schemaVersion 2. Nothing was installed.";
  // The reason is cut to 160 characters.
  const std::string signature_on_procedure =
      "That library has a field Ledvik does not accept: unknown field `signature`, expected one of `id`, `number`, "
      "`wording`, `source`, `destination`, `answerMode`, `defaultApplicable`, `completeness`, `applicability\u2026. "
      "Nothing was installed.";
  // Entries that use the strings above are views into them, so those strings must live as long as
  // the table. A null package counts as absent: format 1 takes it, while format 2, which must
  // describe its package, refuses it. In the same way a null content status is no use of a format
  // 2 field, but a proposed one is.
  const std::vector<FixtureCase> cases = {
      {"empty-object.json", "That file is not a Ledvik revenue procedure library. Nothing was installed."},
      {"top-array.json", "That file is not a Ledvik procedure library. Nothing was installed."},
      {"not-json.json", "That file is not valid JSON (line 3, column 11). Nothing was installed."},
      {"cost-of-sales-library.json",
       "That is a library for cost of sales papers. This window is the revenue paper, so nothing was installed."},
      {"schema-number.json", "That file is not a Ledvik revenue procedure library. Nothing was installed."},
      {"schema-version-2.0.json", not_whole},
      {"schema-version-minus-1.json", not_whole},
      {"schema-version-text-2.json", not_whole},
      {"schema-version-null.json", not_whole},
      {"schema-version-zero.json", not_whole},
      {"schema-version-3.json",
       "That library uses format 3, which is newer than this version of Ledvik reads (format 2). Update Ledvik "
       "before installing it. Nothing was installed."},
      {"format-1-null-content-status.json", ""},
      {"format-1-null-package.json", ""},
      {"format-1-proposed.json", format_2_fields},
      {"format-1-package.json", format_2_fields},
      {"format-2-null-package.json",
       "A format 2 library must describe its package (id, version, publisher and status). Nothing was installed."},
      {"format-2-minimal.json", ""},
      {"array-form.json", ""},
      {"package-signature.json",
       "That library carries a signature. This version of Ledvik cannot verify signatures, so it will not treat the "
       "file as signed. Nothing was installed."},
      {"procedure-signature.json", signature_on_procedure},
      {"unknown-feature-twice.json",
       "That library needs features this version of Ledvik does not have (lockedWording/1, lockedWording/1). Update "
       "Ledvik before installing it. Nothing was installed."},
      {"too-many-features.json", "That library lists too many required features. Nothing was installed."},
      {"module-other.json",
       "That library is for the \u201cdisclosureChecklist\u201d module, not statement working papers. Nothing was "
       "installed."},
      {"kind-other.json",
       "That library says it is for \u201ccostOfSales\u201d papers, but its schema is for revenue. Nothing was "
       "installed."},
      {"repeated-key.json",
       "That library has a field Ledvik does not accept: duplicate field `title`. Nothing was installed."},
      {"unknown-destination.json",
       "That library has a field Ledvik does not accept: unknown variant `ledger`, expected one of `system`, "
       "`recon`, `credits`, `debits`, `cutOff`, `depreciation`, `register`, `crossPaper`, `conclusion`. Nothing was "
       "installed."},
      {"missing-wording.json",
       "That library has a field Ledvik does not accept: missing field `wording`. Nothing was installed."},
      {"effective-unknown-key.json",
       "That library has a field Ledvik does not accept: unknown field `since`, expected one of `basis`, `from`, "
       "`until`. Nothing was installed."},
      {"presentation-unknown.json",
       "That library has a field Ledvik does not accept: unknown variant `ias8`, expected `ias1` or `ifrs18`. "
       "Nothing was installed."},
      {"package-number.json",
       "That library has a field Ledvik does not accept: invalid type: integer `5`, expected struct LibraryPackage. "
       "Nothing was installed."},
      {"procedure-array-short.json",
       "That library has a field Ledvik does not accept: invalid length 3, expected struct CatalogueProcedure with 10 "
       "elements. Nothing was installed."},
      {"written-number.json",
       "That library has a field Ledvik does not accept: invalid type: integer `202609`, expected a string. Nothing "
       "was installed."},
      {"package-id-upper.json", "The package id must be lower-case letters, digits, dots and hyphens. Nothing was installed."},
      {"package-version-five-parts.json",
       "The package version must be dotted numbers, for example 2026.9.1. Nothing was installed."},
      {"publisher-blank.json", "The publisher is empty. Nothing was installed."},
      {"published-not-a-date.json",
       "The package publication date must be a real date written YYYY-MM-DD. Nothing was installed."},
      {"title-blank.json", "The title is empty. Nothing was installed."},
      {"written-too-long.json", "The written is 21 characters; the most allowed is 20. Nothing was installed."},
      {"no-procedures.json", "That library has no procedures. Nothing was installed."},
      {"tab-in-wording.json", ""},
      {"tab-in-number.json", "The number of sr-1 contains hidden control or text-direction characters. Nothing was installed."},
      {"direction-mark-in-source.json",
       "The reference of sr-1 contains hidden control or text-direction characters. Nothing was installed."},
      {"wording-2000.json", ""},
      {"wording-2140.json", "The wording of sr-2 is 2140 characters; the most allowed is 2000. Nothing was installed."},
      {"number-17.json", "The number of sr-1 is 17 characters; the most allowed is 16. Nothing was installed."},
      {"id-64.json", ""},
      {"id-65.json",
       "Procedure id \u201caaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\u2026\u201d must be "
       "lower-case letters, digits and hyphens (at most 64). Nothing was installed."},
      {"id-upper.json",
       "Procedure id \u201cSr-1\u201d must be lower-case letters, digits and hyphens (at most 64). Nothing was installed."},
      {"id-custom.json", ""},
      {"id-custom-x.json",
       "Procedure id \u201ccustom-x\u201d starts with \u201ccustom-\u201d, which is kept for procedures a clerk adds "
       "on a paper. Nothing was installed."},
      {"id-repeated.json",
       "Procedure id \u201csr-1\u201d appears more than once. Each procedure needs its own id. Nothing was installed."},
      {"framework-twice.json", "Procedure sr-1 lists a framework twice. Nothing was installed."},
      {"edition-twice.json", "Procedure sr-1 lists an IFRS for SMEs edition twice. Nothing was installed."},
      {"edition-without-sme.json",
       "Procedure sr-1 names IFRS for SMEs editions but does not apply to IFRS for SMEs, so it could never apply. "
       "Nothing was installed."},
      {"presentation-twice.json", "Procedure sr-1 lists a presentation basis twice. Nothing was installed."},
      {"presentation-without-ifrs.json",
       "Procedure sr-1 names an IAS 1 or IFRS 18 presentation but does not apply to full IFRS, so it could never "
       "apply. Nothing was installed."},
      {"presentation-and-edition.json",
       "Procedure sr-1 names both an IFRS presentation basis and an IFRS for SMEs edition. Nothing was installed."},
      {"effective-not-a-date.json",
       "Procedure sr-1 has an effective date that is not a real date written YYYY-MM-DD. Nothing was installed."},
      {"effective-empty.json",
       "Procedure sr-1 has an effective window without a start or an end date. Nothing was installed."},
      {"effective-backwards.json",
       "Procedure sr-1 stops applying before it starts (2026-12-31 to 2026-01-01). Nothing was installed."},
      {"effective-one-day.json", ""},
      {"depth-7-unknown-key.json",
       "That file is nested far deeper than a procedure library can be. Nothing was installed."},
      {"brackets-in-strings.json", ""},
  };
  // A mismatch is recorded under the name of its fixture and the loop goes on, so the remaining
  // files are still checked in the same run.
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(outcome(fixture(c.file)), c.message);
  }
}

// A valid format 1 library whose text is `size` bytes, padded with trailing spaces.
std::string library_of_size(std::size_t size) {
  // Spaces after the closing brace are legal JSON, so only the size changes. `size` must not be
  // smaller than the fixture, since resize would then cut the document short.
  std::string text = fixture("format-1-null-content-status.json");
  text.resize(size, ' ');
  return text;
}

// Blank text, a broken character or unmatched brackets would also fail in the JSON reader, but
// with a line and column. Getting a sentence about the bytes instead depends on these checks
// running ahead of the JSON read.
TEST(ProcedureLibraryValidation, TheBytesAreJudgedBeforeAnyParsing) {
  // The limit is 512 x 1024 = 524,288 bytes and is inclusive. Both texts hold the same library and
  // differ by one trailing space, so only the size can explain the second answer.
  EXPECT_EQ(outcome(library_of_size(524'288)), "");
  EXPECT_EQ(outcome(library_of_size(524'289)),
            "That file is larger than 512 KB, which is far more than a procedure library needs. Nothing was installed.");

  const std::string empty = "That file is empty. Nothing was installed.";
  // Blank covers more than zero bytes: a byte-order mark alone, spaces with line ends, and a mark
  // followed by a space, a no-break space (C2 A0) and a line feed. The mark must therefore be set
  // aside, and white space beyond ASCII recognised, before the text is judged.
  for (const std::string_view blank : {std::string_view(""), std::string_view("\xEF\xBB\xBF"),
                                       std::string_view("  \n\r\n  "), std::string_view("\xEF\xBB\xBF \xC2\xA0\n")}) {
    EXPECT_EQ(outcome(blank), empty);
  }
  // The byte FF cannot occur anywhere in UTF-8, so this is refused for its encoding before its
  // missing keys matter.
  EXPECT_EQ(outcome("{\"schema\": \"\xFF\"}"),
            "That file is not UTF-8 text, so it is not a procedure library. Nothing was installed.");

  // Six levels reach the records (refused there); seven never do.
  const std::string six = R"({"schema": "ledvik.revenueProcedures.v1", "extra": [[[[[1]]]]]})";
  // The object is level one and the five arrays are levels two to six, which the limit of six
  // allows, so reading gets as far as the unknown key. The 66 characters compared end just inside
  // the key's name, which leaves the rest of the sentence free.
  EXPECT_EQ(outcome(six).substr(0, 66), "That library has a field Ledvik does not accept: unknown field `ex");
  const std::string seven = R"({"schema": "ledvik.revenueProcedures.v1", "extra": [[[[[[1]]]]]]})";
  // One more array makes seven levels. The unknown key is there as before, but the depth is
  // refused first.
  EXPECT_EQ(outcome(seven), "That file is nested far deeper than a procedure library can be. Nothing was installed.");
  // Closing brackets never take the count below zero.
  EXPECT_EQ(outcome("]]]]]]]][[[[[[["), "That file is nested far deeper than a procedure library can be. Nothing was installed.");
}

// The mark is three bytes that the reader skips and the digest covers. Two files with equal
// catalogues can thus have different digests: a digest identifies the bytes of a file, not the
// procedures it carries.
TEST(ProcedureLibraryValidation, AByteOrderMarkChangesOnlyTheDigest) {
  const std::string plain = fixture("format-2-minimal.json");
  const std::string marked = "\xEF\xBB\xBF" + plain;
  auto a = validate_procedure_library(plain, revenue);
  auto b = validate_procedure_library(marked, revenue);
  // These assertions end the test on a refusal, because the lines below dereference both results.
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->catalogue, b->catalogue);
  EXPECT_EQ(a->sha256, *core::source_sha256_hex(plain));
  EXPECT_EQ(b->sha256, *core::source_sha256_hex(marked));
  EXPECT_NE(a->sha256, b->sha256);
  EXPECT_FALSE(a->legacy);
  auto legacy = validate_procedure_library(fixture("format-1-null-content-status.json"), revenue);
  ASSERT_TRUE(legacy);
  EXPECT_TRUE(legacy->legacy);
  // A null content status is read as no value. Taking `front` stays in bounds because a library
  // without procedures is refused.
  EXPECT_FALSE(legacy->catalogue.procedures.front().content_status);
}

TEST(ProcedureLibraryValidation, AtMostThreeHundredProcedures) {
  // Ids run from p-0 upwards because a repeated id is refused, while the number "1" may repeat and
  // `written` and `source` may be empty. Each entry is under 200 bytes, so 301 of them stay near
  // 60,000 bytes at most and the size limit cannot be what refuses them.
  const auto with = [](std::size_t count) {
    std::string text = R"({"schema": "ledvik.revenueProcedures.v1", "written": "", "title": "Many", "procedures": [)";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += R"({"id": "p-)" + std::to_string(i) +
              R"(", "number": "1", "wording": "w", "source": "", "destination": "recon", "answerMode": "checkbox", )"
              R"("defaultApplicable": true, "completeness": false})";
    }
    return text + "]}";
  };
  EXPECT_EQ(outcome(with(300)), "");
  EXPECT_EQ(outcome(with(301)),
            "That library has 301 procedures; the most a library may carry is 300. Nothing was installed.");
}

TEST(ProcedureLibraryValidation, CalendarDates) {
  struct Case {
    std::string_view text;
    bool real;
  };
  // 2000 is a leap year because 400 divides it; 2100 is not. 1899-12-31 and 2200-01-01 lie one day
  // outside the accepted years. `2026/01/05` and `2026-01-+5` have the right ten bytes, so length
  // alone does not settle it: each place must hold its digit or hyphen, and a sign is not a digit.
  for (const Case& c : {Case{"2024-02-29", true}, {"2000-02-29", true}, {"2100-02-29", false}, {"2023-02-29", false},
                        {"1900-01-01", true}, {"2199-12-31", true}, {"1899-12-31", false}, {"2200-01-01", false},
                        {"2026-04-31", false}, {"2026-13-01", false}, {"2026-00-10", false}, {"2026-1-05", false},
                        {"2026-01-5", false}, {"2026-01-05 ", false}, {" 2026-01-05", false}, {"2026/01/05", false},
                        {"2026-01-+5", false}, {"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_calendar_date(c.text).has_value(), c.real);
  }
  // Writing the date back gives the same text, which shows that year, month and day were read into
  // their own places and not merely accepted.
  const auto day = parse_calendar_date("2024-02-29");
  ASSERT_TRUE(day);
  EXPECT_EQ(day->to_iso(), "2024-02-29");
}

// The ellipsis appears only when something was cut, and it comes on top of the limit: `abcd` at 3
// gives four characters in all. Each accented letter here is two bytes in UTF-8, so keeping two of
// them means cutting after byte four; a cut at byte two would keep only one.
TEST(ProcedureLibraryValidation, DisplayExcerptCountsCharacters) {
  EXPECT_EQ(display_excerpt("abc", 3), "abc");
  EXPECT_EQ(display_excerpt("abcd", 3), "abc\u2026");
  EXPECT_EQ(display_excerpt("\u00e9\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9\u2026");
  EXPECT_EQ(display_excerpt("", 0), "");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
