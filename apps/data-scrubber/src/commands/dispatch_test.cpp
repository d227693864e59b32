// The scrubber's start-up configuration and file commands, called through
// the real dispatcher on scratch folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/scrubber_test_support.hpp"
#include "files/scrubber_files.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/generated_file.hpp"
#include "lib/application.hpp"

namespace ledvik::data_scrubber {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_file_text;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;
using test_support::Answer;
using test_support::call;
using test_support::call_with_bytes;
using test_support::opened_text;
using test_support::quoted;
using test_support::refusal;
using test_support::reply_text;
using test_support::text_of;

// The order counts as well as the spelling, because the table and the manifest are compared with
// this list as whole vectors. A command added, dropped or moved in the table has to change here at
// the same place.
const std::vector<std::string> all_names = {
    "read_file_b64",  "write_file_b64", "read_text_file", "read_text_file_recoverable", "restore_text_file_from_backup",
    "write_text_file", "path_exists",   "create_dir_all", "list_dir",                   "vault_seal",
    "vault_seal_to_file", "vault_open",     "save_project_files", "show_in_folder", "app_version"};

// The path and contents go through quoted, which supplies the surrounding quotes; overwrite is
// written as a bare JSON true or false.
std::string write_text_args(const fs::path& path, const std::string& contents, bool overwrite) {
  return "{\"path\":" + quoted(path.string()) + ",\"contents\":" + quoted(contents) +
         ",\"overwrite\":" + (overwrite ? "true" : "false") + "}";
}
// write_file_b64 as the page calls it: the file's bytes raw beside the path.
Answer write_bytes(const fs::path& path, const std::string& bytes, bool overwrite) {
  // The bytes travel apart from the JSON under the argument name bytes, so they need no escaping
  // and may hold a NUL or a sequence that is not UTF-8.
  return test_support::call_with_bytes("write_file_b64",
                                       "{\"path\":" + quoted(path.string()) +
                                           ",\"overwrite\":" + (overwrite ? "true" : "false") + "}",
                                       "bytes", bytes);
}
// Counterpart of refusal for an answer already in hand, such as one from a call that carried raw
// bytes. The check does not stop the test: if the call went through after all, its text is still
// returned and compared at the call site.
std::string refused_text(const Answer& answer) {
  EXPECT_FALSE(answer.ok) << answer.json;
  return text_of(answer);
}
std::string path_args(const fs::path& path) { return "{\"path\":" + quoted(path.string()) + "}"; }

// Every file under the folder with its bytes, sorted by path.
std::vector<std::pair<std::string, std::string>> files_under(const fs::path& root) {
  // Folders are listed too, with a fixed marker in place of bytes, so a refused call that left an
  // empty folder behind would change the result. Sorting is needed because the iterator promises
  // no order and two listings are compared as whole vectors.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out.emplace_back(entry.path().string(), entry.is_regular_file() ? read_text(entry.path()) : "<folder>");
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Sets the access and modification times relative to now. A negative age puts them in the future:
// -3600 gives a time one hour ahead. Call it after the file's contents are written, because a
// later write would reset the modification time. A failed assertion leaves only this helper, so
// the calling test would run on.
void set_age(const fs::path& path, std::int64_t seconds_ago) {
  const std::time_t when = std::time(nullptr) - seconds_ago;
  struct utimbuf times {when, when};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// ---- Start-up --------------------------------------------------------------------

TEST(ScrubberCommandTable, PageCommandTypesMatchTheTable) {
  program_kit::test_support::expect_generated_file("apps/data-scrubber/ui/src/generated/commandTable.ts",
                                                   page_command_table());
}

// The fifteen names: the table, the manifest, the window's gate and the
// page's types agree; only app_version answers on the window's thread.
TEST(ScrubberCommandTable, EveryNameEverywhere) {
  std::vector<std::string> table;
  for (const program_kit::CommandEntry& e : scrubber_commands()) {
    table.emplace_back(e.name);
    // Comparing two booleans checks both directions: another command marked for the window's
    // thread fails, and so does app_version marked for the pool.
    EXPECT_EQ(e.runs == program_kit::RunsOn::WindowThread, e.name == "app_version") << e.name;
  }
  EXPECT_EQ(table, all_names);
  const platform::AppConfig config = build_application_config();
  std::vector<std::string> manifest;
  for (const platform::Permission& p : config.permissions) {
    // Each permission grants exactly one command, so access can be given or withdrawn command by
    // command. The assertion has to stop the test here, because front on an empty list is
    // undefined.
    ASSERT_EQ(p.commands.size(), 1u) << p.identifier;
    manifest.push_back(p.commands.front());
  }
  EXPECT_EQ(manifest, all_names);
  platform::CommandGate gate(config.permissions, config.capability, "main");
  const std::string page = page_command_table();
  for (const std::string& name : all_names) {
    EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
    // The two leading spaces and the \": {\" after the name make this a match on the whole member
    // name. Without them, vault_seal would be found inside vault_seal_to_file even if its own
    // member were gone.
    EXPECT_NE(page.find("  " + name + ": {"), std::string::npos) << name;
  }
  // These belong to the shell and are not in the command table, so the gate must report them under
  // a different verdict from the program's own commands.
  for (const char* granted : {"plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save", "plugin:shell|open"}) {
    EXPECT_EQ(gate.check(granted), platform::GateVerdict::ShellCommand) << granted;
  }
  // The first three use plugin names or actions outside the granted four, and App_version differs
  // from a real command only in case. The two checks together require that neither kind of access
  // is given, without fixing which refusing verdict is returned.
  for (const char* refused : {"plugin:shell|execute", "plugin:window|set_title", "plugin:fs|read_file", "App_version"}) {
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ProgramCommand) << refused;
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ShellCommand) << refused;
  }
}

TEST(ScrubberCommandTable, IdentityWindowAndPolicy) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.datascrubber");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Data Scrubber");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 600);
  const std::string policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
      "connect-src 'self'";
  // The policy has to match character for character here and again on the served page, so a source
  // added to the configuration must be entered in this test as well.
  EXPECT_EQ(config.content_security_policy, policy);
  const platform::PageFileAnswer page = platform::answer_page_file(config, "/index.html");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_security_policy, policy);
  EXPECT_NE(page.body.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(page.body.find("<title>Ledvik Data Scrubber</title>"), std::string::npos);
  // The page may load fonts and images from its own origin, so the files it uses have to be among
  // those the program serves itself.
  for (const char* font : {"/fonts/Outfit-Regular.woff2", "/fonts/Outfit-Bold.woff2", "/fonts/Outfit-ExtraBold.woff2",
                           "/illustrations/sanitize-document.svg"}) {
    EXPECT_EQ(platform::answer_page_file(config, font).status, 200) << font;
  }
  // A font that is not part of the page's files must not be answered as found; the exact status is
  // left open.
  EXPECT_NE(platform::answer_page_file(config, "/fonts/IBMPlexMono-Regular.woff2").status, 200);
}

TEST(ScrubberCommands, AppVersionIsTheProgramsVersion) {
  EXPECT_EQ(reply_text("app_version", "{}"), "1.1.1");
  // The name lacks its last letter, so this shows that a prefix does not match. The dispatcher
  // returns false for it, which is the caller's sign that the name is no command.
  EXPECT_FALSE(program_kit::test_support::call_and_wait(dispatch_scrubber_command, "app_versio").handled);
}

// Every file and vault body runs off the thread that delivers the call (the
// window's), so the window keeps serving; app_version answers on it.
TEST(ScrubberCommands, BodiesRunOnTheBlockingPool) {
  TempFolder temp;
  // Each call has to succeed, because a refusal while decoding the arguments would say nothing
  // about where a body runs. The set holds a vault command, a read-only check, a write and the one
  // command that stays on the delivering thread.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"vault_seal", R"({"passphrase":"p","plaintext":[120]})"},
      {"path_exists", path_args(temp.path())},
      {"write_text_file", write_text_args(temp.path() / "sanitized-output" / "a.txt", "a", true)},
      {"app_version", "{}"},
  };
  for (const auto& [name, args] : calls) {
    // The dispatcher copies the responder into its task, and a promise cannot be copied, so the
    // callback holds it through a shared pointer. The promise also enforces a single answer: a
    // second set_value would throw.
    auto answered = std::make_shared<std::promise<std::pair<std::thread::id, bool>>>();
    auto future = answered->get_future();
    platform::CommandCall c{name, args, platform::Responder([answered](platform::BridgeAnswer a) {
                              // The thread is recorded inside the callback, so it is the one that
                              // sends the answer, which for a pool command is the one that ran the
                              // body.
                              answered->set_value({std::this_thread::get_id(), a.ok});
                            })};
    ASSERT_TRUE(dispatch_scrubber_command(c)) << name;
    // Waiting with a limit turns an answer that never comes into a failure; calling get straight
    // away would hang the test run.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    const auto [thread, ok] = future.get();
    EXPECT_TRUE(ok) << name;
    // Again an equality of two booleans: app_version must answer on this thread, and the other
    // three must not.
    EXPECT_EQ(thread == std::this_thread::get_id(), name == "app_version") << name;
  }
}

// ---- Confinement -------------------------------------------------------------------

TEST(ScrubberFiles, WritesGoOnlyIntoTheProjectAndOutputFolders) {
  TempFolder temp;
  const fs::path client = temp.path() / "client";
  fs::create_directories(client / "sanitized-output");
  // Neither file's parent folder exists yet: only client/sanitized-output was created above. The
  // write therefore has to create the folders it needs, at more than one level in the second case.
  // Overwrite is false, which is no obstacle for a first file.
  const std::vector<fs::path> accepted = {client / ".ledvik-scrubber" / "state.json",
                                          temp.path() / "x" / "sanitized-output" / "xlsx" / "a.xlsx"};
  for (const fs::path& path : accepted) {
    // A successful write answers with JSON null, and reply_text reports an answer that is no
    // string in this form.
    EXPECT_EQ(reply_text("write_text_file", write_text_args(path, "{\"a\":1}", false)), "not a text: null");
    EXPECT_EQ(read_text(path), "{\"a\":1}") << path;
  }
  const auto before = files_under(temp.path());
  // The folder name must match a whole path component in exact case, so Sanitized-Output and
  // .ledvik-scrubber-old do not count. The paths with \"..\" do contain an allowed name but leave
  // it again: client/sanitized-output/../a.json is client/a.json, and the one with two steps up
  // ends beside the client folder.
  const std::vector<fs::path> refused = {
      client / "Sanitized-Output" / "a.xlsx",
      client / ".ledvik-scrubber-old" / "a.json",
      client / "a.json",
      client / "sanitized-output" / ".." / "a.json",
      client / "sanitized-output" / ".." / ".." / ".bashrc",
      client / ".ledvik-scrubber" / ".." / "a.json",
  };
  for (const fs::path& path : refused) {
    // Overwrite is true here, so the refusal cannot come from the rule about existing files. The
    // text write and the byte write must give the same words, since both have to apply the same
    // confinement.
    EXPECT_EQ(refusal("write_text_file", write_text_args(path, "x", true)),
              "Refusing to write a file outside the project/sanitized-output folders.")
        << path;
    EXPECT_EQ(refused_text(write_bytes(path, "x", true)),
              "Refusing to write a file outside the project/sanitized-output folders.")
        << path;
  }
  // The full listing also catches a folder or temporary file created before the refusal, which the
  // two checks below would not notice.
  EXPECT_EQ(files_under(temp.path()), before);
  EXPECT_FALSE(fs::exists(client / "a.json"));
  EXPECT_FALSE(fs::exists(temp.path() / ".bashrc"));
}

// ---- The guarded write -------------------------------------------------------------

TEST(ScrubberFiles, AnExistingFileIsKeptWithoutOverwriteAndBytesAreWrittenAsSent) {
  TempFolder temp;
  const fs::path report = temp.path() / "sanitized-output" / "report.json";
  write_text(report, "{\"kept\":true}");
  // Without overwrite an existing file wins over the new contents, and the message names the full
  // path. The next check asks the same of the byte write.
  EXPECT_EQ(refusal("write_text_file", write_text_args(report, "{}", false)),
            "Could not write file: File already exists: " + report.string());
  EXPECT_EQ(refused_text(write_bytes(report, "{}", false)),
            "Could not write file: File already exists: " + report.string());
  EXPECT_EQ(read_text(report), "{\"kept\":true}");
  // A file's bytes as base64 text, the form they once had, are no longer
  // taken: the call lacks its bytes and nothing is written.
  const auto before = files_under(temp.path());
  // Overwrite is true and the path is allowed, so the only thing wrong with this call is the
  // absent bytes argument.
  const std::string old_form = "{\"path\":" + quoted(report.string()) + ",\"dataB64\":\"AAEC/w==\",\"overwrite\":true}";
  EXPECT_TRUE(refusal("write_file_b64", old_form).starts_with("invalid args `bytes` for command `write_file_b64`: "));
  EXPECT_EQ(files_under(temp.path()), before);
  // The raw bytes land exactly: text that looks like base64 is not decoded,
  // and every byte value, a NUL included, survives in a file of megabytes.
  std::string large(3u << 20, '\0');
  // Because 131 is odd, any 256 neighbouring positions within a 512-byte block take on all 256
  // byte values. The i >> 9 term shifts the pattern by one per block: position 0 holds 0, position
  // 1 holds 131, position 2 holds 6 (262 & 255), and position 512 holds 1. A block lost or written
  // twice would therefore show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xff);
  // The explicit length 4 is needed because a string built from the literal alone would end at its
  // leading NUL. The empty string must leave an empty file and not count as absent bytes. None of
  // the contents has to be valid JSON, although the file is named report.json: the write does not
  // judge what it is given.
  for (const std::string& bytes : {std::string("e30="), std::string("\x00\x01\x02\xff", 4), std::string(), large}) {
    const Answer wrote = write_bytes(report, bytes, true);
    EXPECT_TRUE(wrote.ok) << wrote.json;
    EXPECT_EQ(wrote.json, "null");
    EXPECT_EQ(read_text(report), bytes) << bytes.size();
  }
}

TEST(ScrubberFiles, TheLastValidVersionIsKeptAsTheBackup) {
  TempFolder temp;
  const fs::path project = temp.path() / "client" / ".ledvik-scrubber";
  // The test uses state.json because the plain writes refuse project.json and vault.enc.json in
  // this folder.
  const fs::path vault = project / "state.json";
  ASSERT_TRUE(call("write_text_file", write_text_args(vault, "{\"v\":1}", true)).ok);
  // The first save has no earlier version to keep, so no backup may appear.
  EXPECT_FALSE(fs::exists(project / "state.json.bak"));
  ASSERT_TRUE(call("write_text_file", write_text_args(vault, "{\"v\":2}", true)).ok);
  EXPECT_EQ(read_text(project / "state.json.bak"), "{\"v\":1}");
  // Damaged in between: the next save keeps the older valid backup.
  write_text(vault, "{\"v\":");
  ASSERT_TRUE(call("write_text_file", write_text_args(vault, "{\"v\":3}", true)).ok);
  // The version being replaced is checked before it becomes the backup. Here it is the cut text,
  // so {\"v\":1} stays; copying it blindly would destroy the last readable version.
  EXPECT_EQ(read_text(project / "state.json.bak"), "{\"v\":1}");
  EXPECT_EQ(read_text(vault), "{\"v\":3}");
  // A repeated member is no valid version either.
  write_text(vault, "{\"v\":4,\"v\":5}");
  ASSERT_TRUE(call("write_text_file", write_text_args(vault, "{\"v\":6}", true)).ok);
  // The parser has to reject the repeated member v. A lenient one that keeps the last value would
  // accept {\"v\":4,\"v\":5} and put it over the good backup.
  EXPECT_EQ(read_text(project / "state.json.bak"), "{\"v\":1}");

  struct Case {
    std::string name, old_bytes;
    bool backed_up;
  };
  // What counts as a valid old version depends on the extension. A .txt file only has to be
  // non-empty. An .xlsx file needs the four leading bytes PK\\x03\\x04, so three bytes are too
  // few, while \"rest\" after them is enough without being a real archive. The extension is
  // compared in exact case: cased2.JSON is backed up although it is not JSON, because it is
  // treated like other text.
  const std::vector<Case> cases = {
      {"notes.txt", "", false},
      {"notes2.txt", "some notes", true},
      {"book.xlsx", "not a zip", false},
      {"short.xlsx", "PK\x03", false},
      {"real.xlsx", std::string("PK\x03\x04rest", 8), true},
      {"cased.JSON", "", false},
      {"cased2.JSON", "not json", true},
  };
  for (const Case& c : cases) {
    // Each case has its own file name, so a backup found below can only come from this case.
    write_text(project / c.name, c.old_bytes);
    ASSERT_TRUE(write_bytes(project / c.name, "new", true).ok) << c.name;
    EXPECT_EQ(read_text(project / c.name), "new") << c.name;
    EXPECT_EQ(fs::exists(project / (c.name + ".bak")), c.backed_up) << c.name;
    if (c.backed_up) {
      EXPECT_EQ(read_text(project / (c.name + ".bak")), c.old_bytes) << c.name;
    }
  }
  const fs::path output = temp.path() / "client" / "sanitized-output";
  // Files in the output folder get no backup, even when the replaced version would have qualified:
  // {} is valid for a.json, and it is non-empty text for notes.txt.
  for (const char* name : {"a.json", "notes.txt", "b.xlsx"}) {
    ASSERT_TRUE(call("write_text_file", write_text_args(output / name, "{}", true)).ok);
    ASSERT_TRUE(call("write_text_file", write_text_args(output / name, "{\"second\":1}", true)).ok);
  }
  for (const auto& entry : fs::directory_iterator(output)) {
    EXPECT_FALSE(entry.path().string().ends_with(".bak")) << entry.path();
  }
  // No temporary file stays behind.
  for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".ledvik-tmp-"), std::string::npos) << entry.path();
  }
}

// ---- The sweep -----------------------------------------------------------------------

TEST(ScrubberFiles, AWriteSweepsTemporaryFilesAnHourOld) {
  TempFolder temp;
  const fs::path project = temp.path() / ".ledvik-scrubber";
  // The names and ages cover both conditions of the sweep: the name must start with .ledvik-tmp-
  // and the file must be at least an hour old. The contents are there to show afterwards that a
  // kept file was not altered.
  write_text(project / ".ledvik-tmp-Ab3xYz", "old");
  write_text(project / ".ledvik-tmp-Cd4wVu", "recent");
  write_text(project / ".ledvik-tmp-Ef5tSr", "future");
  write_text(project / ".ledvik-tmp-", "bare");
  write_text(project / ".ledvik-tmp", "too short");
  write_text(project / "kept.txt", "old but not temporary");
  fs::create_directories(project / ".ledvik-tmp-folder");
  set_age(project / ".ledvik-tmp-Ab3xYz", 2 * 3600);
  set_age(project / ".ledvik-tmp-Cd4wVu", 10 * 60);
  // A time in the future, as a changed clock can leave behind, must count as recent and not as
  // very old. An age calculated without a sign would turn it into a huge number.
  set_age(project / ".ledvik-tmp-Ef5tSr", -3600);
  // Exactly 3600 seconds is the boundary and already counts as old; the moments that pass before
  // the sweep can only add to it. The bare prefix with nothing after it also counts as a temporary
  // name.
  set_age(project / ".ledvik-tmp-", 3600);
  // Five hours old, but without the final hyphen, so the name does not match.
  set_age(project / ".ledvik-tmp", 5 * 3600);
  set_age(project / "kept.txt", 5 * 3600);
  // A folder is left alone even when its name and age would both qualify.
  set_age(project / ".ledvik-tmp-folder", 5 * 3600);
  // The sweep has no command of its own; an ordinary write into the folder sets it off.
  ASSERT_TRUE(call("write_text_file", write_text_args(project / "state.json", "{}", true)).ok);
  EXPECT_FALSE(fs::exists(project / ".ledvik-tmp-Ab3xYz"));
  EXPECT_FALSE(fs::exists(project / ".ledvik-tmp-"));
  EXPECT_EQ(read_text(project / ".ledvik-tmp-Cd4wVu"), "recent");
  EXPECT_EQ(read_text(project / ".ledvik-tmp-Ef5tSr"), "future");
  EXPECT_EQ(read_text(project / ".ledvik-tmp"), "too short");
  EXPECT_EQ(read_text(project / "kept.txt"), "old but not temporary");
  EXPECT_TRUE(fs::is_directory(project / ".ledvik-tmp-folder"));
}

// ---- Recovery -------------------------------------------------------------------------

TEST(ScrubberFiles, AMissingOrDamagedProjectFileComesBackFromItsBackup) {
  TempFolder temp;
  const fs::path project = temp.path() / ".ledvik-scrubber";
  const fs::path file = project / "project.json";
  const std::string acme = "{\"projectId\":\"p\",\"projectName\":\"Acme\"}";
  // Only the backup exists at this point, so the first read has to recreate the active file from
  // it.
  write_text(project / "project.json.bak", acme);
  Answer recovered = call("read_text_file_recoverable", path_args(file));
  ASSERT_TRUE(recovered.ok) << recovered.json;
  // The text goes raw beside the record, at its contents.
  EXPECT_EQ(recovered.json,
            "{\"contents\":null,\"recoveredFromBackup\":true,\"notice\":\"Recovered "
            "project.json from its last valid backup after the active file was missing or corrupt.\"}");
  EXPECT_EQ(recovered.bytes, acme);
  // A single run places the bytes at the member contents, and its length covers the whole text, 38
  // bytes here.
  EXPECT_EQ(recovered.runs, (std::vector<platform::ByteRun>{{R"(["contents"])", acme.size()}}));
  EXPECT_EQ(read_text(file), acme);
  EXPECT_EQ(read_text(project / "project.json.bak"), acme);

  // The first call wrote the active file back, so this one reads it normally: no recovery flag and
  // no notice.
  Answer plain = call("read_text_file_recoverable", path_args(file));
  EXPECT_EQ(plain.json, "{\"contents\":null,\"recoveredFromBackup\":false,\"notice\":null}");
  EXPECT_EQ(plain.bytes, acme);

  // Damaged, with a valid backup: restored, the damaged text kept beside it
  // byte for byte, a second damage under the next free name.
  write_text(file, "{\"name\":");
  recovered = call("read_text_file_recoverable", path_args(file));
  ASSERT_TRUE(recovered.ok);
  EXPECT_NE(recovered.json.find(" The damaged file was kept as project.json.corrupt."), std::string::npos) << recovered.json;
  EXPECT_EQ(read_text(file), acme);
  // The backup is copied and not moved, so it is still there for the second recovery below.
  EXPECT_EQ(read_text(project / "project.json.bak"), acme);
  EXPECT_EQ(read_text(project / "project.json.corrupt"), "{\"name\":");
  // This damage differs from the first by one character, so the checks can tell which damaged text
  // went into which file. The first .corrupt file must not be overwritten.
  write_text(file, "{\"name\"");
  recovered = call("read_text_file_recoverable", path_args(file));
  ASSERT_TRUE(recovered.ok);
  EXPECT_EQ(read_text(project / "project.json.corrupt"), "{\"name\":");
  EXPECT_EQ(read_text(project / "project.json.corrupt-2"), "{\"name\"");
  fs::remove(project / "project.json.corrupt");
  fs::remove(project / "project.json.corrupt-2");

  // A backup that is JSON but no project file (null, a list, another
  // program's file) is never copied over the damaged file.
  for (const char* wrong : {"null", "[]", "{\"name\":\"Acme\"}"}) {
    write_text(file, "{\"name\":");
    write_text(project / "project.json.bak", wrong);
    // Parsing alone does not make a backup usable for project.json. The third text is a JSON
    // object but lacks the projectId and projectName that the accepted backup has, and it gets the
    // same refusal as a list or null.
    EXPECT_EQ(refusal("read_text_file_recoverable", path_args(file)),
              "Could not open project state because both the active file and its backup are corrupt. The files were "
              "preserved for manual recovery.")
        << wrong;
    EXPECT_EQ(read_text(file), "{\"name\":") << wrong;
    EXPECT_EQ(read_text(project / "project.json.bak"), wrong);
  }

  // Both invalid: both stay byte for byte.
  write_text(file, "{\"name\":");
  write_text(project / "project.json.bak", "[1,");
  EXPECT_EQ(refusal("read_text_file_recoverable", path_args(file)),
            "Could not open project state because both the active file and its backup are corrupt. The files were "
            "preserved for manual recovery.");
  EXPECT_EQ(read_text(file), "{\"name\":");
  EXPECT_EQ(read_text(project / "project.json.bak"), "[1,");

  // No backup at all.
  fs::remove(project / "project.json.bak");
  // The active file is still the cut text from the step above. The reason in brackets comes from
  // the failed backup read, so only the words around it are compared.
  const std::string corrupt = refusal("read_text_file_recoverable", path_args(file));
  EXPECT_TRUE(corrupt.starts_with("Could not open project state because the active file is corrupt, and no valid "
                                  "backup is available ("))
      << corrupt;
  EXPECT_TRUE(corrupt.ends_with(").")) << corrupt;
  // This file was never created, and the message says so: it \"could not be read\", where a
  // damaged one \"is corrupt\". The caller can tell the two cases apart.
  const std::string missing = refusal("read_text_file_recoverable", path_args(project / "vault.enc.json"));
  EXPECT_TRUE(missing.starts_with("Could not open project state because the active file could not be read: "))
      << missing;
  EXPECT_NE(missing.find(", and no valid backup is available ("), std::string::npos) << missing;
}

TEST(ScrubberFiles, RestoringFromTheBackupSaysWhy) {
  TempFolder temp;
  const fs::path project = temp.path() / ".ledvik-scrubber";
  const fs::path file = project / "vault.enc.json";
  // This text is valid JSON, so damage to the syntax is not what leads to the restore. The command
  // goes to the backup because it is asked to.
  write_text(file, "{\"checked\":false}");
  const std::string missing = refusal("restore_text_file_from_backup", path_args(file));
  EXPECT_TRUE(missing.starts_with("Could not read the last valid backup: ")) << missing;
  // A backup that is no sealed vault (not JSON, null, a list, JSON of
  // another shape) is refused, and neither file is touched.
  for (const char* wrong : {"not json", "null", "[]", "{\"checked\":true}"}) {
    write_text(project / "vault.enc.json.bak", wrong);
    // The command receives only a path and no passphrase, so the backup is judged by its shape and
    // not by opening it. A refusal must come before anything is moved, which the next two checks
    // confirm.
    EXPECT_EQ(refusal("restore_text_file_from_backup", path_args(file)),
              "The backup is also corrupt. Both files were preserved for manual recovery.")
        << wrong;
    EXPECT_EQ(read_text(file), "{\"checked\":false}");
    EXPECT_EQ(read_text(project / "vault.enc.json.bak"), wrong);
  }
  const std::string sealed = test_support::sealed_text("pass phrase", "{\"entries\":[]}");
  write_text(project / "vault.enc.json.bak", sealed);
  const Answer restored = call("restore_text_file_from_backup", path_args(file));
  // The notice gives failed validation as the reason, unlike the one from
  // read_text_file_recoverable, which speaks of a missing or corrupt file. It also names the file
  // that holds the replaced text.
  EXPECT_EQ(restored.json,
            "{\"contents\":null,\"recoveredFromBackup\":true,\"notice\":\"Recovered "
            "vault.enc.json from its last valid backup after content validation failed. The damaged file was kept "
            "as vault.enc.json.corrupt.\"}");
  EXPECT_EQ(restored.bytes, sealed);
  EXPECT_EQ(read_text(file), sealed);
  EXPECT_EQ(read_text(project / "vault.enc.json.corrupt"), "{\"checked\":false}");
}

// A vault that reads as JSON but is no sealed vault (a member renamed, the
// sealed vault wrapped in a list, null, [], another file of the project, or
// cut) is kept aside byte for byte before its backup takes its place.
TEST(ScrubberFiles, AWrongShapedVaultIsKeptAsideBeforeItsBackupIsRestored) {
  const std::string sealed = test_support::sealed_text("pass phrase", "{\"entries\":[]}");
  // The first five texts are complete JSON, so a check that only parsed the file would take them
  // for healthy and lose them. The wrapped one even contains the whole sealed vault.
  const std::vector<std::pair<std::string, std::string>> damages = {
      {"a member renamed", "{\n  \"format\": \"ledvik-vault\",\n  \"version\": 1,\n  \"ciphertext\": \"AAAA\"\n}"},
      {"wrapped in a list", "[" + sealed + "]"},
      {"null", "null"},
      {"an empty list", "[]"},
      {"another file", "{\"projectId\":\"p\",\"projectName\":\"Acme\",\"sourceFiles\":[]}"},
      {"cut", sealed.substr(0, 20)},
  };
  for (const auto& [damage, text] : damages) {
    // A new folder for each damage keeps the .corrupt name free, so the replaced text is not moved
    // on to a numbered name.
    TempFolder temp;
    const fs::path project = temp.path() / ".ledvik-scrubber";
    const fs::path file = project / "vault.enc.json";
    write_text(file, text);
    write_text(project / "vault.enc.json.bak", sealed);
    const Answer restored = call("restore_text_file_from_backup", path_args(file));
    ASSERT_TRUE(restored.ok) << damage << ": " << restored.json;
    // All three files matter: the active one is restored, the backup is still there for another
    // attempt, and the replaced text is kept unchanged.
    EXPECT_EQ(read_text(file), sealed) << damage;
    EXPECT_EQ(read_text(project / "vault.enc.json.bak"), sealed) << damage;
    EXPECT_EQ(read_text(project / "vault.enc.json.corrupt"), text) << damage;
  }
}

// Sealing into a file: the text crosses once, the sealed file lands where
// write_file_b64 would put it (confined, the previous valid file kept as its
// backup, an existing file kept without overwrite) and opens to the text.
TEST(ScrubberFiles, ASealIsWrittenStraightIntoItsFile) {
  TempFolder temp;
  const fs::path project = temp.path() / ".ledvik-scrubber";
  // The runs folder does not exist yet and lies one level below the project folder, so the first
  // seal has to create it and confinement has to accept deeper paths.
  const fs::path file = project / "runs" / "run-1.enc.json";
  const auto seal_to = [](const fs::path& path, bool overwrite, std::string plaintext) {
    return call_with_bytes("vault_seal_to_file",
                           "{\"passphrase\":\"pass phrase\",\"path\":" + quoted(path.string()) +
                               ",\"overwrite\":" + (overwrite ? "true" : "false") + "}",
                           "plaintext", std::move(plaintext));
  };
  Answer written = seal_to(file, false, "{\"entries\":[1]}");
  ASSERT_TRUE(written.ok) << written.json;
  EXPECT_EQ(written.json, "null");
  EXPECT_EQ(opened_text("pass phrase", read_text(file)), "{\"entries\":[1]}");
  // The exact sealed bytes are kept so that the later checks can show that this very file, and not
  // another seal of the same text, was preserved.
  const std::string first = read_text(file);

  // Here the text is sent inside the JSON as an array of byte values and not as raw bytes. The
  // call gets as far as the check for an existing file, so that form is accepted by the argument
  // check too.
  EXPECT_EQ(refusal("vault_seal_to_file", "{\"passphrase\":\"pass phrase\",\"path\":" + quoted(file.string()) +
                                              ",\"overwrite\":false,\"plaintext\":[120]}"),
            "Could not write file: File already exists: " + file.string());
  EXPECT_EQ(read_text(file), first);

  written = seal_to(file, true, "{\"entries\":[2]}");
  ASSERT_TRUE(written.ok) << written.json;
  EXPECT_EQ(opened_text("pass phrase", read_text(file)), "{\"entries\":[2]}");
  // The backup must equal the first file byte for byte, which also shows that a sealed file passes
  // as a valid earlier version.
  EXPECT_EQ(read_text(project / "runs" / "run-1.enc.json.bak"), first);
  // The backup is the earlier file itself under its new name: nothing else is left in the folder.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(project / "runs")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"run-1.enc.json", "run-1.enc.json.bak"}));
  written = seal_to(file, true, "{\"entries\":[3]}");
  ASSERT_TRUE(written.ok) << written.json;
  // Only one earlier version is kept. After the third seal the backup holds the second text, and
  // the first is gone.
  EXPECT_EQ(opened_text("pass phrase", read_text(project / "runs" / "run-1.enc.json.bak")), "{\"entries\":[2]}");

  // The file name is that of a project's vault, but the folder is neither a project nor an output
  // folder, so the refusal is the one about folders.
  const fs::path outside = temp.path() / "vault.enc.json";
  const Answer refused = seal_to(outside, true, "{}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(text_of(refused), "Refusing to write a file outside the project/sanitized-output folders.");
  EXPECT_FALSE(fs::exists(outside));
}

// A project's own pair is saved only by the project save, which takes the
// guard's lock and checks the revision the window read: the plain writes
// and the seal into a file refuse it in words and write nothing, the stored
// file and its backup staying byte for byte.
TEST(ScrubberFiles, ThePlainWritesRefuseAProjectsOwnPair) {
  TempFolder temp;
  const fs::path project = temp.path() / "client" / ".ledvik-scrubber";
  const std::string sealed = test_support::sealed_text("pass phrase", "{\"entries\":[]}");
  // The contents offered to the pair are well formed, so a refusal can only come from the file's
  // name and place.
  const std::string meta = "{\"projectId\":\"p\",\"projectName\":\"Acme\",\"sourceFiles\":[],\"revision\":3}";
  struct Stored {
    std::string name, bytes;
  };
  const std::vector<Stored> pair = {{"project.json", meta}, {"vault.enc.json", sealed}};
  const std::vector<std::pair<std::string, std::function<Answer(const fs::path&)>>> writes = {
      {"write_text_file", [&](const fs::path& p) { return call("write_text_file", write_text_args(p, meta, true)); }},
      {"write_file_b64", [&](const fs::path& p) { return write_bytes(p, sealed, true); }},
      {"vault_seal_to_file",
       [&](const fs::path& p) {
         return call_with_bytes("vault_seal_to_file",
                                "{\"passphrase\":\"pass phrase\",\"path\":" + quoted(p.string()) + ",\"overwrite\":true}",
                                "plaintext", "{\"entries\":[1]}");
       }},
  };
  for (const Stored& stored : pair) {
    // With two files, stored or not, and three commands, twelve combinations run. The absent case
    // matters because the rule also covers creating the pair, not only replacing it.
    for (const bool present : {true, false}) {
      for (const auto& [command, write] : writes) {
        SCOPED_TRACE(command + " " + stored.name + (present ? " over a stored file" : " as a first file"));
        // The folder is rebuilt for every combination, so a file written wrongly by one command
        // cannot hide or cause a failure in the next.
        fs::remove_all(project);
        fs::create_directories(project);
        const fs::path file = project / stored.name;
        if (present) {
          write_text(file, stored.bytes);
          // The extra space keeps the backup valid JSON but different from the active file, so a
          // swap or a fresh backup of the active file would show.
          write_text(project / (stored.name + ".bak"), stored.bytes + " ");
        }
        const Answer refused = write(file);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(text_of(refused), project_pair_write_message);
        if (present) {
          EXPECT_EQ(read_text(file), stored.bytes);
          EXPECT_EQ(read_text(project / (stored.name + ".bak")), stored.bytes + " ");
        } else {
          // An empty folder means that no temporary file was left behind either.
          EXPECT_TRUE(fs::is_empty(project));
        }
      }
    }
  }
}

// ---- Reads and folders ----------------------------------------------------------------

TEST(ScrubberFiles, ListingsExistenceReadsAndFolders) {
  TempFolder temp;
  const fs::path project = temp.path() / ".ledvik-scrubber";
  fs::create_directories(project / "runs");
  write_text(project / "project.json", "{}");
  // The link leads to a folder, yet the listing must give is_dir false for it: the entry itself is
  // described, not its target.
  fs::create_directory_symlink(project / "runs", project / "linked");
  // The order is the system's: each entry is checked as one of the three.
  const std::string listed = call("list_dir", path_args(project)).json;
  // The entries may come in any order, but their total length does not change. Equal length
  // together with the three searches below leaves no room for a further entry.
  ASSERT_EQ(listed.size(), std::string("[{\"name\":\"linked\",\"is_dir\":false},{\"name\":\"project.json\","
                                       "\"is_dir\":false},{\"name\":\"runs\",\"is_dir\":true}]")
                               .size())
      << listed;
  for (const char* entry : {"{\"name\":\"linked\",\"is_dir\":false}", "{\"name\":\"project.json\",\"is_dir\":false}",
                            "{\"name\":\"runs\",\"is_dir\":true}"}) {
    EXPECT_NE(listed.find(entry), std::string::npos) << entry << " in " << listed;
  }
  EXPECT_TRUE(refusal("list_dir", path_args(temp.path() / "missing")).starts_with("Could not list folder: "));

  EXPECT_EQ(call("path_exists", path_args(project / "project.json")).json, "true");
  EXPECT_EQ(call("path_exists", path_args(project / "runs")).json, "true");
  // Going through a regular file as if it were a folder is an error to the system, but the command
  // answers false and does not refuse.
  EXPECT_EQ(call("path_exists", path_args(project / "project.json" / "child")).json, "false");
  EXPECT_EQ(call("path_exists", path_args(temp.path() / "missing")).json, "false");

  // The last byte, 0xe9, would have to be followed by further bytes in UTF-8, so the text read
  // must refuse the file while the raw read takes it unchanged.
  write_text(temp.path() / "latin1.txt", "caf\xe9");
  EXPECT_TRUE(refusal("read_text_file", path_args(temp.path() / "latin1.txt")).starts_with("Could not read file: "));
  // A workbook's bytes come raw; one past the limit is refused from its size, by name.
  const Answer raw = call("read_file_b64", path_args(temp.path() / "latin1.txt"));
  ASSERT_TRUE(raw.ok) << raw.json;
  EXPECT_EQ(raw.bytes, "caf\xe9");
  // The path [] is the answer itself and not a member of it, in contrast to [\"contents\"] in the
  // recovery answer. The length is the file's four bytes.
  EXPECT_EQ(raw.runs, (std::vector<platform::ByteRun>{{"[]", 4}}));
  // Seeking to size - 1 and writing one byte gives a file of exactly that size without filling a
  // buffer. The limit is inclusive: a file of workbook_read_limit bytes is read whole, and one
  // byte more is refused.
  for (const auto& [name, size] : {std::pair{"at.xlsx", workbook_read_limit}, std::pair{"past.xlsx", workbook_read_limit + 1}}) {
    std::ofstream out(temp.path() / name, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('x');
  }
  EXPECT_EQ(call("read_file_b64", path_args(temp.path() / "at.xlsx")).bytes.size(), workbook_read_limit);
  EXPECT_EQ(refusal("read_file_b64", path_args(temp.path() / "past.xlsx")),
            "Could not read file: past.xlsx is larger than 25 MB, the most the scrubber reads from one workbook.");
  EXPECT_EQ(reply_text("read_text_file", path_args(project / "project.json")), "{}");
  EXPECT_TRUE(refusal("read_file_b64", path_args(temp.path() / "missing")).starts_with("Could not read file: "));

  const fs::path made = temp.path() / "a" / "b" / "c";
  EXPECT_TRUE(call("create_dir_all", path_args(made)).ok);
  // Creating a folder that is already there counts as success, so callers need not check first.
  EXPECT_TRUE(call("create_dir_all", path_args(made)).ok);
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_TRUE(refusal("create_dir_all", path_args(project / "project.json" / "x"))
                  .starts_with("Could not create folder: "));
  EXPECT_TRUE(refusal("show_in_folder", path_args(temp.path() / "missing")).starts_with("Could not open folder: "));
  EXPECT_TRUE(refusal("show_in_folder", path_args(project / "project.json")).starts_with("Could not open folder: "));
}

// An existing folder goes to the desktop's handler; anything else, or a
// handler that cannot start, is refused with the reason.
TEST(ScrubberFiles, AFolderIsShownByTheDesktopHandler) {
  TempFolder temp;
  const fs::path marker = temp.path() / "opened";
  const fs::path stand_in = temp.path() / "open-stand-in";
  write_text(stand_in, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.string() + "'\n");
  fs::permissions(stand_in, fs::perms::owner_all);
  fs::create_directories(temp.path() / "sanitized-output");
  // Called directly and not through the dispatcher, because the command's arguments have no place
  // for a handler.
  ASSERT_TRUE(show_in_folder(temp.path() / "sanitized-output", {stand_in.string()}));
  // The call does not wait for the handler to finish. The shell also creates the marker empty
  // before printf fills it, so waiting for the file's existence alone could read it too early.
  ASSERT_TRUE(platform::testing::eventually([&] { return fs::exists(marker) && !read_text(marker).empty(); }));
  EXPECT_EQ(read_text(marker), (temp.path() / "sanitized-output").string());
  auto missing = show_in_folder(temp.path() / "sanitized-output", {(temp.path() / "no-such-program").string()});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Could not open folder: ")) << missing.error();
}

TEST(ScrubberFiles, ArgumentsAreCheckedBeforeAnyBody) {
  struct Case {
    std::string name, args, expected;
  };
  const std::vector<Case> cases = {
      {"write_text_file", R"({"path":"/x/sanitized-output/a","contents":"c"})",
       "invalid args `overwrite` for command `write_text_file`: "},
      {"write_file_b64", R"({"path":"/x/sanitized-output/a","bytes":5,"overwrite":true})",
       "invalid args `bytes` for command `write_file_b64`: "},
      {"vault_seal", R"({"passphrase":"p","plaintext":"text"})", "invalid args `plaintext` for command `vault_seal`: "},
      {"read_text_file", R"({})", "invalid args `path` for command `read_text_file`: "},
      {"vault_open", R"({"passphrase":"p"})", "invalid args `vaultJson` for command `vault_open`: "},
      {"vault_open", R"({"passphrase":"p","vaultJson":"{}"})", "invalid args `vaultJson` for command `vault_open`: "},
      {"write_text_file", R"({"path":"/x/sanitized-output/a\u0000b","contents":"c","overwrite":true})",
       "invalid args `path` for command `write_text_file`: "},
  };
  for (const Case& c : cases) {
    const std::string text = refusal(c.name, c.args);
    // Only the start is compared, as the detail after the colon depends on what the decoder
    // reports.
    EXPECT_TRUE(text.starts_with(c.expected)) << c.name << ": " << text;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::data_scrubber
