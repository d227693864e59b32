// The backup archive: which files go in, the exact zip settings as Python's
// zipfile reads them, the manifest, and all-or-nothing failures.

#include "backup/backup_archive.hpp"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "backup/backup_test_support.hpp"
#include "backup/suite_backup.hpp"

namespace ledvik::launcher {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Computer;
namespace fs = std::filesystem;

// Prints one line per entry and the manifest, and checks every fixed setting.
constexpr const char* zip_check_script = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    ascii = all(ord(c) < 128 for c in i.filename)
    assert i.compress_type == 8, i.filename
    assert i.date_time == (1980, 1, 1, 0, 0, 0), i.filename
    assert i.create_system == 3, i.filename
    assert i.external_attr == 0o100644 << 16, (i.filename, oct(i.external_attr))
    assert bool(i.flag_bits & 0x800) == (not ascii), i.filename
    assert i.extra == b"", i.filename
    assert z.read(i) is not None
    print("%s %d %d" % (i.filename, i.file_size, i.CRC))
print(z.read("manifest.json").decode("utf-8"))
)PY";

// Runs the check script over one archive and returns what it prints: a line "name size crc" for
// each entry in stored order, then the manifest's text. A failed assert in the script makes Python
// exit with a non-zero code, which fails the test here, and the lines printed before it appear in
// the failure message.
std::string python_listing(const fs::path& archive, const Computer& computer) {
  const fs::path script = computer.temp() / "check.py";
  const fs::path out = computer.temp() / "listing.txt";
  computer.write(script, zip_check_script);
  // The single quotes keep a path with a space in one shell argument; a path that itself holds a
  // single quote would break the command.
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + archive.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << platform::testing::read_text(out);
  return platform::testing::read_text(out);
}

TEST(BackupArchive, PythonReadsEveryEntryWithTheFixedSettingsInOrder) {
  Computer computer;
  computer.fill();
  const auto sources = list_backup_sources(computer.root(), computer.audit());
  const fs::path first = computer.outside("first.zip");
  auto manifest = write_backup_archive(sources, first, "desk-7");
  ASSERT_TRUE(manifest) << manifest.error();

  const std::string listing = python_listing(first, computer);
  // The search includes the space after the name, so it stops at the manifest's own line. That
  // line is left out because the manifest carries the creation time, so its CRC can differ between
  // two backups of the same data.
  const std::string entries = listing.substr(0, listing.find("manifest.json "));
  // Sources in order, files in byte order of their components, no link, no
  // folder, nothing outside the audit scope.
  std::vector<std::string> names;
  // Size and CRC are the last two fields, so the name is cut at the second space from the right.
  // Counting from the left would fail on a name such as "ñame é.json", which holds a space of its
  // own.
  for (std::size_t at = 0; at < entries.size();) {
    const std::size_t end = entries.find('\n', at);
    const std::string line = entries.substr(at, end - at);
    names.push_back(line.substr(0, line.rfind(' ', line.rfind(' ') - 1)));
    at = end + 1;
  }
  // Byte order puts ".audit-store" before "engagement.json" because a dot is lower than any
  // letter, and "Ünïcode" after "Acme" because its first UTF-8 byte is above all of ASCII. Sorting
  // by locale could change both, and the archive would then depend on the computer.
  const std::vector<std::string> expected = {
      "data/com.ledvik.assetledger/registers/deep/a/b.json",
      "data/com.ledvik.assetledger/registers/main.json",
      "data/com.ledvik.leaseschedules/empty.txt",
      "data/com.ledvik.leaseschedules/ledvik_workspace.json",
      "data/com.ledvik.taxreturnbuilder/Réturns/ñame é.json",
      "data/com.ledvik.vatdesk/vat.json",
      "data/com.ledvik.fuelregister/fuel.json",
      "data/com.ledvik.loanbook/loans.json",
      "data/ledvik.audit-papers/engagements/Acme-2025-02-28/.audit-store/entry.json",
      "data/ledvik.audit-papers/engagements/Acme-2025-02-28/engagement.json",
      "data/ledvik.audit-papers/engagements/Ünïcode-2025-02-28/engagement.json",
      "data/ledvik.audit-papers/preparer.json",
  };
  EXPECT_EQ(names, expected) << listing;

  // The first brace in the listing starts the manifest, which holds as long as no file name in the
  // fixture contains one.
  const std::string manifest_json = listing.substr(listing.find("{"));
  // The time is taken from the returned manifest, since it can't be known beforehand; this also
  // proves that the returned and the stored manifest agree. The final newline of the expected text
  // comes from Python's print, so the stored text ends at its closing brace. The seven file counts
  // add up to the twelve names above.
  const std::string want = std::string("{\n  \"format\": \"ledvik-toolkit-backup\",\n  \"version\": 1,\n") +
                           "  \"createdAtUtc\": \"" + manifest->created_at_utc + "\",\n" +
                           "  \"machine\": \"desk-7\",\n  \"launcherVersion\": \"1.1.1\",\n  \"tools\": [\n" +
                           "    {\n      \"identifier\": \"com.ledvik.assetledger\",\n      \"fileCount\": 2,\n"
                           "      \"totalBytes\": 22\n    },\n"
                           "    {\n      \"identifier\": \"com.ledvik.leaseschedules\",\n      \"fileCount\": 2,\n"
                           "      \"totalBytes\": 16\n    },\n"
                           "    {\n      \"identifier\": \"com.ledvik.taxreturnbuilder\",\n      \"fileCount\": 1,\n"
                           "      \"totalBytes\": 8\n    },\n"
                           "    {\n      \"identifier\": \"com.ledvik.vatdesk\",\n      \"fileCount\": 1,\n"
                           "      \"totalBytes\": 3\n    },\n"
                           "    {\n      \"identifier\": \"com.ledvik.fuelregister\",\n      \"fileCount\": 1,\n"
                           "      \"totalBytes\": 4\n    },\n"
                           "    {\n      \"identifier\": \"com.ledvik.loanbook\",\n      \"fileCount\": 1,\n"
                           "      \"totalBytes\": 5\n    },\n"
                           "    {\n      \"identifier\": \"ledvik.audit-papers\",\n      \"fileCount\": 4,\n"
                           "      \"totalBytes\": 37\n    }\n  ]\n}\n";
  EXPECT_EQ(manifest_json, want);

  // Unchanged data gives identical entries.
  const fs::path second = computer.outside("second.zip");
  ASSERT_TRUE(write_backup_archive(sources, second, "desk-7"));
  const std::string again = python_listing(second, computer);
  EXPECT_EQ(again.substr(0, again.find("manifest.json ")), entries);
  const std::string a = platform::testing::read_text(first), b = platform::testing::read_text(second);
  // Everything before the manifest's local header (30 bytes before its name).
  const std::size_t data_end = a.find("manifest.json") - 30;
  // A local header has 30 fixed bytes before the name and begins with this signature. Checking it
  // first shows that the offset really is the start of a header, so the comparison below covers
  // whole entries and nothing of the manifest.
  ASSERT_EQ(a.substr(data_end, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(a.substr(0, data_end), b.substr(0, data_end));
  // These two bytes are what open_backup_file looks for to tell a plain archive from a sealed
  // envelope.
  EXPECT_EQ(a.substr(0, 2), "PK");
}

// The pairs mark the edges of the rule: the folder name is matched by case, so "Engagements" is
// out; ".audit-store" counts inside an engagement but not at the top; and a file is out when a
// folder above it is a publication, whatever its own name.
TEST(BackupArchive, AuditScope) {
  const struct {
    const char* path;
    bool in;
  } cases[] = {
      {"preparer.json", true},
      {"preparer.json.bak", true},
      {"preparer.json.corrupt", true},
      {"papers-root.json", false},
      {"notes.txt", false},
      {"engagements/Client/engagement.json", true},
      {"engagements/Client/.audit-store/x.json", true},
      {"engagements/.locks/a", false},
      {"engagements/Client/x.lock", false},
      {"engagements/Client/x.tmp", false},
      {"engagements/Client/ledger.publication/y", false},
      {"Engagements/Client/engagement.json", false},
      {".audit-store/.lock", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_audit_scope_path(c.path), c.in) << c.path;
}

TEST(BackupArchive, FailuresLeaveTheDestinationAsItWas) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the arranging lambdas capture nothing.
    void (*arrange)(const Computer&);
    std::string message_start;
  };
  const Case cases[] = {
      {"leftover publication",
       [](const Computer& c) { c.write(c.audit() / "engagements" / "A" / "gl.publication" / "x.json", "p"); },
       std::string(leftover_publication_message)},
      {"name that is not Unicode",
       [](const Computer& c) { c.write(c.tool("com.ledvik.vatdesk") / "bad\xff.json", "x"); },
       "File name is not valid Unicode: "},
  };
  // Each case gets a fresh computer, so the publication left by the first can't be the reason the
  // second one fails.
  for (const Case& c : cases) {
    Computer computer;
    computer.fill();
    c.arrange(computer);
    const fs::path destination = computer.outside("Ledvik Backup.zip");
    // An earlier backup already stands at the destination, so the checks below can tell an
    // untouched file from one that was truncated or replaced.
    computer.write(destination, "earlier");
    auto written = write_backup_archive(list_backup_sources(computer.root(), computer.audit()), destination, "m");
    ASSERT_FALSE(written) << c.name;
    // Only the start is compared, because a message may go on with details such as the name of the
    // file. The byte 0xff in the second case can't occur in UTF-8, though Linux accepts it in a
    // file name.
    EXPECT_EQ(written.error().substr(0, c.message_start.size()), c.message_start) << c.name;
    EXPECT_EQ(platform::testing::read_text(destination), "earlier") << c.name;
    EXPECT_FALSE(fs::exists(with_extension(destination, "ledvik-tmp-part"))) << c.name;
  }
}

TEST(BackupArchive, EmptyFoldersCountNothingAndFileNamesGetTheirExtension) {
  Computer computer;
  fs::create_directories(computer.tool("com.ledvik.vatdesk") / "only" / "folders");
  fs::create_directories(computer.audit() / "engagements");
  const auto sources = list_backup_sources(computer.root(), computer.audit());
  // A folder without files still makes a source, and its tool is listed in the manifest with zero
  // files and zero bytes instead of being left out.
  ASSERT_EQ(sources.size(), 2u);
  auto manifest = write_backup_archive(sources, computer.outside("b.zip"), "m");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->tools, (std::vector<ManifestTool>{{"com.ledvik.vatdesk", 0, 0}, {"ledvik.audit-papers", 0, 0}}));

  const struct {
    const char* path;
    const char* want;
  } names[] = {{"/a/b.zip", "/a/b.x"}, {"/a/.hidden", "/a/.hidden.x"}, {"/a/plain", "/a/plain.x"},
               {"/a/b.c.d", "/a/b.c.x"}};
  for (const auto& n : names) EXPECT_EQ(with_extension(n.path, "x").string(), n.want);
}

// Watches the folders a backup touches and collects each name that appears in them, so that an
// unsealed archive written to one of them, even for a moment, would be noticed.
TEST(SuiteBackup, ASealedBackupNamesNoFileButItsEnvelopeAndTheBackup) {
  Computer computer;
  computer.fill();
  const fs::path destination = computer.outside("Ledvik Backup.ledvikbackup");
  // An inotify watch reports the direct entries of one folder and nothing deeper, so each folder
  // needs a watch of its own, set before the backup starts.
  std::vector<fs::path> watched = {destination.parent_path(), computer.root(), computer.audit(), computer.temp()};
  for (std::string_view id : backup_tool_identifiers) watched.push_back(computer.tool(std::string(id)));
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  std::map<int, fs::path> folders;
  for (const fs::path& folder : watched) {
    // A new file raises IN_CREATE, while a rename onto the destination raises IN_MOVED_TO, so both
    // are needed to see the finished backup arrive.
    const int wd = ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    ASSERT_GE(wd, 0) << folder;
    folders[wd] = folder;
  }
  auto manifest = write_suite_backup(computer.root(), computer.audit(), destination, "pass words", "m");
  ASSERT_TRUE(manifest) << manifest.error();
  std::set<std::string> appeared;
  // The events are read through an inotify_event pointer, so the buffer must have that type's
  // alignment.
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    // The descriptor doesn't block, so once the queue is empty the read returns -1 and the loop
    // ends.
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      appeared.insert((folders[event->wd] / (event->len > 0 ? event->name : "")).string());
      // Events vary in length: the name follows the fixed part, padded to event->len bytes, and
      // the next event starts right after it.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  // The lock beside the papers root is the store's own token.
  const std::string lock = computer.audit().string() + ".audit-store.lock";
  appeared.erase(lock);
  // Two names are left: the envelope's staging file and the destination it is renamed to. A plain
  // staging file such as the "ledvik-tmp-part" one would be a third name and fail the test.
  EXPECT_EQ(appeared, (std::set<std::string>{with_extension(destination, "ledvik-tmp-env").string(), destination.string()}));
  EXPECT_EQ(manifest->tools.size(), 7u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::launcher
