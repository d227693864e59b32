/*
 * Checks the exact text of the time stamps, of the preview and of the small records, since other
 * code reads these strings as they are. The time zone is process-wide state, so a scope guard sets
 * it and puts it back around each formatting check. The remaining tests feed literal JSON or
 * filled records through the real functions and compare whole strings, refusals included, so a
 * change of member order or wording shows up here.
 */
#include "disclosure/checklist_records.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "disclosure/checklist_paper.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

// Sets TZ for the test's life and puts the old value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone, as localtime_r need not do so itself.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // A TZ that was unset before is unset again rather than set to an empty text, which the C
  // library may treat differently.
  ~ZoneScope() {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  // A copy would put the old zone back a second time, possibly in the middle of another scope.
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(SignOffTimestamp, WritesTheLocalTimeWithItsOffset) {
  // 2026-03-01T07:05:03Z.
  constexpr std::time_t at = 1772348703;
  struct Case {
    const char* zone;
    const char* expected;
  };
  // POSIX zone strings count the offset westwards, the reverse of the printed sign: SAST-2 lies
  // two hours east and prints +02:00. NST+3:30 lies west, so 07:05:03 less 3:30 gives 03:35:03.
  const Case cases[] = {
      {"SAST-2", "2026-03-01T09:05:03+02:00"},
      {"UTC0", "2026-03-01T07:05:03+00:00"},
      {"NST+3:30", "2026-03-01T03:35:03-03:30"},
  };
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(format_local_time(at), c.expected) << c.zone;
  }
  ZoneScope zone("SAST-2");
  // The clock moves between calls, so only the shape and the fixed offset can be matched here.
  EXPECT_TRUE(std::regex_match(format_local_timestamp(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+02:00)")))
      << format_local_timestamp();
}

TEST(ChecklistPreview, WordsTheMessageWithTwelveDigitsOfTheFingerprint) {
  const std::string bytes =
      R"({"schema":"ledvik.disclosureChecklist.v1","items":[{"id":"a","section":"s","paragraph":"p","words":"w","kind":"sme"},)"
      R"({"id":"b","section":"s","paragraph":"p","words":"w","kind":"All"}]})";
  auto preview = preview_disclosure_checklist(bytes);
  ASSERT_TRUE(preview) << preview.error();
  const std::string sha = *core::source_sha256_hex(bytes);
  EXPECT_EQ(preview->sha256, sha);
  EXPECT_EQ(preview->count, 2u);
  EXPECT_EQ(preview->message, "Unverified local checklist, 2 requirements, fingerprint " + sha.substr(0, 12) +
                                  ". Nothing has been installed.");
  EXPECT_EQ(*records::to_compact_text(*preview),
            R"({"message":")" + preview->message + R"(","sha256":")" + sha + R"(","count":2})");

  std::string changed = bytes;
  // The search includes both quotes, so it passes over the key "words" and lands on the first
  // item's value. One byte changes and the file still passes the check.
  changed[changed.find("\"w\"") + 1] = 'v';
  auto other = preview_disclosure_checklist(changed);
  ASSERT_TRUE(other);
  EXPECT_NE(other->sha256, preview->sha256);
  EXPECT_EQ(preview_disclosure_checklist(bytes)->sha256, preview->sha256) << "the same bytes, the same fingerprint";

  // An empty item list is refused, and the validator's words must reach the caller unchanged.
  auto refused = preview_disclosure_checklist(R"({"schema":"ledvik.disclosureChecklist.v1","items":[]})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "That checklist has no requirements, or more than this paper will hold. Nothing was installed.");
}

TEST(ChecklistViewRecords, WriteEveryMemberCompactInOrder) {
  EXPECT_EQ(*records::to_compact_text(ChecklistConclusion{true, "Draft.", 0, 0, 0, 0}),
            R"({"draft":true,"words":"Draft.","unanswered":0,"complied":0,"notComplied":0,"notApplicable":0})");
  EXPECT_EQ(*records::to_compact_text(HiddenSection{"Inventories", "Does the entity hold inventory?", "No"}),
            R"({"section":"Inventories","question":"Does the entity hold inventory?","answer":"No"})");
  EXPECT_EQ(*records::to_compact_text(Finding{"a", "", "w", "", "", false, ""}),
            R"({"itemId":"a","paragraph":"","words":"w","comment":"","proposedCorrection":"","clientCorrected":false,"clearedBy":""})");
}

TEST(ChecklistViewRecords, ReadAFindingAsItsTableSays) {
  struct Case {
    const char* name;
    const char* text;
    std::string expected;  // the finding written back, or the refusal
  };
  // A missing paragraph or comment reads as empty and the unknown member x is ignored, but
  // clearedBy must be present. Columns count from 1 and point at the end of what was read: the
  // second itemId key fills columns 15 to 22, hence column 22. An array is read by position.
  const Case cases[] = {
      {"no paragraph or comment",
       R"({"itemId":"a","words":"w","proposedCorrection":"p","clientCorrected":true,"clearedBy":"c","x":1})",
       R"({"itemId":"a","paragraph":"","words":"w","comment":"","proposedCorrection":"p","clientCorrected":true,"clearedBy":"c"})"},
      {"no clearedBy", R"({"itemId":"a","words":"w","proposedCorrection":"p","clientCorrected":true})",
       "missing field `clearedBy` at line 1 column 74"},
      {"itemId twice",
       R"({"itemId":"a","itemId":"b","words":"w","proposedCorrection":"p","clientCorrected":true,"clearedBy":""})",
       "duplicate field `itemId` at line 1 column 22"},
      {"too short", R"(["a","","w"])", "invalid length 4, expected struct Finding with 7 elements at line 1 column 12"},
  };
  for (const Case& c : cases) {
    auto finding = records::read_record_from_text<Finding>(c.text);
    // One expected text serves both outcomes: the record written back when it reads, the refusal
    // when it does not.
    EXPECT_EQ(finding ? *records::to_compact_text(*finding) : finding.error(), c.expected) << c.name;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
