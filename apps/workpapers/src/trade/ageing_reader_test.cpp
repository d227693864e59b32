// Running the age-analysis reader: the exchange with small stand-in readers
// written here, the build fingerprint against the repository, and the two
// commands through the real dispatcher running the real reader.
#include "trade/ageing_reader.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "trade/ageing_import.hpp"
#include "trade/held_sources.hpp"
#include "trade/trade_store.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using program_kit::test_support::Answer;

// The value is taken unchecked, so this suits only texts expected to be JSON. Where an answer may
// be something else, read it as `refusal` does.
json::Value parse(std::string_view text) { return json::read_strict_json_value(text).value(); }
// Quotes and escapes a text, so that paths and names can be spliced into the JSON the tests build
// by hand.
std::string json_text(std::string_view text) { return json::to_compact_text(json::Value(std::string(text))).value(); }
std::string compact(const json::Value& v) { return json::to_compact_text(v).value(); }
// The member, or null (and a failure) when it is missing.
const json::Value& at(const json::Value& v, std::string_view key) {
  // Static because a reference to it is returned. The failure is not fatal, so the test goes on
  // and its later comparisons report as well.
  static const json::Value missing;
  const json::Value* found = v.find(key);
  if (found == nullptr) ADD_FAILURE() << "no " << key;
  return found != nullptr ? *found : missing;
}

// Making the parents lets `stand_in` be given a folder that does not exist yet. Truncating an
// existing file keeps its permission bits, which the reader-locating test relies on when it
// rewrites a script.
void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
// The last, short block makes `read` fail but still counts in `gcount`. For 70,000 bytes the first
// pass takes 65,536, the second fails with 4,464 that are still appended, and the third gets 0 and
// ends the loop.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  return bytes;
}
std::string sha(std::string_view bytes) { return core::source_sha256_hex(bytes).value(); }
std::string base64(std::string_view bytes) {
  return platform::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
std::string fp() { return std::string(ageing_reader_fingerprint()); }

// A stand-in reader: a shell script named as the reader in `folder`.
fs::path stand_in(const fs::path& folder, const std::string& body) {
  const fs::path path = folder / ageing_reader_file_name;
  write_file(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}
// The script drains its input before it answers. The JSON goes through `%s`, so a percent sign in
// it is printed and not taken as a format.
std::string prints(const std::string& json, int status = 0) {
  return "cat > /dev/null\nprintf '%s' '" + json + "'\nexit " + std::to_string(status);  // no ' in the texts
}
// A small reading that `import_ageing` accepts: both lists are present and the status is not an
// error. The build is a parameter so that a case can give a wrong one.
std::string reading_json(const std::string& build) {
  return R"({"issues":[],"reader_build":)" + json_text(build) + R"(,"records":[],"status":"reconciled"})";
}

// The system's temporary folder for the runs, to see that each run's own folder goes.
class ReaderRuns : public ::testing::Test {
 protected:
  // Members are made in declaration order, so `temp_` and `papers_` must stand above the variables
  // that take their paths.
  TempFolder temp_;
  TempFolder programs_;
  TempFolder files_;  // the user's files
  TempFolder papers_;
  // The system's temporary folder is looked up through TMPDIR, so each run's private folder lands
  // in `temp_`, where nothing else is put.
  ScopedVariable tmpdir_{"TMPDIR", temp_.path().string()};
  // A debtors window with its papers root.
  ScopedVariable kind_{"LEDVIK_STATEMENT_KIND", "debtors"};
  ScopedVariable root_{"LEDVIK_PAPERS_ROOT", papers_.path().string()};
  // Gathers the names of what is left, so that a failure says which entries stayed behind and not
  // only that some did.
  [[nodiscard]] bool temp_is_empty() const {
    std::string left;
    for (const auto& entry : fs::directory_iterator(temp_.path())) left += entry.path().filename().string() + " ";
    EXPECT_EQ(left, "");
    return left.empty();
  }
};

// Aborts where there is no object, since a reference must be returned and there would be nothing
// to refer to.
json::Object& members(json::Value& v) {
  json::Object* object = v.as_object();
  if (object == nullptr) std::abort();
  return *object;
}

// ---- The exchange -------------------------------------------------------------------

TEST_F(ReaderRuns, OutcomesOfStandInReaders) {
  // The fingerprint is compared exactly, so the same digits in capitals must count as another
  // build.
  std::string upper = fp();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string mismatch(reader_build_mismatch_message);
  // The exit statuses 2 and 3 show that only the output decides: a valid result is accepted with
  // status 3, and a refusal is told from its `error` text. The oversized result is 52,428,801 zero
  // bytes, one past the limit of 52,428,800, and is refused for its size before it is parsed. The
  // script that exits at once never reads its request, which does no harm because its input is a
  // file and not a pipe.
  struct Case {
    const char* what;
    std::string body;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {"exits at once, result empty", "exit 0", std::string(reader_invalid_output_message)},
      {"valid result, exit status 3", prints(reading_json(fp()), 3), ""},
      {"build in other letter case", prints(reading_json(upper)), mismatch},
      {"no build", prints(R"({"issues":[],"records":[],"status":"reconciled"})"), mismatch},
      {"build not a text", prints(R"({"issues":[],"reader_build":1,"records":[]})"), mismatch},
      {"not an object", prints(R"(["x"])"), mismatch},
      {"other build's refusal", prints(R"({"error":"Its own words","reader_build":"x","status":"review_required"})", 2),
       mismatch},
      {"this build's refusal", prints(R"({"error":"Its own words","reader_build":")" + fp() + R"("})", 2),
       "Its own words"},
      {"result over 50 MiB", "head -c 52428801 /dev/zero", "File is too large."},
      {"not JSON", prints("{\"reader_build\":"), std::string(reader_invalid_output_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path reader = stand_in(programs_.path(), c.body);
    auto result = run_ageing_reader(parse(R"({"path":"/nowhere.csv"})"), reader);
    if (c.refusal.empty()) {
      ASSERT_TRUE(result) << result.error();
      // Both sides go through the same reader and writer, so spacing cannot make them differ.
      EXPECT_EQ(compact(*result), compact(parse(reading_json(fp()))));
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.refusal);
    }
    // Checked for each case, refused or accepted, as the private folder must go on both ways out.
    EXPECT_TRUE(temp_is_empty());
  }
}

TEST_F(ReaderRuns, AReaderThatNeverExitsIsEndedAndTimedOut) {
  const fs::path pid_file = programs_.path() / "pid";
  // `exec` turns the shell into `sleep` under the same process id. The id in the file is therefore
  // the one that gets killed, and no sleeping grandchild outlives the script.
  const fs::path reader = stand_in(programs_.path(), "echo $$ > " + pid_file.string() + "\nexec sleep 30");
  ReaderRunLimits limits;
  limits.time_limit = 300ms;
  const auto started = std::chrono::steady_clock::now();
  auto result = run_ageing_reader(parse("{}"), reader, limits);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), reader_timed_out_message);
  // Well under the 30 seconds of the sleep, so a run that merely waited for the child to end by
  // itself would fail here, while a slow machine still has room beyond the 300 ms limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // `stoi` stops at the newline that `echo` wrote after the number.
  const int pid = std::stoi(read_whole(pid_file));
  // Signal 0 delivers nothing and only asks whether the process exists. A killed child that nobody
  // has waited for still exists as a zombie and would answer 0, so ESRCH shows that the run reaped
  // it too.
  EXPECT_EQ(::kill(pid, 0), -1);  // ended and reaped
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(ReaderRuns, TheChildGetsTheRequestButNotTheLoaderVariables) {
  ScopedVariable preload("LD_PRELOAD", "/nonexistent/libledvik-test.so");
  ScopedVariable library_path("LD_LIBRARY_PATH", "/nonexistent");
  // The control: an ordinary variable must still reach the child, which shows that the environment
  // is passed on with only the loader's two names taken out.
  ScopedVariable kept("LEDVIK_READER_TEST_KEPT", "kept");
  // The script reports on itself in its JSON answer. `$$` stays the id of the main shell inside
  // `$(...)`, so the links read are those of the script's own input and output; `/proc/self` would
  // show the pipe of the substitution instead. `${LD_PRELOAD-absent}` gives `absent` only when the
  // variable is unset, so one that was merely emptied would be noticed.
  const fs::path reader = stand_in(
      programs_.path(),
      "request=$(cat)\nin=$(readlink /proc/$$/fd/0)\nout=$(readlink /proc/$$/fd/1)\n"
      "folder=\"$(stat -c %a \"$(dirname \"$in\")\") $(basename \"$in\") $(basename \"$out\")\"\n"
      "printf '{\"reader_build\":\"%s\",\"env\":\"%s|%s|%s\",\"folder\":\"%s\",\"request\":%s}' " + fp() +
          " \"${LD_PRELOAD-absent}\" \"${LD_LIBRARY_PATH-absent}\" \"$LEDVIK_READER_TEST_KEPT\" \"$folder\" \"$request\"");
  auto result = run_ageing_reader(parse(R"({"path":"/a b.csv"})"), reader);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(compact(at(*result, "env")), json_text("absent|absent|kept"));
  // The script put its input into the answer unquoted, so the request comes back as a JSON object
  // and can be compared whole, with the space in its path intact.
  EXPECT_EQ(compact(at(*result, "request")), R"({"path":"/a b.csv"})");
  // The mode of the private folder, then the names of the files behind standard input and standard
  // output.
  EXPECT_EQ(compact(at(*result, "folder")), json_text("700 request.json result.json"));
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(ReaderRuns, RequestSizeIsCheckedBeforeAnyFolderIsMade) {
  const fs::path reader = stand_in(programs_.path(), prints(reading_json(fp())));
  ReaderRunLimits limits;
  // The bound is inclusive and counts the compact text: two letters in the path make 13 bytes and
  // run, three make 14 and are refused.
  limits.request_bytes = 13;  // {"path":"ab"} is exactly 13 bytes
  EXPECT_TRUE(run_ageing_reader(parse(R"({"path":"ab"})"), reader, limits));
  auto over = run_ageing_reader(parse(R"({"path":"abc"})"), reader, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Comparison request is too large.");
  EXPECT_TRUE(temp_is_empty());
}

// The steps build on each other: first no reader anywhere, then one in `release` only, then one in
// both places, and last the one in `debug` removed again.
TEST_F(ReaderRuns, LocatingTheReader) {
  const fs::path base = programs_.path();
  fs::create_directories(base / "debug");
  fs::create_directories(base / "other");
  auto missing = locate_ageing_reader(base / "debug");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "The packaged ageing reader is missing. Reinstall the toolkit or rebuild it with cmake --build build "
            "--target ledvik_ageing_reader. No reading was accepted.");
  // `stand_in` makes the `release` folder as it writes, so from here on the sibling of `debug`
  // holds a reader.
  const fs::path release = stand_in(base / "release", "exit 0");
  EXPECT_EQ(locate_ageing_reader(base / "debug").value(), release);
  EXPECT_FALSE(locate_ageing_reader(base / "other"));  // only a folder named debug looks beside itself
  const fs::path own = stand_in(base / "debug", "exit 0");
  // Both places now have a reader, and the one beside the program comes first.
  EXPECT_EQ(locate_ageing_reader(base / "debug").value(), own);
  // The stand-in in `release` runs too.
  fs::remove(own);
  // Only the contents are replaced. The file keeps the execute permission that `stand_in` gave it,
  // without which it could not be started.
  write_file(release, "#!/bin/sh\ncat > /dev/null\nprintf '%s' '" + reading_json(fp()) + "'\n");
  EXPECT_TRUE(run_ageing_reader(parse("{}"), locate_ageing_reader(base / "debug").value()));
}

// ---- The fingerprint --------------------------------------------------------------

std::string fingerprint_tool(const fs::path& src) {
  platform::ChildSpec spec;
  spec.program = LEDVIK_READER_FINGERPRINT_TOOL;
  spec.args = {src.string()};
  spec.stdout_mode = platform::ChildStdio::Pipe;
  auto child = platform::start_child(spec);
  EXPECT_TRUE(child);
  // EXPECT_TRUE does not end the function, so this return is what keeps the lines below from using
  // a child that never started.
  if (!child) return "";
  // The output is read to its end before the wait. The other way round, a child with more output
  // than the pipe holds would block on writing while this side waited for it to exit.
  auto out = platform::read_until_end(child->stdout_fd(), 1000).value_or("");
  EXPECT_EQ(child->wait_for(std::nullopt).value(), std::optional<int>(0));
  // The trailing newline goes, so that the text can be compared directly with a digest.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Two halves: the tool's rule over a small made-up tree with a pinned digest, then the same tool
// over the real reader sources against the digest built into this program. If the rule is changed
// on purpose, the pinned digest has to change with it.
TEST(ReaderFingerprint, TheRuleOverModuleFoldersAndTheRepository) {
  TempFolder src;
  for (const char* module :
       {"package", "api", "cells", "comparison", "desktop", "engine", "formulas", "reporting", "textexport"}) {
    // Each module folder gets one file holding the folder's own name, so the contents differ from
    // module to module.
    write_file(src.path() / module / "m.hpp", std::string(module) + "\n");
  }
  EXPECT_EQ(fingerprint_tool(src.path()), "dbe95f735026f6a6ecb3c6150279554bf6d2c10e3d8518755e3ee3fb0900dfe7");
  // A single letter changes case in one module and the file keeps its length, which must be enough
  // to give another digest.
  write_file(src.path() / "cells" / "m.hpp", "cellS\n");
  EXPECT_NE(fingerprint_tool(src.path()), "dbe95f735026f6a6ecb3c6150279554bf6d2c10e3d8518755e3ee3fb0900dfe7");

  // Fails when the reader's sources have changed since the digest in this program was generated.
  EXPECT_EQ(fingerprint_tool(LEDVIK_READER_SOURCES), ageing_reader_fingerprint());
  EXPECT_EQ(ageing_reader_fingerprint().size(), 64u);
}

// ---- The commands through the dispatcher --------------------------------------------

Answer call(const std::string& name, const std::string& args) {
  return program_kit::test_support::call_and_wait(dispatch_command, name, args);
}
// Returns the sentence inside a JSON text answer. Anything else comes back as raw JSON, so the
// caller's comparison fails and shows what was really answered; the printed part is cut at 300
// characters because a successful answer can be large.
std::string refusal(const Answer& answer) {
  EXPECT_TRUE(answer.handled);
  EXPECT_FALSE(answer.ok) << answer.json.substr(0, 300);
  auto value = json::read_strict_json_value(answer.json);
  return value && value->is_text() ? *value->as_text() : answer.json;
}
// `dateOrder` is left out on purpose: the import test expects it back as null among the options of
// the source.
std::string options_json(int threshold = 90) {
  return R"({"sheet":"","thresholdDays":)" + std::to_string(threshold) + R"(,"reviewed":{}})";
}
// The paper the commands here import and compare for.
const HeldPaper acme{"debtors", "Acme Trading", "2026-02-28"};
// The same paper as `acme`, written as JSON members. The two must agree, because held sources are
// looked up by paper. It ends in a comma so that further members can follow directly.
constexpr std::string_view acme_args = R"("kind":"debtors","client":"Acme Trading","year":"2026-02-28",)";

std::string import_args(const fs::path& path, int threshold = 90) {
  return "{" + std::string(acme_args) + R"("path":)" + json_text(path.string()) + R"(,"options":)" + options_json(threshold) + "}";
}

// The figures add up both ways, 100.00 + 50.00 = 150.00 in the row and again in the total line.
// The import test expects one record from it, so the total line must not become a second one.
constexpr std::string_view aged_csv =
    "Age analysis as at 31 March 2026\n"
    "Customer,Current,30 Days,Total\n"
    "Acme,100.00,50.00,150.00\n"
    "Total,100.00,50.00,150.00\n";

TEST_F(ReaderRuns, ImportThroughTheDispatcherWithTheRealReader) {
  write_file(files_.path() / "aged.csv", aged_csv);
  const Answer read = call("trade_import_ageing", import_args(files_.path() / "aged.csv"));
  ASSERT_TRUE(read.ok) << read.json;
  const json::Value reply = parse(read.json);
  const std::string digest = sha(aged_csv);
  EXPECT_EQ(compact(at(reply, "sha256")), json_text(digest));
  // The digest is stated twice, once for the source and once in the reader's own report. Equal
  // values show that the reader saw the very bytes that were retained.
  EXPECT_EQ(compact(at(at(reply, "report"), "source_sha256")), json_text(digest));
  EXPECT_EQ(compact(at(at(reply, "report"), "reader_build")), json_text(fp()));
  EXPECT_EQ(compact(at(reply, "name")), json_text("aged.csv"));
  // The options come back with `dateOrder` filled in as null, although the call did not send it.
  EXPECT_EQ(compact(at(reply, "options")), R"({"dateOrder":null,"reviewed":{},"sheet":"","thresholdDays":90})");
  // The program holds the source: the reply has its marker at `bytes` and
  // the records in columns; the held source has the file's bytes as base64.
  const std::string* marker = at(reply, "bytes").as_text();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->starts_with(held_marker_prefix));
  EXPECT_TRUE(read.runs.empty());
  // The marker alone does not find the source: the paper has to be given with it, as the
  // comparison test shows with a second client.
  const Result<json::Value> held = held_source(acme, *marker);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(compact(at(*held, "bytes")), json_text(base64(aged_csv)));
  const json::Value& records = at(at(*held, "report"), "records");
  ASSERT_TRUE(records.is_array());
  // Fatal on purpose, as the expected columns below are worked out from this list with a count of
  // 1.
  ASSERT_EQ(records.as_array()->size(), 1u);
  EXPECT_EQ(compact(at(at(reply, "report"), "records")),
            R"({"column":)" + compact(column_of(*records.as_array())) + R"(,"count":1})");
  // Apart from the bytes and the report, which the page gets in another form, the held source and
  // the reply must say the same.
  for (const char* same : {"name", "options", "sha256"}) EXPECT_EQ(at(*held, same), at(reply, same)) << same;

  // Not a workbook at all, under an upper-case extension: read from the copy
  // as source.xlsx, a reading that needs review, and still an import.
  write_file(files_.path() / "Debtors.XLSX", aged_csv);
  const Answer odd = call("trade_import_ageing", import_args(files_.path() / "Debtors.XLSX"));
  ASSERT_TRUE(odd.ok) << odd.json;
  const json::Value review = parse(odd.json);
  EXPECT_EQ(compact(at(review, "name")), json_text("Debtors.XLSX"));
  EXPECT_EQ(compact(at(at(review, "report"), "status")), json_text("review_required"));
  // The reader only met the copy's name, so the name of the user's file must not turn up anywhere
  // in the report. It lives in the source's `name` alone.
  EXPECT_EQ(compact(at(review, "report")).find("Debtors"), std::string::npos);

  // What the reader was asked to read: the private copy, named by the lowered extension.
  const fs::path request_copy = programs_.path() / "request.copy";
  // The request is saved outside the private folder, which is gone by the time the import returns.
  // `import_ageing` is called directly here so that `programs_` can stand as the program's folder.
  stand_in(programs_.path(), "cat > " + request_copy.string() + "\nprintf '%s' '" + reading_json(fp()) + "'");
  auto copied = import_ageing(programs_.path(), (files_.path() / "Debtors.XLSX").string(), parse(options_json()));
  ASSERT_TRUE(copied) << copied.error();
  const json::Value request = parse(read_whole(request_copy));
  const std::string* asked = at(request, "path").as_text();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(fs::path(*asked).filename(), "source.xlsx");
  // The copy lies exactly one folder below the temporary folder, as in
  // `<temp>/<private>/source.xlsx`.
  EXPECT_EQ(fs::path(*asked).parent_path().parent_path(), temp_.path());
  EXPECT_EQ(compact(at(*copied, "name")), json_text("Debtors.XLSX"));

  // The file named in the calls below does not exist, which shows the order of the checks. With 0
  // and 36501 the threshold is refused before the file is tried; 36500 is the highest value
  // allowed, so that call gets as far as opening the file.
  const std::string threshold = "Enter a long-outstanding threshold between 1 and 36500 days.";
  EXPECT_EQ(refusal(call("trade_import_ageing", import_args(files_.path() / "absent.csv", 0))), threshold);
  EXPECT_EQ(refusal(call("trade_import_ageing", import_args(files_.path() / "absent.csv", 36501))), threshold);
  EXPECT_EQ(refusal(call("trade_import_ageing", import_args(files_.path() / "absent.csv", 36500))),
            "The file could not be opened.");
  EXPECT_TRUE(temp_is_empty());
}

// Each case has a valid file and valid options, so the paper's kind, client or year end is the
// only ground for refusal. The same paper is then sent to `trade_save`, so the two commands cannot
// drift apart in what they accept or how they say no.
TEST_F(ReaderRuns, AnImportIsRefusedForAPaperTheWindowCouldNotSave) {
  write_file(files_.path() / "aged.csv", aged_csv);
  const std::string file = json_text((files_.path() / "aged.csv").string());
  const std::string paper = R"({"schema":"ledvik.tradePaper.v2"})";
  // Taken as a baseline and not assumed to be zero, because sources held by earlier tests in the
  // same process may still be there.
  const std::size_t held_before = held_totals().sources;
  struct Case {
    const char* what;
    std::string kind, client, year;
    std::string_view message;
  };
  // The length is given because a literal read as a C string would stop at the NUL and leave just
  // "a".
  const std::string nul("a\0b", 3);
  // The euro sign takes three bytes in UTF-8, so 86 of them make 258 bytes. This name is refused
  // for its length in bytes, with a different sentence from the one for 5,000 plain characters.
  std::string euros;
  for (int i = 0; i < 86; ++i) euros += "\xE2\x82\xAC";
  const Case cases[] = {
      {"the other trade kind", "creditors", "Acme Trading", "2026-02-28", other_paper_kind_message},
      {"an unknown kind", "x", "Acme Trading", "2026-02-28", unsupported_trade_kind_message},
      {"a kind that is a path", "../", "Acme Trading", "2026-02-28", unsupported_trade_kind_message},
      {"an empty kind", "", "Acme Trading", "2026-02-28", unsupported_trade_kind_message},
      {"a kind with a NUL", "debtors" + std::string(1, '\0'), "Acme Trading", "2026-02-28", unsupported_trade_kind_message},
      {"a client that climbs out", "debtors", "../", "2026-02-28", papers::unsafe_engagement_name_message},
      {"a client that is an absolute path", "debtors", "/etc/passwd", "2026-02-28", papers::unsafe_engagement_name_message},
      {"a client with a NUL", "debtors", nul, "2026-02-28", papers::unsafe_engagement_name_message},
      {"a client of 5,000 characters", "debtors", std::string(5000, 'c'), "2026-02-28", client_name_too_long_message},
      {"a client of 86 characters and 258 bytes", "debtors", euros, "2026-02-28",
       papers::engagement_name_too_long_message},
      {"an empty client", "debtors", "", "2026-02-28", client_name_message},
      {"a year end of no day", "debtors", "Acme Trading", "2025-13-45", year_end_message},
      {"a year end that is a path", "debtors", "Acme Trading", "../", year_end_message},
      {"an empty year end", "debtors", "Acme Trading", "", year_end_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `json_text` escapes the NUL and leaves the slashes and dots meaningful, so the odd names
    // reach the command as they are and not as broken JSON.
    const std::string who = R"("kind":)" + json_text(c.kind) + R"(,"client":)" + json_text(c.client) +
                            R"(,"year":)" + json_text(c.year);
    const std::string message = refusal(call("trade_import_ageing", "{" + who + R"(,"path":)" + file +
                                                                         R"(,"options":)" + options_json() + "}"));
    EXPECT_EQ(message, c.message);
    // The same words a save of that paper gets.
    EXPECT_EQ(refusal(call("trade_save", "{" + who + R"(,"paper":)" + paper + R"(,"token":null})")), message);
  }
  // No refused import may leave a source held, and no refused import or save may have made
  // anything under the papers root.
  EXPECT_EQ(held_totals().sources, held_before);
  EXPECT_TRUE(fs::is_empty(papers_.path()));
}

TEST_F(ReaderRuns, ImportRefusalsInTheirOrder) {
  write_file(files_.path() / "aged.csv", aged_csv);
  write_file(files_.path() / "report.pdf", "%PDF-1.4");
  write_file(files_.path() / "aged", aged_csv);
  const fs::path started = programs_.path() / "started";
  // Calls `import_ageing` directly with `programs_` as the program's folder, so a case picks its
  // reader by writing a script there. Every import in this test goes through it.
  const auto import = [&](const fs::path& path, int threshold = 90) {
    return import_ageing(programs_.path(), path.string(), parse(options_json(threshold)));
  };
  // No reader: its message before the threshold's.
  EXPECT_EQ(import(files_.path() / "aged.csv", 0).error(), reader_missing_message);

  // The script leaves a file behind as its first act, so the absence of that file shows that no
  // reader was started.
  const std::string body = "touch " + started.string() + "\n";
  stand_in(programs_.path(), body + prints(reading_json(fp())));
  const std::string unsupported_type =
      "Use XLSX, XLS, CSV, TSV, delimited TXT or ruled TXT/PRN. PDF and unruled print reports are not supported.";
  EXPECT_EQ(import(files_.path() / "report.pdf").error(), unsupported_type);
  // The contents are the same good CSV, but the name has no extension. The type is judged by the
  // name before any reader runs.
  EXPECT_EQ(import(files_.path() / "aged").error(), unsupported_type);
  EXPECT_FALSE(fs::exists(started));

  // Each answer carries the right fingerprint and no `error`, so `run_ageing_reader` accepts it.
  // The refusal must come from the import's own look at the status, the records and the issues,
  // and each case spoils just one of them.
  struct Answered {
    const char* what;
    std::string json;
  } answers[] = {
      {"status error", R"({"issues":[],"reader_build":")" + fp() + R"(","records":[],"status":"error"})"},
      {"no records", R"({"issues":[],"reader_build":")" + fp() + R"(","status":"reconciled"})"},
      {"records not a list", R"({"issues":[],"reader_build":")" + fp() + R"(","records":{},"status":"reconciled"})"},
      {"no issues", R"({"reader_build":")" + fp() + R"(","records":[],"status":"reconciled"})"},
  };
  for (const Answered& a : answers) {
    SCOPED_TRACE(a.what);
    stand_in(programs_.path(), prints(a.json));
    EXPECT_EQ(import(files_.path() / "aged.csv").error(), unsupported_reader_response_message);
  }

  // The 50 MiB read limit, at and one past it.
  stand_in(programs_.path(), prints(reading_json(fp())));
  const fs::path big = files_.path() / "big.csv";
  write_file(big, std::string(52'428'800, '7'));
  auto at_limit = import(big);
  ASSERT_TRUE(at_limit) << at_limit.error();
  // The whole file must come through at the limit, so both the bytes and the digest are worked out
  // again from scratch.
  EXPECT_EQ(at(*at_limit, "bytes"), json::Value(base64(std::string(52'428'800, '7'))));
  EXPECT_EQ(at(*at_limit, "sha256"), json::Value(sha(std::string(52'428'800, '7'))));
  write_file(big, std::string(52'428'801, '7'));
  // One byte more is refused.
  EXPECT_EQ(import(big).error(), "File is too large.");
  EXPECT_TRUE(temp_is_empty());
}

// ---- The comparison -----------------------------------------------------------------

// A retained reading of `bytes` whose report the real reader's gate accepts.
json::Value retained(std::string_view bytes, std::string_view as_of, std::string_view side, std::string_view total,
                     std::string_view digest_of = {}) {
  // Builds by hand what an import would have retained. One `total` serves as the report's net
  // total and as its only record's total, so the two agree by construction. The report has no
  // `source_sha256`.
  json::Object reading;
  reading.emplace("name", json::Value("aged.csv"));
  // `digest_of` makes a damaged source: the digest is then taken from other bytes than those
  // retained. Left empty, the digest fits.
  reading.emplace("sha256", json::Value(sha(digest_of.empty() ? bytes : digest_of)));
  reading.emplace("bytes", json::Value(base64(bytes)));
  reading.emplace("options", parse(options_json()));
  reading.emplace("report", parse(R"({"status":"reconciled","issues":[],"side":")" + std::string(side) +
                                  R"(","currency":"ZAR","ageing_basis":"due_date","as_of":")" + std::string(as_of) +
                                  R"(","net_total":")" + std::string(total) +
                                  R"(","analysis_threshold":{"days":90},"records":[{"id":"r1","sheet":"S","row":2,)"
                                  R"("account_id":"D1","name":"Acme","total":")" + std::string(total) +
                                  R"(","kind":"party_summary","currency":"ZAR","account_id_basis":null,)"
                                  R"("age_analysis":{"known_long_positive":"0","known_long_credit":"0"}}]})"));
  return json::Value(std::move(reading));
}

// The figures go with the sources the tests build: the control 100.5 is the current total and the
// prior control 100 is the prior total, both with nothing to reconcile. The dates match the two
// `as_of` days in the same way.
constexpr std::string_view compare_options = R"({"kind":"debtors","yearEnd":"2026-02-28",
    "currentScope":{"currency":"ZAR","normalSign":"1","confirmed":true,"description":"All debtors",
      "evidence":"TB 8000","control":"100.5","reconciling":"0","explanation":""},
    "assumptions":{"priorDate":"2025-02-28","priorCurrency":"ZAR","priorSign":"1","sameEntity":true,
      "comparableScope":true,"codeNamespace":true,"priorConfirmed":true,"scopeReason":"Same ledger",
      "priorScope":"All debtors","priorEvidence":"TB 8000","priorControl":"100","priorReconciling":"0",
      "movementThreshold":""}})";

// The page's call: each reading as the marker of the source this program holds.
std::string marker_of(const json::Value& reading) {
  // Besides giving the marker, this puts the reading among the sources held for `acme`, which is
  // what allows the comparison to find it. Only `bytes` is sent on, since the marker stands for
  // all the rest.
  const json::Value shown = held_source_for_page(acme, reading).value();
  return compact(json::Value(json::Object{{"bytes", at(shown, "bytes")}}));
}
Answer compare_call(const std::string& current, const std::string& prior, std::string_view currency = "ZAR") {
  // `current` and `prior` are spliced in as they stand, so a case can pass a marker object or a
  // whole reading.
  const std::string args = "{" + std::string(acme_args) + R"("current":)" + current + R"(,"prior":)" + prior + R"(,"options":)" +
                           std::string(compare_options) + R"(,"currency":)" + json_text(currency) + "}";
  return call("trade_compare", args);
}

// One comparison that succeeds, then refusals that each change a single thing about one of the two
// sources while the other stays good.
TEST_F(ReaderRuns, CompareThroughTheDispatcherWithTheRealReader) {
  const json::Value current = retained("this year", "2026-02-28", "receivables", "100.5");
  const json::Value prior = retained("last year", "2025-02-28", "receivables", "100");
  // The reports carry no source_sha256: the request sets each from its reading.
  const Answer compared = compare_call(marker_of(current), marker_of(prior));
  ASSERT_TRUE(compared.ok) << compared.json;
  const json::Value comparison = parse(compared.json);
  EXPECT_EQ(compact(at(comparison, "schema_version")), "1");
  // The answer must name each source in its own place, the current one by the digest of "this
  // year" and the prior one by that of "last year".
  EXPECT_EQ(compact(at(comparison, "current_source_sha256")), json_text(sha("this year")));
  EXPECT_EQ(compact(at(comparison, "prior_source_sha256")), json_text(sha("last year")));

  // The prior reading is of payables, while the paper and the current reading are of debtors.
  EXPECT_EQ(refusal(compare_call(marker_of(current),
                                 marker_of(retained("last year", "2025-02-28", "payables", "100")))),
            "Report sides must match this paper");

  // Each held reading is proven against its own bytes; a reading this
  // program does not hold, or sent whole, has no bytes here.
  EXPECT_EQ(refusal(compare_call(marker_of(current),
                                 marker_of(retained("Last year", "2025-02-28", "receivables", "100", "last year")))),
            "Retained source evidence is damaged.");
  // Has the form of a marker, the prefix and 64 hex digits, but nothing is held under it.
  const std::string unknown = R"({"bytes":")" + std::string(held_marker_prefix) + std::string(64, 'a') + "\"}";
  EXPECT_EQ(refusal(compare_call(unknown, marker_of(prior))), held_source_compare_message);
  // The whole reading is sent here. Its `bytes` are base64 and no marker, so it is refused even
  // though the same reading is held.
  EXPECT_EQ(refusal(compare_call(marker_of(current), compact(prior))), held_source_compare_message);
  // Another paper's held reading serves only that paper.
  const json::Value shown = held_source_for_page({"debtors", "Beta Stores", "2026-02-28"},
                                                 retained("beta's last year", "2025-02-28", "receivables", "100"))
                                .value();
  EXPECT_EQ(refusal(compare_call(marker_of(current), compact(json::Value(json::Object{{"bytes", at(shown, "bytes")}})))),
            held_source_other_paper_message);
  json::Value wrong_digest = current;
  // A report may lack `source_sha256`, as in the accepted comparison above, but one that is
  // present must agree with the source's own digest. `wrong_digest` is a copy, so `current` stays
  // good.
  members(members(wrong_digest)["report"])["source_sha256"] = json::Value(sha("other"));
  EXPECT_EQ(refusal(compare_call(marker_of(wrong_digest), marker_of(prior))), "Retained source evidence is damaged.");
  EXPECT_TRUE(temp_is_empty());
}

// What counts as a code is tried from several sides: lower case, null, a missing member and four
// letters are all replaced or filled in with ZAR, while USD stays although the paper is in ZAR. An
// entry that is no object is passed through untouched.
TEST(ReadingCurrency, EveryCurrencyThatIsNoCodeTakesThePapers) {
  const json::Value source = parse(R"({"report":{"currency":"zar","records":[{"currency":"USD"},{"currency":null},{},
      {"currency":"ZARR"},"not a record"]}})");
  EXPECT_EQ(compact(with_currency(source, "ZAR")),
            R"({"report":{"currency":"ZAR","records":[{"currency":"USD"},{"currency":"ZAR"},{"currency":"ZAR"},)"
            R"({"currency":"ZAR"},"not a record"]}})");
  // Nothing in this reading needs replacing, so it comes back as it was.
  EXPECT_EQ(compact(at(with_currency(parse(R"({"report":{"currency":"EUR","records":[]}})"), ""), "report")),
            R"({"currency":"EUR","records":[]})");
  // A source without a report gains none.
  EXPECT_EQ(compact(with_currency(parse(R"({"name":"no report"})"), "ZAR")), R"({"name":"no report"})");
}

TEST_F(ReaderRuns, ComparisonAnswersThatDoNotNameTheSources) {
  const json::Value current = retained("this year", "2026-02-28", "receivables", "100.5");
  const json::Value prior = retained("last year", "2025-02-28", "receivables", "100");
  const std::string c = sha("this year"), p = sha("last year");
  // The version is spliced in unquoted, so a case chooses how the number is written. The current
  // digest is a parameter too, while the prior one is always right.
  const auto answer = [&](const std::string& version, const std::string& current_digest) {
    return R"({"comparison":{"accounts":[],"current_source_sha256":")" + current_digest +
           R"(","issues":[],"prior_source_sha256":")" + p + R"(","schema_version":)" + version +
           R"(,"status":"reconciled","unresolved_current":[],"unresolved_prior":[]},"reader_build":")" + fp() + "\"}";
  };
  const fs::path request_copy = programs_.path() / "request.copy";
  stand_in(programs_.path(), "cat > " + request_copy.string() + "\nprintf '%s' '" + answer("1", c) + "'");
  auto accepted = compare_ageing(programs_.path(), current, prior, parse(compare_options));
  ASSERT_TRUE(accepted) << accepted.error();
  const json::Value request = parse(read_whole(request_copy));
  EXPECT_EQ(compact(at(request, "operation")), json_text("compare"));
  // The reports built by `retained` have no digest, so the values here were added for the request
  // from each source.
  EXPECT_EQ(compact(at(at(request, "current"), "source_sha256")), json_text(c));
  EXPECT_EQ(compact(at(at(request, "prior"), "source_sha256")), json_text(p));

  // In turn: the version written as 1.0, which does not pass for 1; another version; the prior
  // source's digest in the place of the current one; and an answer with the right build but no
  // comparison in it. All of them get the same sentence.
  for (const std::string& wrong : {answer("1.0", c), answer("2", c), answer("1", p), std::string(R"({"reader_build":")") + fp() + "\"}"}) {
    SCOPED_TRACE(wrong);
    stand_in(programs_.path(), prints(wrong));
    EXPECT_EQ(compare_ageing(programs_.path(), current, prior, parse(compare_options)).error(),
              comparison_mismatch_message);
  }
  EXPECT_TRUE(temp_is_empty());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
