// The returned-sheet reads and the managed evidence store, on scratch data
// folders: size limits, kinds by name and by signature, the digest the page
// reviewed, publishing without replacing, and the company checks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "evidence/evidence_store.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "storage/retention.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;

// Sources in these tests start with one of these heads when the signature check has to pass. What
// follows a PDF head is arbitrary text, since the reads and the PDF store accept it.
const std::string pdf_head = "%PDF-1.7\n";
const std::string png_head = std::string("\x89PNG\r\n\x1A\n", 8);
const std::string jpeg_head = std::string("\xFF\xD8\xFF\xE0", 4);
const std::string size_text = "The selected file is larger than the 25 MiB import limit.";

// Gives the digest in the text form the store reports and puts in managed names, so the tests use
// it both as the reviewed digest and to build the expected paths.
std::string sha256_of(const std::string& bytes) {
  core::Sha256Stream digest;
  digest.update(bytes);
  return *digest.finish();
}

// The id is pasted into the JSON without escaping, so it must hold no quote or backslash.
std::string entity(const std::string& id) {
  return R"({"id":")" + id + R"(","name":"Farm )" + id +
         R"(","createdAt":"2027-01-01T00:00:00.000Z","updatedAt":"2027-01-01T00:00:00.000Z","kind":"client"})";
}

// Gives each test a scratch folder with the data folder in `data` and the user's files beside it
// in `chosen`. The workspace lists ent-1 and ent-2 with ent-1 active, so ent-2 serves as a known
// company that may not store. The evidence folder is not made here: a test that finds it knows
// that the store, or the test itself, created it.
class EvidenceStore : public ::testing::Test {
 protected:
  // `temp` is built before this body runs, although it is declared last, so data_dir() is usable
  // here.
  EvidenceStore() {
    fs::create_directories(data_dir());
    write_workspace("ent-1");
  }
  // Both companies are listed whatever `active` is; an id other than those two would give a
  // workspace whose active company is not in its own list.
  void write_workspace(const std::string& active) {
    write_text(data_dir() / "workspace.json", R"({"schemaVersion":2,"revision":4,"activeEntityId":")" + active +
                                                  R"(","entities":[)" + entity("ent-1") + "," + entity("ent-2") +
                                                  R"(],"demoSession":null})");
  }
  [[nodiscard]] fs::path data_dir() const { return temp.path() / "data"; }
  // Only names the path, for ent-1; it creates nothing.
  [[nodiscard]] fs::path evidence_dir() const { return data_dir() / "entities" / "ent-1" / "evidence"; }
  // Writing the same name again replaces the earlier file, so a test that needs two sources at
  // once must give them different names.
  fs::path source(const std::string& name, const std::string& bytes) {
    const fs::path path = temp.path() / "chosen" / name;
    fs::create_directories(path.parent_path());
    write_text(path, bytes);
    return path;
  }
  Result<StoredEvidence> store_pdf(const fs::path& path, const std::string& digest, const EvidenceStoreHooks& hooks = {}) {
    return store_returned_sheet_pdf(data_dir(), "ent-1", path, digest, hooks);
  }
  Result<StoredEvidence> store_image(const fs::path& path, const std::string& digest) {
    return store_returned_sheet_image(data_dir(), "ent-1", path, digest);
  }
  // The names left in the evidence folder.
  [[nodiscard]] std::vector<std::string> evidence_names() const {
    std::vector<std::string> out;
    // A directory_iterator on a missing folder throws, so a folder that was never made counts as
    // empty. The names come in no fixed order: compare their number, or sort them first.
    if (!fs::exists(evidence_dir())) return out;
    for (const auto& e : fs::directory_iterator(evidence_dir())) out.push_back(e.path().filename().string());
    return out;
  }
  void expect_no_incoming() const {
    // rfind with position 0 can match only at the start of the name, so npos means the name does
    // not begin with the prefix.
    for (const std::string& name : evidence_names()) EXPECT_EQ(name.rfind(".incoming-", 0), std::string::npos) << name;
  }

  TempFolder temp;
};

// A store killed with its copy written but not yet published leaves its
// temporary copy. The copy is never a company file: the retention listing
// (and so the company backup and its 60 MiB limit) passes over it and clears
// it, as do the next start and the next store; nothing else is removed.
TEST_F(EvidenceStore, AKilledStoresTemporaryCopyIsNeverListedAndIsClearedAfterwards) {
  // Padded to exactly 196,608 bytes (the 9-byte head and 196,599 fillers), so that the size check
  // below tells a complete copy from a partial one.
  const std::string bytes = pdf_head + std::string(196'608 - pdf_head.size(), 'x');
  const fs::path chosen = source("week.pdf", bytes);
  const auto killed_store = [&] {
    // The store runs in a child process, so the kill ends the child alone and the test goes on to
    // look at what was left.
    const pid_t child = ::fork();
    if (child == 0) {
      EvidenceStoreHooks hooks;
      // SIGKILL cannot be caught and runs no destructors, so no cleanup code of the store gets a
      // chance to remove the temporary copy.
      hooks.before_publish = [] { ::raise(SIGKILL); };
      (void)store_pdf(chosen, sha256_of(bytes), hooks);
      ::_exit(3);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the hook was reached: a store that returned before publishing would let the child
    // exit with 3 instead of dying by the signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<std::string> left;
    for (const std::string& name : evidence_names()) {
      // The child's own process id is part of the prefix, so the scratch file of the live process
      // is not counted.
      if (name.rfind(".incoming-" + std::to_string(child) + "-", 0) == 0) left.push_back(name);
    }
    // A failed ASSERT leaves only this lambda, not the test, and it compiles only because the
    // lambda returns void.
    ASSERT_EQ(left.size(), 1u);
    // The hook runs after the copy is written in full, so the abandoned file has the source's
    // whole size.
    EXPECT_EQ(fs::file_size(evidence_dir() / left.front()), bytes.size());
  };
  // Another company file and a scratch name of this (live) process stay.
  write_text(evidence_dir() / "kept.pdf", pdf_head);
  // Carries the id of this running process, so every cleanup below must take it for a store still
  // at work and leave it.
  const std::string live = ".incoming-" + std::to_string(::getpid()) + "-1-0.tmp";
  write_text(evidence_dir() / live, "in progress");

  killed_store();
  // The listing is also what clears: afterwards the folder holds two names, kept.pdf and the live
  // scratch file, and only kept.pdf is listed.
  auto listed = list_retention_files(data_dir(), "ent-1");
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> paths;
  for (const RetainedFile& file : *listed) paths.push_back(file.relative_path);
  EXPECT_EQ(paths, std::vector<std::string>{"evidence/kept.pdf"});
  EXPECT_EQ(evidence_names().size(), 2u);

  // Each round leaves a new abandoned copy, so the listing, the start and the next store are each
  // shown to clear one by themselves.
  killed_store();
  remove_abandoned_scratch_files_at_start(data_dir());
  EXPECT_EQ(evidence_names().size(), 2u);

  killed_store();
  ASSERT_TRUE(store_pdf(chosen, sha256_of(bytes)));
  std::vector<std::string> names = evidence_names();
  std::sort(names.begin(), names.end());
  // In byte order "." comes before "k" and "k" before "r", which gives the sorted order expected
  // here.
  EXPECT_EQ(names, (std::vector<std::string>{live, "kept.pdf", "returned-weekly-sheet-" + sha256_of(bytes) + ".pdf"}));
}

// The listing's names must each be a name in the company folder: a NUL, a
// separator of the other kind, "." or ".." in a requested file is refused
// before anything is opened.
TEST_F(EvidenceStore, ARetainedFilesPathRefusesNulBackslashAndDotDot) {
  write_text(evidence_dir() / "kept.pdf", pdf_head);
  // The plain path reads well first, so the refusals below come from the form of the path and not
  // from a missing file.
  ASSERT_TRUE(read_retention_file(data_dir(), "ent-1", "evidence/kept.pdf"));
  // The lengths are given because a string built from a bare literal would end at the NUL: 17
  // characters of path, the NUL and "x" make 19; "evidence", the NUL and "/kept.pdf" make 18.
  for (const std::string& path : {std::string("evidence/kept.pdf\0x", 19), std::string("evidence\0/kept.pdf", 18),
                                  std::string("evidence\\kept.pdf"), std::string("evidence/../evidence/kept.pdf"),
                                  std::string("./evidence/kept.pdf"), std::string("/evidence/kept.pdf"),
                                  std::string("..")}) {
    SCOPED_TRACE(path);
    auto read = read_retention_file(data_dir(), "ent-1", path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "The retained company-file path is invalid.");
  }
}

// The limit itself is accepted and one byte more is refused, by the reads and the store alike,
// with the same text from each.
TEST_F(EvidenceStore, SizeLimitHoldsAtTheBoundaryForReadsAndStores) {
  struct Case {
    std::size_t size;
    std::string expected;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {26'214'400, ""}, {26'214'401, size_text}, {0, "The selected file is empty."}};
  for (const Case& c : cases) {
    // Size 0 is built apart because 0 minus the head's 9 bytes would wrap around to a huge
    // unsigned length.
    std::string bytes = c.size == 0 ? std::string() : pdf_head + std::string(c.size - pdf_head.size(), 'x');
    const fs::path path = source("sheet-" + std::to_string(c.size) + ".pdf", bytes);
    auto read = read_returned_sheet_pdf(path);
    // The digest is right in every case, so a refusal here can only be about the size.
    auto stored = store_pdf(path, sha256_of(bytes));
    if (c.expected.empty()) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->size(), c.size);
      ASSERT_TRUE(stored) << stored.error();
      EXPECT_EQ(stored->size_bytes, c.size);
      EXPECT_EQ(fs::file_size(stored->managed_path), c.size);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.expected) << c.size;
      ASSERT_FALSE(stored);
      EXPECT_EQ(stored.error(), c.expected) << c.size;
    }
    // The image read takes a PDF too, and holds it to the same limits.
    auto photo = read_returned_sheet_image(path);
    if (c.expected.empty()) EXPECT_TRUE(photo);
    else EXPECT_EQ(photo.error(), c.expected);
  }
  // Only the case at the limit may leave a file; the two refused ones leave neither a managed copy
  // nor a temporary one.
  EXPECT_EQ(evidence_names().size(), 1u);
  expect_no_incoming();
}

// The extension picks the expected kind and the leading bytes must agree with it. Each read and
// store then has its own list of kinds it takes, with its own refusal text.
TEST_F(EvidenceStore, KindsComeFromTheNameAndMustMatchTheBytes) {
  const std::string pdf = pdf_head + "body";
  // A capital extension is a PDF, stored under the lower-case one.
  const fs::path upper = source("SCAN.PDF", pdf);
  ASSERT_TRUE(read_returned_sheet_pdf(upper));
  auto stored = store_pdf(upper, sha256_of(pdf));
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(fs::path(stored->managed_path), evidence_dir() / ("returned-weekly-sheet-" + sha256_of(pdf) + ".pdf"));
  EXPECT_EQ(stored->original_filename, "SCAN.PDF");
  EXPECT_EQ(read_text(stored->managed_path), pdf);

  // PNG bytes under a PDF name.
  const std::string png = png_head + "pixels";
  const fs::path disguised = source("sheet.pdf", png);
  EXPECT_EQ(read_returned_sheet_pdf(disguised).error(), "The selected file does not have a valid PDF signature.");
  // The digest matches the PNG bytes, so it is the clash of name and signature that refuses the
  // file. The store's text differs from the read's.
  EXPECT_EQ(store_pdf(disguised, sha256_of(png)).error(),
            "The selected file does not match its extension \u2014 a weekly-sheet PDF, JPEG or PNG is required.");

  // A .jpeg photo is kept as .jpg.
  // (its JFIF segment, then a frame header of 16 x 16 pixels)
  const std::string jpeg = jpeg_head + std::string("\x00\x07photo\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 20);
  const fs::path photo = source("IMG_1.jpeg", jpeg);
  ASSERT_TRUE(read_returned_sheet_image(photo));
  auto kept = store_image(photo, sha256_of(jpeg));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(fs::path(kept->managed_path).filename().string(), "returned-weekly-sheet-" + sha256_of(jpeg) + ".jpg");

  // Each store refuses the other's kinds.
  EXPECT_EQ(store_pdf(source("photo.png", png), sha256_of(png)).error(),
            "The selected file's format does not match the expected evidence format.");
  EXPECT_EQ(read_returned_sheet_pdf(source("photo2.png", png)).error(),
            "Choose a PDF file for the returned weekly-sheet import.");
  // PNG bytes under a JPEG name: being some valid photo is not enough, the signature must be that
  // of the kind named.
  EXPECT_EQ(read_returned_sheet_image(source("photo3.jpg", png)).error(),
            "The selected photo is not a valid JPEG or PNG file.");
  EXPECT_EQ(store_image(source("notes.txt", png), sha256_of(png)).error(),
            "Choose a JPEG or PNG photo for this weekly-sheet evidence store.");
  EXPECT_EQ(store_pdf(source("notes.txt", png), sha256_of(png)).error(),
            "Choose a PDF, JPEG or PNG file for the returned weekly-sheet import.");
  expect_no_incoming();
}

TEST_F(EvidenceStore, PhotoStoreRefusesAPdfNameBeforeTakingTheLock) {
  // A data folder that cannot be locked: a PDF name is refused before that.
  const fs::path blocked = temp.path() / "blocked";
  // A plain file stands where the data folder should be, so nothing can be created beneath it.
  write_text(blocked, "a file where the data folder should be");
  const fs::path pdf = source("sheet.pdf", pdf_head);
  auto refused = store_returned_sheet_image(blocked, "ent-1", pdf, sha256_of(pdf_head));
  EXPECT_EQ(refused.error(), "Use the PDF evidence store for PDF files.");
  // The counterpart: a PNG name passes the name check and fails later on the blocked folder. Only
  // the difference from the name refusal is checked, not the exact text.
  auto locked = store_returned_sheet_image(blocked, "ent-1", source("p.png", png_head), sha256_of(png_head));
  ASSERT_FALSE(locked);
  EXPECT_NE(locked.error(), "Use the PDF evidence store for PDF files.");
}

// HEIC and HEIF names, in either case, get advice on how to take a usable photo instead of the
// general refusal, from the image read and from the PDF store.
TEST_F(EvidenceStore, HeicNamesGetThePhoneAdvice) {
  const std::string advice =
      "This is an HEIC photo, which the app cannot open. On the phone, set Camera > Formats to \"Most Compatible\" "
      "and take the photo again - that saves JPEG, which imports. The phone's document-scan mode also works, and is "
      "the more reliable of the two because it flattens the page.";
  for (const std::string name : {"IMG_4.heic", "IMG_5.HEIF"}) {
    const fs::path path = source(name, "....ftypheic");
    EXPECT_EQ(read_returned_sheet_image(path).error(), advice) << name;
    // The digest is not that of the file, so the advice must come before any comparison of
    // digests.
    EXPECT_EQ(store_pdf(path, sha256_of("x")).error(), advice) << name;
  }
}

TEST_F(EvidenceStore, ExpectedDigestIsTrimmedAndCaseFree) {
  const std::string pdf = pdf_head + "digest";
  const fs::path path = source("d.pdf", pdf);
  std::string upper = sha256_of(pdf);
  // toupper is undefined for negative values, hence the step through unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto stored = store_pdf(path, "  " + upper + "\t");
  ASSERT_TRUE(stored) << stored.error();
  // The result carries the digest in its usual form, not the upper-case, padded text that was
  // passed in.
  EXPECT_EQ(stored->sha256, sha256_of(pdf));
  // First 63 digits, then 64 characters of which one is not hexadecimal: both the length and the
  // alphabet are checked.
  EXPECT_EQ(store_pdf(path, sha256_of(pdf).substr(1)).error(),
            "Expected PDF SHA-256 must contain exactly 64 hexadecimal characters.");
  EXPECT_EQ(store_pdf(path, "g" + sha256_of(pdf).substr(1)).error(),
            "Expected PDF SHA-256 must contain exactly 64 hexadecimal characters.");
}

// The managed name depends on the bytes alone, so two sources with equal content share one copy,
// and a file already at that name is never replaced.
TEST_F(EvidenceStore, SameBytesMeetAtOneNameAndOtherBytesThereAreRefused) {
  const std::string pdf = pdf_head + "twice";
  const fs::path first = source("a.pdf", pdf);
  const fs::path second = source("b.pdf", pdf);
  auto one = store_pdf(first, sha256_of(pdf));
  auto two = store_pdf(second, sha256_of(pdf));
  ASSERT_TRUE(one) << one.error();
  ASSERT_TRUE(two) << two.error();
  EXPECT_FALSE(one->already_existed);
  EXPECT_TRUE(two->already_existed);
  EXPECT_EQ(one->managed_path, two->managed_path);
  EXPECT_EQ(one->sha256, two->sha256);
  EXPECT_EQ(one->size_bytes, two->size_bytes);
  // The original name is that of the file chosen this time, not of the one that made the copy.
  EXPECT_EQ(two->original_filename, "b.pdf");

  // Something else already holds the name the new bytes would take.
  const std::string other = pdf_head + "other";
  const fs::path squatter = evidence_dir() / ("returned-weekly-sheet-" + sha256_of(other) + ".pdf");
  // The stores above have already made the evidence folder, so this file can be put straight at
  // the name the next store will want.
  write_text(squatter, pdf_head + "not what it says");
  auto refused = store_pdf(source("c.pdf", other), sha256_of(other));
  EXPECT_EQ(refused.error(), "Existing managed evidence failed its integrity check; nothing was overwritten.");
  EXPECT_EQ(read_text(squatter), pdf_head + "not what it says");
  expect_no_incoming();
}

TEST_F(EvidenceStore, SourceChangedAfterReviewOrDuringTheCopyIsRefused) {
  const std::string reviewed = pdf_head + "reviewed";
  const fs::path path = source("r.pdf", reviewed);
  write_text(path, pdf_head + "Reviewed");  // same size, other bytes
  // The size is unchanged, so only the digest of the copied bytes can reveal the edit.
  EXPECT_EQ(store_pdf(path, sha256_of(reviewed)).error(),
            "The selected file changed after review. Select it again before importing.");

  write_text(path, reviewed);
  // Runs after the source was inspected, so the copy meets more bytes than the inspection counted.
  EvidenceStoreHooks grow{[&] {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << "more";
  }, {}};
  EXPECT_EQ(store_pdf(path, sha256_of(reviewed), grow).error(),
            "The selected file changed while it was being copied. Select it again.");
  // The file is small when inspected and grows to 26,214,401 bytes before the copy, so the limit
  // has to hold during the copy too. Its text wins over the one for a changed file.
  EvidenceStoreHooks past_limit{[&] { fs::resize_file(path, evidence_import_limit + 1); }, {}};
  EXPECT_EQ(store_pdf(path, sha256_of(reviewed), past_limit).error(), size_text);
  EXPECT_TRUE(evidence_names().empty());
}

// ent-2 is listed but not active, ent-9 is not listed at all, and each gets its own text. A blank
// id and one that would climb out of the folder are refused as ids.
TEST_F(EvidenceStore, OnlyTheActiveListedCompanyStores) {
  const std::string pdf = pdf_head + "company";
  const fs::path path = source("c.pdf", pdf);
  EXPECT_EQ(store_returned_sheet_pdf(data_dir(), "ent-2", path, sha256_of(pdf)).error(),
            "Cannot store returned PDF evidence: that company is not the active company.");
  EXPECT_EQ(store_returned_sheet_pdf(data_dir(), "ent-9", path, sha256_of(pdf)).error(),
            "Cannot store returned PDF evidence: that company is not in the current workspace.");
  EXPECT_EQ(store_returned_sheet_pdf(data_dir(), "  ", path, sha256_of(pdf)).error(), "Company id is required.");
  EXPECT_EQ(store_returned_sheet_pdf(data_dir(), "../x", path, sha256_of(pdf)).error(), "Invalid company id.");
  fs::remove(data_dir() / "workspace.json");
  auto missing = store_returned_sheet_pdf(data_dir(), "ent-1", path, sha256_of(pdf));
  ASSERT_FALSE(missing);
  // Only the start is compared, because the cause of the failed workspace read follows it.
  EXPECT_EQ(missing.error().rfind("Cannot verify the active company before storing evidence: ", 0), 0u)
      << missing.error();
  // None of the refused stores may have begun to make company folders.
  EXPECT_FALSE(fs::exists(data_dir() / "entities"));
}

TEST_F(EvidenceStore, FifosFoldersAndLinksAreNotRegularFiles) {
  const fs::path fifo = temp.path() / "chosen" / "pipe.pdf";
  fs::create_directories(fifo.parent_path());
  // An ordinary open of a FIFO for reading waits for a writer, and there is none here, so code
  // that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_returned_sheet_pdf(fifo).error(), "The selected PDF path is not a regular file.");
  EXPECT_EQ(read_returned_sheet_image(fifo).error(), "The selected file path is not a regular file.");
  EXPECT_EQ(store_pdf(fifo, sha256_of("x")).error(), "The selected file path is not a regular file.");

  const fs::path folder = temp.path() / "chosen" / "folder.pdf";
  fs::create_directories(folder);
  EXPECT_EQ(read_returned_sheet_pdf(folder).error(), "The selected PDF path is not a regular file.");

  // The target is a good PDF, so the refusal below is due to the link alone.
  const fs::path target = source("target.pdf", pdf_head);
  const fs::path link = temp.path() / "chosen" / "link.pdf";
  fs::create_symlink(target, link);
  EXPECT_EQ(read_returned_sheet_pdf(link).error(), "The selected PDF path is not a regular file.");

  // A missing file is a failed inspection, with its cause after the prefix, and not a "not a
  // regular file" refusal.
  auto gone = read_returned_sheet_pdf(temp.path() / "chosen" / "gone.pdf");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().rfind("Cannot inspect the selected PDF: ", 0), 0u) << gone.error();
  expect_no_incoming();
}

TEST_F(EvidenceStore, EvidenceFolderThatIsNotADirectoryIsRefused) {
  // Only the parent is made, which leaves the name `evidence` free for a plain file.
  fs::create_directories(evidence_dir().parent_path());
  write_text(evidence_dir(), "a file");
  const std::string pdf = pdf_head + "folder";
  EXPECT_EQ(store_pdf(source("f.pdf", pdf), sha256_of(pdf)).error(),
            "The managed evidence folder is not a regular directory; no PDF was copied.");
}

// Through the dispatcher: the read replies with the bytes as a list, the
// store with its result's JSON in the published key order.
TEST(EvidenceCommands, ReadsReplyWithBytesAndStoresWithTheResult) {
  TempFolder temp;
  // The commands are given no data folder; it is found through the environment, so both variables
  // point into the scratch folder. The managed path below shows that the one under APPDATA is
  // used.
  ScopedVariable local("LOCALAPPDATA", (temp.path() / "local").string());
  ScopedVariable roaming("APPDATA", (temp.path() / "roaming").string());
  const fs::path data = temp.path() / "roaming" / "com.ledvik.fuelregister";
  fs::create_directories(data);
  write_text(data / "workspace.json", R"({"schemaVersion":2,"revision":1,"activeEntityId":"ent-1","entities":[)" +
                                          entity("ent-1") + R"(],"demoSession":null})");
  const fs::path pdf = temp.path() / "s.pdf";
  // These five bytes are enough to pass the signature check, and they give the sizeBytes of 5
  // below.
  write_text(pdf, "%PDF-");
  const auto call = [](const std::string& name, const std::string& args) {
    return program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
  };
  const std::string quoted = "\"" + pdf.string() + "\"";
  auto read = call("read_returned_weekly_sheet_pdf", R"({"sourcePath":)" + quoted + "}");
  ASSERT_TRUE(read.ok) << read.json;
  EXPECT_EQ(read.bytes, "%PDF-");  // raw, the answer's value itself
  auto image = call("read_returned_weekly_sheet_image", R"({"sourcePath":)" + quoted + "}");
  ASSERT_TRUE(image.ok) << image.json;
  EXPECT_EQ(image.bytes, "%PDF-");
  const std::string digest = sha256_of("%PDF-");
  auto stored = call("store_returned_weekly_sheet_pdf",
                     R"({"entityId":"ent-1","sourcePath":)" + quoted + R"(,"expectedSha256":")" + digest + "\"}");
  ASSERT_TRUE(stored.ok) << stored.json;
  const std::string managed = (data / "entities" / "ent-1" / "evidence" /
                               ("returned-weekly-sheet-" + digest + ".pdf")).string();
  // Compared as one string, so a change in the order of the keys fails the test as well as a
  // changed value.
  EXPECT_EQ(stored.json, R"({"originalFilename":"s.pdf","managedPath":")" + managed + R"(","sha256":")" + digest +
                             R"(","sizeBytes":5,"alreadyExisted":false})");
  auto refused = call("store_returned_weekly_sheet_image",
                      R"({"entityId":"ent-1","sourcePath":)" + quoted + R"(,"expectedSha256":")" + digest + "\"}");
  EXPECT_FALSE(refused.ok);
  // A refusal is answered as a JSON string, so the quotes are part of the expected text.
  EXPECT_EQ(refused.json, "\"Use the PDF evidence store for PDF files.\"");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
