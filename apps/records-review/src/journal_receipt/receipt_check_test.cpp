// The receipt check against the journal picker's own receipts (the files in
// fixtures/, written by fixture-writer/ from that page's report readers),
// each changed in one place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "journal_receipt/receipt_check.hpp"
#include "journal_receipt/value_rules.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using json::Array;
using json::Object;
using json::Value;

// Aborts on a value of another kind, so a fixture of unexpected shape stops the run instead of
// leading to a null dereference. The reference points into the value passed in, so writing through
// it edits that receipt in place.
Object& obj(Value& v) {
  Object* o = v.as_object();
  if (o == nullptr) std::abort();
  return *o;
}
Array& arr(Value& v) {
  Array* a = v.as_array();
  if (a == nullptr) std::abort();
  return *a;
}
// Returns a copy, so the text stays usable after the value it came from is changed.
std::string txt(const Value& v) {
  const std::string* t = v.as_text();
  if (t == nullptr) std::abort();
  return *t;
}
// What one test case may change: the envelope's report format and the receipt itself. The other
// two arguments of the check are given to check() below.
struct Sample {
  std::optional<std::string> format;
  Value evidence;
};

// Reads the file anew on each call, so a change made by one case cannot reach the next.
Sample fixture(const std::string& name) {
  const auto path = std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/records-review/src/journal_receipt/fixtures" /
                    (name + ".json");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::read_strict_json_value(text.str());
  EXPECT_TRUE(value.has_value()) << path;
  // EXPECT_TRUE only records the failure and carries on, and ASSERT_TRUE cannot be used in a
  // function that returns a value, so the abort keeps the failed result from being dereferenced.
  if (!value) std::abort();
  Object& envelope = obj(*value);
  return {txt(envelope.at("format")), envelope.at("importEvidence")};
}

Value& rows(Value& evidence) { return obj(evidence).at("rowDispositions"); }
// Takes the row number as the receipt writes it, from 1. This relies on row n standing at index n
// - 1, which holds for the fixtures because the row map has to run from 1 without gaps.
Value& row(Value& evidence, std::size_t number) { return arr(rows(evidence)).at(number - 1); }

// The defaults are those a version 2 receipt passes with, so a case that changes only the receipt
// or the format fails for that change alone.
ReceiptCheck check(const Sample& s, bool version_2_envelope = true, bool line_evidence = true) {
  return check_receipt_evidence(version_2_envelope, s.format, s.evidence, line_evidence);
}

// Compares the message as well as the code, so that some other failure carrying the same code is
// not taken for the receipt mismatch.
bool refused(const ReceiptCheck& result) {
  return !result.has_value() && result.error().code == "SAMPLE_JSON_READ_FAILED" &&
         result.error().message == sample_evidence_mismatch().message;
}
// Together with refused() and nothing() this tells the outcomes apart: an error, a result holding
// a checked receipt, and a result holding none.
bool checked(const ReceiptCheck& result) { return result.has_value() && result->has_value(); }
bool nothing(const ReceiptCheck& result) { return result.has_value() && !result->has_value(); }

using Change = std::function<void(Sample&)>;
// One change to a named fixture. A case that passes must yield a checked receipt; a result of
// nothing fails the test in either direction.
struct Case {
  const char* what;
  const char* fixture;
  Change change;
  bool passes;
};

// Loads the fixture, applies the change and checks with the default envelope. The text in `what`
// is printed on failure, as the line number would be the same for each case.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Sample s = fixture(c.fixture);
    c.change(s);
    const ReceiptCheck result = check(s);
    if (c.passes) EXPECT_TRUE(checked(result)) << c.what;
    else EXPECT_TRUE(refused(result)) << c.what;
  }
}

// Writes a journal identity as JSON array text: the parts B and R1 give ["B","R1"]. A comma goes
// in once the key is longer than the opening bracket. Nothing is escaped, so the parts must be
// free of quotes and backslashes.
Value text_key(std::initializer_list<const char*> parts) {
  std::string key = "[";
  for (const char* p : parts) key += std::string(key.size() > 1 ? "," : "") + "\"" + p + "\"";
  return Value(key + "]");
}

// ---------------------------------------------------------------- the gate

Value v1_receipt() {
  // The smallest receipt the version 1 tests start from; it is accepted as it stands. It has
  // neither a grammar nor row dispositions, since a version 1 receipt with either key is refused.
  return Value(Object{{"version", Value(1)},
                      {"sourceFingerprint", Value(std::string(64, 'a'))},
                      {"grouping", Value("reference")},
                      {"headerRow", Value(2)},
                      {"selectedColumns", Value(Array{Value(1), Value(2)})},
                      {"scopeConfirmed", Value(true)}});
}

TEST(ReceiptGate, DecidesByEnvelopeFormatAndVersion) {
  const std::optional<std::string> f2 = "format2", f5 = "format5", none;
  const Value v2 = fixture("paired").evidence;
  Value v1_with_grammar = v1_receipt();
  // The key being there is enough for a refusal, even with a null value.
  obj(v1_with_grammar)["grammar"] = Value(nullptr);
  Value v1_with_rows = v1_receipt();
  obj(v1_with_rows)["rowDispositions"] = Value(Array{});
  const auto with_version_1_grouping = [](const char* grouping) {
    Value receipt = v1_receipt();
    // The grouping is matched by exact case, so "Reference" is not "reference".
    obj(receipt)["grouping"] = Value(grouping);
    return receipt;
  };
  const auto with_version = [](Value v) {
    Value receipt = v1_receipt();
    obj(receipt)["version"] = std::move(v);
    return receipt;
  };
  // One call with its four arguments and the outcome it should have.
  struct Gate {
    const char* what;
    bool envelope_2;
    std::optional<std::string> format;
    std::optional<Value> evidence;
    bool line_evidence;
    int outcome;  // 0 nothing, 1 checked, 2 refused
  };
  // With no receipt, nothing is returned only if the envelope is of version 1, the format is not
  // format5 and no line carries new-style evidence; the three refusals that follow each break one
  // of these. A version 1 receipt is accepted in either envelope but not beside line evidence, and
  // a version 2 receipt needs a version 2 envelope.
  const std::vector<Gate> gates{
      {"no receipt, v1 envelope, format2", false, f2, std::nullopt, false, 0},
      {"no receipt, v1 envelope, no format", false, none, std::nullopt, false, 0},
      {"no receipt, v2 envelope", true, f2, std::nullopt, false, 2},
      {"no receipt, format5", false, f5, std::nullopt, false, 2},
      {"no receipt, line evidence", false, none, std::nullopt, true, 2},
      {"v1 receipt in a v2 envelope", true, f2, v1_receipt(), false, 0},
      {"v1 receipt in a v1 envelope", false, none, v1_receipt(), false, 0},
      {"a failing v1 receipt in a v2 envelope", true, f2, with_version_1_grouping("Reference"), false, 2},
      {"v1 receipt with a null grammar", true, f2, v1_with_grammar, false, 2},
      {"v1 receipt with row dispositions", true, f2, v1_with_rows, false, 2},
      {"v1 receipt with line evidence", true, f2, v1_receipt(), true, 2},
      {"version as text", true, f2, with_version(Value("1")), false, 2},
      {"version 1.0", true, f2, with_version(Value(1.0)), false, 2},
      {"version -1", true, f2, with_version(Value(-1)), false, 2},
      {"version 3", true, f2, with_version(Value(3)), false, 2},
      {"receipt as an array", true, f2, Value(Array{Value(1)}), false, 2},
      {"v2 receipt, v2 envelope", true, f2, v2, true, 1},
      {"v2 receipt, v1 envelope", false, f2, v2, true, 2},
      {"v2 receipt, v1 envelope, no line evidence", false, f2, v2, false, 2},
  };
  for (const Gate& g : gates) {
    const ReceiptCheck result = check_receipt_evidence(g.envelope_2, g.format, g.evidence, g.line_evidence);
    const bool as_expected = g.outcome == 0 ? nothing(result) : g.outcome == 1 ? checked(result) : refused(result);
    EXPECT_TRUE(as_expected) << g.what;
  }
  // A version written as a fractional number is refused even where it equals a whole one: 2.0
  // here, 1.0 in the table above.
  Value v2_as_2_0 = v2;
  obj(v2_as_2_0)["version"] = Value(2.0);
  EXPECT_TRUE(refused(check_receipt_evidence(true, f2, v2_as_2_0, true)));
}

TEST(ReceiptVersion1, ChecksItsFewKeys) {
  // Each call changes a fresh receipt and checks it in a version 1 envelope with no format and no
  // line evidence, so that only the receipt's own keys decide.
  const auto v1 = [](const std::function<void(Object&)>& change) {
    Value receipt = v1_receipt();
    change(obj(receipt));
    return check_receipt_evidence(false, std::nullopt, receipt, false);
  };
  EXPECT_TRUE(nothing(v1([](Object&) {})));
  // Grouping by journalId does without a confirmed scope: the flag may be false, or absent as in
  // the next case. With the grouping "reference" a missing flag or one written as text is refused.
  EXPECT_TRUE(nothing(v1([](Object& o) {
    o["grouping"] = Value("journalId");
    o["scopeConfirmed"] = Value(false);
  })));
  EXPECT_TRUE(nothing(v1([](Object& o) {
    o["grouping"] = Value("journalId");
    o.erase("scopeConfirmed");
  })));
  EXPECT_TRUE(refused(v1([](Object& o) { o.erase("scopeConfirmed"); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["scopeConfirmed"] = Value("true"); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["grouping"] = Value("Reference"); })));
  // The fingerprint is 64 hexadecimal digits in either case. Lengths of 63 and 65 fail, and so
  // does a text of the right length that ends in g.
  EXPECT_TRUE(nothing(v1([](Object& o) { o["sourceFingerprint"] = Value(std::string(64, 'F')); })));
  EXPECT_TRUE(nothing(v1([](Object& o) { o["sourceFingerprint"] = Value(std::string(64, '9')); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["sourceFingerprint"] = Value(std::string(63, 'A')); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["sourceFingerprint"] = Value(std::string(65, 'A')); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["sourceFingerprint"] = Value(std::string(63, 'a') + "g"); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["headerRow"] = Value(0); })));
  EXPECT_TRUE(refused(v1([](Object& o) { o["selectedColumns"] = Value(Array{}); })));
  // Columns count from 1, so 0 is refused and an empty selection is too.
  EXPECT_TRUE(refused(v1([](Object& o) { o["selectedColumns"] = Value(Array{Value(0)}); })));
  // Version 1 sets no upper limit of 256 on a column, unlike version 2, where column 257 is
  // refused.
  EXPECT_TRUE(nothing(v1([](Object& o) { o["selectedColumns"] = Value(Array{Value(9999)}); })));
}

// ---------------------------------------------------------------- version 2

TEST(ReceiptVersion2, ThePagesOwnReceiptsPass) {
  for (const char* name : {"paired", "flat", "batch"}) {
    const ReceiptCheck result = check(fixture(name));
    // Stops the test here on a failure, because the lines below dereference the optional without
    // looking.
    ASSERT_TRUE(checked(result)) << name;
  }
  // Copies the checked receipt out, since the result it sits in is a temporary that ends with this
  // statement.
  const CheckedReceipt paired = *check(fixture("paired")).value();
  EXPECT_EQ(paired.grammar, ReceiptGrammar::PairedReferenceListing);
  // Row 7 is the continuation of posting row 6 and so does not appear among the posting rows of
  // R1.
  EXPECT_EQ(paired.posting_rows_by_journal.at("R1"), (RowSet{6, 8}));
  EXPECT_EQ(paired.posting_rows_by_journal.at("R2"), (RowSet{11}));
  // Role names are kept as the receipt writes them, here with a space inside.
  EXPECT_TRUE(paired.role_names.contains("posted by"));
  EXPECT_TRUE(paired.entries_by_journal.empty());

  const CheckedReceipt batch = *check(fixture("batch")).value();
  EXPECT_EQ(batch.grammar, ReceiptGrammar::HierarchicalBatchListing);
  ASSERT_EQ(batch.entries_by_journal.size(), 4U);
  // An entry that is not eligible still has its place in the map, marked as such, so a look-up can
  // tell it from an identity the receipt does not know.
  EXPECT_FALSE(batch.entries_by_journal.at(R"(["1","2"])").eligible);
  EXPECT_TRUE(batch.entries_by_journal.at(R"(["1","1"])").eligible);

  const CheckedReceipt flat = *check(fixture("flat")).value();
  EXPECT_EQ(flat.grammar, ReceiptGrammar::FlatDocumentRegister);
  // The blank Source Code is part of the identity, as an empty second element.
  EXPECT_EQ(flat.posting_rows_by_journal.at(R"(["D2",""])"), (RowSet{8}));
}

TEST(ReceiptVersion2, ReportFormatMustMatchTheGrammar) {
  Sample s = fixture("paired");
  s.format = "format5";
  EXPECT_TRUE(refused(check(s)));
  // An envelope without a report format is not held against the grammar; only a format that is
  // named and belongs to another grammar is refused.
  s.format = std::nullopt;
  EXPECT_TRUE(checked(check(s)));
  s = fixture("batch");
  s.format = "format2";
  EXPECT_TRUE(refused(check(s)));
}

// Both ends are included, so 1 and 3 give 1, 2, 3.
Array numbers(std::uint64_t from, std::uint64_t to) {
  Array a;
  for (std::uint64_t n = from; n <= to; ++n) a.emplace_back(n);
  return a;
}

// A flat register whose n selected columns each carry a role: the page's
// roles on the first eight, further columns named by number.
void select_columns(Sample& s, std::uint64_t n) {
  Object& e = obj(s.evidence);
  e["selectedColumns"] = Value(numbers(1, n));
  Array& roles = arr(e.at("selectedColumnRoles"));
  // Starts after the roles already there, so for 256 columns it adds columns 9 to 256. The number
  // in the name keeps the roles distinct, as a role given twice would be refused for that reason
  // instead.
  for (std::uint64_t c = roles.size() + 1; c <= n; ++c) {
    roles.emplace_back(Object{{"role", Value("extra " + std::to_string(c))}, {"column", Value(c)}});
  }
}

// Replaces the key's value or adds the key if the receipt does not have it.
void set(Sample& s, const char* key, Value v) { obj(s.evidence)[key] = std::move(v); }

TEST(ReceiptVersion2, HeadingsColumnsAndRoles) {
  // Each selected column needs a role and each role a selected column. The limit of 256 holds both
  // for how many columns are selected and for the column number itself. Only the paired listing
  // lets two roles share a column.
  run_cases({
      {"grouping blank", "flat", [](Sample& s) { set(s, "grouping", Value(" ")); }, false},
      {"scope not confirmed", "flat", [](Sample& s) { set(s, "scopeConfirmed", Value(false)); }, false},
      {"headerRows [4, 4] in a paired listing", "paired",
       [](Sample& s) { set(s, "headerRows", Value(Array{Value(2), Value(4), Value(4)})); }, false},
      {"headerRows not starting at headerRow", "paired",
       [](Sample& s) { set(s, "headerRows", Value(Array{Value(3), Value(4)})); }, false},
      {"256 selected columns", "flat", [](Sample& s) { select_columns(s, 256); }, true},
      {"257 selected columns", "flat", [](Sample& s) { select_columns(s, 257); }, false},
      {"a column 0", "flat", [](Sample& s) { arr(obj(s.evidence).at("selectedColumns")).emplace_back(0); }, false},
      {"a column 257", "flat",
       [](Sample& s) {
         // Column 257 is also given a role, so that the refusal comes from its number and not from
         // a selected column without a role.
         arr(obj(s.evidence).at("selectedColumns")).emplace_back(257);
         arr(obj(s.evidence).at("selectedColumnRoles"))
             .emplace_back(Object{{"role", Value("far")}, {"column", Value(257)}});
       },
       false},
      {"columns [3, 3]", "flat", [](Sample& s) { arr(obj(s.evidence).at("selectedColumns")).emplace_back(3); },
       false},
      {"no roles", "flat", [](Sample& s) { set(s, "selectedColumnRoles", Value(Array{})); }, false},
      {"a blank role", "flat",
       [](Sample& s) { obj(arr(obj(s.evidence).at("selectedColumnRoles")).at(7))["role"] = Value("   "); }, false},
      {"a role given twice on two columns", "flat",
       [](Sample& s) { obj(arr(obj(s.evidence).at("selectedColumnRoles")).at(7))["role"] = Value("postingDate"); },
       false},
      {"a role on an unselected column", "flat",
       [](Sample& s) { obj(arr(obj(s.evidence).at("selectedColumnRoles")).at(7))["column"] = Value(9); }, false},
      {"a selected column without a role", "flat",
       [](Sample& s) { arr(obj(s.evidence).at("selectedColumns")).emplace_back(9); }, false},
      {"reference and batchId on one column (paired)", "paired", [](Sample&) {}, true},
      {"two roles on one column (flat)", "flat",
       [](Sample& s) {
         arr(obj(s.evidence).at("selectedColumnRoles"))
             .emplace_back(Object{{"role", Value("entity")}, {"column", Value(8)}});
       },
       false},
      {"two roles on one column (batch)", "batch",
       [](Sample& s) {
         arr(obj(s.evidence).at("selectedColumnRoles"))
             .emplace_back(Object{{"role", Value("postingDate")}, {"column", Value(5)}});
       },
       false},
  });
  // headerRow 250,001 is beyond the limit; 250,000 passes the limit and is
  // then held to the row map like any heading.
  Sample far = fixture("flat");
  Array& map = arr(rows(far.evidence));
  // The row map must reach row 250,000 without gaps before a heading can stand there, so blank
  // rows fill it up.
  for (std::uint64_t r = map.size() + 1; r <= 250000; ++r) {
    map.emplace_back(Object{{"row", Value(r)}, {"disposition", Value("blank")}});
  }
  // A heading above headerRow is refused. With headerRow moved to the last row, rows 2 and 7 must
  // therefore not be left as headings.
  obj(map.at(1))["disposition"] = Value("blank");
  obj(map.at(6))["disposition"] = Value("blank");
  // The row that headerRow names has to be marked as a heading in the row map.
  obj(map.back())["disposition"] = Value("heading");
  set(far, "headerRow", Value(250000));
  set(far, "headerRows", Value(Array{Value(250000)}));
  EXPECT_TRUE(checked(check(far)));
  set(far, "headerRow", Value(250001));
  set(far, "headerRows", Value(Array{Value(250001)}));
  EXPECT_TRUE(refused(check(far)));
  // The headings go back to the values accepted above, so the one added row is what turns the
  // result into a refusal.
  map.emplace_back(Object{{"row", Value(250001)}, {"disposition", Value("blank")}});
  set(far, "headerRow", Value(250000));
  set(far, "headerRows", Value(Array{Value(250000)}));
  EXPECT_TRUE(refused(check(far)));  // 250,001 rows
}

TEST(ReceiptVersion2, RowMap) {
  // Row numbers must follow each other from 1, and the dispositions allowed depend on the grammar:
  // a title row has no place in a flat register. A disposition may also be written as an array,
  // with the row first and the disposition second; [2] alone lacks the second part.
  run_cases({
      {"rows 1, 2, 4", "flat", [](Sample& s) { obj(row(s.evidence, 3))["row"] = Value(4); }, false},
      {"a title row in a flat register", "flat",
       [](Sample& s) { obj(row(s.evidence, 1))["disposition"] = Value("title"); }, false},
      {"a preamble without text", "flat", [](Sample& s) { obj(row(s.evidence, 1)).erase("description"); }, false},
      {"a blank preamble", "flat", [](Sample& s) { obj(row(s.evidence, 1))["description"] = Value(" \t"); },
       false},
      {"no posting row", "flat",
       [](Sample& s) {
         for (Value& r : arr(rows(s.evidence))) {
           if (txt(obj(r).at("disposition")) == "posting") obj(r)["disposition"] = Value("blank");
         }
       },
       false},
      {"a posting row without journal", "flat", [](Sample& s) { obj(row(s.evidence, 3)).erase("journalId"); },
       false},
      {"a heading above headerRow", "flat",
       [](Sample& s) {
         // Replaces the whole row, so the preamble's description does not stay behind on a
         // heading.
         obj(row(s.evidence, 1)) = Object{{"row", Value(1)}, {"disposition", Value("heading")}};
       },
       false},
      {"a heading row beyond the row map", "paired",
       [](Sample& s) { set(s, "headerRows", Value(Array{Value(2), Value(13)})); }, false},
      {"row dispositions null", "flat", [](Sample& s) { set(s, "rowDispositions", Value(nullptr)); }, false},
      {"an unknown key anywhere is skipped", "batch",
       [](Sample& s) {
         set(s, "somethingNew", Value(Array{Value(1)}));
         // The unknown key is tried at two levels, on the receipt and on a single row, each time
         // with a value that is not plain text.
         obj(row(s.evidence, 8))["note"] = Value(Object{});
       },
       true},
      {"a disposition written as an array", "flat",
       [](Sample& s) { row(s.evidence, 2) = Value(Array{Value(2), Value("heading")}); }, true},
      {"a disposition array of the row alone", "flat",
       [](Sample& s) { row(s.evidence, 2) = Value(Array{Value(2)}); }, false},
      {"headerRow as text", "flat", [](Sample& s) { set(s, "headerRow", Value("2")); }, false},
      {"headerRow 2.0", "flat", [](Sample& s) { set(s, "headerRow", Value(2.0)); }, false},
  });
}

// ---------------------------------------------------------------- paired

TEST(PairedListing, CompanionRowsAndNamespaceKeys) {
  // Adds a namespace role. Column 6 may carry another role as well, since a paired listing allows
  // that; the fiscalYear case below adds a role to the same column and passes.
  const auto book = [](Sample& s) {
    arr(obj(s.evidence).at("selectedColumnRoles"))
        .emplace_back(Object{{"role", Value("book")}, {"column", Value(6)}});
  };
  // Rewrites the identity on each row that has one, continuations included, because a continuation
  // must name the same journal as its posting row.
  const auto posting_ids = [](Sample& s, const Value& id) {
    for (Value& r : arr(rows(s.evidence))) {
      if (obj(r).contains("journalId")) obj(r)["journalId"] = id;
    }
  };
  // A posting row and the continuation below it belong together: row 7 must point back to row 6
  // and carry its journal. The later cases turn on the key, which is a bare reference without a
  // namespace role and a two-element array with one.
  run_cases({
      {"continuation naming 4 instead of 6", "paired",
       [](Sample& s) { obj(row(s.evidence, 7))["relatedRow"] = Value(4); }, false},
      {"continuation of another journal", "paired",
       [](Sample& s) { obj(row(s.evidence, 7))["journalId"] = Value("R9"); }, false},
      {"posting on the last row", "paired",
       [](Sample& s) {
         // The row map ends at row 12, so the related row 13 does not exist and the posting has no
         // continuation.
         obj(row(s.evidence, 12)) =
             Object{{"row", Value(12)}, {"disposition", Value("posting")}, {"relatedRow", Value(13)},
                    {"journalId", Value("R3")}};
       },
       false},
      {"grouping other than reference", "paired", [](Sample& s) { set(s, "grouping", Value("journalId")); },
       false},
      {"a required role missing", "paired",
       [](Sample& s) { obj(arr(obj(s.evidence).at("selectedColumnRoles")).at(6))["role"] = Value("batch"); },
       false},
      {"book with two-element keys", "paired",
       [&](Sample& s) {
         book(s);
         // With the book role the identity becomes ["B","R1"]. The cases after this show that a
         // bare reference, a one-element array and a blank second element are all refused.
         posting_ids(s, text_key({"B", "R1"}));
       },
       true},
      {"book with a bare reference", "paired", [&](Sample& s) { book(s); }, false},
      {"book with one-element keys", "paired",
       [&](Sample& s) {
         book(s);
         posting_ids(s, text_key({"R1"}));
       },
       false},
      {"book with a blank second element", "paired",
       [&](Sample& s) {
         book(s);
         posting_ids(s, text_key({"B", " "}));
       },
       false},
      {"fiscalYear does not count", "paired",
       [](Sample& s) {
         arr(obj(s.evidence).at("selectedColumnRoles"))
             .emplace_back(Object{{"role", Value("fiscalYear")}, {"column", Value(6)}});
       },
       true},
      {"fiscal year counts", "paired",
       [](Sample& s) {
         // Namespace roles are matched by their written name. "fiscal year" is one, so the
         // fixture's bare references no longer do, while "fiscalYear" above leaves them
         // acceptable.
         arr(obj(s.evidence).at("selectedColumnRoles"))
             .emplace_back(Object{{"role", Value("fiscal year")}, {"column", Value(6)}});
       },
       false},
  });
}

// ---------------------------------------------------------------- flat

TEST(FlatRegister, GroupingFieldsAmountsAndSourceCodeCounts) {
  const auto fields = [](std::initializer_list<const char*> names) {
    Array a;
    for (const char* n : names) a.emplace_back(n);
    return Value(a);
  };
  // A declared count for one Source Code; a null value stands for the blank one.
  const auto count = [](Value value, std::uint64_t n) {
    return Value(Object{{"value", std::move(value)}, {"rowCount", Value(n)}});
  };
  // Without Source Code grouped: journals keyed by Document No alone.
  const auto ungrouped = [](Sample& s) {
    // Changes the role, the grouping fields and the identities together. Shortening the grouping
    // fields alone is refused, as the second case below shows, and so is an identity whose length
    // does not fit the fields.
    Array& roles = arr(obj(s.evidence).at("selectedColumnRoles"));
    obj(roles.at(5))["role"] = Value("documentType");
    set(s, "groupingFields", Value(Array{Value("Document No")}));
    for (Value& r : arr(rows(s.evidence))) {
      Object& o = obj(r);
      if (!o.contains("journalId")) continue;
      // Keeps only the document number, so ["D2",""] becomes ["D2"]. The parsed key is
      // dereferenced unchecked, which relies on the fixture's identities being well formed.
      const auto key = parse_journal_key(txt(o.at("journalId")));
      o["journalId"] = text_key({key->front().c_str()});
    }
  };
  // The grouping fields must be complete and in order. The declared counts must match the posting
  // rows exactly: no count too high, no extra value, no zero count and no value twice.
  run_cases({
      {"reversed grouping fields", "flat",
       [&](Sample& s) { set(s, "groupingFields", fields({"Source Code", "Document No"})); }, false},
      {"shorter grouping fields", "flat", [&](Sample& s) { set(s, "groupingFields", fields({"Document No"})); },
       false},
      {"debit with signedAmount but no credit", "flat",
       [](Sample& s) {
         // signedAmount is still there, but a debit role without its credit is refused all the
         // same.
         obj(arr(obj(s.evidence).at("selectedColumnRoles")).at(7))["role"] = Value("debit");
       },
       false},
      {"debit and credit without signedAmount", "flat",
       [](Sample& s) {
         // Debit takes the place of the role at index 4 and credit that at index 7, so the pair
         // stands in for signedAmount.
         Array& roles = arr(obj(s.evidence).at("selectedColumnRoles"));
         obj(roles.at(4))["role"] = Value("debit");
         obj(roles.at(7))["role"] = Value("credit");
       },
       true},
      {"two headings rows", "flat", [](Sample& s) { set(s, "headerRows", Value(Array{Value(2), Value(7)})); },
       false},
      {"an empty text declared for the blank Source Code", "flat",
       [&](Sample& s) { arr(obj(s.evidence).at("sourceCodeCounts")).at(0) = count(Value(""), 1); }, false},
      {"a count too many", "flat",
       [&](Sample& s) { arr(obj(s.evidence).at("sourceCodeCounts")).at(1) = count(Value("GENJNL"), 3); }, false},
      {"an extra declared value", "flat",
       [&](Sample& s) { arr(obj(s.evidence).at("sourceCodeCounts")).push_back(count(Value("GJ"), 1)); }, false},
      {"a declared count of 0", "flat",
       [&](Sample& s) { arr(obj(s.evidence).at("sourceCodeCounts")).push_back(count(Value("GJ"), 0)); }, false},
      {"a value declared twice", "flat",
       [&](Sample& s) { arr(obj(s.evidence).at("sourceCodeCounts")).push_back(count(Value(nullptr), 1)); },
       false},
      {"no counts", "flat", [](Sample& s) { obj(s.evidence).erase("sourceCodeCounts"); }, false},
      {"a key of the wrong length", "flat",
       [](Sample& s) { obj(row(s.evidence, 8))["journalId"] = text_key({"D2"}); }, false},
      {"a blank document number", "flat",
       [](Sample& s) { obj(row(s.evidence, 8))["journalId"] = text_key({" ", ""}); }, false},
      {"not grouped by Source Code, no counts declared", "flat",
       [&](Sample& s) {
         // Without Source Code in the grouping the list of counts must be there and be empty;
         // leaving it out or declaring a count is refused in the next two cases.
         ungrouped(s);
         set(s, "sourceCodeCounts", Value(Array{}));
       },
       true},
      {"not grouped by Source Code, counts missing", "flat",
       [&](Sample& s) {
         ungrouped(s);
         obj(s.evidence).erase("sourceCodeCounts");
       },
       false},
      {"not grouped by Source Code, one count", "flat",
       [&](Sample& s) {
         ungrouped(s);
         set(s, "sourceCodeCounts", Value(Array{count(Value(nullptr), 5)}));
       },
       false},
  });
  // GJ with 3 posting rows and a blank Source Code with 2.
  Sample s = fixture("flat");
  const char* ids[] = {R"(["D1","GJ"])", R"(["D1","GJ"])", R"(["D1","GJ"])", R"(["D2",""])", R"(["D2",""])"};
  // Rows 3 to 6 take the first four identities and row 8 the fifth; row 7 is passed over. That
  // gives GJ rows 3, 4 and 5 and the blank Source Code rows 6 and 8.
  for (std::size_t i = 0; i < 4; ++i) obj(row(s.evidence, 3 + i))["journalId"] = Value(ids[i]);
  obj(row(s.evidence, 8))["journalId"] = Value(ids[4]);
  set(s, "sourceCodeCounts", Value(Array{count(Value("GJ"), 3), count(Value(nullptr), 2)}));
  EXPECT_TRUE(checked(check(s)));
  Sample no_value = s;
  // A count without a value key reads like one with null, so it too stands for the blank Source
  // Code.
  arr(obj(no_value.evidence).at("sourceCodeCounts")).at(1) = Value(Object{{"rowCount", Value(2)}});
  EXPECT_TRUE(checked(check(no_value)));
  set(s, "sourceCodeCounts", Value(Array{count(Value("GJ"), 3), count(Value(""), 2)}));
  // The number is right, yet the empty text is refused: in the counts a blank Source Code must be
  // null or absent, although the identities write it as an empty text.
  EXPECT_TRUE(refused(check(s)));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
