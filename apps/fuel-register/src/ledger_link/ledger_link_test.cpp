/*
 * Drives the ledger link through the dispatcher's two commands and compares their JSON replies as
 * exact text. A fixture puts the local application-data folder inside a temporary one, and each
 * test lays out the ledger's files there before asking. The helpers build the expected reply for a
 * listing and take snapshots of the folder, which show that listing and reading leave it
 * unchanged. Field order in the replies matters, since nothing is parsed before comparing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledger_link/ledger_link.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

// The link's two commands through the real dispatcher, over a scratch local
// application-data folder; every file there is compared before and after.
class LedgerLink : public ::testing::Test {
 protected:
  // Creates the local folder but not the ledger's, so a test that writes nothing sees a computer
  // without the asset ledger.
  LedgerLink() : local_("LOCALAPPDATA", (temp.path() / "local").string()) { fs::create_directories(local()); }

  [[nodiscard]] fs::path local() const { return temp.path() / "local"; }
  [[nodiscard]] fs::path ledger() const { return local() / "com.ledvik.assetledger"; }

  static std::string reply(const std::string& name, const std::string& args = "{}") {
    const Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    // Expects success even for bad registers, because "unreadable" is a status inside a successful
    // answer.
    EXPECT_TRUE(answer.handled && answer.ok) << name << " " << answer.json;
    return answer.json;
  }
  static std::string list() { return reply("list_ldg_registers"); }
  static std::string read(const fs::path& path) {
    return reply("read_ldg_register", R"({"path":)" + platform::json_quote(path.string()) + "}");
  }
  // Builds the expected listing from file names given in the expected order. For "a.json" the name
  // is "a" and the path is the whole path under clients.
  [[nodiscard]] std::string registers(const std::vector<std::string>& names, const fs::path& clients) const {
    std::string out = R"({"status":"ok","registers":[)";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != 0) out += ",";
      const fs::path file = clients / names[i];
      out += R"({"name":)" + platform::json_quote(file.stem().string()) + R"(,"path":)" +
             platform::json_quote(file.string()) + "}";
    }
    return out + "]}";
  }
  // Pairs each path with its contents, folders with empty text, so that a file added, removed or
  // altered makes two snapshots differ. It starts at the temporary root and so covers registers
  // kept outside the ledger's folder too.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> files() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      out.emplace_back(entry.path().string(), entry.is_regular_file() ? platform::testing::read_text(entry.path()) : "");
    }
    return out;
  }

  TempFolder temp;

 private:
  ScopedVariable local_;
};

constexpr const char* none_found = R"({"status":"ldgNotFound","registers":[]})";
constexpr const char* no_registers = R"({"status":"noRegisters","registers":[]})";
constexpr const char* unreadable = R"({"status":"unreadable","assets":[]})";

TEST_F(LedgerLink, NoLedgerFolder) { EXPECT_EQ(list(), none_found); }

TEST_F(LedgerLink, LedgerNameTakenByAFile) {
  // The ledger's path exists but is a plain file, which must count as no ledger at all.
  write_text(ledger(), "{}");
  EXPECT_EQ(list(), none_found);
}

TEST_F(LedgerLink, StorageFolderThatIsMissing) {
  write_text(ledger() / "app_config.json", R"({"storageDirectory":)" +
                                               platform::json_quote((temp.path() / "gone").string()) + "}");
  // A register under the data folder that must not be listed: a usable configuration naming a
  // missing folder does not fall back.
  write_text(ledger() / "clients" / "a.json", "{}");
  EXPECT_EQ(list(), no_registers);
}

TEST_F(LedgerLink, StorageFolderNamedByTheConfiguration) {
  const fs::path elsewhere = temp.path() / "elsewhere";
  write_text(ledger() / "app_config.json",
             R"({"theme":"dark","storageDirectory":)" + platform::json_quote(elsewhere.string()) + "}");
  // A decoy in the default place; the reply may hold only the register from the configured folder.
  write_text(ledger() / "clients" / "here.json", "{}");
  write_text(elsewhere / "clients" / "there.json", "{}");
  EXPECT_EQ(list(), registers({"there.json"}, elsewhere / "clients"));
}

// A configuration that is not JSON, repeats a key or has no text
// `storageDirectory`: the registers are looked for under the data folder.
TEST_F(LedgerLink, UnusableConfigurationFallsBackToTheDataFolder) {
  const fs::path elsewhere = temp.path() / "elsewhere";
  write_text(elsewhere / "clients" / "there.json", "{}");
  write_text(ledger() / "clients" / "here.json", "{}");
  const std::string quoted = platform::json_quote(elsewhere.string());
  // In the repeated-key case both values name a folder that does hold a register, so the
  // repetition alone makes the configuration unusable. If it were followed, "there.json" would
  // appear in the reply.
  for (const std::string& config :
       {std::string("{not json"), R"({"storageDirectory":)" + quoted + R"(,"storageDirectory":)" + quoted + "}",
        std::string(R"({"storageDirectory":7})"), std::string("[]"), std::string(R"({"storageDirectory":null})")}) {
    write_text(ledger() / "app_config.json", config);
    EXPECT_EQ(list(), registers({"here.json"}, ledger() / "clients")) << config;
  }
}

TEST_F(LedgerLink, RegistersSortedByLowerCasedName) {
  const fs::path clients = ledger() / "clients";
  // "notes.txt" has another extension and "json" has none, so both stay out. Sorting by the raw
  // names would put "Zulu" ahead of "alpha-2" and "b"; lower-cased, "alpha" comes first as the
  // shorter beginning of "alpha-2".
  for (const char* name : {"b.json", "Alpha.JSON", "alpha-2.json", "notes.txt", "json", "Zulu.json"}) write_text(clients / name, "{}");
  // A folder with a register's name is not a regular file, and the file in "nested" lies one level
  // too deep to be found.
  fs::create_directories(clients / "x.json");
  write_text(clients / "nested" / "deep.json", "{}");
  const auto before = files();
  EXPECT_EQ(list(), registers({"Alpha.JSON", "alpha-2.json", "b.json", "Zulu.json"}, clients));
  EXPECT_EQ(files(), before);
}

// Names equal once lower-cased keep the order the folder listed them in.
TEST_F(LedgerLink, EqualLowerCasedNamesKeepFolderOrder) {
  const fs::path clients = ledger() / "clients";
  for (const char* name : {"abc.json", "ABC.json", "Abc.json", "aBc.Json"}) write_text(clients / name, "{}");
  // The order of a folder's entries is not specified, so the expected order is taken from the
  // folder itself. All these names share the key "abc", which leaves the sort nothing to reorder.
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(clients)) listed.push_back(entry.path().filename().string());
  EXPECT_EQ(list(), registers(listed, clients));
}

TEST_F(LedgerLink, OnlyJsonFilesNoRegisters) {
  write_text(ledger() / "clients" / "notes.txt", "x");
  EXPECT_EQ(list(), no_registers);
  // First a folder without registers, now no folder: both give the same status.
  fs::remove_all(ledger() / "clients");
  EXPECT_EQ(list(), no_registers);
}

TEST_F(LedgerLink, BrokenUtf8NamesAreReplaced) {
  const fs::path clients = ledger() / "clients";
  // The byte E9 opens a three-byte sequence in UTF-8, but a full stop follows, so it is broken and
  // becomes one replacement character in both name and path.
  write_text(clients / "caf\xE9.json", "{}");
  const std::string answer = list();
  EXPECT_EQ(answer, registers({"caf\uFFFD.json"}, clients)) << answer;
}

TEST_F(LedgerLink, RegistersAsLargeAsTheAssetLedgerWritesAreRead) {
  // The asset ledger keeps registers up to 128 MiB (20,000 assets are about
  // 48 MiB); every one of them is read, and nothing larger.
  ASSERT_EQ(max_register_bytes, std::uint64_t{128} << 20);
  const fs::path file = temp.path() / "big.json";
  const std::string head = R"({"assets":[{"code":"T1"}]})";
  for (const std::uint64_t size : {std::uint64_t{48} << 20, max_register_bytes}) {
    // Spaces after the closing brace are plain JSON white space, so a tiny document can be padded
    // to an exact size without changing its meaning.
    write_text(file, head + std::string(size - head.size(), ' '));
    ASSERT_EQ(fs::file_size(file), size);
    EXPECT_EQ(read(file), R"({"status":"ok","assets":[{"code":"T1","name":"","assetClass":"","disposed":false}]})")
        << size;
  }
  // One byte over the limit, 134,217,729 in all, with the same valid content, so size is the sole
  // reason for the refusal.
  write_text(file, head + std::string(max_register_bytes - head.size() + 1, ' '));
  EXPECT_EQ(read(file), unreadable);
}

TEST_F(LedgerLink, FifoIsUnreadableNotAHang) {
  // Opening a pipe for reading normally waits for a writer, and none comes here. If the reader
  // stopped refusing pipes, this test could hang instead of failing.
  const fs::path fifo = temp.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read(fifo), unreadable);
}

TEST_F(LedgerLink, UnreadableRegisters) {
  const fs::path file = temp.path() / "r.json";
  EXPECT_EQ(read(file), unreadable);  // missing
  EXPECT_EQ(read(temp.path()), unreadable);  // a folder
  // In turn: broken JSON, no "assets", "assets" that is not a list, a list at the top, a repeated
  // key and an empty file.
  for (const char* content : {"{not json", R"({"name":"x"})", R"({"assets":{}})", R"([{"assets":[]}])",
                              R"({"assets":[],"assets":[]})", ""}) {
    write_text(file, content);
    EXPECT_EQ(read(file), unreadable) << content;
  }
}

TEST_F(LedgerLink, AssetsAsTheFuelRegisterTakesThem) {
  const fs::path file = temp.path() / "r.json";
  // Eight entries, of which three survive. Blank, numeric and missing codes drop an entry, as does
  // anything that is not an object. G1 shows that wrong types in the other fields give empty text
  // or false without losing the asset.
  write_text(file, R"({"companyName":"Farm","assets":[
      {"code":" T1 ","name":"  Tractor ","assetClass":"Vehicles ","disposed":true,"cost":"100"},
      {"code":"   ","name":"Blank"},
      {"code":7,"name":"Number"},
      {"name":"No code"},
      "T9",
      null,
      {"code":"G1","name":5,"assetClass":null,"disposed":"yes"},
      {"code":"T1","name":"Again"}]})");
  const auto before = files();
  // File order is kept and the second T1 stays, so codes in the result need not be unique.
  EXPECT_EQ(read(file), R"({"status":"ok","assets":[)"
                        R"({"code":"T1","name":"Tractor","assetClass":"Vehicles","disposed":true},)"
                        R"({"code":"G1","name":"","assetClass":"","disposed":false},)"
                        R"({"code":"T1","name":"Again","assetClass":"","disposed":false}]})");
  EXPECT_EQ(files(), before);
  // An empty list is a valid register, unlike one where "assets" is missing.
  write_text(file, R"({"assets":[]})");
  EXPECT_EQ(read(file), R"({"status":"ok","assets":[]})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
