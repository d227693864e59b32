/*
 * Runs small JSON texts through the checklist code and compares the exact counts, messages and
 * requirements that come back. Helpers build each text from one valid item, so a case differs from
 * a good file mainly in the rule it is about. The check alone is tried first, then the loader that
 * also resolves kinds, then the holder that keeps the last local checklist, and at the end the
 * reader of a single item. The holder keeps its state for the whole process, so its test depends
 * on the order of its calls.
 */
#include "disclosure/local_checklist.hpp"

#include <gtest/gtest.h>

#include "disclosure/checklist_content.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::workpapers::disclosure {
namespace {
namespace LEDVIK_UNITY_ID {

// The smallest item that both the check and the loader accept: the five required texts and no
// screener. One test swaps the end of its words for another text of equal length, so "disclosed."
// has to stay in it.
constexpr std::string_view item_text =
    R"({"id":"x-1","section":"Inventories","paragraph":"IAS 2","words":"Inventories are disclosed.","kind":"Ifrs"})";

// Puts the items in as raw text, unescaped and unchecked, so a case can pass a malformed item, a
// bare string, or nothing at all for an empty list.
std::string checklist(const std::string& items) {
  return R"({"schema":"ledvik.disclosureChecklist.v1","items":[)" + items + "]}";
}

// Each copy has the same id, which works because repeated ids are accepted. 2,501 copies come to
// about 270,000 bytes, far below the size limit, so only the count can refuse them.
std::string repeated_items(std::size_t count) {
  std::string items;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) items += ',';
    items += item_text;
  }
  return items;
}

// The file padded with trailing spaces to exactly `size` bytes.
std::string padded(std::string text, std::size_t size) {
  // JSON allows white space after the value, so padding changes the size and nothing else. A text
  // already longer than the size would be cut instead.
  text.resize(size, ' ');
  return text;
}

// Where a case breaks two rules, the message shows which is tested first: oversized bytes that are
// not JSON give the size message, and a wrong schema with an empty list gives the schema's.
TEST(LocalChecklistCheck, RefusesWhatIsNoChecklistWithTheFirstRuleBroken) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;  // the count, or the message
  };
  const std::string invalid = "That file is not valid JSON. Nothing was installed.";
  const std::string not_checklist = "That file is not a disclosure checklist. Nothing was installed.";
  const std::string bad_count =
      "That checklist has no requirements, or more than this paper will hold. Nothing was installed.";
  const Case cases[] = {
      {"one item", checklist(std::string(item_text)), "1"},
      {"limit exactly", padded(checklist(std::string(item_text)), 1'500'000), "1"},
      {"one byte over", padded(checklist(std::string(item_text)), 1'500'001),
       "That checklist is larger than the limit. Nothing was installed."},
      {"over and not JSON", std::string(1'500'001, 'x'),
       "That checklist is larger than the limit. Nothing was installed."},
      {"not JSON", "{\"schema\":", invalid},
      {"byte-order mark", "\xEF\xBB\xBF" + checklist(std::string(item_text)), invalid},
      {"text after the value", checklist(std::string(item_text)) + " {}", invalid},
      {"repeated key", R"({"schema":"ledvik.disclosureChecklist.v1","schema":"ledvik.disclosureChecklist.v1","items":[)" +
                           std::string(item_text) + "]}",
       invalid},
      {"top-level array", "[" + checklist(std::string(item_text)) + "]", not_checklist},
      {"no schema", R"({"items":[)" + std::string(item_text) + "]}", not_checklist},
      {"last character off", R"({"schema":"ledvik.disclosureChecklist.v2","items":[]})", not_checklist},
      {"numeric schema", R"({"schema":1,"items":[]})", not_checklist},
      {"no items", R"({"schema":"ledvik.disclosureChecklist.v1"})",
       "That file has no requirements. Nothing was installed."},
      {"items an object", R"({"schema":"ledvik.disclosureChecklist.v1","items":{}})",
       "That file has no requirements. Nothing was installed."},
      {"no items in the list", checklist(""), bad_count},
      {"2,500 items", checklist(repeated_items(2'500)), "2500"},
      {"2,501 items", checklist(repeated_items(2'501)), bad_count},
      {"words of three spaces",
       checklist(R"({"id":"a","section":"s","paragraph":"p","words":"   ","kind":"Sme"})"),
       "A requirement is missing words. Nothing was installed."},
      {"a string item", checklist(R"("just words")"), "A requirement is missing id. Nothing was installed."},
      {"a number for section", checklist(R"({"id":"a","section":5,"paragraph":"p","words":"w","kind":"Sme"})"),
       "A requirement is missing section. Nothing was installed."},
      {"no kind", checklist(R"({"id":"a","section":"s","paragraph":"p","words":"w"})"),
       "A requirement is missing kind. Nothing was installed."},
      {"the second item bad", checklist(std::string(item_text) + R"(,{"id":" "})"),
       "A requirement is missing id. Nothing was installed."},
      {"kind in lower case passes the check",
       checklist(R"({"id":"a","section":"s","paragraph":"p","words":"w","kind":"sme"})"), "1"},
      {"other keys ignored",
       R"({"title":"Firm list","schema":"ledvik.disclosureChecklist.v1","items":[{"note":1,"id":"a","section":"s","paragraph":"p","words":"w","kind":"All"}]})",
       "1"},
  };
  for (const Case& c : cases) {
    auto count = validate_disclosure_checklist_file(c.bytes);
    // A count is turned into text so that one expected column serves both outcomes: "2500" for an
    // accepted file, a full sentence for a refused one.
    EXPECT_EQ(count ? std::to_string(*count) : count.error(), c.expected) << c.name;
  }
}

// The loader answers the same oversized non-JSON bytes with the JSON message, where the check
// gives the size message. It also goes further than the check: "sme" passes there and is refused
// here.
TEST(LocalChecklistLoad, GivesTheJsonMessageBeforeTheSizeAndRefusesUnknownKinds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"over and not JSON", std::string(1'500'001, 'x'), "That file is not valid JSON. Nothing was installed."},
      {"over and JSON", padded(checklist(std::string(item_text)), 1'500'001),
       "That checklist is larger than the limit. Nothing was installed."},
      {"kind in lower case", checklist(R"({"id":"a","section":"s","paragraph":"p","words":"w","kind":"sme"})"),
       "A requirement uses an unknown kind (sme). Nothing was installed."},
      {"an unknown kind after a good item",
       checklist(std::string(item_text) + R"(,{"id":"a","section":"s","paragraph":"p","words":"w","kind":" Sme"})"),
       "A requirement uses an unknown kind ( Sme). Nothing was installed."},
      {"no items", checklist(""),
       "That checklist has no requirements, or more than this paper will hold. Nothing was installed."},
  };
  for (const Case& c : cases) {
    auto list = load_checklist_requirements(std::string_view(c.bytes));
    // Stops at a list that loaded, since there would be no error to read on the next line.
    ASSERT_FALSE(list) << c.name;
    EXPECT_EQ(list.error(), c.expected) << c.name;
  }
}

TEST(LocalChecklistLoad, KeepsTextsAsWrittenAndTrimsOnlyTheScreener) {
  // The five screeners cover a padded text, an empty text, null, no key at all and a number. Only
  // the first leaves something after trimming.
  const std::string bytes = checklist(
      R"({"id":" a-1 ","section":"Inventories","paragraph":"IAS 2, paragraph 36","words":"  Words. ","kind":"Ias1","screener":" inventories "},)"
      R"({"id":" a-1 ","section":"S","paragraph":"P","words":"W","kind":"All","screener":""},)"
      R"({"id":"b","section":"S","paragraph":"P","words":"W","kind":"Sme2025","screener":null},)"
      R"({"id":"c","section":"S","paragraph":"P","words":"W","kind":"Ifrs18"},)"
      R"({"id":"d","section":"S","paragraph":"P","words":"W","kind":"Sme","screener":7,"title":"x"})");
  auto list = load_checklist_requirements(std::string_view(bytes));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 5u);
  const ChecklistRequirement& first = (*list)[0];
  EXPECT_EQ(first.id, " a-1 ");
  EXPECT_EQ(first.section, "Inventories");
  EXPECT_EQ(first.paragraph, "IAS 2, paragraph 36");
  EXPECT_EQ(first.words, "  Words. ");
  EXPECT_EQ(first.screener, "inventories");
  EXPECT_EQ(first.applicability, requirement_bases(RequirementKind::Ias1));
  EXPECT_EQ((*list)[1].id, " a-1 ") << "a repeated id is kept";
  // The kind "All" is held as no applicability, not as a list naming every basis.
  EXPECT_EQ((*list)[1].applicability, std::nullopt);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ((*list)[i].screener, std::nullopt) << i;
  EXPECT_EQ((*list)[2].applicability, requirement_bases(RequirementKind::Sme2025));
  EXPECT_EQ((*list)[3].applicability, requirement_bases(RequirementKind::Ifrs18));
  EXPECT_EQ((*list)[4].applicability, requirement_bases(RequirementKind::Sme));
}

TEST(LocalChecklistLoad, WithoutBytesGivesTheBuiltInChecklist) {
  auto list = load_checklist_requirements(std::nullopt);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, builtin_checklist_requirements());
}

TEST(ChecklistInUse, FollowsTheBytesHandedIn) {
  // A lambda that returns a value cannot use ASSERT, so a refusal is recorded here and null is
  // returned for the caller to test. The shared pointer keeps a checklist alive after another
  // takes its place.
  const auto in_use = [](const std::optional<std::string_view>& bytes) {
    auto read = checklist_in_use(bytes);
    EXPECT_TRUE(read) << read.error();
    return read ? *read : nullptr;
  };
  const auto builtin = in_use(std::nullopt);
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->requirements, builtin_checklist_requirements());
  ASSERT_EQ(builtin->wording_hashes.size(), builtin->requirements.size());
  EXPECT_EQ(builtin->wording_hashes[0],
            wording_hash(builtin->requirements[0].paragraph, builtin->requirements[0].words).value());
  EXPECT_EQ(builtin->sha256, "");

  // Two files of one length that differ in one byte of the words: each read as it is.
  const std::string a = checklist(std::string(item_text));
  std::string b = a;
  // Both texts are ten characters, so the files have equal length and a comparison by length alone
  // would hand back the wrong checklist.
  b.replace(b.find("disclosed."), 10, "disclosed!");
  // The calls run a, b, a, b. With one local checklist kept, each call displaces the one before,
  // and the second round shows that a displaced file is read afresh with its own hashes.
  for (int round = 0; round < 2; ++round) {
    for (const std::string* bytes : std::vector<const std::string*>{&a, &b}) {
      const auto read = in_use(std::string_view(*bytes));
      ASSERT_TRUE(read);
      ASSERT_EQ(read->requirements, load_checklist_requirements(std::string_view(*bytes)).value());
      EXPECT_EQ(read->wording_hashes,
                std::vector<std::string>{wording_hash("IAS 2", read->requirements[0].words).value()});
      EXPECT_EQ(read->sha256, core::source_sha256_hex(*bytes).value());
    }
  }
  EXPECT_NE(in_use(std::string_view(a))->requirements[0].words, in_use(std::string_view(b))->requirements[0].words);
  // The same bytes again, from another buffer: the one kept.
  const std::string again = b;
  // Equal shared pointers mean the same object, not just equal contents. Whichever argument is
  // evaluated first, the second call must find what the first one left.
  EXPECT_EQ(in_use(std::string_view(again)), in_use(std::string_view(b)));

  // A view of a checklist's own bytes finds that checklist; once another is
  // kept, the held one's bytes are read for what they are.
  const auto held = in_use(std::string_view(a));
  EXPECT_EQ(held->bytes, a);
  // The view points into the kept checklist's own text, and the same object must come back.
  EXPECT_EQ(in_use(std::string_view(held->bytes)), held);
  EXPECT_EQ(in_use(std::string_view(b))->requirements[0].words, "Inventories are disclosed!");
  // By now b is the one kept, so this view no longer belongs to it. Taking it for the kept
  // checklist's own bytes would give the words ending in "!".
  EXPECT_EQ(in_use(std::string_view(held->bytes))->requirements[0].words, "Inventories are disclosed.");

  // A refusal is not kept: the same bytes refuse again, the good ones still read.
  const std::string bad = checklist(R"({"id":"a","section":"s","paragraph":"p","words":"w","kind":"IFRS"})");
  for (int round = 0; round < 2; ++round) {
    auto refused = checklist_in_use(std::string_view(bad));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "A requirement uses an unknown kind (IFRS). Nothing was installed.");
  }
  // The refusals in between leave the good checklist readable.
  EXPECT_EQ(in_use(std::string_view(b))->requirements[0].words, "Inventories are disclosed!");
}

// Calls the item reader directly, without the file check, to show that the sentence about the kind
// comes from this step and quotes the kind unchanged.
TEST(LocalChecklistItem, NamesTheUnknownKindAsWritten) {
  auto item = json::read_strict_json_value(R"({"id":"a","section":"s","paragraph":"p","words":"w","kind":"IFRS"})");
  ASSERT_TRUE(item);
  auto read = read_checklist_item(*item);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "A requirement uses an unknown kind (IFRS). Nothing was installed.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers::disclosure
