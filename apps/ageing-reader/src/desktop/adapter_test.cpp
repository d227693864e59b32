/*
 * Tests the comparison checks, the exchange in process and the built executable. The comparison
 * tests start from a request that passes every check and change a few members, so a refusal can be
 * traced to that change. The exchange tests use a temporary folder for report files and, for the
 * executable, for the request and result that serve as its standard input and output. Exact output
 * lines are compared where the refusal, last-resort and incompatible records matter byte for byte.
 */
#include "desktop/adapter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/process/child_process.hpp"

namespace ledvik::generated {
// Gives the digest that the executable is expected to write as reader_build.
std::string_view ageing_reader_build_digest();  // the generated fingerprint source
}

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Array;
using json::Object;
using json::Value;

// Bad JSON marks the test as failed but does not stop it; the caller goes on with a null value.
Value parse(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << value.error() << "\n" << text;
  return value ? *value : Value();
}

// Returns the error text when the value cannot be written, so a failure message still shows
// something.
std::string dump(const Value& value) {
  auto text = json::to_compact_text(value);
  return text ? *text : text.error();
}

// Answers with a marker text for an absent member, so a test can tell absent from null; the
// adapter's own lookup makes them equal. The marker is static because a reference to it is
// returned.
const Value& at(const Value& value, std::string_view name) {
  static const Value kAbsent("(absent)");
  const Value* found = value.find(name);
  return found == nullptr ? kAbsent : *found;
}

// The changeable counterpart of at(): gives a pointer into the value, or null when the value is no
// object or lacks the name.
Value* member(Value& value, std::string_view name) {
  Object* object = value.as_object();
  if (object == nullptr) return nullptr;
  auto it = object->find(name);
  return it == object->end() ? nullptr : &it->second;
}

// ---- The comparison gate ------------------------------------------------------------

Value reading(std::string as_of, std::string net, std::string total) {
  // One reconciled reading with a single account. The net total and the row total are separate
  // arguments, so a test must keep them in step itself. The date also goes into source_sha256,
  // which gives the current and prior readings different sources.
  return parse(R"({"status": "reconciled", "issues": [], "side": "receivables", "currency": "ZAR",
      "ageing_basis": "due_date", "as_of": ")" + as_of + R"(", "net_total": ")" + net + R"(",
      "source_sha256": "s-)" + as_of + R"(", "analysis_threshold": {"days": 90},
      "records": [{"id": "r1", "sheet": "S", "row": 2, "account_id": "D1", "name": "Acme", "total": ")" + total +
               R"(", "kind": "party_summary", "currency": "ZAR", "account_id_basis": null,
      "age_analysis": {"known_long_positive": "0", "known_long_credit": "0"}}]})");
}

// A request that passes all the checks: 100.5 + 0 = 100.5 for the current bridge, 100 + 0 = 100
// for the prior one, and a prior date a year before the year end. A new check in compare_request
// may need a new member here, or every case fails at that check.
Value compare_base() {
  const Value base = parse(R"({"operation": "compare", "options": {"kind": "debtors", "yearEnd": "2026-02-28",
      "currentScope": {"currency": "ZAR", "normalSign": "1", "confirmed": true, "description": "All debtors",
        "evidence": "TB 8000", "control": "100.5", "reconciling": "0", "explanation": ""},
      "assumptions": {"priorDate": "2025-02-28", "priorCurrency": "ZAR", "priorSign": "1", "sameEntity": true,
        "comparableScope": true, "codeNamespace": true, "priorConfirmed": true, "scopeReason": "Same ledger",
        "priorScope": "All debtors", "priorEvidence": "TB 8000", "priorControl": "100", "priorReconciling": "0",
        "movementThreshold": ""}}})");
  // The parsed base is const, so its fields are copied into an object that can take the two
  // readings.
  Object request;
  if (const Object* fields = base.as_object()) request = *fields;
  request.emplace("current", reading("2026-02-28", "100.5", "100.5"));
  request.emplace("prior", reading("2025-02-28", "100", "100"));
  return Value(std::move(request));
}

// Follows names that must already exist; it cannot add a member. The result refers into the
// request and is meant to be assigned through.
Value& path_in(Value& request, std::initializer_list<std::string_view> path) {
  Value* here = &request;
  for (std::string_view step : path) {
    Value* next = member(*here, step);
    // A fatal assertion needs a function that returns void, so this one only records the failure.
    // The deepest value found is then returned to keep the reference valid, and the caller's
    // assignment lands there.
    EXPECT_NE(next, nullptr) << step;
    if (next == nullptr) return *here;
    here = next;
  }
  return *here;
}

// Needed because path_in steps through object names only and cannot enter the records array.
void set_first_record(Value& request, std::string_view side, std::string_view name, Value value) {
  Array* records = path_in(request, {side, "records"}).as_array();
  Object* first = records == nullptr || records->empty() ? nullptr : records->front().as_object();
  if (first == nullptr) {
    ADD_FAILURE() << "no first record";
    return;
  }
  // Unlike path_in, this can also add a member the record does not have yet.
  first->insert_or_assign(std::string(name), std::move(value));
}

// The numbers in the labels are those of the checks in compare_request. A case must leave all
// earlier checks satisfied, or it is refused with their message instead of its own.
TEST(CompareRequest, TheGateRefusesInItsOrder) {
  struct Case {
    const char* label;
    std::function<void(Value&)> change;
    std::string refusal;  // empty: compared
  };
  // Several malformed amounts share this wording, so these cases prove the refusal but not which
  // amount caused it.
  const std::string cents = "Enter exact amounts in cents for both scope/control bridges";
  const std::vector<Case> cases = {
      {"as confirmed", [](Value&) {}, ""},
      {"a reconciled reading that still lists an issue (1)",
       [](Value& r) { path_in(r, {"current", "issues"}) = Value(Array{Value("x")}); },
       "Both parser sources require reconciliation before comparison"},
      {"the wrong side (2)", [](Value& r) { path_in(r, {"options", "kind"}) = Value("creditors"); },
       "Report sides must match this paper"},
      {"no prior date (3)", [](Value& r) { path_in(r, {"prior", "as_of"}) = Value(nullptr); },
       "Known valid current and prior source dates are required"},
      {"a prior dated on the current year end (4)",
       [](Value& r) {
         // Both dates move together, so the source date still matches the confirmed prior date and
         // only the order of the dates is wrong: 2026-02-28 is not before the year end of
         // 2026-02-28.
         path_in(r, {"prior", "as_of"}) = Value("2026-02-28");
         path_in(r, {"options", "assumptions", "priorDate"}) = Value("2026-02-28");
       },
       "Confirm an earlier prior source date and the current year end"},
      {"a scope currency (5)", [](Value& r) { path_in(r, {"options", "currentScope", "currency"}) = Value("USD"); },
       "Both source and scope currencies must agree; no conversion is inferred"},
      {"a row currency unknown (6)",
       [](Value& r) { set_first_record(r, "prior", "currency", Value("unknown")); },
       "Resolve all row/report currency uncertainty before comparison"},
      {"no scope reason (7)", [](Value& r) { path_in(r, {"options", "assumptions", "scopeReason"}) = Value(" "); },
       "Confirm entity, comparable supplied scope and code namespace with evidence"},
      {"current scope unconfirmed (8)",
       [](Value& r) { path_in(r, {"options", "currentScope", "confirmed"}) = Value("true"); },
       "Confirm current scope with evidence"},
      {"prior scope without evidence (9)",
       [](Value& r) { path_in(r, {"options", "assumptions", "priorEvidence"}) = Value(""); },
       "Confirm prior scope with evidence"},
      {"normalSign the number 1 (10)",
       [](Value& r) { path_in(r, {"options", "currentScope", "normalSign"}) = Value(1); },
       "Confirm both normal balance signs"},
      {"control 100.505", [](Value& r) { path_in(r, {"options", "currentScope", "control"}) = Value("100.505"); },
       cents},
      {"control 1,000.00", [](Value& r) { path_in(r, {"options", "currentScope", "control"}) = Value("1,000.00"); },
       cents},
      {"control +5", [](Value& r) { path_in(r, {"options", "currentScope", "control"}) = Value("+5"); }, cents},
      {"a bridge that does not close (11)",
       [](Value& r) { path_in(r, {"options", "currentScope", "control"}) = Value("100.51"); },
       "Current ageing must bridge exactly to its control"},
      {"unexplained reconciling items (12)",
       [](Value& r) {
         // The net of 100.5 plus 0.5 gives 101, so the bridge closes and only the empty
         // explanation is left to refuse.
         path_in(r, {"options", "currentScope", "control"}) = Value("101");
         path_in(r, {"options", "currentScope", "reconciling"}) = Value("0.5");
       },
       "Explain current reconciling items"},
      {"explained reconciling items",
       [](Value& r) {
         // The same amounts as the case before, now with an explanation, so the request is
         // compared. The pair shows that the explanation alone decides.
         path_in(r, {"options", "currentScope", "control"}) = Value("101");
         path_in(r, {"options", "currentScope", "reconciling"}) = Value("0.5");
         path_in(r, {"options", "currentScope", "explanation"}) = Value("Unallocated receipt");
       },
       ""},
      {"the prior bridge (13)",
       [](Value& r) { path_in(r, {"options", "assumptions", "priorControl"}) = Value("99"); },
       "Prior ageing must bridge exactly to its control"},
      {"a negative threshold (14)",
       [](Value& r) { path_in(r, {"options", "assumptions", "movementThreshold"}) = Value("-1"); },
       "Movement threshold must be nonnegative"},
      {"a threshold as a number",
       [](Value& r) { path_in(r, {"options", "assumptions", "movementThreshold"}) = Value(5); }, cents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each case, so one change cannot leak into the next.
    Value request = compare_base();
    c.change(request);
    auto result = compare_request(request);
    if (c.refusal.empty()) {
      // A fatal assertion leaves the whole test, so the cases after the first one that fails here
      // are not run.
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_EQ(at(*result, "status"), Value("comparison_prepared")) << dump(*result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, c.refusal);
    }
  }
}

TEST(CompareRequest, ThresholdBlankComparesWithoutOneAndZeroFlagsEveryMovement) {
  // Looks at the first account only, which is enough as each reading holds the one account D1. The
  // "(none)" text keeps a missing account apart from an empty flag list.
  const auto flags_of = [](const Value& comparison) {
    const Array* accounts = at(comparison, "accounts").as_array();
    return accounts == nullptr || accounts->empty() ? std::string("(none)") : dump(at(accounts->front(), "flags"));
  };
  Value blank = compare_base();
  auto without = compare_request(blank);
  ASSERT_TRUE(without);
  // The account moves from 100 to 100.5, yet without a threshold there is nothing to measure the
  // 0.5 against.
  EXPECT_EQ(flags_of(*without), "[]");

  Value zero = compare_base();
  // Zero must reach the comparison as a threshold and not be taken for none; the movement of 0.5
  // is then at or above it.
  path_in(zero, {"options", "assumptions", "movementThreshold"}) = Value("0");
  auto flagged = compare_request(zero);
  ASSERT_TRUE(flagged);
  EXPECT_EQ(flags_of(*flagged), R"(["movement_at_or_above_review_threshold"])");

  // No movement at all still meets a threshold of zero.
  set_first_record(zero, "current", "total", Value("100"));
  // The row total, the net total and the control all go to 100. If the control stayed at 100.5,
  // the bridge would no longer close and the request would be refused before any comparison.
  path_in(zero, {"current", "net_total"}) = Value("100");
  path_in(zero, {"options", "currentScope", "control"}) = Value("100");
  auto still = compare_request(zero);
  ASSERT_TRUE(still) << still.error().message;
  const Array* accounts = at(*still, "accounts").as_array();
  ASSERT_TRUE(accounts != nullptr && !accounts->empty());
  // 100 less 100 is 0, and the flag below is still set because the threshold is met by an equal
  // movement.
  EXPECT_EQ(at(accounts->front(), "movement"), Value("0"));
  EXPECT_EQ(flags_of(*still), R"(["movement_at_or_above_review_threshold"])");
}

// ---- The exchange -----------------------------------------------------------------------

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the path is built in a changeable string
    // and kept only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "ageing-desktop-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before the path is handed to a reader.
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The path is quoted as JSON text because a temporary folder may contain characters that need
  // escaping. The empty sheet, date order and reviewed context take the branches of read_request
  // that treat them as not given.
  std::string read_request_for(const std::filesystem::path& path) {
    std::string quoted;
    json::append_quoted_text(quoted, path.string());
    return R"({"path": )" + quoted + R"(, "options": {"sheet": "", "thresholdDays": 90, "dateOrder": "", "reviewed": {}}})";
  }

  struct Run {
    // Stays -1 when the child did not start or did not end in time, which no expected status
    // equals.
    int status = -1;
    std::string output;
  };

  // The executable as the workpapers run it: request.json on standard input,
  // result.json as standard output.
  Run run_reader(const std::string& request) {
    const auto input = write("request.json", request);
    const auto output = folder_ / "result.json";
    // Opened with close-on-exec, so the child gets the files only through the explicit mapping to
    // descriptors 0 and 1 below.
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(in, 0);
    EXPECT_GE(out, 0);
    platform::ChildSpec spec;
    spec.program = LEDVIK_AGEING_READER;
    spec.stdin_mode = platform::ChildStdio::Inherit;
    spec.stdout_mode = platform::ChildStdio::Inherit;
    // Puts the request file on the child's standard input and the result file on its standard
    // output.
    spec.extra_fds = {{0, in}, {1, out}};
    Run run;
    auto child = platform::start_child(spec);
    ::close(in);
    ::close(out);
    EXPECT_TRUE(child) << (child ? "" : child.error());
    // Without a child there is nothing to wait for; the caller sees status -1 and empty output.
    if (!child) return run;
    // The limit keeps a hanging reader from blocking the test run. Both layers of the result must
    // hold a value before the exit status can be read.
    auto status = child->wait_for(std::chrono::seconds(60));
    EXPECT_TRUE(status && *status);
    if (status && *status) run.status = **status;
    // Read only after the wait, so that the child has finished writing, and in binary so that the
    // line break is compared as written.
    std::ifstream result(output, std::ios::binary);
    std::stringstream bytes;
    bytes << result.rdbuf();
    run.output = bytes.str();
    return run;
  }

  std::filesystem::path folder_;
};

TEST_F(Exchange, TheExecutableAnswersOneRequest) {
  // The amounts agree with their totals, 100 + 50 = 150, and the name holds a character outside
  // ASCII as two UTF-8 bytes to test the escaping.
  const auto csv = write("aged.csv",
                         "Age analysis as at 31 March 2026\n"
                         "Customer,Current,30 Days,Total\n"
                         "Kli\xC3\xABnt,100.00,50.00,150.00\n"
                         "Total,100.00,50.00,150.00\n");
  const Run read = run_reader(read_request_for(csv));
  EXPECT_EQ(read.status, 0);
  ASSERT_TRUE(read.output.ends_with("\n"));
  // The first line break is also the last byte, so the answer is exactly one line.
  EXPECT_EQ(read.output.find('\n'), read.output.size() - 1);
  EXPECT_NE(read.output.find(R"("name":"Kli\u00ebnt")"), std::string::npos) << read.output;
  EXPECT_TRUE(std::all_of(read.output.begin(), read.output.end(), [](char c) { return (c & 0x80) == 0; }));
  const Value reading = parse(read.output);
  EXPECT_TRUE(at(reading, "review_reasons").is_array());
  EXPECT_TRUE(at(reading, "warning_reasons").is_array());
  const std::string build(generated::ageing_reader_build_digest());
  // Checks the form of the digest before comparing it, since an empty or malformed digest could
  // otherwise match an equally bad reader_build.
  EXPECT_EQ(build.size(), 64u);
  EXPECT_EQ(build.find_first_not_of("0123456789abcdef"), std::string::npos) << build;
  EXPECT_EQ(at(reading, "reader_build"), Value(build));

  // A file with no recognisable ageing is still answered with status 0: needing review is a
  // verdict on the file, not a refused request.
  const Run review = run_reader(read_request_for(write("odd.csv", "hello,world\n1,2\n")));
  EXPECT_EQ(review.status, 0);
  const Value stopped = parse(review.output);
  EXPECT_EQ(at(stopped, "status"), Value("review_required"));
  EXPECT_EQ(at(stopped, "records"), Value(Array{}));
  const Array* reasons = at(stopped, "review_reasons").as_array();
  ASSERT_TRUE(reasons != nullptr && reasons->size() == 1) << review.output;
  EXPECT_EQ(at(reasons->front(), "code"), Value("FILE_NOT_READABLE"));

  // An unsupported operation is a refusal: status 2, a message and the build. The expected members
  // stand in name order, not in the order refusal_record adds them.
  const Run unknown = run_reader(R"({"operation": "print"})");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.output,
            R"({"error":"Unsupported desktop reader operation","reader_build":")" + build +
                R"(","status":"review_required"})"
                "\n");

  // The strict parser rejects a repeated name, so neither operation is chosen. The answer is the
  // last-resort record, which carries no build.
  const Run broken = run_reader(R"({"operation": "compare", "operation": "read"})");
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.output,
            R"({"issues":[{"code":"FILE_NOT_READABLE","message":"Reader failed. Check its runtime and source format."}],)"
            R"("records":[],"status":"review_required","warnings":[]})"
            "\n");
}

TEST_F(Exchange, InProcessWithABuildAndForcedVersions) {
  const auto csv = write("aged.csv", "hello,world\n");
  ExchangeOptions options;
  // A made-up build of the right length shows that the adapter writes what it was given and does
  // not look up the digest itself.
  options.build_fingerprint = std::string(64, 'a');
  const ExchangeOutcome read = exchange(read_request_for(csv), options);
  EXPECT_EQ(read.exit_status, 0);
  EXPECT_EQ(at(parse(read.output), "reader_build"), Value(std::string(64, 'a')));

  // A number is neither an absent operation nor a known name, so it is refused; the request was
  // valid JSON, so the build is still written.
  const ExchangeOutcome refused = exchange(R"({"operation": 7})", options);
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(at(parse(refused.output), "reader_build"), Value(std::string(64, 'a')));

  // Empty input is no JSON value, so the last-resort record is written without reader_build even
  // though the options hold one. The marker text from at() proves that the member is absent and
  // not null.
  const ExchangeOutcome unreadable = exchange("", options);
  EXPECT_EQ(unreadable.exit_status, 2);
  EXPECT_EQ(at(parse(unreadable.output), "reader_build"), Value("(absent)"));

  struct Versions {
    const char* label;
    std::function<void(DependencyVersions&)> change;
  };
  const Versions forced[] = {
      {"a newer runtime expected", [](DependencyVersions& v) { v.runtime = "99.0"; }},
      {"another libzip", [](DependencyVersions& v) { v.libzip = "0.0.1"; }},
      {"another expat", [](DependencyVersions& v) { v.expat = v.expat + ".1"; }},
  };
  for (const Versions& f : forced) {
    SCOPED_TRACE(f.label);
    ExchangeOptions mismatched = options;
    // Only the expected side is changed, on a fresh copy of the options, while the running side
    // keeps the real versions. Each case therefore differs in a single version, which must be
    // enough to stop the read.
    f.change(mismatched.expected);
    const ExchangeOutcome outcome = exchange(read_request_for(csv), mismatched);
    // The incompatible reading counts as a result, so the status is 0 and the build is added. The
    // same issue appears under both issues and review_reasons.
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.output,
              R"({"issues":[{"code":"FILE_NOT_READABLE","message":"The packaged ageing reader has incompatible )"
              R"(dependencies. Rebuild or reinstall the toolkit; no reading was accepted."}],"reader_build":")" +
                  std::string(64, 'a') +
                  R"(","records":[],"review_reasons":[{"code":"FILE_NOT_READABLE","message":"The packaged ageing )"
                  R"(reader has incompatible dependencies. Rebuild or reinstall the toolkit; no reading was )"
                  R"(accepted."}],"status":"review_required","warnings":[]})"
                  "\n");
  }
  // The versions compiled in and those found at run time must agree in the test build itself;
  // otherwise the reads above would have stopped at the version check.
  EXPECT_TRUE(dependencies_compatible(built_versions(), running_versions()));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
