/*
 * Checks that a Result gives back either its value, here one that can only be moved, or its
 * failure's words and errno, and that a Status does the same for a step that makes nothing.
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace chronex {
namespace {

Result<std::unique_ptr<int>> made(bool fails) {
  if (fails) return Failure{"no such thing", ENOENT};
  return std::make_unique<int>(7);
}

TEST(Result, HoldsTheValueOrTheReason) {
  Result<std::unique_ptr<int>> good = made(false);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(**good, 7);
  // A value that can only be moved comes out whole.
  const std::unique_ptr<int> taken = std::move(good).value();
  EXPECT_EQ(*taken, 7);

  const Result<std::unique_ptr<int>> bad = made(true);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure().why, "no such thing");
  EXPECT_EQ(bad.failure().error, ENOENT);
}

TEST(Result, AStatusIsOkOrSaysWhy) {
  EXPECT_TRUE(ok_status().ok());
  // The errno is left out, so it takes Failure's default of 0.
  const Status failed = Failure{"refused"};
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().why, "refused");
  EXPECT_EQ(failed.failure().error, 0);
}

}  // namespace
}  // namespace chronex
