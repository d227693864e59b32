/*
 * Drives the company and settings commands through the dispatcher, so the decoding of arguments
 * and the JSON form of answers are tested along with the command bodies. Each test that issues
 * commands makes its own storage home and company state, sends commands by name, then compares
 * three things: the answer, the workspace in memory and the files on disk. The helpers at the top
 * build arguments, unwrap refusals and read both copies of the workspace. Refusal texts are mostly
 * compared word for word, so changing a message in the commands means changing it here.
 */
#include "commands/company_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_register_fixture.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::Answer;
using program_kit::test_support::read_text;
using program_kit::test_support::write_text;

// Sends one command to the given state and waits for its answer. The default "{}" suits commands
// without arguments.
Answer call(CompanyState& state, const std::string& name, const std::string& args = "{}") {
  return program_kit::test_support::call_and_wait(
      [&](platform::CommandCall& c) { return dispatch_lease_command_in(state, c); }, name, args);
}

// A refusal arrives as a JSON string, so it is unquoted before comparison. An answer of another
// shape is returned raw, which makes the failed comparison show what came back. EXPECT is used
// because gtest's ASSERT macros cannot stand in a function that returns a value.
std::string refused(const Answer& answer) {
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json;
  auto text = json::read_strict_json_value(answer.json);
  return text && text->is_text() ? *text->as_text() : answer.json;
}

// Names and frameworks are quoted as JSON, so a tab or a non-ASCII letter in a case survives the
// trip. The month is a plain int so that 0 and 13 can be sent too.
std::string create_args(const std::string& name, const std::string& framework = "fullIfrs", int month = 12) {
  return R"({"name":)" + platform::json_quote(name) + R"(,"framework":)" + platform::json_quote(framework) +
         R"(,"financialYearEndMonth":)" + std::to_string(month) + "}";
}

WorkspaceState workspace_of(CompanyState& state) {
  auto copy = state.copy();
  EXPECT_TRUE(copy.has_value());
  return copy ? *copy : WorkspaceState{};
}

// Parses the file from disk, independent of the state in memory; comparing the two shows that a
// change reached both.
WorkspaceState saved_workspace(const testing::StorageHome& home) {
  auto saved = read_workspace_state(read_text(home.data() / "ledvik_workspace.json").value_or(""));
  EXPECT_TRUE(saved.has_value());
  return saved ? *saved : WorkspaceState{};
}

// Sets only the id and name. The other members keep their defaults, so these profiles lack the
// prime history a created company gets.
CompanyProfile profile(std::string id, std::string name) {
  CompanyProfile company;
  company.id = std::move(id);
  company.name = std::move(name);
  return company;
}

// Both the name and the framework are sent with outer blanks: " Acme " must be stored as "Acme",
// and " IFRS for SMEs " must still be recognised.
TEST(CreateCompany, StoresTheTrimmedNameActiveWithTheBuiltInPrime) {
  testing::StorageHome home;
  CompanyState state;
  const Answer made = call(state, "create_company", create_args(" Acme ", " IFRS for SMEs ", 2));
  ASSERT_TRUE(made.ok) << made.json;
  const WorkspaceState workspace = workspace_of(state);
  ASSERT_EQ(workspace.companies.size(), 1u);
  const CompanyProfile& acme = workspace.companies.front();
  // The command writes its reply from its own copy of the profile after the save; this holds that
  // copy equal to the one stored in the workspace.
  EXPECT_EQ(made.json, write_company_profile(acme));
  EXPECT_EQ(acme.name, "Acme");
  EXPECT_TRUE(acme.id.starts_with("company-"));
  EXPECT_EQ(acme.accounting_framework, AccountingFramework::IfrsSme);
  EXPECT_EQ(acme.financial_year_end_month, 2u);
  // These three values pin the built-in prime that give_default_entity_prime fills in, and must
  // change together with it.
  EXPECT_EQ(acme.entity_prime_percent, 10.5);
  EXPECT_EQ(acme.entity_prime_as_at, "2026-05-29");
  EXPECT_EQ(acme.entity_prime_history.size(), 52u);
  EXPECT_EQ(workspace.active_company_id, acme.id);
  ASSERT_EQ(workspace.audit_log.size(), 1u);
  EXPECT_EQ(workspace.audit_log[0].action_type, AuditActionType::CreateEntity);
  EXPECT_EQ(workspace.audit_log[0].target_id, acme.id);
  EXPECT_EQ(workspace.audit_log[0].description, "Created new entity Acme");
  EXPECT_EQ(saved_workspace(home), workspace);
}

// Each case starts with `existing` companies, sends one bad request and expects the exact message
// with no trace in memory or on disk.
TEST(CreateCompany, RefusalsChangeNothing) {
  struct Case {
    int existing;
    std::string args;
    std::string text;
  };
  // Some rows fix the order of the checks: with five companies an empty or blank name is still
  // answered with "Company name is required.", and only a usable name reaches the limit. " ifrs 9
  // " must come back in the message with its blanks, not in the normalised form "ifrs9". The
  // months 0 and 13 lie just outside the range at either end.
  const Case cases[] = {
      {1, create_args("ACME"), "A company with this name already exists."},
      {1, create_args(" acme\t"), "A company with this name already exists."},
      {0, create_args("Acme", "ifrs9"),
       "Unknown framework 'ifrs9'. Use 'fullIfrs' (Full IFRS / IFRS 16) or 'ifrsSme' (IFRS for SMEs)."},
      {0, create_args("Acme", " ifrs 9 "),
       "Unknown framework ' ifrs 9 '. Use 'fullIfrs' (Full IFRS / IFRS 16) or 'ifrsSme' (IFRS for SMEs)."},
      {5, create_args(""), "Company name is required."},
      {5, create_args("   "), "Company name is required."},
      {5, create_args("Sixth"), "Maximum of 5 company profiles allowed."},
      {0, create_args("Acme", "fullIfrs", 0), "Financial year-end month must be between 1 and 12."},
      {0, create_args("Acme", "fullIfrs", 13), "Financial year-end month must be between 1 and 12."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A new home for each case, so that the check for a missing workspace file speaks of this case
    // alone.
    testing::StorageHome home;
    WorkspaceState initial;
    const char* names[] = {"Acme", "Beta", "Gamma", "Delta", "Epsilon"};
    // Companies are taken from the front of `names`, so one existing company is "Acme", which the
    // duplicate cases rely on. The list holds five names, the most that `existing` may ask for.
    for (int i = 0; i < c.existing; ++i) initial.companies.push_back(profile("c" + std::to_string(i), names[i]));
    initial.active_company_id = c.existing > 0 ? "c0" : "";
    CompanyState state(initial);
    EXPECT_EQ(refused(call(state, "create_company", c.args)), c.text);
    EXPECT_EQ(workspace_of(state), initial);
    // The state was built in memory and not saved, so a file here could only come from the refused
    // command.
    EXPECT_FALSE(fs::exists(home.data() / "ledvik_workspace.json"));
  }
}

TEST(CreateCompany, AcceptsEachFrameworkSpellingAndANonAsciiCaseDifference) {
  // Covers the separators that are dropped (blank, hyphen, underscore), mixed case and outer
  // blanks. "Full IFRS" and "fullIfrs" both reduce to "fullifrs"; "IFRS 16" and "ifrs-16" both
  // reduce to "ifrs16".
  const std::pair<const char*, AccountingFramework> spellings[] = {
      {"fullIfrs", AccountingFramework::FullIfrs},  {"Full IFRS", AccountingFramework::FullIfrs},
      {"IFRS 16", AccountingFramework::FullIfrs},   {"ifrs-16", AccountingFramework::FullIfrs},
      {"ifrsSme", AccountingFramework::IfrsSme},    {"ifrs_sme", AccountingFramework::IfrsSme},
      {" IFRS for SMEs ", AccountingFramework::IfrsSme},
  };
  for (const auto& [text, framework] : spellings) {
    SCOPED_TRACE(text);
    auto read = framework_from_text(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, framework);
  }
  testing::StorageHome home;
  CompanyState state;
  // In UTF-8 the two first letters are both two bytes long, so the names have equal size and the
  // comparison itself must tell them apart. It folds ASCII letters only, hence two companies.
  ASSERT_TRUE(call(state, "create_company", create_args("Éclair")).ok);
  const Answer second = call(state, "create_company", create_args("éclair"));
  EXPECT_TRUE(second.ok) << second.json;
  EXPECT_EQ(workspace_of(state).companies.size(), 2u);
}

TEST(CreateCompany, ALongNameIsStoredAsItsFirst200Characters) {
  testing::StorageHome home;
  CompanyState state;
  std::string name;
  // Alternates a two-byte and a one-byte character, so characters and bytes give different cuts.
  // 200 characters are 100 of each, 300 bytes; a cut at 200 bytes would keep just 133 characters.
  for (int i = 0; i < 250; ++i) name += (i % 2 == 0) ? "é" : "x";
  ASSERT_TRUE(call(state, "create_company", create_args(name)).ok);
  const WorkspaceState workspace = workspace_of(state);
  std::string first200;
  for (int i = 0; i < 200; ++i) first200 += (i % 2 == 0) ? "é" : "x";
  EXPECT_EQ(workspace.companies[0].name, first200);
  // The event carries the shortened name, not the one sent.
  EXPECT_EQ(workspace.audit_log[0].description, "Created new entity " + first200);
}

// Ids are matched exactly, unlike company names: "COMPANY-1" does not find "company-1".
TEST(SetActiveCompany, SwitchesBySavedIdOrRefusesAnotherCase) {
  testing::StorageHome home;
  WorkspaceState initial;
  initial.companies = {profile("company-1", "A"), profile("company-2", "B")};
  initial.active_company_id = "company-1";
  CompanyState state(initial);
  EXPECT_EQ(refused(call(state, "set_active_company", R"({"id":"COMPANY-1"})")), "Company 'COMPANY-1' not found.");
  EXPECT_EQ(workspace_of(state), initial);
  const Answer switched = call(state, "set_active_company", R"({"id":"company-2"})");
  ASSERT_TRUE(switched.ok) << switched.json;
  // The expected workspace differs from the first in the active id alone, which also shows that
  // switching adds no audit event.
  WorkspaceState expected = initial;
  expected.active_company_id = "company-2";
  EXPECT_EQ(workspace_of(state), expected);
  EXPECT_EQ(saved_workspace(home), expected);
  EXPECT_EQ(switched.json, *records::to_compact_text(expected));
}

// Starts with the middle company active and leases for c1 and c2 only, then deletes c2, c3 and c1
// in turn, checking who becomes active and which leases remain.
TEST(DeleteCompany, TheActiveGivesWayToTheFirstAndTheLastTakesItsLeases) {
  testing::StorageHome home;
  WorkspaceState initial;
  initial.companies = {profile("c1", "A"), profile("c2", "B"), profile("c3", "C")};
  initial.active_company_id = "c2";
  CompanyState state(initial);
  LeasePortfolio portfolio;
  portfolio.leases = {testing::sealed_lease("l1", "c1", 1), testing::sealed_lease("l2", "c2", 1),
                      testing::sealed_lease("l3", "c1", 1)};
  // The leases go to disk first because the delete command updates the register file; the company
  // state does not hold them.
  ASSERT_TRUE(save_lease_register(portfolio));

  EXPECT_EQ(refused(call(state, "delete_company", R"({"id":"C1"})")), "Company 'C1' not found.");
  const Answer deleted = call(state, "delete_company", R"({"id":"c2"})");
  ASSERT_TRUE(deleted.ok) << deleted.json;
  // The removed c2 was active, so the first remaining company, c1, takes over.
  EXPECT_EQ(workspace_of(state).active_company_id, "c1");
  EXPECT_EQ(workspace_of(state).companies.size(), 2u);
  auto kept = load_lease_register();
  ASSERT_TRUE(kept) << kept.error();
  // Only l2 belonged to c2. The leases of c1 stay, in their old order.
  ASSERT_EQ(kept->leases.size(), 2u);
  EXPECT_EQ(kept->leases[0].id, "l1");
  EXPECT_EQ(kept->leases[1].id, "l3");
  // c3 has no leases; a deletion with nothing to take out of the register succeeds as well.
  EXPECT_TRUE(call(state, "delete_company", R"({"id":"c3"})").ok);
  const Answer last = call(state, "delete_company", R"({"id":"c1"})");
  ASSERT_TRUE(last.ok) << last.json;
  const WorkspaceState empty = workspace_of(state);
  EXPECT_TRUE(empty.companies.empty());
  // With no company left to take over, the active id is empty.
  EXPECT_EQ(empty.active_company_id, "");
  EXPECT_EQ(saved_workspace(home), empty);
  // Three deletions and no event: the log is still as empty as at the start.
  EXPECT_TRUE(empty.audit_log.empty());
  auto left = load_lease_register();
  ASSERT_TRUE(left) << left.error();
  EXPECT_TRUE(left->leases.empty());
}

// A change reaches memory only with the save that records it; a register
// that cannot be read stops the deletion after the workspace was saved,
// and the register stays as it was.
TEST(CompanyCommands, FailedSavesAndADamagedRegister) {
  testing::StorageHome home;
  WorkspaceState initial;
  initial.companies = {profile("c1", "A"), profile("c2", "B")};
  initial.active_company_id = "c1";
  CompanyState state(initial);
  // A folder under the file's name makes every workspace save fail, with no need to change
  // permissions.
  fs::create_directories(home.data() / "ledvik_workspace.json");
  // The arguments are valid in all three calls, so the save is the only step left that can refuse.
  for (const auto& [command, args] : {std::pair{"create_company", create_args("Acme")},
                                      std::pair{"set_active_company", std::string(R"({"id":"c2"})")},
                                      std::pair{"delete_company", std::string(R"({"id":"c2"})")}}) {
    SCOPED_TRACE(command);
    // A folder where the workspace file belongs is not saved over.
    EXPECT_TRUE(refused(call(state, command, args)).starts_with("Nothing was saved: the workspace file ")) << command;
    // An unchanged state after each failure also means the next command in the loop starts from
    // the same two companies.
    EXPECT_EQ(workspace_of(state), initial);
  }
  // Saves work again from here, so the deletion below gets past the workspace and fails at the
  // register.
  fs::remove(home.data() / "ledvik_workspace.json");

  // An unfinished JSON object, which the register reader must refuse.
  write_text(home.data() / "lease_register.json", "{");
  EXPECT_TRUE(refused(call(state, "delete_company", R"({"id":"c2"})")).starts_with("Lease portfolio contains invalid JSON: "));
  // The answer was a refusal, yet c2 is gone from memory and from the saved file, because the
  // workspace is saved before the register is opened.
  EXPECT_EQ(workspace_of(state).companies.size(), 1u);
  EXPECT_EQ(saved_workspace(home), workspace_of(state));
  EXPECT_EQ(read_text(home.data() / "lease_register.json"), "{");
}

// Follows the settings file through its states: absent, lacking a field, holding a field twice,
// then removed and saved anew.
TEST(AppConfigCommands, DefaultsWithoutAFileRefusalsAndAWholeSave) {
  testing::StorageHome home;
  CompanyState state;
  const Answer defaults = call(state, "get_app_config");
  ASSERT_TRUE(defaults.ok) << defaults.json;
  // The reply lists the theme first, while the saved file further down has its keys in byte order.
  EXPECT_EQ(defaults.json, R"({"theme":"light","defaultCurrency":"ZAR","eulaAccepted":false,"eulaVersionAccepted":null})");
  EXPECT_FALSE(fs::exists(home.data() / "app_config.json"));

  // The object has 25 characters, and the missing theme is noticed only at its closing brace,
  // hence column 25.
  write_text(home.data() / "app_config.json", R"({"defaultCurrency":"USD"})");
  EXPECT_EQ(refused(call(state, "get_app_config")),
            "App config contains invalid JSON: missing field `theme` at line 1 column 25");
  // The second "theme" key ends at character 23, where the duplicate is reported before its value
  // is read.
  write_text(home.data() / "app_config.json", R"({"theme":"dark","theme":"light"})");
  EXPECT_EQ(refused(call(state, "get_app_config")),
            "App config contains invalid JSON: duplicate field `theme` at line 1 column 23");

  // Never saved over settings that do not read: they stay as they are.
  EXPECT_TRUE(refused(call(state, "save_app_config", R"({"config":{"theme":"dark"}})"))
                  .starts_with("Nothing was saved: the settings file "));
  EXPECT_EQ(read_text(home.data() / "app_config.json"), R"({"theme":"dark","theme":"light"})");

  // Moving the unreadable file away is the way on that the notice gives the user; with it gone the
  // same save succeeds.
  fs::remove(home.data() / "app_config.json");
  // Only the theme is sent. The three other members take their defaults, and the file must still
  // hold all four.
  const Answer saved = call(state, "save_app_config", R"({"config":{"theme":"dark"}})");
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.json, "null");
  EXPECT_EQ(read_text(home.data() / "app_config.json"),
            "{\n  \"defaultCurrency\": \"ZAR\",\n  \"eulaAccepted\": false,\n  \"eulaVersionAccepted\": null,\n"
            "  \"theme\": \"dark\"\n}");
  // The file is read afresh here, so this checks the full round trip through disk.
  const Answer back = call(state, "get_app_config");
  EXPECT_EQ(back.json, R"({"theme":"dark","defaultCurrency":"ZAR","eulaAccepted":false,"eulaVersionAccepted":null})");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
