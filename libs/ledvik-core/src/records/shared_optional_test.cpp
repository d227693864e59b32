/*
 * Tests an optional whose copies share one value, first by itself and then as a member of a small
 * record. The first test changes one copy in several ways and checks that the other keeps its
 * value. The second writes a record with and without the member and reads it back by each way in
 * use here, so sharing must not show in the text.
 */
#include "ledvik/core/records/shared_optional.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ledvik/core/records/record.hpp"

namespace ledvik::records {
namespace {
namespace LEDVIK_UNITY_ID {

struct Box {
  std::string name;
  SharedOptional<std::string> note;
  friend bool operator==(const Box&, const Box&) = default;
};

// The unnamed tag parameter only selects this overload for Box. Absent::Omit leaves an empty note
// out of the written text instead of writing null.
constexpr auto record_schema(For<Box>) {
  return schema<Box>("struct Box", Unknown::Refuse, required("name", &Box::name, text),
                     optional("note", &Box::note, text, Absent::Omit));
}

TEST(SharedOptional, CopiesShareOneValueAndAReplacementLeavesThemAlone) {
  SharedOptional<std::string> a = std::string("first");
  const SharedOptional<std::string> b = a;
  // Compares addresses, since equal strings would not prove sharing.
  EXPECT_EQ(&*a, &*b);  // one value, not a copy
  // Assignment must give `a` a new value, not write through the shared one; otherwise `b` would
  // read "second".
  a = std::string("second");
  EXPECT_EQ(*b, "first");
  EXPECT_EQ(*a, "second");
  a.emplace("third");
  EXPECT_EQ(*b, "first");
  a.reset();
  EXPECT_FALSE(a.has_value());
  EXPECT_EQ(a, std::nullopt);
  EXPECT_EQ(a.value_or("none"), "none");
  // Compared by value, with itself, a std::optional and a plain value.
  EXPECT_EQ(b, SharedOptional<std::string>(std::string("first")));
  EXPECT_EQ(b, std::optional<std::string>("first"));
  EXPECT_EQ(b, std::string("first"));
  EXPECT_NE(b, std::optional<std::string>());
  EXPECT_NE(a, b);
  // An empty std::optional must convert to an empty SharedOptional, not to one that holds
  // something.
  EXPECT_EQ(SharedOptional<std::string>(std::optional<std::string>()), SharedOptional<std::string>());
}

TEST(SharedOptional, WrittenAndReadAsAnOptionalMember) {
  const Box with{"a", std::string("kept \"quoted\"")};
  const Box without{"b", std::nullopt};
  EXPECT_EQ(to_compact_text(with).value(), R"({"name":"a","note":"kept \"quoted\""})");
  EXPECT_EQ(to_compact_text(without).value(), R"({"name":"b"})");
  for (const Box& box : {with, without}) {
    const std::string text = to_compact_text(box).value();
    EXPECT_EQ(read_record_from_text<Box>(text).value(), box);
    EXPECT_EQ(read_record_text<Box>(text).value(), box);
    EXPECT_EQ(read_record<Box>(record_to_value(box)).value(), box);
    EXPECT_EQ(compact_text_buffer(box).value(), text);
  }
  using Reader = Result<Box> (*)(std::string_view, TextReading);
  // The casts pick one instantiation of each reader, so both run through the same checks.
  for (const Reader read : {Reader(&read_record_from_text<Box>), Reader(&read_record_from_parsed_text<Box>)}) {
    // An explicit null reads as absent, though it is never written that way here; a value of the
    // wrong type is refused, not taken as absent.
    EXPECT_EQ(read(R"({"name":"c","note":null})", {}).value(), (Box{"c", std::nullopt}));
    EXPECT_FALSE(read(R"({"name":"c","note":7})", {}).has_value());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records
