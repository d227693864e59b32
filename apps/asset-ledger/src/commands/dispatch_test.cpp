/*
 * Runs the asset ledger's commands as the window would and checks the reply, the refusal's
 * sentence and the bytes left on disk. The AssetLedgerCommands fixture points the application data
 * at a scratch folder, and its helpers build the JSON arguments, send them through the real
 * dispatcher and unpack the answer. Two parameterised fixtures derive from it to repeat tests over
 * damaged settings and register files. The tests near the end look at the command table, the
 * page's generated types and the window's configuration. The process limits and signals used make
 * it a POSIX test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/files/testing/ended_process.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "lib/application.hpp"
#include "lib/registers.hpp"
#include "lib/storage.hpp"

namespace ledvik::asset_ledger {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;
using program_kit::test_support::Answer;

// Quotes and escapes a text so that it can be pasted into an argument object.
std::string as_json(std::string_view text) { return platform::json_quote(text); }

// Calls go through the real dispatcher with a scratch local application-data folder.
class AssetLedgerCommands : public ::testing::Test {
 protected:
  // `temp` is declared before `local_`, so the folder exists when its path is used here, and
  // `local_` is destroyed before the folder is. Swapping the two members would use `temp` before
  // it is constructed.
  AssetLedgerCommands() : local_("LOCALAPPDATA", (temp.path() / "local").string()) {}

  // The last part is the program's identifier, which IsConfiguredAsTheAssetLedger checks too; if
  // one changes, the other must.
  [[nodiscard]] fs::path app_data() const { return temp.path() / "local" / "com.ledvik.assetledger"; }
  [[nodiscard]] fs::path config_file() const { return app_data() / "app_config.json"; }
  [[nodiscard]] fs::path clients() const { return app_data() / "clients"; }
  [[nodiscard]] fs::path backups() const { return app_data() / "backups"; }

  // A name the table does not hold fails here, so the tests only need to look at whether the
  // answer is a reply or a refusal. The arguments must already be JSON text.
  static Answer call(const std::string& name, const std::string& args = "{}") {
    Answer answer = program_kit::test_support::call_and_wait(dispatch_asset_ledger_command, name, args);
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  // The answer's text: the reply when it succeeded, the refusal's sentence otherwise.
  static std::string refusal(const Answer& answer) {
    // Expecting a failure here means that a test comparing a refusal also proves the command did
    // not succeed.
    EXPECT_FALSE(answer.ok) << answer.json;
    auto value = json::read_strict_json_value(answer.json);
    // An answer of the wrong kind comes back as a marked text, so the comparison in the test fails
    // and shows the raw answer instead of following a null pointer.
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }
  // The counterpart of `refusal` for commands that answer with a text, such as a path.
  static std::string reply_text(const Answer& answer) {
    json::Value value = program_kit::test_support::reply_value(answer);
    return value.as_text() != nullptr ? *value.as_text() : "not a text: " + answer.json;
  }
  // Goes through the command rather than writing a file, so it also creates the folders and the
  // configuration and raises totalRegistersCreated.
  std::string create(const std::string& company) {
    return reply_text(call("create_register", R"({"companyName":)" + as_json(company) + "}"));
  }
  // A save from a window that read the file just now: at its current revision.
  Answer save(const fs::path& path, const std::string& data) { return save_at(path, data, revision_of(path)); }
  // `data` is pasted in as it stands and must be JSON, while the path is quoted here. The revision
  // is given openly, so a test can act as a window that read the file earlier.
  Answer save_at(const fs::path& path, const std::string& data, std::uint64_t revision) {
    return call("save_register", R"({"path":)" + as_json(path.string()) + R"(,"data":)" + data +
                                     R"(,"revision":)" + std::to_string(revision) + "}");
  }
  // Gives 0 for a file that is missing, too large or unreadable. A register just created holds no
  // revision and counts as 0 as well, so its first save writes revision 1.
  static std::uint64_t revision_of(const fs::path& path) {
    std::error_code ec;
    // The size is checked before reading, so a file of 1 GiB is not pulled into memory.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > stored_file_limit) return 0;
    auto doc = json::read_strict_json_value(read_text(path));
    return doc ? stored_revision(*doc) : 0;
  }
  Answer load_whole(const fs::path& path) { return call("load_register", R"({"path":)" + as_json(path.string()) + "}"); }
  // The answer without its last member, the reason (its own test reads it).
  Answer load(const fs::path& path) {
    Answer answer = load_whole(path);
    // Searched from the end because the register's own data stands earlier in the answer and might
    // hold the same characters. The cut also removes the closing brace, which is put back:
    // `"backupPath":null,"reason":null}` becomes `"backupPath":null}`.
    const std::size_t at = answer.json.rfind(R"(,"reason":)");
    EXPECT_NE(at, std::string::npos) << answer.json;
    if (at != std::string::npos) answer.json = answer.json.substr(0, at) + "}";
    return answer;
  }

  TempFolder temp;

 private:
  ScopedVariable local_;
};

// ---- Configuration ------------------------------------------------------------------

TEST_F(AssetLedgerCommands, NoConfigurationGivesTheDefaults) {
  const Answer got = call("get_app_config");
  ASSERT_TRUE(got.ok) << got.json;
  EXPECT_EQ(got.json,
            R"({"defaultCurrency":"ZAR","eulaAccepted":false,"eulaVersionAccepted":null,)"
            R"("storageDirectory":null,"theme":"system","totalRegistersCreated":0})");
  // Reading the defaults must not store them.
  EXPECT_FALSE(fs::exists(config_file()));
}

TEST_F(AssetLedgerCommands, ASavedConfigurationListsItsSixKeysSortedAndFillsTheCurrency) {
  // defaultCurrency is left out on purpose: the file must still list it, as ZAR.
  const Answer saved = call("save_app_config",
                            R"({"config":{"theme":"light","totalRegistersCreated":3,"eulaAccepted":true,)"
                            R"("eulaVersionAccepted":"2024-1","storageDirectory":null}})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, "null");
  // The whole text is compared, so the two-space indent, the key order and the absence of a final
  // line break are all fixed here.
  EXPECT_EQ(read_text(config_file()),
            "{\n  \"defaultCurrency\": \"ZAR\",\n  \"eulaAccepted\": true,\n  \"eulaVersionAccepted\": \"2024-1\",\n"
            "  \"storageDirectory\": null,\n  \"theme\": \"light\",\n  \"totalRegistersCreated\": 3\n}");
  EXPECT_EQ(call("get_app_config").json,
            R"({"defaultCurrency":"ZAR","eulaAccepted":true,"eulaVersionAccepted":"2024-1",)"
            R"("storageDirectory":null,"theme":"light","totalRegistersCreated":3})");
}

// `text` is what the settings file holds and `detail` the reader's complaint about it, position
// included. `name` becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct DamagedConfig {
  const char* name;
  const char* text;
  const char* detail;
};

// Adds a parameter to the shared fixture, which keeps the scratch folder and helpers available to
// these tests.
class DamagedConfiguration : public AssetLedgerCommands, public ::testing::WithParamInterface<DamagedConfig> {};

// Every command that needs the storage root stops with the file's message, and
// the file is left as it is.
TEST_P(DamagedConfiguration, StopsEveryRegisterCommandAndIsNotRewritten) {
  write_text(config_file(), GetParam().text);
  const std::string expected = std::string("App config contains invalid JSON: ") + GetParam().detail +
                               ". The settings file " + config_file().string() +
                               " is kept as it is; saving App settings starts a new one and keeps this file beside it "
                               "as app_config.json.corrupt.";
  // This register does not exist. The commands must still answer with the settings file's message,
  // which shows that the configuration is read before the path is looked at.
  const fs::path some = clients() / "acme.json";
  const std::string path = as_json(some.string());
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"get_app_config", "{}"},
      {"get_clients_dir", "{}"},
      {"list_registers", "{}"},
      {"list_register_folder", "{}"},
      {"save_register", R"({"path":)" + path + R"(,"data":{"assets":[]},"revision":0})"},
      {"create_register", R"({"companyName":"Acme"})"},
      {"delete_register", R"({"path":)" + path + "}"},
      {"backup_active_register", R"({"filename":"acme.json","data":{}})"},
      {"restore_register_from_backup", R"({"registerPath":)" + path + "}"},
      {"set_storage_directory", R"({"path":")" + (temp.path() / "moved").string() + R"("})"},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(refusal(call(name, args)), expected) << name;
  EXPECT_EQ(read_text(config_file()), GetParam().text);
  // Not even create_register may have made the folder, since without a readable configuration the
  // storage root is unknown.
  EXPECT_FALSE(fs::exists(clients()));
}

// The columns count characters from 1. In the first two texts the missing field is noticed at the
// closing brace, character 27 and character 17. In the third, the second "theme" key fills
// characters 18 to 24, and its closing quote is the place named.
INSTANTIATE_TEST_SUITE_P(
    Configuration, DamagedConfiguration,
    ::testing::Values(DamagedConfig{"NoTheme", R"({"totalRegistersCreated":0})", "missing field `theme` at line 1 column 27"},
                      DamagedConfig{"NoCount", R"({"theme":"light"})", "missing field `totalRegistersCreated` at line 1 column 17"},
                      DamagedConfig{"KeyTwice", R"({"theme":"light","theme":"dark","totalRegistersCreated":0})",
                                    "duplicate field `theme` at line 1 column 24"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AssetLedgerCommands, AConfigurationWithoutCurrencyReadsAsRand) {
  // The unknown member "extra" is passed over and the four absent members take their defaults,
  // unlike theme and totalRegistersCreated, whose absence is an error.
  write_text(config_file(), R"({"theme":"dark","totalRegistersCreated":7,"extra":1})");
  EXPECT_EQ(call("get_app_config").json,
            R"({"defaultCurrency":"ZAR","eulaAccepted":false,"eulaVersionAccepted":null,)"
            R"("storageDirectory":null,"theme":"dark","totalRegistersCreated":7})");
}

TEST_F(AssetLedgerCommands, StorageDirectoryIsTrimmedAndAnswersItsClientsFolder) {
  EXPECT_EQ(refusal(call("set_storage_directory", R"({"path":"   "})")), "Storage directory path cannot be empty.");
  // The refusal comes before anything is stored.
  EXPECT_FALSE(fs::exists(config_file()));
  const fs::path root = temp.path() / "x" / "y";
  // The blanks around the path must not become part of the folder's name.
  const Answer moved = call("set_storage_directory", R"({"path":)" + as_json(" " + root.string() + " ") + "}");
  EXPECT_EQ(reply_text(moved), (root / "clients").string());
  // Both folders are made at once, although only the clients folder is answered.
  EXPECT_TRUE(fs::is_directory(root / "clients"));
  EXPECT_TRUE(fs::is_directory(root / "backups"));
  auto stored = json::read_strict_json_value(read_text(config_file()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored->find("storageDirectory"), json::Value(root.string()));
  // A later command reads the new root back from the configuration, so the move holds beyond the
  // call that made it.
  EXPECT_EQ(reply_text(call("get_clients_dir")), (root / "clients").string());
}

// ---- Register files -----------------------------------------------------------------

TEST_F(AssetLedgerCommands, CreatedFileNamesComeFromTheCompanyName) {
  struct Row {
    const char* company;
    const char* file;
  };
  // The rows run in order and build on each other: the second "Acme (Pty) Ltd" finds the first
  // one's file and takes _2. A name with no usable character falls back to my_register, and a run
  // of blanks becomes one underscore. The last row shows lower-casing beyond ASCII.
  const Row rows[] = {{"Acme (Pty) Ltd", "acme_pty_ltd.json"},
                      {"Acme (Pty) Ltd", "acme_pty_ltd_2.json"},
                      {"!!!", "my_register.json"},
                      {"  \xC3\x9Cmit   Bakkerij ", "\xC3\xBCmit_bakkerij.json"}};
  for (const Row& row : rows) EXPECT_EQ(create(row.company), (clients() / row.file).string()) << row.company;
  // The register keeps the name as typed apart from its outer blanks; the three blanks inside it
  // stay.
  EXPECT_EQ(read_text(clients() / "\xC3\xBCmit_bakkerij.json"),
            "{\n  \"assets\": [],\n  \"fyEndMonth\": null,\n  \"registerAuditLog\": [],\n  \"registerSettings\": {\n"
            "    \"companyName\": \"\xC3\x9Cmit   Bakkerij\",\n    \"defaultDepreciationMethod\": \"StraightLine\",\n"
            "    \"depreciationConvention\": \"Monthly\",\n    \"financialYearEnd\": null,\n"
            "    \"isFarmingEntity\": false,\n    \"responsiblePerson\": \"\"\n  },\n  \"schemaVersion\": 1,\n"
            "  \"taxRate\": null\n}");
  auto config = json::read_strict_json_value(read_text(config_file()));
  ASSERT_TRUE(config);
  // One for each of the four rows above, including the repeated name and the fallback.
  EXPECT_EQ(*config->find("totalRegistersCreated"), json::Value(std::uint64_t{4}));
}

// A company name longer than a file name may be makes a file name cut at a
// whole character, which a second register of the name still finds room after;
// the register keeps the whole name.
TEST_F(AssetLedgerCommands, ALongCompanyNameMakesAFileNameThatFits) {
  std::string words;
  while (words.size() < 300) words += "Germiston Machinery ";
  // The repeated text is 20 characters long, so 15 repeats already make 300 and the last one is a
  // blank.
  words.resize(300);
  std::string accented;
  while (accented.size() < 600) accented += "\xC3\x9C";  // 300 letters of two bytes each
  struct Row {
    std::string company;
    std::string file;
  };
  std::string cut_words;
  // The stem is cut at 180 bytes. Nine repeats of 20 fill that exactly and end in a blank, so
  // after the trailing underscore goes 179 characters remain.
  for (char c : words.substr(0, 180)) cut_words.push_back(c == ' ' ? '_' : static_cast<char>(std::tolower(c)));
  while (cut_words.back() == '_') cut_words.pop_back();
  const std::string cut_accented = [&] {
    std::string out;
    // Each letter is two bytes, so 90 of them fill the 180 bytes without splitting one.
    for (int i = 0; i < 90; ++i) out += "\xC3\xBC";
    return out;
  }();
  const Row rows[] = {{words, cut_words + ".json"}, {words, cut_words + "_2.json"}, {accented, cut_accented + ".json"}};
  for (const Row& row : rows) {
    EXPECT_EQ(create(row.company), (clients() / row.file).string());
    // The longest row is the second: 179 characters and "_2.json" make 186.
    EXPECT_LE(row.file.size(), 200u);
  }
  auto doc = json::read_strict_json_value(read_text(clients() / rows[0].file));
  ASSERT_TRUE(doc);
  // Only the trailing blank is lost from the stored name, leaving 299 of the 300 characters.
  EXPECT_EQ(*doc->find("registerSettings")->find("companyName"), json::Value(words.substr(0, words.find_last_not_of(' ') + 1)));
}

TEST_F(AssetLedgerCommands, TheListShowsSharedNamesWithTheirStemsAndLeavesDamagedFilesOut) {
  create("Acme Ltd");
  // The same name in another case and with outer blanks. The two count as shared, so both are
  // shown with their stems.
  create(" acme ltd ");
  // Snake-case member names are read as well; the company name, year end and two assets must all
  // appear in the entry below.
  write_text(clients() / "beta.json", R"({"register_settings":{"company_name":"Beta","financial_year_end":6},"assets":[{},{}]})");
  write_text(clients() / "plain.json", R"({"fyEndMonth":2,"registerSettings":{},"assets":[]})");
  write_text(clients() / "damaged.json", "{\"assets\": [");
  write_text(clients() / "twice.json", R"({"companyName":"A","companyName":"B"})");
  write_text(clients() / "blank.json", "  \n");
  write_text(clients() / "scratch.json.4-0.tmp", R"({"companyName":"Temp"})");
  // Judged by its extension: .JSON in capitals is not listed, although its content would read.
  write_text(clients() / "upper.JSON", R"({"companyName":"Upper"})");
  const Answer got = call("list_registers");
  ASSERT_TRUE(got.ok) << got.json;
  auto list = json::read_strict_json_value(got.json);
  ASSERT_TRUE(list) << got.json;
  const json::Array* entries = list->as_array();
  ASSERT_NE(entries, nullptr);
  std::vector<std::string> shown;
  std::vector<std::string> stamps;
  for (const json::Value& entry : *entries) {
    shown.push_back(program_kit::test_support::member_text(entry, "displayName").value_or("?"));
    stamps.push_back(program_kit::test_support::member_text(entry, "lastModified").value_or("?"));
  }
  // "plain" has no company name and shows its file stem instead.
  EXPECT_EQ(shown, (std::vector<std::string>{"Acme Ltd (acme_ltd)", "acme ltd (acme_ltd_2)", "Beta", "plain"}));
  ASSERT_EQ(stamps.size(), 4u);
  const std::string beta_path = (clients() / "beta.json").string();
  const std::string stamp = stamps[2];
  // Compared from Beta's entry to the end of the answer, which fixes the order of the members and
  // shows that plain.json is the last entry. The stamps are taken from the answer itself because
  // they depend on the clock.
  EXPECT_EQ(got.json.substr(got.json.find(R"({"path":)" + as_json(beta_path))),
            R"({"path":)" + as_json(beta_path) +
                R"(,"filename":"beta.json","companyName":"Beta","displayName":"Beta","assetCount":2,"fyEndMonth":6,)"
                R"("lastModified":)" + as_json(stamp) + R"(},{"path":)" + as_json((clients() / "plain.json").string()) +
                R"(,"filename":"plain.json","companyName":"","displayName":"plain","assetCount":0,"fyEndMonth":2,)"
                R"("lastModified":)" + as_json(stamps[3]) + "}]");
  // The shape is that of 2024-01-05T10:20:30Z: ten characters of date, a T, eight of time and a Z.
  ASSERT_EQ(stamp.size(), 20u);
  EXPECT_EQ(stamp[10], 'T');
  EXPECT_EQ(stamp.back(), 'Z');
}

// The folder's answer holds the same list and names each file it left out.
TEST_F(AssetLedgerCommands, TheFolderNamesTheRegisterFilesThatCouldNotBeRead) {
  create("Acme Ltd");
  write_text(clients() / "damaged.json", "{\"assets\": [");
  write_text(clients() / "blank.json", "  \n");
  write_text(clients() / "twice.json", R"({"companyName":"A","companyName":"B"})");
  // A temporary file is not a register, so it must not be named as unreadable either.
  write_text(clients() / "scratch.json.4-0.tmp", "{");
  const Answer listed = call("list_registers");
  const Answer got = call("list_register_folder");
  ASSERT_TRUE(got.ok) << got.json;
  ASSERT_TRUE(listed.ok) << listed.json;
  // The three bad files come in name order. None has a backup, so nothing is restorable.
  EXPECT_EQ(got.json, R"({"registers":)" + listed.json + R"(,"unreadable":["blank.json","damaged.json","twice.json"],"restorable":[]})");
}

TEST_F(AssetLedgerCommands, SaveRefusesTheFirstFaultyAssetInOrder) {
  const fs::path file = create("Acme");
  struct Row {
    const char* assets;
    const char* refusal;
  };
  // Each row gives the faulty assets and the one sentence expected for them. Position counts from
  // 1, so the blank name in the third place is Asset #3. A blank code with the name " Desk " is
  // reported as Desk. A date with a leading blank is refused, and so is 30 February, which has the
  // right form but is no day. In the last row the disposal on 15 March follows the purchase on 1
  // March but comes before the use date of 1 April.
  const Row rows[] = {
      {R"("none")", R"(Register is invalid: "assets" must be a list.)"},
      {R"([{"name":"A"},{"code":" C2 ","name":"B"},{"name":"  "}])", "Asset #3 is missing a name."},
      {R"([{"code":" ","name":" Desk ","cost":-0.01}])", "Asset Desk has a negative cost. Cost cannot be less than zero."},
      {R"([{"name":"Desk","usefulLife":0}])", "Asset Desk has a useful life of 0. Useful life must be greater than zero."},
      {R"([{"name":"Desk","usefulLife":-5}])", "Asset Desk has a useful life of -5. Useful life must be greater than zero."},
      {R"([{"name":"Desk","usefulLife":-2.5}])", "Asset Desk has a useful life of -2.5. Useful life must be greater than zero."},
      {R"([{"name":"Desk","purchaseDate":"2024/01/05"}])", "Asset Desk has an invalid purchase date. Use YYYY-MM-DD."},
      {R"([{"name":"Desk","purchaseDate":"2024-01-05","availableForUseDate":" 2024-01-06"}])",
       "Asset Desk has an invalid available for use date. Use YYYY-MM-DD."},
      {R"([{"name":"Desk","disposalDate":"2024-02-30"}])", "Asset Desk has an invalid disposal date. Use YYYY-MM-DD."},
      {R"([{"name":"Desk","origin":"manual","purchaseDate":"2999-01-01"}])",
       "Asset Desk has a purchase date in the future."},
      {R"([{"name":"Desk","isImported":false,"availableForUseDate":"2999-01-01"}])",
       "Asset Desk has an available for use date in the future."},
      {R"([{"name":"Desk","purchaseDate":"2024-03-01","availableForUseDate":"2024-02-01"}])",
       "Asset Desk has an available for use date before its purchase date."},
      {R"([{"name":"Desk","origin":"imported","purchaseDate":"2024-03-01","disposalDate":"2999-01-01"}])",
       "Asset Desk has a disposal date in the future."},
      {R"([{"name":"Desk","purchaseDate":"2024-03-01","disposalDate":"2024-02-01"}])",
       "Asset Desk has a disposal date before its purchase date."},
      {R"([{"name":"Desk","purchaseDate":"2024-03-01","availableForUseDate":"2024-04-01","disposalDate":"2024-03-15"}])",
       "Asset Desk has a disposal date before its available for use date."},
  };
  const std::string before = read_text(file);
  for (const Row& row : rows) {
    EXPECT_EQ(refusal(save(file, std::string(R"({"assets":)") + row.assets + "}")), row.refusal) << row.assets;
  }
  // Checked after the whole loop: not one of the refused saves may have touched the file.
  EXPECT_EQ(read_text(file), before);
  // Imported assets may carry future purchase dates; absent or blank fields are not checked.
  const Answer imported =
      save(file, R"({"assets":[{"name":"Desk","origin":"imported","purchaseDate":"2999-01-01","usefulLife":null},)"
                 R"({"name":"Chair","isImported":true,"purchaseDate":"2999-01-01","disposalDate":" "}],"b":1,)"
                 R"("registerSettings":{}})");
  ASSERT_TRUE(imported.ok) << imported.json;
  // The unknown member "b" is kept, the keys are sorted at every level and the save adds its own
  // revision, 1 for the first save of a new register.
  EXPECT_EQ(read_text(file),
            "{\n  \"assets\": [\n    {\n      \"name\": \"Desk\",\n      \"origin\": \"imported\",\n      \"purchaseDate\": "
            "\"2999-01-01\",\n      \"usefulLife\": null\n    },\n    {\n      \"disposalDate\": \" \",\n      "
            "\"isImported\": true,\n      \"name\": \"Chair\",\n      \"purchaseDate\": \"2999-01-01\"\n    }\n  ],\n"
            "  \"b\": 1,\n  \"registerSettings\": {},\n  \"revision\": 1\n}");
}

// A register or backup that would be larger than a stored file is read is not
// written: the save says so and the file stays as it was and keeps opening.
TEST_F(AssetLedgerCommands, ARegisterLargerThanIsReadIsNotWrittenAndTheFileKept) {
  const fs::path file = create("Acme");
  // Brings the file to revision 1, so the oversized save below would otherwise be accepted as
  // current.
  ASSERT_TRUE(save(file, R"({"assets":[{"name":"Desk"}],"registerSettings":{}})").ok);
  ASSERT_TRUE(call("backup_active_register", R"({"filename":"acme.json","data":{"assets":[]}})").ok);
  const std::string before = read_text(file);
  const std::string backup_before = read_text(backups() / "acme.json");
  // One asset whose name makes the written file exactly `size` bytes.
  // The revision in it is the one the save writes.
  const std::uint64_t read_at = revision_of(file);
  const std::string tail = R"("}],"registerSettings":{},"revision":)" + std::to_string(read_at + 1) + "}";
  // Measures the pretty-printed register with an empty name and fills the difference with x, which
  // needs no escaping and so adds one byte each. The revision in the tail already equals the one
  // the save will write; otherwise its digits could change the length and miss the exact size.
  auto register_of_size = [&](std::uint64_t size) {
    auto empty = json::to_pretty_text(*json::read_strict_json_value(R"({"assets":[{"name":")" + tail));
    const std::string name(static_cast<std::size_t>(size) - empty->size(), 'x');
    return *json::read_strict_json_value(R"({"assets":[{"name":")" + name + tail);
  };
  const json::Value over = register_of_size(stored_file_limit + 1);
  const std::string refused =
      "Serialisation error: the register would be larger than 128 MiB, the largest register file the program "
      "reads; nothing was written.";
  // Calls the function directly, so the huge document need not also be turned into argument text
  // for the command.
  auto saved = save_register(file, over, read_at);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), refused);
  EXPECT_EQ(stored_document_too_large_text(), refused);
  auto backed = backup_active_register("acme.json", over);
  ASSERT_FALSE(backed.has_value());
  EXPECT_EQ(backed.error(), refused);
  EXPECT_EQ(read_text(file), before);
  EXPECT_EQ(read_text(backups() / "acme.json"), backup_before);
  // The register and the lock its saves take; no temporary is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(clients()), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::exists(program_kit::guard_lock_path(file)));
  // The backups folder holds only the earlier backup: no partial copy of the refused one.
  EXPECT_EQ(std::distance(fs::directory_iterator(backups()), fs::directory_iterator()), 1);

  // A register of exactly the limit is written and reads back whole.
  const json::Value largest = register_of_size(stored_file_limit);
  // `read_at` is still the current revision because the refused save did not raise it.
  auto kept = save_register(file, largest, read_at);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  // The limit itself is allowed; only a larger file is refused.
  EXPECT_EQ(fs::file_size(file), stored_file_limit);
  auto back = load_register(file);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->status, "ok");
  ASSERT_TRUE(back->data.has_value());
  // Equal as a whole only because the revision built into the document is the one the save wrote.
  EXPECT_EQ(*back->data, largest);
}

TEST_F(AssetLedgerCommands, SaveDeleteAndRestoreStayInsideTheClientsFolder) {
  create("Acme");
  const fs::path outside = temp.path() / "outside.json";
  write_text(outside, "{}");
  // Begins with the clients folder's path but climbs three levels, through the application folder
  // and "local", to the file outside. Comparing the text of the paths alone would let it through.
  const fs::path sneaky = clients() / ".." / ".." / ".." / "outside.json";
  // A folder whose name only begins with the clients folder's.
  const fs::path sibling = app_data() / "clientsx" / "acme.json";
  write_text(sibling, "{}");
  // The three outside paths go through save, delete and restore alike, since each of these writes
  // or removes files.
  for (const fs::path& path : {outside, sneaky, sibling}) {
    EXPECT_EQ(refusal(save(path, "{}")), "Register path is outside the clients directory.") << path;
    EXPECT_EQ(refusal(call("delete_register", R"({"path":)" + as_json(path.string()) + "}")),
              "Register path is outside the clients directory.");
    EXPECT_EQ(refusal(call("restore_register_from_backup", R"({"registerPath":)" + as_json(path.string()) + "}")),
              "Register path is outside the clients directory.");
  }
  EXPECT_EQ(read_text(outside), "{}");
  // A name that is not there, or too long to be one, is refused in words
  // before the save's lock file is made.
  for (const fs::path& missing : {clients() / "new.json", clients() / (std::string(300, 'a') + ".json")}) {
    EXPECT_EQ(refusal(save(missing, "{}")), "Register file not found.") << missing;
    // symlink_status looks at the entry itself, so a link left under this name would count as
    // well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(clients().parent_path() / ".registers.lock")));
  }
  EXPECT_FALSE(fs::exists(clients() / "new.json"));
  // A link inside the folder that points out of it is judged by where it leads.
  fs::create_symlink(outside, clients() / "link.json");
  // The link's own path lies inside the folder, so this is refused only if the link is followed
  // before the check.
  EXPECT_EQ(refusal(save(clients() / "link.json", "{}")), "Register path is outside the clients directory.");
  EXPECT_EQ(refusal(call("delete_register", R"({"path":)" + as_json((clients() / "gone.json").string()) + "}")),
            "Register file not found.");
}

TEST_F(AssetLedgerCommands, DeleteRemovesTheFileAndItsScratchCopyButKeepsTheBackup) {
  const fs::path file = create("Acme");
  // The scratch copy is the register's stem with .tmp, not its full name with .tmp added.
  write_text(clients() / "acme.tmp", "partial");
  ASSERT_TRUE(call("backup_active_register", R"({"filename":"acme.json","data":{"assets":[]}})").ok);
  const Answer gone = call("delete_register", R"({"path":)" + as_json(file.string()) + "}");
  ASSERT_TRUE(gone.ok) << gone.json;
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(clients() / "acme.tmp"));
  // The backup outlives its register, with the content it was given.
  EXPECT_EQ(read_text(backups() / "acme.json"), "{\n  \"assets\": []\n}");
}

TEST_F(AssetLedgerCommands, BackupNamesMustBeOnePlainFileName) {
  // The last name passes through two readers: C++ leaves two backslashes, and JSON turns them into
  // one.
  for (const char* name : {"../x.json", "a/b.json", "..", ".", "", "a\\\\b.json"}) {
    EXPECT_EQ(refusal(call("backup_active_register", std::string(R"({"filename":")") + name + R"(","data":{}})")),
              "Cannot determine filename.")
        << name;
  }
  // Where "../x.json" would have landed if it had been joined to the backups folder.
  EXPECT_FALSE(fs::exists(app_data() / "x.json"));
  EXPECT_FALSE(fs::exists(backups() / "a"));
}

// Every argument that names a file rather than giving a checked path, over
// hostile names: a NUL (which the system reads as the name's end: once
// "acme.json" stands, "acme.json\u0000x" made every temporary name look taken
// and the program never answered again), separators and "..". Each is refused
// at once or kept inside its folder, and the program answers afterwards.
TEST_F(AssetLedgerCommands, EveryNameArgumentRefusesNulSeparatorsAndDotDot) {
  ASSERT_TRUE(call("backup_active_register", R"({"filename":"acme.json","data":{"assets":[]}})").ok);
  const std::string kept = read_text(backups() / "acme.json");
  const std::vector<std::string> hostile = {R"(acme.json\u0000)", R"(acme.json\u0000x)", R"(\u0000)",
                                            R"(x\u0000/../../y.json)", "../x.json", "a/b.json", R"(a\\b.json)",
                                            "..", ".", "/abs.json"};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    EXPECT_EQ(refusal(call("backup_active_register", R"({"filename":")" + name + R"(","data":{}})")),
              "Cannot determine filename.");
    // A company name only gives the register file's stem: whatever it holds,
    // the register is made directly in the clients folder.
    const Answer made = call("create_register", R"({"companyName":")" + name + R"("})");
    // The same names are harmless to create_register, which makes its own stem from them, so here
    // success is expected.
    ASSERT_TRUE(made.ok) << made.json;
    const fs::path file = reply_text(made);
    EXPECT_EQ(file.parent_path(), clients());
    // The first separator, dot or NUL must be the dot before the extension: for my_register.json
    // the stem is 11 characters long and the dot stands at index 11. The length 4 is needed
    // because the set itself holds a NUL, where a plain literal would end.
    EXPECT_EQ(file.filename().string().find_first_of(std::string("/\\.\0", 4)), file.stem().string().size());
    EXPECT_TRUE(fs::is_regular_file(file));
  }
  // The storage folder is a path: a NUL in it is refused, and nothing saved.
  const Answer nul_folder =
      call("save_app_config", R"({"config":{"theme":"light","totalRegistersCreated":0,"storageDirectory":"/tmp\u0000x"}})");
  EXPECT_FALSE(nul_folder.ok);
  EXPECT_NE(refusal(nul_folder).find("a path may not hold a NUL character"), std::string::npos) << nul_folder.json;
  // The file exists because create_register counted the new registers in it; the refused save must
  // not have changed its folder.
  EXPECT_NE(read_text(config_file()).find("\"storageDirectory\": null"), std::string::npos);

  EXPECT_EQ(read_text(backups() / "acme.json"), kept);
  // The whole folder is listed, so a temporary file left by a refused name would show.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(backups()), fs::directory_iterator()),
            std::vector<fs::path>{backups() / "acme.json"});
  EXPECT_FALSE(fs::exists(app_data() / "x.json"));
  EXPECT_FALSE(fs::exists(temp.path() / "local" / "y.json"));
  EXPECT_TRUE(call("get_app_config").ok);
  EXPECT_TRUE(call("list_registers").ok);
}

// A write killed before its rename leaves its temporary file; the next start
// clears those of ended processes from the data, clients and backups folders
// and keeps every other file.
TEST_F(AssetLedgerCommands, TheStartClearsTemporaryFilesOfKilledWrites) {
  const fs::path file = create("Acme");
  ASSERT_TRUE(call("backup_active_register", R"({"filename":"acme.json","data":{"assets":[]}})").ok);
  // One in each of the three folders, named as a process that has ended would have named it.
  const std::vector<fs::path> left = {app_data() / files::testing::ended_writers_temporary("app_config.json"),
                                      clients() / files::testing::ended_writers_temporary("acme.json"),
                                      backups() / files::testing::ended_writers_temporary("acme.json")};
  // Carries this test's own process number, so it belongs to a running process and may be a write
  // still under way.
  const fs::path live = clients() / ("acme.json." + std::to_string(::getpid()) + "-0.tmp");
  for (const fs::path& path : left) write_text(path, "half");
  write_text(live, "under way");
  // Called directly, in place of starting the whole program.
  remove_abandoned_temporaries();
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(file));
  // Finished files in the same folders must stay, whichever process wrote them.
  EXPECT_TRUE(fs::exists(backups() / "acme.json"));
  EXPECT_TRUE(fs::exists(config_file()));
}

TEST_F(AssetLedgerCommands, DamagedRegistersLoadAsCorruptedWithWhatTheBackupOffers) {
  const fs::path file = create("Acme");
  const Answer fine = load(file);
  ASSERT_TRUE(fine.ok);
  // `{"status":"ok","data":` is 22 characters; the data after it is not compared here.
  EXPECT_EQ(fine.json.substr(0, 22), R"({"status":"ok","data":)");
  EXPECT_TRUE(fine.json.ends_with(R"(},"backupAvailable":false,"backupPath":null})")) << fine.json;
  write_text(file, "   ");
  EXPECT_EQ(load(file).json, R"({"status":"corrupted","data":null,"backupAvailable":false,"backupPath":null})");
  // The backup is offered as soon as it reads as a register; nothing else in the answer changes.
  write_text(backups() / "acme.json", R"({"assets":[],"registerSettings":{}})");
  const std::string with_backup = R"({"status":"corrupted","data":null,"backupAvailable":true,"backupPath":)" +
                                  as_json((backups() / "acme.json").string()) + "}";
  EXPECT_EQ(load(file).json, with_backup);
  // A key given twice makes the file corrupted, although many JSON readers would take the last
  // value.
  write_text(file, R"({"assets":[],"assets":[]})");
  EXPECT_EQ(load(file).json, with_backup);
  // Any path may be read.
  const fs::path elsewhere = temp.path() / "elsewhere.json";
  write_text(elsewhere, R"({"assets":[],"registerSettings":{}})");
  EXPECT_EQ(load(elsewhere).json,
            R"({"status":"ok","data":{"assets":[],"registerSettings":{}},"backupAvailable":false,"backupPath":null})");
}

// A corrupted register's answer says what is wrong with it, in words.
TEST_F(AssetLedgerCommands, ACorruptedRegistersAnswerSaysWhatIsWrong) {
  const fs::path file = create("Acme");
  EXPECT_TRUE(load_whole(file).json.ends_with(R"("reason":null})"));
  struct Case {
    const char* text;
    const char* reason;
  };
  // From the outermost fault inwards: no document at all, a wrong shape, then a wrong type in one
  // member. The asset in the last case has no code, so only its position is named.
  const Case cases[] = {
      {"   ", "the file is empty"},
      {R"({"assets":{},"registerSettings":{}})", "its assets are a record, not a list"},
      {R"({"assets":[{"name":"Laptop","cost":"12"}],"registerSettings":{}})",
       "asset 1 holds its cost (cost) as a text where a number belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(file, c.text);
    EXPECT_TRUE(load_whole(file).json.ends_with(R"(,"reason":)" + as_json(c.reason) + "}")) << load_whole(file).json;
  }
}

// A stored file is judged by its size before it is read: valid JSON one byte
// past the limit is a damaged register and no backup, the same at the limit
// is read.
TEST_F(AssetLedgerCommands, StoredFilesPastTheLimitAreDamagedWhateverTheyHold) {
  const fs::path file = create("Acme");
  const std::string args = R"({"registerPath":)" + as_json(file.string()) + "}";
  const std::string before = read_text(file);
  // A register padded with blanks, a valid document of `size` bytes.
  const auto padded = [](std::uint64_t size) {
    std::string text = R"({"assets":[],"registerSettings":{}})";
    // The blanks go in after the opening brace, where JSON allows them, so the document stays
    // valid and only its size can decide the outcome.
    text.insert(1, static_cast<std::size_t>(size) - text.size(), ' ');
    return text;
  };
  const std::string corrupted = R"({"status":"corrupted","data":null,"backupAvailable":false,"backupPath":null})";
  const std::string offered = R"({"status":"corrupted","data":null,"backupAvailable":true,"backupPath":)" +
                              as_json((backups() / "acme.json").string()) + "}";
  struct Case {
    const char* what;
    // Used first as the size of the register and then as that of its backup, since the same limit
    // holds for both.
    std::uint64_t backup_size;
    bool offered;
  };
  for (const Case& c : {Case{"one byte past", stored_file_limit + 1, false}, Case{"at the limit", stored_file_limit, true}}) {
    SCOPED_TRACE(c.what);
    // The register's turn: it loads only at the limit, and past it there is no backup yet to
    // offer.
    write_text(file, padded(c.backup_size));
    const Answer register_load = load(file);
    if (c.offered) {
      EXPECT_EQ(register_load.json.substr(0, 22), R"({"status":"ok","data":)");
    } else {
      EXPECT_EQ(register_load.json, corrupted);
    }
    // Now the register is broken outright, so the answer depends on the backup alone.
    write_text(file, "{");
    write_text(backups() / "acme.json", padded(c.backup_size));
    EXPECT_EQ(load(file).json, c.offered ? offered : corrupted);
    const Answer restored = call("restore_register_from_backup", args);
    if (c.offered) {
      ASSERT_TRUE(restored.ok) << restored.json;
      // Neither the broken register nor the backup holds a revision, so the restored file starts
      // at 1.
      EXPECT_EQ(restored.json, R"({"assets":[],"registerSettings":{},"revision":1})");
    } else {
      EXPECT_EQ(refusal(restored), "No valid backup found for this register.");
      // A refused restore leaves even a broken register as it was.
      EXPECT_EQ(read_text(file), "{");
    }
  }
  write_text(file, before);
}

TEST_F(AssetLedgerCommands, RestoreTakesOnlyAValidBackup) {
  const fs::path file = create("Acme");
  const std::string args = R"({"registerPath":)" + as_json(file.string()) + "}";
  const std::string before = read_text(file);
  // No backup, a blank one and one that breaks off all give the same sentence, because none of
  // them counts as a backup.
  EXPECT_EQ(refusal(call("restore_register_from_backup", args)), "No valid backup found for this register.");
  write_text(backups() / "acme.json", " \n ");
  EXPECT_EQ(refusal(call("restore_register_from_backup", args)), "No valid backup found for this register.");
  write_text(backups() / "acme.json", "{\"assets\": [");
  EXPECT_EQ(refusal(call("restore_register_from_backup", args)), "No valid backup found for this register.");
  // A backup with a key twice is there, but the strict reader refuses it.
  write_text(backups() / "acme.json", R"({"a":1,"a":2})");
  EXPECT_EQ(refusal(call("restore_register_from_backup", args)), "Backup file contains invalid JSON.");
  EXPECT_EQ(read_text(file), before);
  // A backup past the stored-file limit is not read at all: no valid backup.
  {
    std::ofstream big(backups() / "acme.json", std::ios::binary | std::ios::trunc);
    big << "{\"assets\":[";
    // Seeking past the end before writing the last two characters makes a file two bytes over the
    // limit without writing the gap.
    big.seekp(static_cast<std::streamoff>(stored_file_limit));
    big << "]}";
  }
  EXPECT_EQ(refusal(call("restore_register_from_backup", args)), "No valid backup found for this register.");
  EXPECT_EQ(read_text(file), before);
  write_text(backups() / "acme.json", R"({"assets":[{"name":"Desk"}],"registerSettings":{}})");
  const Answer restored = call("restore_register_from_backup", args);
  ASSERT_TRUE(restored.ok) << restored.json;
  // The register had no revision, which counts as 0, and the backup has none either, so the
  // restored document gets 1.
  EXPECT_EQ(restored.json, R"({"assets":[{"name":"Desk"}],"registerSettings":{},"revision":1})");
  EXPECT_EQ(read_text(file),
            "{\n  \"assets\": [\n    {\n      \"name\": \"Desk\"\n    }\n  ],\n  \"registerSettings\": {},\n"
            "  \"revision\": 1\n}");
  // The register it replaced, which still read, is kept beside it.
  EXPECT_EQ(read_text(clients() / "acme.json.replaced"), before);
}

// ---- Files that read but are not what they should be ---------------------------------

// A register of two assets as the page writes it.
constexpr std::string_view whole_register =
    R"({"assets":[{"code":"COMP0001","name":"Laptop","cost":15000},{"code":"VEH0001","name":"Bakkie","cost":350000}],)"
    R"("fyEndMonth":2,"registerSettings":{"companyName":"Acme","financialYearEnd":2},"revision":4,"schemaVersion":1})";

// One way for a stored file to be wrong. The same value is used for a register, a backup and the
// settings file.
struct Damage {
  const char* name;
  // The damaged file's text; empty for the file of 1 GiB.
  std::string text;
};

// Every way a stored file may hold the wrong thing, of the register's kind.
std::vector<Damage> register_damages() {
  // The first 20 characters end just after the quote that opens the first code, so the text stops
  // inside a string.
  std::string cut(whole_register.substr(0, 20));
  // Apart from the cut text and the 1 GiB file, these are valid JSON: only a check of the shape
  // and the types of the members can tell them from a register. None of them is a valid settings
  // file either, which the third test relies on.
  return {
      {"assets renamed", R"({"assetz":[{"code":"COMP0001","name":"Laptop"}],"registerSettings":{"companyName":"Acme"}})"},
      {"settings renamed", R"({"assets":[{"code":"COMP0001","name":"Laptop"}],"settings":{"companyName":"Acme"}})"},
      {"object for the asset list", R"({"assets":{"code":"COMP0001","name":"Laptop"},"registerSettings":{}})"},
      {"text for an asset", R"({"assets":["COMP0001"],"registerSettings":{}})"},
      {"list for the settings", R"({"assets":[],"registerSettings":[{"companyName":"Acme"}]})"},
      {"object for the audit log", R"({"assets":[],"registerSettings":{},"registerAuditLog":{"field":"x"}})"},
      {"text for the revision", R"({"assets":[],"registerSettings":{},"revision":"4"})"},
      {"null", "null"},
      {"empty list", "[]"},
      {"the register wrapped in a list", "[" + std::string(whole_register) + "]"},
      {"another program's file", R"({"schemaVersion":5,"business":{"name":"Boer Farms"},"tanks":[],"assets":[]})"},
      {"the loan book's store", R"({"revision":3,"loans":[{"id":"L1"}],"taxRates":{}})"},
      {"cut", cut},
      {"1 GiB", ""},
      {"text for a cost", R"({"assets":[{"code":"COMP0001","name":"Laptop","cost":"1250.00"}],"registerSettings":{}})"},
      {"number for a date", R"({"assets":[{"code":"COMP0001","name":"Laptop","purchaseDate":20240301}],"registerSettings":{}})"},
      {"record for a useful life", R"({"assets":[{"code":"COMP0001","name":"Laptop","usefulLife":{"years":5}}],"registerSettings":{}})"},
  };
}

// A wrong type deep inside a register is named: the asset, the member in the
// user's words and in the file's, what it holds and what belongs there.
TEST_F(AssetLedgerCommands, AWrongTypeDeepInsideIsNamed) {
  const fs::path file = create("Acme");
  struct Case {
    const char* asset;
    const char* words;
  };
  const Case cases[] = {
      {R"({"code":"COMP0001","name":"Laptop","cost":"1250.00"})",
       "asset 1 (\"COMP0001\") holds its cost (cost) as a text where a number belongs"},
      {R"({"code":"COMP0001","name":"Laptop","purchaseDate":20240301})",
       "asset 1 (\"COMP0001\") holds its purchase date (purchaseDate) as a number where a text belongs"},
      {R"({"name":"Laptop","isImported":"no"})",
       "asset 1 holds its imported flag (isImported) as a text where a yes-or-no value belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // The rest of the register is correct, so the one asset member is the only fault.
    write_text(file, std::string(R"({"registerSettings":{"companyName":"Acme"},"assets":[)") + c.asset + "]}");
    const std::string before = read_text(file);
    // The file holds no revision and 0 would be current, so the refusal comes from its content and
    // not from a stale number.
    EXPECT_EQ(refusal(save_at(file, R"({"assets":[],"registerSettings":{}})", 0)),
              "The register file " + file.string() + " could not be read as a register: " + c.words +
                  ". It is kept as it is and nothing was saved over it. Restore it from its backup on the register "
                  "list, or create a new register beside it.");
    EXPECT_EQ(read_text(file), before);
    // Nor is a register saved that holds it.
    const fs::path other = clients() / "other.json";
    write_text(other, R"({"registerSettings":{"companyName":"Other"},"assets":[]})");
    // The same words serve both directions: here the fault is in what the window sends, and the
    // register on disk is good and must stay as it is.
    EXPECT_EQ(refusal(save_at(other, std::string(R"({"registerSettings":{},"assets":[)") + c.asset + "]}", 0)),
              std::string("Register is invalid: ") + c.words + ".");
    EXPECT_EQ(read_text(other), R"({"registerSettings":{"companyName":"Other"},"assets":[]})");
  }
}

void write_damage(const fs::path& file, const Damage& damage) {
  // An empty text stands for the huge file, so no damage in the list may really be an empty file.
  if (!damage.text.empty()) return write_text(file, damage.text);
  write_text(file, std::string(whole_register));
  // 1 GiB is eight times the 128 MiB limit. The file begins with a whole register and the added
  // part reads as zero bytes.
  fs::resize_file(file, std::uint64_t{1} << 30);  // sparse: no disk is used
}

// The file's bytes, or for the file of 1 GiB its size and first bytes.
std::string fingerprint(const fs::path& file) {
  // A missing file gives a text of its own instead of an exception, so a lost file shows as a
  // difference in the comparison.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return "missing";
  if (size <= stored_file_limit) return read_text(file);
  std::ifstream in(file, std::ios::binary);
  // Enough to hold the whole register that write_damage puts at the start, so together with the
  // size it shows whether the huge file was replaced.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return std::to_string(size) + ":" + head;
}

// Runs its three tests once for each entry of register_damages. With 17 damages that makes 51
// tests, each with its own scratch folder.
class DamagedRegisterFile : public AssetLedgerCommands, public ::testing::WithParamInterface<Damage> {};

// The register file damaged: named as unreadable with its backup offered,
// kept byte for byte through load, list and save, and restoring keeps it
// beside the register.
TEST_P(DamagedRegisterFile, IsNamedKeptAndNeverSavedOver) {
  const fs::path file = create("Acme");
  // The backup is a good register of two assets at revision 4, against which the restored file is
  // checked at the end.
  ASSERT_TRUE(call("backup_active_register",
                   R"({"filename":"acme.json","data":)" + std::string(whole_register) + "}").ok);
  write_damage(file, GetParam());
  const std::string before = fingerprint(file);

  // The damage is told only by the status and the backup on offer; `load` has removed the reason,
  // which differs from one damage to the next.
  EXPECT_EQ(load(file).json, R"({"status":"corrupted","data":null,"backupAvailable":true,"backupPath":)" +
                                 as_json((backups() / "acme.json").string()) + "}");
  const Answer folder = call("list_register_folder");
  EXPECT_EQ(folder.json, R"({"registers":[],"unreadable":["acme.json"],"restorable":["acme.json"]})");
  // 0 is what a window without a revision would send, 4 the number in the undamaged register and 5
  // the one after it. No number may let a save through over a file that cannot be read.
  for (std::uint64_t revision : {0, 4, 5}) {
    const std::string refused = refusal(save_at(file, R"({"assets":[],"registerSettings":{}})", revision));
    EXPECT_TRUE(refused.starts_with("The register file " + file.string() + " could not be read as a register: "))
        << refused;
    EXPECT_TRUE(refused.ends_with(". It is kept as it is and nothing was saved over it. Restore it from its backup on "
                                  "the register list, or create a new register beside it."))
        << refused;
  }
  // Checked after the load, the listing and the three saves, so none of them may have repaired or
  // rewritten the file.
  EXPECT_EQ(fingerprint(file), before);

  const Answer restored = call("restore_register_from_backup", R"({"registerPath":)" + as_json(file.string()) + "}");
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(fingerprint(clients() / "acme.json.corrupt"), before);
  auto doc = json::read_strict_json_value(read_text(file));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("assets")->as_array()->size(), 2u);
  // The backup's revision 4 is raised by one, so a window that still holds 4 cannot save over the
  // restored register.
  EXPECT_EQ(stored_revision(*doc), 5u);
  // With the register readable again, the folder offers nothing to restore, although the backup is
  // still there.
  EXPECT_NE(call("list_register_folder").json.find(R"("unreadable":[],"restorable":[])"), std::string::npos);
}

// The backup damaged the same ways is no backup: not offered, not restored.
TEST_P(DamagedRegisterFile, AsABackupIsNotOffered) {
  const fs::path file = create("Acme");
  write_damage(backups() / "acme.json", GetParam());
  // The register is broken too, so a usable backup would certainly have been offered.
  write_text(file, "{");
  EXPECT_EQ(load(file).json, R"({"status":"corrupted","data":null,"backupAvailable":false,"backupPath":null})");
  EXPECT_EQ(call("list_register_folder").json, R"({"registers":[],"unreadable":["acme.json"],"restorable":[]})");
  EXPECT_EQ(refusal(call("restore_register_from_backup", R"({"registerPath":)" + as_json(file.string()) + "}")),
            "No valid backup found for this register.");
  EXPECT_EQ(read_text(file), "{");
  // The backup is judged before the register is moved aside, so a refused restore leaves no copy
  // behind.
  EXPECT_FALSE(fs::exists(clients() / "acme.json.corrupt"));
}

// The configuration damaged: refused with its path named and kept; saving
// App settings keeps it beside the new file.
TEST_P(DamagedRegisterFile, AsTheSettingsFileIsNamedAndKeptAside) {
  // No command has run yet, so the folder for the settings file must be made here.
  fs::create_directories(app_data());
  write_damage(config_file(), GetParam());
  const std::string before = fingerprint(config_file());
  const std::string refused = refusal(call("get_app_config"));
  // Only the end is compared, because the beginning names the fault and differs with each damage.
  EXPECT_TRUE(refused.ends_with(". The settings file " + config_file().string() +
                                " is kept as it is; saving App settings starts a new one and keeps this file beside "
                                "it as app_config.json.corrupt."))
      << refused;
  // A register command gives the same sentence as reading the settings does, since both need the
  // storage root.
  EXPECT_EQ(refusal(call("list_register_folder")), refused);
  EXPECT_EQ(fingerprint(config_file()), before);
  // Saving must work without reading the old settings first; otherwise a damaged file could never
  // be replaced from the program.
  const Answer saved = call("save_app_config", R"({"config":{"theme":"light","totalRegistersCreated":0}})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(fingerprint(app_data() / "app_config.json.corrupt"), before);
  EXPECT_TRUE(call("get_app_config").ok);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedRegisterFile, ::testing::ValuesIn(register_damages()),
                         [](const auto& row) {
                           std::string name;
                           for (char c : std::string(row.param.name)) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "1 GiB" becomes 1GiB. What is left must still differ
                             // between damages. The cast matters because isalnum is undefined for
                             // negative values.
                             if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
                           }
                           return name;
                         });

// ---- Two windows on one register --------------------------------------------------------

// Both windows read the register at one revision and add an asset each: the
// first save is taken, the second is refused in words and the file keeps the
// first window's asset, in either order; a window that reads again saves.
TEST_F(AssetLedgerCommands, AStaleSaveIsRefusedAndTheEarlierWindowsAssetKept) {
  for (bool a_first : {true, false}) {
    SCOPED_TRACE(a_first ? "A saves first" : "B saves first");
    // Both rounds share one scratch folder, so different company names give each its own file
    // starting without a revision.
    const fs::path file = create(a_first ? "Order one" : "Order two");
    const std::string seed = R"({"assets":[{"code":"SEED","name":"Seed"}],"registerSettings":{}})";
    // The first save makes revision 1, which both windows then hold.
    ASSERT_TRUE(save(file, seed).ok);
    const std::uint64_t read_at = revision_of(file);
    EXPECT_EQ(read_at, 1u);
    const std::string with_a = R"({"assets":[{"code":"SEED","name":"Seed"},{"code":"A1","name":"From A"}],"registerSettings":{}})";
    const std::string with_b = R"({"assets":[{"code":"SEED","name":"Seed"},{"code":"B1","name":"From B"}],"registerSettings":{}})";
    const std::string& first = a_first ? with_a : with_b;
    const std::string& second = a_first ? with_b : with_a;
    const Answer taken = save_at(file, first, read_at);
    ASSERT_TRUE(taken.ok) << taken.json;
    // The reply is the new revision. The other window still sends 1 while the file is at 2, and
    // that is why its save is refused.
    EXPECT_EQ(taken.json, "2");
    const std::string after_first = read_text(file);
    EXPECT_EQ(refusal(save_at(file, second, read_at)),
              "Another window saved this register after this window read it, so this change was not saved over "
              "that window's work. This window now shows what it saved; your changes are kept here: save them again "
              "to add them.");
    EXPECT_EQ(read_text(file), after_first);
    // The refused save must also leave the first window's asset in the file, not just the file
    // unharmed.
    EXPECT_NE(after_first.find(a_first ? "From A" : "From B"), std::string::npos);
    // Read again, the second window's asset joins the first's.
    const std::string both = R"({"assets":[{"code":"SEED","name":"Seed"},{"code":"A1","name":"From A"},{"code":"B1","name":"From B"}],"registerSettings":{}})";
    // Sent with revision 2, read after the first save, and therefore accepted as 3.
    const Answer again = save_at(file, both, revision_of(file));
    ASSERT_TRUE(again.ok) << again.json;
    EXPECT_EQ(again.json, "3");
  }
}

// ---- Binary files -------------------------------------------------------------------

TEST_F(AssetLedgerCommands, BinaryFilesAreWrittenWholeWithTheirFolders) {
  const fs::path book = temp.path() / "out" / "deep" / "book.xlsx";
  const Answer wrote = call("write_binary_file", R"({"path":)" + as_json(book.string()) + R"(,"bytes":[80,75,0,255]})");
  ASSERT_TRUE(wrote.ok) << wrote.json;
  // 80 and 75 are P and K. The explicit length 4 keeps the zero byte, at which a plain literal
  // would end.
  EXPECT_EQ(read_text(book), std::string("PK\0\xFF", 4));
  // A file stands where a folder is needed, so making the folder fails and the system's own words
  // end the refusal.
  write_text(temp.path() / "blocked", "a file");
  EXPECT_EQ(refusal(call("write_binary_file",
                         R"({"path":)" + as_json((temp.path() / "blocked" / "x.xlsx").string()) + R"(,"bytes":[1]})")),
            "Cannot create directory: Not a directory");
}

// The process may write no file larger than `limit` bytes while this lives
// (a write past it fails with "File too large" instead of raising a signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    // Ignored before the limit is lowered: the signal's default action ends the process, and once
    // ignored the write returns an error instead.
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // A copy would restore the limit and the signal a second time, possibly while the other object
  // still needs them lowered.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    // Undone in reverse order, so the signal stays ignored until the limit is back to what it was.
    std::signal(SIGXFSZ, previous_signal_);
  }

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

TEST_F(AssetLedgerCommands, AFailedBinaryWriteLeavesTheEarlierFileByteIdentical) {
  const fs::path book = temp.path() / "book.xlsx";
  // 16 counts the zero byte in the middle: 7 letters, the zero and 8 letters.
  const std::string earlier("earlier\0workbook", 16);
  write_text(book, earlier);
  std::string bytes = "[";
  // 64 bytes of content, well past the limit of 8, so the write must fail partway.
  for (int k = 0; k < 64; ++k) bytes += (k == 0 ? "" : ",") + std::to_string(k);
  bytes += "]";
  Answer failed;
  {
    // The inner block ends the limit before the checks, so the test program's own output is not
    // held to 8 bytes.
    FileSizeLimit limit(8);
    failed = call("write_binary_file", R"({"path":)" + as_json(book.string()) + R"(,"bytes":)" + bytes + "}");
  }
  EXPECT_EQ(refusal(failed), "Cannot write file: File too large");
  // Reading the earlier content back whole shows that the write did not go straight into the
  // target file.
  EXPECT_EQ(read_text(book), earlier);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"book.xlsx"}));  // no temporary file left
}

// ---- The table ----------------------------------------------------------------------

TEST(AssetLedgerTable, HoldsTheRegistersCommandsOnTheWindowThreadAndTheImportsOnThePool) {
  std::vector<std::string> names;
  for (const program_kit::CommandEntry& e : asset_ledger_command_entries()) {
    names.emplace_back(e.name);
    // Sorts the commands by name instead of listing them twice. The ending covers opening and
    // closing a workbook, the beginning covers the reading commands, and two names are given in
    // full.
    const bool import_file = e.name == "pick_import_file" || e.name.starts_with("read_import_") ||
                             e.name.ends_with("_import_workbook") || e.name == "open_import_csv";
    EXPECT_EQ(e.runs, import_file ? program_kit::RunsOn::BlockingPool : program_kit::RunsOn::WindowThread) << e.name;
  }
  // The order is fixed as well as the set, so a new command must be added here at the place it has
  // in the table.
  EXPECT_EQ(names, (std::vector<std::string>{"get_app_config", "save_app_config", "set_storage_directory",
                                             "get_clients_dir", "list_registers", "list_register_folder", "load_register", "save_register",
                                             "create_register", "delete_register", "backup_active_register",
                                             "restore_register_from_backup", "write_binary_file", "pick_import_file",
                                             "read_import_workbook", "read_import_csv", "open_import_workbook",
                                             "open_import_csv", "read_import_workbook_sheets",
                                             "close_import_workbook"}));
  // One letter longer than a real command: a match on the beginning of the name would wrongly take
  // it. The responder does nothing, as no answer is expected.
  platform::CommandCall call{"get_app_configs", "{}", platform::Responder([](platform::BridgeAnswer) {})};
  EXPECT_FALSE(dispatch_asset_ledger_command(call));
}

// The page's command types are made from the table; a change to one without the other fails here.
TEST(AssetLedgerTable, PageCommandTypesMatchTheTable) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/asset-ledger/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // With this variable set to 1 the test writes the generated file before comparing, which is how
  // the page's types are brought up to date after a change to the table. Without it the file is
  // only read.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  // Opened in binary so that line ends are compared as they are stored.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected) << file;
}

// Every built row answers with its own work, never the kit's not-available answer.
TEST_F(AssetLedgerCommands, NoBuiltRowAnswersNotAvailable) {
  for (const program_kit::CommandEntry& e : asset_ledger_command_entries()) {
    const std::string path = as_json((temp.path() / "x.json").string());
    // One object carries members for many commands at once, which works because each reader
    // ignores those it does not know. Some commands still lack a member, save_register its
    // revision for one, and are refused; a refusal is enough here, since only the not-available
    // answer fails the test.
    const Answer got = call(std::string(e.name), R"({"path":)" + path + R"(,"registerPath":)" + path +
                                                     R"(,"filename":"x.json","companyName":"X","data":{},"bytes":[],)"
                                                     R"("config":{"theme":"light","totalRegistersCreated":0}})");
    EXPECT_FALSE(program_kit::test_support::is_not_available(got.json)) << e.name << ": " << got.json;
  }
}

TEST(AssetLedgerProgram, IsConfiguredAsTheAssetLedger) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik");
  EXPECT_EQ(config.version, "1.1.1");
  // The application data folder is named after this, so a changed identifier would leave existing
  // registers and settings behind in the old folder.
  EXPECT_EQ(config.identifier, "com.ledvik.assetledger");
  EXPECT_EQ(config.window.title, "Ledvik Asset Ledger");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 600);
  EXPECT_EQ(config.content_security_policy, program_kit::tool_content_security_policy);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::asset_ledger
