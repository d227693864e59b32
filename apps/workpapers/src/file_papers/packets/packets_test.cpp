/*
 * Exercises the packet stores and readers directly, without the command layer, against real files
 * in a temporary papers root. Papers supplies the engagement folder and its identity file, and
 * small builders supply a valid packet that each test then bends in one respect. The refusal tests
 * share a pattern: store a good file, provoke a failure, then compare the file with what was there
 * before. Locks taken by a test stand in for another save in progress.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_papers/packets/borrowings_handoff.hpp"
#include "file_papers/packets/shared_packets.hpp"
#include "file_papers/packets/trial_balance_packet.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

constexpr std::string_view client = "Acme (Pty) Ltd";
constexpr std::string_view year_end = "2025-02-28";

// A papers root holding Acme's engagement folder with its engagement.json.
struct Papers {
  TempFolder temp;
  // Resolved to its real path, since returned paths are compared with ones built from this root.
  // The members initialise in order: temp, then root, then folder.
  fs::path root = fs::canonical(temp.path());
  fs::path folder = papers::engagement_folder(root, client, year_end).value();
  Papers() {
    fs::create_directories(folder);
    write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
  }
};

SharedTrialBalancePacket v1_packet() {
  SharedTrialBalancePacket p;
  p.schema = "ledvik.trialBalance.v1";
  p.source_path = "/papers/tb.xlsx";
  p.sheet_name = "TB";
  // One line with every field and one with both optional fields absent, so a single packet covers
  // present and missing values. The amounts are text, and the trailing zeros of -150.50 and 12.00
  // must survive the round trip.
  p.lines = {{"4000", "Sales", "-150.50", "-90"}, {"1000", std::nullopt, "12.00", std::nullopt}};
  return p;
}

std::string source_file(std::string_view name) {
  // Read from the source tree through a macro set at build time, so the test does not depend on
  // the working directory.
  return read_text(fs::path(LEDVIK_SOURCE_DIR) / "apps/workpapers/src/file_papers/packets/fixtures" / name);
}

// Compares the bytes with a stored fixture as well as reading the packet back. The round trip
// alone would not notice a change in key order or layout that the writer and reader both accept.
TEST(TrialBalancePacketStore, WritesTheVersionOnePacketUnderTheLocks) {
  Papers papers;
  auto stored = store_trial_balance_packet(papers.root, client, year_end, v1_packet());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, papers.folder / "trial-balance.v1.json");
  // Keys in ascending byte order, the absent name null, the absent prior left out.
  EXPECT_EQ(read_text(*stored), source_file("trial-balance.v1.json"));

  auto read = read_trial_balance_packet_file(papers.root, client, year_end);
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, v1_packet());

  // A second store replaces the first whole.
  SharedTrialBalancePacket second = v1_packet();
  // One line fewer than the first packet, so text left over from the longer file would break the
  // read or the comparison.
  second.lines.pop_back();
  ASSERT_TRUE(store_trial_balance_packet(papers.root, client, year_end, second));
  EXPECT_EQ(read_trial_balance_packet_file(papers.root, client, year_end).value(), second);
}

TEST(TrialBalancePacketStore, RefusesBeforeTouchingTheFile) {
  Papers papers;
  ASSERT_TRUE(store_trial_balance_packet(papers.root, client, year_end, v1_packet()));
  const std::string before = read_text(papers.folder / "trial-balance.v1.json");
  SharedTrialBalancePacket other = v1_packet();
  // Differs from the stored packet, so a refusal that wrote anyway would change the file's text.
  other.lines = {{"9", std::nullopt, "1", std::nullopt}};

  auto v2 = other;
  v2.schema = "ledvik.trialBalance.v2";
  EXPECT_EQ(store_trial_balance_packet(papers.root, client, year_end, v2).error(),
            "The trial-balance packet must use schema ledvik.trialBalance.v1.");

  Papers blank;
  // Papers has just created this folder. Clearing it makes the root empty, and the check below
  // then shows that a blank year end creates nothing at all.
  fs::remove_all(blank.root / "engagements");
  EXPECT_EQ(store_trial_balance_packet(blank.root, client, "   ", other).error(),
            "The trial balance has no client and year end, so it cannot go into a Ledvik folder.");
  EXPECT_TRUE(fs::is_empty(blank.root));

  // Holding the locks here makes the store find them taken. It must fail with the being-saved
  // message.
  auto held = papers::open_engagement_locks(papers.folder);
  ASSERT_TRUE(held) << held.error();
  EXPECT_EQ(store_trial_balance_packet(papers.root, client, year_end, other).error(), papers::being_saved_message);
  // Released before the next case, which would otherwise fail on the locks and never reach the
  // identity check.
  papers::release_file_locks(*held);

  // The folder is still the one for Acme, but its identity file now names Beta, so the store must
  // refuse to write into it.
  write_text(papers.folder / "engagement.json", R"({"clientName":"Beta","yearEnd":"2025-02-28"})");
  EXPECT_FALSE(store_trial_balance_packet(papers.root, client, year_end, other));
  // One comparison covers the three refusals made against this folder: wrong schema, held locks
  // and wrong identity.
  EXPECT_EQ(read_text(papers.folder / "trial-balance.v1.json"), before);
}

TEST(TrialBalancePacketFile, ReadsEachSchemaOrSaysWhyNot) {
  Papers papers;
  const fs::path file = papers.folder / "trial-balance.v1.json";
  // A missing file is a success holding no packet, which callers must tell apart from a file that
  // cannot be read.
  auto none = read_trial_balance_packet_file(papers.root, client, year_end);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  const std::string unreadable = "The trial-balance packet could not be read: ";
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const SharedTrialBalancePacket&)> check;  // null: refused with `refusal`
    std::string refusal;
  };
  // The case with the null priorBalance must stay first, because the check after the loop takes it
  // with cases.front().
  const std::vector<Case> cases{
      {"v1 without sheetName",
       R"({"schema":"ledvik.trialBalance.v1","lines":[{"accountCode":"4000","balance":"1","priorBalance":null}]})",
       [](const SharedTrialBalancePacket& p) {
         EXPECT_EQ(p.sheet_name, "");
         EXPECT_EQ(p.lines.at(0).prior_balance, std::nullopt);
         EXPECT_EQ(p.lines.at(0).account_name, std::nullopt);
       },
       ""},
      {"v1 without lines", R"({"schema":"ledvik.trialBalance.v1"})", nullptr, unreadable},
      {"not JSON", "{", nullptr, unreadable},
      {"fourth version", R"({"schema":"ledvik.trialBalance.v4"})", nullptr,
       "The trial-balance packet must use schema ledvik.trialBalance.v1, ledvik.trialBalance.v2 or "
       "ledvik.trialBalance.v3."},
      {"no schema", R"({"lines":[]})", nullptr,
       "The trial-balance packet must use schema ledvik.trialBalance.v1, ledvik.trialBalance.v2 or "
       "ledvik.trialBalance.v3."},
      {"v3 that does not verify", R"({"schema":"ledvik.trialBalance.v3","readingId":"00","reading":{}})", nullptr,
       unreadable + "The shared trial-balance reading is incomplete, ambiguous or inconsistent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, so none depends on the one before it.
    write_text(file, c.text);
    auto read = read_trial_balance_packet_file(papers.root, client, year_end);
    if (c.check) {
      ASSERT_TRUE(read) << read.error();
      ASSERT_TRUE(read->has_value());
      c.check(**read);
    } else {
      ASSERT_FALSE(read);
      // Only the start of the message is compared. Where the expected text is just the unreadable
      // prefix, the detail that follows it is left unchecked.
      EXPECT_EQ(read.error().substr(0, c.refusal.size()), c.refusal);
    }
  }

  // A null prior is written back without the key.
  write_text(file, cases.front().text);
  // Reading turns the null into an absent value, and storing that value leaves the key out, so the
  // file changes form without changing meaning.
  auto packet = read_trial_balance_packet_file(papers.root, client, year_end).value().value();
  ASSERT_TRUE(store_trial_balance_packet(papers.root, client, year_end, packet));
  EXPECT_EQ(read_text(file).find("priorBalance"), std::string::npos);
}

// Follows a version three packet from the reading, through the builder and writer, to the reader
// that the papers use. The result keeps its version three schema name but has the same line
// structure as version one.
TEST(TrialBalancePacketFile, GivesThePlannersVersionThreePacketInTheVersionOneShape) {
  Papers papers;
  const std::string reading =
      R"({"version":3,"valueSemantics":"selectedSourceValues","clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28",)"
      R"("sourcePath":"/papers/tb.xlsx","sheetName":"TB","skippedRows":[],)"
      R"("lines":[{"accountCode":"4000","accountName":"Sales","balance":"-150.50"}],)"
      R"("measureEvidence":{"version":1,"selection":{"sourceFingerprint":")" +
      std::string(64, 'a') + R"(","sheetName":"TB","currentMeasureId":"v1:TB:5:3",)"
      R"("currentRole":"closing","currentDate":"2025-02-28","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},)"
      R"("headerRow":5,"codeColumn":1,"nameColumn":2,"current":{"id":"v1:TB:5:3","columns":[3],"representation":"signed","role":"closing",)"
      R"("asOf":"2025-02-28","interval":null,"relativePrior":false,"headings":[{"row":5,"column":3,"text":"Closing","nativeDate":null}],)"
      R"("inferredParentScope":false,"conflicts":[]},"prior":null},)"
      R"("origin":{"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":["4000"],)"
      R"("acceptedImportFingerprint":")" +
      std::string(64, 'b') + R"(","actor":"AB","recordedAt":"2025-03-10T09:00:00Z"}})";
  // Built by the real code and not written by hand, because a version three file that does not
  // verify is refused.
  auto packet = import::build_trial_balance_packet(core::read_trial_balance_reading_from_text(reading).value());
  ASSERT_TRUE(packet) << import::fault_message(packet.error());
  std::string text;
  ASSERT_TRUE(core::write_trial_balance_packet_json(*packet, text));
  write_text(papers.folder / "trial-balance.v1.json", text);

  auto read = read_trial_balance_packet_file(papers.root, client, year_end);
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->has_value());
  // The balance entered as -150.50 comes back as -150.5: unlike version one text, it is not
  // returned digit for digit.
  const SharedTrialBalancePacket expected{"ledvik.trialBalance.v3", "/papers/tb.xlsx", "TB", {}, {"4000"},
                                          {{"4000", "Sales", "-150.5", std::nullopt}}};
  EXPECT_EQ(**read, expected);
}

// The schema is a parameter so the same body can also be offered under the wrong name. The
// difference agrees with the balances, 100.00 - 120.00 = -20.00, and the cutoff item leaves out
// side and kind to bring out their defaults.
json::Value recon_value(std::string schema) {
  return json::read_strict_json_value(
             R"({"schema":")" + schema +
             R"(","cashbookBalance":"100.00","statementBalance":"120.00","difference":"-20.00",)"
             R"("items":[{"id":"i1","date":"2025-02-27","reference":"D1","description":"Deposit","amount":"20.00","kind":"deposit"}],)"
             R"("cutoff":[{"id":"c1","date":"2025-03-01","reference":"C1","description":"Cheque","amount":"5"}]})")
      .value();
}

TEST(BankPackets, ReadWithTheirDefaultsAndStoreUnderTheLocks) {
  auto recon = records::read_record_from_value<SharedBankReconPacket>(recon_value("ledvik.bankRecon.v1"));
  ASSERT_TRUE(recon) << recon.error();
  EXPECT_EQ(recon->cutoff.at(0).side, "");
  EXPECT_EQ(recon->cutoff.at(0).kind, "");
  EXPECT_EQ(recon->items.at(0).kind, "deposit");
  EXPECT_EQ(recon->account_code, "");

  // Wraps one line in a valid packet, so a failed read can only come from the line.
  const auto activity = [](std::string line) {
    return records::read_record_from_value<SharedBankActivityPacket>(
        json::read_strict_json_value(R"({"schema":"ledvik.bankActivity.v1","lines":[)" + line + "]}").value());
  };
  auto no_debit = activity(R"({"id":"1","date":"2025-01-01","accountCode":"8400","description":"Fee","reference":"R","credit":"3"})");
  ASSERT_TRUE(no_debit) << no_debit.error();
  EXPECT_EQ(no_debit->lines.at(0).debit, "");
  EXPECT_EQ(no_debit->lines.at(0).account_name, "");
  // Unlike the line above, this one lacks description and credit as well as debit. Debit has just
  // been shown to default to empty, so the refusal comes from the others.
  EXPECT_FALSE(activity(R"({"id":"1","date":"2025-01-01","accountCode":"8400","reference":"R"})"));

  Papers papers;
  const json::Value value = records::record_to_value(*recon);
  // The body is a sound reconciliation and only the schema name is wrong, so the name alone must
  // stop it.
  EXPECT_EQ(store_shared_packet(papers.root, client, year_end, bank_recon_file, bank_recon_schema,
                                recon_value("ledvik.bankActivity.v1"))
                .error(),
            "The packet must use schema ledvik.bankRecon.v1.");
  EXPECT_EQ(store_shared_packet(papers.root, " ", year_end, bank_recon_file, bank_recon_schema, value).error(),
            "The packet has no client and year end, so it cannot go into a Ledvik folder.");
  EXPECT_FALSE(fs::exists(papers.folder / bank_recon_file));

  auto first = store_shared_packet(papers.root, client, year_end, bank_recon_file, bank_recon_schema, value);
  ASSERT_TRUE(first) << first.error();
  SharedBankReconPacket changed = *recon;
  // The balances still differ by 20.00, yet the packet is stored and read back with 0: the store
  // does not recompute amounts.
  changed.difference = "0";
  ASSERT_TRUE(store_shared_packet(papers.root, client, year_end, bank_recon_file, bank_recon_schema,
                                  records::record_to_value(changed)));
  auto back = records::read_record_from_value<SharedBankReconPacket>(
      json::read_strict_json_value(read_text(*first)).value());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, changed);
  // An exact count also rules out a backup or a lock file left in the folder after two stores.
  EXPECT_EQ(std::distance(fs::directory_iterator(papers.folder), fs::directory_iterator()), 2)
      << "engagement.json and the one packet, no temporary left";

  const std::string before = read_text(*first);
  // The value offered below has a difference of -20.00 while the file holds 0, so a write that
  // slipped past the locks would show in the text.
  auto held = papers::open_engagement_locks(papers.folder);
  ASSERT_TRUE(held) << held.error();
  EXPECT_EQ(store_shared_packet(papers.root, client, year_end, bank_recon_file, bank_recon_schema, value).error(),
            papers::being_saved_message);
  EXPECT_EQ(read_text(*first), before);
}

json::Value handoff(std::string client_name, std::size_t padding = 0) {
  // Each x in pad takes one byte in the written JSON, so padding moves the file size by exactly
  // that many bytes. The client is a parameter to allow a hand-off for someone else.
  return json::Value(json::Object{{"schema", std::string(borrowings_handoff_schema)},
                                  {"kind", "borrowings-and-loans"},
                                  {"client", std::move(client_name)},
                                  {"yearEnd", std::string(year_end)},
                                  {"loans", json::Array{}},
                                  {"pad", std::string(padding, 'x')}});
}

TEST(BorrowingsHandoff, SavesTheLaunchEngagementsHandoffUpToTheLimit) {
  Papers papers;
  auto none = open_borrowings_handoff(papers.root, client, year_end);
  ASSERT_TRUE(none);
  // No file yet is a null value and not an error.
  EXPECT_TRUE(none->is_null());

  // The name differs from the launch client only in capitals, so the match is case-sensitive.
  EXPECT_EQ(save_borrowings_handoff(papers.root, client, year_end, handoff("ACME (Pty) Ltd")).error(),
            "This borrowings handoff belongs to a different client or year.");
  json::Value other = handoff(std::string(client));
  (*other.as_object())["schema"] = "ledvik.somethingElse.v1";
  EXPECT_EQ(save_borrowings_handoff(papers.root, client, year_end, other).error(),
            "This is not a borrowings disclosure handoff.");

  // Padded to exactly the limit as written, then one byte more.
  const std::size_t base = write_json_indented(handoff(std::string(client))).value().size();
  const std::size_t exact = borrowings_handoff_limit - base;
  auto saved = save_borrowings_handoff(papers.root, client, year_end, handoff(std::string(client), exact));
  ASSERT_TRUE(saved) << saved.error();
  // The limit is inclusive, and the file holds the indented text with nothing added; a trailing
  // newline would make this one byte too long.
  EXPECT_EQ(fs::file_size(*saved), borrowings_handoff_limit);
  auto opened = open_borrowings_handoff(papers.root, client, year_end);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, handoff(std::string(client), exact));
  // One more x gives 2,000,001 bytes, the smallest size that must be refused.
  EXPECT_EQ(save_borrowings_handoff(papers.root, client, year_end, handoff(std::string(client), exact + 1)).error(),
            "The borrowings handoff is too large to save.");
  // The refused save leaves the earlier file in place at its full size.
  EXPECT_EQ(fs::file_size(*saved), borrowings_handoff_limit);

  // Valid JSON of another schema gets the same fixed message as unreadable text, with no detail
  // added.
  write_text(*saved, R"({"schema":"ledvik.trialBalance.v1","lines":[]})");
  EXPECT_EQ(open_borrowings_handoff(papers.root, client, year_end).error(), borrowings_handoff_unreadable);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
