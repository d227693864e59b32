/*
 * Pins down how the two bank item lists are read and written, down to the exact error texts. The
 * reading cases go from JSON text through the strict parser to the reader under test, and a
 * successful result is written back as compact JSON, so that one string comparison covers both
 * success and failure. The last test writes several lists into one object.
 */
#include "file_papers/bank_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Folds a reading into one string, the error's words or the items as JSON. The written form lists
// every member, which makes defaults filled in by the reader visible.
template <class T>
std::string outcome(const Result<std::vector<T>>& read) {
  if (!read) return read.error();
  return *records::codec_to_text(records::list(records::record<T>), *read, json::TextStyle::Compact);
}

std::string recon(std::string_view text) {
  // The parsed value is used unchecked, so every case must be valid JSON. Only its shape may be
  // wrong.
  return outcome(read_bank_recon_items(*json::read_strict_json_value(text)));
}
std::string activity(std::string_view text) {
  return outcome(read_bank_activity_lines(*json::read_strict_json_value(text)));
}

TEST(BankReconItems, Reading) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // By key, order does not matter and the unknown `accountId` is dropped. By position, `side` and
  // `kind` may be left off the end, so five to seven texts pass; four are too few and eight too
  // many, and the error for four still names the full count of 7. Missing is not the same as null:
  // an absent `side` becomes empty text, while a null one is refused.
  const std::vector<Case> cases = {
      {"[]", "[]"},
      {R"([{"id":"1","date":"2026-02-27","reference":"D1","description":"Deposit","amount":"100.00"}])",
       R"([{"id":"1","date":"2026-02-27","reference":"D1","description":"Deposit","amount":"100.00","side":"","kind":""}])"},
      {R"([{"kind":"cheque","side":"","amount":"-5","description":"d","reference":"r","date":"x","id":"2","accountId":"9"}])",
       R"([{"id":"2","date":"x","reference":"r","description":"d","amount":"-5","side":"","kind":"cheque"}])"},
      {R"([{"id":"1","date":"2026-02-27","reference":"D1","description":"Deposit"}])", "missing field `amount`"},
      {R"([["1","2026-02-27","D1","Deposit","100.00"]])",
       R"([{"id":"1","date":"2026-02-27","reference":"D1","description":"Deposit","amount":"100.00","side":"","kind":""}])"},
      {R"([["1","d","r","x","5","before"]])",
       R"([{"id":"1","date":"d","reference":"r","description":"x","amount":"5","side":"before","kind":""}])"},
      {R"([["1","d","r","x","5","","deposit"]])",
       R"([{"id":"1","date":"d","reference":"r","description":"x","amount":"5","side":"","kind":"deposit"}])"},
      {R"([["1","2026-02-27","D1","Deposit"]])",
       "invalid length 4, expected struct SharedBankReconItem with 7 elements"},
      {R"([["1","d","r","x","5","","deposit","extra"]])", "invalid length 8, expected fewer elements in array"},
      {R"([{"id":"1","date":"d","reference":"r","description":"x","amount":100}])",
       "invalid type: integer `100`, expected a string"},
      {R"([{"id":"1","date":"d","reference":"r","description":"x","amount":"1","side":null}])",
       "invalid type: null, expected a string"},
      {R"({"items":[]})", "invalid type: map, expected a sequence"},
      {R"(["1"])", "invalid type: string \"1\", expected struct SharedBankReconItem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(recon(c.text), c.expected);
  }
}

TEST(BankActivityLines, Reading) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // By key `accountName` may be left out, but by position it cannot be skipped, because only the
  // end of an array can be short. In `["L1","2026-02-01","8400","Fees","EFT"]` the text `Fees`
  // would land on the account name and `EFT` on the description, leaving no reference, hence the
  // error for length 5. `debit` and `credit` come last and may both be absent.
  const std::vector<Case> cases = {
      {"[]", "[]"},
      {R"([{"id":"L1","date":"2026-02-01","accountCode":"8400","description":"Fees","reference":"EFT"}])",
       R"([{"id":"L1","date":"2026-02-01","accountCode":"8400","accountName":"","description":"Fees","reference":"EFT","debit":"","credit":""}])"},
      {R"([{"id":"L1","date":"2026-02-01","accountCode":"8400","accountName":"Bank","description":"Fees","accountId":"x","credit":"12.50"}])",
       "missing field `reference`"},
      {R"([["L1","2026-02-01","8400","Bank","Fees","EFT"]])",
       R"([{"id":"L1","date":"2026-02-01","accountCode":"8400","accountName":"Bank","description":"Fees","reference":"EFT","debit":"","credit":""}])"},
      {R"([["L1","2026-02-01","8400","Bank","Fees","EFT","1.00"]])",
       R"([{"id":"L1","date":"2026-02-01","accountCode":"8400","accountName":"Bank","description":"Fees","reference":"EFT","debit":"1.00","credit":""}])"},
      {R"([["L1","2026-02-01","8400","Fees","EFT"]])",
       "invalid length 5, expected struct SharedBankActivityLine with 8 elements"},
      {R"([{"id":"L1","date":"d","accountCode":"8400","description":"Fees","reference":"EFT","debit":true}])",
       "invalid type: boolean `true`, expected a string"},
      {"null", "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(activity(c.text), c.expected);
  }
}

TEST(BankItems, WrittenUnderTheCallersMember) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  // An empty list is still written, as `[]`, so a reader finds the member in either case.
  write_bank_recon_items(out, "items", {});
  // The values are given in the struct's declaration order, which is also the order of the members
  // in the expected text.
  write_bank_recon_items(out, "cutoff", {{"C1", "2026-02-28", "R", "Late deposit", "10.00", "after", ""}});
  write_bank_activity_lines(out, "lines", {{"L1", "2026-02-01", "8400", "Bank", "Fees", "EFT", "", "12.50"}});
  out.end_object();
  // `finish` is called on the moved writer, so nothing more can be written to `out` after this.
  EXPECT_EQ(*std::move(out).finish(),
            R"({"items":[],"cutoff":[{"id":"C1","date":"2026-02-28","reference":"R","description":"Late deposit",)"
            R"("amount":"10.00","side":"after","kind":""}],"lines":[{"id":"L1","date":"2026-02-01",)"
            R"("accountCode":"8400","accountName":"Bank","description":"Fees","reference":"EFT","debit":"",)"
            R"("credit":"12.50"}]})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
