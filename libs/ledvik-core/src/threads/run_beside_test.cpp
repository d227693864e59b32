/*
 * Checks that run_beside comes back, by return or by exception, only after its first callable has
 * finished. The first callable sleeps 20 ms in both tests, so a call that did not wait would find
 * the flag still unset.
 */
#include "ledvik/core/threads/run_beside.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(RunBeside, BothPiecesHaveRunWhenItReturns) {
  int side = 0;
  int here = 0;
  run_beside([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // outlasts `here`
    side = 1;
  }, [&] { here = 2; });
  EXPECT_EQ(side, 1);
  EXPECT_EQ(here, 2);
}

TEST(RunBeside, AFailureHereWaitsForTheSideBeforeItIsThrown) {
  // Declared outside the call, so it can still be read after the exception has unwound run_beside.
  std::atomic<bool> side_done = false;
  EXPECT_THROW(run_beside(
                   [&] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     side_done = true;
                   },
                   [] { throw std::runtime_error("write failed"); }),
               std::runtime_error);
  EXPECT_TRUE(side_done);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
