/*
 * Follows the preparer's details through saving, loading, backup and damage, with a scratch papers
 * folder for each test. Files are also written behind the store's back to show which forms it
 * reads and which it moves aside. The second test holds the preparer file's lock and expects both
 * saving and loading to be refused.
 */
#include "ledvik/program_kit/preparer/preparer_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::ScratchHome;
using test_support::write_text;

// Folds the three outcomes into one text: "code|message" for an error, "null" for no file,
// "initials/name" otherwise.
std::string loaded(const fs::path& root) {
  auto read = load_preparer(root);
  if (!read) return read.error().code + "|" + read.error().message;
  if (!*read) return "null";
  return (*read)->initials + "/" + (*read)->full_name;
}

TEST(Preparer, SavedLoadedBackedUpAndADamagedFileSetAside) {
  ScratchHome home{"preparer"};
  const fs::path root = home.papers();
  const fs::path file = root / "preparer.json";
  EXPECT_EQ(loaded(root), "null");
  ASSERT_TRUE(save_preparer(root, {" AB ", "Anna Botha"}));
  EXPECT_EQ(loaded(root), " AB /Anna Botha") << "stored as sent";
  const std::string first = read_text(file).value_or("");
  EXPECT_EQ(first, "{\n  \"fullName\": \"Anna Botha\",\n  \"initials\": \" AB \"\n}") << "keys in ascending order";
  ASSERT_TRUE(save_preparer(root, {"CD", "Chris Dlamini"}));
  // The second save found a readable file, so its exact bytes went to the backup before the new
  // ones were written.
  EXPECT_EQ(read_text(fs::path(file.string() + ".bak")).value_or(""), first);
  EXPECT_EQ(loaded(root), "CD/Chris Dlamini");

  write_text(file, R"(["EF","Eve Fourie"])");
  EXPECT_EQ(loaded(root), "EF/Eve Fourie") << "the two-text form";
  write_text(file, R"({"initials":"A","initials":"B","fullName":"x"})");
  EXPECT_EQ(loaded(root),
            "PREPARER_DECODE_FAILED|The preparer details could not be read. Please set the preparer again and save.")
      << "a repeated key";
  write_text(file, "plain text");
  EXPECT_EQ(loaded(root),
            "PREPARER_DECODE_FAILED|The preparer details could not be read. Please set the preparer again and save.");
  // The file with the repeated key was set aside earlier; this later one has replaced it.
  EXPECT_EQ(read_text(fs::path(file.string() + ".corrupt")).value_or(""), "plain text");
  // Setting aside moves the file, so damage is reported once and the next load finds nothing.
  EXPECT_EQ(loaded(root), "null");
}

TEST(Preparer, AHeldLockRefusesAtOnce) {
  ScratchHome home{"preparer"};
  const fs::path root = home.papers();
  // Made by hand, because the lock is taken here before any save could make the folder.
  fs::create_directories(root);
  auto held = papers::acquire_document_lock(root / "preparer.json", platform::LockMode::Exclusive);
  ASSERT_TRUE(held);
  const std::string refused =
      "PREPARER_WRITE_FAILED|Your initials could not be saved on this machine. The paper is unaffected, but you may "
      "be asked for them again next time.";
  auto saved = save_preparer(root, {"AB", "Anna"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code + "|" + saved.error().message, refused);
  // Loading takes the same locks as saving, so a held lock gives the write error even for a read.
  EXPECT_EQ(loaded(root), refused);
  EXPECT_FALSE(fs::exists(root / "preparer.json"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
