// Restoring: the whole road from backup to byte-identical data, the refusals
// that cost nothing, one tool failing alone, and kills at random instants.

#include "backup/restore.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/seccomp.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>
#include <random>

#include "backup/backup_envelope.hpp"
#include "backup/backup_test_support.hpp"
#include "backup/suite_backup.hpp"
#include "backup/zip_writer.hpp"
#include "ledvik/platform/testing/system_call_filter.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"

namespace ledvik::launcher {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Computer;
using testing::tree;
namespace fs = std::filesystem;

using Trees = std::map<std::string, std::map<std::string, std::string>>;

// What a restore replaces: each tool's folder and the audit papers in scope.
Trees data_of(const Computer& c) {
  Trees out;
  // Each known tool gets a key, so two Trees can be compared tool by tool.
  for (std::string_view id : backup_tool_identifiers) out[std::string(id)] = tree(c.tool(std::string(id)));
  auto audit = tree(c.audit());
  std::map<std::string, std::string> papers;
  for (auto& [name, bytes] : audit) {
    // notes.txt is not something a restore replaces; it is collected so that the tests notice if
    // one touches it.
    if (name.starts_with("engagements/") || name.starts_with("preparer.json") || name == "notes.txt") {
      papers[name] = bytes;
    }
  }
  out["audit"] = papers;
  return out;
}

// The same, with the audit papers split into the items a restore swaps one by one.
Trees items_of(const Computer& c) {
  Trees out = data_of(c);
  // A copy, not a reference, because the erase below destroys the map it comes from.
  const auto papers = out.at("audit");
  out.erase("audit");
  for (const auto& [name, bytes] : papers) {
    // "engagements/Acme/a.json" goes under "audit/engagements". "preparer.json" has no slash, so
    // find gives npos and substr takes the whole name.
    out["audit/" + name.substr(0, name.find('/'))][name] = bytes;
  }
  // Naming a key creates it when it is missing, so an item without files is still there as an
  // empty map and the lookups with at() in KillFixture do not throw.
  for (const char* item : {"audit/engagements", "audit/preparer.json", "audit/notes.txt"}) out[item];
  return out;
}

// Makes one of each kind of difference: a changed file, an added file, a missing tool folder, a
// missing file and changed audit papers. The added new.json shows whether a restore replaces a
// folder or only writes over it.
void alter(const Computer& c) {
  c.write(c.tool("com.ledvik.vatdesk") / "vat.json", "changed");
  c.write(c.tool("com.ledvik.vatdesk") / "new.json", "new");
  fs::remove_all(c.tool("com.ledvik.leaseschedules"));
  fs::remove(c.tool("com.ledvik.assetledger") / "registers" / "main.json");
  c.write(c.audit() / "engagements" / "Acme-2025-02-28" / "engagement.json", "{\"client\":\"Changed\"}");
  c.write(c.audit() / "preparer.json", "{}");
}

// The tool data as the backup holds it: links are not stored.
Trees as_restored(Trees trees) {
  // The argument is a copy, so the caller's Trees keep the link.
  trees["com.ledvik.loanbook"].erase("link.json");
  return trees;
}

std::vector<std::string> leftovers(const Computer& c) {
  std::vector<std::string> out;
  // Only the two folders themselves are listed, not what lies below them, since stages are made
  // beside their targets.
  for (const fs::path& folder : {c.root(), c.audit()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find("restore-stage") != std::string::npos || name.ends_with(".ledvik-tmp-part")) out.push_back(name);
    }
  }
  return out;
}

Result<RestoreOutcome> restore(const Computer& c, const fs::path& backup, std::optional<std::string> passphrase = {}) {
  return apply_backup_restore(backup, passphrase, c.root(), c.audit(), c.snapshots());
}

TEST(Restore, PlainAndSealedBackupsComeBackByteForByteWithAsideFoldersAndASafetyCopy) {
  // The same road is taken without and with a passphrase, on a fresh Computer each time so that
  // the rounds share no data.
  for (const std::optional<std::string>& passphrase : {std::optional<std::string>(), std::optional<std::string>("pw")}) {
    Computer c;
    c.fill();
    const Trees before = data_of(c);
    const fs::path backup = c.outside(passphrase ? "b.ledvikbackup" : "b.zip");
    ASSERT_TRUE(write_suite_backup(c.root(), c.audit(), backup, passphrase, "m"));
    alter(c);
    const Trees altered = data_of(c);

    auto preview = restore_preview(backup, passphrase);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(preview->tools.size(), 7u);

    auto outcome = restore(c, backup, passphrase);
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_EQ(outcome->tools.size(), 7u);
    for (const auto& row : outcome->tools) EXPECT_FALSE(row.error) << row.identifier << ": " << *row.error;
    // alter removed this whole folder, so its two files can only have come from the backup.
    EXPECT_EQ(outcome->tools[1], (ToolRestoreResult{"com.ledvik.leaseschedules", 2, std::nullopt}));
    Trees now = data_of(c);
    Trees want = as_restored(before);
    // Audit notes lie outside what a restore replaces, so they are expected as they were just
    // before it.
    want["audit"]["notes.txt"] = altered.at("audit").at("notes.txt");
    // Set here and erased below, these two names end up absent from the expected papers whatever
    // `before` held: neither the lock file nor the .tmp file comes back from a backup.
    want["audit"]["engagements/.locks/Acme.lock"] = "";
    want["audit"]["engagements/Acme-2025-02-28/x.tmp"] = "tmp";
    want["audit"].erase("engagements/.locks/Acme.lock");
    want["audit"].erase("engagements/Acme-2025-02-28/x.tmp");
    EXPECT_EQ(now, want);
    EXPECT_EQ(leftovers(c), std::vector<std::string>{});

    // The previous data is set aside beside each folder.
    const std::string stamp_start = "com.ledvik.vatdesk.pre-restore-";
    // The folder is searched for by the start of its name because the stamp after it is not known
    // beforehand.
    std::optional<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(c.root())) {
      if (entry.path().filename().string().starts_with(stamp_start)) aside = entry.path();
    }
    ASSERT_TRUE(aside);
    EXPECT_EQ(tree(*aside), altered.at("com.ledvik.vatdesk"));
    // The lease folder did not exist when the restore began, so nothing was there to set aside.
    // The part of the VAT desk's aside name after stamp_start is the stamp, reused here to build
    // the name that must be missing.
    EXPECT_FALSE(fs::exists(c.root() / ("com.ledvik.leaseschedules.pre-restore-" + aside->filename().string().substr(stamp_start.size()))));

    // The safety copy holds the altered data and restores it.
    ASSERT_TRUE(outcome->snapshot_path);
    EXPECT_EQ(fs::path(*outcome->snapshot_path).parent_path(), c.snapshots());
    auto back = restore(c, *outcome->snapshot_path);
    ASSERT_TRUE(back) << back.error();
    Trees again = data_of(c);
    Trees altered_restored = as_restored(altered);
    EXPECT_EQ(again.at("com.ledvik.vatdesk"), altered_restored.at("com.ledvik.vatdesk"));
    EXPECT_EQ(again.at("audit").at("preparer.json"), "{}");
    // The safety copy was made while the lease folder was gone, so restoring it leaves in place
    // the folder that the first restore brought back.
    EXPECT_EQ(again.at("com.ledvik.leaseschedules"), before.at("com.ledvik.leaseschedules"));
  }
}

TEST(Restore, RefusalsBeforeAnythingChangesLeaveNoSafetyCopy) {
  Computer c;
  c.fill();
  const fs::path sealed = c.outside("b.ledvikbackup");
  ASSERT_TRUE(write_suite_backup(c.root(), c.audit(), sealed, "pw", "m"));
  std::string flipped = platform::testing::read_text(sealed);
  // Counting 40 from the start of the 13-letter member name lands well inside its value. A and B
  // are both base64 letters, so the text still decodes and the change shows only when it is
  // decrypted; the expected message is therefore the one for a wrong passphrase.
  const std::size_t at = flipped.find("ciphertextB64") + 40;
  flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
  const fs::path damaged = c.outside("damaged.ledvikbackup");
  c.write(damaged, flipped);
  alter(c);
  const Trees altered = data_of(c);

  // These locks live outside the table because a row's arrange step takes them and they must still
  // be held when restore is called afterwards. The rows depend on their order: a later one
  // releases what an earlier one took.
  papers::HeldLocks saving;
  platform::FileLock backing_up, fuel_running;
  const struct {
    const char* name;
    fs::path path;
    std::optional<std::string> passphrase;
    // Returns void because the ASSERT macros leave their function with a plain return.
    std::function<void()> arrange;
    std::string message;
  } cases[] = {
      {"wrong passphrase", sealed, "pW", [] {}, std::string(wrong_passphrase_message)},
      {"no passphrase", sealed, std::nullopt, [] {}, std::string(passphrase_needed_message)},
      {"flipped ciphertext", damaged, "pw", [] {}, std::string(wrong_passphrase_message)},
      {"engagement being saved", sealed, "pw",
       [&] {
         auto locks = papers::open_engagement_locks(c.audit() / "engagements" / "Acme-2025-02-28");
         // Moved out of the lambda, or the locks would be let go when it returns, before the
         // restore is tried.
         ASSERT_TRUE(locks) << locks.error();
         saving = std::move(*locks);
       },
       std::string(papers::being_saved_message)},
      {"backup running", sealed, "pw",
       [&] {
         // The engagement's locks go first. Both rows expect the same message, so with them still
         // held this row would pass without the audit folder's lock being noticed.
         saving.release();
         auto held = lock_audit_folder(c.audit());
         ASSERT_TRUE(held) << held.error();
         backing_up = std::move(*held);
         // A second backup is refused the same way.
         auto second = write_suite_backup(c.root(), c.audit(), c.outside("second.zip"), std::nullopt, "m");
         ASSERT_FALSE(second);
         EXPECT_EQ(second.error(), papers::being_saved_message);
         EXPECT_FALSE(fs::exists(c.outside("second.zip")));
       },
       std::string(papers::being_saved_message)},
      {"fuel register running", sealed, "pw",
       [&] {
         // Released so that the Fuel Register's lock is the one reason left for a refusal.
         backing_up.release();
         c.write(c.tool("com.ledvik.fuelregister") / ".diesel-storage.lock", "");
         // Holding this lock, even shared, is what makes the restore take the Fuel Register for
         // running.
         auto held = platform::try_lock_file(c.tool("com.ledvik.fuelregister") / ".diesel-storage.lock",
                                             platform::LockMode::Shared);
         ASSERT_TRUE(held);
         fuel_running = std::move(*held);
       },
       "Fuel Register appears to be running. Close it and try again."},
  };
  for (const auto& k : cases) {
    k.arrange();
    auto outcome = restore(c, k.path, k.passphrase);
    ASSERT_FALSE(outcome) << k.name;
    EXPECT_EQ(outcome.error(), k.message) << k.name;
    Trees now = data_of(c);
    // These lock files come from the rows' own arranging and are no part of the tool data
    // compared. Erasing a name that a row did not create does nothing.
    now["com.ledvik.fuelregister"].erase(".diesel-storage.lock");
    now["audit"].erase("engagements/.locks/Acme-2025-02-28.lock");
    EXPECT_EQ(now, altered) << k.name;
    // No snapshots folder means the refusal came before the safety copy was begun.
    EXPECT_FALSE(fs::exists(c.snapshots())) << k.name;
  }
  // The loan book's probe never creates its lock file.
  EXPECT_FALSE(fs::exists(c.tool("com.ledvik.loanbook") / ".ledvik-loans.lock"));
}

// A backup built entry by entry, for damaged and hostile archives.
struct Entry {
  std::string name;
  std::string bytes;
};
std::string zip_of(const std::vector<Entry>& entries) {
  platform::testing::TempFolder temp;
  const fs::path path = temp / "z.zip";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ZipWriter zip(fd);
  for (const auto& e : entries) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(zip.add(e.name, std::span(reinterpret_cast<const std::uint8_t*>(e.bytes.data()), e.bytes.size())));
  }
  // A zip's central directory stands after its entries and can be written only when all are in, so
  // finish comes before the file is closed and read back.
  EXPECT_TRUE(zip.finish());
  ::close(fd);
  return platform::testing::read_text(path);
}

// The notes as lines "name: reason", for readable comparisons.
std::vector<std::string> lines_of(const std::vector<SkippedEntry>& notes) {
  std::vector<std::string> out;
  for (const SkippedEntry& n : notes) out.push_back(n.entry + ": " + n.reason);
  return out;
}
std::vector<std::string> lines_of(const std::vector<LeftTool>& notes) {
  std::vector<std::string> out;
  for (const LeftTool& n : notes) out.push_back(n.identifier + ": " + n.reason);
  return out;
}

std::string manifest_of(const std::vector<std::string>& ids) {
  Manifest m;
  m.created_at_utc = "2025-02-28T16:05:09Z";
  m.machine = "m";
  m.launcher_version = "1.1.1";
  // Both numbers stay 0 whatever the archive holds. Tests below restore files under such a
  // manifest, so a restore does not hold these counts against the entries.
  for (const auto& id : ids) m.tools.push_back({id, 0, 0});
  return manifest_text(m).value();
}

// Sets the size both headers declare for the entry at `name` (a bomb declares little).
void declare_size(std::string& zip, const std::string& name, std::uint32_t size) {
  auto put = [&](std::size_t at) {
    // Zip numbers are little-endian: 1000 is 0x3E8 and is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(size >> (8 * i));
  };
  std::size_t local = zip.find(std::string("PK\x03\x04", 4));
  while (local != std::string::npos) {
    // In a local header the name starts at byte 30 and the uncompressed size at byte 22. Only the
    // length of `name` is compared, so a longer entry name that starts with it matches as well.
    if (zip.compare(local + 30, name.size(), name) == 0) put(local + 22);
    local = zip.find(std::string("PK\x03\x04", 4), local + 4);
  }
  std::size_t central = zip.find(std::string("PK\x01\x02", 4));
  while (central != std::string::npos) {
    // In a central directory record the name starts at byte 46 and the uncompressed size at byte
    // 24. Both places are changed so that the two headers agree on the size.
    if (zip.compare(central + 46, name.size(), name) == 0) put(central + 24);
    central = zip.find(std::string("PK\x01\x02", 4), central + 4);
  }
}

TEST(Restore, ADamagedOrHostileToolFailsAloneAndKeepsItsData) {
  const std::string vat = "data/com.ledvik.vatdesk/";
  const std::string audit = "data/ledvik.audit-papers/";
  const std::string good_fuel = "data/com.ledvik.fuelregister/fuel.json";
  const struct {
    const char* name;
    std::string tool;
    std::vector<Entry> entries;
    // Edits the finished zip, after the writer has recorded sizes and checksums. In the first row
    // the name found is 30 characters long, so 32 from its start is the third byte after it, and
    // XOR with 0x55 always changes that byte. The bomb row holds 4 << 20 zero bytes, 4194304 in
    // all, and then declares 1000.
    std::function<void(std::string&)> damage;
    // Compared with the start of the error only, so "Restore write error: " accepts any reason
    // after it.
    std::string message;
  } cases[] = {
      {"flipped data byte", "com.ledvik.vatdesk", {{vat + "a.json", std::string(5000, 'a')}, {vat + "b.json", "b"}},
       [](std::string& z) { z[z.find("data/com.ledvik.vatdesk/a.json") + 32] ^= 0x55; },
       "Restore write error: "},
      {"parent component", "com.ledvik.vatdesk", {{vat + "ok.json", "x"}, {vat + "../escape.json", "x"}}, {},
       "Backup contains an unsafe path; restore aborted for this tool."},
      {"drive letter", "com.ledvik.vatdesk", {{vat + "C:x", "x"}}, {},
       "Backup contains an unsafe path; restore aborted for this tool."},
      {"backslash", "com.ledvik.vatdesk", {{vat + "a\\b", "x"}}, {},
       "Backup contains an unsafe path; restore aborted for this tool."},
      {"rooted", "com.ledvik.vatdesk", {{vat + "/x", "x"}}, {},
       "Backup contains an unsafe path; restore aborted for this tool."},
      {"outside the audit scope", "ledvik.audit-papers", {{audit + "preparer.json", "p"}, {audit + "notes.txt", "n"}},
       {}, "The audit backup contains a file outside the supported audit scope."},
      {"lock file in the audit scope", "ledvik.audit-papers", {{audit + "engagements/C/x.lock", "l"}}, {},
       "The audit backup contains a file outside the supported audit scope."},
      {"another program's page store", "ledvik.page-stores",
       {{"data/ledvik.page-stores/ledvik-launcher/page-store.json", "{}"}}, {},
       "Backup contains an unsafe path; restore aborted for this tool."},
      {"a page store's profile", "ledvik.page-stores",
       {{"data/ledvik.page-stores/tax-return-builder/browser-profile-0/Cookies", "x"}}, {},
       "Backup contains an unsafe path; restore aborted for this tool."},
      {"bomb", "com.ledvik.vatdesk", {{vat + "bomb.json", std::string(4 << 20, '\0')}},
       [](std::string& z) { declare_size(z, "data/com.ledvik.vatdesk/bomb.json", 1000); },
       "Restore write error: the entry is larger than it declares The tool's previous data was put back."},
  };
  for (const auto& k : cases) {
    Computer c;
    c.fill();
    const Trees before = data_of(c);
    std::vector<Entry> entries = k.entries;
    // Each archive also holds a sound Fuel Register, which must be restored although the other
    // tool fails.
    entries.push_back({good_fuel, "restored fuel"});
    // The damaged tool is listed first, and the result's rows follow this order: row 0 is the
    // failure and row 1 the Fuel Register.
    entries.push_back({"manifest.json", manifest_of({k.tool, "com.ledvik.fuelregister"})});
    std::string zip = zip_of(entries);
    if (k.damage) k.damage(zip);
    const fs::path backup = c.outside("hostile.zip");
    c.write(backup, zip);
    auto outcome = restore(c, backup);
    // The restore as a whole succeeds; a tool's failure is told in its own row.
    ASSERT_TRUE(outcome) << k.name << ": " << outcome.error();
    ASSERT_EQ(outcome->tools.size(), 2u) << k.name;
    ASSERT_TRUE(outcome->tools[0].error) << k.name;
    EXPECT_EQ(outcome->tools[0].error->substr(0, k.message.size()), k.message) << k.name << ": " << *outcome->tools[0].error;
    EXPECT_EQ(outcome->tools[0].files_restored, 0u);
    EXPECT_EQ(outcome->tools[1], (ToolRestoreResult{"com.ledvik.fuelregister", 1, std::nullopt})) << k.name;
    Trees now = data_of(c);
    // The restored file is alone in the folder: a tool's folder is replaced whole, not merged with
    // what was there.
    EXPECT_EQ(now.at("com.ledvik.fuelregister"), (std::map<std::string, std::string>{{"fuel.json", "restored fuel"}}));
    now.erase("com.ledvik.fuelregister");
    Trees want = before;
    want.erase("com.ledvik.fuelregister");
    EXPECT_EQ(now, want) << k.name;
    EXPECT_EQ(leftovers(c), std::vector<std::string>{}) << k.name;
    // Where "../escape.json" would land if it were followed out of the tool's folder.
    EXPECT_FALSE(fs::exists(c.root() / "escape.json"));
  }
}

// Every entry no tool's restore takes is named with why in the preview and
// in the result, and every tool with data here that the backup does not
// hold is named as left as it is; the warning then says only those tools'
// data is replaced.
TEST(Restore, ThePreviewAndTheResultNameEachSkippedEntryAndEachToolLeftAsItIs) {
  Computer c;
  c.fill();
  const Trees before = data_of(c);
  const std::string fuel = "data/com.ledvik.fuelregister/";
  const std::vector<Entry> entries = {
      {fuel + "fuel.json", "restored fuel"},
      {"notes/outside.txt", "x"},
      {"data/top.json", "x"},
      {"data/com.example.unknown/a.json", "x"},
      {"data/com.ledvik.vatdesk/vat.json", "not listed"},
      {"manifest.json", manifest_of({"com.ledvik.fuelregister", "com.example.unknown"})},
  };
  const fs::path backup = c.outside("some.zip");
  c.write(backup, zip_of(entries));
  // In the archive's order, with a different reason for each way to be skipped. The unknown tool
  // is named by the manifest but not known here; the VAT desk is known here but not named by the
  // manifest. The manifest itself is not reported as skipped.
  const std::vector<SkippedEntry> skipped = {
      {"notes/outside.txt", "It lies outside the tools' folders of the backup."},
      {"data/top.json", "It lies outside the tools' folders of the backup."},
      {"data/com.example.unknown/a.json", "It belongs to a tool this Ledvik does not know (com.example.unknown)."},
      {"data/com.ledvik.vatdesk/vat.json", "It belongs to a tool the backup's list of contents does not name."},
  };
  std::vector<LeftTool> left;
  // The tools with data here other than the Fuel Register, in the order the preview names them;
  // the comparison is sensitive to that order.
  for (const char* id : {"com.ledvik.assetledger", "com.ledvik.leaseschedules", "com.ledvik.taxreturnbuilder",
                         "com.ledvik.vatdesk", "com.ledvik.loanbook", "ledvik.audit-papers"}) {
    left.push_back({id, std::string(not_in_backup_reason)});
  }
  auto preview = restore_preview_with_notes(backup, std::nullopt, c.root(), c.audit());
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(lines_of(preview->skipped), lines_of(skipped));
  std::vector<LeftTool> shown_left = preview->left;
  // The six expected rows do not include the page stores, so such a row is taken out before
  // comparing. The result's list is later compared with the preview's full one, where it stays.
  std::erase_if(shown_left, [](const LeftTool& l) { return l.identifier == "ledvik.page-stores"; });
  EXPECT_EQ(lines_of(shown_left), lines_of(left));

  auto outcome = restore(c, backup);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(lines_of(outcome->skipped), lines_of(skipped));
  EXPECT_EQ(lines_of(outcome->left), lines_of(preview->left));
  Trees now = data_of(c);
  Trees want = before;
  // Makes sure the restore did replace the one tool it holds; otherwise the equality below could
  // pass with nothing done.
  EXPECT_NE(now.at("com.ledvik.fuelregister"), want.at("com.ledvik.fuelregister"));
  now.erase("com.ledvik.fuelregister");
  want.erase("com.ledvik.fuelregister");
  EXPECT_EQ(now, want);
  // The reply names them too.
  auto text = records::to_compact_text(*outcome);
  ASSERT_TRUE(text);
  // Looks for the raw text, so the member names and their order in the reply are fixed by this
  // test too.
  EXPECT_NE(text->find(R"("skipped":[{"entry":"notes/outside.txt","reason":)"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"({"identifier":"com.ledvik.vatdesk","reason":)"), std::string::npos) << *text;
}

// Marks the entry at `name` in the central directory as a Unix symbolic link.
void mark_as_link(std::string& zip, const std::string& name) {
  // Octal 0120000 is the file type of a symbolic link and 0777 its permissions. The Unix mode
  // takes the upper 16 bits of the external attributes, so the value is 0xA1FF0000.
  constexpr std::uint32_t link_mode = 0120777u << 16;
  std::size_t central = zip.find(std::string("PK\x01\x02", 4));
  while (central != std::string::npos) {
    if (zip.compare(central + 46, name.size(), name) == 0) {
      // The external attributes are at byte 38 of a central directory record, lowest byte first:
      // 00 00 FF A1. Local headers have no such field, so only the central record is changed.
      for (int i = 0; i < 4; ++i) zip[central + 38 + i] = static_cast<char>(link_mode >> (8 * i));
    }
    central = zip.find(std::string("PK\x01\x02", 4), central + 4);
  }
}

// An entry whose name holds a NUL, or that is a link, is refused for the
// whole backup by its name, in the preview and at the restore, before any
// safety copy or change.
TEST(Restore, AnEntryNamedWithANulOrStoredAsALinkRefusesTheBackupByName) {
  const std::string vat = "data/com.ledvik.vatdesk/";
  const struct {
    const char* what;
    // The names with a NUL are built with an explicit length, since a plain C string would end at
    // the NUL. "workbooks", the NUL and "evil.json" make 9 + 1 + 9 = 19; the audit name is 36
    // characters, the NUL and "x", 38 in all. The messages show the NUL as a backslash and a zero.
    std::string entry;
    bool link;
    std::string message;
  } cases[] = {
      {"a NUL in a tool's file name", vat + std::string("workbooks\0evil.json", 19), false,
       "The backup holds an entry whose name has a NUL character in it, \"data/com.ledvik.vatdesk/workbooks\\0evil.json\". "
       "No file can be named that way, so this backup cannot be restored. Nothing was changed."},
      {"a NUL in an audit paper's name", std::string("data/ledvik.audit-papers/engagements\0x", 38), false,
       "The backup holds an entry whose name has a NUL character in it, \"data/ledvik.audit-papers/engagements\\0x\". "
       "No file can be named that way, so this backup cannot be restored. Nothing was changed."},
      {"a link where a folder belongs", vat + "workbooks", true,
       "The backup holds a link, \"data/com.ledvik.vatdesk/workbooks\", where a file or folder belongs. A restore puts "
       "back files and folders only, so this backup cannot be restored. Nothing was changed."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Computer c;
    c.fill();
    const Trees before = data_of(c);
    // The archive also holds good entries for two tools. Unlike an unsafe path, which fails one
    // tool alone, these entries must stop the whole backup, so the good ones are not restored
    // either.
    std::string zip = zip_of({{vat + "vat.json", "restored vat"},
                              {k.entry, k.link ? "/etc" : "x"},
                              {"data/com.ledvik.fuelregister/fuel.json", "restored fuel"},
                              {"manifest.json", manifest_of({"com.ledvik.vatdesk", "com.ledvik.fuelregister",
                                                             "ledvik.audit-papers"})}});
    if (k.link) mark_as_link(zip, k.entry);
    const fs::path backup = c.outside("hostile.zip");
    c.write(backup, zip);
    auto preview = restore_preview_with_notes(backup, std::nullopt, c.root(), c.audit());
    ASSERT_FALSE(preview);
    // Preview and restore must give the same sentence, so the user learns of the refusal before
    // choosing to restore.
    EXPECT_EQ(preview.error(), k.message);
    auto outcome = restore(c, backup);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), k.message);
    EXPECT_EQ(data_of(c), before);
    EXPECT_FALSE(fs::exists(c.snapshots()));
    EXPECT_EQ(leftovers(c), std::vector<std::string>{});
  }
}

// The files on this computer that a restore sets aside because the backup
// does not hold them (work made after the backup) are named in the preview
// and again in the result, and are found where they were set aside.
TEST(Restore, ThePreviewAndTheResultNameEachFileTheRestoreSetsAside) {
  Computer c;
  // The computer is filled by hand here and not by fill(), so each file the restore might name is
  // known.
  c.write(c.tool("com.ledvik.leaseschedules") / "ledvik_workspace.json", "old workspace");
  c.write(c.tool("com.ledvik.leaseschedules") / "leases" / "new-after.json", "made after the backup");
  c.write(c.tool("com.ledvik.fuelregister") / "fuel.json", "fuel kept");
  c.write(c.audit() / "engagements" / "Acme-2025-02-28" / "engagement.json", "old acme");
  c.write(c.audit() / "engagements" / "Beta-2025-06-30" / "engagement.json", "beta, made after");
  c.write(c.audit() / "preparer.json", "{\"name\":\"Ana\"}");
  c.write(c.audit() / "notes.txt", "not the restore's");
  const std::string lease = "data/com.ledvik.leaseschedules/";
  const std::string audit = "data/ledvik.audit-papers/";
  const std::vector<Entry> entries = {
      {lease + "ledvik_workspace.json", "backed-up workspace"},
      {audit + "engagements/Acme-2025-02-28/engagement.json", "backed-up acme"},
      {"data/com.ledvik.vatdesk/../x.json", "unsafe, so the VAT desk is not restored"},
      {"manifest.json",
       manifest_of({"com.ledvik.leaseschedules", "ledvik.audit-papers", "com.ledvik.vatdesk", "com.ledvik.fuelregister"})},
  };
  c.write(c.tool("com.ledvik.vatdesk") / "vat.json", "vat kept: its restore is refused");
  const fs::path backup = c.outside("b1.zip");
  c.write(backup, zip_of(entries));
  // Paths are relative to the tool's folder. Files the backup also holds, such as Acme's
  // engagement.json, count as replaced and are not listed. The VAT desk's restore is refused and
  // the Fuel Register has no entry in the archive, so their files are not listed, and neither are
  // preparer.json, which the backup lacks, and notes.txt, which is out of scope.
  const std::vector<RemovedFile> removed = {
      {"com.ledvik.leaseschedules", "leases/new-after.json"},
      {"ledvik.audit-papers", "engagements/Beta-2025-06-30/engagement.json"},
  };
  auto preview = restore_preview_with_notes(backup, std::nullopt, c.root(), c.audit());
  ASSERT_TRUE(preview) << preview.error();
  // The preview must work out the list before anything is moved; the result below is held to the
  // same one.
  EXPECT_EQ(preview->removed, removed);

  auto outcome = restore(c, backup);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->removed, removed);
  auto text = records::to_compact_text(*outcome);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("removed":[{"identifier":"com.ledvik.leaseschedules","path":"leases/new-after.json"})"),
            std::string::npos)
      << *text;
  // Each named file is where the restore set it aside; the rest stays in place.
  EXPECT_EQ(tree(c.tool("com.ledvik.leaseschedules")),
            (std::map<std::string, std::string>{{"ledvik_workspace.json", "backed-up workspace"}}));
  // Stay false when no set-aside folder is found, so a missing folder fails the test just as wrong
  // contents do.
  bool lease_kept = false;
  bool beta_kept = false;
  for (const auto& entry : fs::directory_iterator(c.root())) {
    if (entry.path().filename().string().starts_with("com.ledvik.leaseschedules.pre-restore-")) {
      lease_kept = platform::testing::read_text(entry.path() / "leases" / "new-after.json") == "made after the backup";
    }
  }
  for (const auto& entry : fs::directory_iterator(c.audit())) {
    // Audit items are set aside inside the audit folder under a hidden name. The engagements are
    // swapped as one item, so Beta is found there together with the old Acme.
    if (entry.path().filename().string().starts_with(".audit-pre-restore-")) {
      beta_kept = platform::testing::read_text(entry.path() / "engagements" / "Beta-2025-06-30" / "engagement.json") ==
                  "beta, made after";
    }
  }
  EXPECT_TRUE(lease_kept);
  EXPECT_TRUE(beta_kept);
  EXPECT_EQ(platform::testing::read_text(c.audit() / "notes.txt"), "not the restore's");
  // The backup has no preparer.json, and an audit item it lacks is left in place, not removed.
  EXPECT_EQ(platform::testing::read_text(c.audit() / "preparer.json"), "{\"name\":\"Ana\"}");
  EXPECT_EQ(platform::testing::read_text(c.tool("com.ledvik.vatdesk") / "vat.json"), "vat kept: its restore is refused");
}

TEST(Restore, ThePagesRememberedChoicesComeBackWithoutTheBrowserProfiles) {
  Computer c;
  c.fill();
  const fs::path stores = c.root() / "Ledvik";
  // Four kinds of file: two programs' stores that are backed up, a browser profile that is not,
  // and the launcher's own store, which is not either.
  c.write(stores / "tax-return-builder" / "page-store.json", "{\"disclaimer\":\"true\"}");
  c.write(stores / "tax-return-builder" / "browser-profile-0" / "Cookies", "cookies");
  c.write(stores / "ledvik-asset-ledger" / "page-store.json", "{\"memory\":\"columns\"}");
  c.write(stores / "ledvik-launcher" / "page-store.json", "{\"launcher\":\"own\"}");
  const fs::path backup = c.outside("b.zip");
  auto made = write_suite_backup(c.root(), c.audit(), backup, std::nullopt, "m");
  ASSERT_TRUE(made) << made.error();
  std::vector<ManifestTool> kept;
  for (const auto& tool : made->tools) {
    if (tool.identifier == "ledvik.page-stores") kept.push_back(tool);
  }
  // Exactly one row stands for the page stores of all programs together.
  ASSERT_EQ(kept.size(), 1u);
  // The two stores of the tax return builder and the asset ledger; the cookies and the launcher's
  // store are not counted.
  EXPECT_EQ(kept[0].file_count, 2u);

  // Later choices, a store of a program the backup did not hold, and the
  // launcher's own store, which the backup leaves alone.
  c.write(stores / "tax-return-builder" / "page-store.json", "{}");
  fs::remove(stores / "ledvik-asset-ledger" / "page-store.json");
  c.write(stores / "ledvik-vat-desk" / "page-store.json", "{\"vat\":\"later\"}");
  c.write(stores / "ledvik-launcher" / "page-store.json", "{\"launcher\":\"later\"}");
  auto outcome = restore(c, backup);
  ASSERT_TRUE(outcome) << outcome.error();
  // Without this flag the check on the row would be passed over silently if the result had no
  // page-stores row at all.
  bool seen = false;
  for (const auto& row : outcome->tools) {
    EXPECT_FALSE(row.error) << row.identifier << ": " << *row.error;
    if (row.identifier == "ledvik.page-stores") {
      seen = true;
      EXPECT_EQ(row.files_restored, 2u);
    }
  }
  EXPECT_TRUE(seen);
  // Page stores come back one by one and not as a whole folder: the changed and the removed store
  // are as backed up, while the VAT desk's later store, the cookies and the launcher's later
  // choice stay as they were.
  EXPECT_EQ(tree(stores), (std::map<std::string, std::string>{
                              {"ledvik-asset-ledger/page-store.json", "{\"memory\":\"columns\"}"},
                              {"ledvik-launcher/page-store.json", "{\"launcher\":\"later\"}"},
                              {"ledvik-vat-desk/page-store.json", "{\"vat\":\"later\"}"},
                              {"tax-return-builder/browser-profile-0/Cookies", "cookies"},
                              {"tax-return-builder/page-store.json", "{\"disclaimer\":\"true\"}"},
                          }));
}

TEST(Restore, PreviewMessages) {
  Computer c;
  const std::string good = manifest_of({"com.ledvik.vatdesk"});
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    // If `from` is not in the text, find gives npos and replace throws, so a change in how the
    // manifest is written stops the test instead of leaving a row unedited.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    // Most rows are the good manifest with one edit, so the message can be put down to that edit.
    // Version 0 and an extra member still preview, while version 2 is refused as newer. The huge
    // manifest's machine name is 2 << 20 letters, 2097152 bytes, twice the limit of 1 MiB.
    std::string file;
    std::string message;  // empty: previews
  } cases[] = {
      {"plain", zip_of({{"manifest.json", good}}), ""},
      {"empty tools", zip_of({{"manifest.json", manifest_of({})}}), ""},
      {"extra member", zip_of({{"manifest.json", replace(good, "\"machine\"", "\"x\": [1], \"machine\"")}}), ""},
      {"version 0", zip_of({{"manifest.json", replace(good, "\"version\": 1", "\"version\": 0")}}), ""},
      {"not a zip", "PK not really", "This file is not a Ledvik backup."},
      {"manifest in a folder", zip_of({{"x/manifest.json", good}}), "This file is not a Ledvik backup (no manifest)."},
      {"encrypted format", zip_of({{"manifest.json", replace(good, "backup\"", "backup-encrypted\"")}}),
       "This file is not a Ledvik backup."},
      {"version 2", zip_of({{"manifest.json", replace(good, "\"version\": 1", "\"version\": 2")}}),
       std::string(newer_backup_message)},
      {"no machine", zip_of({{"manifest.json", replace(good, "\"machine\": \"m\",", "")}}),
       "The backup manifest is damaged."},
      {"byte-order mark", zip_of({{"manifest.json", "\xEF\xBB\xBF" + good}}), "The backup manifest is damaged."},
      {"negative count", zip_of({{"manifest.json", replace(good, "\"fileCount\": 0", "\"fileCount\": -1")}}),
       "The backup manifest is damaged."},
      {"repeated member", zip_of({{"manifest.json", replace(good, "\"machine\"", "\"machine\": \"a\", \"machine\"")}}),
       "The backup manifest is damaged."},
      {"huge manifest", zip_of({{"manifest.json", replace(good, "\"m\"", "\"" + std::string(2 << 20, 'm') + "\"")}}),
       "Cannot read backup manifest: the manifest is larger than 1 MiB"},
  };
  for (const auto& k : cases) {
    const fs::path path = c.outside("p.zip");
    c.write(path, k.file);
    auto preview = restore_preview(path, std::nullopt);
    if (k.message.empty()) {
      EXPECT_TRUE(preview) << k.name << ": " << preview.error();
    } else {
      ASSERT_FALSE(preview) << k.name;
      EXPECT_EQ(preview.error(), k.message) << k.name;
      // Applying a backup that does not preview must be refused with the same message.
      auto applied = restore(c, path);
      ASSERT_FALSE(applied) << k.name;
      EXPECT_EQ(applied.error(), k.message) << k.name;
    }
  }
}

// A computer with an old and a new backup of its data, and what each looks
// like restored.
struct KillFixture {
  Computer c;
  fs::path old_backup;
  fs::path new_backup;
  Trees old_restored;
  Trees new_restored;

  KillFixture() {
    c.fill();
    old_backup = c.outside("old.zip");
    EXPECT_TRUE(write_suite_backup(c.root(), c.audit(), old_backup, std::nullopt, "m"));
    // The new backup is taken after the changes, so the two backups differ in several tools and in
    // the audit papers.
    alter(c);
    new_backup = c.outside("new.zip");
    EXPECT_TRUE(write_suite_backup(c.root(), c.audit(), new_backup, std::nullopt, "m"));
    // Links are not stored: the restored forms hold none. The new backup has
    // no lease folder, so restoring it keeps the lease folder there is.
    EXPECT_TRUE(restore(c, old_backup));
    EXPECT_TRUE(restore(c, new_backup));
    new_restored = items_of(c);
    // Restoring the old backup last leaves the computer in the state from which each round starts.
    EXPECT_TRUE(restore(c, old_backup));
    old_restored = items_of(c);
  }

  // After a restore of the new backup was killed: every target is whole, old
  // or new; the next restore succeeds and leaves no stage; then the old data
  // is put back for the next round.
  void check_after_kill(const std::string& round) {
    // Compared item by item, because a kill may fall between two swaps: the engagements can be new
    // while preparer.json is still old. What may not occur is a mixture within one item.
    for (const auto& [id, files] : items_of(c)) {
      const bool whole = files == old_restored.at(id) || files == new_restored.at(id);
      ASSERT_TRUE(whole) << round << ": " << id;
    }
    // This restore meets whatever the kill left behind, so it also shows that leftovers do not
    // block the next one.
    auto again = restore(c, new_backup);
    ASSERT_TRUE(again) << round << ": " << again.error();
    for (const auto& row : again->tools) ASSERT_FALSE(row.error) << round << ": " << *row.error;
    ASSERT_EQ(items_of(c), new_restored) << round;
    ASSERT_EQ(leftovers(c), std::vector<std::string>{}) << round;
    // Back to the old data, so that the next killed restore has real changes to make.
    ASSERT_TRUE(restore(c, old_backup)) << round;
    // Set-aside folders pile up by design; clear them so each round starts small.
    for (const fs::path& folder : {c.root(), c.audit()}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("pre-restore-") != std::string::npos) fs::remove_all(entry.path());
      }
    }
    fs::remove_all(c.snapshots());
  }
};

TEST(Restore, AKilledRestoreLeavesEveryTargetOldOrNewAndTheNextOneSucceeds) {
  KillFixture k;
  // The fixed seed gives the same delays in each run, but where a kill lands still depends on the
  // machine's speed.
  std::mt19937 random(20251227);
  // Up to 25000 microseconds, or 25 ms, before the kill; a delay of 0 may strike before the child
  // has done anything.
  std::uniform_int_distribution<int> delay_us(0, 25000);
  for (int round = 0; round < 200; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child works on the same folders as the parent and leaves by _exit, which skips the exit
    // handlers copied from the test process.
    if (child == 0) {
      auto outcome = restore(k.c, k.new_backup);
      ::_exit(outcome ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    // The status is not looked at: a child that finished before the kill is as good a case as one
    // cut short. Waiting for it ensures that it is gone before the folders are read.
    int status = 0;
    ::waitpid(child, &status, 0);
    k.check_after_kill("round " + std::to_string(round));
    // A failed ASSERT in check_after_kill only returns from that function, so the loop has to stop
    // itself.
    if (HasFatalFailure()) return;
  }
}

// The steps of a restore: a name changed, made or removed, or a file flushed.
constexpr std::uint32_t kRestoreSteps[] = {SYS_rename, SYS_renameat, SYS_renameat2, SYS_mkdir, SYS_mkdirat,
                                           SYS_unlink, SYS_unlinkat, SYS_rmdir,     SYS_link,  SYS_linkat,
                                           SYS_fsync,  SYS_fdatasync};

// In the child: a filter that hands each step to the tracer and lets every
// other call run untraced.
bool trace_restore_steps() {
  // SECCOMP_RET_TRACE makes a listed call fail with ENOSYS unless a tracer has asked for seccomp
  // events, so this may run only after the parent has set its options.
  return platform::testing::filter_system_calls(std::span<const std::uint32_t>(kRestoreSteps), SECCOMP_RET_TRACE);
}

// What `traced_restore` gives when this system lets no process trace its child
// or filter its calls.
constexpr long kTracingNotPermitted = -2;

// Runs a restore of the new backup in a child that stops at each step; with
// `kill_at` (from 1) the child is killed on entering that step, before the
// call takes effect. The steps the child entered, -1 when tracing failed, or
// kTracingNotPermitted.
long traced_restore(KillFixture& k, std::size_t kill_at) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Exit status 2 tells the parent that tracing is not allowed. The SIGSTOP after it holds the
    // child until the parent has set the trace options.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    ::raise(SIGSTOP);
    // Exit status 3 means that the filter was refused; a restore itself ends with 0 or 1, so the
    // causes stay apart.
    if (!trace_restore_steps()) ::_exit(3);
    auto outcome = restore(k.c, k.new_backup);
    ::_exit(outcome ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return kTracingNotPermitted;
  if (!WIFSTOPPED(status)) return -1;
  // TRACESECCOMP turns each filtered call into a stop the parent sees, and EXITKILL ends the child
  // if the test process dies first.
  const auto options = static_cast<std::intptr_t>(PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL);
  if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options)) != 0) return -1;
  long steps = 0;
  // The signal to hand to the child when it goes on; 0 hands over none, so the SIGSTOP it raised
  // itself is dropped at the first PTRACE_CONT.
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(deliver))) != 0) {
      return -1;
    }
    deliver = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (WIFEXITED(status)) {
      // The filter is installed before any step can be counted, so status 3 goes with a count of
      // 0.
      if (WEXITSTATUS(status) == 3 && steps == 0) return kTracingNotPermitted;
      // The count is given only for a restore that succeeded; a failed one gives -1 and so cannot
      // pass for a short run.
      return WEXITSTATUS(status) == 0 ? steps : -1;
    }
    if (WIFSIGNALED(status)) return -1;
    // A seccomp stop has the event number above the signal: SIGTRAP is 5 and the event 7, so
    // status >> 8 is 0x0705. Any other stop is an ordinary signal.
    if ((status >> 8) != (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))) {
      deliver = WSTOPSIG(status);  // the child's own signal, passed on
      continue;
    }
    ++steps;
    // Counting starts at 1, so a kill_at of 0 never matches and the child runs to its end. The
    // killed child is waited for before returning, so it no longer runs or holds a lock when the
    // caller looks at the folders.
    if (static_cast<std::size_t>(steps) == kill_at) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return steps;
    }
  }
}

TEST(Restore, ARestoreKilledAtEachOfItsStepsLeavesEveryTargetOldOrNew) {
  KillFixture k;
  // The first run kills nothing and counts the steps, which sets the bounds of the loop below.
  const long steps = traced_restore(k, 0);
  if (steps == kTracingNotPermitted) GTEST_SKIP() << "this system lets no process trace a child's system calls";
  // A filter that caught next to nothing would make the loop nearly empty and the test pass
  // without trying much.
  ASSERT_GT(steps, 10) << "the traced restore ran to its end";
  // Also puts the old data back, so the first killed run starts from the same state as the counted
  // one.
  k.check_after_kill("the whole restore");
  for (long step = 1; step <= steps; ++step) {
    // Equality shows that the child did reach this step and was killed there; a run that ended
    // earlier gives a smaller count or -1.
    ASSERT_EQ(traced_restore(k, static_cast<std::size_t>(step)), step);
    k.check_after_kill("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
    if (HasFatalFailure()) return;
  }
}

// A restore killed at each of its steps, then the launcher started: the
// suite is wholly as before the restore or wholly restored (never some tools
// restored and others not), and the start says which it did.
TEST(Restore, ALauncherStartAfterAKilledRestoreLeavesTheSuiteWholeAndSaysWhich) {
  KillFixture k;
  const long steps = traced_restore(k, 0);
  if (steps == kTracingNotPermitted) GTEST_SKIP() << "this system lets no process trace a child's system calls";
  ASSERT_GT(steps, 10) << "the traced restore ran to its end";
  // A restore that ran to its end removes its run record, so there is nothing to settle.
  EXPECT_EQ(settle_interrupted_restore(k.c.audit()), InterruptedRestore::None);
  k.check_after_kill("the whole restore");
  bool rolled_back = false;
  for (long step = 1; step <= steps; ++step) {
    const std::string round = "killed at step " + std::to_string(step) + " of " + std::to_string(steps);
    ASSERT_EQ(traced_restore(k, static_cast<std::size_t>(step)), step);
    // Settled as at a launcher start, before check_after_kill runs another restore that would hide
    // what the kill left.
    const InterruptedRestore settled = settle_interrupted_restore(k.c.audit());
    const auto items = items_of(k.c);
    // The whole map is compared at once, stricter than check_after_kill: after settling, one new
    // item among old ones is a failure.
    if (items == k.old_restored) {
      // None fits old data when the kill came before the run was recorded, and RolledBack when it
      // came later. Incomplete is accepted in neither branch.
      EXPECT_TRUE(settled == InterruptedRestore::None || settled == InterruptedRestore::RolledBack) << round;
      rolled_back = rolled_back || settled == InterruptedRestore::RolledBack;
    } else {
      EXPECT_EQ(items, k.new_restored) << round << ": some tools restored and others not";
      // None fits new data when the run's record was already removed, and Finished when the kill
      // fell between recording completion and that removal.
      EXPECT_TRUE(settled == InterruptedRestore::None || settled == InterruptedRestore::Finished) << round;
    }
    // Each outcome other than None must have a sentence to show.
    EXPECT_FALSE(interrupted_restore_notice(settled).empty() && settled != InterruptedRestore::None) << round;
    k.check_after_kill(round);
    if (HasFatalFailure()) return;
  }
  // At least one kill must have led to a roll-back; otherwise the loop would have passed without
  // ever trying roll_back_swap.
  EXPECT_TRUE(rolled_back) << "no kill fell inside the swaps";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::launcher
