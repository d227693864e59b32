// The procedure-library commands through the real dispatcher, in a scratch
// data folder (APPDATA) with the save dialog scripted.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "lib/application_config.hpp"
#include "library/builtin_libraries.hpp"
#include "library/catalogue_writer.hpp"
#include "library/installed_library.hpp"
#include "library/library_export.hpp"
#include "library/library_install.hpp"
#include "library/library_status.hpp"
#include "library/procedure_fixtures.hpp"
#include "library/library_sources.hpp"
#include "library/procedure_plan.hpp"
#include "paper/paper_document.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::BridgeAnswer;
using platform::CommandCall;
using platform::Responder;
using platform::testing::read_file_text;
using platform::testing::read_text;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using testing::fixture_procedure;

// Expected paths and records are built from this kind, so it has to be the one the fixture makes
// current; otherwise the checks would look at another kind's files.
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// The text stops just inside the message's opening quote, and `refusal` adds the sentence and
// closes both the string and the object. The sentence goes in unescaped, so it must hold nothing
// that JSON writes differently, such as a straight quote or a backslash.
constexpr std::string_view refused = R"({"code":"PROCEDURE_LIBRARY_REFUSED","message":")";
std::string refusal(std::string_view message) { return std::string(refused) + std::string(message) + "\"}"; }

// The tail that follows a problem sentence when the built-in library stands in for a broken
// installed one. It begins with a space so that it can be joined directly. A refused roll-back
// gives the problem sentence without it.
constexpr std::string_view roll_back_or_install =
    " New papers use the built-in library until you roll back or install a library again.";

// Sends one command through the dispatcher and waits for its answer. The promise is shared with
// the responder's callback, so an answer that arrives after the wait has ended still has somewhere
// to go. A second answer to the same call would make set_value throw. `args` is the JSON text of
// the arguments object.
BridgeAnswer call(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto answer = promise->get_future();
  CommandCall c{std::move(name), std::move(args), Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(c));
  // A command that does not answer fails the test after 30 seconds instead of hanging the run, and
  // the empty answer returned then lets the caller's own checks go on.
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return answer.get();
}

// Reads a successful answer as its record. A refusal or an unreadable reply is reported together
// with the raw JSON, and a default record is returned, so the caller goes on to fail its
// comparisons and does not stop on an empty result.
template <class T>
T reply_of(const BridgeAnswer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto read = records::read_record_from_text<T>(answer.json);
  EXPECT_TRUE(read) << read.error() << "\n" << answer.json;
  return read ? *read : T{};
}

// Quotes and escapes a piece of text for use inside hand-built JSON. The result is dereferenced
// unchecked, so it takes only text the writer accepts, which means well-formed UTF-8.
std::string json_text(std::string_view text) { return *json::to_compact_text(json::Value(std::string(text))); }

std::string file_source(const fs::path& path) { return R"({"kind":"file","path":)" + json_text(path.string()) + "}"; }

// Writes a valid library text in which only the procedures and the title vary. The fixed date
// matters to the plan tests: 2026-10-01 appears in their reasons as the version 2026.10.1, next to
// the title "Firm library".
std::string library_text(const std::vector<CatalogueProcedure>& procedures, std::string title = "Firm library") {
  auto text = write_procedure_catalogue_json(procedures, title, std::string("firm-library"), "This firm",
                                             "2026-10-01", revenue);
  EXPECT_TRUE(text) << text.error().message;
  return text ? *text : std::string();
}

// Takes the hash from the validator, the same value the library's install record carries, so the
// text must be a library that validates. On a refusal the test is marked failed and an empty
// string comes back.
std::string sha_of(std::string_view text) {
  auto library = validate_procedure_library(text, revenue);
  EXPECT_TRUE(library) << library.error().message;
  return library ? library->sha256 : std::string();
}

// Keeps the order of the changes, so comparing the ids also checks how a list is sorted.
std::vector<std::string> change_ids(const std::vector<ProcedureChange>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.id);
  return out;
}

class LibraryCommands : public ::testing::Test {
 protected:
  // APPDATA points into the scratch folder before a test body runs, so the commands store their
  // files there. The current kind is process-wide state: it is set here and again in the
  // destructor, so neither an earlier test nor this one can leave another kind behind.
  LibraryCommands() : appdata_("APPDATA", root_.path().string()), kind_variable_("LEDVIK_STATEMENT_KIND", std::nullopt) {
    set_current_statement_kind(StatementKind::revenue);
  }
  ~LibraryCommands() override { set_current_statement_kind(StatementKind::revenue); }

  // The fixture does not create this folder itself. Several tests rely on that and take its
  // absence afterwards as proof that a command wrote nothing.
  [[nodiscard]] fs::path data() const { return root_.path() / std::string(program_identifier); }
  [[nodiscard]] fs::path pointer_file() const { return installed_record_path(data(), revenue); }

  // A library file the user picks.
  fs::path picked(const std::string& name, const std::string& text) {
    // Picked files lie beside the data folder and not in it, so choosing one does not bring the
    // data folder into being. Using a name again replaces the earlier file.
    const fs::path path = root_.path() / "picked" / name;
    write_text(path, text);
    return path;
  }

  BridgeAnswer preview(const fs::path& path) { return call("preview_procedure_library", R"({"source":)" + file_source(path) + "}"); }
  // The hash is a separate argument and is not worked out from the file, so a test can send one
  // that no longer fits what the file holds.
  BridgeAnswer install(const fs::path& path, const std::string& sha) {
    return call("install_procedure_library",
                R"({"source":)" + file_source(path) + R"(,"expectedSha256":)" + json_text(sha) + "}");
  }
  BridgeAnswer status() { return call("procedure_library_status", "{}"); }
  BridgeAnswer rollback() { return call("rollback_procedure_library", "{}"); }

  // The small library installed as the current one; its record.
  InstallRecord install_small(const std::vector<CatalogueProcedure>& procedures) {
    // Installs without a preview, which works because the command asks only that the hash fit the
    // text. The record returned is read from the command's own reply, so it carries the install
    // date.
    const std::string text = library_text(procedures);
    const fs::path path = picked("small.json", text);
    const auto after = reply_of<ProcedureLibraryStatus>(install(path, sha_of(text)));
    return after.current;
  }

  // The order of these members matters. The folder is built first because the variable's value is
  // its path, and it is destroyed last, after both variables have been put back.
  TempFolder root_;
  ScopedVariable appdata_;
  ScopedVariable kind_variable_;
};

// ---- Status --------------------------------------------------------------------------

TEST_F(LibraryCommands, StatusWithoutAPointerWithOneAndWithAnUnusableCurrentFile) {
  const InstallRecord builtin = builtin_library_summary(revenue);
  BridgeAnswer a = status();
  ASSERT_TRUE(a.ok);
  // Compared as text and not as a record, so the written form of the members without a value is
  // checked too. The members are the current library, its trust label, the previous library, the
  // problem and the earlier-default flag.
  EXPECT_EQ(a.json, *records::to_compact_text(ProcedureLibraryStatus{builtin, "Built into this app", {}, {}, false}));

  // The earlier firm default counts while it reads and no pointer exists.
  const fs::path firm_file = data() / std::string(revenue.firm_library_file);
  // A folder under the firm file's name exists but cannot be read as a file, which shows that the
  // flag depends on reading and not on the name being there.
  fs::create_directories(firm_file);
  EXPECT_FALSE(reply_of<ProcedureLibraryStatus>(status()).earlier_firm_default) << "a folder does not read";
  fs::remove(firm_file);
  // An object without procedures is enough to turn the flag on, so at this point the file only has
  // to read, not to pass as a library.
  write_text(firm_file, "{}");
  EXPECT_TRUE(reply_of<ProcedureLibraryStatus>(status()).earlier_firm_default);

  const InstallRecord small = install_small({fixture_procedure("agree-tb")});
  EXPECT_EQ(small.installed_on, today_utc_date());
  // The firm file is still on disk, yet the flag is false again because an installed library now
  // has its pointer. The built-in library, current until now, has become the previous one.
  EXPECT_EQ(reply_of<ProcedureLibraryStatus>(status()),
            (ProcedureLibraryStatus{small, "Unverified/local library", builtin, {}, false}));

  struct Case {
    const char* what;
    bool remove;
    std::string problem;
  };
  // The cases run in this order on one file: it is edited first and then deleted. The pointer is
  // left alone throughout, so both problems concern the same installed library.
  const Case cases[] = {
      {"edited", false,
       "The installed procedure library file has changed on disk since it was installed." + std::string(roll_back_or_install)},
      {"deleted", true, "The installed procedure library file is missing." + std::string(roll_back_or_install)},
  };
  const fs::path file = installed_library_path(data(), revenue, small.sha256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The edit adds a single space at the end. The JSON still means the same, so only a check on
    // the exact bytes can notice the change.
    if (c.remove) fs::remove(file);
    else write_text(file, read_text(file) + " ");
    // The built-in library appears twice: as the current one because it stands in for the unusable
    // file, and as the previous one because it was in use before the install.
    EXPECT_EQ(reply_of<ProcedureLibraryStatus>(status()),
              (ProcedureLibraryStatus{builtin, "Built into this app", builtin, c.problem, false}));
  }
}

TEST_F(LibraryCommands, NoDataFolderIsTheEngagementWriteFailure) {
  // A folder variable that is not UTF-8 names no folder.
  ScopedVariable no_appdata("APPDATA", "/profiles/\xC3");
  // An empty list would itself be refused as a library with no procedures. The folder failure is
  // expected instead, which fixes the order: the data folder is looked up before the source is
  // examined.
  const std::string empty_list = R"({"kind":"paper","procedures":[],"basis":{"framework":"ifrs","yearEnd":"2026-12-31"}})";
  for (const auto& [name, args] : std::initializer_list<std::pair<std::string, std::string>>{
           {"procedure_library_status", "{}"},
           {"rollback_procedure_library", "{}"},
           {"preview_procedure_library", R"({"source":)" + empty_list + "}"},
           {"install_procedure_library", R"({"source":)" + empty_list + R"(,"expectedSha256":""})"}}) {
    SCOPED_TRACE(name);
    const BridgeAnswer a = call(name, args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json,
              R"({"code":"ENGAGEMENT_WRITE_FAILED","message":"The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you were working from."})");
  }
}

// ---- Preview --------------------------------------------------------------------------

TEST_F(LibraryCommands, PreviewOfTheBytesInUseAndOfTheSameProceduresReindented) {
  const std::string builtin_text(builtin_procedure_library_text(revenue));
  auto builtin = load_builtin_procedure_library(revenue);
  ASSERT_TRUE(builtin);
  const auto count = static_cast<std::uint32_t>(builtin->catalogue.procedures.size());

  // With nothing installed, the built-in library is the one in use. Picking a file with exactly
  // its bytes is therefore recognised as already installed, with each of its procedures unchanged.
  const LibraryPreview same = reply_of<LibraryPreview>(preview(picked("same.json", builtin_text)));
  EXPECT_TRUE(same.already_installed);
  EXPECT_EQ(same.unchanged, count);
  EXPECT_EQ(same.procedure_count, count);
  EXPECT_TRUE(same.added.empty() && same.modified.empty() && same.retired.empty());
  EXPECT_EQ(same.record, install_record_from_library(*builtin, LibraryOrigin::File, "same.json", ""));
  // The install date stays empty in a preview and is filled in only by an install.
  EXPECT_EQ(same.record.installed_on, "");
  EXPECT_EQ(same.trust, "Unverified/local library");
  EXPECT_EQ(same.compared_with, builtin_library_summary(revenue));

  auto value = json::read_strict_json_value(builtin_text);
  ASSERT_TRUE(value);
  // Writing the parsed value compactly changes the bytes but not the procedures. The two answers
  // then part: the library is no longer the one installed, yet nothing in it counts as changed.
  const std::string compact = *json::to_compact_text(*value);
  const LibraryPreview reindented = reply_of<LibraryPreview>(preview(picked("compact.json", compact)));
  EXPECT_FALSE(reindented.already_installed);
  EXPECT_EQ(reindented.unchanged, count);
  EXPECT_TRUE(reindented.added.empty() && reindented.modified.empty() && reindented.retired.empty());
  EXPECT_FALSE(fs::exists(data())) << "a preview writes nothing";
}

TEST_F(LibraryCommands, PreviewSortsEveryProcedureAndRetiresInTheOrderInUse) {
  // In use: a, b, c, d, e (installed).
  std::vector<CatalogueProcedure> in_use;
  for (const char* id : {"a", "b", "c", "d", "e"}) in_use.push_back(fixture_procedure(id));
  const InstallRecord current = install_small(in_use);

  // Candidate: new first, e with another default, a with an applicability,
  // c proposed, b unchanged; d gone.
  std::vector<CatalogueProcedure> candidate;
  candidate.push_back(fixture_procedure("new-check"));
  // The candidate is built from copies of the procedures in use, each altered in one member, so a
  // procedure is listed as modified for that one difference and no other.
  CatalogueProcedure e = in_use[4];
  e.default_applicable = false;
  candidate.push_back(e);
  CatalogueProcedure a = in_use[0];
  a.applicability = Applicability{{ReportingFramework::Ifrs}, {}, {}, std::nullopt};
  candidate.push_back(a);
  CatalogueProcedure c = in_use[2];
  c.content_status = SingleValueStatus::Proposed;
  candidate.push_back(c);
  candidate.push_back(in_use[1]);

  const LibraryPreview p = reply_of<LibraryPreview>(preview(picked("next.json", library_text(candidate, "Next"))));
  EXPECT_EQ(change_ids(p.added), (std::vector<std::string>{"new-check"}));
  // Modified procedures follow the candidate's order, e, a, c, and not the order a, c, e of the
  // library in use. The checks by position below depend on this: index 1 is a and index 2 is c.
  EXPECT_EQ(change_ids(p.modified), (std::vector<std::string>{"e", "a", "c"}));
  EXPECT_EQ(change_ids(p.retired), (std::vector<std::string>{"d"}));
  // The counts add up on both sides. The five in use are three modified, one retired and one
  // unchanged; the five in the candidate are one added, three modified and one unchanged.
  EXPECT_EQ(p.unchanged, 1u);
  EXPECT_EQ(p.modified[1].applies_to, "IFRS Accounting Standards");
  EXPECT_TRUE(p.modified[2].proposed);
  // A retired procedure is described from the library in use, since the candidate no longer has
  // it. One without an applicability reads "Every paper".
  EXPECT_EQ(p.retired[0], (ProcedureChange{"d", "1", "Library wording of d.", "Every paper", false}));
  EXPECT_EQ(p.compared_with, current);
  EXPECT_FALSE(p.already_installed);

  // With the current file gone the built-in library is compared instead.
  fs::remove(installed_library_path(data(), revenue, current.sha256));
  EXPECT_EQ(reply_of<LibraryPreview>(preview(picked("next.json", library_text(candidate, "Next")))).compared_with,
            builtin_library_summary(revenue));
}

TEST_F(LibraryCommands, APaperPreviewsAsTheFirmDefault) {
  // The list goes through the production codec, so the nested argument has the same form the
  // command reads.
  const std::string procedures = *records::codec_to_text(catalogue_procedure_list, {fixture_procedure("firm-own-check")},
                                                         json::TextStyle::Compact);
  const LibraryPreview p = reply_of<LibraryPreview>(call(
      "preview_procedure_library", R"({"source":{"kind":"paper","procedures":)" + procedures +
                                       R"(,"basis":{"framework":"ifrs","yearEnd":"2026-12-31"}}})"));
  EXPECT_EQ(p.record.origin, LibraryOrigin::Paper);
  // A paper is not a file, so the record has no file name at all, as against an empty one.
  EXPECT_EQ(p.record.file_name, std::nullopt);
  EXPECT_EQ(p.record.title, "Firm default \u2014 Revenue Work Programme");
  EXPECT_EQ(p.record.package_id, "firm-default-revenue");
  EXPECT_EQ(p.record.declared_publisher, "This firm (saved from a paper)");
  EXPECT_EQ(p.trust, "Unverified/local library");
  EXPECT_EQ(change_ids(p.added), (std::vector<std::string>{"firm-own-check"}));
}

TEST_F(LibraryCommands, PreviewRefusalsAreWholeRecordsOrArgumentErrors) {
  // The first three refusals come from reading the source, after the arguments were accepted, so
  // each is a code with its message. The sources in the loop below fail earlier and are answered
  // as one JSON string.
  EXPECT_EQ(preview(root_.path() / "absent.json").json, refusal("That file could not be opened. Nothing was installed."));
  EXPECT_EQ(preview(picked("empty.json", "")).json, refusal("That file is empty. Nothing was installed."));
  EXPECT_EQ(call("preview_procedure_library", R"({"source":{"kind":"earlierFirmDefault"}})").json,
            refusal("No earlier firm default was found."));
  // Four ways not to be a source: a kind that does not exist, no kind, a file without its path,
  // and a plain string where an object belongs.
  for (const char* source : {R"({"kind":"web"})", R"({"path":"/x"})", R"({"kind":"file"})", R"("file")"}) {
    SCOPED_TRACE(source);
    const BridgeAnswer a = call("preview_procedure_library", std::string(R"({"source":)") + source + "}");
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.json.starts_with("\"invalid args `source` for command `preview_procedure_library`: ")) << a.json;
  }
}

// ---- Install and roll-back ---------------------------------------------------------------

TEST_F(LibraryCommands, InstallThenRollBackTwiceGoesBackAndForward) {
  const InstallRecord builtin = builtin_library_summary(revenue);
  const std::string text = library_text({fixture_procedure("agree-tb")});
  const fs::path path = picked("firm.json", text);
  const LibraryPreview seen = reply_of<LibraryPreview>(preview(path));

  const auto installed = reply_of<ProcedureLibraryStatus>(install(path, seen.record.sha256));
  // What was previewed is what gets installed: the expected record is the previewed one with only
  // the install date added.
  InstallRecord expected = seen.record;
  expected.installed_on = today_utc_date();
  EXPECT_EQ(installed, (ProcedureLibraryStatus{expected, "Unverified/local library", builtin, {}, false}));
  EXPECT_EQ(read_text(installed_library_path(data(), revenue, seen.record.sha256)), text);

  EXPECT_EQ(install(path, seen.record.sha256).json,
            refusal("That library is already the installed library. Nothing changed."));

  // A roll-back exchanges the current and the previous library and does not drop the one left
  // behind. That is why the second roll-back leads forward again to the firm's library, with its
  // original install date.
  EXPECT_EQ(reply_of<ProcedureLibraryStatus>(rollback()),
            (ProcedureLibraryStatus{builtin, "Built into this app", expected, {}, false}));
  EXPECT_EQ(reply_of<ProcedureLibraryStatus>(rollback()),
            (ProcedureLibraryStatus{expected, "Unverified/local library", builtin, {}, false}));
}

TEST_F(LibraryCommands, RefusalsThatLeaveEverythingAsItWas) {
  // Nothing has been installed yet, so there is no pointer and no previous library, not even the
  // built-in one.
  EXPECT_EQ(rollback().json, refusal("There is no earlier library to go back to."));

  const std::string builtin_text(builtin_procedure_library_text(revenue));
  // The built-in library counts as installed without a pointer, so installing its own bytes is
  // refused as well.
  EXPECT_EQ(install(picked("builtin.json", builtin_text), sha_of(builtin_text)).json,
            refusal("That library is already the installed library. Nothing changed."));

  const std::string text = library_text({fixture_procedure("agree-tb")});
  const fs::path path = picked("firm.json", text);
  const std::string sha = sha_of(text);
  std::string upper = sha;
  // The capitals spell the same digest, but the hash is compared as text, so the install takes it
  // for another library and refuses.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  constexpr std::string_view changed =
      "That library changed after it was previewed. Preview it again before installing. Nothing was installed.";
  EXPECT_EQ(install(path, upper).json, refusal(changed));
  // Edited after the preview, still a valid library.
  write_text(path, library_text({fixture_procedure("agree-tb"), fixture_procedure("cut-off")}));
  // The new file would pass as a library by itself. Only the hash from before the edit shows that
  // this is not what the user saw.
  EXPECT_EQ(install(path, sha).json, refusal(changed));
  EXPECT_FALSE(fs::exists(data())) << "nothing was written";
}

TEST_F(LibraryCommands, TheStoreFileIsKeptWhenRightAndReplacedWhenNot) {
  const std::string text = library_text({fixture_procedure("agree-tb")});
  const std::string sha = sha_of(text);
  const fs::path store = installed_library_path(data(), revenue, sha);
  const fs::path path = picked("firm.json", text);

  write_text(store, text);
  // The inode number tells the file itself from a new one put under its name, which comparing the
  // contents could not do here, since both would hold the same text.
  struct stat before {};
  ASSERT_EQ(::stat(store.c_str(), &before), 0);
  ASSERT_TRUE(install(path, sha).ok);
  struct stat after {};
  ASSERT_EQ(::stat(store.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the right file is not written again";

  // The roll-back is needed first: while this library is current, installing it again would be
  // refused before the store was looked at.
  ASSERT_TRUE(rollback().ok);
  // The store's file name is formed from the hash, but the name alone is not believed: a file with
  // other contents is replaced by the right text.
  write_text(store, "other bytes");
  ASSERT_TRUE(install(path, sha).ok);
  EXPECT_EQ(read_text(store), text);
}

TEST_F(LibraryCommands, AStoreThatCannotTakeTheFileKeepsThePointer) {
  const InstallRecord first = install_small({fixture_procedure("agree-tb")});
  // The raw bytes of the pointer are kept, so the comparison after the failed install would also
  // show a rewrite that still named the same library.
  const std::string pointer_before = read_text(pointer_file());

  const std::string text = library_text({fixture_procedure("cut-off")});
  const std::string sha = sha_of(text);
  // A folder where the library file would go cannot be replaced by a file.
  fs::create_directories(installed_library_path(data(), revenue, sha) / "kept");
  // The sentence says "saved", the failure of storing the library file. A failure in writing the
  // pointer says "installed" instead, so the two steps can be told apart.
  EXPECT_EQ(install(picked("next.json", text), sha).json,
            refusal("The library could not be saved. The previously installed library is still in use."));
  EXPECT_EQ(read_text(pointer_file()), pointer_before);
  EXPECT_EQ(reply_of<ProcedureLibraryStatus>(status()).current, first);
}

TEST_F(LibraryCommands, AFailedPointerWriteKeepsTheOldPointer) {
  const InstallRecord first = install_small({fixture_procedure("agree-tb")});
  const std::string pointer_before = read_text(pointer_file());
  const std::string text = library_text({fixture_procedure("cut-off")});
  const std::string sha = sha_of(text);
  write_text(installed_library_path(data(), revenue, sha), text);  // in the store already: not written again
  const fs::path path = picked("next.json", text);

  // While the install runs no file may grow past 16 bytes, so only the
  // pointer's write fails.
  std::signal(SIGXFSZ, SIG_IGN);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write simply fails with an error, as it would on a full disk, and the
  // command can answer.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise its
  // own limit again afterwards. The limit covers the whole process, not just the thread that
  // writes.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const BridgeAnswer a = install(path, sha);
  // The old limit comes back before the answer is checked, so that reporting a failure or writing
  // a later file is not cut off at 16 bytes.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);

  EXPECT_EQ(a.json,
            refusal("The library could not be installed. The previously installed library is still in use."));
  EXPECT_EQ(read_text(pointer_file()), pointer_before);
  EXPECT_EQ(reply_of<ProcedureLibraryStatus>(status()).current, first);
  // The library text waits in the store although no pointer names it; a failed pointer write does
  // not take it away.
  EXPECT_EQ(read_text(installed_library_path(data(), revenue, sha)), text);
}

TEST_F(LibraryCommands, ARollBackToAFileThatChangedIsRefused) {
  const InstallRecord first = install_small({fixture_procedure("agree-tb")});
  const std::string text = library_text({fixture_procedure("cut-off")});
  ASSERT_TRUE(install(picked("next.json", text), sha_of(text)).ok);
  const std::string pointer_before = read_text(pointer_file());
  // The file removed belongs to the previous library, the one a roll-back would make current. The
  // current library's file stays whole.
  fs::remove(installed_library_path(data(), revenue, first.sha256));
  // The sentence ends without the advice to roll back or install again, because nothing falls back
  // to the built-in library: the current one remains in use.
  EXPECT_EQ(rollback().json, refusal("The installed procedure library file is missing."));
  EXPECT_EQ(read_text(pointer_file()), pointer_before);
}

// ---- Plan -----------------------------------------------------------------------------------

PaperProcedure paper_procedure(const CatalogueProcedure& p) { return catalogue_procedure_to_paper_procedure(p); }

class PlanCommand : public LibraryCommands {
 protected:
  // Runs after the base constructor has set APPDATA and the kind, so each plan test starts with
  // this library already installed in its own scratch folder.
  PlanCommand() {
    // Each applicability restricts one thing and leaves the rest empty, and empty means no
    // restriction. The window has a start, 2027-01-01, measured at the period's beginning, and no
    // end.
    Applicability sme_2025{{ReportingFramework::IfrsForSmes}, {SmeEdition::Edition2025}, {}, std::nullopt};
    Applicability late{{}, {}, {}, EffectiveWindow{PeriodPoint::PeriodBegin, std::string("2027-01-01"), std::nullopt}};
    Applicability ifrs_only{{ReportingFramework::Ifrs}, {}, {}, std::nullopt};
    // Tests pick procedures by position: 0 is a, 1 is b, 2 is sme-2025, 3 is late, 4 is ifrs-only
    // and 5 is c. Reordering this list would change what they compare.
    library_ = {fixture_procedure("a"), fixture_procedure("b"), fixture_procedure("sme-2025", sme_2025),
                fixture_procedure("late", late), fixture_procedure("ifrs-only", ifrs_only), fixture_procedure("c")};
    // The fixture numbers a procedure "1" by default, so b gets another number to show that the
    // library's numbers reach the paper.
    library_[1].number = "2";
    record_ = install_small(library_);
  }

  // Starts from the default paper and replaces only the procedures and the basis, so the rest
  // reads as a valid paper.
  static Paper paper_with(std::vector<PaperProcedure> procedures, std::optional<ProcedureBasis> basis = std::nullopt) {
    auto paper = default_paper(revenue);
    EXPECT_TRUE(paper);
    paper->procedures = std::move(procedures);
    paper->procedure_basis = std::move(basis);
    return *paper;
  }

  static std::string request_text(const BasisRequest& request) { return *records::to_compact_text(request); }

  // The library choice is put between quotes unescaped, so it must be a plain word. The tests send
  // "installed", "builtIn" and, to be refused, "latest".
  BridgeAnswer plan(const Paper& paper, const BasisRequest& request, std::string_view library = "installed") {
    return call("plan_procedure_update", R"({"paper":)" + *paper_reply_text(paper) + R"(,"basis":)" +
                                             request_text(request) + R"(,"library":")" + std::string(library) + "\"}");
  }

  std::vector<CatalogueProcedure> library_;
  InstallRecord record_;
};

// The paper's procedures saved as the firm default give a clerk's own step a
// library id ("custom-1" becomes "firm-1"); planned again on that library,
// the step is the one already on the paper, not added beside it. A library
// procedure of such an id whose work differs is the library's own.
TEST_F(PlanCommand, AClerksStepSavedAsTheFirmDefaultIsAlreadyThereWhenPlannedAgain) {
  CatalogueProcedure step = fixture_procedure("custom-1");
  step.wording = "Our own step.";
  CatalogueProcedure changed = fixture_procedure("custom-2");
  PaperProcedure own = paper_procedure(step);
  own.custom = true;
  own.response = "Done";
  PaperProcedure own_changed = paper_procedure(changed);
  own_changed.custom = true;
  BasisRequest request;
  request.framework = ReportingFramework::Ifrs;
  request.year_end = "2026-12-31";
  // Reads the firm default straight from the library code, without a preview or an install, to get
  // the text in which the clerk's steps have received their library ids.
  auto source = read_library_source(data(), revenue, LibrarySource{LibraryPaperSource{{library_[0], step, changed}, request}});
  ASSERT_TRUE(source) << source.error().message;
  // The second step's wording is changed in the library after it was saved.
  std::string text = source->bytes;
  const std::string from = "Library wording of custom-2.";
  // If the fixture's wording were to change, the replacement below would have nothing to replace;
  // this stops the test there with a clear cause.
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "Reworded by the firm.");
  ASSERT_TRUE(install(picked("firm-default.json", text), sha_of(text)).ok);

  const ProcedureUpdatePlan p =
      reply_of<ProcedureUpdatePlan>(plan(paper_with({paper_procedure(library_[0]), own, own_changed}), request));
  // The library holds a, firm-1 and firm-2. The paper has a, and firm-1 has the wording of the
  // clerk's first step, so only the reworded firm-2 is new.
  EXPECT_EQ(change_ids(p.added), (std::vector<std::string>{"firm-2"}));
  const auto times = [&](std::string_view wording) {
    return std::ranges::count_if(p.procedures, [&](const PaperProcedure& q) { return q.wording == wording; });
  };
  EXPECT_EQ(times("Our own step."), 1);
  EXPECT_EQ(p.custom_kept, 2u);
  // The clerk's steps come last and keep the paper's order, so they are found from the end of the
  // list. They are equal in full, which includes their custom ids.
  EXPECT_EQ(p.procedures.back(), own_changed);
  EXPECT_EQ(*(p.procedures.end() - 2), own) << "the clerk's answer stays with it";
}

TEST_F(PlanCommand, EveryKindOfChangeOnAnSmePaperWithoutEdition) {
  PaperProcedure a = paper_procedure(library_[0]);
  a.number = "9";  // renumbered only
  a.ticked = true;
  a.response = "Agreed";
  PaperProcedure b = paper_procedure(library_[1]);
  b.wording = "Older wording.";  // modified
  b.applicable = false;
  b.response = "Old answer";
  b.na_reason = "Not relevant";
  b.ticked = true;
  PaperProcedure sme = paper_procedure(library_[2]);  // waits on the edition: leaves
  PaperProcedure gone = paper_procedure(fixture_procedure("gone"));
  gone.content_status = SingleValueStatus::Proposed;
  PaperProcedure own = paper_procedure(fixture_procedure("custom-1"));
  own.custom = true;
  // A custom step may carry the same id as a library procedure. It must not be taken for that
  // procedure: the library's own c is still added, and the clerk's wording is left alone.
  PaperProcedure shares_c = paper_procedure(fixture_procedure("c"));  // custom with a library id
  shares_c.custom = true;
  shares_c.wording = "The clerk's own.";
  // The order is mixed on purpose, so that lists following the paper and lists following the
  // library come out differently.
  const Paper paper = paper_with({own, gone, b, sme, a, shares_c});

  BasisRequest request;
  request.framework = ReportingFramework::IfrsForSmes;
  request.year_end = "2026-12-31";
  const ProcedureUpdatePlan p = reply_of<ProcedureUpdatePlan>(plan(paper, request));

  // Of the library's procedures missing from the paper, only c is added. The ifrs-only one belongs
  // to another framework, and late cannot be decided without a period start.
  EXPECT_EQ(change_ids(p.added), (std::vector<std::string>{"c"}));
  EXPECT_EQ(change_ids(p.modified), (std::vector<std::string>{"b"}));
  EXPECT_EQ(change_ids(p.renumbered), (std::vector<std::string>{"a"}));
  // Retired procedures follow the paper, where gone stands before sme-2025. The second leaves
  // although the library still has it, because the request names no edition.
  EXPECT_EQ(change_ids(p.retired), (std::vector<std::string>{"gone", "sme-2025"}));
  EXPECT_EQ(p.retired[0], (ProcedureChange{"gone", "1", "Library wording of gone.", "Every paper", true}));
  EXPECT_EQ(p.retired[1].applies_to, "IFRS for SMEs (2025 edition)");
  // Staled work is b, whose wording changed, and the two that leave. Procedure a was ticked and
  // answered too, but a new number alone does not make its work stale.
  EXPECT_EQ(p.staled_ids, (std::vector<std::string>{"b", "gone", "sme-2025"}));
  // The old versions are kept whole, with their answers and ticks. The modified one comes first
  // and the retired ones after it, although on the paper gone stands before b.
  EXPECT_EQ(p.superseded, (std::vector<PaperProcedure>{b, gone, sme}));
  EXPECT_EQ(p.unchanged, 0u);
  EXPECT_EQ(p.custom_kept, 2u);
  // Each open answer has its cause in the library: late needs the period's beginning, and sme-2025
  // needs the edition.
  EXPECT_EQ(p.pending, (std::vector<PendingAnswer>{PendingAnswer::PeriodStart, PendingAnswer::SmeEdition}));
  EXPECT_EQ(p.basis.pending, p.pending);

  // Library order first (a, b, c), then the custom ones in the paper's order.
  ASSERT_EQ(p.procedures.size(), 5u);
  PaperProcedure kept_a = a;
  kept_a.number = "1";
  EXPECT_EQ(p.procedures[0], kept_a) << "answers and ticks stay";
  // The replacement takes its wording and number from the library and the applicable flag, answer
  // and reason from the paper. The tick is dropped, so the clerk has to confirm the new wording.
  PaperProcedure new_b = paper_procedure(library_[1]);
  new_b.applicable = false;
  new_b.response = "Old answer";
  new_b.na_reason = "Not relevant";
  EXPECT_EQ(p.procedures[1], new_b) << "answers carried over, not ticked";
  EXPECT_EQ(p.procedures[2], paper_procedure(library_[5]));
  EXPECT_EQ(p.procedures[3], own);
  EXPECT_EQ(p.procedures[4], shares_c);

  EXPECT_EQ(p.reason, "Procedures reviewed for IFRS for SMEs, edition not yet confirmed from Firm library 2026.10.1");
  ASSERT_EQ(p.basis.history.size(), 1u);
  // The paper came without a basis, so the history begins with this one entry, and its text is the
  // plan's own reason.
  EXPECT_EQ(p.basis.history[0], (BasisChange{today_utc_date(), p.reason}));
  EXPECT_EQ(p.basis.library, record_);
  EXPECT_EQ(p.basis.library_trust, "Unverified/local library");
  EXPECT_EQ(p.basis.library_problem, std::nullopt);
  EXPECT_FALSE(p.basis.early_adoption) << "an absent earlyAdoption reads false";
}

TEST_F(PlanCommand, PlanningAgainForTheSameBasisChangesNothing) {
  BasisRequest request;
  request.framework = ReportingFramework::Ifrs;
  request.year_end = "2026-12-31";
  request.period_start = "2026-01-01";
  request.presentation = PresentationStandard::Ias1;
  const ProcedureUpdatePlan first = reply_of<ProcedureUpdatePlan>(plan(paper_with({}), request));
  // Two of the six stay out. The sme-2025 one is for another framework, and late applies to
  // periods beginning from 2027-01-01, while this one begins on 2026-01-01.
  EXPECT_EQ(change_ids(first.added), (std::vector<std::string>{"a", "b", "ifrs-only", "c"}));

  // The first plan's procedures and basis are put back on a paper unaltered, as if the user had
  // accepted the plan and asked once more.
  const ProcedureUpdatePlan again = reply_of<ProcedureUpdatePlan>(plan(paper_with(first.procedures, first.basis), request));
  EXPECT_TRUE(again.added.empty() && again.modified.empty() && again.renumbered.empty() && again.retired.empty());
  EXPECT_TRUE(again.superseded.empty() && again.staled_ids.empty());
  EXPECT_EQ(again.unchanged, 4u);
  EXPECT_EQ(again.procedures, first.procedures);
  EXPECT_EQ(again.reason, "Procedures re-checked for IFRS Accounting Standards");
  // A re-check that changes no procedure is still entered in the history, so there are two
  // entries.
  ASSERT_EQ(again.basis.history.size(), 2u);

  // Without a period start the procedure whose window runs from the period's
  // beginning waits on it.
  BasisRequest open = request;
  // The presentation is taken away together with the period start, yet only the period start is
  // reported as pending: for this request a missing presentation leaves no question open.
  open.presentation.reset();
  open.period_start.reset();
  EXPECT_EQ(reply_of<ProcedureUpdatePlan>(plan(paper_with({}), open)).pending,
            (std::vector<PendingAnswer>{PendingAnswer::PeriodStart}));
}

TEST_F(PlanCommand, TheReasonNamesWhatChanged) {
  BasisRequest sme_2015;
  sme_2015.framework = ReportingFramework::IfrsForSmes;
  sme_2015.year_end = "2026-12-31";
  sme_2015.period_start = "2026-01-01";
  sme_2015.sme_edition = SmeEdition::Edition2015;
  BasisRequest sme_2025 = sme_2015;
  sme_2025.sme_edition = SmeEdition::Edition2025;
  sme_2025.early_adoption = true;
  // Only the hash differs from the installed record. That makes it another library, even though
  // the title and the version in the reason would read the same.
  InstallRecord other = record_;
  other.sha256 = std::string(64, '0');

  BasisRequest ias1;
  ias1.framework = ReportingFramework::Ifrs;
  ias1.year_end = "2027-12-31";
  ias1.period_start = "2027-01-01";
  ias1.presentation = PresentationStandard::Ias1;
  BasisRequest ifrs18 = ias1;
  // Differs from the request above only in the presentation standard, which the reason does not
  // count as a change of basis. The last case therefore expects the wording of a re-check.
  ifrs18.presentation = PresentationStandard::Ifrs18;

  struct Case {
    BasisRequest before;
    InstallRecord library;
    BasisRequest now;
    std::string reason;
  };
  // The cases cover the four combinations: basis and library both changed, only the basis, only
  // the library, and neither. The fifth changes the presentation alone and reads like the fourth.
  const Case cases[] = {
      {sme_2015, other, sme_2025,
       "Basis changed from IFRS for SMEs, 2015 edition to IFRS for SMEs, 2025 edition (applied early); library Firm "
       "library 2026.10.1"},
      {sme_2015, record_, sme_2025,
       "Basis changed from IFRS for SMEs, 2015 edition to IFRS for SMEs, 2025 edition (applied early)"},
      {sme_2015, other, sme_2015, "Updated from Firm library 2026.10.1"},
      {sme_2015, record_, sme_2015, "Procedures re-checked for IFRS for SMEs, 2015 edition"},
      {ias1, record_, ifrs18, "Procedures re-checked for IFRS Accounting Standards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const BasisChange earlier{"2026-01-05", "Paper started"};
    // Builds the basis the paper already holds, with no library problem, nothing pending and one
    // earlier history entry. That entry must still stand first after the plan, with the new one
    // behind it.
    const ProcedureBasis before = procedure_basis_for_library(c.before, c.library, std::nullopt, {}, {earlier});
    const ProcedureUpdatePlan p = reply_of<ProcedureUpdatePlan>(plan(paper_with({}, before), c.now));
    EXPECT_EQ(p.reason, c.reason);
    EXPECT_EQ(p.basis.history, (std::vector<BasisChange>{earlier, {today_utc_date(), c.reason}}));
  }
}

TEST_F(PlanCommand, ABrokenInstalledFileFallsBackAndTheBuiltInIsAskedForByName) {
  BasisRequest request;
  request.framework = ReportingFramework::IfrsForSmes;
  request.year_end = "2026-12-31";
  // The fixture's constructor installed this library, so the pointer remains and names a file that
  // is gone.
  fs::remove(installed_library_path(data(), revenue, record_.sha256));
  const ProcedureUpdatePlan fallback = reply_of<ProcedureUpdatePlan>(plan(paper_with({}), request));
  EXPECT_EQ(fallback.basis.library, builtin_library_summary(revenue));
  EXPECT_EQ(fallback.basis.library_trust, "Built into this app");
  EXPECT_EQ(fallback.basis.library_problem,
            "The installed procedure library file is missing." + std::string(roll_back_or_install));

  const ProcedureUpdatePlan builtin = reply_of<ProcedureUpdatePlan>(plan(paper_with({}), request, "builtIn"));
  EXPECT_EQ(builtin.basis.library, builtin_library_summary(revenue));
  EXPECT_EQ(builtin.basis.library_problem, std::nullopt);
  // Both plans use the same built-in library and give the same procedures. They differ in the
  // recorded problem, which is set only when the built-in library stood in for another.
  EXPECT_EQ(builtin.procedures, fallback.procedures);
}

TEST_F(PlanCommand, RefusedBasesAndArguments) {
  BasisRequest request;
  request.framework = ReportingFramework::IfrsForSmes;
  request.year_end = "2026-12-31";
  // The period would begin on 2027-01-01, one day after the year end of 2026-12-31. Each date is
  // valid by itself, so the arguments are accepted and the refusal comes from the planning, with
  // its own code.
  request.period_start = "2027-01-01";
  EXPECT_EQ(plan(paper_with({}), request).json,
            R"({"code":"PROCEDURE_BASIS_REFUSED","message":"The period must begin before the year end."})");

  request.period_start.reset();
  // The command reads the paper, then the basis, then the library, and names the first that fails.
  // The paper and the basis must therefore be good here for the refusal to name the library.
  const BridgeAnswer other_library = plan(paper_with({}), request, "latest");
  EXPECT_TRUE(other_library.json.starts_with("\"invalid args `library` for command `plan_procedure_update`: "))
      << other_library.json;
  const BridgeAnswer bad_basis = call("plan_procedure_update", R"({"paper":)" + *paper_reply_text(paper_with({})) +
                                                                   R"(,"basis":{"framework":"gaap","yearEnd":"2026-12-31"},"library":"builtIn"})");
  EXPECT_TRUE(bad_basis.json.starts_with("\"invalid args `basis` for command `plan_procedure_update`: ")) << bad_basis.json;
  const BridgeAnswer bad_paper =
      call("plan_procedure_update", R"({"paper":{},"basis":)" + request_text(request) + R"(,"library":"builtIn"})");
  EXPECT_TRUE(bad_paper.json.starts_with("\"invalid args `paper` for command `plan_procedure_update`: ")) << bad_paper.json;
}

// ---- Export ----------------------------------------------------------------------------------

TEST(LibraryExportText, TheDocumentOfAnExportedList) {
  CatalogueProcedure plain = fixture_procedure("agree-tb");
  plain.default_applicable = false;
  CatalogueProcedure framed = fixture_procedure("sme-only", Applicability{{ReportingFramework::IfrsForSmes}, {}, {}, {}});
  framed.content_status = SingleValueStatus::Proposed;
  auto text = exported_library_text({plain, framed}, revenue, "2026-09-01");
  ASSERT_TRUE(text) << text.error().message;
  auto library = validate_procedure_library(*text, revenue);
  ASSERT_TRUE(library) << library.error().message;
  const ProcedureCatalogue& c = library->catalogue;
  EXPECT_EQ(c.title, "Exported list \u2014 Revenue Work Programme");
  EXPECT_EQ(c.schema, "ledvik.revenueProcedures.v1");
  EXPECT_EQ(c.written, "2026-09-01");
  ASSERT_TRUE(c.package);
  EXPECT_EQ(c.package->id, "local-export-revenue");
  // The version comes from the date 2026-09-01 without its leading zeros, giving 2026.9.1.
  EXPECT_EQ(c.package->version, "2026.9.1");
  EXPECT_EQ(c.package->publisher, "Local export (not published)");
  EXPECT_EQ(c.package->status, DeclaredStatus::Local);
  EXPECT_EQ(c.package->published, "2026-09-01");
  EXPECT_EQ(c.procedures, (std::vector<CatalogueProcedure>{plain, framed}));
  // `applicability` and `contentStatus` appear only on the procedure that has them.
  const std::size_t second = text->find("\"sme-only\"");
  ASSERT_NE(second, std::string::npos);
  // The first place the member occurs in the whole text equals the first place after the second
  // procedure's id only if it does not occur earlier, which means the first procedure was written
  // without it.
  EXPECT_EQ(text->find("\"applicability\""), text->find("\"applicability\"", second));
  EXPECT_EQ(text->find("\"contentStatus\""), text->find("\"contentStatus\"", second));
  EXPECT_NE(text->find("\"contentStatus\": \"proposed\""), std::string::npos);

  const StatementKindDescriptor other_income = statement_kind_descriptor(StatementKind::other_income);
  auto other = exported_library_text({plain}, other_income, "2026-09-01");
  ASSERT_TRUE(other) << other.error().message;
  auto other_library = validate_procedure_library(*other, other_income);
  ASSERT_TRUE(other_library);
  // The package id has the kind in lower case, while the package's kind member keeps its capital
  // letter.
  EXPECT_EQ(other_library->catalogue.package->id, "local-export-otherincome");
  EXPECT_EQ(other_library->catalogue.package->kind, "otherIncome");
  EXPECT_EQ(other_library->catalogue.title, "Exported list \u2014 Other Income Work Programme");
}

class ExportCommand : public LibraryCommands {
 protected:
  // The variable names the file of scripted dialog answers. The folder belongs to the base class,
  // which is built first, so its path is ready here.
  ExportCommand() : script_("LEDVIK_DIALOG_SCRIPT", (root_.path() / "dialogs.json").string()) {}
  // Takes a JSON array whose entries are used up in order, one for each dialog opened: a path is
  // the user's choice and null is a cancelled dialog. Opened dialogs are logged in a file beside
  // it, so without a dialog there is no log.
  void answers(const std::string& json_array) { write_text(root_.path() / "dialogs.json", json_array); }
  [[nodiscard]] std::string dialog_log() const { return read_text(root_.path() / "dialogs.json.log"); }
  static std::string procedures_text(const std::vector<CatalogueProcedure>& procedures) {
    return *records::codec_to_text(catalogue_procedure_list, procedures, json::TextStyle::Compact);
  }
  BridgeAnswer export_list(const std::vector<CatalogueProcedure>& procedures) {
    return call("export_procedure_library", R"({"procedures":)" + procedures_text(procedures) + "}");
  }
  ScopedVariable script_;
};

TEST_F(ExportCommand, SavedWhereTheUserChoseThroughOneDialog) {
  const fs::path first = root_.path() / "out" / "first.json";
  const fs::path second = root_.path() / "out" / "second.json";
  fs::create_directories(first.parent_path());
  answers("[" + json_text(first.string()) + "," + json_text(second.string()) + "]");
  // The reply is the chosen path as a JSON string, which the page can show as it is.
  ASSERT_EQ(export_list({fixture_procedure("agree-tb")}).json, json_text(first.string()));
  ASSERT_EQ(export_list({fixture_procedure("agree-tb"), fixture_procedure("cut-off")}).json, json_text(second.string()));
  // One log line is written for each dialog, so two lines for two exports show that each opened
  // exactly one. The suggested name carries the kind, revenue.
  EXPECT_EQ(dialog_log(),
            std::string(R"({"defaultPath":"revenue-procedures.v1.json","filters":[{"extensions":["json"],"name":"Procedure library"}],"kind":"save","title":""})") +
                "\n" +
                R"({"defaultPath":"revenue-procedures.v1.json","filters":[{"extensions":["json"],"name":"Procedure library"}],"kind":"save","title":""})" +
                "\n");

  // Two exports of one day differ only in their procedures.
  auto one = records::read_record_text<ProcedureCatalogue>(read_text(first));
  auto two = records::read_record_text<ProcedureCatalogue>(read_text(second));
  ASSERT_TRUE(one && two);
  EXPECT_NE(one->procedures, two->procedures);
  // With the procedures emptied, the comparison covers what remains, such as the title, the date
  // and the package, and none of that may depend on the list.
  one->procedures.clear();
  two->procedures.clear();
  EXPECT_EQ(*one, *two);
  EXPECT_EQ(one->written, today_utc_date());
  EXPECT_TRUE(validate_procedure_library(read_text(second), revenue));
}

TEST_F(ExportCommand, RefusedBeforeAnyDialogCancelledOrNotAPath) {
  // Neither answer may be used up by the refused lists below. The null is still first in line when
  // the first good export opens its dialog, and the relative path follows for the second.
  answers(R"([null, "relative.json"])");
  std::vector<CatalogueProcedure> many;
  // The most a library may carry is 300, so 301 is the smallest list that is refused for its size.
  for (int i = 0; i < 301; ++i) many.push_back(fixture_procedure("p-" + std::to_string(i)));
  struct Case {
    std::vector<CatalogueProcedure> procedures;
    std::string answer;
  };
  const Case cases[] = {
      {{fixture_procedure("agree-tb"), fixture_procedure("custom-1")},
       refusal("Procedure id \u201ccustom-1\u201d starts with \u201ccustom-\u201d, which is kept for procedures a "
               "clerk adds on a paper. Nothing was installed.")},
      {{}, refusal("That library has no procedures. Nothing was installed.")},
      {many, refusal("That library has 301 procedures; the most a library may carry is 300. Nothing was installed.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(export_list(c.procedures).json, c.answer);
  }
  EXPECT_FALSE(fs::exists(root_.path() / "dialogs.json.log")) << "no dialog opened";

  EXPECT_EQ(export_list({fixture_procedure("agree-tb")}).json, "null");
  // A relative path is turned down, since it would be resolved against whatever folder the process
  // happens to run in. The next check looks in that folder for the file.
  EXPECT_EQ(export_list({fixture_procedure("agree-tb")}).json,
            R"({"code":"BACKUP_WRITE_FAILED","message":"The backup could not be written. This paper was not wiped."})");
  EXPECT_FALSE(fs::exists("relative.json"));
  // Neither refused nor cancelled exports create the data folder, in keeping with a command that
  // does not look it up.
  EXPECT_FALSE(fs::exists(data()));

  // A procedure with nothing but an id does not read as a record, so this is an argument refusal
  // naming the key and not a library refusal.
  const BridgeAnswer unknown = call("export_procedure_library", R"({"procedures":[{"id":"x"}]})");
  EXPECT_TRUE(unknown.json.starts_with("\"invalid args `procedures` for command `export_procedure_library`: "))
      << unknown.json;
}

TEST_F(ExportCommand, AFailedWriteLeavesTheEarlierFile) {
  const fs::path target = root_.path() / "out" / "kept";
  // The chosen target is a folder with something in it, which a file cannot replace, so the write
  // fails at its destination. The folder inside must still be there afterwards.
  fs::create_directories(target / "inside");
  answers("[" + json_text(target.string()) + "]");
  EXPECT_EQ(export_list({fixture_procedure("agree-tb")}).json,
            R"({"code":"BACKUP_WRITE_FAILED","message":"The backup could not be written. This paper was not wiped."})");
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
