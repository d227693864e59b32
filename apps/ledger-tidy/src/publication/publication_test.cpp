/*
 * Publishes a workbook and its interchange packet over whatever an earlier publication left in a
 * test folder, then compares the files on disk with what should have survived. Probes make a
 * chosen step report a failure or a full disk, and small lambdas serve as the population checks,
 * so a test decides which check runs and what it answers. A refusal is judged by its error and, in
 * most tests, by the old bytes still being in place. The paths and the put and get helpers come
 * from the fixture's base class.
 */
#include "publication/publication.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "ledvik/program_kit/testing/pair_folder.hpp"

namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using program_kit::PublicationStep;
using program_kit::StepOutcome;
using program_kit::staging_folder_for;
using program_kit::lock_path_for;

namespace fs = std::filesystem;

class PublicationTest : public program_kit::test_support::PairFolderTest {
 protected:
  // Fills the request with the fixture's two paths, so a test gives just the bytes and what it
  // varies. The probe comes before the checks here, while publish_cleaned_ledger takes the checks
  // first. With both left out, no step is disturbed and no population check is supplied.
  Result<void, CommandError> publish(std::string_view workbook_bytes, std::string_view packet_bytes,
                                    const PublicationProbe& probe = {}, const PublicationChecks& checks = {}) {
    return publish_cleaned_ledger({workbook_, packet_, workbook_bytes, packet_bytes}, checks, probe);
  }
};

// Both packets are one JSON object without a population, so they publish without any check being
// supplied. Their differing version text lets a byte comparison tell which of them is on disk.
constexpr std::string_view new_packet = R"({"version": "new"})";
constexpr std::string_view old_packet = R"({"version": "old"})";

// The lambda copies both arguments because it is called after this function has returned. Steps
// before the chosen one answer Continue, so the publication goes through them first and may have
// something to undo.
PublicationProbe stop_at(PublicationStep at, StepOutcome outcome) {
  return [at, outcome](PublicationStep s) { return s == at ? outcome : StepOutcome::Continue; };
}

TEST_F(PublicationTest, RefusesAtOnceWhileAnotherPublicationHoldsTheLock) {
  put(workbook_, "OLD-XLSX");
  // The lock stays held through this variable until the test ends. Holder and publisher are the
  // same process here, and the second attempt must still be refused.
  auto held = platform::try_lock_file(lock_path_for(workbook_), platform::LockMode::Exclusive);
  ASSERT_TRUE(held);
  auto result = publish("NEW-XLSX", new_packet);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), export_failed());
  EXPECT_EQ(result.error().message,
            "The cleaned ledger could not be written. Check write access to this client's Ledvik folder, then "
            "try again.");
  EXPECT_EQ(get(workbook_), "OLD-XLSX");
  EXPECT_FALSE(fs::exists(packet_));
  EXPECT_FALSE(fs::exists(staging_folder_for(workbook_)));
}

TEST_F(PublicationTest, RefusesPacketBytesThatAreNotOneJsonValue) {
  put(workbook_, "OLD-XLSX");
  // Two values in a row: the first object is valid by itself, so a parser that stopped after it
  // would let the trailing {} through into the published packet.
  auto result = publish("NEW-XLSX", R"({"version": "x"} {})");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "EXPORT_JSON_INVALID");
  EXPECT_TRUE(result.error().message.starts_with("The interchange JSON could not be inspected safely: "));
  EXPECT_EQ(entries(), std::set<std::string>{"cleaned-gl.xlsx"});
}

// The steps at which the failure tests stop a publication, from creating the staging folder to
// moving the packet. A step added to PublicationStep is not tested until it is listed here.
const std::vector<PublicationStep> failing_steps = {
    PublicationStep::StagingCreated,       PublicationStep::NewWorkbookStaged,  PublicationStep::NewPacketStaged,
    PublicationStep::PreviousWorkbookKept, PublicationStep::PreviousPacketKept, PublicationStep::Marked,
    PublicationStep::WorkbookMoved,        PublicationStep::PacketMoved};

TEST_F(PublicationTest, AFailureAtAnyStepRestoresThePreviousPair) {
  struct Previous {
    std::string_view name;
    std::optional<std::string> workbook;
    std::optional<std::string> packet;
  };
  // Three starting states times eight steps give 24 publications. An empty optional means the file
  // did not exist, and the restore must then leave it absent instead of leaving the new one.
  for (const Previous& previous : {Previous{"pair", "OLD-XLSX", std::string(old_packet)},
                                   Previous{"workbook only", "OLD-XLSX", std::nullopt},
                                   Previous{"nothing", std::nullopt, std::nullopt}}) {
    for (PublicationStep step : failing_steps) {
      SCOPED_TRACE(std::string(previous.name) + " at step " + std::to_string(static_cast<int>(step)));
      // Both files go first because an earlier round may have left one: the packet put back for
      // "pair" would otherwise still be there when "workbook only" starts.
      fs::remove(workbook_);
      fs::remove(packet_);
      if (previous.workbook) put(workbook_, *previous.workbook);
      if (previous.packet) put(packet_, *previous.packet);
      auto result = publish("NEW-XLSX", new_packet, stop_at(step, StepOutcome::Fail));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), export_failed());
      EXPECT_EQ(get(workbook_), previous.workbook);
      EXPECT_EQ(get(packet_), previous.packet);
      EXPECT_FALSE(fs::exists(staging_folder_for(workbook_)));
      EXPECT_FALSE(fs::exists(lock_path_for(workbook_)));
    }
  }
}

// A full disk at any step, in the whole publication and in the one begun
// early: the previous pair stays and the refusal says the disk is full.
TEST_F(PublicationTest, AFullDiskIsSaidToBeOne) {
  const std::string full =
      "The cleaned ledger could not be written because the disk is full. Free some space on the disk that holds "
      "this client's Ledvik folder, then try again. The earlier cleaned ledger is unchanged.";
  for (const bool early : {false, true}) {
    for (PublicationStep step : failing_steps) {
      SCOPED_TRACE(std::string(early ? "early" : "whole") + " at step " + std::to_string(static_cast<int>(step)));
      put(workbook_, "OLD-XLSX");
      put(packet_, std::string(old_packet));
      Result<void, CommandError> result = ok();
      if (early) {
        // The request carries no bytes, because the packet comes through stage_packet and the
        // workbook through finish. The publication is destroyed at the end of this block, so the
        // files are examined after its destructor has run.
        EarlyPublication publication({workbook_, packet_, {}, {}}, Result<void, CommandError>(ok()),
                                     stop_at(step, StepOutcome::DiskFull));
        // Nothing is tested here even though the disk may already be full at this step; the
        // trouble has to come out of finish.
        publication.stage_packet(new_packet);
        result = publication.finish("NEW-XLSX");
      } else {
        result = publish("NEW-XLSX", new_packet, stop_at(step, StepOutcome::DiskFull));
      }
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, "EXPORT_FAILED");
      EXPECT_EQ(result.error().message, full);
      EXPECT_EQ(get(workbook_), std::optional<std::string>("OLD-XLSX"));
      EXPECT_EQ(get(packet_), std::optional<std::string>(old_packet));
      EXPECT_FALSE(fs::exists(staging_folder_for(workbook_)));
    }
  }
  // Any other failure keeps the words it had.
  auto other = publish("NEW-XLSX", new_packet, stop_at(PublicationStep::Marked, StepOutcome::Fail));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), export_failed());
}

// No checks are passed, so a packet that carries a population has nothing to vouch for it and must
// be refused. The code tells the kinds apart: a signed population gives SIGNED_SOURCE_UNSUPPORTED,
// a legacy one LEGACY_SOURCE_INVALID.
TEST_F(PublicationTest, PopulationsAreNeverPublishedUnchecked) {
  put(workbook_, "OLD-XLSX");
  struct Case {
    std::string_view packet;
    std::string_view code;
  };
  for (const Case& c : {Case{R"({"signedSourcePopulation": {}, "version": "v4"})", "SIGNED_SOURCE_UNSUPPORTED"},
                        Case{R"({"legacyAlignmentPopulation": {}, "version": "v5"})", "LEGACY_SOURCE_INVALID"}}) {
    SCOPED_TRACE(c.packet);
    auto result = publish("NEW", c.packet);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(get(workbook_), "OLD-XLSX");
  }
  // A null population is no population.
  EXPECT_TRUE(publish("NEW", R"({"signedSourcePopulation": null, "version": "v1"})"));
}

// A packet written from a typed packet without a population is checked from
// the typed records; the bytes are checked only when no typed check is given
// or the packet carries a population.
TEST_F(PublicationTest, APlainPacketIsCheckedFromTheTypedPacketItWasWrittenFrom) {
  // Both checks refuse, with different texts, so the message that comes back names the one that
  // ran.
  const auto refusing_bytes = [](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
    return fail(std::string("the bytes were checked"));
  };
  const auto refusing_typed = [](const core::interchange::InterchangeFile&) -> Result<void> {
    return fail(std::string("the typed packet was checked"));
  };
  core::interchange::InterchangeFile plain;
  core::interchange::InterchangeFile with_population;
  // The population exists in the typed packet alone; the bytes published below are new_packet in
  // every case. What sends the fourth case to the byte check is therefore the typed packet, not
  // the bytes.
  with_population.signed_source_population = core::SignedPopulation{};
  struct Case {
    std::string_view name;
    const core::interchange::InterchangeFile* written_from;
    bool typed_check;
    bool bytes_check;
    std::string_view refusal;  // empty: published
  };
  const std::vector<Case> cases = {
      {"typed check given", &plain, true, true, "the typed packet was checked"},
      {"no typed check", &plain, false, true, "the bytes were checked"},
      {"no checks at all", &plain, false, false, ""},
      {"a population", &with_population, true, true, "the bytes were checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(workbook_, "OLD-XLSX");
    // The case without checks publishes a packet, which has to be gone before the next case can
    // expect none.
    fs::remove(packet_);
    PublicationChecks checks;
    if (c.bytes_check) checks.read_signed_population = refusing_bytes;
    if (c.typed_check) checks.check_plain_packet = refusing_typed;
    auto result = publish_cleaned_ledger({workbook_, packet_, "NEW-XLSX", new_packet}, *c.written_from, checks);
    if (c.refusal.empty()) {
      EXPECT_TRUE(result);
      EXPECT_EQ(get(workbook_), "NEW-XLSX");
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, "SIGNED_SOURCE_UNSUPPORTED");
      EXPECT_EQ(result.error().message, c.refusal);
      EXPECT_EQ(get(workbook_), "OLD-XLSX");
      EXPECT_FALSE(fs::exists(packet_));
    }
  }
}

// Bytes whose population the export already read are not read again; any
// other bytes are.
TEST_F(PublicationTest, OnlyTheBytesAlreadyReadSkipTheSignedRead) {
  const std::string source = (folder_ / "gl.csv").string();
  put(source, "Date,Amount\n");
  core::SignedPopulation population;
  population.source_path = source;
  const std::string proved_bytes = R"({"signedSourcePopulation": {}, "version": "v4"})";
  const std::string other_bytes = R"({"signedSourcePopulation": {}, "version": "v4", "records": []})";
  for (const std::string* bytes : {&proved_bytes, &other_bytes}) {
    SCOPED_TRACE(*bytes);
    int reads = 0;
    PublicationChecks checks;
    checks.read_signed_population = [&](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
      ++reads;
      return std::optional<core::SignedPopulation>(population);
    };
    checks.check_signed_packet = [](json::Value&&, std::string_view) -> Result<void, CommandError> { return ok(); };
    // The proved bytes are handed over in both rounds, and it is the published text that differs.
    // The source path is passed by pointer, so population has to outlive the publication.
    checks.proved_signed = ProvedSignedPacket{nullptr, proved_bytes, &population.source_path, ""};
    auto result = publish("NEW-XLSX", *bytes, {}, checks);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(reads, bytes == &proved_bytes ? 0 : 1);
    EXPECT_EQ(get(workbook_), "NEW-XLSX");
  }
  // The source path of the bytes already read still guards the outputs.
  population.source_path = workbook_.string();
  PublicationChecks checks;
  // This reader fails if it is called. The packet text names no source path, so the conflict has
  // to be found through the path given in proved_signed.
  checks.read_signed_population = [](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
    return fail(std::string("read again"));
  };
  checks.check_signed_packet = [](json::Value&&, std::string_view) -> Result<void, CommandError> { return ok(); };
  checks.proved_signed = ProvedSignedPacket{nullptr, proved_bytes, &population.source_path, ""};
  auto conflict = publish("NEWER", proved_bytes, {}, checks);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().code, "SOURCE_OUTPUT_CONFLICT");
}

// Compares source and output as files, not as spellings: five ways of naming them are each tried
// with a legacy and a signed packet, ten publications in all.
TEST_F(PublicationTest, OutputsThatResolveToTheOriginalSourceAreRefused) {
  const fs::path sub = folder_ / "sub";
  fs::create_directory(sub);
  put(workbook_, "ORIGINAL SOURCE");
  fs::create_symlink(workbook_, folder_ / "link.xlsx");

  PublicationChecks legacy;
  // Shared by both kinds of packet. The signed reader captures it by reference and so reports the
  // path set for the current case, not the one it held when the lambda was made.
  std::string legacy_source;
  legacy.verify_legacy_population = [](const json::Value&) -> Result<void> { return ok(); };
  PublicationChecks signed_checks;
  signed_checks.read_signed_population = [&](const json::Value&) -> Result<std::optional<core::SignedPopulation>> {
    core::SignedPopulation p;
    p.source_path = legacy_source;
    return std::optional<core::SignedPopulation>(p);
  };
  signed_checks.check_signed_packet = [](json::Value&&, std::string_view) -> Result<void, CommandError> {
    return ok();
  };

  struct Case {
    std::string_view name;
    fs::path source;  // how the packet names the source
    fs::path output;  // the workbook path chosen
    bool conflict;
  };
  const std::vector<Case> cases = {
      {"same spelling", workbook_, workbook_, true},
      {"relative segment", sub / ".." / "cleaned-gl.xlsx", workbook_, true},
      {"through a link", folder_ / "link.xlsx", workbook_, true},
      {"output through a link", workbook_, folder_ / "link.xlsx", true},
      {"output not there yet", workbook_, folder_ / "other.xlsx", false},
  };
  for (const Case& c : cases) {
    for (bool is_legacy : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (is_legacy ? " (legacy)" : " (signed)"));
      legacy_source = c.source.string();
      // A legacy packet names its source inside the JSON, a signed one through the reader above.
      // The path is spliced in unescaped, so the test folder's path must hold no quote or
      // backslash.
      std::string packet = is_legacy ? R"({"legacyAlignmentPopulation": {"sourcePath": ")" + legacy_source +
                                           R"("}, "version": "v5"})"
                                     : std::string(R"({"signedSourcePopulation": {}, "version": "v4"})");
      const fs::path output_packet = c.output.parent_path() / (c.output.stem().string() + ".interchange.json");
      auto result = publish_cleaned_ledger({c.output, output_packet, "NEW", packet},
                                           is_legacy ? legacy : signed_checks, {});
      if (c.conflict) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, "SOURCE_OUTPUT_CONFLICT");
        EXPECT_EQ(result.error().message,
                  is_legacy ? "Choose a different output: the original legacy workbook is required for evidence "
                              "and reopening."
                            : "Choose a different save path: the original signed CSV is required for reopen and "
                              "cannot be replaced by an output.");
        EXPECT_EQ(get(workbook_), "ORIGINAL SOURCE");
      } else {
        EXPECT_TRUE(result) << result.error().message;
        fs::remove(c.output);
        fs::remove(output_packet);
      }
    }
  }
  // A source that is gone reads as changed.
  legacy_source = (folder_ / "missing.csv").string();
  auto gone = publish("NEW", R"({"signedSourcePopulation": {}, "version": "v4"})", {}, signed_checks);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, "SOURCE_CHANGED");
  // A source path that is a number cannot name a file, so it ends as a changed source although the
  // legacy check itself accepts the packet.
  auto no_path = publish("NEW", R"({"legacyAlignmentPopulation": {"sourcePath": 5}})", {}, legacy);
  ASSERT_FALSE(no_path);
  EXPECT_EQ(no_path.error().code, "SOURCE_CHANGED");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
