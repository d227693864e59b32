#include "storage/register.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_register_fixture.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::StorageHome;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t entries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// The checked-in register of two entities is what a save writes, byte for
// byte, and a larger one is the whole value printed pretty.
TEST(LeaseRegisterSave, WritesTheStoredFormByteForByte) {
  StorageHome home;
  const LeasePortfolio fixture = testing::fixture_register();
  ASSERT_TRUE(save_lease_register(fixture).has_value());
  const fs::path stored =
      fs::path(LEDVIK_SOURCE_DIR) / "apps/lease-schedules/src/engine/records/fixtures/lease_register.json";
  EXPECT_EQ(file_text(home.data() / "lease_register.json"), file_text(stored));

  LeasePortfolio larger = fixture;
  larger.schema_version = 3;
  for (int i = 0; i < 40; ++i) larger.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 24));
  ASSERT_TRUE(save_lease_register(larger).has_value());
  auto whole = json::to_pretty_text(lease_register_to_value(larger));
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(file_text(home.data() / "lease_register.json"), *whole);
  auto back = load_lease_register();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, larger);
}

// A lease that cannot be printed, after others that can, leaves the file as
// it was and no temporary file beside it.
TEST(LeaseRegisterSave, AnUnprintableLeaseWritesNothing) {
  StorageHome home;
  const LeasePortfolio fixture = testing::fixture_register();
  ASSERT_TRUE(save_lease_register(fixture).has_value());
  const fs::path file = home.data() / "lease_register.json";
  const std::string before = file_text(file);
  const std::size_t files_before = entries(home.data());

  LeasePortfolio broken = fixture;
  for (int i = 0; i < 5; ++i) broken.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 12));
  broken.leases.back().updated_at = "2026-05-29T08:15:02\xff";
  auto saved = save_lease_register(broken);
  ASSERT_FALSE(saved.has_value());
  auto whole = json::to_pretty_text(lease_register_to_value(broken));
  ASSERT_FALSE(whole);
  EXPECT_EQ(saved.error(), "Serialisation error: " + whole.error());
  EXPECT_EQ(file_text(file), before);
  EXPECT_EQ(entries(home.data()), files_before);
}

std::string whole_text(const LeasePortfolio& p) {
  auto whole = json::to_pretty_text(lease_register_to_value(p));
  EXPECT_TRUE(whole);
  return whole ? *whole : "";
}

// Saves one after another, each changing the register as a command does: the
// file is always the whole register printed, and reads back equal.
TEST(LeaseRegisterSave, EachSaveOfAChangedRegisterIsTheWholeRegister) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  LeasePortfolio p = testing::fixture_register();
  for (int i = 0; i < 6; ++i) p.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 6));
  const struct {
    const char* name;
    void (*change)(LeasePortfolio&);
  } steps[] = {
      {"first save", [](LeasePortfolio&) {}},
      {"saved again unchanged", [](LeasePortfolio&) {}},
      {"one lease edited", [](LeasePortfolio& r) { r.leases[3].input.contract.provider = "Other Lessor"; }},
      {"one row of a result changed",
       [](LeasePortfolio& r) { r.leases[4].result->amortization[2].payment = testing::amount("1.01"); }},
      {"a lease added", [](LeasePortfolio& r) { r.leases.push_back(testing::sealed_lease("lease-new", "company-2", 3)); }},
      {"a lease deleted", [](LeasePortfolio& r) { r.leases.erase(r.leases.begin() + 1); }},
      {"two leases swapped", [](LeasePortfolio& r) { std::swap(r.leases[0], r.leases[2]); }},
      {"renamed", [](LeasePortfolio& r) { r.register_name.text = "Renamed"; }},
      {"all deleted", [](LeasePortfolio& r) { r.leases.clear(); }},
      {"one lease again", [](LeasePortfolio& r) { r.leases.push_back(testing::sealed_lease("lease-1", "company-1", 2)); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(p);
    ASSERT_TRUE(save_lease_register(p).has_value());
    EXPECT_EQ(file_text(file), whole_text(p));
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
  }
}

// A register written by anything else after this process wrote or read it
// is read as it now stands, whatever its size, and the next save prints it
// from what was read.
TEST(LeaseRegisterSave, ARegisterChangedBesideTheProgramIsReadAfresh) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  LeasePortfolio mine;
  for (int i = 0; i < 3; ++i) mine.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 4));
  ASSERT_TRUE(save_lease_register(mine).has_value());

  // The same size, one lessor's letter changed.
  LeasePortfolio theirs = mine;
  theirs.leases[1].input.contract.provider[0] = 'X';
  const std::string other = whole_text(theirs);
  ASSERT_EQ(other.size(), file_text(file).size());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << other;
  auto read = load_lease_register();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, theirs);

  // Changed again after that read, then saved from the read.
  theirs.leases[2].updated_at = "2027-01-01T00:00:00+00:00";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole_text(theirs);
  auto again = load_lease_register();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, theirs);
  again->leases[0].input.contract.provider = "Edited";
  ASSERT_TRUE(save_lease_register(*again).has_value());
  EXPECT_EQ(file_text(file), whole_text(*again));

  // A damaged file after a save is refused, not taken for the saved one.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"leases\": [";
  auto damaged = load_lease_register();
  ASSERT_FALSE(damaged.has_value());
  EXPECT_TRUE(damaged.error().starts_with("Lease portfolio contains invalid JSON: ")) << damaged.error();
}

// One lease put at a time, as a save does: the file is the whole register
// printed, byte for byte as a save of the whole writes it, whether the
// register was written by this process, read from the file, or changed
// beside it since; a put that cannot be written changes nothing.
TEST(LeaseRegisterPut, EachPutWritesTheWholeRegisterAsASaveDoes) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  LeasePortfolio expected = testing::fixture_register();
  const auto put = [&](const LeaseRecord& lease) {
    auto found = std::find_if(expected.leases.begin(), expected.leases.end(), [&](const LeaseRecord& l) { return l.id == lease.id; });
    if (found == expected.leases.end()) {
      expected.leases.push_back(lease);
    } else {
      *found = lease;
    }
    auto written = put_lease_record(lease);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(file_text(file), whole_text(expected));
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, expected);
  };
  {
    SCOPED_TRACE("onto no file, then added and replaced");
    expected.leases.clear();
    put(testing::sealed_lease("lease-a", "company-1", 4));
    put(testing::sealed_lease("lease-b", "company-2", 3));
    LeaseRecord edited = expected.leases[0];
    edited.input.contract.provider = "Edited Lessor";
    put(edited);
  }
  {
    SCOPED_TRACE("after the file was changed beside the program");
    LeasePortfolio theirs = expected;
    theirs.leases[1].input.contract.provider[0] = 'X';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole_text(theirs);
    expected = theirs;
    put(testing::sealed_lease("lease-c", "company-1", 2));
    EXPECT_EQ(expected.leases[1].input.contract.provider[0], 'X');
  }
  {
    SCOPED_TRACE("a file that cannot be replaced");
    const std::string before = file_text(file);
    fs::rename(file, home.data() / "aside.json");
    fs::create_directories(file / "held");
    EXPECT_FALSE(put_lease_record(testing::sealed_lease("lease-d", "company-1", 2)));
    fs::remove_all(file);
    fs::rename(home.data() / "aside.json", file);
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(file_text(file), before);
  }
}

// A new lease taken back out leaves the register as it was before the put,
// but only while the file is as that put left it.
TEST(LeaseRegisterPut, ATakeBackUndoesOnlyTheFileThePutLeft) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  LeasePortfolio before = testing::fixture_register();
  ASSERT_TRUE(save_lease_register(before));
  const std::string text = file_text(file);
  auto written = put_lease_record(testing::sealed_lease("lease-new", "company-1", 3));
  ASSERT_TRUE(written) << written.error();
  auto taken = take_back_lease_record("lease-new", *written);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_TRUE(*taken);
  EXPECT_EQ(file_text(file), text);
  EXPECT_EQ(*load_lease_register(), before);

  written = put_lease_record(testing::sealed_lease("lease-new", "company-1", 3));
  ASSERT_TRUE(written) << written.error();
  LeasePortfolio newer = *load_lease_register();
  newer.register_name.text = "Newer";
  ASSERT_TRUE(save_lease_register(newer));
  taken = take_back_lease_record("lease-new", *written);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_FALSE(*taken);
  EXPECT_EQ(*load_lease_register(), newer);
}

// One lease taken out, as a deletion does: the file is the whole register
// that is left printed, byte for byte as a save of the whole writes it,
// whether the register was written by this process, read from the file or
// changed beside it since; an id no lease has, or a file that cannot be
// replaced, changes nothing.
TEST(LeaseRegisterTakeOut, EachTakeOutWritesTheWholeRegisterAsASaveDoes) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  LeasePortfolio expected = testing::fixture_register();
  for (int i = 0; i < 5; ++i) expected.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 3));
  const auto take_out = [&](std::string id) {
    std::erase_if(expected.leases, [&](const LeaseRecord& l) { return l.id == id; });
    auto taken = take_out_lease_record(id);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_TRUE(*taken);
    EXPECT_EQ(file_text(file), whole_text(expected));
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, expected);
  };
  {
    SCOPED_TRACE("after a put by this process: from the middle, then the last");
    ASSERT_TRUE(save_lease_register(expected));
    ASSERT_TRUE(put_lease_record(expected.leases[2]));
    take_out("lease-1");
    take_out("lease-4");
    // The others keep their places: a put after finds its own lease.
    LeaseRecord edited = expected.leases[3];
    edited.input.contract.provider = "Edited Lessor";
    expected.leases[3] = edited;
    ASSERT_TRUE(put_lease_record(edited));
    EXPECT_EQ(file_text(file), whole_text(expected));
  }
  {
    SCOPED_TRACE("a register read from the file, written beside the program");
    LeasePortfolio theirs = expected;
    theirs.leases[1].input.contract.provider = "Their Lessor";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole_text(theirs);
    expected = theirs;
    take_out(expected.leases[0].id);
    EXPECT_EQ(expected.leases[0].input.contract.provider, "Their Lessor");
  }
  {
    SCOPED_TRACE("an id no lease has");
    const std::string before = file_text(file);
    auto taken = take_out_lease_record("lease-none");
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_FALSE(*taken);
    EXPECT_EQ(file_text(file), before);
  }
  {
    SCOPED_TRACE("a file that cannot be replaced");
    const std::string before = file_text(file);
    fs::rename(file, home.data() / "aside.json");
    fs::create_directories(file / "held");
    EXPECT_FALSE(take_out_lease_record(expected.leases[0].id));
    fs::remove_all(file);
    fs::rename(home.data() / "aside.json", file);
    EXPECT_EQ(file_text(file), before);
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, expected);
  }
}

// A register handed over whole (as an import does) is written as a save
// writes it and kept as it was handed: every later save, put and take-out,
// mixed in any order with further hand-overs, writes the whole register
// byte for byte, the leases it no longer holds printed texts for included.
// A hand-over that cannot be written keeps the register it was given and
// changes nothing.
TEST(LeaseRegisterReplace, AHandedOverRegisterIsKeptAndWrittenAsASaveDoes) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  LeasePortfolio expected = testing::fixture_register();
  for (int i = 0; i < 4; ++i) expected.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 5));
  const auto replaced = [&](LeasePortfolio& r) {
    LeasePortfolio handed = r;
    ASSERT_TRUE(replace_lease_register(std::move(handed)));
    EXPECT_TRUE(handed.leases.empty());
  };
  const auto put = [](const LeaseRecord& lease) { ASSERT_TRUE(put_lease_record(lease)); };
  const struct {
    const char* name;
    std::function<void(LeasePortfolio&)> step;
  } steps[] = {
      {"handed over onto no file", replaced},
      {"one lease put after", [&](LeasePortfolio& r) {
         r.leases[2].input.contract.provider = "Edited Lessor";
         put(r.leases[2]);
       }},
      {"more leases handed over after a put",
       [&](LeasePortfolio& r) {
         r.leases.push_back(testing::sealed_lease("lease-imported-1", "company-2", 4));
         r.leases.push_back(testing::sealed_lease("lease-imported-2", "company-2", 7));
         replaced(r);
       }},
      {"a lease taken out after",
       [](LeasePortfolio& r) {
         const std::string id = r.leases[1].id;
         std::erase_if(r.leases, [&](const LeaseRecord& l) { return l.id == id; });
         ASSERT_TRUE(take_out_lease_record(id));
       }},
      {"a new lease put after", [&](LeasePortfolio& r) {
         r.leases.push_back(testing::sealed_lease("lease-new", "company-1", 2));
         put(r.leases.back());
       }},
      {"saved whole, one row changed",
       [](LeasePortfolio& r) {
         r.leases[3].result->amortization[1].payment = testing::amount("2.02");
         ASSERT_TRUE(save_lease_register(r));
       }},
      {"handed over unchanged after a save", replaced},
      {"a lease of the hand-over edited and put", [&](LeasePortfolio& r) {
         r.leases.back().updated_at = "2027-01-01T00:00:00+00:00";
         put(r.leases.back());
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.step(expected);
    EXPECT_EQ(file_text(file), whole_text(expected));
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, expected);
  }

  SCOPED_TRACE("a hand-over that cannot be written");
  const std::string before = file_text(file);
  LeasePortfolio broken = expected;
  broken.leases.push_back(testing::sealed_lease("lease-broken", "company-1", 2));
  broken.leases.back().updated_at = "2026-05-29T08:15:02\xff";
  const LeasePortfolio handed = broken;
  ASSERT_FALSE(replace_lease_register(std::move(broken)));
  EXPECT_EQ(broken, handed);
  EXPECT_EQ(file_text(file), before);
  auto back = load_lease_register();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, expected);
  put(expected.leases.front());
  EXPECT_EQ(file_text(file), before);
}

// A register file written over in place while a save reads its leases'
// texts back from it gives none of its texts to the save: the save writes
// the register as the program holds it, every lease printed, whether it
// puts one lease, takes one out or saves the whole.
TEST(LeaseRegisterPut, AFileWrittenOverWhileItIsReadBackGivesNoText) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  const struct {
    const char* name;
    void (*change)(LeasePortfolio&);
  } cases[] = {
      {"a put", [](LeasePortfolio& r) {
         r.leases.push_back(testing::sealed_lease("lease-new", "company-1", 2));
         ASSERT_TRUE(put_lease_record(r.leases.back()));
       }},
      {"a take-out", [](LeasePortfolio& r) {
         const std::string id = r.leases[0].id;
         r.leases.erase(r.leases.begin());
         ASSERT_TRUE(take_out_lease_record(id));
       }},
      {"a whole save", [](LeasePortfolio& r) {
         r.register_name.text = "Renamed";
         ASSERT_TRUE(save_lease_register(r));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LeasePortfolio mine;
    for (int i = 0; i < 4; ++i) mine.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 3));
    ASSERT_TRUE(save_lease_register(mine));
    // Every lessor's first letter changed in the file, the same size, the
    // same file, once the save has read its first text back.
    LeasePortfolio theirs = mine;
    for (LeaseRecord& lease : theirs.leases) lease.input.contract.provider[0] = 'X';
    const std::string other = whole_text(theirs);
    ASSERT_EQ(other.size(), file_text(file).size());
    int read_back = 0;
    set_register_read_back_step([&] {
      if (read_back++ > 0) return;
      std::fstream in_place(file, std::ios::binary | std::ios::in | std::ios::out);
      in_place << other;
    });
    c.change(mine);
    set_register_read_back_step({});
    EXPECT_GT(read_back, 0);
    EXPECT_EQ(file_text(file), whole_text(mine));
    auto back = load_lease_register();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, mine);
  }
}

// A register too large to be read back is not written: the file stays as it
// was and keeps opening.
TEST(LeaseRegisterSave, ARegisterLargerThanIsReadIsRefusedAndTheFileKept) {
  StorageHome home;
  const fs::path file = home.data() / "lease_register.json";
  const LeasePortfolio fixture = testing::fixture_register();
  ASSERT_TRUE(save_lease_register(fixture).has_value());
  const std::size_t files_before = entries(home.data());

  LeasePortfolio large = fixture;
  const LeaseRecord lease = testing::sealed_lease("lease-big", "company-1", 600);
  auto one = printed_register_lease(lease);
  ASSERT_TRUE(one) << one.error();
  // A limit of a few leases stands for the real one, which holds thousands.
  constexpr std::uint64_t limit = std::uint64_t{1} << 20;
  const std::size_t needed = limit / one->size() + 1;
  for (std::size_t i = 0; i < needed; ++i) {
    large.leases.push_back(lease);
    large.leases.back().id = "lease-big-" + std::to_string(i);
  }
  auto saved = save_lease_register(large, limit);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), register_too_large_text(limit));
  EXPECT_EQ(register_too_large_text(),
            "Serialisation error: the lease register would be larger than 512 MiB, the largest register file the "
            "program reads; nothing was written.");
  EXPECT_EQ(file_text(file), whole_text(fixture));
  EXPECT_EQ(entries(home.data()), files_before);
  auto back = load_lease_register();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, fixture);

  // One lease fewer than that fits.
  large.leases.resize(needed - 2);
  ASSERT_TRUE(save_lease_register(large, limit).has_value());
  auto kept = load_lease_register();
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->leases.size(), needed - 2);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
