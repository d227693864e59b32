/*
 * Builds one debtors paper that the check accepts, then puts altered copies of it through the
 * check and compares each verdict with the exact sentence expected. Each case's paper is also
 * written as compact and as indented text and checked in that form, so the value and the text must
 * agree. A second test takes the same paper through a file on disk: nothing saved, saved and read
 * as its parts, then three ways a read is refused. Both tests lean on the base paper being
 * accepted, so a rule added to the check must be met there first.
 */
#include "trade/trade_paper.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Takes the value without looking at a failure, so what is passed must be complete strict JSON: a
// text needs its own quotes inside the string, as in R"("opening")".
json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }
// Gives text that can be compared whole; a JSON text keeps its quotes, so expectations on it carry
// them too.
std::string compact(const json::Value& v) { return json::to_compact_text(v).value(); }

// A retained source holding "hi" as a list of numbers (as papers were once
// saved), its digest as given.
std::string source_text(std::string_view sha = {}) {
  // An empty `sha` means the true digest of "hi", which makes the source sound. A digest that is
  // given replaces only the outer `sha256`; the report's `source_sha256` below keeps the true one.
  const std::string digest = sha.empty() ? core::source_sha256_hex(std::string_view("hi")).value() : std::string(sha);
  return R"({"bytes":[104,105],"sha256":")" + digest + R"(","report":{"records":[],"source_sha256":")" +
         core::source_sha256_hex(std::string_view("hi")).value() + R"("},"fileName":"age.csv"})";
}

// A debtors paper of version 2 with a trial-balance lead and one retained source.
json::Value paper() {
  return parse(R"({"schema":"ledvik.tradePaper.v2","kind":"debtors","client":"Acme Trading","yearEnd":"2025-02-28",)"
               R"("scope":{},"work":{},"lead":{},"liabilities":{"rows":[]},"history":[],)"
               R"("comparison":{"prior":null,"assumptions":{},"reviews":{},"archives":[]},)"
               R"("tbLead":{"sign":"1","accounts":["1000"],"source":{"fingerprint":"f1","lines":[)"
               R"({"accountCode":"1000","current":"1250.00","prior":""},{"accountCode":"1100","current":"5e1","prior":"-3.5"}],)"
               R"("evidence":{"selection":{"currentRole":"closing","currentDate":"2025-02-28"}}}},)"
               R"("source":)" + source_text() + "}");
}

// The value at `path` (object keys; a number text indexes an array) set to `value`.
json::Value with(json::Value v, const std::vector<std::string>& path, std::optional<std::string> value) {
  // `v` is this function's own copy, so the caller's paper stays as it was and calls can be nested
  // to make two changes.
  json::Value* at = &v;
  // Stops one step before the last key, which is set or removed below. With a single key such as
  // {"schema"} the loop does not run and the paper itself is changed. `path` must not be empty,
  // since `back()` needs a last key.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (json::Array* array = at->as_array()) {
      // The index is not checked against the list, so a case must name an element that is there,
      // as "0" and "1" do for the two lines.
      at = &(*array)[std::stoul(path[i])];
    } else if (json::Object* object = at->as_object(); object != nullptr && object->contains(path[i])) {
      at = &object->find(path[i])->second;
    } else {
      // A mistyped step fails the test here; otherwise the unchanged paper would go on and give a
      // misleading verdict.
      ADD_FAILURE() << "no " << path[i];
      return v;
    }
  }
  json::Object* object = at->as_object();
  // The last step must land in an object, so an element of a list cannot be replaced by its index;
  // cases that need this give the whole list anew.
  if (object == nullptr) {
    ADD_FAILURE() << "not an object before " << path.back();
  } else if (value) {
    // Adds the member when it is missing, as `bytes` is in the empty `scope`, and replaces it
    // otherwise.
    object->insert_or_assign(path.back(), parse(*value));
  } else {
    // No value removes the member, which is not the same as setting "null": a paper without
    // `tbLead` is accepted, one with it null is refused.
    object->erase(path.back());
  }
  return v;
}

TEST(TradePaperCheck, EachRuleGivesItsSentence) {
  // `client` is the client asked for, not the one in the paper, so "another client" can leave the
  // paper alone and ask for "Acme".
  struct Case {
    const char* name;
    json::Value paper;
    std::string client = "Acme Trading";
    std::string_view expected;  // empty: accepted
  };
  // The same digest with its letters in upper case, so only the case of the letters is wrong. The
  // cast to unsigned char is needed because `toupper` is undefined for a negative char.
  const std::string upper_sha = [] {
    std::string s = core::source_sha256_hex(std::string_view("hi")).value();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  // For a source's bytes, the sentence tells two failures apart. What is not bytes at all (256,
  // 1.0, 1e0, base64 without padding) counts as missing; proper bytes with the wrong digest count
  // as damaged. So an empty list and an empty text are damaged, being zero bytes, and "aGo=" is
  // damaged because it decodes to 104, 106 rather than 104, 105. The case with both `rows` and the
  // lead spoilt fixes the order of the rules: the paper's parts are checked before its lead.
  const std::vector<Case> cases = {
      {"the paper as built", paper(), "Acme Trading", ""},
      {"version 1 without a comparison", with(with(paper(), {"schema"}, R"("ledvik.tradePaper.v1")"), {"comparison"}, {}),
       "Acme Trading", ""},
      {"schema v3", with(paper(), {"schema"}, R"("ledvik.tradePaper.v3")"), "Acme Trading", trade_identity_message},
      {"kind Debtors", with(paper(), {"kind"}, R"("Debtors")"), "Acme Trading", trade_identity_message},
      {"client of spaces", with(paper(), {"client"}, R"("   ")"), "   ", trade_identity_message},
      {"another client", paper(), "Acme", trade_identity_message},
      {"no liabilities rows before a bad lead", with(with(paper(), {"liabilities", "rows"}, {}), {"tbLead"}, "null"),
       "Acme Trading", trade_incomplete_message},
      {"work not an object", with(paper(), {"work"}, "[]"), "Acme Trading", trade_incomplete_message},
      {"tbLead null", with(paper(), {"tbLead"}, "null"), "Acme Trading", tb_lines_message},
      {"accounts not a list", with(paper(), {"tbLead", "accounts"}, R"("1000")"), "Acme Trading", tb_accounts_message},
      {"sign 2", with(paper(), {"tbLead", "sign"}, R"("2")"), "Acme Trading", tb_source_message},
      {"opening role", with(paper(), {"tbLead", "source", "evidence", "selection", "currentRole"}, R"("opening")"),
       "Acme Trading", tb_source_message},
      {"another date", with(paper(), {"tbLead", "source", "evidence", "selection", "currentDate"}, R"("2024-02-29")"),
       "Acme Trading", tb_source_message},
      {"no fingerprint", with(paper(), {"tbLead", "source", "fingerprint"}, R"("")"), "Acme Trading", tb_source_message},
      {"current 1250.005", with(paper(), {"tbLead", "source", "lines", "0", "current"}, R"("1250.005")"), "Acme Trading",
       tb_precision_message},
      {"current 1,250.00", with(paper(), {"tbLead", "source", "lines", "0", "current"}, R"("1,250.00")"), "Acme Trading",
       tb_amount_message},
      {"current a number", with(paper(), {"tbLead", "source", "lines", "0", "current"}, "1250"), "Acme Trading",
       tb_amount_message},
      {"empty current", with(paper(), {"tbLead", "source", "lines", "0", "current"}, R"("")"), "Acme Trading",
       tb_amount_message},
      {"code not a text", with(paper(), {"tbLead", "source", "lines", "1", "accountCode"}, "1100"), "Acme Trading",
       tb_account_code_message},
      {"code twice in the lines", with(paper(), {"tbLead", "source", "lines", "1", "accountCode"}, R"("1000")"),
       "Acme Trading", tb_duplicate_code_message},
      {"account twice", with(paper(), {"tbLead", "accounts"}, R"(["1000","1000"])"), "Acme Trading",
       tb_missing_or_duplicate_message},
      {"account without a line", with(paper(), {"tbLead", "accounts"}, R"(["2000"])"), "Acme Trading",
       tb_missing_or_duplicate_message},
      {"account not a text", with(paper(), {"tbLead", "accounts"}, "[1000]"), "Acme Trading",
       tb_selected_account_message},
      {"no lead at all", with(paper(), {"tbLead"}, {}), "Acme Trading", ""},
      {"no history", with(paper(), {"history"}, {}), "Acme Trading", history_missing_message},
      {"history entry without source", with(paper(), {"history"}, "[{}]"), "Acme Trading", source_bytes_missing_message},
      {"history entry not an object", with(paper(), {"history"}, "[7]"), "Acme Trading", source_bytes_missing_message},
      {"history entry with its source", with(paper(), {"history"}, "[{\"source\":" + source_text() + "}]"),
       "Acme Trading", ""},
      {"upper-case sha256", with(paper(), {"source"}, source_text(upper_sha)), "Acme Trading", source_damaged_message},
      {"a byte of 256", with(paper(), {"source", "bytes"}, "[104,256]"), "Acme Trading", source_bytes_missing_message},
      {"a byte of 1.0", with(paper(), {"source", "bytes"}, "[104,1.0]"), "Acme Trading", source_bytes_missing_message},
      {"a byte of -1", with(paper(), {"source", "bytes"}, "[104,-1]"), "Acme Trading", source_bytes_missing_message},
      {"a byte of 1e0", with(paper(), {"source", "bytes"}, "[104,1e0]"), "Acme Trading", source_bytes_missing_message},
      {"a list in the bytes", with(paper(), {"source", "bytes"}, "[104,[105]]"), "Acme Trading",
       source_bytes_missing_message},
      {"a byte as a text", with(paper(), {"source", "bytes"}, R"([104,"105"])"), "Acme Trading",
       source_bytes_missing_message},
      {"bytes of 1000", with(paper(), {"source", "bytes"}, "[104,1000]"), "Acme Trading", source_bytes_missing_message},
      {"bytes a text", with(paper(), {"source", "bytes"}, R"("hi")"), "Acme Trading", source_bytes_missing_message},
      {"bytes null", with(paper(), {"source", "bytes"}, "null"), "Acme Trading", source_bytes_missing_message},
      {"no bytes", with(paper(), {"source", "bytes"}, {}), "Acme Trading", source_bytes_missing_message},
      {"other bytes", with(paper(), {"source", "bytes"}, "[104,106]"), "Acme Trading", source_damaged_message},
      {"no bytes at all", with(paper(), {"source", "bytes"}, "[]"), "Acme Trading", source_damaged_message},
      {"the bytes as base64", with(paper(), {"source", "bytes"}, R"("aGk=")"), "Acme Trading", ""},
      {"base64 of other bytes", with(paper(), {"source", "bytes"}, R"("aGo=")"), "Acme Trading", source_damaged_message},
      {"base64 without its padding", with(paper(), {"source", "bytes"}, R"("aGk")"), "Acme Trading",
       source_bytes_missing_message},
      {"base64 with a space", with(paper(), {"source", "bytes"}, R"("aG k=")"), "Acme Trading",
       source_bytes_missing_message},
      {"base64 of nothing", with(paper(), {"source", "bytes"}, R"("")"), "Acme Trading", source_damaged_message},
      {"a base64 history source beside a listed one",
       with(paper(), {"history"}, "[{\"source\":" + json::to_compact_text(with(parse(source_text()), {"bytes"}, R"("aGk=")")).value() + "}]"),
       "Acme Trading", ""},
      {"a member named bytes elsewhere", with(paper(), {"scope", "bytes"}, "[1.5,[]]"), "Acme Trading", ""},
      {"report without records", with(paper(), {"source", "report"}, "{}"), "Acme Trading", source_damaged_message},
      {"report of another digest", with(paper(), {"source", "report", "source_sha256"}, R"("00")"), "Acme Trading",
       source_damaged_message},
      {"a null source is none", with(paper(), {"source"}, "null"), "Acme Trading", ""},
      {"v2 without archives", with(paper(), {"comparison", "archives"}, {}), "Acme Trading",
       comparison_incomplete_message},
      {"v2 without a prior key", with(paper(), {"comparison", "prior"}, {}), "Acme Trading",
       comparison_incomplete_message},
      {"a damaged archived reading", with(paper(), {"comparison", "archives"}, "[{\"current\":{\"bytes\":[]}}]"),
       "Acme Trading", source_damaged_message},
      {"a v2 history entry's comparison", with(paper(), {"history"},
                                               "[{\"schema\":\"ledvik.tradePaper.v2\",\"source\":" + source_text() + "}]"),
       "Acme Trading", comparison_incomplete_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<void> checked = validate_trade_paper(c.paper, "debtors", c.client, "2025-02-28");
    if (c.expected.empty()) {
      EXPECT_TRUE(checked) << checked.error();
    } else {
      // Ends the whole test, not just this case, because the next line reads an error that an
      // accepted paper does not have.
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), c.expected);
    }
    // The same verdict on the paper held as its text, compact or indented.
    for (const std::string& text : {json::to_compact_text(c.paper).value(), json::to_pretty_text(c.paper).value()}) {
      // Even a paper the check refuses must be read here, as its fault lies in its content and not
      // in its JSON.
      auto held = read_trade_paper_text(text);
      ASSERT_TRUE(held) << held.error();
      const Result<void> from_text = validate_trade_paper(*held, "debtors", c.client, "2025-02-28");
      // An accepted paper counts as an empty sentence, so one comparison covers both the verdict
      // and its reason.
      EXPECT_EQ(from_text ? "" : from_text.error(), checked ? "" : checked.error()) << text;
    }
  }
}

TEST(TradePaperCheck, ReadingASavedFile) {
  TempFolder temp;
  const fs::path path = temp.path() / "trade-debtors-paper.json";
  // No file is a success that holds nothing, not a failure.
  auto none = read_trade_paper(path, "debtors", "Acme Trading", "2025-02-28");
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());

  // The very text written is kept, because the token below is the digest of the file's bytes; the
  // same paper with other spacing would have another token.
  const std::string text = json::to_compact_text(paper()).value();
  write_text(path, text);
  auto saved = read_trade_paper(path, "debtors", "Acme Trading", "2025-02-28");
  // Two things are asked: that the read succeeded, and that it found a paper.
  ASSERT_TRUE(saved && *saved) << (saved ? "none" : saved.error());
  EXPECT_EQ((*saved)->token, core::source_sha256_hex(text).value());
  // Read as its parts: the paper as it was, its source kept once, its bytes base64, and referred to.
  const TradePaperParts& read = (*saved)->paper;
  const json::Value* source = read.paper.find("source");
  const std::string* digest = source != nullptr ? retained_reference(*source) : nullptr;
  ASSERT_NE(digest, nullptr);
  // The source is now a reference on one side and whole on the other, so it is nulled on both to
  // compare the rest. This paper has no other source: its history and archives are empty and its
  // `prior` is null.
  EXPECT_EQ(with(read.paper, {"source"}, "null"), with(paper(), {"source"}, "null"));
  ASSERT_EQ(read.sources.size(), 1u);
  // The key is the digest of the source's held text, not the `sha256` of its bytes.
  const KeptSource& kept = read.sources.at(*digest);
  EXPECT_FALSE(kept.problem);
  // The source went in as the list [104,105] and is held as base64 of the same two bytes.
  EXPECT_EQ(compact(*parse(*kept.held).find("bytes")), R"("aGk=")");
  EXPECT_EQ(compact(*parse(*kept.held).find("fileName")), R"("age.csv")");

  // The last argument is false because no backup was put beside the file.
  EXPECT_EQ(read_trade_paper(path, "creditors", "Acme Trading", "2025-02-28").error(),
            damaged_trade_paper_message(path, trade_identity_message, false));
  // The repeated key is refused while the text is parsed, even with equal values, so the reason is
  // that the paper is unreadable and not that its identity is wrong.
  write_text(path, R"({"schema":"ledvik.tradePaper.v2","schema":"ledvik.tradePaper.v2"})");
  EXPECT_EQ(read_trade_paper(path, "debtors", "Acme Trading", "2025-02-28").error(),
            damaged_trade_paper_message(path, trade_unreadable_message, false));
  // A folder takes the file's place, so that something stands at the path but cannot be opened;
  // this must be a failure and not pass for "nothing saved".
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_EQ(read_trade_paper(path, "debtors", "Acme Trading", "2025-02-28").error(),
            damaged_trade_paper_message(path, "The file could not be opened.", false));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
