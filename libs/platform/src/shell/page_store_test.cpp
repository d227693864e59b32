/*
 * Tests the page store through its file: what load_page_store gives after saves, after refused
 * saves and after damage. Each test works in a folder of its own, and answers are mostly compared
 * as whole texts, so the kept flag is checked along with the values.
 */
#include "ledvik/platform/shell/page_store.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {

using testing::TempFolder;
using testing::read_text;
using testing::write_text;

TEST(PageStore, KeepsChangesAcrossLoadsAndSaysWhenItWasNeverKept) {
  TempFolder folder;
  const auto file = folder / "page-store.json";
  auto first = load_page_store(file);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, R"({"values":{},"kept":false})");

  ASSERT_TRUE(save_page_store(file, R"({"changes":{"a":"1","b":"two"},"clear":false})").has_value());
  // Null removes "a", while the empty text of "c" is a value like any other and stays.
  ASSERT_TRUE(save_page_store(file, R"({"changes":{"a":null,"c":""},"clear":false})").has_value());
  EXPECT_EQ(*load_page_store(file), R"({"values":{"b":"two","c":""},"kept":true})");

  ASSERT_TRUE(save_page_store(file, R"({"changes":{"d":"4"},"clear":true})").has_value());
  EXPECT_EQ(*load_page_store(file), R"({"values":{"d":"4"},"kept":true})");
  // Kept once even when it held nothing.
  ASSERT_TRUE(save_page_store(file, R"({"changes":{},"clear":true})").has_value());
  EXPECT_EQ(*load_page_store(file), R"({"values":{},"kept":true})");
}

TEST(PageStore, RefusesASaveItCannotReadAndChangesNothing) {
  TempFolder folder;
  const auto file = folder / "page-store.json";
  ASSERT_TRUE(save_page_store(file, R"({"changes":{"a":"1"}})").has_value());
  // In turn: a number as value, a list for changes, no changes at all, a clear that is no boolean,
  // a key given twice, a list, and text cut short.
  for (const char* bad : {R"({"changes":{"a":1}})", R"({"changes":["a"]})", R"({"clear":true})",
                          R"({"changes":{},"clear":"yes"})", R"({"changes":{"a":"1","a":"2"}})", "[]", "{"}) {
    EXPECT_FALSE(save_page_store(file, bad).has_value()) << bad;
  }
  EXPECT_EQ(*load_page_store(file), R"({"values":{"a":"1"},"kept":true})");
}

TEST(PageStore, RefusesASavePastItsLimitAndKeepsWhatItHeld) {
  TempFolder folder;
  const auto file = folder / "page-store.json";
  // With h = page_store_limit / 2, "a" and "b" take h + 1 bytes each, key included; together they
  // are 2h + 2, past the limit even when it is odd.
  const std::string half(page_store_limit / 2, 'x');
  ASSERT_TRUE(save_page_store(file, R"({"changes":{"a":")" + half + R"("}})").has_value());
  auto refused = save_page_store(file, R"({"changes":{"b":")" + half + R"("}})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), page_store_full_text);
  // Replacing a value counts only the new one.
  EXPECT_TRUE(save_page_store(file, R"({"changes":{"a":")" + half + R"(y"}})").has_value());
  auto loaded = load_page_store(file);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->find("\"b\""), std::string::npos);
}

TEST(PageStore, SetsADamagedFileAsideAndStartsEmpty) {
  // Cut short, a number as value, a second member, a key given twice, and JSON that is no object.
  for (const char* damaged : {"{\"values\":{\"a\":\"1\"}", "{\"values\":{\"a\":2}}", "{\"values\":{},\"extra\":1}",
                              "{\"values\":{\"a\":\"1\",\"a\":\"2\"}}", "null"}) {
    TempFolder folder;
    const auto file = folder / "page-store.json";
    write_text(file, damaged);
    EXPECT_EQ(*load_page_store(file), R"({"values":{},"kept":true})") << damaged;
    EXPECT_EQ(read_text(folder / "page-store.json.damaged"), damaged);
    // The load moved the damaged file away, so this save starts from no file and writes over
    // nothing.
    ASSERT_TRUE(save_page_store(file, R"({"changes":{"b":"2"}})").has_value());
    EXPECT_EQ(*load_page_store(file), R"({"values":{"b":"2"},"kept":true})");
  }
}

}  // namespace
}  // namespace ledvik::platform
