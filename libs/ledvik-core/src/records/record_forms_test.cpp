// The forms a record table can declare: each written in every style and sink,
// read back from text, from a value and as arguments, and refused in the
// reader's exact words.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "ledvik/core/records/record.hpp"
#include "records/record_forms_fixture.hpp"

namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;
namespace json = ledvik::json;
using ledvik::Decimal;
using namespace ledvik::records::forms_fixture;  // NOLINT: the fixture's tables

// Members are set out of order on purpose, so the written text shows what each container sorts by:
// codes by bytes, roles by enumerator, counts and dates by written name. The first addition leaves
// note and tags empty while the second fills both, so omitted and written members stand side by
// side.
Everything sample() {
  Everything e;
  e.behaviour = Behaviour::RiskTargeted;
  e.codes = {"b\xc3\xa9", "a\"q", "A"};
  e.roles = {Role::Document, Role::Transaction};
  // The largest 64-bit count has to come back digit for digit; a reader that passed it through a
  // double would round it up to 2^64.
  e.counts = {{"z", 18446744073709551615ULL}, {"a", 0}};
  e.dates = {{Role::Transaction, "2024-01-02"}, {Role::Document, "2024-01-01"}};
  e.separator = U'\u00e9';
  // Written with a +02:00 offset but stored as an instant, so the text shows 08:00 UTC. The
  // fraction keeps its three digits, .120 and not .12.
  e.at = *r::parse_rfc3339("2024-03-01T10:00:00.120+02:00");
  e.amount = *Decimal::parse("1500.50");
  // One backslash in memory; the writer must double it, which is why the raw string below shows
  // two.
  e.field = std::string("Risk \\ col");
  e.reason = Manual{"ana", "large", "2024-03-01"};
  e.additions = {Addition{"u1", "ana", std::nullopt, {}}, Addition{"u2", "ben\t", "n", {"x"}}};
  return e;
}

// The exact bytes expected for sample(). "synthesised" appears as false although sample() does not
// set it, while the first addition shows neither note nor tags. "roles" puts transaction before
// document, yet "dates" puts document first, because a set follows the enumerators and a map
// follows the key names.
constexpr const char* kSampleCompact =
    R"({"behaviour":"risk_targeted","codes":["A","a\"q","bé"],"roles":["transaction","document"],)"
    R"("counts":{"a":0,"z":18446744073709551615},"dates":{"document":"2024-01-01","transaction":"2024-01-02"},)"
    R"("separator":"é","at":"2024-03-01T08:00:00.120Z","amount":"1500.50","synthesised":false,)"
    R"("field":{"custom_risk":"Risk \\ col"},"reason":{"reason_type":"manual_addition","actor":"ana","reason":"large","addedAt":"2024-03-01"},)"
    R"("additions":[{"unit":"u1","actor":"ana"},{"unit":"u2","actor":"ben\t","note":"n","tags":["x"]}]})";

TEST(RecordForms, EveryFormRoundTripsThroughEverySinkStyleAndReader) {
  const Everything e = sample();
  auto compact = r::to_compact_text(e);
  ASSERT_TRUE(compact) << compact.error();
  // Every later check compares against this text, so it is pinned to the literal first. Otherwise
  // all the sinks could agree on the same wrong bytes.
  EXPECT_EQ(*compact, kSampleCompact);

  auto buffered = r::compact_text_buffer(e);
  ASSERT_TRUE(buffered);
  EXPECT_EQ(*buffered, *compact);
  auto length = r::compact_length(e);
  ASSERT_TRUE(length);
  EXPECT_EQ(*length, compact->size());
  auto digest = r::compact_digest(e);
  ASSERT_TRUE(digest);
  // The digest made while writing must equal the one taken over the finished text, so either can
  // stand for the other.
  EXPECT_EQ(*digest, *ledvik::core::source_sha256_hex(*compact));

  auto pretty = r::to_pretty_text(e);
  ASSERT_TRUE(pretty);
  const json::Value value = r::record_to_value(e);

  struct Read {
    const char* what;
    ledvik::Result<Everything> got;
  };
  // All four reads run while this array is built, before the loop looks at the first one. The last
  // two both start from a value: one made from the record directly, the other parsed from the
  // pretty text.
  const Read reads[] = {
      {"compact text", r::read_record_from_text<Everything>(*compact)},
      {"pretty text", r::read_record_from_text<Everything>(*pretty)},
      {"value", r::read_record_from_value<Everything>(value)},
      {"stored value", r::read_record<Everything>(*json::read_strict_json_value(*pretty))},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.what);
    ASSERT_TRUE(read.got) << read.got.error();
    EXPECT_EQ(*read.got, e);
    // Writing the record again compares bytes as well as members, so a difference that equality
    // would let pass still shows.
    EXPECT_EQ(*r::to_compact_text(*read.got), *compact);
  }
}

// A record's value written whole puts every object's members in name order;
// the name-order writer gives those bytes straight from the record, a
// union's tag among its variant's members by name ("reason_type" after
// "reason", after "points").
struct OwnOrder {
  // Declared and written z before a, the reverse of name order; that reversal is the whole point
  // of the type.
  std::string z;
  std::string a;
  friend bool operator==(const OwnOrder&, const OwnOrder&) = default;
};
// Writes its object in an order of its own, not by name.
struct OwnOrderCodec {
  using type = OwnOrder;
  [[nodiscard]] constexpr std::string_view expected() const { return "own order"; }
  template <class Out>
  void write(Out& out, const OwnOrder& o) const {
    // The keys go out as z, then a. A compact or pretty writer takes them as they come, but
    // NameOrderWriter refuses the second one because "a" sorts before "z".
    out.begin_object();
    out.key("z");
    out.text(o.z);
    out.key("a");
    out.text(o.a);
    out.end_object();
  }
  // The value carries the same two members, and writing it whole gives them as a, z. It therefore
  // supplies name-ordered text even though write() cannot.
  [[nodiscard]] json::Value to_value(const OwnOrder& o) const {
    return json::Value(json::Object{{"z", json::Value(o.z)}, {"a", json::Value(o.a)}});
  }
};
struct HoldsOwnOrder {
  std::string title;
  OwnOrder own;
  friend bool operator==(const HoldsOwnOrder&, const HoldsOwnOrder&) = default;
};
// "title" is declared before "own", so name order has to swap these two as well as the members
// inside OwnOrder.
constexpr auto record_schema(r::For<HoldsOwnOrder>) {
  return r::schema<HoldsOwnOrder>("struct HoldsOwnOrder", r::Unknown::Refuse,
                                  r::required("title", &HoldsOwnOrder::title, r::text),
                                  r::required("own", &HoldsOwnOrder::own, OwnOrderCodec{}));
}

TEST(RecordForms, TheNameOrderWriterWritesWhatTheValueWrites) {
  Everything risk = sample();
  // The sample carries the manual variant and this copy the risk one, so the tag is placed among
  // the members of both variants: after "reason" in one, after "points" in the other.
  risk.reason = Risk{12};
  const Everything records[] = {sample(), risk, Everything{}};
  for (const json::TextStyle style : {json::TextStyle::Pretty, json::TextStyle::Compact}) {
    // Three records in two styles. The default Everything{} covers members left empty or absent,
    // which the filled samples cannot show.
    for (const Everything& e : records) {
      json::TextWriter whole(style);
      whole.value(r::record_to_value(e));
      auto expected = std::move(whole).finish();
      ASSERT_TRUE(expected) << expected.error();
      // A fresh writer is needed for each record, since finish() is called on it as an rvalue and
      // ends its use.
      r::NameOrderWriter straight(style);
      r::write_record(straight, e);
      auto written = std::move(straight).finish();
      ASSERT_TRUE(written) << written.error();
      EXPECT_EQ(*written, *expected);
      EXPECT_EQ(*r::to_text_in_name_order(e, style), *expected);
    }
  }
  // In declared order the tag comes first, as kSampleCompact shows. Here it comes last: "reason"
  // is a prefix of "reason_type" and so sorts before it.
  EXPECT_NE(r::to_text_in_name_order(sample(), json::TextStyle::Compact)
                ->find(R"("reason":{"actor":"ana","addedAt":"2024-03-01","reason":"large",)"
                       R"("reason_type":"manual_addition"})"),
            std::string::npos);
  EXPECT_NE(r::to_text_in_name_order(risk, json::TextStyle::Compact)->find(R"("reason":{"points":12,"reason_type":"risk"})"),
            std::string::npos);

  // A codec of its own order is refused by the writer; the text is then made
  // from the value, the same bytes still, and a text that is not UTF-8 is
  // still refused.
  const HoldsOwnOrder holds{"t", OwnOrder{"last", "first"}};
  r::NameOrderWriter straight(json::TextStyle::Compact);
  // Nothing is reported at this call; the writer keeps the refusal and gives it from finish(). A
  // caller that skipped finish() would miss it.
  r::write_record(straight, holds);
  auto refused = std::move(straight).finish();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "member names out of order");
  EXPECT_EQ(*r::to_text_in_name_order(holds, json::TextStyle::Compact),
            R"({"own":{"a":"first","z":"last"},"title":"t"})");
  // The byte 0xff can start no UTF-8 sequence. The record also holds an OwnOrder, so this refusal
  // has to come through the path that goes by way of the value.
  auto not_utf8 = r::to_text_in_name_order(HoldsOwnOrder{"\xff", {}}, json::TextStyle::Compact);
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error(), "text is not valid UTF-8");
}

// A counter and a digest fed the same bytes in many pieces agree with the
// whole text.
TEST(RecordForms, CounterAndDigestAgreeWithTheTextHoweverTheWritesAreSplit) {
  // Each added unit takes about 66 bytes, so 3000 of them give roughly 197,000 bytes. The texts
  // hold a control character, a three-byte character and a quote, so escapes and multi-byte
  // sequences can fall across any split.
  Everything e = sample();
  for (int i = 0; i < 3000; ++i) {
    e.additions.push_back(Addition{"unit " + std::to_string(i), "\x01\xe2\x82\xac", "\"", {"t"}});
  }
  auto compact = r::to_compact_text(e);
  ASSERT_TRUE(compact);
  // Guards the test itself: the digest's buffer must fill more than twice, or the checks below
  // would not cover what happens between fillings. If the buffer grows, more units are needed.
  ASSERT_GT(compact->size(), 2 * r::DigestStream::kBufferSize);
  EXPECT_EQ(*r::compact_length(e), compact->size());
  EXPECT_EQ(*r::compact_digest(e), *ledvik::core::source_sha256_hex(*compact));

  // One and seven bytes make many small writes. The last three sizes lie just below, at and just
  // above 65536, where an off-by-one in buffering would show.
  for (std::size_t piece : {1u, 7u, 65535u, 65536u, 65537u}) {
    r::DigestStream digest;
    r::LengthCounter counter;
    for (std::size_t at = 0; at < compact->size(); at += piece) {
      // The last piece is usually shorter; the minimum keeps the read inside the text.
      const std::size_t n = std::min(piece, compact->size() - at);
      digest.append(compact->data() + at, n);
      counter.append(compact->data() + at, n);
    }
    EXPECT_EQ(counter.count(), compact->size()) << piece;
    EXPECT_EQ(*digest.finish(), *ledvik::core::source_sha256_hex(*compact)) << piece;
  }
}

// Short plain names and texts go to the sink in one write; longer ones, and
// any that need escaping, byte by byte: the bytes are the same either way.
TEST(RecordForms, TheCompactSinkWritesWhatTheTextWriterWrites) {
  // 250 to 253 go one at a time because quoting adds two bytes to a text and three to a name with
  // its colon, so the two need not change path at the same length.
  for (const std::size_t length : {0u, 1u, 8u, 250u, 251u, 252u, 253u, 400u}) {
    // A plain letter, two characters that JSON must escape, and 0x7f, which JSON allows unescaped.
    // Both writers must treat the last one alike.
    for (const char odd : {'a', '"', '\n', '\x7f'}) {
      std::string t(length, 'k');
      // The odd character sits in the middle, so plain bytes come before and after it: length 8
      // puts it at index 4. An empty text has no place for it and stays empty.
      if (length > 0) t[length / 2] = odd;
      r::TextBuffer buffer;
      r::CompactWriter<r::TextBuffer> fast(buffer);
      json::TextWriter plain(json::TextStyle::Compact);
      // A generic lambda, so exactly the same calls drive both writers. It puts the text in the
      // places where punctuation differs: as a first key, as a member's value, first in an array,
      // after another text and after a number.
      const auto write = [&](auto& out) {
        out.begin_object();
        out.key(t);
        out.text(t);
        out.key("b");
        out.begin_array();
        out.text(t);
        out.text(t);
        out.unsigned_integer(7);
        out.text(t);
        out.end_array();
        out.end_object();
      };
      write(fast);
      write(plain);
      ASSERT_TRUE(fast.finish());
      auto expected = std::move(plain).finish();
      ASSERT_TRUE(expected);
      // The character is printed as its number, since a newline or 0x7f would be unreadable in a
      // failure message.
      EXPECT_EQ(std::move(buffer).take(), *expected) << length << " " << int(odd);
    }
  }
}

TEST(RecordForms, TheCounterRefusesToOverflowAndKeepsItsCount) {
  // Room for three more bytes. The opening brace takes one, and the key "unit" with its quotes and
  // colon needs seven where two are left.
  r::LengthCounter counter(std::numeric_limits<std::uint64_t>::max() - 3);
  auto written = r::write_compact(counter, Addition{"u", "a", {}, {}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Serialized length overflow");
  // "{" was counted; the failing write of the key (its quotes, name and colon
  // in one write) left the count as it was.
  EXPECT_EQ(counter.count(), std::numeric_limits<std::uint64_t>::max() - 2);
}

// Reading the same faulty input through the three readers.
struct Refusal {
  // The two readers get separate expectations because they often differ: the text reader adds a
  // line and column, and sometimes words the same fault differently.
  const char* input;
  const char* from_text;   // read_record_from_text
  const char* from_value;  // read_record_from_value of the parsed text
};

// Runs each faulty input through the text reader, then parses it strictly and gives the result to
// the value reader. Both must refuse in the exact words of the table; a mere failure is not
// enough.
template <class T>
void expect_refusals(std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.input);
    auto text = r::read_record_from_text<T>(c.input);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), c.from_text);
    auto parsed = json::read_strict_json_value(c.input);
    // Input the strict parser itself refuses, such as a repeated key, never becomes a value. There
    // is nothing for the value reader to refuse, so the loop goes on to the next case.
    if (!parsed) {
      EXPECT_STREQ(c.from_value, "");
      continue;
    }
    auto value = r::read_record_from_value<T>(*parsed);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.from_value);
  }
}

TEST(RecordForms, PositionalFormReadsAndRefusesByLength) {
  struct Case {
    const char* input;
    Addition want;
  };
  // Elements fill the members in declared order: unit, actor, note, tags. Only the first two must
  // be there; a null note reads the same as a missing one.
  const Case reads[] = {
      {R"(["u","a"])", {"u", "a", std::nullopt, {}}},
      {R"(["u","a",null])", {"u", "a", std::nullopt, {}}},
      {R"(["u","a","n",["t"]])", {"u", "a", "n", {"t"}}},
  };
  for (const Case& c : reads) {
    auto got = r::read_record_from_text<Addition>(c.input);
    ASSERT_TRUE(got) << c.input << ": " << got.error();
    EXPECT_EQ(*got, c.want);
    auto from_value = r::read_record_from_value<Addition>(*json::read_strict_json_value(c.input));
    ASSERT_TRUE(from_value);
    EXPECT_EQ(*from_value, c.want);
  }
  // Columns count from 1 and point to where the reader stopped. In the third case the text reader
  // has its four elements and meets the 5 at column 18, so it sees only trailing characters,
  // whereas the value reader knows the whole length and names 5. A null is accepted for note but
  // not for tags.
  const Refusal refusals[] = {
      {R"(["u"])", "invalid length 1, expected struct Addition with 4 elements at line 1 column 5",
       "invalid length 1, expected struct Addition with 4 elements"},
      {R"([])", "invalid length 0, expected struct Addition with 4 elements at line 1 column 2",
       "invalid length 0, expected struct Addition with 4 elements"},
      {R"(["u","a",null,[],5])", "trailing characters at line 1 column 18",
       "invalid length 5, expected fewer elements in array"},
      {R"("u")", "invalid type: string \"u\", expected struct Addition at line 1 column 3",
       "invalid type: string \"u\", expected struct Addition"},
      {R"(["u",1])", "invalid type: integer `1`, expected a string at line 1 column 6",
       "invalid type: integer `1`, expected a string"},
      {R"({"unit":"u","actor":"a","tags":null})",
       "invalid type: null, expected a sequence at line 1 column 35",
       "invalid type: null, expected a sequence"},
      {R"({"unit":"u","unit":"v","actor":"a"})", "duplicate field `unit` at line 1 column 18", ""},
  };
  expect_refusals<Addition>(refusals);
}

struct Words {
  // The default is the word the accepting test does not use, so a reader that left the member
  // untouched would fail there.
  Behaviour behaviour = Behaviour::FlagOnly;
  friend bool operator==(const Words&, const Words&) = default;
};
constexpr auto record_schema(r::For<Words>) {
  // Unknown members are passed over. The nesting test relies on this: it hides its deep arrays
  // under a member "x" that this schema does not have.
  return r::schema<Words>("struct Words", r::Unknown::Ignore,
                          r::required("behaviour", &Words::behaviour, kBehaviour));
}

TEST(RecordForms, WordsReadFromTextOrASingleNullMemberAndRefuseOtherShapes) {
  // A word may also come as an object whose one member bears its name and holds null. Both forms
  // give the same record, and writing always gives back the plain text form.
  for (const char* input : {R"({"behaviour":"risk_targeted"})", R"({"behaviour":{"risk_targeted":null}})"}) {
    auto got = r::read_record_from_text<Words>(input);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->behaviour, Behaviour::RiskTargeted);
    EXPECT_EQ(*r::to_compact_text(*got), R"({"behaviour":"risk_targeted"})");
  }
  // Words match exactly: neither capitals nor a hyphen for the underscore will do. For an empty
  // object or a number the text reader says only "expected value" where it stopped, while the
  // value reader describes the shape it found.
  const Refusal refusals[] = {
      {R"({"behaviour":"Flag_Only"})",
       "unknown variant `Flag_Only`, expected `flag_only` or `risk_targeted` at line 1 column 24",
       "unknown variant `Flag_Only`, expected `flag_only` or `risk_targeted`"},
      {R"({"behaviour":{"flag-only":null}})",
       "unknown variant `flag-only`, expected `flag_only` or `risk_targeted` at line 1 column 25",
       "unknown variant `flag-only`, expected `flag_only` or `risk_targeted`"},
      {R"({"behaviour":{"flag_only":1}})", "invalid type: integer `1`, expected unit at line 1 column 27",
       "invalid type: integer `1`, expected unit"},
      {R"({"behaviour":{}})", "expected value at line 1 column 15",
       "invalid value: map, expected map with a single key"},
      {R"({"behaviour":0})", "expected value at line 1 column 14",
       "invalid type: integer `0`, expected string or map"},
  };
  expect_refusals<Words>(refusals);

  // accepting_index() gives a codec that also takes a word's position, counted from 0, so 2 is the
  // third role and 3 is out of range. kRole itself is unchanged and still refuses the same number.
  constexpr auto indexed = kRole.accepting_index();
  EXPECT_EQ(*indexed.read(json::Value(std::uint64_t{2})), Role::Document);
  EXPECT_EQ(indexed.read(json::Value(std::uint64_t{3})).error(),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(kRole.read(json::Value(std::uint64_t{2})).error(),
            "invalid type: integer `2`, expected string or map");
}

TEST(RecordForms, UnionsReadEveryTaggingAndRefuseBadTags) {
  struct Case {
    const char* input;
    Reason want;
  };
  // In an object the tag may stand anywhere; here "actor" precedes it. In an array the tag must
  // come first, with the variant's members after it in declared order.
  const Case reads[] = {
      {R"({"actor":"a","reason_type":"manual_addition","reason":"r","addedAt":"t"})", Manual{"a", "r", "t"}},
      {R"(["manual_addition","a","r","t"])", Manual{"a", "r", "t"}},
      {R"(["risk",5])", Risk{5}},
  };
  for (const Case& c : reads) {
    auto v = json::read_strict_json_value(c.input);
    ASSERT_TRUE(v);
    auto got = kReason.read(*v);
    ASSERT_TRUE(got) << c.input << ": " << got.error();
    EXPECT_EQ(*got, c.want);
  }
  struct Bad {
    const char* input;
    const char* error;
  };
  // The lengths reported leave out the tag: ["risk",5,6] has three elements but is refused for
  // length 2, since only what follows the tag belongs to the variant.
  const Bad bad[] = {
      {R"([])", "missing field `reason_type`"},
      {R"(["manual_addition","a"])",
       "invalid length 1, expected struct variant Reason::Manual with 3 elements"},
      {R"(["risk",5,6])", "invalid length 2, expected 1 element in sequence"},
      {R"({"reason_type":"other"})", "unknown variant `other`, expected `manual_addition` or `risk`"},
      {R"({"reason_type":1})", "invalid type: integer `1`, expected variant identifier"},
  };
  for (const Bad& b : bad) {
    auto v = json::read_strict_json_value(b.input);
    ASSERT_TRUE(v);
    // Must stay alive across the read below. Values parsed from text can otherwise give refusals
    // that end in a line and column, as "[1]" does in the shared-list test, and this table expects
    // the bare words.
    ledvik::records::detail::ReadingScope plain(r::Reading::Plain);
    auto read = kReason.read(*v);
    ASSERT_FALSE(read) << b.input;
    EXPECT_EQ(read.error(), b.error);
  }
  // Index 1 stands for the second variant, risk, and the 7 after it becomes its points.
  EXPECT_EQ(*kReason.accepting_index().read(*json::read_strict_json_value(R"([1,7])")), Reason(Risk{7}));

  // A variant carrying a value, and a unit variant by name or as a null member.
  EXPECT_EQ(*kField.read(json::Value("description")), Field(Description{}));
  EXPECT_EQ(*kField.read(*json::read_strict_json_value(R"({"description":null})")), Field(Description{}));
  EXPECT_EQ(*kField.read(*json::read_strict_json_value(R"({"custom_risk":"c"})")), Field(std::string("c")));
  // This variant carries a value, so its bare name is not enough; only a variant without one can
  // be written as plain text.
  EXPECT_FALSE(kField.read(json::Value("custom_risk")));
  EXPECT_EQ(kField.read(json::Value(std::uint64_t{0})).error(),
            "invalid type: integer `0`, expected enum Field");
  EXPECT_EQ(*kField.accepting_index().read(json::Value(std::uint64_t{0})), Field(Description{}));
}

// A union whose variant holds a positional record and a word, and a variant
// without members.
struct Bundle {
  // A positional record inside a variant: its surplus elements are what the refusal test below
  // counts.
  Addition addition;
  Behaviour behaviour = Behaviour::FlagOnly;
  friend bool operator==(const Bundle&, const Bundle&) = default;
};
constexpr auto record_schema(r::For<Bundle>) {
  // Positional, so the variant can also be read from an array, where the addition and then the
  // word follow the tag.
  return r::positional_schema<Bundle>("struct variant Packed::Bundle", r::Unknown::Ignore,
                                      r::required("addition", &Bundle::addition, r::record<Addition>),
                                      r::required("behaviour", &Bundle::behaviour, kBehaviour));
}
struct Nothing {
  // With no members this is always true, so comparing two Packed values that hold Nothing only
  // checks which variant was chosen.
  friend bool operator==(const Nothing&, const Nothing&) = default;
};
constexpr auto record_schema(r::For<Nothing>) {
  return r::schema<Nothing>("struct variant Packed::Nothing", r::Unknown::Ignore);
}
using Packed = std::variant<Bundle, Nothing>;
// The tag is the member "t". Passing over applies to the variant without members: what stands
// beside its tag is dropped on reading and does not come back on writing.
constexpr auto kPacked = r::internally_tagged<Packed>("internally tagged enum Packed", "t",
                                                      r::struct_variant<Bundle>("bundle"),
                                                      r::struct_variant<Nothing>("nothing"))
                                .memberless_passing_over();

TEST(RecordForms, MembersSetAsideBesideATagAreToldTheirSurplusInSequence) {
  struct Case {
    const char* input;
    const char* from_text;
    const char* from_value;
  };
  // Inside the union the text reader uses the value reader's words and adds a position. For
  // surplus elements that position is the closing bracket, column 44 in the first case, because
  // all five elements have been counted by then. Compare the same faults outside the union further
  // down.
  const Case cases[] = {
      {R"({"t":"bundle","addition":["u","a",null,[],5],"behaviour":"flag_only"})",
       "invalid length 5, expected 4 elements in sequence at line 1 column 44",
       "invalid length 5, expected 4 elements in sequence"},
      {R"(["bundle",["u","a",null,[],5],"flag_only"])",
       "invalid length 5, expected 4 elements in sequence at line 1 column 29",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"t":"bundle","addition":["u","a"],"behaviour":0})",
       "invalid type: integer `0`, expected string or map at line 1 column 48",
       "invalid type: integer `0`, expected string or map"},
      {R"({"t":"bundle","addition":["u","a"],"behaviour":{}})",
       "invalid value: map, expected map with a single key at line 1 column 49",
       "invalid value: map, expected map with a single key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto text = r::read_from_text(kPacked, c.input);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), c.from_text);
    auto value = r::read_from_value(kPacked, *json::read_strict_json_value(c.input));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.from_value);
  }
  // Outside the union the same faults keep the text reader's own words.
  EXPECT_EQ(r::read_record_from_text<Words>(R"({"behaviour":0})").error(),
            "expected value at line 1 column 14");
  EXPECT_EQ(r::read_record_from_text<Addition>(R"(["u","a",null,[],5])").error(),
            "trailing characters at line 1 column 18");

  // A variant without members passes over what stands beside its tag.
  for (const char* input : {R"({"t":"nothing","addition":7})", R"(["nothing",1,[2]])", R"(["nothing"])"}) {
    auto got = r::read_from_text(kPacked, input);
    ASSERT_TRUE(got) << input << ": " << got.error();
    EXPECT_EQ(*got, Packed(Nothing{}));
    // The extra members and elements were not kept: only the tag is written back.
    EXPECT_EQ(*r::codec_to_text(kPacked, *got, json::TextStyle::Compact), R"({"t":"nothing"})");
  }
}

TEST(RecordForms, ACodecsValueStandsAloneInEveryForm) {
  // A list codec used directly, with no record around it, so the text is an array at the top
  // level.
  constexpr auto kAdditions = r::list(r::record<Addition>);
  const std::vector<Addition> additions = {{"u", "a", std::nullopt, {}}, {"v", "b", "n", {"x"}}};
  const char* compact = R"([{"unit":"u","actor":"a"},{"unit":"v","actor":"b","note":"n","tags":["x"]}])";
  EXPECT_EQ(*r::codec_to_text(kAdditions, additions, json::TextStyle::Compact), compact);
  r::LengthCounter counter;
  ASSERT_TRUE(r::write_compact(counter, kAdditions, additions));
  EXPECT_EQ(counter.count(), std::string_view(compact).size());
  auto pretty = r::codec_to_text(kAdditions, additions, json::TextStyle::Pretty);
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*r::read_from_text(kAdditions, *pretty), additions);
  EXPECT_EQ(*r::read_from_value(kAdditions, kAdditions.to_value(additions)), additions);
  // The position is that of the inner array's closing bracket, column 6, where the second element
  // was still missing.
  EXPECT_EQ(r::read_from_text(kAdditions, R"([["u"]])").error(),
            "invalid length 1, expected struct Addition with 4 elements at line 1 column 6");
}

TEST(RecordForms, ScalarFormsReadTheirTextsAndRefuseOthers) {
  struct Case {
    json::Value input;
    const char* want;  // written back, or the refusal
    bool ok;
  };
  // Trailing zeros are kept, so "150E-2" becomes 1.50 and not 1.5. An exponent is always written
  // out: 1.5e3 gives 1500 and the double 1e21 gives all 22 digits. Numbers are accepted as well as
  // texts, but a boolean is not.
  const Case decimals[] = {
      {json::Value("1500.50"), "1500.50", true},   {json::Value("1.5e3"), "1500", true},
      {json::Value("150E-2"), "1.50", true},       {json::Value(std::uint64_t{7}), "7", true},
      {json::Value(std::int64_t{-7}), "-7", true}, {json::Value(1.25), "1.25", true},
      {json::Value(1e21), "1000000000000000000000", true},
      {json::Value("1,5"), "invalid value: string \"1,5\", expected a Decimal type representing a fixed-point number", false},
      {json::Value(true), "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number", false},
  };
  for (const Case& c : decimals) {
    auto d = r::decimal.read(c.input);
    ASSERT_EQ(bool(d), c.ok) << c.want;
    EXPECT_EQ(d ? d->to_text() : d.error(), c.want);
  }
  // Everything accepted is written in UTC with a capital T and Z. A space or small t between date
  // and time, "utc" as the zone and a trailing space are all tolerated. An offset of -00:30 adds
  // half an hour, which carries 23:59:59 on the leap day into 1 March.
  const Case instants[] = {
      {json::Value("2024-03-01T10:00:00+02:00"), "2024-03-01T08:00:00Z", true},
      {json::Value("2024-03-01 08:00:00Z"), "2024-03-01T08:00:00Z", true},
      {json::Value("2024-03-01t08:00:00utc"), "2024-03-01T08:00:00Z", true},
      {json::Value("2024-03-01T08:00:00.000000001Z "), "2024-03-01T08:00:00.000000001Z", true},
      {json::Value("2024-03-01T08:00:00.000001Z"), "2024-03-01T08:00:00.000001Z", true},
      {json::Value("2024-02-29T23:59:59-00:30"), "2024-03-01T00:29:59Z", true},
      {json::Value("2024-03-01"), "invalid value: string \"2024-03-01\", expected an RFC 3339 date and time", false},
      {json::Value("2023-02-29T00:00:00Z"), "invalid value: string \"2023-02-29T00:00:00Z\", expected an RFC 3339 date and time", false},
      {json::Value("2024-03-01T08:00:00+24:00"), "invalid value: string \"2024-03-01T08:00:00+24:00\", expected an RFC 3339 date and time", false},
  };
  for (const Case& c : instants) {
    auto t = r::instant.read(c.input);
    ASSERT_EQ(bool(t), c.ok) << c.want;
    EXPECT_EQ(t ? r::format_rfc3339(*t) : t.error(), c.want);
  }
  // The same instants with a written offset: seconds always, a fraction of
  // 3, 6 or 9 digits only when not zero, UTC as +00:00.
  struct Offset {
    const char* utc;
    // Minutes east of UTC, negative to the west: 345 is +05:45.
    int minutes;
    const char* want;
  };
  // The offset can move the date: 00:10 on 1 March less 30 minutes is 23:40 on 29 February, and
  // 20:00 on 31 December plus 5:45 falls in the next year.
  const Offset offsets[] = {
      {"2025-03-01T12:05:09.123Z", 120, "2025-03-01T14:05:09.123+02:00"},
      {"2025-03-02T08:00:00Z", 0, "2025-03-02T08:00:00+00:00"},
      {"2024-03-01T00:10:00.000001Z", -30, "2024-02-29T23:40:00.000001-00:30"},
      {"2024-12-31T20:00:00.000000001Z", 345, "2025-01-01T01:45:00.000000001+05:45"},
  };
  for (const Offset& o : offsets) {
    SCOPED_TRACE(o.want);
    const auto t = r::parse_rfc3339(o.utc);
    ASSERT_TRUE(t);
    const std::string text = r::format_rfc3339_with_offset(*t, o.minutes);
    EXPECT_EQ(text, o.want);
    // The written offset changes only the look of the text; parsed again, it must give the same
    // instant.
    EXPECT_EQ(r::parse_rfc3339(text), t);
  }
  EXPECT_EQ(r::instant.expecting("an RFC 3339 formatted date and time string").read(json::Value(5)).error(),
            "invalid type: integer `5`, expected an RFC 3339 formatted date and time string");
  // The refusal tells which check failed. Month 13 or day 0 can never occur and is out of range,
  // while 31 April passes that check and fails only against the calendar. In "2024-3-01" the
  // hyphen stands where the month's second digit belongs, hence invalid characters.
  const Case dates[] = {
      {json::Value("2024-02-29"), "2024-02-29", true},
      {json::Value("0001-01-01"), "0001-01-01", true},
      {json::Value(std::uint64_t{20240229}), "invalid type: integer `20240229`, expected a formatted date string", false},
      {json::Value("2023-02-29"), "no possible date and time matching input", false},
      {json::Value("2024-04-31"), "no possible date and time matching input", false},
      {json::Value("2024-13-01"), "input is out of range", false},
      {json::Value("2024-03-00"), "input is out of range", false},
      {json::Value("2024-3-01"), "input contains invalid characters", false},
      {json::Value("2024/03/01"), "input contains invalid characters", false},
      {json::Value("2024-03"), "premature end of input", false},
      {json::Value("2024-03-01T00:00"), "trailing input", false},
      {json::Value(""), "premature end of input", false},
  };
  for (const Case& c : dates) {
    auto d = r::calendar_date.read(c.input);
    ASSERT_EQ(bool(d), c.ok) << c.want;
    EXPECT_EQ(d ? d->to_iso() : d.error(), c.want);
  }
  EXPECT_EQ(r::calendar_date.to_value(*ledvik::Date::from_ymd(2025, 2, 28)), json::Value("2025-02-28"));
  EXPECT_EQ(*r::character.read(json::Value(",")), U',');
  EXPECT_EQ(r::character.read(json::Value("ab")).error(), "invalid value: string \"ab\", expected a character");
  EXPECT_EQ(r::character.read(json::Value("")).error(), "invalid value: string \"\", expected a character");
  // A repeated element in a set is merged without complaint, unlike a repeated key in a map.
  EXPECT_EQ(*r::set(r::text).read(*json::read_strict_json_value(R"(["b","a","b"])")),
            (std::set<std::string>{"a", "b"}));
}

TEST(RecordForms, RepeatedMapKeysAndDeepNestingAreRefusedFromText) {
  struct Counts {
    std::map<std::string, std::uint64_t> counts;
  };
  EXPECT_EQ(r::read_record_from_text<Everything>(R"({"counts":{"a":1,"a":2}})").error(),
            "duplicate field `a` at line 1 column 20");
  // 126 arrays inside one object make 127 levels, which is still accepted. The text is then read
  // to its end, so the missing member is reported at the closing brace: 5 + 252 + 1 = column 258.
  std::string deep127(126, '[');
  deep127 = R"({"x":)" + deep127 + std::string(126, ']') + "}";
  EXPECT_EQ(r::read_record_from_text<Words>(deep127).error(), "missing field `behaviour` at line 1 column 258");
  // One level more is refused at the bracket that opens it, column 5 + 127 = 132. The arrays
  // belong to an unknown member, so the limit also holds for what is passed over.
  std::string deep128 = R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(r::read_record_from_text<Words>(deep128).error(), "recursion limit exceeded at line 1 column 132");
  // With the higher limit the same text is read through, and the missing member is again what is
  // reported.
  EXPECT_EQ(r::read_record_from_text<Words>(deep128, {json::kPopulationNestingLimit}).error(),
            "missing field `behaviour` at line 1 column 260");
}

TEST(RecordForms, AnyCodecReadsFromTextAndValuesAndWritesIntoEverySink) {
  // A union at the top, not inside a record: the same words as a member's.
  struct Case {
    std::string text;
    std::string from_text;   // what the text reader gives (written back, or its refusal)
    std::string from_value;  // the same for the value reader
  };
  // In the last case two members are wrong and the readers name different ones. The text reader
  // stops at the first in the text, the 2 at column 43; the value reader comes to "actor" first
  // and names its 1.
  const std::vector<Case> cases = {
      {R"({"actor":"ana","reason_type":"manual_addition","reason":"r","addedAt":"d"})",
       R"({"reason_type":"manual_addition","actor":"ana","reason":"r","addedAt":"d"})",
       R"({"reason_type":"manual_addition","actor":"ana","reason":"r","addedAt":"d"})"},
      {R"({"reason_type":"risk","reason_type":"risk"})", "duplicate field `reason_type` at line 1 column 35",
       "Duplicate JSON object key is not supported at line 1 column 35"},
      {R"({"reason_type":"manual_addition","reason":2,"actor":1})",
       "invalid type: integer `2`, expected a string at line 1 column 43",
       "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) {
    auto from_text = r::read_from_text(kReason, c.text);
    auto text_back = from_text ? *r::to_compact_text_with(kReason, *from_text) : from_text.error();
    EXPECT_EQ(text_back, c.from_text) << c.text;
    auto parsed = json::read_strict_json_value(c.text);
    // When the strict parser refuses, its own message is what gets compared, as in the
    // repeated-tag case.
    std::string value_back = parsed ? std::string() : parsed.error();
    if (parsed) {
      auto from_value = r::read_from_value(kReason, *parsed);
      value_back = from_value ? *r::to_compact_text_with(kReason, *from_value) : from_value.error();
    }
    EXPECT_EQ(value_back, c.from_value) << c.text;
  }
  const Reason reason = Manual{"ana", "r", "d"};
  // Counting starts at 10 and goes on from there, so one counter can add up several writes.
  r::LengthCounter counter(10);
  ASSERT_TRUE(r::write_compact_with(counter, kReason, reason));
  EXPECT_EQ(counter.count(), 10 + std::string_view(cases[0].from_text).size());
}

TEST(RecordForms, ASharedListIsHeldOnceByEveryCopyAndReadFresh) {
  const auto codec = r::shared_list(r::text);
  r::SharedList<std::string> list(std::vector<std::string>{"a", "b"});
  const r::SharedList<std::string> copy = list;
  // Copying a shared list copies no elements: both give the same vector at the same address.
  EXPECT_TRUE(copy.shares_with(list));
  EXPECT_EQ(&copy.get(), &list.get());
  auto read = codec.read(*json::read_strict_json_value(R"(["a","b"])"));
  ASSERT_TRUE(read);
  // Reading makes a list of its own even when the contents match, so equality compares elements
  // while shares_with asks about storage.
  EXPECT_FALSE(read->shares_with(list));
  EXPECT_EQ(*read, list);
  // A default list can be asked for its elements at once and gives an empty vector.
  EXPECT_EQ(r::SharedList<std::string>().get().size(), 0u);
  EXPECT_EQ(codec.read(json::Value("a")).error(), "invalid type: string \"a\", expected a sequence");
  EXPECT_EQ(codec.read(*json::read_strict_json_value("[1]")).error(),
            "invalid type: integer `1`, expected a string at line 1 column 2");
  r::TextBuffer buffer;
  ASSERT_TRUE(r::write_compact_with(buffer, codec, list));
  EXPECT_EQ(buffer.bytes(), R"(["a","b"])");
  EXPECT_EQ(json::to_compact_text(codec.to_value(list)).value_or(""), R"(["a","b"])");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
