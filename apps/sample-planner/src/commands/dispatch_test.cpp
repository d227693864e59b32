/*
 * Drives the command dispatcher with calls whose responder stores the answer, and checks names,
 * argument reading, the exact words of refusals, the release of request memory and the answers of
 * stopped workers. Most tests go through `send` or `send_raw`, which dispatch a call and wait,
 * since a non-window command answers from a runtime task. Others call the decoder or the task part
 * directly to compare two readings or to look at the call afterwards. Loops over the command table
 * take their arguments from `well_formed_arguments`. An adopted client lasts for the whole
 * process, so the order of the tests that adopt one matters.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>

#include "commands/argument_kinds.hpp"
#include "commands/window_commands.hpp"
#include "ledvik/core/json/writer.hpp"
#include "commands/workers.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "testing/answer_printing.hpp"
#include "testing/document_arguments.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::BridgeAnswer;
using platform::CommandCall;
using platform::testing::ScopedVariable;

// A call whose one answer the test can wait for.
struct Captured {
  // Both members are shared pointers, and the responder holds its own copies of them. A call
  // therefore stays usable after its Captured is gone, as in `Captured{}.call(...)`, where the
  // temporary ends with the statement.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::optional<BridgeAnswer>> answer = std::make_shared<std::optional<BridgeAnswer>>();

  CommandCall call(std::string name, std::string args_json = "{}") const {
    auto m = mutex;
    auto a = answer;
    return {std::move(name), std::move(args_json), platform::Responder([m, a](BridgeAnswer got) {
              // The answer may arrive on a runtime thread while get() polls from the test's
              // thread, so both take the lock.
              std::lock_guard lock(*m);
              *a = std::move(got);
            })};
  }
  CommandCall raw_call(std::string name, std::string bytes) const {
    CommandCall c = call(std::move(name));
    // A body that is not null marks the call as a bytes payload. Holding it by shared pointer lets
    // the tests watch when its last owner lets go and check that a decoded frame is the same
    // object.
    c.body = std::make_shared<const std::string>(std::move(bytes));
    return c;
  }
  [[nodiscard]] std::optional<BridgeAnswer> get() const {
    std::lock_guard lock(*mutex);
    // Returns a copy made under the lock; nullopt means that no answer has come yet.
    return *answer;
  }
  [[nodiscard]] BridgeAnswer wait() const {
    // Running out of time records a failure but does not stop the test. The empty BridgeAnswer
    // below then lets the caller's comparisons go on without reading an optional that holds
    // nothing.
    EXPECT_TRUE(platform::testing::eventually([&] { return get().has_value(); }));
    return get().value_or(BridgeAnswer{});
  }
};

// Takes the call by value because the dispatcher moves it into the task for a non-window command.
// The answer is read through `captured`, which shares its state with the call's responder.
BridgeAnswer dispatch(CommandCall call, const Captured& captured) {
  EXPECT_TRUE(dispatch_planner_command(call));
  return captured.wait();
}

// The risk configuration and sampling plan in their empty forms.
std::string empty_record(std::string_view record) {
  // A record name other than the two below gives `{}`. If writing a record fails, the check
  // reports it and the caller gets an empty text.
  Result<std::string> text = std::string("{}");
  if (record == "RiskConfig") text = records::to_compact_text(sample_planning::RiskConfig{});
  if (record == "SamplingPlan") text = records::to_compact_text(sample_planning::plan::SamplingPlan{});
  EXPECT_TRUE(text) << text.error();
  return text ? *text : std::string();
}

// Placeholder documents are filled in; a refusal's column is the written text's.
BridgeAnswer send(std::string name, std::string args = "{}") {
  testing::DocumentArguments filled(args);
  filled.fill("riskConfig", empty_record("RiskConfig"));
  filled.fill("samplingPlan", empty_record("SamplingPlan"));
  Captured captured;
  BridgeAnswer answer = dispatch(captured.call(std::move(name), filled.text), captured);
  // The reader counts columns in the filled text, where each `{}` has grown into a whole record.
  // Mapping back lets a test state the column of the short text it wrote: 78 for the closing quote
  // of \"yes\" in the `draftOnly` case. An answer that succeeded is left as it came.
  if (!answer.ok) answer.json = filled.as_written(answer.json);
  return answer;
}

BridgeAnswer send_raw(std::string name, std::string bytes) {
  Captured captured;
  return dispatch(captured.raw_call(std::move(name), std::move(bytes)), captured);
}

// Used only in a comparison for inequality, in the last test. It has to stay letter for letter
// what not_available_error() is written as, or that comparison no longer tells a missing body
// apart.
const std::string not_available =
    R"({"code":"NOT_AVAILABLE","message":"This step is not available in this version yet. Nothing was changed.","issues":[]})";

TEST(PlannerDispatch, KnowsExactlyItsOwnNames) {
  // Near misses of a real name: a capital letter, a space after or before, a shortened name, a
  // missing prefix. The empty name and a plugin's command must be passed over as well.
  const char* unknown[] = {"Planner_launch_target", "planner_launch_target ", " planner_launch_target",
                           "planner_launch", "launch_target", "", "plugin:dialog|open"};
  for (const char* name : unknown) {
    SCOPED_TRACE(name);
    Captured captured;
    CommandCall call = captured.call(name);
    EXPECT_FALSE(dispatch_planner_command(call));
    // A false return must leave the call unanswered, because the shell then gives its own reply to
    // the same call.
    EXPECT_FALSE(captured.get().has_value());
  }
  std::set<std::string_view> names;
  for (const auto& command : planner_commands()) names.insert(command.name);
  // The set keeps one copy of each name, so 57 entries mean that no two rows of the table share a
  // name.
  EXPECT_EQ(names.size(), 57u);
  for (std::string_view name : names) EXPECT_EQ(find_planner_command(name)->name, name);
}

// A file sent as a long list of numbers that holds a bad element is refused
// before the body runs, in the words and at the position its text kept would
// give, though the dispatcher gives the text's pages back as it reads the list.
TEST(PlannerDispatch, ALongListOfBytesIsRefusedAsItsTextKeptReadsIt) {
  // Both texts hold the same 3,000,000 numbers, about 10.7 million characters. Since 13 is odd, i
  // * 13 modulo 256 runs through every byte value, so the elements have one, two and three digits.
  // `lined` has a line feed after each 900,000 elements, three in all.
  std::string line;
  std::string lined;
  for (int i = 0; i < 3'000'000; ++i) {
    line += std::to_string((i * 13) % 256) + ",";
    lined += std::to_string((i * 13) % 256) + (i % 900'000 == 899'999 ? ",\n" : ",");
  }
  struct Case {
    const char* what;
    std::string args;
  };
  const Case cases[] = {
      {"past one long line", "{\"bytes\":[" + line + "256]}"},
      {"past line feeds", "{\"bytes\":[" + lined + "\n 2e0]}"},
      {"before anything was given back", "{\"bytes\":[1,-1," + line + "7]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Captured kept;
    const CommandCall reference = kept.call("save_gl_template", c.args);
    // Decoded without CallText::GivenUp, which the dispatched call below uses. The error from this
    // reading is the expected answer for that one, so no position has to be worked out by hand.
    auto read = decode_arguments(planner_command("save_gl_template"), reference);
    ASSERT_FALSE(read);
    // The element refused is named by its place in the list.
    EXPECT_EQ(read.error().rfind("invalid args `bytes[", 0), 0u) << read.error();
    EXPECT_NE(read.error().find("]` for command `save_gl_template`: invalid "), std::string::npos) << read.error();
    Captured captured;
    const BridgeAnswer answer = dispatch(captured.call("save_gl_template", c.args), captured);
    EXPECT_FALSE(answer.ok);
    // The dispatcher rejects with the reader's text as a JSON string, so the expected text is
    // quoted and escaped by the JSON writer before the comparison.
    EXPECT_EQ(answer.json, json::to_compact_text(json::Value(read.error())).value());
  }
}

// Refusals are compared in full: the words, the key with its index or member, and the position.
// The column is that of the refused value's last character. In `{\"bytes\":[1,256]}` the digits of
// 256 stand at columns 13 to 15, which gives column 15; in `{\"bytes\":null}` the word ends at
// column 13. A missing key and a path holding a NUL are refused without a position.
TEST(PlannerDispatch, RefusesArgumentsWithTheShellTextsBeforeTheBody) {
  struct Case {
    const char* command;
    const char* args;
    const char* rejection;  // a JSON string
  };
  const Case cases[] = {
      {"configure_audit_risk_and_plan", R"({"project":{},"riskConfig":{},"samplingPlan":{},"actor":"AB","draftOnly":"yes"})",
       R"("invalid args `draftOnly` for command `configure_audit_risk_and_plan`: invalid type: string \"yes\", expected a boolean at line 1 column 78")"},
      {"confirm_audit_ledger", R"({"sources":[],"appendMode":"replace"})",
       R"("invalid args `appendMode` for command `confirm_audit_ledger`: unknown variant `replace`, expected `continuation_sheets` or `consecutive_periods` at line 1 column 36")"},
      {"set_audit_project_purpose", R"({"purpose":"Cut-off","actor":"AB"})",
       R"("command set_audit_project_purpose missing required key project")"},
      {"set_audit_project_purpose", R"({"project":[],"purpose":"Cut-off","actor":"AB"})",
       R"("invalid args `project` for command `set_audit_project_purpose`: invalid length 0, expected struct AuditProject with 23 elements at line 1 column 13")"},
      {"save_gl_template", R"({"bytes":[1,256]})",
       R"("invalid args `bytes[1]` for command `save_gl_template`: invalid value: integer `256`, expected u8 at line 1 column 15")"},
      {"save_gl_template", R"({"bytes":[1,"2"]})",
       R"("invalid args `bytes[1]` for command `save_gl_template`: invalid type: string \"2\", expected u8 at line 1 column 15")"},
      {"save_gl_template", R"({"bytes":[1,2e0]})",
       R"("invalid args `bytes[1]` for command `save_gl_template`: invalid type: floating point `2.0`, expected u8 at line 1 column 15")"},
      {"save_gl_template", R"({"bytes":null})",
       R"("invalid args `bytes` for command `save_gl_template`: invalid type: null, expected a sequence at line 1 column 13")"},
      {"read_engagement_ledger_path", R"({"path":"/gl.json","answers":{"q":1}})",
       R"("invalid args `answers.q` for command `read_engagement_ledger_path`: invalid type: integer `1`, expected a string at line 1 column 35")"},
      {"scan_audit_workbook_path", R"(["/w.xlsx"])", R"("command scan_audit_workbook_path missing required key path")"},
      // A path holding a NUL would name the file before it to the system's calls.
      {"scan_audit_workbook_path", R"({"path":"/etc/passwd\u0000.xlsx"})",
       R"("invalid args `path` for command `scan_audit_workbook_path`: a path may not hold a NUL character")"},
      {"remove_audit_engagement_account", R"({"currentPath":"/e/engagement.json\u0000","accountId":"a"})",
       R"("invalid args `currentPath` for command `remove_audit_engagement_account`: a path may not hold a NUL character")"},
      {"save_audit_engagement", R"({"engagement":{},"currentPath":"\u0000/e.json"})",
       R"("invalid args `currentPath` for command `save_audit_engagement`: a path may not hold a NUL character")"},
      {"adopt_launcher_client", R"({"clientName":"Acme","clientName":"Beta","yearEnd":"2025-02-28"})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const BridgeAnswer answer = send(c.command, c.args);
    EXPECT_FALSE(answer.ok);
    if (c.rejection != nullptr) {
      EXPECT_EQ(answer.json, c.rejection);
    } else {
      EXPECT_EQ(answer.json.front(), '"') << answer.json;  // a repeated member: the reader's text
    }
  }
  // A file as a list of numbers arrives as its bytes.
  {
    // The list holds both ends of the byte range, 0 and 255, and a line feed between two elements,
    // which counts as plain white space.
    CommandCall call = Captured{}.call("save_gl_template", "{\"bytes\":[80,75,\n3,4,0,255]}");
    auto decoded = decode_arguments(planner_command("save_gl_template"), call);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->get<std::vector<std::uint8_t>>(0), (std::vector<std::uint8_t>{80, 75, 3, 4, 0, 255}));
  }
  // Optional arguments absent or null are not given; extra members are ignored.
  for (const char* args : {R"({"path":"/tb.xlsx"})", R"({"path":"/tb.xlsx","yearEnd":null,"extra":[1]})"}) {
    SCOPED_TRACE(args);
    CommandCall call = Captured{}.call("inspect_trial_balance_measures", args);
    auto decoded = decode_arguments(planner_command("inspect_trial_balance_measures"), call);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->text(0), "/tb.xlsx");
    // Index 1 is `yearEnd`. Values are looked up by their place in the table's row, not by the
    // order of the members in the text.
    EXPECT_FALSE(decoded->given(1));
  }
}

// A command's request (a file may travel in it as a list of numbers, or as
// the bytes themselves) is not held while its body runs, whether its
// arguments were read, refused, or are bytes.
TEST(PlannerDispatch, LetsGoOfTheRequestOnceItsArgumentsAreRead) {
  struct Case {
    const char* what;
    const char* command;
    std::string args;
    std::optional<std::string> bytes;
    bool answered_ok;
  };
  const Case cases[] = {
      {"arguments read, the body refusing them", "inspect_trial_balance_measures",
       R"({"path":"/no-such-folder/tb.xlsx","yearEnd":null})", std::nullopt, false},
      {"a list of numbers refused", "save_gl_template", R"({"bytes":[1,256]})", std::nullopt, false},
      {"the bytes themselves", "save_audit_sample_to_ledvik_folder", "{}", std::string("LSP1 not a frame"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Captured captured;
    CommandCall call = c.bytes ? captured.raw_call(c.command, *c.bytes) : captured.call(c.command, c.args);
    // A weak pointer watches the bytes without keeping them alive. For the calls with named
    // arguments the body is null and the pointer is expired from the start, so the expiry check
    // below has its weight in the raw case.
    std::weak_ptr<const std::string> bytes = call.body;
    // Run on this thread and not through the dispatcher, which would move the call into a task and
    // leave nothing here to inspect. By the time it returns, the decoded arguments, which share
    // ownership of a raw frame, are gone too.
    run_planner_task(planner_command(c.command), call);
    const BridgeAnswer answer = captured.wait();
    EXPECT_EQ(answer.ok, c.answered_ok) << answer.json;
    EXPECT_FALSE(answer.json.empty());
    EXPECT_TRUE(call.args_json.empty());
    // An empty std::string may report a capacity above 0 for its built-in storage, so the measure
    // is a fresh string and not zero.
    EXPECT_EQ(call.args_json.capacity(), std::string().capacity());  // its buffer freed, not only emptied
    EXPECT_EQ(call.body, nullptr);
    EXPECT_TRUE(bytes.expired());
  }
}

TEST(PlannerDispatch, RefusesRawBytesAtTheFirstKeyOfEveryKeyedCommand) {
  const std::string frame = "LSP1\x07\x00\x00\x00\x02\x00\x00\x00revenue{}PK";
  // Arguments are decoded in the table's order, so the refusal names the first key of the row. The
  // selection workbook export can take a frame too, but only one that begins with `LSX1`; these
  // bytes get the same refusal from it as from the other keyed commands.
  for (const auto& command : planner_commands()) {
    SCOPED_TRACE(std::string(command.name));
    const BridgeAnswer answer = send_raw(std::string(command.name), frame);
    if (command.arguments.empty()) continue;  // checked below
    EXPECT_EQ(answer, (BridgeAnswer{false, "\"command " + std::string(command.name) + " expected a value for key " +
                                               std::string(command.arguments.front().key) +
                                               " but the IPC call used a bytes payload\""}));
  }
  // The seed command has no arguments to decode, so a bytes payload makes no difference to it. Its
  // answer is a JSON string of 64 lower-case hex digits, two for each of 32 bytes.
  const BridgeAnswer seed = send_raw("generate_audit_selection_seed", frame);
  EXPECT_TRUE(seed.ok);
  EXPECT_TRUE(std::regex_match(seed.json, std::regex("^\"[0-9a-f]{64}\"$"))) << seed.json;
  // The sample save takes the frame itself, not named arguments: the call's
  // own bytes, where they stand.
  CommandCall raw = Captured{}.raw_call("save_audit_sample_to_ledvik_folder", frame);
  auto decoded = decode_arguments(planner_command("save_audit_sample_to_ledvik_folder"), raw);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->values.size(), 1u);
  const FrameBytes& taken = decoded->get<FrameBytes>(0);
  EXPECT_EQ(std::vector<std::uint8_t>(taken.bytes.begin(), taken.bytes.end()),
            std::vector<std::uint8_t>(frame.begin(), frame.end()));
  // The same owner and the same address show that the frame was not copied. The decoded value must
  // hold that shared pointer, because its span points into the call's bytes and the dispatcher
  // lets go of the call's own reference before the body runs.
  EXPECT_EQ(taken.frame, raw.body);
  EXPECT_EQ(taken.bytes.data(), raw.bytes().data());
}

TEST(PlannerDispatch, TheMethodDisclosureShowsThisBuildsModules) {
  const BridgeAnswer answer = send("get_audit_method_disclosure");
  ASSERT_TRUE(answer.ok) << answer.json;
  // The whole text is compared, so the version passed here has to be the one the command itself
  // answers with.
  EXPECT_EQ(answer.json, *sample_planning::build_method_disclosure_json("1.1.1"));
  EXPECT_NE(answer.json.find("\"musSource\":\"// ==== include/ledvik/sample_planning/mus/"), std::string::npos);
}

TEST(PlannerDispatch, DrawsAFreshLowerCaseSeedEveryCall) {
  std::set<std::string> seeds;
  for (int i = 0; i < 8; ++i) {
    const BridgeAnswer answer = send("generate_audit_selection_seed");
    ASSERT_TRUE(answer.ok);
    EXPECT_TRUE(std::regex_match(answer.json, std::regex("^\"[0-9a-f]{64}\"$"))) << answer.json;
    seeds.insert(answer.json);
  }
  // Eight calls and eight entries in the set: no seed came twice.
  EXPECT_EQ(seeds.size(), 8u);
  std::array<std::uint8_t, 32> bytes{};
  bytes[0] = 0xAB;
  bytes[31] = 0x0F;
  // Each byte gives two digits, with its leading zero kept: 0xAB becomes `ab`, the 30 zero bytes
  // between give 60 zeros, and 0x0F becomes `0f`, which makes 64 digits.
  EXPECT_EQ(seed_hex(bytes), "ab" + std::string(60, '0') + "0f");
}

// Stops a worker on purpose and turns the outcome into an answer with the command's own table row;
// the real bodies do not run. An exception with a message is quoted after the label, a thrown
// value of another type gives only \"task panicked\", and a broken promise counts as cancelled.
// Rows with a fixed text leave out how the worker stopped, so \"spawn failed\" does not reach the
// page, and `launcher_client_changed` succeeds with null.
TEST(PlannerDispatch, RunsAStoppedWorkerIntoItsTableAnswer) {
  struct Case {
    const char* command;
    std::function<void()> work;
    bool ok;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"build_audit_population", [] { throw std::runtime_error("index out of bounds"); }, false,
       R"({"code":"AUDIT_PROJECT_WORKER_FAILED","message":"Population build worker failed: task panicked with message \"index out of bounds\"","issues":[]})"},
      {"set_audit_project_purpose", [] { throw 7; }, false,
       R"({"code":"AUDIT_PROJECT_WORKER_FAILED","message":"Sample purpose worker failed: task panicked","issues":[]})"},
      {"scan_audit_workbook_path", [] { throw std::future_error(std::future_errc::broken_promise); }, false,
       R"({"code":"AUDIT_WORKBOOK_SCAN_WORKER_FAILED","message":"Workbook scan worker failed: task was cancelled","issues":[]})"},
      // A labelled message passes through the heading rewrite.
      {"propose_audit_layout", [] { throw std::runtime_error("ParseFloatError"); }, false,
       std::string(R"({"code":"AUDIT_LAYOUT_WORKER_FAILED","message":")") + std::string(heading_advice) + R"(","issues":[]})"},
      {"open_sample_working_paper", [] { throw std::runtime_error("spawn failed"); }, false,
       R"({"code":"AUDIT_WORKING_PAPER_WORKER_FAILED","message":"The working-paper application could not be opened. Please try again.","issues":[]})"},
      {"assess_trial_balance_reconciliation", [] { throw std::runtime_error("x"); }, false,
       R"({"code":"AUDIT_TRIAL_BALANCE_WORKER_FAILED","message":"The reconciliation check could not finish.","issues":[]})"},
      {"launcher_client_changed", [] { throw std::runtime_error("x"); }, true, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto outcome = run_worker(c.work);
    ASSERT_FALSE(outcome);
    const CommandAnswer answer = worker_stopped_answer(planner_command(c.command).worker, outcome.error());
    Captured captured;
    answer_call(captured.call(c.command).responder, answer);
    // answer_call answers on this thread, so the answer is already there and no wait is needed.
    EXPECT_EQ(captured.get(), (BridgeAnswer{c.ok, c.json}));
  }
  // A worker that finishes gives its own result.
  auto finished = run_worker([] { return 41 + 1; });
  ASSERT_TRUE(finished);
  EXPECT_EQ(*finished, 42);
}

// Before any other adoption: an adopted client stays for the rest of the process.
TEST(PlannerDispatch, AnswersTheLaunchTargetFromTheEnvironmentThenTheAdoptedClient) {
  struct Case {
    std::optional<std::string> client;
    std::optional<std::string> year_end;
    const char* json;
  };
  // White space around a value is trimmed, and a value of nothing but white space counts as not
  // given, so two spaces and a tab both give null. The two values are independent of each other.
  // The year end is handed on without being checked as a date.
  const Case cases[] = {
      {std::nullopt, std::nullopt, R"({"clientName":null,"yearEnd":null})"},
      {"  ", "\t", R"({"clientName":null,"yearEnd":null})"},
      {"  Acme Trading  ", std::nullopt, R"({"clientName":"Acme Trading","yearEnd":null})"},
      {std::nullopt, "2025-02-28 ", R"({"clientName":null,"yearEnd":"2025-02-28"})"},
      {"Acme", "not a date", R"({"clientName":"Acme","yearEnd":"not a date"})"},
  };
  for (const auto& c : cases) {
    ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", c.client);
    ScopedVariable year_end("LEDVIK_ENGAGEMENT_YEAR_END", c.year_end);
    // The argument sent here has no effect: the launch target is answered at once, before any
    // argument would be decoded.
    EXPECT_EQ(send("planner_launch_target", R"({"clientName":"ignored"})"), (BridgeAnswer{true, c.json}));
  }
  ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  EXPECT_EQ(send("adopt_launcher_client", R"({"clientName":"  Beta Ltd ","yearEnd":" 2026-06-30"})"),
            (BridgeAnswer{true, "null"}));
  // LEDVIK_ENGAGEMENT_CLIENT still holds \"Acme\" at this point, so the answer shows that an
  // adopted client goes before the environment. Both adopted values come back trimmed.
  EXPECT_EQ(send("planner_launch_target"), (BridgeAnswer{true, R"({"clientName":"Beta Ltd","yearEnd":"2026-06-30"})"}));
}

// A well-formed value of a named record, written from its empty form.
std::string well_formed(std::string_view record) {
  namespace sp = sample_planning;
  // Starts as a failure, so a record name without a line below fails the test with that name in
  // the message. A record newly used in the command table needs its line here.
  Result<std::string> text = fail(std::string("no empty form for ") + std::string(record));
  if (record == "AuditProject") text = testing::minimal_project_json();
  if (record == "Engagement") text = testing::minimal_engagement_json();
  if (record == "ImportFileRequest") text = records::to_compact_text(ImportFileRequest{});
  if (record == "CreateAuditProjectInput") text = records::to_compact_text(CreateAuditProjectInput{});
  if (record == "ExceptionInput") text = records::to_compact_text(ExceptionInput{});
  if (record == "FirmPolicyOverrideInput") text = records::to_compact_text(FirmPolicyOverrideInput{});
  if (record == "TrialBalanceResult") text = records::to_compact_text(TrialBalanceResult{});
  if (record == "EngagementAccount") text = records::to_compact_text(sp::engagement::EngagementAccount{});
  if (record == "RiskConfig" || record == "SamplingPlan") text = empty_record(record);
  if (record == "PopulationDefinition") text = records::to_compact_text(sp::PopulationDefinition{});
  if (record == "AuditProjectDetails") text = records::to_compact_text(sp::project::AuditProjectDetails{});
  if (record == "EngagementDetails") text = records::to_compact_text(sp::engagement::EngagementDetails{});
  if (record == "ExpensePlan") text = records::to_compact_text(sp::engagement::ExpensePlan{});
  if (record == "EngagementLedgerRef") text = records::to_compact_text(sp::engagement::EngagementLedgerRef{});
  if (record == "Selection") text = records::to_compact_text(core::Selection{});
  if (record == "TbOnlyScopeReview") text = records::to_compact_text(sp::section_scope::TbOnlyScopeReview{});
  EXPECT_TRUE(text) << text.error();
  return text ? *text : std::string();
}

// Arguments of the right form for every kind of the row; `path_value`, when
// given, stands as the JSON text of every path argument.
std::string well_formed_arguments(const PlannerCommand& command, std::string_view path_value = "\"x\"") {
  std::string args = "{";
  for (const auto& spec : command.arguments) {
    // Before the first argument the text is just the opening brace, of length 1, so the comma is
    // put before every argument but the first.
    if (args.size() > 1) args += ",";
    args += "\"" + std::string(spec.key) + "\":";
    // Optional kinds are given a value as well, so that their reading is exercised and not
    // skipped. An empty array is a well-formed list for whatever record a list names.
    switch (spec.kind) {
      case ArgKind::Text: case ArgKind::OptionalText: args += "\"x\""; break;
      case ArgKind::Path: case ArgKind::OptionalPath: args.append(path_value); break;
      case ArgKind::TextList: case ArgKind::OptionalTextList: args += "[\"4000\"]"; break;
      case ArgKind::Bytes: case ArgKind::OptionalBytes: args += "[0,255]"; break;
      case ArgKind::OptionalBoolean: args += "true"; break;
      case ArgKind::Answers: args += "{\"q\":\"a\"}"; break;
      case ArgKind::AppendMode: args += "\"consecutive_periods\""; break;
      case ArgKind::Record: case ArgKind::OptionalRecord: args += well_formed(spec.record); break;
      case ArgKind::RecordList: case ArgKind::OptionalRecordList: args += "[]"; break;
    }
  }
  args += "}";
  return args;
}

// A request as the window receives it: the shell checks the whole body once
// and hands the arguments on with the members it found; the command decodes
// them as it decodes their own text, the same values and the same refusals
// (words and positions) for every row of the table and the byte lists.
TEST(PlannerDispatch, ArgumentsTheShellCheckedDecodeAsTheirOwnText) {
  struct Case {
    std::string command;
    std::string args;
  };
  // The written cases cover a byte list in good form, with a bad element, with one on a later
  // line, as null and as a string, then arguments that are an array or lack the key. The export
  // cases add a project of the wrong form and a -1 in the optional list. The loop below adds one
  // good case for each row.
  std::vector<Case> cases = {
      {"save_gl_template", "{\"bytes\":[80,75,\n3,4,0,255]}"},
      {"save_gl_template", R"({"bytes":[1,256]})"},
      {"save_gl_template", "{\n \"bytes\" : [1,\n 2.5]}"},
      {"save_gl_template", R"({"bytes":null})"},
      {"save_gl_template", R"({"bytes":"AQI="})"},
      {"save_gl_template", R"([1,2])"},
      {"save_gl_template", R"({})"},
      {"export_audit_selection_workbook", R"({"project":[],"bytes":[1],"suggestedName":"s","actor":"AB"})"},
      {"export_audit_selection_workbook", R"({"project":{},"bytes":[1],"suggestedName":"s","actor":"AB","jsonBytes":[-1]})"},
  };
  for (const auto& command : planner_commands()) {
    // A raw-frame command reads its payload as bytes and has no named arguments to compare.
    if (!command.raw_frame) cases.push_back({std::string(command.name), well_formed_arguments(command)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.substr(0, 80));
    // The arguments sit inside a longer text here, so equal refusals also show that positions
    // count from the arguments' own start. For `save_gl_template` 34 characters stand before them:
    // column 15 must not turn into 49.
    const std::string body = "{\"name\":\"" + c.command + "\",\"args\":" + c.args + "}";
    auto request = platform::parse_command_request(body);
    ASSERT_TRUE(request.has_value()) << request.error();
    // Without the members the shell found, both calls would be read from their text and the
    // comparison would show nothing.
    ASSERT_NE(request->checked_args, nullptr);
    CommandCall checked = Captured{}.call(c.command, request->args_json);
    checked.checked_args = request->checked_args;
    const CommandCall own = Captured{}.call(c.command, c.args);
    const PlannerCommand& row = planner_command(c.command);
    auto from_shell = decode_arguments(row, checked);
    auto from_text = decode_arguments(row, own);
    // The two readings must agree on success before their contents are compared. When they differ,
    // the message takes the error from the side that failed, as the other side holds a value and
    // has no error to read.
    ASSERT_EQ(from_shell.has_value(), from_text.has_value()) << (from_shell ? from_text.error() : from_shell.error());
    if (!from_shell) {
      EXPECT_EQ(from_shell.error(), from_text.error());
      continue;
    }
    ASSERT_EQ(from_shell->values.size(), from_text->values.size());
    for (std::size_t i = 0; i < row.arguments.size(); ++i) {
      // Required byte lists are compared element by element. For the other kinds the test asks
      // that both readings succeed and give the same number of values.
      if (row.arguments[i].kind == ArgKind::Bytes) {
        EXPECT_EQ(from_shell->get<std::vector<std::uint8_t>>(i), from_text->get<std::vector<std::uint8_t>>(i));
      }
    }
  }
}

// The export's frame: its other arguments' text, then the workbook and the
// packet as bytes (the packet left out when nothing follows the workbook).
std::string export_frame(std::string_view arguments, std::string_view workbook, std::string_view packet) {
  // The head is 12 bytes: the four-letter mark, then the lengths of the arguments and the
  // workbook, each in four bytes with the lowest first. A workbook of 70,001 bytes (0x11171) is
  // written as 71 11 01 00. The packet has no length of its own; it is whatever follows the
  // workbook.
  std::string out = "LSX1";
  for (const std::size_t length : {arguments.size(), workbook.size()}) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
  }
  return out.append(arguments).append(workbook).append(packet);
}

// The export sent as a frame decodes to what its named arguments decode to,
// the files as their very bytes; a frame that is not whole is refused with
// the frame's words, and other bytes as any keyed command refuses them.
TEST(PlannerDispatch, TheExportFrameDecodesAsItsNamedArguments) {
  const PlannerCommand& row = planner_command("export_audit_selection_workbook");
  const std::string project = well_formed("AuditProject");
  // Neither byte list is named in this text, since both travel behind it in the frame.
  const std::string head = R"({"project":)" + project + R"(,"suggestedName":"p.xlsx","actor":"AB"})";
  std::string workbook;
  // 70,001 bytes need a third length byte, as two reach only 65,535. Adding i >> 8 shifts the
  // pattern by one in each block of 256, so neighbouring blocks differ and a piece read from the
  // wrong block would show.
  for (int i = 0; i < 70'001; ++i) workbook.push_back(static_cast<char>((i * 7 + (i >> 8)) % 256));
  const std::string packet = "{\"schema\":\"x\"}";
  const auto listed = [](std::string_view bytes) {
    std::string out = "[";
    // The cast matters where char is signed: byte 255 would otherwise be written as -1 and
    // refused.
    for (const char c : bytes) out += (out.size() > 1 ? "," : "") + std::to_string(static_cast<unsigned char>(c));
    return out + "]";
  };
  struct Case {
    std::string name, packet, json_tail;
  };
  const Case cases[] = {
      {"with its packet", packet, R"(,"jsonBytes":)" + listed(packet)},
      {"without a packet", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string named = R"({"project":)" + project + R"(,"bytes":)" + listed(workbook) +
                              R"(,"suggestedName":"p.xlsx","actor":"AB")" + c.json_tail + "}";
    auto framed = decode_arguments(row, Captured{}.raw_call(std::string(row.name), export_frame(head, workbook, c.packet)));
    auto from_text = decode_arguments(row, Captured{}.call(std::string(row.name), named));
    ASSERT_TRUE(framed) << framed.error();
    ASSERT_TRUE(from_text) << from_text.error();
    // An argument that is not given still holds its place, so there are five values with or
    // without the packet, and index 4 can be asked for in both cases.
    ASSERT_EQ(framed->values.size(), 5u);
    EXPECT_EQ(*records::to_compact_text(framed->get<sample_planning::project::AuditProject>(0)),
              *records::to_compact_text(from_text->get<sample_planning::project::AuditProject>(0)));
    // Read where they stand in the frame, not copied out of it.
    ASSERT_TRUE(std::holds_alternative<FrameBytes>(framed->values[1]));
    const auto as_vector = [](std::span<const std::uint8_t> bytes) { return std::vector<std::uint8_t>(bytes.begin(), bytes.end()); };
    EXPECT_EQ(as_vector(*framed->bytes(1)), std::vector<std::uint8_t>(workbook.begin(), workbook.end()));
    EXPECT_EQ(as_vector(*framed->bytes(1)), from_text->get<std::vector<std::uint8_t>>(1));
    EXPECT_EQ(framed->text(2), "p.xlsx");
    EXPECT_EQ(framed->text(3), "AB");
    EXPECT_EQ(framed->given(4), !c.packet.empty());
    EXPECT_EQ(from_text->given(4), !c.packet.empty());
    if (!c.packet.empty()) {
      EXPECT_EQ(as_vector(*framed->bytes(4)), from_text->get<std::vector<std::uint8_t>>(4));
    }
  }
  const auto refused = [&](std::string bytes) {
    auto decoded = decode_arguments(row, Captured{}.raw_call(std::string(row.name), std::move(bytes)));
    // A success comes back as the word \"decoded\", which none of the expected refusals equals, so
    // a frame wrongly accepted fails the checks below.
    return decoded ? std::string("decoded") : decoded.error();
  };
  // Cuts the frame after its 12-byte head, the arguments and 10 bytes of the workbook, while the
  // head still announces 70,001. An arguments length of 0, in the next check, is refused in other
  // words.
  EXPECT_EQ(refused(export_frame(head, workbook, packet).substr(0, 12 + head.size() + 10)), "Truncated sample transfer.");
  EXPECT_EQ(refused(export_frame("", workbook, packet)), "Empty or invalid sample transfer.");
  // The arguments' text is read as named arguments are: a missing project is refused.
  EXPECT_NE(refused(export_frame(R"({"suggestedName":"p.xlsx","actor":"AB"})", workbook, packet)), "decoded");
  // Without the `LSX1` mark the payload is not taken for a frame at all, so the refusal is the
  // general one and names the row's first key, `project`.
  EXPECT_EQ(refused("PK\x03\x04 not a frame"), "command export_audit_selection_workbook expected a value for key project "
                                                 "but the IPC call used a bytes payload");
}

// Every argument that names a file, in every row of the table, is of the
// kit's path kind: "/etc/passwd\\u0000.xlsx" is refused before the body.
TEST(PlannerDispatch, EveryPathArgumentOfTheTableRefusesANul) {
  // A raw string, so the JSON text carries the six characters of the escape, and the NUL appears
  // only once the reader has decoded them.
  const std::string nul_path = R"("/etc/passwd\u0000.xlsx")";
  int paths = 0;
  for (const auto& command : planner_commands()) {
    for (const auto& spec : command.arguments) {
      const std::string_view key = spec.key;
      // This half goes by the key's name: an argument called `path`, or ending in `Path`, must
      // have a path kind. Declaring such an argument as plain text in the table fails here.
      if (key != "path" && !key.ends_with("Path")) continue;
      SCOPED_TRACE(std::string(command.name) + " " + std::string(key));
      EXPECT_TRUE(spec.kind == ArgKind::Path || spec.kind == ArgKind::OptionalPath);
      ++paths;
    }
    // This half goes by kind, so a path argument with another sort of name is covered as well. A
    // row without one has nothing to refuse.
    if (std::none_of(command.arguments.begin(), command.arguments.end(),
                     [](const ArgumentSpec& spec) { return spec.kind == ArgKind::Path || spec.kind == ArgKind::OptionalPath; })) {
      continue;
    }
    SCOPED_TRACE(command.name);
    const auto first = std::find_if(command.arguments.begin(), command.arguments.end(), [](const ArgumentSpec& spec) {
      return spec.kind == ArgKind::Path || spec.kind == ArgKind::OptionalPath;
    });
    const BridgeAnswer answer = send(std::string(command.name), well_formed_arguments(command, nul_path));
    // Every path argument of the call holds the NUL; the refusal names the first in table order,
    // because decoding stops there.
    EXPECT_EQ(answer, (BridgeAnswer{false, platform::json_quote(program_kit::invalid_argument_text(
                                               command.name, first->key, "a path may not hold a NUL character"))}));
  }
  // Keeps the test from passing when the loop has matched no argument at all.
  EXPECT_GT(paths, 0);
  // A workbook path inside an import request is a path too.
  for (const char* name : {"run_audit_import_from_file", "accept_audit_import"}) {
    SCOPED_TRACE(name);
    const PlannerCommand& command = planner_command(name);
    std::string args = well_formed_arguments(command);
    const std::string::size_type at = args.find(R"("path":"")");
    ASSERT_NE(at, std::string::npos) << args;
    // 9 is the length of `\"path\":\"\"`, the empty path in the request's empty form, found just
    // above. The replacement carries its own quotes.
    args.replace(at, 9, "\"path\":" + nul_path);
    const BridgeAnswer answer = send(name, args);
    EXPECT_FALSE(answer.ok);
    // Only the sentence is looked for, since the path lies inside a record and the words around it
    // are not what is tested.
    EXPECT_NE(answer.json.find("a path may not hold a NUL character"), std::string::npos) << answer.json;
  }
}

// After the launch target test: it adopts a client of its own. Arguments of
// the right form always reach the body: the call resolves, or rejects with a
// command error record (never the reader's plain text), and never answers
// that the body is not available: every body is built.
TEST(PlannerDispatch, RunsTheBodyOfEveryCommandGivenWellFormedArguments) {
  // Bodies that show a dialog see it cancelled; bodies that touch files find a scratch user's.
  const platform::testing::TempFolder user;
  // Builds one null for each command: the first stands here and the loop adds the rest, so 57 rows
  // give 57 entries.
  std::string cancelled = "[null";
  for (std::size_t i = 1; i < planner_commands().size(); ++i) cancelled += ",null";
  platform::testing::write_text(user / "dialogs.json", cancelled + "]");
  // These variables have to be set before the first command is sent, and stay set to the end of
  // the test, so that bodies work in the scratch folder and not in the real user's.
  const ScopedVariable dialogs("LEDVIK_DIALOG_SCRIPT", (user / "dialogs.json").string());
  const ScopedVariable profile("USERPROFILE", user.path().string());
  const ScopedVariable local("LOCALAPPDATA", (user / "local").string());
  const ScopedVariable papers("LEDVIK_PAPERS_ROOT", (user / "papers").string());
  for (const auto& command : planner_commands()) {
    SCOPED_TRACE(std::string(command.name));
    const std::string args = well_formed_arguments(command);
    const BridgeAnswer answer = send(std::string(command.name), args);
    EXPECT_NE(answer.json, not_available);
    // These five need no document or file from the caller, so for them a coded refusal would be a
    // failure too.
    if (command.name == "planner_launch_target" || command.name == "generate_audit_selection_seed" ||
        command.name == "adopt_launcher_client" || command.name == "launcher_client_changed" ||
        command.name == "get_audit_method_disclosure") {
      EXPECT_TRUE(answer.ok) << answer.json;
    } else {
      // The start of the text tells the two kinds of refusal apart: a command error record is an
      // object that opens with its code, while the argument reader's refusal is a JSON string and
      // opens with a quote.
      EXPECT_TRUE(answer.ok || answer.json.starts_with("{\"code\":\"")) << answer.json;
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
