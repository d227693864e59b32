/*
 * Sends page commands through the dispatcher to a company state made for the test and checks what
 * comes back, along with the command table, the permissions and the application configuration. One
 * helper waits on a promise for each answer, so a command answered in place and one run on the
 * pool look alike to a test. Refusals come back as quoted JSON strings, and expected texts go
 * through the same quoting before they are compared. The generated page types, the permissions,
 * the gate and the dispatcher are each held against the table or against one written list of
 * names.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <sstream>

#include "commands/command_table.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "lib/lib.hpp"
#include "prime_rates/published_prime.hpp"
#include "storage/storage_test_home.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

// The defaults are what a caller gets for a name the dispatcher does not know: not handled, and no
// answer text.
struct Answer {
  bool handled = false;
  bool ok = false;
  std::string json;
};

// Sends one command and blocks until its answer comes, from whichever thread gives it. The promise
// is shared with the responder's lambda, so a task that answers after the wait has run out still
// has a live promise to set.
Answer call(CompanyState& state, const std::string& name, const std::string& args = "{}", bool bytes = false) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall c{name, args,
                          platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(std::move(a)); })};
  // Having a body makes this a bytes call, which the argument reader refuses when it wants a named
  // value; the text in it does not matter.
  if (bytes) c.body = std::make_shared<const std::string>("raw");
  // The dispatcher leaves the responder alone for an unknown name, so waiting on the future here
  // would use up the full 30 seconds.
  if (!dispatch_lease_command_in(state, c)) return {};
  // The bounded wait turns a lost answer into a failure that names the command, where an open wait
  // would hang the run. It still counts as handled, as the dispatcher did take the call.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    return {true, false, ""};
  }
  auto a = future.get();
  return {true, a.ok, a.json};
}

// Returns the answer's JSON with its quotes, so callers compare it with a text put through
// platform::json_quote. The expectations do not stop the test: a command that succeeds by mistake
// is shown here with its answer.
std::string refusal(const Answer& a) {
  EXPECT_TRUE(a.handled);
  EXPECT_FALSE(a.ok) << a.json;
  return a.json;
}

const std::string not_available = platform::json_quote("This step is not available in this version yet. Nothing was changed.");

// The page's TypeScript table lies in the source tree and must equal, byte for byte, what the C++
// table prints. After a change to the commands, run this test with LEDVIK_WRITE_GENERATED=1 to
// write the file anew; otherwise it only compares.
TEST(LeaseCommandTable, PageCommandTypesMatchTheTable) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/lease-schedules/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // Only the value 1 writes, so a variable that is set but empty, or set to 0, leaves the source
  // tree alone.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    // Binary mode keeps the line ends as printed. The unnamed stream closes at the end of this
    // statement, so the read that follows sees the whole file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened reads as empty text and so differs from the table; its path is
  // printed with the failure.
  EXPECT_EQ(text.str(), expected) << file;
}

// The 36 names: the table, the manifest, the capability and the dispatcher agree.
TEST(LeaseCommandTable, ThirtySixNamesEverywhere) {
  // The gate loop further down really runs each command, so storage is set up before anything
  // else.
  testing::StorageHome home;
  // Written out by hand as the reference. A command added, removed or renamed must be changed here
  // too, or the comparisons with the table and the manifest fail.
  const std::set<std::string> expected = {
      "get_app_config", "save_app_config", "get_companies", "create_company", "set_active_company",
      "delete_company", "delete_entity_with_archive", "compile_lease", "derive_modification_rate",
      "preview_ad_hoc_period", "preview_schedule", "derive_modification_payment", "preview_entity_prime",
      "apply_entity_prime", "fetch_published_prime", "fetch_published_absa_prime", "open_published_prime_source",
      "open_published_absa_prime_source", "get_leases", "get_lease_schedule", "save_lease", "delete_lease", "delete_lease_with_archive",
      "modify_lease", "generate_consolidated_disclosure", "get_lease_register_path", "write_text_file",
      "write_binary_file", "generate_lease_import_template", "save_lease_import_template", "import_leases",
      "export_leases_to_excel", "export_lease_to_excel", "export_audit_trail_csv", "export_lease_case_csv",
      "get_start_up_notice"};
  // Off the window's thread: the commands that wait on the network, a dialog
  // or the register's whole contents (reading, writing or reporting it).
  const std::set<std::string> expected_tasks = {
      "fetch_published_prime",     "fetch_published_absa_prime", "delete_lease_with_archive",
      "save_lease_import_template", "import_leases",             "export_leases_to_excel",
      "export_lease_to_excel",     "export_audit_trail_csv",     "export_lease_case_csv",
      "delete_entity_with_archive", "get_start_up_notice", "get_leases", "get_lease_schedule",
      "generate_consolidated_disclosure", "save_lease", "modify_lease", "delete_lease"};
  std::set<std::string> table;
  std::set<std::string> tasks;
  for (const program_kit::CommandEntry& e : lease_commands()) {
    table.insert(std::string(e.name));
    if (e.runs == program_kit::RunsOn::BlockingPool) tasks.insert(std::string(e.name));
  }
  EXPECT_EQ(table, expected);
  // Which thread a command runs on is part of what is held fixed: moving one to or from the pool
  // means changing the list of tasks as well.
  EXPECT_EQ(tasks, expected_tasks);

  const platform::AppConfig config = build_application_config();
  std::set<std::string> manifest;
  for (const platform::Permission& p : config.permissions) {
    // Each permission grants exactly one command. The lines below take the front element, so any
    // other count has to stop the test here.
    ASSERT_EQ(p.commands.size(), 1u) << p.identifier;
    EXPECT_EQ(p.identifier, platform::allow_permission_for(p.commands.front()));
    manifest.insert(p.commands.front());
  }
  EXPECT_EQ(manifest, expected);
  const auto set = lease_app_commands_permissions();
  // The set has 34 entries against 36 commands; allow-preview-schedule is one that must not be in
  // it.
  EXPECT_EQ(set.size(), 34u);
  EXPECT_TRUE(std::find(set.begin(), set.end(), "allow-preview-schedule") == set.end());

  // A call has two hurdles: the gate judges the name by the permissions, the capability and the
  // window's label, and the dispatcher then looks it up in the table. Each name has to pass both.
  platform::CommandGate gate(config.permissions, config.capability, "main");
  for (const std::string& name : expected) {
    EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
    // A new, empty state for each name, so no command sees what another did. Only `handled` is
    // looked at: a refusal for want of arguments is as good here as a success.
    CompanyState state;
    EXPECT_TRUE(call(state, name).handled) << name;
  }
  // These names belong to the shell and have no row in the table, so the gate must tell them apart
  // from the program's own commands.
  for (const char* granted : {"plugin:dialog|confirm", "plugin:dialog|message", "plugin:dialog|open",
                              "plugin:dialog|save", "plugin:shell|open"}) {
    EXPECT_EQ(gate.check(granted), platform::GateVerdict::ShellCommand) << granted;
  }
  // Both verdicts accepted above are ruled out; which other verdict the gate gives is left open.
  for (const char* refused : {"plugin:window|set_title", "plugin:shell|execute", "plugin:shell|spawn"}) {
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ProgramCommand) << refused;
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ShellCommand) << refused;
  }
  CompanyState state;
  // Names match whole and by case: a capital letter, a trailing space, a name cut short and an
  // empty name are unknown to the dispatcher and the gate alike.
  for (const char* name : {"Get_leases", "get_leases ", "get_lease", ""}) {
    EXPECT_FALSE(call(state, name).handled) << name;
    EXPECT_EQ(gate.check(name), platform::GateVerdict::NotFound) << name;
  }
  EXPECT_EQ(platform::command_not_found_text("get_lease"), "Command get_lease not found");
}

// Holds the configuration to literal values, so a change to the identity, the window's size or the
// content policy has to be made on purpose in two places.
TEST(LeaseProgramConfig, IdentityWindowAndPolicy) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.leaseschedules");
  EXPECT_EQ(config.package_name, "ledvik-lease-schedules");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Lease Schedules");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 600);
  EXPECT_TRUE(config.window.maximized);
  // Compared as one string, so the order of the features counts as well as their names.
  EXPECT_EQ(config.extra_browser_arguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,msAutofill,AutofillServerCommunication");
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self'");
}

// An argument that cannot be decoded is refused with its key and command named in front of the
// reason, before the command's body runs. The cases take in an absent key, a number out of range
// or of the wrong kind, a bytes payload, a list element outside 0 to 255 and a field absent inside
// a record.
TEST(LeaseDispatch, ArgumentRefusalsAreWrapped) {
  struct Case {
    const char* command;
    const char* args;
    bool bytes;
    std::string text;
  };
  const Case cases[] = {
      {"create_company", R"({"name":"A","framework":"fullIfrs"})", false,
       "invalid args `financialYearEndMonth` for command `create_company`: command create_company missing required "
       "key financialYearEndMonth"},
      {"create_company", R"({"name":"A","framework":"fullIfrs","financialYearEndMonth":-1})", false,
       "invalid args `financialYearEndMonth` for command `create_company`: invalid value: integer `-1`, expected "
       "u32"},
      {"create_company", R"({"name":"A","framework":"fullIfrs","financialYearEndMonth":2.5})", false,
       "invalid args `financialYearEndMonth` for command `create_company`: invalid type: floating point `2.5`, "
       "expected u32"},
      {"create_company", "{}", true,
       "invalid args `name` for command `create_company`: command create_company expected a value for key name but "
       "the IPC call used a bytes payload"},
      {"import_leases", R"({"request":{"activeCompanyId":"c","xlsxContent":[1,256]}})", false,
       "invalid args `request` for command `import_leases`: invalid value: integer `256`, expected u8"},
      {"import_leases", R"({"request":{"activeCompanyId":"c","xlsxContent":[-1]}})", false,
       "invalid args `request` for command `import_leases`: invalid value: integer `-1`, expected u8"},
      {"import_leases", R"({"request":{"xlsxContent":[]}})", false,
       "invalid args `request` for command `import_leases`: missing field `activeCompanyId`"},
      {"compile_lease", R"({"input":[]})", false,
       "invalid args `input` for command `compile_lease`: invalid type: sequence, expected struct LeaseInput"},
      {"save_app_config", R"({"config":{"defaultCurrency":"ZAR"}})", false,
       "invalid args `config` for command `save_app_config`: missing field `theme`"},
      {"write_text_file", R"({"path":"/tmp/x"})", false,
       "invalid args `contents` for command `write_text_file`: command write_text_file missing required key "
       "contents"},
      // A task's refusal comes later, through the task.
      {"export_lease_case_csv", R"({"activeCompanyId":"c"})", false,
       "invalid args `leaseId` for command `export_lease_case_csv`: command export_lease_case_csv missing required "
       "key leaseId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    CompanyState state;
    const std::string got = refusal(call(state, c.command, c.args, c.bytes));
    // Compares only the beginning: the quoted text loses its closing quote, so "abc" becomes "abc
    // without the last mark, and rfind from position 0 asks that the answer start with it. An
    // answer that carries more after the expected reason passes here; the test of record arguments
    // compares whole texts.
    EXPECT_EQ(got.rfind(platform::json_quote(c.text).substr(0, platform::json_quote(c.text).size() - 1), 0), 0u)
        << got;
  }
  // 13 decodes: the body answers.
  testing::StorageHome home;
  CompanyState state;
  EXPECT_EQ(refusal(call(state, "create_company", R"({"name":"A","framework":"fullIfrs","financialYearEndMonth":13})")),
            platform::json_quote("Financial year-end month must be between 1 and 12."));
  // The bytes 0 and 255 are the two ends of the allowed range and the unknown member `x` is passed
  // over, so decoding succeeds. The refusal then comes from the body, as this state has no active
  // company `c`.
  EXPECT_EQ(refusal(call(state, "import_leases", R"({"request":{"activeCompanyId":"c","xlsxContent":[0,255],"x":1}})")),
            platform::json_quote("Active company changed. Refresh the workspace and try again."));
}

// Every row of the table has its body: none gives the kit's not-available
// answer, whether it succeeds or refuses.
TEST(LeaseDispatch, NoRowAnswersNotAvailable) {
  testing::StorageHome home;
  CompanyState state;
  struct Case {
    const char* command;
    const char* args;
  };
  // The arguments are meant to decode, so that each call can get as far as its body; many then
  // name an entity that does not exist or a date that cannot be read. All calls share one state
  // and run in this order, which matters for create_company: its second name differs from the
  // first only in case.
  const Case built[] = {
      {"get_app_config", "{}"},
      {"save_app_config", R"({"config":{"theme":"light"}})"},
      {"get_companies", "{}"},
      {"create_company", R"({"name":"Acme","framework":"fullIfrs","financialYearEndMonth":2})"},
      {"create_company", R"({"name":"acme","framework":"fullIfrs","financialYearEndMonth":2})"},
      {"set_active_company", R"({"id":"nobody"})"},
      {"delete_company", R"({"id":"nobody"})"},
      {"delete_entity_with_archive", R"({"entityId":"nobody"})"},
      {"delete_lease_with_archive", R"({"leaseId":"l","activeCompanyId":"nobody"})"},
      {"export_lease_case_csv", R"({"activeCompanyId":"nobody","leaseId":"l"})"},
      {"export_audit_trail_csv", R"({"contents":"x","suggestedName":""})"},
      {"get_leases", "{}"},
      {"get_lease_schedule", R"({"activeCompanyId":"nobody","leaseId":"l"})"},
      {"get_lease_register_path", "{}"},
      {"get_start_up_notice", "{}"},
      {"write_binary_file", R"({"path":"relative.bin","bytes":[1]})"},
      {"write_text_file", R"({"path":"relative.txt","contents":"x"})"},
      {"compile_lease", R"({"input":{"framework":"fullIfrs","contract":{"leaseNumber":"","provider":"","startDate":"x","contractEndDate":"y","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":0}}})"},
      {"preview_schedule", R"({"input":{"framework":"fullIfrs","contract":{"leaseNumber":"","provider":"","startDate":"x","contractEndDate":"y","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":0}}})"},
      {"preview_ad_hoc_period", R"({"input":{"framework":"fullIfrs","contract":{"leaseNumber":"","provider":"","startDate":"x","contractEndDate":"y","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":0}},"effectiveDate":"x"})"},
      {"derive_modification_rate", R"({"input":{"framework":"fullIfrs","contract":{"leaseNumber":"","provider":"","startDate":"x","contractEndDate":"y","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":0}},"effectiveDate":"x","newPaymentAmount":1})"},
      {"derive_modification_payment", R"({"input":{"framework":"fullIfrs","contract":{"leaseNumber":"","provider":"","startDate":"x","contractEndDate":"y","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":0}},"effectiveDate":"x","newBorrowingRatePercent":1})"},
      {"save_lease", R"({"request":{"activeCompanyId":"nobody","input":{"framework":"fullIfrs","contract":{"leaseNumber":"","provider":"","startDate":"x","contractEndDate":"y","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":0}}}})"},
      {"delete_lease", R"({"request":{"id":"l","activeCompanyId":"nobody"}})"},
      {"modify_lease", R"({"request":{"leaseId":"l","activeCompanyId":"nobody","modification":{"modificationType":"floatingRateChange","effectiveDate":"2026-01-01","newPaymentAmount":1,"description":""}}})"},
      {"preview_entity_prime", R"({"request":{"changes":[{"effectiveDate":"2026-06-01","percent":11}]}})"},
      {"preview_entity_prime", R"({"request":{"changes":[]}})"},
      {"apply_entity_prime", R"({"request":{"activeCompanyId":"nobody","changes":[{"effectiveDate":"2026-06-01","percent":11}]}})"},
      {"fetch_published_prime", "{}"},
      {"fetch_published_absa_prime", "{}"},
      {"open_published_prime_source", "{}"},
      {"open_published_absa_prime_source", "{}"},
      {"generate_lease_import_template", "{}"},
      {"save_lease_import_template", "{}"},
      {"import_leases", R"({"request":{"activeCompanyId":"nobody","xlsxContent":[1]}})"},
      {"generate_consolidated_disclosure", R"({"request":{"companyId":"nobody","reportingDate":"2027-02-28"}})"},
      {"export_leases_to_excel", R"({"request":{"companyId":"nobody","reportingDate":"2027-02-28"}})"},
      {"export_lease_to_excel", R"({"request":{"companyId":"nobody","leaseId":"l","reportingDate":"2027-02-28"}})"},
  };
  // The bank pages are a closed loopback port and a handler that is not there.
  PublishedPrimeSettings banks;
  banks.fnb_address = "https://127.0.0.1:1/rates";
  banks.absa_address = "https://127.0.0.1:1/indices";
  banks.handler.program = (home.temporary() / "no-such-opener").string();
  // Held to the end of the test, as the calls in the loop below are the ones that must see these
  // settings.
  ScopedPublishedPrimeSettings offline(banks);
  // The save dialog answers as dismissed.
  const fs::path script = home.temporary() / "dialogs.json";
  std::ofstream(script, std::ios::binary) << "[null]";
  testing::test_support::set_env("LEDVIK_DIALOG_SCRIPT", script.string());
  std::set<std::string> covered;
  for (const Case& c : built) {
    SCOPED_TRACE(c.command);
    covered.insert(c.command);
    const Answer a = call(state, c.command, c.args);
    ASSERT_TRUE(a.handled);
    EXPECT_FALSE(program_kit::test_support::is_not_available(a.json)) << a.json;
  }
  // An environment variable belongs to the whole process; left in place, it would answer the
  // dialogs of later tests too.
  testing::test_support::set_env("LEDVIK_DIALOG_SCRIPT", std::nullopt);
  std::set<std::string> table;
  for (const program_kit::CommandEntry& e : lease_commands()) table.insert(std::string(e.name));
  // The list of cases must name every row, so a command added to the table without a case above
  // fails here.
  EXPECT_EQ(covered, table);
}

// The page's text file: written whole where the path is allowed, refused in
// the guard's words elsewhere.
TEST(LeaseDispatch, WriteTextFileWritesTheContents) {
  testing::StorageHome home;
  CompanyState state;
  // A path under the test's home counts as inside the user folder, so the guard lets it through.
  const fs::path file = home.home() / "case.csv";
  // The path is quoted as JSON because a Windows path holds backslashes, which JSON needs escaped.
  // In the raw string, \n is JSON's own escape and becomes a real line break in the file.
  const Answer wrote = call(state, "write_text_file",
                            R"({"path":)" + platform::json_quote(file.string()) + R"(,"contents":"a,b\nR 1,00 é"})");
  ASSERT_TRUE(wrote.ok) << wrote.json;
  EXPECT_EQ(wrote.json, "null");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The bytes are compared, with é as its two UTF-8 bytes: the text is written without conversion,
  // and no byte order mark or final line end is added.
  EXPECT_EQ(text.str(), "a,b\nR 1,00 \xc3\xa9");
  EXPECT_EQ(refusal(call(state, "write_text_file", R"({"path":"relative.txt","contents":"x"})")),
            platform::json_quote("Refused to write: the path must be an absolute path inside your user folder."));
  // A refused relative path must not have been written against the working folder either.
  EXPECT_FALSE(fs::exists(fs::current_path() / "relative.txt"));
}

// A file's bytes sent raw beside its path are written as they are.
TEST(LeaseDispatch, WriteBinaryFileTakesTheRawBytes) {
  testing::StorageHome home;
  CompanyState state;
  const fs::path file = home.home() / "pack.bin";
  // The length is given because a zero byte would end a plain C string early: P, K, four single
  // bytes and the five characters of [1,2] make 11. The end looks like a JSON list, yet must
  // arrive as plain bytes.
  const std::string bytes("PK\x03\x04\0\xff[1,2]", 11);
  // The kit's helper sends chosen bytes along with the arguments, under the key they belong to;
  // `call` above can only attach its one fixed body.
  const auto wrote = program_kit::test_support::call_with_bytes_and_wait(
      [&](platform::CommandCall& c) { return dispatch_lease_command_in(state, c); }, "write_binary_file",
      R"({"path":)" + platform::json_quote(file.string()) + "}", "bytes", bytes);
  ASSERT_TRUE(wrote.ok) << wrote.json;
  EXPECT_EQ(wrote.json, "null");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), bytes);
}

// Record arguments are read from the call's value: the whole refusal, with no
// line and column after it.
TEST(LeaseDispatch, RecordArgumentRefusalsCarryNoPosition) {
  struct Case {
    const char* command;
    const char* args;
    std::string text;
  };
  // The reason names the first thing wrong: with `contract` and `financial` both absent, only
  // `contract` is reported. A number sent as text is refused and not converted, as the percent
  // "11" shows.
  const Case cases[] = {
      {"save_lease", R"({"request":{"activeCompanyId":"c"}})",
       "invalid args `request` for command `save_lease`: missing field `input`"},
      {"delete_lease", R"({"request":{"id":7,"activeCompanyId":"c"}})",
       "invalid args `request` for command `delete_lease`: invalid type: integer `7`, expected a string"},
      {"preview_entity_prime", R"({"request":{"changes":[{"effectiveDate":"2026-03-01","percent":"11"}]}})",
       "invalid args `request` for command `preview_entity_prime`: invalid type: string \"11\", expected f64"},
      {"generate_consolidated_disclosure", R"({"request":{"companyId":"c"}})",
       "invalid args `request` for command `generate_consolidated_disclosure`: missing field `reportingDate`"},
      {"export_lease_to_excel", R"({"request":{"companyId":"c","leaseId":"l"}})",
       "invalid args `request` for command `export_lease_to_excel`: missing field `reportingDate`"},
      {"compile_lease", R"({"input":{"framework":"fullIfrs"}})",
       "invalid args `input` for command `compile_lease`: missing field `contract`"},
      {"import_leases", R"({"request":{"activeCompanyId":"c","xlsxContent":[1,256]}})",
       "invalid args `request` for command `import_leases`: invalid value: integer `256`, expected u8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    CompanyState state;
    // Compared whole, unlike the wrapped refusals above, so a position after the reason would
    // fail.
    EXPECT_EQ(refusal(call(state, c.command, c.args)), platform::json_quote(c.text));
  }
}

// One throwing body spoils the state for good. Commands answered in place, such as get_companies,
// and those run on the pool, such as export_lease_case_csv, are refused alike.
TEST(LeaseDispatch, APoisonedStateLockRefusesEveryLaterHolder) {
  WorkspaceState initial;
  // An active entity that exists, so that the refusals below are owed to the lock and not to an
  // empty workspace.
  initial.active_company_id = "c1";
  CompanyProfile acme;
  acme.id = "c1";
  acme.name = "Acme";
  initial.companies.push_back(acme);
  CompanyState state(initial);
  // Nothing undoes the change made before the throw: the active id stays "half". That is the value
  // the poisoned lock keeps later holders from reading.
  auto thrown = state.with([](WorkspaceState& w) {
    w.active_company_id = "half";
    throw std::runtime_error("body failed");
  });
  // The exception does not reach the test; `with` catches it and gives back a failed result.
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), "Company state lock poisoned.");
  EXPECT_EQ(refusal(call(state, "get_companies")), platform::json_quote("Company state lock poisoned."));
  EXPECT_EQ(refusal(call(state, "export_lease_case_csv", R"({"activeCompanyId":"c","leaseId":"l"})")),
            platform::json_quote("Company state lock poisoned."));
  // A command that takes no lock still answers.
  testing::StorageHome home;
  EXPECT_TRUE(call(state, "get_app_config").ok);
  EXPECT_EQ(refusal(call(state, "set_active_company", R"({"id":"c1"})")),
            platform::json_quote("Company state lock poisoned."));
  EXPECT_EQ(refusal(call(state, "create_company", R"({"name":"B","framework":"fullIfrs","financialYearEndMonth":1})")),
            platform::json_quote("Company state lock poisoned."));
  EXPECT_FALSE(state.copy());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
