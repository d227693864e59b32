// The engagement document through the storage: its stored form, the backup
// from the expected prior, recovery, and the folder's identity after opening.
#include "ledvik/sample_planning/storage/engagement_storage.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/engagement/stored_text_sink.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using engagement::testing::sound;
using engagement::testing::stored_text;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

struct EngagementFolder {
  TempFolder root;
  fs::path folder;
  fs::path path;
  engagement::Engagement engagement = engagement::testing::engagement();

  explicit EngagementFolder(std::optional<std::string> client_paper = std::nullopt) {
    folder = client_paper ? root.path() / "engagements" / "Acme-2025-02-28" : root.path() / "work";
    fs::create_directories(folder);
    folder = fs::canonical(folder);
    if (client_paper) write_text(folder / "engagement.json", *client_paper);
    path = folder / "audit-engagement.json";
  }
  Result<SaveResult, ErrorRecord> save(const engagement::Engagement& e, std::optional<ExpectedPrior> prior = {}) {
    LEDVIK_TRY(DocumentHold held, hold_document(engagement_document, path, storage_busy_message, engagement_identity(e)));
    return save_engagement_document(held.registry(), path, e, sound, std::move(prior));
  }
};

TEST(EngagementStorage, SavesTheStoredFormAndBacksUpTheExpectedPriorBytes) {
  EngagementFolder f;
  auto first = f.save(f.engagement);
  ASSERT_TRUE(first) << first.error().message;
  const std::string stored = read_text(f.path);
  EXPECT_EQ(stored, stored_text(f.engagement));
  EXPECT_NE(stored.find("\"evidenceStore\":{"), std::string::npos);

  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document, f.engagement);
  EXPECT_FALSE(opened->recovery_notice);

  engagement::Engagement changed = f.engagement;
  changed.details.preparer = "Ben";
  ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
  auto second = f.save(changed, ExpectedPrior{*core::source_sha256_hex(stored), stored});
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(second->prior_valid_backup_written);
  EXPECT_EQ(read_text(project_file_path(f.path, "bak")), stored);
  EXPECT_EQ(read_text(f.path), stored_text(changed));
}

// While a save keeps file digests, the prior version becomes the backup as
// the very file it hashed, linked; a file rewritten or replaced after it was
// hashed is not, and the backup holds the prior bytes the save read.
TEST(EngagementStorage, TheBackupIsTheHashedFileItselfOnlyWhileItIsThatFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before_backup;
    bool linked;
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, true},
      {"rewritten in place",
       [](const fs::path& path) {
         std::ofstream(path, std::ios::binary | std::ios::app) << " ";
       },
       false},
      {"replaced by another file",
       [](const fs::path& path) {
         const std::string bytes = read_text(path);
         fs::remove(path);
         write_text(path, bytes);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagementFolder f;
    ASSERT_TRUE(f.save(f.engagement));
    const std::string stored = read_text(f.path);
    const auto inode = [](const fs::path& path) {
      struct stat info {};
      EXPECT_EQ(::stat(path.c_str(), &info), 0);
      return info.st_ino;
    };
    ino_t at_backup = 0;  // the file at the path as the backup is made
    engagement::Engagement changed = f.engagement;
    changed.details.preparer = "Ben";
    ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
    testing::set_fault_hook([&](std::string_view step) -> std::optional<std::string> {
      if (step == "backup") {
        c.before_backup(f.path);
        at_backup = inode(f.path);
      }
      return std::nullopt;
    });
    Result<SaveResult, ErrorRecord> saved = fail(ErrorRecord{});
    {
      const KeptFileDigestScope kept;
      saved = f.save(changed, ExpectedPrior{*core::source_sha256_hex(stored), stored});
    }
    testing::set_fault_hook({});
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_TRUE(saved->prior_valid_backup_written);
    const fs::path backup = project_file_path(f.path, "bak");
    EXPECT_EQ(read_text(backup), stored);
    EXPECT_EQ(inode(backup) == at_backup, c.linked);
    EXPECT_EQ(read_text(f.path), stored_text(changed));
  }
}

// A prior the caller knew without its bytes (the engagement the process last
// saved there) becomes the backup as the file itself, linked, or, where it
// cannot be linked, as the file's bytes read for it.
TEST(EngagementStorage, APriorKnownWithoutItsBytesIsBackedUpFromTheFile) {
  for (const bool keeping : {true, false}) {
    SCOPED_TRACE(keeping ? "the file linked as the backup" : "the file read for the backup");
    EngagementFolder f;
    ASSERT_TRUE(f.save(f.engagement));
    const std::string stored = read_text(f.path);
    engagement::Engagement changed = f.engagement;
    changed.details.preparer = "Ben";
    ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
    Result<SaveResult, ErrorRecord> saved = fail(ErrorRecord{});
    {
      std::optional<KeptFileDigestScope> kept;
      if (keeping) kept.emplace();
      saved = f.save(changed, ExpectedPrior{*core::source_sha256_hex(stored), std::nullopt});
    }
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_TRUE(saved->prior_valid_backup_written);
    EXPECT_FALSE(saved->corrupt_active_preserved_as);
    EXPECT_EQ(read_text(project_file_path(f.path, "bak")), stored);
    EXPECT_EQ(read_text(f.path), stored_text(changed));
  }
}

// The names in `folder`.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Writes in this process fail once a file reaches `bytes` (as on a full
// disk: the write that crosses the limit takes part of its bytes, the next
// one fails), until the scope ends.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : ignored_(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &before_), 0);
    std::signal(SIGXFSZ, ignored_);
  }

 private:
  void (*ignored_)(int);
  rlimit before_{};
};

// A save over a file, with or without a backup of its own already: the file
// as it was becomes the backup and an earlier backup goes, no other name
// left in the folder. A write that fails part way reports the file's failure
// and leaves the file whole (the backup made before it stays).
TEST(EngagementStorage, AReplacedBackupLeavesNoOtherNameAndAFailedWriteLeavesTheFileWhole) {
  const struct {
    const char* name;
    bool earlier_backup;
    bool write_fails;
  } cases[] = {
      {"no earlier backup", false, false},
      {"an earlier backup", true, false},
      {"no earlier backup, the write failing part way", false, true},
      {"an earlier backup, the write failing part way", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngagementFolder f;
    ASSERT_TRUE(f.save(f.engagement));
    const fs::path backup = project_file_path(f.path, "bak");
    engagement::Engagement next = f.engagement;
    const auto changed = [&next](std::string preparer) {
      next.details.preparer = std::move(preparer);
      EXPECT_TRUE(engagement::seal_engagement_fingerprint(next));
      return next;
    };
    if (c.earlier_backup) {
      const std::string first = read_text(f.path);
      ASSERT_TRUE(f.save(changed("Ben"), ExpectedPrior{*core::source_sha256_hex(first), first}));
      ASSERT_EQ(read_text(backup), first);
    }
    const std::string prior = read_text(f.path);
    std::set<std::string> expected_names = names_in(f.folder);
    expected_names.insert(backup.filename());
    const engagement::Engagement saving = changed("Cas");
    Result<SaveResult, ErrorRecord> saved = fail(ErrorRecord{});
    {
      const KeptFileDigestScope kept;
      std::optional<FileSizeLimit> limit;
      if (c.write_fails) limit.emplace(static_cast<rlim_t>(prior.size() / 2));
      saved = f.save(saving, ExpectedPrior{*core::source_sha256_hex(prior), prior});
    }
    if (c.write_fails) {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error().code, "AUDIT_ENGAGEMENT_ATOMIC_WRITE_FAILED");
      EXPECT_EQ(saved.error().message,
                "The project could not be written safely: Cannot write temp file: " + std::string(std::strerror(EFBIG)));
      EXPECT_EQ(read_text(f.path), prior);
    } else {
      ASSERT_TRUE(saved) << saved.error().message;
      EXPECT_TRUE(saved->prior_valid_backup_written);
      EXPECT_EQ(read_text(f.path), stored_text(saving));
    }
    EXPECT_EQ(read_text(backup), prior);
    EXPECT_EQ(names_in(f.folder), expected_names);
  }
}

// The writer's bytes against the whole value written the plain way: every
// list moved to the store unless an artifact anywhere keeps them in place.
std::string whole_value_text(const engagement::Engagement& e) {
  json::Value value = engagement::engagement_to_value(e);
  const bool unsigned_document = core::refuse_signed_source_artifacts(value).has_value();
  return stored_text(e, unsigned_document);
}

// The rows of the first project's own import, changed by `change` (a new list).
void change_rows(engagement::Engagement& e, const std::function<void(std::vector<ImportedRow>&)>& change) {
  AcceptedImport& accepted = *e.accounts.front().project->accepted_import;
  std::vector<ImportedRow> rows = accepted.import.rows.get();
  change(rows);
  accepted.import.rows = SharedRows(std::move(rows));
}

// The units of the first project's population, changed by `change` (a new list).
void change_units(engagement::Engagement& e, const std::function<void(std::vector<PopulationUnit>&)>& change) {
  PopulationResult& population = *e.accounts.front().project->population;
  std::vector<PopulationUnit> units = population.units.get();
  change(units);
  population.units = SharedUnits(std::move(units));
}

// Lists long enough that their text is written in several rounds of runs at
// once: the first project's rows made 7,000 and its units 3,500, copies of
// its own in turn.
template <class Element>
void lengthen(std::vector<Element>& elements, std::size_t count) {
  const std::vector<Element> own = elements;
  while (elements.size() < count) elements.push_back(own[elements.size() % own.size()]);
}
void lengthen_lists(engagement::Engagement& e) {
  change_rows(e, [](std::vector<ImportedRow>& rows) { lengthen(rows, 7000); });
  change_units(e, [](std::vector<PopulationUnit>& units) { lengthen(units, 3500); });
}

// A sink taking a text in pieces of a few hundred bytes.
struct SmallPieces final : engagement::StoredTextSink {
  std::string text;
  std::size_t pieces = 0;
  bool take(std::string_view bytes) override {
    text.append(bytes);
    ++pieces;
    return true;
  }
  bool restart() override {
    text.clear();
    pieces = 0;
    return true;
  }
  [[nodiscard]] std::size_t piece_size() const noexcept override { return 256; }
};

// After a save the file it wrote is known, without reading it, as the
// engagement the loader reads from it, while the file stays as written; a
// text that may carry signed or legacy evidence is left to the loader.
TEST(EngagementStorage, TheEngagementASaveWroteIsKnownWhereTheLoaderReadsItBackSo) {
  struct Case {
    const char* name;
    std::function<void(engagement::Engagement&)> change;
    bool known;
  };
  // The first project's own import and population given fingerprints of
  // their own (the snapshots keep theirs, and their lists).
  const auto own_fingerprints = [](engagement::Engagement& e) {
    project::AuditProject& project = *e.accounts.front().project;
    project.accepted_import->full_import_fingerprint = std::string(64, 'a');
    project.population->population_fingerprint = std::string(64, 'b');
  };
  const Case cases[] = {
      {"two snapshots over equal copies of the import", [](engagement::Engagement&) {}, true},
      {"no project at all", [](engagement::Engagement& e) { e.accounts.front().project.reset(); }, true},
      {"empty rows and units (the loader gives them the snapshots' lists of the same fingerprints)",
       [](engagement::Engagement& e) {
         e.accounts.front().project->accepted_import->import.rows = SharedRows();
         e.accounts.front().project->population->units = SharedUnits();
       },
       false},
      {"empty rows and units of their own fingerprints",
       [&](engagement::Engagement& e) {
         e.accounts.front().project->accepted_import->import.rows = SharedRows();
         e.accounts.front().project->population->units = SharedUnits();
         own_fingerprints(e);
       },
       true},
      {"other rows under the snapshots' fingerprint",
       [](engagement::Engagement& e) {
         change_rows(e, [](std::vector<ImportedRow>& rows) { rows.pop_back(); });
       },
       false},
      {"row and unit texts written with escapes and non-ASCII letters",
       [&](engagement::Engagement& e) {
         own_fingerprints(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.front().normalized.description = "Quote \" back\\slash \t tab caf\xc3\xa9 /";
         });
         change_units(e, [](std::vector<PopulationUnit>& units) { units.front().group_key = "Gro\xc3\xbcp \"7\" \n"; });
       },
       true},
      {"a row text naming legacy-alignment evidence",
       [&](engagement::Engagement& e) {
         own_fingerprints(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.back().normalized.description = "sourceLegacyOccurrence";
         });
       },
       false},
      {"a unit text holding the legacy version's words, not as a version",
       [&](engagement::Engagement& e) {
         own_fingerprints(e);
         change_units(e, [](std::vector<PopulationUnit>& units) { units.back().group_key = "legacy-alignment"; });
       },
       true},
      {"a signed occurrence in a row",
       [&](engagement::Engagement& e) {
         own_fingerprints(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.front().normalized.source_signed_occurrence = core::SignedOccurrence{};
         });
       },
       false},
      {"long rows and units",
       [&](engagement::Engagement& e) {
         own_fingerprints(e);
         lengthen_lists(e);
       },
       true},
      {"long rows, one far in naming legacy-alignment evidence",
       [&](engagement::Engagement& e) {
         own_fingerprints(e);
         lengthen_lists(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows[6100].normalized.description = "sourceLegacyOccurrence";
         });
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagementFolder f;
    engagement::Engagement e = f.engagement;
    c.change(e);
    ASSERT_TRUE(engagement::seal_engagement_fingerprint(e));
    auto saved = f.save(e);
    ASSERT_TRUE(saved) << saved.error().message;
    const std::optional<engagement::KnownEngagement> known = engagement::find_known_engagement(f.path);
    ASSERT_EQ(known.has_value(), c.known);
    if (!known) continue;
    engagement::EngagementLoadCache fresh;
    auto read = engagement::load_engagement_document(f.path, sound, fresh);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(fresh.decodes(), 1u);
    EXPECT_EQ(known->digest, read->digest);
    EXPECT_EQ(known->engagement, read->engagement);
    EXPECT_EQ(known->engagement, e);
    // Changed since, the file is no longer known.
    std::ofstream(f.path, std::ios::binary | std::ios::app) << " ";
    EXPECT_FALSE(engagement::find_known_engagement(f.path));
  }
}

TEST(EngagementStorage, TheStoredBytesAreThoseOfTheWholeValue) {
  struct Case {
    const char* name;
    std::function<void(engagement::Engagement&)> change;
  };
  const Case cases[] = {
      {"two snapshots over equal copies of the import", [](engagement::Engagement&) {}},
      {"three projects sharing one import and one population",
       [](engagement::Engagement& e) {
         engagement::EngagementAccount second = e.accounts.front();
         second.account_id = "acc-2";
         second.account_name = "Trade payables";
         second.project->project_id = "p2";
         engagement::EngagementAccount third = second;
         third.account_id = "acc-3";
         third.account_name = "Operating expenses";
         third.project->project_id = "p3";
         project::AuditProject& first = *e.accounts.front().project;
         for (project::FinalisedSelectionSnapshot& s : first.finalised_snapshots) {
           s.accepted_import.import.rows = first.accepted_import->import.rows;
           s.population.units = first.population->units;
         }
         e.accounts.push_back(second);
         e.accounts.push_back(third);
       }},
      {"no project at all", [](engagement::Engagement& e) { e.accounts.front().project.reset(); }},
      {"empty rows and units",
       [](engagement::Engagement& e) {
         e.accounts.front().project->accepted_import->import.rows = SharedRows();
         e.accounts.front().project->population->units = SharedUnits();
       }},
      {"no population, one snapshot with another population fingerprint",
       [](engagement::Engagement& e) {
         e.accounts.front().project->population.reset();
         e.accounts.front().project->finalised_snapshots.front().population.population_fingerprint =
             std::string(64, 'e');
       }},
      {"a row text holding the marker's letters but no marker",
       [](engagement::Engagement& e) {
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.back().normalized.description = "Signed-for delivery \"signedAmountBasis\"";
         });
       }},
      {"row and unit texts written with escapes, control characters and non-ASCII letters",
       [](engagement::Engagement& e) {
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.front().normalized.description = "Quote \" back\\slash \t tab \x01 \x1f caf\xc3\xa9 \xf0\x9f\x93\x88 /";
           rows.back().normalized.description = "";
         });
         project::AuditProject& project = *e.accounts.front().project;
         std::vector<PopulationUnit> units = project.population->units.get();
         units.front().group_key = "Gro\xc3\xbcp \"7\" \n\u2028";
         project.population->units = SharedUnits(std::move(units));
       }},
      {"a signed occurrence in a row keeps every list in place",
       [](engagement::Engagement& e) {
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.front().normalized.source_signed_occurrence = core::SignedOccurrence{};
         });
       }},
      {"a signed scope beside the rows keeps every list in place",
       [](engagement::Engagement& e) {
         e.accounts.front().project->accepted_import->import.signed_source_account_scope = SignedSourceAccountScope{};
       }},
      {"long rows and units", lengthen_lists},
      {"long lists with a marker's letters in a row and a unit far in",
       [](engagement::Engagement& e) {
         lengthen_lists(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows[4500].normalized.description = "Signed-for delivery \"signedAmountBasis\"";
         });
         change_units(e, [](std::vector<PopulationUnit>& units) { units[2900].group_key = "signedSourcePopulation"; });
       }},
      {"long lists with a signed occurrence in a row far in keeps every list in place",
       [](engagement::Engagement& e) {
         lengthen_lists(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows[5200].normalized.source_signed_occurrence = core::SignedOccurrence{};
         });
       }},
      {"long lists with a signed occurrence in the last row keeps every list in place",
       [](engagement::Engagement& e) {
         lengthen_lists(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           rows.back().normalized.source_signed_occurrence = core::SignedOccurrence{};
         });
       }},
      {"long lists with escapes in rows and units of every run",
       [](engagement::Engagement& e) {
         lengthen_lists(e);
         change_rows(e, [](std::vector<ImportedRow>& rows) {
           for (std::size_t i = 0; i < rows.size(); i += 997) rows[i].normalized.description = "caf\xc3\xa9 \"q\" \x02";
         });
         change_units(e, [](std::vector<PopulationUnit>& units) {
           for (std::size_t i = 0; i < units.size(); i += 499) units[i].group_key = "Gro\xc3\xbcp \n";
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engagement::Engagement e = engagement::testing::engagement(40, 12, 2);
    c.change(e);
    ASSERT_TRUE(engagement::seal_engagement_fingerprint(e));
    auto prepared = write_engagement_document(e, sound);
    ASSERT_TRUE(prepared) << prepared.error().message;
    const std::string expected = whole_value_text(e);
    if (const auto* streamed = std::get_if<StreamedJson>(&*prepared)) {
      // Handed on in small pieces, as a file takes a long text.
      SmallPieces sink;
      ASSERT_TRUE(streamed->write(sink));
      EXPECT_EQ(sink.text, expected);
      // A text with its lists in the store is handed on as they are written;
      // one whose lists stay in place is started again and handed on whole.
      EXPECT_EQ(sink.pieces > 2U, expected.find("\"evidenceStore\":{") != std::string::npos);
    } else if (const auto* bytes = std::get_if<std::string>(&*prepared)) {
      EXPECT_EQ(*bytes, expected);
    } else {
      EXPECT_EQ(*json::to_compact_text(std::get<json::Value>(*prepared)), expected);
    }
    // Saved, the file holds those bytes and the registry their digest.
    EngagementFolder f;
    OpenDocumentRegistry registry;
    ASSERT_TRUE(save_engagement_document(registry, f.path, e, sound, std::nullopt));
    EXPECT_EQ(read_text(f.path), expected);
    EXPECT_EQ(registry.at(f.path), *core::source_sha256_hex(expected));
  }
}

// While a save keeps file digests, the file it wrote is not hashed again when
// it is read back, nor a file already hashed when it is loaded again; a file
// replaced since is hashed again, and outside a scope every load hashes.
TEST(EngagementStorage, AFileWrittenOrHashedInAScopeIsHashedAgainOnlyOnceItChanges) {
  EngagementFolder f;
  const auto loaded_digest = [&]() -> std::string {
    auto loaded = engagement::load_engagement_document(f.path, sound);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? loaded->digest : std::string();
  };
  engagement::Engagement changed = f.engagement;
  changed.details.preparer = "Ben";
  ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
  const std::string changed_text = stored_text(changed);
  {
    const KeptFileDigestScope kept;
    ASSERT_TRUE(f.save(f.engagement));
    const std::uint64_t after_save = project::file_bytes_hashed();
    const std::string written = *core::source_sha256_hex(read_text(f.path));
    EXPECT_EQ(loaded_digest(), written);
    EXPECT_EQ(loaded_digest(), written);
    EXPECT_EQ(project::file_bytes_hashed(), after_save);

    write_text(f.folder / "replacement.json", changed_text);
    fs::rename(f.folder / "replacement.json", f.path);
    EXPECT_EQ(loaded_digest(), *core::source_sha256_hex(changed_text));
    EXPECT_EQ(loaded_digest(), *core::source_sha256_hex(changed_text));
    EXPECT_EQ(project::file_bytes_hashed(), after_save + 1);
  }
  const std::uint64_t outside = project::file_bytes_hashed();
  EXPECT_EQ(loaded_digest(), *core::source_sha256_hex(changed_text));
  EXPECT_EQ(loaded_digest(), *core::source_sha256_hex(changed_text));
  EXPECT_EQ(project::file_bytes_hashed(), outside + 2);
}

TEST(EngagementStorage, TheWriterRefusesAnEngagementThatFailsItsCheck) {
  EngagementFolder f;
  engagement::Engagement broken = f.engagement;
  broken.details.preparer = "Someone else";  // the fingerprint no longer covers it
  auto saved = f.save(broken);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "AUDIT_ENGAGEMENT_VALIDATION_FAILED");
  EXPECT_EQ(saved.error().message.substr(0, 33), "ENGAGEMENT_FINGERPRINT_MISMATCH: ");
  EXPECT_FALSE(fs::exists(f.path));
}

TEST(EngagementStorage, ADamagedDocumentIsRestoredFromItsBackupAndARepeatedKeyIsNot) {
  EngagementFolder f;
  const std::string good = stored_text(f.engagement);
  write_text(project_file_path(f.path, "bak"), good);
  write_text(f.path, good.substr(0, good.size() / 2));
  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document, f.engagement);
  EXPECT_EQ(opened->recovery_notice,
            "The active project was damaged. Ledvik restored the last valid backup and preserved the damaged file as "
            "'audit-engagement.json.corrupt'.");
  EXPECT_TRUE(opened->recovered_from_backup);
  EXPECT_EQ(read_text(f.path), good);
  EXPECT_EQ(read_text(f.folder / "audit-engagement.json.corrupt"), good.substr(0, good.size() / 2));

  const std::string repeated = "{\"engagementId\":\"a\",\"engagementId\":\"a\"}";
  write_text(f.path, repeated);
  auto refused = open_project_with_recovery(f.path, sound);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_JSON_INVALID");
  EXPECT_EQ(read_text(f.path), repeated);
  EXPECT_FALSE(fs::exists(f.folder / "audit-engagement.json.corrupt.1"));
}

TEST(EngagementStorage, AnOpenedEngagementMustBelongToItsFolder) {
  EngagementFolder f(R"({"clientName":"ACME (PTY) LTD","yearEnd":"2025-02-28"})");
  write_text(f.path, stored_text(f.engagement));
  auto refused = open_project_with_recovery(f.path, sound);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ErrorRecord{"AUDIT_ENGAGEMENT_ENGAGEMENT_CHANGED", std::string(different_engagement_message)}));

  write_text(f.folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document, f.engagement);
}

// Opening reads a sound stored file once, each list straight from its text
// (one decode, no value of the whole document); any file that reading does
// not take goes the long way and is refused or recovered as before.
TEST(EngagementStorage, OpeningASoundFileReadsItOnceAndAnyOtherGoesTheLongWay) {
  const engagement::Engagement sealed = engagement::testing::engagement();
  const std::string good = stored_text(sealed);
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string row_start = R"({"classification":)";
  struct Case {
    const char* name;
    std::string bytes;
    bool with_backup;
    std::string code;  // empty: opened
    std::string notice;
    std::uint64_t decodes;  // files decoded by the loader's readings (the long way's own decoding is not counted)
  };
  const std::string restored =
      "The active project was damaged. Ledvik restored the last valid backup and preserved the damaged file as "
      "'audit-engagement.json.corrupt'.";
  const Case cases[] = {
      {"a sound stored file", good, false, "", "", 1},
      {"a member repeated in a stored row", replaced(row_start, R"({"issues":[],"classification":)"), true,
       "AUDIT_JSON_INVALID", "", 0},
      {"a stored row changed", replaced(R"("sheetName":"General Ledger")", R"("sheetName":"General Ledgex")"), true, "",
       restored, 1},
      {"a stored row changed, no backup", replaced(R"("sheetName":"General Ledger")", R"("sheetName":"General Ledgex")"),
       false, "AUDIT_ENGAGEMENT_ACTIVE_INVALID_NO_BACKUP", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagementFolder f;  // a path of its own: the decode cache holds another
    write_text(f.path, c.bytes);
    if (c.with_backup) write_text(project_file_path(f.path, "bak"), good);
    write_text(stale_temp_path(f.path), "left over");
    const std::uint64_t before = engagement::engagement_load_cache().decodes();
    auto opened = open_project_with_recovery(f.path, sound);
    EXPECT_EQ(engagement::engagement_load_cache().decodes(), before + c.decodes);
    if (!c.code.empty()) {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().code, c.code);
      EXPECT_EQ(read_text(f.path), c.bytes);
      continue;
    }
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->document, sealed);
    EXPECT_EQ(opened->recovery_notice.value_or(""), c.notice);
    EXPECT_EQ(read_text(f.path), good);
    EXPECT_FALSE(fs::exists(stale_temp_path(f.path)));
    // Opened here, the file saves without a conflict.
    engagement::Engagement changed = sealed;
    changed.details.preparer = "Ben";
    ASSERT_TRUE(engagement::seal_engagement_fingerprint(changed));
    auto saved = f.save(changed, ExpectedPrior{*core::source_sha256_hex(good), good});
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(read_text(f.path), stored_text(changed));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
