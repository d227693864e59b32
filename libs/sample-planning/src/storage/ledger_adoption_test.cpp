// Adopting the ledger tidy's interchange as the engagement ledger: the
// preparation's refusals, the reading of the interchange, the completion of
// the imported rows from their postings, and the sealed sidecar.
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engagement/engagement_fixture.hpp"
#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace interchange = core::interchange;
namespace packets = interchange_import::testing;
using engagement::Engagement;
using engagement::testing::at;
using engagement::testing::sound;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Dereferences the digest's result without a check, so it is for bytes the test itself has in
// hand. The hex text it gives serves both as the source fingerprint handed to the import and as
// the value that file digests are compared with.
std::string sha(std::string_view bytes) { return *core::source_sha256_hex(bytes); }

// Starts from the shared posting fixture and overrides just the text fields. Description and
// reference come from the row number: row 2 gives "Payment 2" and "REF2", texts that name neither
// a total nor a balance, so the row is an ordinary posting until a test shapes it otherwise.
interchange::GeneralLedgerRecord posting_on(std::uint32_t row, std::string code, std::string name, std::int64_t amount) {
  interchange::GeneralLedgerRecord r = packets::posting(row, amount);
  r.account_code = std::move(code);
  r.account_name = std::move(name);
  r.description = "Payment " + std::to_string(row);
  r.reference = "REF" + std::to_string(row);
  return r;
}

// Three postings on two accounts.
interchange::InterchangeFile three_postings() {
  // The amounts cancel out, 150 - 20 - 130 = 0, so the three postings balance.
  interchange::InterchangeFile file = packets::packet(
      interchange::version_plain,
      {posting_on(2, "1000", "Bank", 150), posting_on(3, "1000", "Bank", -20), posting_on(4, "4000", "Sales", -130)});
  // Set by hand to agree with the two distinct codes, 1000 and 4000; a posting added on a third
  // code needs this count raised with it.
  file.summary.accounts = 2;
  return file;
}

// An engagement saved in root/engagements/<folder>, or outside one.
struct AdoptionFolder {
  // Declared first, so the folder exists before the constructor body builds paths under it, and it
  // is destroyed after the other members.
  TempFolder root;
  fs::path folder;
  fs::path path;
  fs::path workbook;
  fs::path packet_path;
  // The engagement as the test last knew it, handed to the preparation as the expected state. A
  // successful adopt() replaces it; a refused one leaves it alone, which lets the conflict tests
  // work with a stale copy.
  Engagement engagement;

  // Builds one saved engagement on disk and the paths beside it. The unmanaged form gets neither
  // the engagements parent folder nor engagement.json. No workbook or interchange is written here:
  // tests add the interchange themselves, and preparing with the missing workbook's path still
  // succeeds.
  explicit AdoptionFolder(bool managed = true) {
    folder = managed ? root.path() / "engagements" / "Acme-2025-02-28" : root.path() / "work";
    // The folder has to exist before the next step, because fs::canonical fails on a path that is
    // not there.
    fs::create_directories(folder);
    // Resolves symlinks in the temporary folder's own path, so that the file paths derived below
    // are in canonical form when the adoption compares folders.
    folder = fs::canonical(folder);
    if (managed) write_text(folder / "engagement.json", R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");
    path = folder / "audit-engagement.json";
    workbook = folder / std::string(tidy_workbook_name);
    packet_path = folder / std::string(tidy_interchange_name);
    engagement = *new_engagement("E1", engagement::testing::details());
    // Saving needs the registry of a held document, so the hold comes first. It is a local of the
    // constructor and does not outlive it, leaving the engagement free for the adoption a test
    // prepares next.
    auto held = hold_document(engagement_document, path, storage_busy_message, engagement_identity(engagement));
    // A gtest ASSERT cannot be used in a constructor, so a failed setup aborts rather than letting
    // a test run without its saved engagement.
    if (!held || !save_engagement_document(held->registry(), path, engagement, sound)) std::abort();
  }

  void write_packet(const interchange::InterchangeFile& file) const {
    // Dereferences the writer's result, so the packet given must be one the interchange writer
    // accepts.
    write_text(packet_path, *interchange::write_interchange_packet(file));
  }

  // A workbook path asks for the automatic road, with its checks on the Tidy folder; std::nullopt
  // asks for the explicit import, which skips them. In both cases the engagement member is what
  // the file on disk is held against.
  [[nodiscard]] Result<LedgerAdoption, AdoptionError> prepare(std::optional<fs::path> tidy) const {
    return prepare_ledger_adoption(path, engagement, tidy, sound);
  }

  // The automatic road, up to the sealed ledger.
  Result<SealedLedger, AdoptionError> adopt() {
    // The adoption stays alive from here through the sealing, since the reading and the sealing
    // both work under what it holds. It is destroyed when adopt() returns, by success or by
    // refusal.
    LEDVIK_TRY(LedgerAdoption adoption, prepare(workbook));
    LEDVIK_TRY(std::string bytes, read_tidy_interchange(adoption, packet_path));
    auto packet = interchange_import::read_checked_interchange(bytes);
    // The packet reader and the row conversion report bare messages, not coded errors. The codes
    // PACKET and ROWS are this fixture's own, and tell a failing test which step refused.
    if (!packet) return fail(AdoptionError{"PACKET", packet.error(), std::nullopt});
    // The digest is taken from the very bytes that were parsed, so the ledger's identity belongs
    // to the content its rows came from, even if the file changes in between.
    auto import = ledger_rows_from_interchange(*packet, tidy_interchange_name, sha(bytes));
    if (!import) return fail(AdoptionError{"ROWS", import.error(), std::nullopt});
    LEDVIK_TRY(engagement::SealedEngagementLedger ledger,
               build_engagement_ledger(adoption.engagement.engagement_id, *import, interchange_read_disclosure(*packet),
                                       "Ana", at("2025-03-01T09:00:00Z")));
    // Sealing updates the engagement inside the adoption as well as the files, which is why the
    // adoption is passed on and read again below.
    LEDVIK_TRY(SealedLedger sealed, seal_and_attach_ledger(adoption, ledger, sound));
    // Reached after a successful seal, so a refusal leaves the fixture's engagement at its earlier
    // revision. Without this copy a later prepare() would present an outdated engagement and meet
    // a save conflict.
    engagement = adoption.engagement;
    return sealed;
  }

  // Names directly inside the engagement folder, as a set so that directory order does not matter.
  // Comparing two snapshots shows files added or removed, but not changed contents; tests compare
  // those separately.
  [[nodiscard]] std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  [[nodiscard]] std::set<std::string> sidecars() const {
    std::set<std::string> names;
    for (const std::string& name : entries()) {
      // Picks sidecars by suffix alone, so a leftover under another fingerprint would be counted
      // as well.
      if (name.ends_with(".ledger.json")) names.insert(name);
    }
    return names;
  }
};

// The sealed ledger goes to disk without its indented text: the sidecar holds
// exactly what the evidence-store writer makes of that text.
TEST(LedgerAdoption, TheSidecarHoldsTheBytesTheEvidenceStoreWriterMakesOfTheIndentedText) {
  const interchange::InterchangeFile packets_to_adopt[] = {
      three_postings(), packets::ledger_packet(interchange::version_amount_basis, 6)};
  for (const interchange::InterchangeFile& packet : packets_to_adopt) {
    SCOPED_TRACE(packet.records.size());
    // A fresh folder per packet, so the second adoption starts from an engagement without a ledger
    // and finds no sidecar from the first.
    AdoptionFolder f;
    f.write_packet(packet);
    auto sealed = f.adopt();
    ASSERT_TRUE(sealed) << sealed.error().code << ": " << sealed.error().message;
    auto text = engagement::write_engagement_ledger_json(sealed->ledger);
    ASSERT_TRUE(text) << text.error().message;
    // Placed in the temporary root, outside the engagement folder, so the comparison file is not
    // among the files of the adoption.
    const fs::path by_way_of_text = f.root.path() / "by-way-of-text.json";
    ASSERT_TRUE(write_engagement_ledger_body_json(by_way_of_text, *text));
    EXPECT_EQ(read_text(f.folder / sealed->reference.sidecar_file_name), read_text(by_way_of_text));
  }
}

// The sidecar of a plain and of an amount-basis adoption, byte for byte: a
// change of the imported rows' layout leaves every stored byte as it was.
TEST(LedgerAdoption, TheSidecarBytesArePinned) {
  // Each expected value is two digests joined by a blank: that of the sidecar file's bytes, then
  // the full import fingerprint. They rest on fixed inputs, among them the engagement id "E1", the
  // name "Ana" and the acceptance time in adopt(), so a change to those fixtures can move the pins
  // too.
  const std::pair<interchange::InterchangeFile, std::string> cases[] = {
      {three_postings(), "72508e15dc477aa0eaf0b081902635cd6617fc78b25cf7716b71f4b84be0a225 "
       "0db001a54b41e788f6a8efd2673bc11fcdf70041cd5d1a92fbeb9bca11d79627"},
      {packets::ledger_packet(interchange::version_amount_basis, 6), "de9f767c5d961660acaeb8b24e9ba9936e88f9f3ddbf94d75ad371a2b6e537c5 "
       "a896ee0ae06efea08d2523919368eae9cd21db46d3b01a229d56abdee0852785"}};
  for (const auto& [packet, digest] : cases) {
    SCOPED_TRACE(packet.records.size());
    AdoptionFolder f;
    f.write_packet(packet);
    auto sealed = f.adopt();
    ASSERT_TRUE(sealed) << sealed.error().code << ": " << sealed.error().message;
    // Both digests are compared as one string, so a failure shows at once whether the stored
    // bytes, the import fingerprint or both have moved.
    EXPECT_EQ(sha(read_text(f.folder / sealed->reference.sidecar_file_name)) + " " +
                  sealed->ledger.accepted.full_import_fingerprint,
              digest);
  }
}

// The sealing hands back the ledger before its own fingerprint is known:
// every other member at once, the fingerprint when it is asked for. Both
// fingerprints are those the full check works out, for rows written in one
// block or over several rounds of blocks, and the sidecar written from the
// sealed ledger is that of the plain record.
TEST(LedgerAdoption, TheSealedLedgersFingerprintsAreThoseTheCheckWorksOut) {
  // The last packet has 3 * 1024 + 40 = 3112 postings, 40 past a multiple of 1024: large enough
  // for the several rounds, and not a round number of rows.
  const interchange::InterchangeFile packets_to_seal[] = {
      three_postings(), packets::ledger_packet(interchange::version_amount_basis, 6),
      packets::ledger_packet(interchange::version_amount_basis, 3 * 1024 + 40)};
  for (const interchange::InterchangeFile& packet : packets_to_seal) {
    SCOPED_TRACE(packet.records.size());
    const std::string bytes = *interchange::write_interchange_packet(packet);
    auto checked = interchange_import::read_checked_interchange(bytes);
    ASSERT_TRUE(checked) << checked.error();
    auto import = ledger_rows_from_interchange(*checked, tidy_interchange_name, sha(bytes));
    ASSERT_TRUE(import) << import.error();
    auto ledger = build_engagement_ledger("E1", *import, {"Read."}, "Ana", at("2025-03-01T09:00:00Z"));
    ASSERT_TRUE(ledger) << ledger.error().message;
    // Copied before a fingerprint has been asked for. The copy works it out by itself below, and
    // the original's get() must then agree, so copying a sealed ledger must not lose what the
    // fingerprint is made from.
    const engagement::SealedEngagementLedger copy = *ledger;

    // The plain record with its fingerprint still blank, while the accepted import's fingerprint
    // is already in place.
    engagement::EngagementLedger unsealed = ledger->unsealed();
    EXPECT_EQ(unsealed.fingerprint, "");
    EXPECT_EQ(unsealed.accepted.full_import_fingerprint, *accepted_import_fingerprint(*import));
    auto fingerprint = copy.fingerprint();
    ASSERT_TRUE(fingerprint) << fingerprint.error().message;
    // Worked out while the record's own fingerprint field is still blank, which shows that the
    // full check does not need the field filled first.
    EXPECT_EQ(*fingerprint, *engagement::engagement_ledger_fingerprint(unsealed));
    // Filling the field turns the plain record into what get() gives, and it has to happen before
    // the stored bytes of the two forms are compared below.
    unsealed.fingerprint = *fingerprint;
    EXPECT_EQ(ledger->get(), unsealed);
    EXPECT_TRUE(engagement::verify_engagement_ledger_fingerprint(ledger->get()));

    auto sealed_bytes = engagement::write_engagement_ledger_stored_json(*ledger);
    ASSERT_TRUE(sealed_bytes) << sealed_bytes.error().message;
    EXPECT_EQ(*sealed_bytes, *engagement::write_engagement_ledger_stored_json(unsealed));
  }
}

// Follows one adoption from the packet to the reopened engagement: first the reference that the
// sealing returns, then the files on disk, so that an agreement in memory alone is not enough.
TEST(LedgerAdoption, SealsTheTidyInterchangeBesideTheEngagementAndAttachesIt) {
  AdoptionFolder f;
  f.write_packet(three_postings());
  // Taken before adopt(), which replaces the fixture's engagement with the updated one.
  const std::uint32_t revision = f.engagement.revision;

  auto sealed = f.adopt();
  ASSERT_TRUE(sealed) << sealed.error().code << ": " << sealed.error().message;
  const std::string digest = sha(read_text(f.packet_path));
  const engagement::EngagementLedgerRef& reference = sealed->reference;
  EXPECT_FALSE(sealed->reused);
  // The name is the engagement file's stem, the full import fingerprint and the suffix. The same
  // import therefore leads to the same file, which the reuse of a sealed sidecar depends on.
  EXPECT_EQ(reference.sidecar_file_name,
            "audit-engagement." + sealed->ledger.accepted.full_import_fingerprint + ".ledger.json");
  // The fixed parts are 29 characters and the fingerprint 64, so the name is 93 long; a shortened
  // fingerprint would fail here.
  EXPECT_EQ(reference.sidecar_file_name.size(), std::string("audit-engagement..ledger.json").size() + 64);
  // The id keeps the first 16 hex digits of the interchange's digest; the reference holds the
  // whole digest in the next field.
  EXPECT_EQ(reference.ledger_id, "ledger-" + digest.substr(0, 16));
  // Despite the field's name this is the digest of the interchange file. The fixture has no
  // workbook to take one from.
  EXPECT_EQ(reference.workbook_fingerprint, digest);
  EXPECT_EQ(reference.source_file_name, tidy_interchange_name);
  EXPECT_EQ(reference.row_count, 3u);
  EXPECT_EQ(reference.account_count, 2u);
  EXPECT_EQ(reference.imported_by, "Ana");
  EXPECT_EQ(f.sidecars(), std::set<std::string>{reference.sidecar_file_name});
  // The Tidy workbook's lock is gone with the adoption.
  EXPECT_FALSE(fs::exists(papers::publication_lock_path(f.workbook)));

  auto opened = open_project_with_recovery(f.path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  // Attaching the ledger counts as exactly one save of the engagement.
  EXPECT_EQ(opened->document.revision, revision + 1);
  ASSERT_TRUE(opened->document.ledger);
  EXPECT_EQ(*opened->document.ledger, reference);
  // Loads the sidecar from disk through the reference alone, so the equality below covers writing,
  // naming and reading back.
  auto ledger = load_active_ledger(f.path, reference);
  ASSERT_TRUE(ledger) << ledger.error().message;
  EXPECT_EQ(ledger->document, sealed->ledger);
  EXPECT_EQ(ledger->document.schema_version, 1u);
}

// The second ledger differs in disclosure, name and time but comes from the same import. Its
// sidecar name is therefore the same, and the ledger sealed first must win over the new one.
TEST(LedgerAdoption, ASecondAdoptionOfTheSameImportReusesTheSealedSidecar) {
  AdoptionFolder f;
  f.write_packet(three_postings());
  auto first = f.adopt();
  ASSERT_TRUE(first) << first.error().message;
  const fs::path sidecar = f.folder / first->reference.sidecar_file_name;
  const std::string sealed_bytes = read_text(sidecar);

  // The explicit road with the same interchange, accepted later by someone else.
  const std::string bytes = read_text(f.packet_path);
  auto packet = interchange_import::read_interchange_file(bytes);
  ASSERT_TRUE(packet);
  auto import = ledger_rows_from_interchange(*packet, tidy_interchange_name, sha(bytes));
  ASSERT_TRUE(import) << import.error();
  // No workbook path this time. The fixture's engagement already carries the first ledger, because
  // adopt() copied it back, so the preparation meets no conflict.
  auto adoption = f.prepare(std::nullopt);
  ASSERT_TRUE(adoption) << adoption.error().message;
  auto ledger = build_engagement_ledger("E1", *import, {"Read again."}, "Ben", at("2025-04-01T09:00:00Z"));
  ASSERT_TRUE(ledger);
  auto again = seal_and_attach_ledger(*adoption, *ledger, sound);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(again->reused);
  EXPECT_EQ(again->ledger, first->ledger);  // the sealed one, not the new one
  EXPECT_EQ(again->reference, first->reference);
  // The bytes are compared as well as the ledger, so a rewrite that changed the file would show
  // even if it read back as equal.
  EXPECT_EQ(read_text(sidecar), sealed_bytes);
  EXPECT_EQ(f.sidecars().size(), 1u);
}

// Two kinds of occupied sidecar path have to be told apart: a file that verifies but holds another
// ledger is a conflict, and one that does not verify is invalid. Neither may be overwritten.
TEST(LedgerAdoption, ASidecarHoldingAnotherLedgerIsKeptAndRefused) {
  AdoptionFolder f;
  f.write_packet(three_postings());
  const std::string bytes = read_text(f.packet_path);
  auto packet = interchange_import::read_interchange_file(bytes);
  ASSERT_TRUE(packet);
  auto import = ledger_rows_from_interchange(*packet, tidy_interchange_name, sha(bytes));
  ASSERT_TRUE(import);
  auto ledger = build_engagement_ledger("E1", *import, {}, "Ana", at("2025-03-01T09:00:00Z"));
  ASSERT_TRUE(ledger);
  engagement::EngagementLedger other = *ledger;
  other.ledger_id = "ledger-ffffffffffffffff";
  // Recomputed after the id was changed, so the planted ledger verifies. With the old fingerprint
  // it would not be a sound ledger, and the test would miss the conflict case.
  other.fingerprint = *engagement::engagement_ledger_fingerprint(other);
  // Named for the ledger adopt() is about to build. The empty disclosures used here do not matter,
  // as the name follows the import's fingerprint and not the disclosures.
  const fs::path sidecar = f.folder / ledger_sidecar_name(f.path, *ledger);
  ASSERT_TRUE(store_engagement_ledger(sidecar, other));
  const std::string kept = read_text(sidecar);
  const std::string engagement_before = read_text(f.path);

  auto sealed = f.adopt();
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error().code, "AUDIT_LEDGER_SIDECAR_CONFLICT");
  EXPECT_EQ(sealed.error().message, sidecar_conflict_message);
  EXPECT_EQ(read_text(sidecar), kept);
  // The engagement file must be untouched too: a refused sidecar may not leave a reference to it
  // behind.
  EXPECT_EQ(read_text(f.path), engagement_before);

  // A sidecar that does not verify is kept too.
  write_text(sidecar, "{}");
  // Can start again from the same engagement, because the refused attempt changed neither the file
  // nor the fixture's copy.
  auto damaged = f.adopt();
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().code, "AUDIT_LEDGER_SIDECAR_INVALID");
  EXPECT_EQ(read_text(sidecar), "{}");
}

// Runs each refusal against its own folder and then checks that the names in the engagement folder
// are as before, so a refused preparation leaves no lock or sidecar there.
TEST(LedgerAdoption, ThePreparationRefusesBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    bool managed;
    // A function rather than a path, because the temporary folder is known only once the case's
    // fixture exists. Some cases also create folders here to set the scene.
    std::function<std::optional<fs::path>(AdoptionFolder&)> tidy;
    const char* code;
    const char* message;  // how the message starts
  };
  // The traversal case resolves to the engagement's own folder, so it is the ".." itself that is
  // refused and not the place it leads to. The missing folder also lies elsewhere, yet it is
  // reported as unavailable: whether the folder exists is settled before whether it is the right
  // one.
  const Case cases[] = {
      {"a traversal in the Tidy path", true,
       [](AdoptionFolder& f) { return f.folder / ".." / "Acme-2025-02-28" / "cleaned-gl.xlsx"; }, "AUDIT_TIDY_PATH_INVALID",
       "Choose a local Tidy workbook path without traversal components."},
      {"a relative Tidy path", true, [](AdoptionFolder&) { return fs::path("cleaned-gl.xlsx"); },
       "AUDIT_TIDY_PATH_INVALID", "Choose a local Tidy workbook path without traversal components."},
      {"a Tidy workbook in another folder, even a missing one", true,
       [](AdoptionFolder& f) {
         // Creates the folder but no workbook in it, so the mismatch has to come from the folder
         // and not from a missing file.
         fs::create_directories(f.root.path() / "elsewhere");
         return f.root.path() / "elsewhere" / "cleaned-gl.xlsx";
       },
       "AUDIT_TIDY_PATH_MISMATCH", "The Tidy workbook must be beside this engagement."},
      {"a Tidy folder that is not there", true,
       [](AdoptionFolder& f) { return f.root.path() / "gone" / "cleaned-gl.xlsx"; }, "AUDIT_TIDY_PARENT_UNAVAILABLE",
       "The Tidy folder is unavailable: "},
      {"a Tidy workbook that is a folder", true,
       [](AdoptionFolder& f) {
         // A directory under the workbook's name: the path and the folder are right, and just the
         // kind of entry is wrong.
         fs::create_directories(f.workbook);
         return f.workbook;
       },
       "AUDIT_TIDY_WORKBOOK_NOT_REGULAR_FILE", "'cleaned-gl.xlsx'"},
      {"an engagement outside a managed folder", false, [](AdoptionFolder& f) { return f.workbook; },
       "AUDIT_ENGAGEMENT_NOT_MANAGED", "Automatic Tidy adoption requires a saved Ledvik engagement folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdoptionFolder f(c.managed);
    f.write_packet(three_postings());
    // Called before the snapshot, since the call may itself create an entry in the engagement
    // folder, as the workbook that is a folder does.
    const std::optional<fs::path> tidy = c.tidy(f);
    const std::set<std::string> before = f.entries();
    auto adoption = f.prepare(tidy);
    ASSERT_FALSE(adoption);
    EXPECT_EQ(adoption.error().code, c.code);
    // Compares the start alone, because some of the messages go on with details of the path or the
    // system's error.
    EXPECT_TRUE(adoption.error().message.starts_with(c.message)) << adoption.error().message;
    EXPECT_EQ(f.entries(), before);
  }
}

// Preparing without a workbook path works outside a managed folder, but such an adoption has no
// Tidy lock, and the Tidy interchange may not be read through it.
TEST(LedgerAdoption, AnUnmanagedEngagementStillTakesTheExplicitImport) {
  AdoptionFolder f(false);
  auto adoption = f.prepare(std::nullopt);
  ASSERT_TRUE(adoption) << adoption.error().message;
  auto read = read_tidy_interchange(*adoption, f.packet_path);
  ASSERT_FALSE(read);
  // No packet was written in this test, so getting this code rather than the missing-packet one
  // shows that the lock is checked before the file is looked for.
  EXPECT_EQ(read.error().code, "AUDIT_TIDY_LOCK_MISSING");
}

// The engagement as this process saved it is adopted without reading it
// again (it may run to hundreds of megabytes beside the interchange); one
// rewritten behind it, its bytes the same, is read. Either way the seal's
// save keeps the file as it was as the backup.
TEST(LedgerAdoption, AnEngagementThisProcessSavedIsNotReadAgainAndIsStillKeptAsTheBackup) {
  const struct {
    const char* name;
    bool rewritten_behind;
    // Whether the preparation is expected to hash file bytes, seen as a move of the process-wide
    // counter.
    bool read;
  } cases[] = {{"as saved here", false, false}, {"rewritten with the same bytes", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdoptionFolder f;
    f.write_packet(three_postings());
    const std::string prior = read_text(f.path);
    if (c.rewritten_behind) {
      // Removing the file first makes the rewrite a new file with the old bytes, so what this
      // process remembers of its own save no longer fits it, though the content does.
      fs::remove(f.path);
      write_text(f.path, prior);
    }
    // Read after the fixture's save and after the rewrite, so a change seen below comes from the
    // preparation alone.
    const std::uint64_t hashed = project::file_bytes_hashed();
    {
      // Kept in its own block so that this adoption, and what it holds, is gone before adopt()
      // prepares another on the same engagement.
      auto adoption = f.prepare(f.workbook);
      ASSERT_TRUE(adoption) << adoption.error().code << ": " << adoption.error().message;
      EXPECT_EQ(project::file_bytes_hashed() != hashed, c.read);
      EXPECT_EQ(adoption->engagement, f.engagement);
    }
    auto sealed = f.adopt();
    ASSERT_TRUE(sealed) << sealed.error().code << ": " << sealed.error().message;
    // Holds in both cases, so skipping the read must not cost the backup: it has the bytes from
    // before the ledger was attached.
    EXPECT_EQ(read_text(project_file_path(f.path, "bak")), prior);
    auto opened = open_project_with_recovery(f.path, sound);
    ASSERT_TRUE(opened) << opened.error().message;
    ASSERT_TRUE(opened->document.ledger);
    EXPECT_EQ(*opened->document.ledger, sealed->reference);
  }
}

// Plays the other window by saving a changed copy while the fixture keeps the engagement as first
// opened. The refusal has to leave the other save and the folder exactly as they were.
TEST(LedgerAdoption, AnEngagementChangedInAnotherWindowIsASaveConflict) {
  AdoptionFolder f;
  f.write_packet(three_postings());
  Engagement changed = f.engagement;
  changed.details.preparer = "Ben";
  // The fingerprint covers the details, so it is refreshed after the preparer is changed and
  // before the copy is saved.
  ASSERT_TRUE(refresh_engagement_fingerprint(changed));
  {
    // The block ends the hold before adopt() runs, so the refusal comes from the changed content
    // and not from a document still held.
    auto held = hold_document(engagement_document, f.path, storage_busy_message, engagement_identity(changed));
    ASSERT_TRUE(held);
    ASSERT_TRUE(save_engagement_document(held->registry(), f.path, changed, sound));
  }
  // Both snapshots follow the other window's save; that is the state the refused adoption must
  // leave.
  const std::string on_disk = read_text(f.path);
  const std::set<std::string> before = f.entries();

  auto sealed = f.adopt();  // still holding the engagement as first opened
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error().code, "AUDIT_ENGAGEMENT_SAVE_CONFLICT");
  EXPECT_EQ(sealed.error().message, adoption_conflict_message);
  EXPECT_EQ(read_text(f.path), on_disk);
  EXPECT_EQ(f.entries(), before);
}

// One adoption serves both readers, and the interchange is put in place after it was prepared. The
// path is thus judged when it is read, not once at the preparation.
TEST(LedgerAdoption, TheInterchangeIsReadOnlyAsARegularFileBesideTheEngagement) {
  AdoptionFolder f;
  // A good packet in the wrong place: it lies in the temporary root, outside the engagement
  // folder, and also serves as the symlink's target.
  const fs::path real = f.root.path() / "real.interchange.json";
  write_text(real, *interchange::write_interchange_packet(three_postings()));

  auto adoption = f.prepare(f.workbook);
  ASSERT_TRUE(adoption) << adoption.error().message;
  // Its digest is refused exactly as its reading is.
  const std::function<Result<std::string, AdoptionError>(const fs::path&)> readers[] = {
      [&](const fs::path& at) { return read_tidy_interchange(*adoption, at); },
      [&](const fs::path& at) { return tidy_interchange_digest(*adoption, at); },
  };
  for (const auto& reader : readers) {
    // On the first pass there is nothing to remove, which fs::remove accepts. On the second it
    // clears the link the first pass left, which would otherwise stand in for the missing file and
    // make create_symlink fail.
    fs::remove(f.packet_path);
    auto missing = reader(f.packet_path);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "AUDIT_TIDY_PACKET_MISSING");
    EXPECT_TRUE(missing.error().message.starts_with("The Tidy interchange could not be read: "));

    // The link leads to a packet that would read well, so the refusal is for the link itself and
    // not for its content.
    fs::create_symlink(real, f.packet_path);
    auto linked = reader(f.packet_path);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, "AUDIT_TIDY_PACKET_SYMLINK_REJECTED");

    // A regular file that reads well, but not beside the engagement: the same bytes are accepted
    // further down once they are copied there.
    auto elsewhere = reader(real);
    ASSERT_FALSE(elsewhere);
    EXPECT_EQ(elsewhere.error().code, "AUDIT_TIDY_PATH_MISMATCH");
    EXPECT_EQ(elsewhere.error().message, "The Tidy files must be beside this engagement.");
  }

  // Removes the link and not its target. Writing without this step would go through the link and
  // leave it in place, so the read would be refused again.
  fs::remove(f.packet_path);
  write_text(f.packet_path, read_text(real));
  auto read = read_tidy_interchange(*adoption, f.packet_path);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, read_text(real));
}

// The interchange's digest is that of its bytes as the file stands: taken
// again for a file written anew beside the engagement, whatever this process
// kept for the one before.
TEST(LedgerAdoption, TheInterchangesDigestIsThatOfTheFileAsItStands) {
  AdoptionFolder f;
  auto adoption = f.prepare(f.workbook);
  ASSERT_TRUE(adoption) << adoption.error().message;
  const std::string first = *interchange::write_interchange_packet(three_postings());
  std::string second = first;
  second.push_back('\n');
  // The order covers a file rewritten with equal bytes, then one longer by a newline, then the
  // first bytes again. A digest kept from an earlier file must not be given for a later one that
  // differs.
  for (const std::string& bytes : {first, first, second, first}) {
    fs::remove(f.packet_path);
    write_text(f.packet_path, bytes);
    // Asked twice of the same file: an answer taken from a kept digest must equal the one worked
    // out fresh.
    for (int again = 0; again < 2; ++again) {
      auto digest = tidy_interchange_digest(*adoption, f.packet_path);
      ASSERT_TRUE(digest) << digest.error().message;
      EXPECT_EQ(*digest, *core::source_sha256_hex(bytes));
    }
  }
}

// Separates three refusals: a packet with no postings, an import left with no rows though postings
// exist, and rows that outnumber the postings.
TEST(LedgerAdoption, ThePostingsMustGiveLedgerRows) {
  const interchange::InterchangeFile empty = packets::packet(interchange::version_plain, {});
  auto none = ledger_rows_from_interchange(empty, tidy_interchange_name, std::string(64, 'a'));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), no_postings_message);

  auto import = ledger_rows_from_interchange(three_postings(), tidy_interchange_name, std::string(64, 'a'));
  ASSERT_TRUE(import) << import.error();
  ImportResult emptied = *import;
  // Empties the rows but keeps the rest of the import, to reach the completion's own refusal
  // rather than the one for an empty packet.
  emptied.rows = SharedRows();
  auto nothing = complete_rows_from_postings(emptied, three_postings());
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), none_importable_message);

  // A row past the last posting fails the whole conversion.
  interchange::InterchangeFile shorter = three_postings();
  // Leaves two postings for three imported rows. The third row has no posting to be completed
  // from, and the two that match are not returned on their own.
  shorter.records.pop_back();
  auto unmatched = complete_rows_from_postings(*import, shorter);
  ASSERT_FALSE(unmatched);
  EXPECT_EQ(unmatched.error(), unmatched_posting_message);
}

// A packet the reader checked gives the rows the packet itself gives, its
// date role included; a packet that was never read is checked first.
TEST(LedgerAdoption, ACheckedPacketGivesTheRowsOfThePacket) {
  // Sets the role on every record, so the packet speaks with one date role throughout.
  const auto dated = [](interchange::InterchangeFile file, const std::string& role) {
    for (interchange::GeneralLedgerRecord& record : file.records) record.date_role = role;
    return file;
  };
  const std::pair<std::string_view, interchange::InterchangeFile> cases[] = {
      {"plain", three_postings()},
      {"amount basis", packets::ledger_packet(interchange::version_amount_basis, 6)},
      {"posting dates", dated(packets::ledger_packet(interchange::version_dates, 4), "posting")},
      {"document dates", dated(packets::ledger_packet(interchange::version_amount_basis, 4), "document")},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    const std::string bytes = *interchange::write_interchange_packet(file);
    auto checked = interchange_import::read_checked_interchange(bytes);
    ASSERT_TRUE(checked) << checked.error();
    auto from_checked = ledger_rows_from_interchange(*checked, tidy_interchange_name, sha(bytes));
    // The same digest goes into both conversions, so the two imports can be compared whole; a
    // different one would make them differ for a reason unrelated to the checking.
    auto from_packet = ledger_rows_from_interchange(file, tidy_interchange_name, sha(bytes));
    ASSERT_TRUE(from_checked) << from_checked.error();
    ASSERT_TRUE(from_packet) << from_packet.error();
    EXPECT_EQ(*from_checked, *from_packet);
    EXPECT_EQ(from_checked->rows->size(), file.records.size());
  }

  interchange::InterchangeFile misstated = packets::ledger_packet(interchange::version_amount_basis, 4);
  // Flipped rather than set, so the summary contradicts the postings whatever the fixture's
  // balance is.
  misstated.summary.balanced = !misstated.summary.balanced;
  auto refused = ledger_rows_from_interchange(misstated, tidy_interchange_name, std::string(64, 'a'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The typed packet summary disagrees with the exact retained posting population.");

  // A packet made in code has had no retention check: it is checked here.
  interchange::InterchangeFile carrying = packets::ledger_packet(interchange::version_amount_basis, 4);
  // An empty population is enough: its presence in the packet is refused, not something inside it.
  carrying.signed_source_population.emplace();
  auto unretained = ledger_rows_from_interchange(carrying, tidy_interchange_name, std::string(64, 'a'));
  ASSERT_FALSE(unretained);
  EXPECT_EQ(unretained.error(), core::signed_artifacts_message);
}

// ---- Completing rows from their postings ----------------------------------------------

// The import of `file` (which must read as a plain packet), completed again
// from `completed_from` (the same postings with the evidence under test).
ImportResult completed(const interchange::InterchangeFile& file, const interchange::InterchangeFile& completed_from) {
  auto import = ledger_rows_from_interchange(file, tidy_interchange_name, std::string(64, 'a'));
  if (!import) {
    ADD_FAILURE() << import.error();
    return {};
  }
  auto done = complete_rows_from_postings(std::move(import).value(), completed_from);
  if (!done) {
    ADD_FAILURE() << done.error();
    return {};
  }
  return std::move(done).value();
}

bool has_issue(const ImportedRow& row, ImportIssueCode code) {
  return std::any_of(row.issues.begin(), row.issues.end(), [code](const ImportIssue& i) { return i.code == code; });
}

// `row` is the original row number on the sheet, not a position in the packet: the first posting
// of these fixtures is row 2.
core::PostingProof proof(std::uint32_t row, bool unchanged) {
  core::PostingProof p;
  p.row = row;
  p.unchanged_running_continuity = unchanged;
  return p;
}

// Each case gives the same amountless posting other running-balance proofs. The last proof of its
// row across the blocks decides: true then false leaves the row blocked, false then true zeroes
// it.
TEST(LedgerAdoptionRows, AnUnchangedRunningBalanceZeroesTheAmountWithTheLastProofOfARowCounting) {
  // A legacy posting with no amount at all: the import flags it.
  interchange::GeneralLedgerRecord bare = posting_on(2, "1000", "Bank", 0);
  bare.debit_as_shown.reset();
  bare.credit_as_shown.reset();
  bare.signed_amount = "";
  const interchange::InterchangeFile file = packets::packet(interchange::version_plain, {bare});
  {
    // The starting point: completed without proofs, the row is flagged, so a missing flag further
    // down is the work of the proof.
    const ImportResult plain = completed(file, file);
    ASSERT_EQ(plain.rows->size(), 1u);
    ASSERT_TRUE(has_issue(plain.rows.get()[0], ImportIssueCode::MissingAmount));
  }
  struct Case {
    const char* name;
    // One inner list per block, in the order the blocks are read; that order decides between
    // contradicting proofs.
    std::vector<std::vector<core::PostingProof>> blocks;
    bool zeroed;
  };
  const Case cases[] = {
      {"unchanged", {{proof(2, true)}}, true},
      {"changed", {{proof(2, false)}}, false},
      {"no proof of the row", {{proof(7, true)}}, false},
      {"unchanged, then changed in a later block", {{proof(2, true)}, {proof(2, false)}}, false},
      {"changed, then unchanged in the same block", {{proof(2, false), proof(2, true)}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interchange::InterchangeFile legacy = file;
    legacy.legacy_alignment_population.emplace();
    for (const auto& postings : c.blocks) {
      core::BlockProof block;
      block.postings = postings;
      legacy.legacy_alignment_population->proof.blocks.push_back(block);
    }
    // Imports the bare packet and completes it from the copy with proofs, so the two packets
    // differ in nothing but the evidence.
    const ImportResult import = completed(file, legacy);
    ASSERT_EQ(import.rows->size(), 1u);
    const ImportedRow& row = import.rows.get()[0];
    // Expected even where no amount is zeroed: the version follows the presence of the alignment
    // population, not its outcome.
    EXPECT_EQ(import.import_version, import_version_legacy_alignment);
    EXPECT_EQ(has_issue(row, ImportIssueCode::MissingAmount), !c.zeroed);
    if (c.zeroed) {
      ASSERT_TRUE(row.normalized.amount);
      EXPECT_EQ(*row.normalized.amount, (NormalizedAmount{SignConvention::DebitPositive, "0", "0", "0", "0"}));
      // The status is worked out anew from the issues that remain; clearing the issue alone would
      // leave the row blocked.
      EXPECT_EQ(row.classification, row_status(row.issues, false, false));
      EXPECT_NE(row.classification, RowClassification::Blocked);
    } else {
      EXPECT_EQ(row.classification, RowClassification::Blocked);
    }
    // Completion can change a row's status, so the summary must count the completed rows and not
    // the rows as first imported.
    EXPECT_EQ(import.summary, summarize_import_rows(import.rows.get()));
  }
}

// Puts both kinds of evidence on the same postings with contradicting currencies and a repeated
// row, to fix which source wins, then completes a packet without the signed population for
// contrast.
TEST(LedgerAdoptionRows, TheSignedPopulationAndTheAmountBasisCompleteEveryRow) {
  interchange::InterchangeFile file = three_postings();
  interchange::InterchangeFile typed = file;
  typed.amount_basis = packets::fixture_basis();
  typed.amount_basis->currency = "ZAR";
  typed.records[0] = packets::with_evidence(typed.records[0]);
  typed.records[1].source_type = "JNL";
  typed.signed_source_population.emplace();
  // Deliberately not the amount basis's currency, so the rows show which of the two was taken.
  typed.signed_source_population->signed_amount_basis.currency = "LCY";
  for (const auto& r : typed.records) {
    core::SignedOccurrence occurrence;
    // Occurrences are matched to rows by original row number, here 2, 3 and 4.
    occurrence.source.source_row = r.source_row_identity.original_row_number;
    typed.signed_source_population->occurrences.push_back(occurrence);
  }
  // A second occurrence of the first row: the first one counts.
  core::SignedOccurrence later = typed.signed_source_population->occurrences[0];
  // Makes the repeat distinguishable. It sits at index 3, so if the later one won, the first row
  // would hold 999 and fail the comparison with occurrence 0.
  later.projected.debit = "999";
  typed.signed_source_population->occurrences.push_back(later);

  const ImportResult import = completed(file, typed);
  ASSERT_EQ(import.rows->size(), 3u);
  EXPECT_EQ(import.signed_source_population, typed.signed_source_population);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ImportedRow& row = import.rows.get()[i];
    const NormalizedFields& n = row.normalized;
    EXPECT_EQ(n.currency, "ZAR");  // the amount basis's, over the signed population's
    EXPECT_EQ(n.source_amount_basis, typed.amount_basis);
    ASSERT_TRUE(n.source_signed_occurrence);
    EXPECT_EQ(*n.source_signed_occurrence, typed.signed_source_population->occurrences[i]);
    EXPECT_EQ(n.source_row_identity, typed.records[i].source_row_identity);
    // With a signed population the mapped debit and credit values are taken out of the row; the
    // contrast at the end shows that they stay without one.
    EXPECT_FALSE(row.original_mapped_values.contains(MappedField{MappedFieldKind::DebitAmount, {}}));
    EXPECT_FALSE(row.original_mapped_values.contains(MappedField{MappedFieldKind::CreditAmount, {}}));
    // Only the posting that carries evidence has it.
    EXPECT_EQ(n.source_amount_evidence.has_value(), i == 0);
  }
  EXPECT_EQ(import.rows.get()[1].normalized.source_type, std::string("JNL"));

  // Without a signed population the mapped amounts stay, and so does the import's currency.
  interchange::InterchangeFile based = file;
  based.amount_basis = packets::fixture_basis();
  const ImportResult plain = completed(file, based);
  EXPECT_TRUE(plain.rows.get()[0].original_mapped_values.contains(MappedField{MappedFieldKind::DebitAmount, {}}));
  EXPECT_FALSE(plain.rows.get()[0].normalized.source_signed_occurrence);
  EXPECT_FALSE(plain.rows.get()[0].normalized.source_amount_evidence);
}

// The import judges a row by its texts, and the completion judges it again with the posting's own
// source type. Clearing the flag must also lift the exclusion, so the issue and the classification
// are checked together.
TEST(LedgerAdoptionRows, ATotalRowIsTestedAgainstItsPosting) {
  // The sheet has no source-type column, so the import treats a balance
  // reference as a total row; the posting's own source type may say otherwise.
  struct Case {
    const char* name;
    // Applied last, over the balance reference and the neutral description, so a case may replace
    // either of them.
    std::function<void(interchange::GeneralLedgerRecord&)> shape;
    bool stays_excluded;
  };
  const Case cases[] = {
      {"a posted journal with a balance reference", [](auto& r) { r.source_type = "JNL"; }, false},
      {"no source type", [](auto& r) { r.source_type.reset(); }, true},
      {"a total description", [](auto& r) {
         r.source_type = "JNL";
         r.description = "Total";
       }, true},
      {"both sides nonzero", [](auto& r) {
         r.source_type = "JNL";
         r.debit_as_shown = "5";
         r.credit_as_shown = "5";
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interchange::GeneralLedgerRecord r = posting_on(2, "1000", "Bank", 10);
    r.reference = "Opening balance";
    r.description = "Transfer";
    c.shape(r);
    // Built after the shaping, since the packet takes the posting as it stands.
    const interchange::InterchangeFile file = packets::packet(interchange::version_plain, {r});
    auto import = ledger_rows_from_interchange(file, tidy_interchange_name, std::string(64, 'a'));
    ASSERT_TRUE(import) << import.error();
    const ImportedRow& row = import->rows.get()[0];
    EXPECT_EQ(has_issue(row, ImportIssueCode::TotalOrBalanceRow), c.stays_excluded);
    EXPECT_EQ(row.classification == RowClassification::StructuralExcluded, c.stays_excluded);
  }
}

// Tests the rule on its own, without an import. Wording in the description, reference or account
// name marks a total, but a balance reference is let through when the posting has a source type
// and a single side.
TEST(LedgerAdoption, TotalOrBalancePostings) {
  struct Case {
    const char* name;
    std::function<void(interchange::GeneralLedgerRecord&)> shape;
    // Handed to the function rather than read from the posting: the last case passes false while
    // its record still has the amounts posting_on gave it.
    bool single_side;
    bool total;
  };
  const Case cases[] = {
      {"an ordinary posting", [](auto&) {}, true, false},
      {"a total description", [](auto& r) { r.description = "Grand total"; }, true, true},
      {"a total reference", [](auto& r) { r.reference = "Subtotal"; }, true, true},
      {"a balance account name", [](auto& r) { r.account_name = "Opening balance"; }, true, true},
      {"a balance reference without a source type", [](auto& r) { r.reference = "Opening balance"; }, true, true},
      {"a balance reference on a posted journal",
       [](auto& r) {
         r.reference = "Opening balance";
         r.source_type = "JNL";
       },
       true, false},
      {"a balance reference on a journal with both sides", [](auto& r) {
         r.reference = "Opening balance";
         r.source_type = "JNL";
       }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interchange::GeneralLedgerRecord r = posting_on(2, "1000", "Bank", 10);
    c.shape(r);
    EXPECT_EQ(is_total_or_balance_posting(r, c.single_side), c.total);
  }
}

// Text already there is trimmed at both ends before the notice is added, and text of nothing but
// white space counts as empty, so the result never starts with a stray blank in these cases.
TEST(LedgerAdoption, NoticesAreJoinedByOneBlank) {
  EXPECT_EQ(append_notice("", "Imported."), "Imported.");
  EXPECT_EQ(append_notice("  \n", "Imported."), "Imported.");
  EXPECT_EQ(append_notice(" Restored from the backup. ", "Imported."), "Restored from the backup. Imported.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
