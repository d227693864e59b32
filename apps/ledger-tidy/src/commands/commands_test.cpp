// The command bodies through the dispatcher, as the page calls them, in an
// isolated papers root and application-data folder, with a small stand-in
// for the population reading and the cleaned-ledger writer.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "commands/command_context.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "commands/export_command.hpp"
#include "commands/source_commands.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "storage/session_storage.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace fs = std::filesystem;
using platform::BridgeAnswer;

// A file that is missing or can't be opened reads as an empty string, the same as an empty file,
// so tests that care about the difference also ask fs::exists. Binary mode keeps the bytes as
// stored, which the digest and byte-for-byte comparisons below depend on.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held and makes its parent folders first. The stream is a temporary,
// so it is flushed and closed at the end of the statement and the next line of a test already sees
// the bytes on disk.
void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Members of a reply, with a failure instead of a crash when one is missing.
const json::Value& at(const json::Value& value, std::string_view key) {
  static const json::Value none;
  const json::Value* member = value.find(key);
  if (member == nullptr) {
    // ADD_FAILURE marks the test as failed but lets it run on, which is what allows this helper to
    // return a value and be nested, as in at(at(reply, "preview"), "rows").
    ADD_FAILURE() << "no member " << key;
    return none;
  }
  return *member;
}
// A value of another type becomes a marker text, so the comparison in the test fails with
// something readable instead of dereferencing null.
std::string text_of(const json::Value& value) {
  const std::string* text = value.as_text();
  return text != nullptr ? *text : std::string("<not a text>");
}
// A value that is not an unsigned number comes back as the largest 64-bit number, which none of
// the expected row numbers equals, so the mistake shows up as a failed comparison.
std::uint64_t number_of(const json::Value& value) {
  const std::uint64_t* number = value.as_unsigned();
  return number != nullptr ? *number : ~std::uint64_t{0};
}
// A value that is not a list reads as an empty one. Callers therefore check the size with ASSERT
// before they index or take front() and back(); without that step a wrong reply would be an
// out-of-range access.
const json::Array& list_of(const json::Value& value) {
  static const json::Array none;
  const json::Array* list = value.as_array();
  return list != nullptr ? *list : none;
}

// Keeps every row of the first sheet as a posting and writes two small files.
class StandInPopulation : public PopulationReading {
 public:
  // The constructor does all the reading, and a book without sheets leaves no rows and a zero
  // summary.
  explicit StandInPopulation(const OpenedSource& book) {
    if (book.sheets.empty()) return;
    // The header row is a row like the others here: a ledger written with 3 postings gives 4 kept
    // rows.
    const SourceSheet& sheet = book.sheets.front();
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      // The identity is built from the row's own number in the sheet, not from the loop index,
      // together with the sheet name and the book's fingerprint.
      rows_.push_back(new_classified_row(make_source_identity(book.native_fingerprint, sheet.name(),
                                                              sheet.row(r).number()),
                                         RowFate::keep, "1000", "Bank", false));
    }
    summary_.transactions = rows_.size();
  }
  // Only the kept list is filled. The other lists of the reading stay as they are by default,
  // which is why a page of excluded rows further down is expected to have a total of 0.
  LayoutReading reading() const override {
    LayoutReading r;
    r.summary = summary_;
    r.keeps_for_review = rows_;
    return r;
  }
  const std::vector<ClassifiedRow>& rows() const override { return rows_; }
  bool supports_confirmation() const override { return true; }
  // No obstacle is reported, so an export refused in these tests was refused by the command itself
  // and not by the population.
  std::optional<std::string> publication_readiness() const override { return std::nullopt; }
  // The two text arguments are ignored and both files are written straight to their final names,
  // without the staged publication. The tests about killed exports therefore call
  // publish_file_pair themselves rather than going through this class.
  Result<ExportReceipt, CommandError> write_cleaned_ledger(std::string_view, std::string_view,
                                                          const fs::path& workbook) override {
    // The packet's name follows from the workbook's: cleaned-gl.xlsx is paired with
    // cleaned-gl.interchange.json in the same folder.
    const std::string packet = core::interchange::packet_path_for_workbook(workbook.string());
    write_file(workbook, "workbook");
    write_file(packet, "packet");
    return ExportReceipt{workbook.string(), packet, summary_};
  }

 private:
  std::vector<ClassifiedRow> rows_;
  core::interchange::LedgerImportSummary summary_;
};

// Each test gets a temporary root of its own and sends its commands through one context. What the
// fixture does not isolate is state of the process, such as the launch client set by use_client,
// so tests that need a process without a client run their body in a death-test child.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and not a literal. Only after it has succeeded is the result taken as root_.
    std::string pattern = ::testing::TempDir() + "ledger-tidy-commands-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    papers_ = root_ / "papers";
    // The folder exists before the environment names it as the papers root. The three variables
    // cleared afterwards could otherwise carry a home folder or a client from the shell that
    // started the tests into the commands.
    fs::create_directories(papers_);
    ::setenv("LEDVIK_PAPERS_ROOT", papers_.c_str(), 1);
    ::unsetenv("LEDVIK_LT_HOME");
    ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
    ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
    // The services are the program's own, with one exception: reading the mapped population.
    // Opening, digests and layout suggestions in these tests are therefore the real ones.
    services_ = program_source_services();
    // The mapping and the fate overrides are not used by the replacement, so they never change
    // which rows a test gets. Tests about overrides look at what the commands accept and store,
    // not at the rows.
    services_.read_mapped_population = [](const OpenedSource& book, const LayoutMapping&,
                                          const std::vector<FateOverride>&) {
      // A new object for each reading, so counting calls of this function, as one test below does,
      // counts readings of the source.
      return std::make_shared<StandInPopulation>(book);
    };
  }
  void TearDown() override {
    ::unsetenv("LEDVIK_PAPERS_ROOT");
    ::unsetenv("LEDVIK_DIALOG_SCRIPT");
    // Removing the tree deletes symbolic links made by a test as links, without following them to
    // their targets.
    fs::remove_all(root_);
  }

  BridgeAnswer call(const std::string& name, const std::string& args = "{}") {
    // The responder shares ownership of the promise. If an answer arrives after the wait below has
    // given up and this function has returned, it still has a live promise to set. A command that
    // answered twice would make set_value throw.
    auto promise = std::make_shared<std::promise<BridgeAnswer>>();
    auto future = promise->get_future();
    platform::CommandCall c{name, args,
                            platform::Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
    // The dispatcher has to recognise the name. This is an EXPECT and not an ASSERT because a
    // function that returns a value cannot use the ASSERT macros.
    EXPECT_TRUE(dispatch_command_in(context_, c));
    // A command that does not answer within 20 seconds becomes an ordinary refusal with the text
    // timeout, so a hang ends as a failed comparison and does not block the whole run.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {false, "timeout"};
    return future.get();
  }

  // A session save of `args` ({"session":...}) naming `revision`, a JSON text.
  BridgeAnswer save(const std::string& args, const std::string& revision) {
    // The closing brace is cut off and the new member appended: {"session":S} with the revision
    // null becomes {"session":S,"revision":null}. The text must therefore end in exactly that
    // brace, with no white space after it.
    return call("save_session", args.substr(0, args.size() - 1) + R"(,"revision":)" + revision + "}");
  }
  // The revision of what `file` holds, as a JSON text; null while it holds nothing.
  static std::string revision_json(const fs::path& file) {
    if (!fs::exists(file)) return "null";
    // The quotes are part of the result, so it can be compared directly with the JSON answer of a
    // save and spliced into a request without further quoting.
    return "\"" + program_kit::revision_by_digest({read_file(file)}) + "\"";
  }
  // A save naming the revision of what `file` holds, answered with the
  // revision of what it holds after.
  ::testing::AssertionResult saves_over(const fs::path& file, const std::string& args) {
    // The revision is taken from the disk just before the save, so this plays a window that is up
    // to date. A test of an outdated window has to call save or the command directly.
    const BridgeAnswer answer = save(args, revision_json(file));
    if (!answer.ok) return ::testing::AssertionFailure() << "refused: " << answer.json;
    // The file is read again after the save, so the answer is checked against the bytes really
    // stored and not against the ones that were sent.
    if (answer.json != revision_json(file)) {
      return ::testing::AssertionFailure() << "answered " << answer.json << ", stored " << revision_json(file);
    }
    return ::testing::AssertionSuccess();
  }

  // The client this process works for, with its engagement folder and document.
  fs::path use_client(const std::string& client, const std::string& year_end) {
    // The override belongs to the process and is not undone by TearDown. A later test in the same
    // process may still see this client unless it sets another.
    core::set_launch_override({client, year_end});
    // The result is dereferenced without a check, so the client and year end passed in must be
    // ones a folder can be made for.
    fs::path folder = *papers::engagement_folder(papers_, client, year_end);
    write_file(folder / "engagement.json",
               R"({"clientName":")" + client + R"(","yearEnd":")" + year_end + R"(","accountingSystem":"sage"})");
    return folder;
  }

  // A CSV ledger with a header row and `postings` rows.
  fs::path write_ledger(std::size_t postings, const std::string& name = "gl.csv") {
    // The header is row 1, so a ledger of 3 postings has rows 1 to 4 and one of 99 postings has
    // rows 1 to 100.
    std::string csv = "Date,Account,Debit\n";
    // The day runs from 10 to 27, so it has two digits and exists in January: posting 1 falls on
    // the 11th, posting 17 on the 27th and posting 18 on the 10th again.
    for (std::size_t i = 1; i <= postings; ++i) csv += "2025-01-" + std::to_string(10 + i % 18) + ",1000,1.00\n";
    fs::path path = root_ / "source" / name;
    write_file(path, csv);
    return path;
  }

  // The order of members matters to the callers. The sheet name is the first one, so its value
  // starts at offset 14, after {"sheetName":", and is 14 characters long; tests put in another
  // name with replace(14, 14, ...). The debit column is last in its list so that one test can cut
  // it out. Header rows count from 1, columns from 0.
  static std::string mapping_json(const std::string& client, const std::string& year_end) {
    return R"({"sheetName":"General Ledger","headerRow":1,"kind":"flat","columns":[{"column":0,"role":"date"},)"
           R"({"column":1,"role":"accountCode"},{"column":2,"role":"debit"}],"dateOrder":"iso","wraps":false,)"
           R"("yearEnd":")" +
           year_end + R"(","clientName":")" + client + R"("})";
  }

  // Opens the file and gives the digest the page would hold.
  std::string open(const fs::path& path) {
    // The path goes into the JSON text unescaped, which works because the temporary paths hold no
    // quotes or backslashes.
    BridgeAnswer opened = call("open_source_workbook", R"({"path":")" + path.string() + R"("})");
    EXPECT_TRUE(opened.ok) << opened.json;
    auto value = json::read_strict_json_value(opened.json);
    // An unreadable reply gives an empty digest, with which the later commands of a test fail
    // instead of crashing.
    if (!value) return {};
    return text_of(at(*value, "sourceDigest"));
  }

  // Both are empty until SetUp runs. The lambdas below capture this and read the members when they
  // are called, so they see the paths SetUp has set.
  fs::path root_, papers_;
  // The order of these members is the order of construction: context_ is built from cache_,
  // services_ and watch_, so it has to come after them.
  BookCache cache_;
  SourceServices services_;
  LauncherClientWatch watch_{[this]() -> std::optional<fs::path> { return papers_; }};
  // The context is built before SetUp and the test bodies change services_, and those changes
  // still take effect in the commands. It must go on referring to the fixture's services_ and not
  // to a copy. The folders lie under root_, so an export or a session without a client stays
  // inside the temporary tree.
  CommandContext context_{cache_, services_,
                          ShellFolders{[this]() -> std::optional<fs::path> { return root_ / "appdata"; },
                                       [this]() -> std::optional<fs::path> { return root_ / "documents"; }},
                          watch_};
};

// One answer for several causes: the tests below expect it for a file that is too large, for one
// that does not exist and for a sheet name the book does not have.
constexpr const char* read_failed =
    R"({"code":"WORKBOOK_READ_FAILED","message":"The source could not be read. Please choose an Excel file (.xlsx or .xls) or UTF-8 comma CSV (.csv) and try again."})";

TEST_F(CommandsTest, OpeningRefusesOversizedFilesAndDotDotPaths) {
  const fs::path big = root_ / "source" / "big.csv";
  fs::create_directories(big.parent_path());
  { std::ofstream create(big); }
  // The size is 50 MiB plus one byte (50 * 1024 * 1024 = 52428800). Resizing sets the length
  // without the test having to write the content; the file must exist first, hence the empty
  // stream in the block above.
  fs::resize_file(big, 52428801);
  EXPECT_EQ(call("open_source_workbook", R"({"path":")" + big.string() + R"("})"), (BridgeAnswer{false, read_failed}));

  const fs::path ledger = write_ledger(3);
  // Joining paths does not normalise them, so the two dots stay in the text although the result
  // names the ledger just written.
  const std::string dotted = (ledger.parent_path() / ".." / "source" / "gl.csv").string();
  // The file can be reached under this spelling, so the refusal that follows is about the dots and
  // not about a missing file.
  ASSERT_TRUE(fs::exists(dotted));
  EXPECT_EQ(call("open_source_workbook", R"({"path":")" + dotted + R"("})"),
            (BridgeAnswer{false,
                          R"({"code":"PATH_NOT_PERMITTED","message":"That path cannot be used. Please choose a file through the Open dialog."})"}));
  // The refusal must also leave nothing in the cache, or a later command could work on the book
  // under this path.
  EXPECT_FALSE(cache_.cached_source_book(dotted));

  EXPECT_EQ(call("open_source_workbook", R"({"path":")" + (root_ / "missing.xlsx").string() + R"("})"),
            (BridgeAnswer{false, read_failed}));
}

// "<real file>\u0000.csv": the file calls would open the real file while the
// kind test saw a CSV name. Every command with a path refuses it first.
TEST_F(CommandsTest, EveryPathArgumentHoldingANulIsThePathRefusal) {
  const fs::path ledger = write_ledger(3);
  // A real open supplies a valid digest, so the commands below cannot be refused for a stale one.
  // The cache is then emptied, because the checks for cached books would otherwise find this
  // open's book.
  const std::string digest = open(ledger);
  cache_.clear();
  // The doubled backslash puts the six characters of the JSON escape into the request; the NUL
  // itself appears only when the command's JSON is read.
  const std::string nul_path = ledger.string() + "\\u0000.csv";
  const std::string mapping = mapping_json("", "2025-02-28");
  // A fragment that begins with a comma and has no closing brace. Each case closes the path's
  // quote, adds the fragment and then ends the object, or first appends members of its own.
  const std::string reviewed = R"(,"mapping":)" + mapping + R"(,"fateOverrides":[],"sourceDigest":")" + digest + "\"";
  struct Case {
    std::string command;
    std::string args;
  };
  const Case cases[] = {
      {"open_source_workbook", R"({"path":")" + nul_path + R"("})"},
      {"preview_source_window", R"({"path":")" + nul_path + R"(","sourceDigest":")" + digest +
                                    R"(","sheetName":"General Ledger","anchor":1})"},
      {"preview_layout", R"({"path":")" + nul_path + R"(","mapping":)" + mapping + "}"},
      {"apply_layout", R"({"path":")" + nul_path + "\"" + reviewed + "}"},
      {"export_cleaned", R"({"path":")" + nul_path + "\"" + reviewed + "}"},
      {"review_source_rows", R"({"path":")" + nul_path + "\"" + reviewed + R"(,"kind":"blocked","offset":0})"},
  };
  // The cases are every command of the table that takes a path.
  std::set<std::string> with_path;
  // The list is taken from the command table itself. A new command with a path argument makes the
  // comparison below fail until it has a case here.
  for (const auto& entry : ledger_tidy_commands()) {
    for (const auto& argument : entry.arguments) {
      if (argument.key == "path" || argument.key.ends_with("Path")) with_path.emplace(entry.name);
    }
  }
  std::set<std::string> covered;
  for (const Case& c : cases) covered.insert(c.command);
  EXPECT_EQ(covered, with_path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(call(c.command, c.args),
              (BridgeAnswer{false,
                            R"({"code":"PATH_NOT_PERMITTED","message":"That path cannot be used. Please choose a file through the Open dialog."})"}));
    // Two keys are checked: the path as a C function would see it, ending at the NUL, and the full
    // text with the NUL inside.
    EXPECT_FALSE(cache_.cached_source_book(ledger.string()));
    // The length is given because a string built from a plain literal would end at the leading NUL
    // and be empty; 5 counts the NUL and the four characters of .csv.
    EXPECT_FALSE(cache_.cached_source_book(ledger.string() + std::string("\0.csv", 5)));
  }
  // The export refused above did not get as far as creating its output folder.
  EXPECT_FALSE(fs::exists(root_ / "documents"));
}

// A racer flips the chosen name between the ledger and a link to another
// file: the open reads the ledger or refuses, never the link's target.
TEST_F(CommandsTest, ANameFlippedToALinkNeverOpensTheLinksTarget) {
  const fs::path secret = root_ / "source" / "secret.csv";
  write_file(secret, "SECRET,Account,Debit\n2025-01-10,9999,7.00\n");
  // The ledger is written under a name of its own first, only to obtain its bytes. The flipper
  // gets those bytes and the chosen name.
  const fs::path staged = write_ledger(3, "staged.csv");
  const std::string ledger_bytes = platform::testing::read_text(staged);
  const fs::path chosen = root_ / "source" / "gl.csv";
  const std::string args = R"({"path":")" + chosen.string() + R"("})";
  {
    // The flipper lives only in this block, so the racing is over when the last open below runs.
    platform::testing::NameFlipper flipper(chosen, ledger_bytes, secret);
    for (int i = 0; i < 1000; ++i) {
      const BridgeAnswer answer = call("open_source_workbook", args);
      // The header and the account number of the other file are two separate marks, so a leak
      // shows whether the reply quotes the column names or the posting. Whether the open succeeded
      // is left open here, since a refusal is a permitted outcome.
      ASSERT_EQ(answer.json.find("SECRET"), std::string::npos) << answer.json;
      ASSERT_EQ(answer.json.find("9999"), std::string::npos) << answer.json;
    }
    // Without at least one flip the thousand opens would have proved nothing.
    EXPECT_GT(flipper.flips(), 0);
  }
  // How many racing opens find the file depends on the scheduler; once the
  // name settles on the ledger, the same open reads it.
  const BridgeAnswer settled = call("open_source_workbook", args);
  EXPECT_TRUE(settled.ok) << settled.json;
}

TEST_F(CommandsTest, OpeningACsvDescribesItsOneSheet) {
  const fs::path ledger = write_ledger(3);
  BridgeAnswer opened = call("open_source_workbook", R"({"path":")" + ledger.string() + R"("})");
  ASSERT_TRUE(opened.ok) << opened.json;
  auto value = json::read_strict_json_value(opened.json);
  ASSERT_TRUE(value);
  EXPECT_EQ(text_of(at(*value, "fileName")), "gl.csv");
  // The digest is written as 64 characters.
  EXPECT_EQ(text_of(at(*value, "sourceDigest")).size(), 64u);
  const json::Array& candidates = list_of(at(*value, "sheetCandidates"));
  ASSERT_EQ(candidates.size(), 1u);
  // A CSV file has no sheet name of its own, so the reading gives it this one; requests for a
  // window of a CSV have to use it.
  EXPECT_EQ(text_of(at(candidates[0], "name")), "General Ledger");
  EXPECT_EQ(number_of(at(candidates[0], "lastRow")), 4u);
  // With one sheet, the workbook's mapping and that sheet's proposal must be the same value.
  EXPECT_EQ(at(candidates[0], "proposal"), at(*value, "mapping"));
  EXPECT_EQ(list_of(at(at(*value, "preview"), "rows")).size(), 4u);
}

// Opening suggests each sheet's layout once: the workbook's proposal and the
// sheet candidates share it.
TEST_F(CommandsTest, OpeningSuggestsEachSheetOnce) {
  // Held by shared_ptr because the lambda is stored as a function object and may be copied; the
  // copies then all write to the one list.
  auto suggested = std::make_shared<std::vector<std::string>>();
  // The original function is copied out before it is replaced. Calling services_.suggest_layout
  // from inside the replacement would recurse without end.
  auto inner = services_.suggest_layout;
  services_.suggest_layout = [suggested, inner](const OpenedSource& book, const SourceSheet& sheet,
                                                const std::optional<std::string>& system) {
    suggested->push_back(sheet.name());
    return inner(book, sheet, system);
  };
  const std::vector<std::vector<std::string>> rows = {
      {"Date", "Account", "Debit"}, {"2025-01-10", "1000", "1.00"}, {"2025-01-11", "1000", "2.00"}};
  const ledger_source::testing::Bytes bytes = ledger_source::testing::text_workbook("GL", rows);
  const fs::path book = root_ / "source" / "gl.xlsx";
  // The view covers the raw bytes with their explicit length, so zero bytes inside the workbook do
  // not cut it short.
  write_file(book, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  BridgeAnswer opened = call("open_source_workbook", R"({"path":")" + book.string() + R"("})");
  ASSERT_TRUE(opened.ok) << opened.json;
  // The list is compared as a whole: a second suggestion for the same sheet would make it GL, GL
  // and fail.
  EXPECT_EQ(*suggested, std::vector<std::string>{"GL"});
  auto value = json::read_strict_json_value(opened.json);
  ASSERT_TRUE(value);
  const json::Array& candidates = list_of(at(*value, "sheetCandidates"));
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(at(candidates[0], "proposal"), at(*value, "mapping"));
}

TEST_F(CommandsTest, SourceWindowsFollowTheAnchorRule) {
  const fs::path ledger = write_ledger(99);  // rows 1 to 100
  const std::string digest = open(ledger);
  struct Case {
    std::uint32_t anchor;
    std::uint64_t first, last;
  };
  // The window holds 20 rows and stays inside rows 1 to 100. Anchor 50 gives 50 to 69; anchor 95
  // would run to 114, so the window moves back to 81 to 100; anchor 0 is taken as row 1; and a
  // very large anchor that still fits 32 bits ends at the last window too.
  for (const Case& c : {Case{95, 81, 100}, Case{50, 50, 69}, Case{0, 1, 20}, Case{4000000000u, 81, 100}}) {
    SCOPED_TRACE(c.anchor);
    BridgeAnswer window =
        call("preview_source_window", R"({"path":")" + ledger.string() + R"(","sourceDigest":")" + digest +
                                          R"(","sheetName":"General Ledger","anchor":)" + std::to_string(c.anchor) +
                                          "}");
    ASSERT_TRUE(window.ok) << window.json;
    auto value = json::read_strict_json_value(window.json);
    const json::Array& rows = list_of(at(at(*value, "preview"), "rows"));
    // The size is asserted before front() and back() are used, as list_of may have returned an
    // empty list.
    ASSERT_EQ(rows.size(), c.last - c.first + 1);
    EXPECT_EQ(number_of(at(rows.front(), "number")), c.first);
    EXPECT_EQ(number_of(at(rows.back(), "number")), c.last);
    // These two describe the whole sheet, not the window, so they are the same for each anchor.
    EXPECT_EQ(number_of(at(*value, "firstRow")), 1u);
    EXPECT_EQ(number_of(at(*value, "lastRow")), 100u);
  }
  // The text ends after a comma so that each request can add its own sheet name and close the
  // object.
  const std::string base = R"({"path":")" + ledger.string() + R"(","sourceDigest":")" + digest + R"(","anchor":1,)";
  // Sheet names are compared with their case: general ledger is not General Ledger.
  EXPECT_EQ(call("preview_source_window", base + R"("sheetName":"general ledger"})"), (BridgeAnswer{false, read_failed}));
  // A digest that is not the open book's means the page looks at another state of the file, which
  // is a changed review and not a read failure.
  BridgeAnswer stale = call("preview_source_window", R"({"path":")" + ledger.string() +
                                                         R"(","sourceDigest":"00","anchor":1,"sheetName":"General Ledger"})");
  EXPECT_NE(stale.json.find("REVIEW_CHANGED"), std::string::npos);
  // Refused before the body runs.
  EXPECT_FALSE(call("preview_source_window", base + R"("sheetName":"General Ledger","anchor":4294967296})").ok);
  // A missing argument is caught before the command's body, and the answer names the argument.
  BridgeAnswer no_digest = call("preview_source_window",
                                R"({"path":")" + ledger.string() + R"(","sheetName":"General Ledger","anchor":1})");
  EXPECT_FALSE(no_digest.ok);
  EXPECT_NE(no_digest.json.find("sourceDigest"), std::string::npos);
  EXPECT_EQ(no_digest.json.front(), '"');  // plain text, not a {code, message}
}

TEST_F(CommandsTest, SessionsLiveInTheClientFolderWithBackupAndSetAside) {
  const fs::path engagement = use_client("Acme Ltd", "2025-02-28");
  const fs::path ledger = write_ledger(3);
  // The path is spelled out instead of being taken from the program, so a change in how folders
  // are named would show here, as it would strand sessions already stored.
  const fs::path file = papers_ / "engagements" / "Acme-Ltd-2025-02-28" / "ledger-tidy-session" / "session.json";
  // The request claims a fate override and a confirmed population. What is stored must drop both,
  // as no source has been opened in this test.
  auto session = [&](const std::string& sheet) {
    return R"({"session":{"sourcePath":")" + ledger.string() +
           R"(","fateOverrides":[{"originalRowNumber":2,"fate":"blocked"}],"populationConfirmed":true,"mapping":)" +
           mapping_json("Acme Ltd", "2025-02-28").replace(14, 14, sheet) + "}}";
  };
  // No file exists yet, so this save names the revision null and is accepted as the first.
  ASSERT_TRUE(saves_over(file, session("Sheet one")));
  ASSERT_TRUE(fs::exists(file));
  const std::string first = read_file(file);
  // Keys in ascending byte order at every level; no source open, so nothing is confirmed.
  std::vector<std::size_t> at;
  // The keys are listed in the order in which they must appear in the file. The members of mapping
  // stand between mapping itself and populationConfirmed, so the increasing positions also show
  // that the nested object is sorted on its own level.
  for (const char* key : {"\"coordinateVersion\": 2", "\"fateOverrides\": []", "\"mapping\"", "\"clientName\"",
                          "\"columns\"", "\"dateOrder\"", "\"headerRow\"", "\"kind\"", "\"sheetName\"", "\"wraps\"",
                          "\"yearEnd\"", "\"populationConfirmed\": false", "\"sourcePath\""}) {
    at.push_back(first.find(key));
    EXPECT_NE(at.back(), std::string::npos) << key;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  // A first save replaces nothing, so there is nothing to back up.
  EXPECT_FALSE(fs::exists(file.string() + ".bak"));

  ASSERT_TRUE(saves_over(file, session("Sheet two")));
  // The backup is the previous file byte for byte, not a session written out anew.
  EXPECT_EQ(read_file(file.string() + ".bak"), first);
  EXPECT_NE(read_file(file).find("Sheet two"), std::string::npos);
  // The lock file stays behind after a save has finished; finding one does not mean that a save is
  // running.
  EXPECT_TRUE(fs::exists(program_kit::guard_lock_path(file)));

  // A session for another client is refused and writes nothing.
  const std::string before = read_file(file);
  // The name differs from the launch client only in case and is still another client. The request
  // also names no revision while a session is stored, and the answer is nevertheless about the
  // engagement, so the client is checked before the revision.
  BridgeAnswer other = call("save_session", R"({"session":{"sourcePath":"x","fateOverrides":[],)"
                                            R"("populationConfirmed":false,"mapping":)" +
                                                mapping_json("acme ltd", "2025-02-28") + "}}");
  EXPECT_NE(other.json.find("ENGAGEMENT_UNAVAILABLE"), std::string::npos);
  EXPECT_EQ(read_file(file), before);

  // A damaged session is named and kept beside; the session saved before it is put back.
  const std::string kept = read_file(file.string() + ".bak");
  // A JSON text cut off in the middle, as an interrupted write would leave it.
  write_file(file, "{\"sourcePath\": ");
  // Builds the expected words from the file's path, the suffix it was kept under and what became
  // of the session.
  const auto damaged_error = [&](const std::string& aside, const std::string& rest) {
    return R"({"code":"SESSION_DECODE_FAILED","message":"The cleaning session could not be read: )" + file.string() +
           ". It is kept as " + file.string() + aside + rest + "\"}";
  };
  // With the backup put back the window is told so, with the revision of
  // the file now in place, so its saves may replace it.
  const auto put_back_answer = [&](const std::string& aside) {
    // The revision is computed when the lambda is called, so it describes the file then in place.
    // It must be called after load_session has put the backup back.
    return BridgeAnswer{true, R"({"session":null,"revision":)" + revision_json(file) + R"(,"problem":)" +
                                  damaged_error(aside,
                                                ", and the session saved before it has been put back. Close Ledger "
                                                "Tidy and open it again to go on from that session.") +
                                  "}"};
  };
  // The load is a statement of its own for that reason: as an argument of the same EXPECT_EQ, it
  // might be evaluated after the expected answer, which would then hold the damaged file's
  // revision.
  BridgeAnswer loaded = call("load_session");
  EXPECT_EQ(loaded, put_back_answer(".corrupt"));
  EXPECT_EQ(read_file(file), kept);
  EXPECT_EQ(read_file(file.string() + ".corrupt"), "{\"sourcePath\": ");
  // A second damaged file never replaces the first one kept.
  write_file(file, "null");
  // The backup was copied and not used up by the first load, so it can restore the session a
  // second time.
  loaded = call("load_session");
  EXPECT_EQ(loaded, put_back_answer(".corrupt-2"));
  EXPECT_EQ(read_file(file.string() + ".corrupt"), "{\"sourcePath\": ");
  EXPECT_EQ(read_file(file.string() + ".corrupt-2"), "null");
  EXPECT_EQ(read_file(file), kept);
  // Without a readable backup a new session begins beside the damaged one.
  write_file(file.string() + ".bak", "[]");
  // An empty list is valid JSON but no session, so neither the file nor its backup can be used.
  write_file(file, "[]");
  // Unlike the loads above this one is not ok and carries no revision, because nothing is left in
  // place that a save could replace.
  EXPECT_EQ(call("load_session"),
            (BridgeAnswer{false, damaged_error(".corrupt-3", ". No earlier session could be read, so a new one begins.")}));
  // The damaged file was moved away, so the next load finds the same state as before any save.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(call("load_session"), (BridgeAnswer{true, R"({"session":null,"revision":null,"problem":null})"}));
  (void)engagement;
}

// A session file that parses but is not a session is damaged like a cut one:
// kept beside byte for byte, the last valid session put back, and a save
// over it never writes over it.
TEST_F(CommandsTest, ASessionOfTheWrongShapeIsKeptAndItsBackupPutBack) {
  use_client("Acme Ltd", "2025-02-28");
  const fs::path ledger = write_ledger(3);
  const fs::path file = papers_ / "engagements" / "Acme-Ltd-2025-02-28" / "ledger-tidy-session" / "session.json";
  auto session = [&](const std::string& sheet) {
    return R"({"session":{"sourcePath":")" + ledger.string() +
           R"(","fateOverrides":[],"populationConfirmed":false,"mapping":)" +
           mapping_json("Acme Ltd", "2025-02-28").replace(14, 14, sheet) + "}}";
  };
  ASSERT_TRUE(saves_over(file, session("Sheet one")));
  // The second save creates the backup: from here on good holds Sheet two and kept holds Sheet
  // one.
  ASSERT_TRUE(saves_over(file, session("Sheet two")));
  const std::string good = read_file(file);
  const std::string kept = read_file(file.string() + ".bak");
  // Makes a damaged variant of a real stored session. The search texts have to match the stored
  // layout, including the space after each colon.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto found = text.find(from);
    EXPECT_NE(found, std::string::npos) << from;
    // With no match, replace would be called at npos and throw; the failed EXPECT above already
    // says which text was missing.
    if (found != std::string::npos) text.replace(found, from.size(), to);
    return text;
  };
  // Each pair is a name for the trace and the damaged content. In the third case the old mapping
  // object is given the name unused so that the text stays valid JSON and only its shape is wrong.
  // Empty content stands for the file that is too large, whose bytes are not kept in memory here.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"member renamed", replaced("\"sourcePath\"", "\"sourcePad\"")},
      {"object for array", replaced("\"fateOverrides\": []", "\"fateOverrides\": {}")},
      {"array for object", replaced("\"mapping\": {", "\"mapping\": [], \"unused\": {")},
      {"null", "null"},
      {"empty list", "[]"},
      {"another program's file", R"({"clientName":"Acme Ltd","yearEnd":"2025-02-28"})"},
      {"cut", good.substr(0, 20)},
      {"past the read limit", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // Copies kept by the previous case are removed so that the numbering starts at .corrupt again.
    for (const char* aside : {".corrupt", ".corrupt-2"}) fs::remove(file.string() + aside);
    write_file(file.string() + ".bak", kept);
    write_file(file, bytes);
    // The file is extended to one byte more than 64 MiB, 67108865 bytes in all.
    if (bytes.empty()) fs::resize_file(file, 64 * 1024 * 1024 + 1);
    const BridgeAnswer loaded = call("load_session");
    EXPECT_TRUE(loaded.ok);
    EXPECT_NE(loaded.json.find(R"("problem":{"code":"SESSION_DECODE_FAILED","message":"The cleaning session could not )"
                               R"(be read: )" + file.string()),
              std::string::npos)
        << loaded.json;
    EXPECT_EQ(read_file(file), kept);
    // For the large file the size is compared instead of the content.
    if (bytes.empty()) {
      EXPECT_EQ(fs::file_size(file.string() + ".corrupt"), 64u * 1024 * 1024 + 1);
    } else {
      EXPECT_EQ(read_file(file.string() + ".corrupt"), bytes);
    }

    // A save meeting another damaged file keeps it beside before it writes,
    // the one kept before staying as it was.
    const std::string read_revision = revision_json(file);
    // One more space keeps the content damaged but makes it differ from the first damaged file, so
    // the check below can tell which copy was kept under which name.
    const std::string again = bytes.empty() ? bytes : bytes + " ";
    write_file(file, again);
    if (bytes.empty()) fs::resize_file(file, 64 * 1024 * 1024 + 1);
    // The named revision no longer matches the bytes on disk, but those are not a session. The
    // save puts them aside and goes through instead of reporting a conflict.
    const BridgeAnswer saved = save(session("Sheet three"), read_revision);
    ASSERT_EQ(saved, (BridgeAnswer{true, revision_json(file)}));
    EXPECT_NE(read_file(file).find("Sheet three"), std::string::npos);
    if (bytes.empty()) {
      EXPECT_EQ(fs::file_size(file.string() + ".corrupt-2"), 64u * 1024 * 1024 + 1);
    } else {
      EXPECT_EQ(read_file(file.string() + ".corrupt-2"), again);
      EXPECT_EQ(read_file(file.string() + ".corrupt"), bytes);
    }
    // The damaged bytes did not become the backup; it still holds the last valid session but one.
    EXPECT_EQ(read_file(file.string() + ".bak"), kept);
  }
}

// Every save names the revision its window read: one naming none (null or
// absent) while a session is stored, one naming an earlier revision, and one
// whose revision is not a text are refused in words and write nothing; a
// save naming none is the first save while none is stored.
TEST_F(CommandsTest, ASaveNotNamingTheStoredRevisionIsRefusedAndWritesNothing) {
  use_client("Acme Ltd", "2025-02-28");
  const fs::path file = papers_ / "engagements" / "Acme-Ltd-2025-02-28" / "ledger-tidy-session" / "session.json";
  auto session = [&](const std::string& sheet) {
    return R"({"session":{"sourcePath":"gl.csv","fateOverrides":[],"populationConfirmed":false,"mapping":)" +
           mapping_json("Acme Ltd", "2025-02-28").replace(14, 14, sheet) + "}}";
  };
  // The request has no revision member at all, and no session is stored.
  const BridgeAnswer first = call("save_session", session("Sheet one"));
  ASSERT_EQ(first, (BridgeAnswer{true, revision_json(file)})) << first.json;
  // The answer is a JSON text with its quotes, so it can be put into a request as it stands. The
  // next save makes it out of date.
  const std::string earlier = first.json;
  ASSERT_TRUE(saves_over(file, session("Sheet two")));
  ASSERT_TRUE(fs::exists(file.string() + ".bak"));
  const std::string stored = read_file(file);
  const std::string backup = read_file(file.string() + ".bak");
  // The expected answer is built by the program's own functions, while part of its wording is
  // checked separately after the loop.
  const std::string conflict = command_error_json(session_revision_conflict());
  // Only the start of this message is fixed; what follows it may differ with the type that was
  // sent.
  const std::string wrong_type = "invalid args `revision` for command `save_session`";
  struct Case {
    const char* name;
    std::string args;
    std::string refusal;  // the answer, or the start of a plain-text one
  };
  const std::string base = session("Sheet three");
  // Without the closing brace, so that each case can add a revision member of its own.
  const std::string open = base.substr(0, base.size() - 1);
  // The first five are well-formed requests that name the wrong state and get the conflict. The
  // last three have a revision of the wrong type, are refused before any comparison, and answer
  // with a plain JSON string, hence the leading quote.
  const std::vector<Case> cases = {
      {"absent", base, conflict},
      {"null", open + R"(,"revision":null})", conflict},
      {"empty", open + R"(,"revision":""})", conflict},
      {"stale", open + R"(,"revision":)" + earlier + "}", conflict},
      {"another file's digest", open + R"(,"revision":")" + std::string(64, '0') + "\"}", conflict},
      {"a number", open + R"(,"revision":7})", "\"" + wrong_type},
      {"a list", open + R"(,"revision":[)" + revision_json(file) + "]}", "\"" + wrong_type},
      {"a record", open + R"(,"revision":{"revision":)" + revision_json(file) + "}}", "\"" + wrong_type},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BridgeAnswer answer = call("save_session", c.args);
    EXPECT_FALSE(answer.ok);
    // rfind with position 0 tests whether the answer starts with the text, without searching
    // further on.
    EXPECT_EQ(answer.json.rfind(c.refusal, 0), 0u) << answer.json;
    EXPECT_EQ(read_file(file), stored);
    EXPECT_EQ(read_file(file.string() + ".bak"), backup);
  }
  // The words say what happened and that the window's work is still there.
  EXPECT_NE(conflict.find("Another Ledger Tidy window saved this cleaning session since this window opened it, so "
                          "nothing was saved here"),
            std::string::npos);
  // Named rightly, the same save goes through.
  ASSERT_TRUE(saves_over(file, base));
  EXPECT_NE(read_file(file).find("Sheet three"), std::string::npos);
  // The refused attempts left no trace in the backup either: it is the session from before this
  // save.
  EXPECT_EQ(read_file(file.string() + ".bak"), stored);
}

// A save the disk refuses, at any step of the write, leaves the session and
// its backup as they were and says why: a full disk as a full disk.
TEST_F(CommandsTest, ASaveTheDiskRefusesChangesNothingAndSaysAFullDiskIsOne) {
  // The storage function is called directly, because only there can a step be made to fail. The
  // folder does not exist yet, and the first write has to create it.
  const fs::path folder = root_ / "sessions";
  const fs::path file = folder / "session.json";
  CleaningSession session;
  session.source_path = "gl.csv";
  session.mapping.sheet_name = "Sheet one";
  // nullopt says that no session was read, which is right only while none is stored.
  ASSERT_TRUE(write_session_file(folder, session, std::nullopt));
  session.mapping.sheet_name = "Sheet two";
  // The second save is needed to have a backup that differs from the stored session: Sheet one in
  // the backup, Sheet two in the file.
  auto second = write_session_file(folder, session, program_kit::revision_by_digest({read_file(file)}));
  ASSERT_TRUE(second);
  const std::string stored = read_file(file);
  const std::string backup = read_file(file.string() + ".bak");
  session.mapping.sheet_name = "Sheet three";
  using program_kit::SaveStep;
  using program_kit::SaveStepOutcome;
  // From the backup step on, the backup is the session stored, as every save keeps it.
  const std::vector<std::pair<SaveStep, std::string>> steps = {
      {SaveStep::Locked, backup}, {SaveStep::Checked, backup}, {SaveStep::BackupsKept, stored}, {SaveStep::Staged, stored}};
  // The order of the list matters. The rounds at Locked and Checked still find the old backup; a
  // save refused at BackupsKept has already copied the stored session over it, and that state
  // remains for the rounds after it.
  for (const auto& [step, backup_after] : steps) {
    for (const SaveStepOutcome outcome : {SaveStepOutcome::DiskFull, SaveStepOutcome::Fail}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(step)) + (outcome == SaveStepOutcome::DiskFull ? " full" : " failed"));
      // The callback is asked at each step and lets all but the chosen one pass. The step is
      // copied with an initialiser because a structured binding could not be captured by name
      // before C++20.
      auto refused = write_session_file(folder, session, *second, [&, step = step](SaveStep at, std::size_t) {
        return at == step ? outcome : SaveStepOutcome::Continue;
      });
      ASSERT_FALSE(refused);
      // The same step gives two different errors, depending only on the outcome reported.
      EXPECT_EQ(refused.error(),
                outcome == SaveStepOutcome::DiskFull ? session_disk_full() : session_write_failed());
      // The stored file is unchanged after each refusal, which is also why the revision in second
      // stays right for all the rounds.
      EXPECT_EQ(read_file(file), stored);
      EXPECT_EQ(read_file(file.string() + ".bak"), backup_after);
    }
  }
  EXPECT_NE(session_disk_full().message.find("because the disk is full"), std::string::npos);
}

// Two windows (two processes) that read the same 8 MiB session save it at
// once or a little apart, in both orders, through the command's own save:
// exactly one is told it saved, a third window reads what it saved, and the
// backup is the session both read.
TEST_F(CommandsTest, TwoProcessesSavingTheSameReadSessionAreOneSavedOneRefused) {
  // No launch client, so no engagement lock stands beside the session's own.
  core::set_launch_override({"", ""});
  ::setenv("LEDVIK_LT_HOME", (root_ / "home").c_str(), 1);
  const fs::path home = root_ / "home";
  const fs::path file = home / "session.json";
  // 8 << 20 is 8388608 characters, so a save takes long enough for two of them to overlap.
  const std::string padding(std::size_t{8} << 20, 'x');
  auto large = [&](const std::string& name) {
    CleaningSession session;
    session.source_path = (root_ / "gl.csv").string();
    // The name alone tells the sessions apart. The padding follows it in the same field, so
    // comparing the field later also shows that the content arrived whole.
    session.mapping.sheet_name = name + padding;
    session.mapping.client_name = "Acme Ltd";
    session.mapping.year_end = "2025-02-28";
    return session;
  };
  const CleaningSession base = large("Base");
  const CleaningSession alpha = large("Alpha");
  const CleaningSession beta = large("Beta");
  const ShellFolders& folders = context_.folders;
  for (const int delay : {0, 5, 20, 60, 300}) {
    for (const bool alpha_first : {true, false}) {
      SCOPED_TRACE(std::to_string(delay) + " ms apart, " + (alpha_first ? "Alpha" : "Beta") + " first");
      // Each round starts without files, which the save naming no revision below requires.
      fs::remove_all(home);
      auto stored = save_session(folders, services_, cache_, base, std::nullopt);
      ASSERT_TRUE(stored.has_value());
      // Both processes name this one revision, so whichever gets the lock second finds that it no
      // longer matches.
      const std::string read = *stored;
      const std::string base_text = read_file(file);
      ASSERT_GT(base_text.size(), std::size_t{8} << 20);
      auto saves = [&](const CleaningSession& session) {
        // The session is copied into the closure, as the parameter is a reference that ends with
        // the outer call. The rest is captured by reference and lives until the end of the round.
        return [&, session] { return save_session(folders, services_, cache_, session, read).has_value(); };
      };
      // The first closure is the one that starts, and the second follows after the delay.
      const auto outcome = program_kit::testing::save_in_two_processes(
          saves(alpha_first ? alpha : beta), saves(alpha_first ? beta : alpha), std::chrono::milliseconds(delay));
      ASSERT_TRUE(outcome.reported);
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      // first_saved is about the order of starting, not about the name. If Beta started first and
      // first_saved is 1, the comparison is true == false, so Alpha did not save; if first_saved
      // is 0 it is false == false, so it did.
      const bool alpha_saved = (outcome.first_saved == 1) == alpha_first;
      // Read afresh from disk, as a window opened afterwards would do it.
      auto third = read_session_file(home);
      ASSERT_TRUE(third.has_value());
      ASSERT_TRUE(third->session.has_value());
      EXPECT_EQ(third->session->mapping.sheet_name, (alpha_saved ? alpha : beta).mapping.sheet_name);
      EXPECT_EQ(third->revision, program_kit::revision_by_digest({read_file(file)}));
      EXPECT_EQ(read_file(file.string() + ".bak"), base_text);
    }
  }
  ::unsetenv("LEDVIK_LT_HOME");
}

TEST_F(CommandsTest, LoadReconcilesAgainstTheSourceFile) {
  use_client("Acme Ltd", "2025-02-28");
  const fs::path ledger = write_ledger(3);
  // The reply is kept whole because two values are needed from it: the digest and the fingerprint,
  // both of which the session stores.
  auto opened = json::read_strict_json_value(
      call("open_source_workbook", R"({"path":")" + ledger.string() + "\"}").json);
  ASSERT_TRUE(opened);
  const std::string digest = text_of(at(*opened, "sourceDigest"));
  const std::string fingerprint = text_of(at(*opened, "sourceFingerprint"));
  const std::string mapping = mapping_json("Acme Ltd", "2025-02-28");
  const std::string args = R"({"path":")" + ledger.string() + R"(","mapping":)" + mapping +
                           R"(,"fateOverrides":[{"originalRowNumber":3,"fate":"discardTitle"}],"sourceDigest":")" +
                           digest + "\"}";
  // The layout is applied with the same mapping and overrides that the session will claim. Only
  // with such a reading does the confirmation survive the save; without an open source it was
  // stored as false in an earlier test.
  ASSERT_TRUE(call("apply_layout", args).ok);
  const std::string saved = R"({"session":{"sourcePath":")" + ledger.string() + R"(","sourceDigest":")" + digest +
                            R"(","sourceFingerprint":")" + fingerprint +
                            R"(","fateOverrides":[{"originalRowNumber":3,"fate":"discardTitle"}],"populationConfirmed":true,"mapping":)" +
                            mapping + "}}";
  const fs::path file = papers_ / "engagements" / "Acme-Ltd-2025-02-28" / "ledger-tidy-session" / "session.json";
  ASSERT_TRUE(saves_over(file, saved));
  BridgeAnswer loaded = call("load_session");
  ASSERT_TRUE(loaded.ok) << loaded.json;
  EXPECT_NE(loaded.json.find(R"("populationConfirmed":true)"), std::string::npos) << loaded.json;

  // One byte more in the source: the layout stays, the decisions go.
  write_file(ledger, read_file(ledger) + "\n");
  loaded = call("load_session");
  ASSERT_TRUE(loaded.ok) << loaded.json;
  EXPECT_NE(loaded.json.find(R"("fateOverrides":[],"populationConfirmed":false)"), std::string::npos);
  EXPECT_NE(loaded.json.find(R"("sheetName":"General Ledger")"), std::string::npos);

  // A session that cannot be brought up to date is not offered, but the
  // window is told the revision it read, so its next save replaces it.
  fs::remove(ledger);
  loaded = call("load_session");
  EXPECT_TRUE(loaded.ok);
  // The load is ok although it offers no session, since the problem is part of the answer. Only
  // the start is compared, which leaves the wording of the message free.
  EXPECT_EQ(loaded.json.rfind(R"({"session":null,"revision":)" + revision_json(file) +
                                  R"(,"problem":{"code":"SOURCE_CHANGED",)",
                              0),
            0u)
      << loaded.json;
}

TEST_F(CommandsTest, ExportWithALaunchClientWritesIntoTheEngagementFolder) {
  const fs::path engagement = use_client("Acme Ltd", "2025-02-28");
  const fs::path ledger = write_ledger(5);
  const std::string digest = open(ledger);
  const std::string args = R"({"path":")" + ledger.string() + R"(","mapping":)" +
                           mapping_json("Acme Ltd", "2025-02-28") + R"(,"fateOverrides":[],"sourceDigest":")" +
                           digest + "\"}";
  // Without a reading first there is nothing to export.
  EXPECT_NE(call("export_cleaned", args).json.find("REVIEW_CHANGED"), std::string::npos);
  // From here on the reviewed state is this mapping with no overrides; the refusals below each
  // differ from it in one point.
  ASSERT_TRUE(call("apply_layout", args).ok);
  for (int round = 0; round < 2; ++round) {  // the same reading exports twice
    BridgeAnswer exported = call("export_cleaned", args);
    ASSERT_TRUE(exported.ok) << exported.json;
    auto value = json::read_strict_json_value(exported.json);
    // The name comes from the source's: gl.csv becomes cleaned-gl.xlsx. No dialog is involved when
    // there is a launch client.
    EXPECT_EQ(fs::path(text_of(at(*value, "templatePath"))), engagement / "cleaned-gl.xlsx");
    EXPECT_EQ(fs::path(text_of(at(*value, "interchangePath"))), engagement / "cleaned-gl.interchange.json");
  }
  EXPECT_TRUE(fs::exists(engagement / "cleaned-gl.xlsx"));
  EXPECT_TRUE(fs::exists(engagement / "cleaned-gl.interchange.json"));

  // Fate overrides other than the reviewed ones, and a layout with a missing item.
  const std::string other = R"({"path":")" + ledger.string() + R"(","mapping":)" +
                            mapping_json("Acme Ltd", "2025-02-28") +
                            R"(,"fateOverrides":[{"originalRowNumber":2,"fate":"keep"}],"sourceDigest":")" + digest +
                            "\"}";
  // The digest is right and row 2 would be kept in any case, but the list of overrides is not the
  // reviewed one.
  EXPECT_NE(call("export_cleaned", other).json.find("REVIEW_CHANGED"), std::string::npos);
  std::string no_debit = mapping_json("Acme Ltd", "2025-02-28");
  // 28 is the length of that column entry with its leading comma, so the list stays valid JSON.
  no_debit.erase(no_debit.find(R"(,{"column":2,"role":"debit"})"), 28);
  const std::string incomplete = R"({"path":")" + ledger.string() + R"(","mapping":)" + no_debit +
                                 R"(,"fateOverrides":[],"sourceDigest":")" + digest + "\"}";
  // This mapping also differs from the reviewed one, yet the answer names the missing item.
  // Completeness is checked before the comparison with the review, so the user learns what to add.
  EXPECT_EQ(call("export_cleaned", incomplete),
            (BridgeAnswer{false,
                          R"({"code":"MAPPING_INCOMPLETE","message":"This layout is not ready to clean yet. Still needed: Debit or Credit."})"}));
  const std::string for_another = R"({"path":")" + ledger.string() + R"(","mapping":)" +
                                  mapping_json("ACME LTD", "2025-02-28") + R"(,"fateOverrides":[],"sourceDigest":")" +
                                  digest + "\"}";
  // Here too the more specific refusal comes first: another client, even one that differs only in
  // case, is reported as such and not as a changed review.
  EXPECT_NE(call("export_cleaned", for_another).json.find("ENGAGEMENT_UNAVAILABLE"), std::string::npos);
}

// The export writes the population its review's apply_layout read, once;
// any other export, or one after the review changed, reads the source again.
TEST_F(CommandsTest, AnExportWritesThePopulationItsReviewRead) {
  use_client("Acme Ltd", "2025-02-28");
  auto reads = std::make_shared<int>(0);
  auto inner = services_.read_mapped_population;
  services_.read_mapped_population = [reads, inner](const OpenedSource& book, const LayoutMapping& mapping,
                                                    const std::vector<FateOverride>& overrides) {
    // The count goes through a shared pointer, so it is the same one for each copy of the
    // function.
    ++*reads;
    return inner(book, mapping, overrides);
  };
  const fs::path ledger = write_ledger(5);
  const std::string digest = open(ledger);
  const std::string args = R"({"path":")" + ledger.string() + R"(","mapping":)" +
                           mapping_json("Acme Ltd", "2025-02-28") + R"(,"fateOverrides":[],"sourceDigest":")" +
                           digest + "\"}";
  struct Step {
    const char* command;
    int reads_after;
  };
  const Step steps[] = {
      {"apply_layout", 1},   {"export_cleaned", 1},  // the applied population
      {"export_cleaned", 2},                         // handed out once: read again
      {"apply_layout", 3},   {"clear_workbook", 3},
  };
  // Traced: applying reads once (1), the export uses that population (1), the second export has
  // none left and reads (2), applying again reads (3), and clearing reads nothing (3).
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    BridgeAnswer answer = call(step.command, std::string(step.command) == "clear_workbook" ? "{}" : args);
    EXPECT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(*reads, step.reads_after);
  }
  // After the workbook was cleared nothing is exported, and nothing is read.
  open(ledger);
  EXPECT_NE(call("export_cleaned", args).json.find("REVIEW_CHANGED"), std::string::npos);
  EXPECT_EQ(*reads, 3);
}

TEST_F(CommandsTest, ExportWithoutAClientPairsTheChosenWorkbookWithItsInterchangeFile) {
  // In the threadsafe style the child starts the test program anew and runs only this test up to
  // the block below. It has its own SetUp, its own root_ and no launch override from other tests.
  // Its checks reach the parent only through the exit code, so they are gathered in one bool.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: no client adopted by earlier tests.
  EXPECT_EXIT(
      {
        const fs::path out = root_ / "out" / "ledger.xlsx";
        fs::create_directories(out.parent_path());
        const fs::path script = root_ / "dialogs.json";
        write_file(script, "[\"" + out.string() + "\"]");
        ::setenv("LEDVIK_DIALOG_SCRIPT", script.c_str(), 1);
        const fs::path ledger = write_ledger(5);
        const std::string digest = open(ledger);
        const std::string args = R"({"path":")" + ledger.string() + R"(","mapping":)" +
                                 mapping_json("", "2025-02-28") + R"(,"fateOverrides":[],"sourceDigest":")" + digest +
                                 "\"}";
        BridgeAnswer applied = call("apply_layout", args);
        BridgeAnswer exported = call("export_cleaned", args);
        const std::string log = read_file(script.string() + ".log");
        const bool good = applied.ok && exported.ok && fs::exists(root_ / "out" / "ledger.interchange.json") &&
                          log.find("\"title\":\"Save cleaned general ledger\"") != std::string::npos &&
                          log.find("cleaned-gl.xlsx") != std::string::npos &&
                          fs::is_directory(papers_ / "engagements");
        if (!good) std::fprintf(stderr, "%s\n%s\n", exported.json.c_str(), log.c_str());
        // The child process made its own folder and ends without the fixture's tear-down.
        fs::remove_all(root_);
        std::exit(good ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A workbook named like an interchange file would replace another pair's.
TEST_F(CommandsTest, ExportRefusesAWorkbookPathThatIsAnInterchangeFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The script holds two answers, one for each export, and the second is the same name in other
  // letter case. Both must be refused, so the interchange ending has to be recognised whatever its
  // case. The folder listing also shows that no lock or staging file was left beside the two
  // originals.
  EXPECT_EXIT(
      {
        const fs::path out = root_ / "out";
        write_file(out / "ledger.xlsx", "other workbook");
        write_file(out / "ledger.interchange.json", "other packet");
        const fs::path script = root_ / "dialogs.json";
        write_file(script, "[\"" + (out / "ledger.interchange.json").string() + "\",\"" +
                               (out / "LEDGER.Interchange.JSON").string() + "\"]");
        ::setenv("LEDVIK_DIALOG_SCRIPT", script.c_str(), 1);
        const fs::path ledger = write_ledger(5);
        const std::string digest = open(ledger);
        const std::string args = R"({"path":")" + ledger.string() + R"(","mapping":)" +
                                 mapping_json("", "2025-02-28") + R"(,"fateOverrides":[],"sourceDigest":")" + digest +
                                 "\"}";
        const bool applied = call("apply_layout", args).ok;
        const BridgeAnswer refused = (BridgeAnswer{
            false,
            R"({"code":"PATH_NOT_PERMITTED","message":"That path cannot be used. Please choose a file through the Open dialog."})"});
        const BridgeAnswer first = call("export_cleaned", args);
        const BridgeAnswer second = call("export_cleaned", args);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
        const bool good = applied && first == refused && second == refused &&
                          read_file(out / "ledger.xlsx") == "other workbook" &&
                          read_file(out / "ledger.interchange.json") == "other packet" &&
                          names == (std::set<std::string>{"ledger.xlsx", "ledger.interchange.json"});
        if (!good) std::fprintf(stderr, "%s\n%s\n", first.json.c_str(), second.json.c_str());
        // The child process made its own folder and ends without the fixture's tear-down.
        fs::remove_all(root_);
        std::exit(good ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The save dialog answers the open source's own path (or another spelling of
// it): whatever the source's kind, the export is refused before anything is
// locked or written, and the source stays byte for byte.
TEST_F(CommandsTest, ExportRefusesToReplaceItsOwnSource) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Defined here but run only inside the child below. It reports by its return value, because an
  // assertion that failed in the child would not reach the parent.
  const auto refuses_every_time = [this] {
    const fs::path folder = root_ / "source";
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, root_ / "alias");
    const auto text_bytes = [](const ledvik::ledger_source::testing::Bytes& bytes) {
      return std::string(bytes.begin(), bytes.end());
    };
    // An .xls workbook from the source tree, since the test helper used below makes .xlsx bytes.
    // Its sheet is called Ledger, so the mapping has to be adapted for it.
    const std::string xls = read_file(fs::path(LEDVIK_SOURCE_DIR) / "libs/import-foundation/src/workbook/testdata/xlwt_ledger.xls");
    struct Source {
      std::string name;
      std::string bytes;
      std::string sheet;
    };
    const Source sources[] = {
        {"gl.csv", "Date,Account,Debit\n2025-01-10,1000,1.00\n2025-01-11,1000,2.00\n", "General Ledger"},
        {"gl.xlsx",
         text_bytes(ledvik::ledger_source::testing::text_workbook(
             "General Ledger", {{"Date", "Account", "Debit"}, {"2025-01-10", "1000", "1.00"}})),
         "General Ledger"},
        {"gl.xls", xls, "Ledger"},
    };
    // The answers are used up in order, so they are written in the order of the loop below: for
    // each source first its plain path and then the one through the link, six in all.
    std::string answers = "[";
    for (const Source& source : sources) {
      if (answers.size() > 1) answers += ",";
      answers += "\"" + (folder / source.name).string() + "\",\"" + (root_ / "alias" / source.name).string() + "\"";
    }
    const fs::path script = root_ / "dialogs.json";
    write_file(script, answers + "]");
    ::setenv("LEDVIK_DIALOG_SCRIPT", script.c_str(), 1);
    const BridgeAnswer refused = (BridgeAnswer{
        false,
        R"({"code":"PATH_NOT_PERMITTED","message":"That path cannot be used. Please choose a file through the Open dialog."})"});
    // read_file gives an empty text for a file it can't find, so a missing test workbook fails the
    // test here instead of passing as an empty source.
    bool good = !xls.empty();
    for (const Source& source : sources) {
      const fs::path path = folder / source.name;
      write_file(path, source.bytes);
      const std::string digest = open(path);
      std::string mapping = mapping_json("", "2025-02-28");
      // The length 14 is that of General Ledger. For the first two sources the name is replaced by
      // itself; for the .xls it becomes Ledger.
      mapping.replace(mapping.find("General Ledger"), 14, source.sheet);
      const std::string args = R"({"path":")" + path.string() + R"(","mapping":)" + mapping +
                               R"(,"fateOverrides":[],"sourceDigest":")" + digest + "\"}";
      const BridgeAnswer applied = call("apply_layout", args);
      const BridgeAnswer first = call("export_cleaned", args);
      const BridgeAnswer second = call("export_cleaned", args);
      // The reading must have succeeded, or the refusals could be about a missing review. The
      // source's bytes are compared after both attempts.
      const bool whole = applied.ok && first == refused && second == refused && read_file(path) == source.bytes;
      // Printed to the child's error output, as the exit code alone would not tell which source
      // went wrong.
      if (!whole) {
        std::fprintf(stderr, "%s: %s\n%s\n%s\n", source.name.c_str(), applied.json.c_str(), first.json.c_str(),
                     second.json.c_str());
      }
      good = good && whole;
    }
    // Nothing was written beside the sources: no packet, lock or staging.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return good && names == (std::set<std::string>{"gl.csv", "gl.xlsx", "gl.xls"});
  };
  // A fresh process: no client adopted by earlier tests.
  EXPECT_EXIT(
      {
        const bool good = refuses_every_time();
        // The child process made its own folder and ends without the fixture's tear-down.
        fs::remove_all(root_);
        std::exit(good ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// An export killed at each step of its publication, then the program's
// start-up recovery: a whole pair, and nothing else the publication made.
TEST_F(CommandsTest, StartUpRecoveryLeavesAWholePairAfterAKilledExport) {
  const fs::path engagement = use_client("Acme Ltd", "2025-02-28");
  const fs::path workbook = engagement / "cleaned-gl.xlsx";
  const fs::path packet = engagement / "cleaned-gl.interchange.json";
  const auto last = static_cast<int>(program_kit::PublicationStep::Committed);
  // The loop counts through the steps as integers, so it covers all of them only as long as the
  // enumerators are consecutive, with Locked the first and Committed the last.
  for (int at = static_cast<int>(program_kit::PublicationStep::Locked); at <= last; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    // Both files are put back to the old pair, so each round begins from the same state whatever
    // the previous one ended with.
    write_file(workbook, "OLD-XLSX");
    write_file(packet, "OLD-PACKET");
    // The child shares the test's files but not its fate: killing it ends the publication at that
    // point while the parent goes on.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)program_kit::publish_file_pair({workbook, packet, "NEW-XLSX", "NEW-PACKET"},
                                           [at](program_kit::PublicationStep s) {
                                             // SIGKILL can't be caught, so no destructor or
                                             // clean-up runs, just as when a program is killed
                                             // from outside.
                                             if (static_cast<int>(s) == at) ::kill(::getpid(), SIGKILL);
                                             return program_kit::StepOutcome::Continue;
                                           });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the step not been reached, the child would have ended through _exit(0). Death by a
    // signal therefore proves that the publication got there.
    ASSERT_TRUE(WIFSIGNALED(status));

    recover_interrupted_export(context_.folders);
    // Recovery goes forward only if the publication died after committing; at each earlier step
    // the old pair is restored. A mixture of old and new is not accepted at any step.
    const bool new_pair = at == last;
    EXPECT_EQ(read_file(workbook), new_pair ? "NEW-XLSX" : "OLD-XLSX");
    EXPECT_EQ(read_file(packet), new_pair ? "NEW-PACKET" : "OLD-PACKET");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(engagement)) names.insert(e.path().filename().string());
    // Comparing the whole listing also rules out staging folders and lock files left by the killed
    // publication.
    EXPECT_EQ(names, (std::set<std::string>{"engagement.json", "cleaned-gl.xlsx", "cleaned-gl.interchange.json"}));
  }
}

// A plain start (whatever client, if any, it was started for) finishes the
// publications killed in every client folder under the papers root: a
// workbook saved under another name, and a pair whose packet is not the
// tidy's interchange name (the staging folder names its packet).
TEST_F(CommandsTest, APlainStartRepairsEveryClientFolderAfterAKilledPublication) {
  // Only the folder and its document are made and no launch client is set for it, so recovery has
  // to find this folder by itself.
  const fs::path other = *papers::engagement_folder(papers_, "Beta Traders", "2024-06-30");
  write_file(other / "engagement.json", R"({"clientName":"Beta Traders","yearEnd":"2024-06-30"})");
  struct Pair {
    fs::path workbook;
    fs::path packet;
  };
  const Pair pairs[] = {
      {other / "ledger march.xlsx", other / "ledger march.interchange.json"},
      {other / "audit-sample.v1.xlsx", other / "audit-sample.v1.json"},
  };
  const auto last = static_cast<int>(program_kit::PublicationStep::Committed);
  for (int at = static_cast<int>(program_kit::PublicationStep::Locked); at <= last; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    // One publication is killed for each pair before recovery runs once, so a single start has to
    // deal with two unfinished ones in the same folder.
    for (const Pair& pair : pairs) {
      write_file(pair.workbook, "OLD-XLSX");
      write_file(pair.packet, "OLD-PACKET");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        (void)program_kit::publish_file_pair({pair.workbook, pair.packet, "NEW-XLSX", "NEW-PACKET"},
                                             [at](program_kit::PublicationStep s) {
                                               if (static_cast<int>(s) == at) ::kill(::getpid(), SIGKILL);
                                               return program_kit::StepOutcome::Continue;
                                             });
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));
    }

    // The call gets only the folders, no client and no file names.
    recover_interrupted_export(context_.folders);
    const bool new_pair = at == last;
    for (const Pair& pair : pairs) {
      SCOPED_TRACE(pair.workbook.filename().string());
      EXPECT_EQ(read_file(pair.workbook), new_pair ? "NEW-XLSX" : "OLD-XLSX");
      EXPECT_EQ(read_file(pair.packet), new_pair ? "NEW-PACKET" : "OLD-PACKET");
    }
    // A lock file whose publication died before staging anything stays,
    // inert, for the next publication to that path (a folder's recovery
    // deletes no lock file it cannot tell is a publication's).
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(other)) {
      // Names ending in .xlsx.lock are left out of the listing, so it shows anything else that
      // stays behind, such as a staging folder.
      if (!e.path().filename().string().ends_with(".xlsx.lock")) names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"engagement.json", "ledger march.xlsx", "ledger march.interchange.json",
                                            "audit-sample.v1.xlsx", "audit-sample.v1.json"}));
  }
}

TEST_F(CommandsTest, ClearWorkbookAnswersInlineAndMakesLaterChecksFail) {
  const fs::path ledger = write_ledger(3);
  const std::string digest = open(ledger);
  // The command has no result to give, and its answer is the JSON null.
  EXPECT_EQ(call("clear_workbook"), (BridgeAnswer{true, "null"}));
  // The file and its digest are unchanged; only the cached book is gone, and that alone makes the
  // request out of date.
  BridgeAnswer window = call("preview_source_window", R"({"path":")" + ledger.string() + R"(","sourceDigest":")" +
                                                          digest + R"(","sheetName":"General Ledger","anchor":1})");
  EXPECT_NE(window.json.find("REVIEW_CHANGED"), std::string::npos);
}

TEST_F(CommandsTest, ReviewPagesFollowTheLastReading) {
  const fs::path ledger = write_ledger(3);
  const std::string digest = open(ledger);
  // The closing brace is left off so that the same arguments serve apply_layout and, with a kind
  // and an offset added, the row pages.
  const std::string args = R"({"path":")" + ledger.string() + R"(","mapping":)" + mapping_json("c", "2025-02-28") +
                           R"(,"fateOverrides":[],"sourceDigest":")" + digest + "\"";
  ASSERT_TRUE(call("apply_layout", args + "}").ok);
  EXPECT_EQ(call("review_source_rows", args + R"(,"kind":"excluded","offset":500})"),
            (BridgeAnswer{true, R"({"offset":0,"total":0,"rows":[]})"}));
  // Kept rows are not a kind that can be paged here, and a negative offset is not an unsigned
  // number; both are refused rather than replaced by a default.
  EXPECT_FALSE(call("review_source_rows", args + R"(,"kind":"kept","offset":0})").ok);
  EXPECT_FALSE(call("review_source_rows", args + R"(,"kind":"blocked","offset":-1})").ok);
  // The source saved again with other bytes: changed, then no review until read again.
  write_file(ledger, read_file(ledger) + "2025-01-31,1000,9.00\n");
  EXPECT_NE(call("review_source_rows", args + R"(,"kind":"blocked","offset":0})").json.find("SOURCE_CHANGED"),
            std::string::npos);
  // Cutting off the last 21 bytes restores the original content, so the digest matches again. The
  // request is still refused, because noticing the change dropped the review, and the old bytes
  // coming back do not revive it.
  write_file(ledger, read_file(ledger).substr(0, read_file(ledger).size() - 21));
  EXPECT_NE(call("review_source_rows", args + R"(,"kind":"blocked","offset":0})").json.find("REVIEW_CHANGED"),
            std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
