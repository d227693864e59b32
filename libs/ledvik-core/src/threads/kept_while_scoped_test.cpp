/*
 * Checks a store of answers that takes entries only while at least one Scope on it lives, holds no
 * more than the capacity given at construction, and empties itself when the last Scope ends. The
 * first test nests scopes on one thread and overfills the store. The second ends a scope on
 * another thread first and reads a shared_ptr's use count to see when the kept copy goes.
 */
#include "ledvik/core/threads/kept_while_scoped.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

using Kept = KeptWhileScoped<std::string, int>;

TEST(KeptWhileScoped, AnAnswerIsFoundOnlyForEqualInputsWhileAScopeLives) {
  Kept kept(2);
  kept.keep("a", 1);  // no scope: nothing kept
  EXPECT_FALSE(kept.active());
  EXPECT_EQ(kept.find("a"), std::nullopt);
  {
    Kept::Scope outer(kept);
    {
      Kept::Scope inner(kept);
      kept.keep("a", 1);
    }
    // The inner scope's end keeps what the outer one still needs.
    const struct {
      const char* key;
      std::optional<int> found;
    } cases[] = {{"a", 1}, {"A", std::nullopt}, {"a ", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(kept.find(c.key), c.found);
      EXPECT_EQ(kept.contains(c.key), c.found.has_value());
    }
    kept.keep("b", 2);
    kept.keep("c", 3);  // past the capacity: the oldest goes
    EXPECT_EQ(kept.find("a"), std::nullopt);
    EXPECT_EQ(kept.find("b"), 2);
    EXPECT_EQ(kept.find("c"), 3);
  }
  EXPECT_EQ(kept.size(), 0u);
  EXPECT_EQ(kept.find("c"), std::nullopt);
}

TEST(KeptWhileScoped, TheLastScopeToEndOnAnyThreadDropsTheAnswers) {
  KeptWhileScoped<int, std::shared_ptr<int>> kept(4);
  auto answer = std::make_shared<int>(7);
  std::optional<KeptWhileScoped<int, std::shared_ptr<int>>::Scope> here(std::in_place, kept);
  std::thread other([&] {
    KeptWhileScoped<int, std::shared_ptr<int>>::Scope scope(kept);
    kept.keep(1, answer);
  });
  // Joining first makes sure the other thread's scope has ended before the count is read; 2 is
  // then `answer` itself plus the kept copy.
  other.join();
  EXPECT_EQ(answer.use_count(), 2);  // still kept: this thread's scope lives
  EXPECT_EQ(*kept.find(1).value(), 7);
  here.reset();
  EXPECT_EQ(answer.use_count(), 1);
  EXPECT_EQ(kept.size(), 0u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
