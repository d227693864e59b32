// The members few ledgers give a row (the texts held shared, a source
// value's formula): each written where and as it always was, in the row's
// compact and stored texts, read back to an equal row, and the import and
// population fingerprints over rows holding them unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/row_text.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;

// The base row for every case. The number sets both the original row number and the normalised id,
// so rows made with different numbers differ. It has one source value, the description, with no
// formula, and leaves the rare members unset so that each writes as null.
ImportedRow plain_row(std::uint32_t number) {
  ImportedRow row;
  row.identity.workbook_fingerprint.hex = std::string(64, 'd');
  row.identity.sheet_name = "GL";
  row.identity.original_row_number = number;
  row.identity.normalized_row_id = "r" + std::to_string(number);
  row.original_mapped_values.emplace(MappedField{MappedFieldKind::Description, {}},
                                     SourceValueSnapshot{SourceValueKind::Text, "Pay", {}});
  row.normalized.dates = {{DateRole::Transaction, "2024-01-02"}};
  row.normalized.description = "Pay";
  row.normalized.account_code = "4101";
  row.normalized.amount = NormalizedAmount{SignConvention::DebitPositive, "7.5", "7.5", "7.5", "0"};
  return row;
}

// The compact and stored texts of plain_row(2), as rows have always been written.
constexpr std::string_view plain_compact =
    R"({"identity":{"workbookFingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd","sheetName":"GL","originalRowNumber":2,"continuationRows":[],"normalizedRowId":"r2"},)"
    R"("originalMappedValues":[{"field":"description","value":{"kind":"text","raw":"Pay","formula":null}}],)"
    R"("normalized":{"dates":{"transaction":"2024-01-02"},"journalNumber":null,"documentNumber":null,"batchNumber":null,"description":"Pay","accountCode":"4101","accountName":null,"accountSectionRow":null,"accountCodeSynthesised":false,)"
    R"("counterparty":null,"counterpartyCode":null,"preparer":null,"sourceType":null,"branch":null,"costCentre":null,"currency":null,"runningBalance":null,"customGroupKey":null,"customRisk":{},)"
    R"("amount":{"signConvention":"debit_positive","signed":"7.5","absolute":"7.5","debit":"7.5","credit":"0"}},)"
    R"("issues":[],"userExclusionDecision":null,"structuralInclusionOverride":null,"classification":"ready"})";
// The same row with each object's keys in alphabetical order, where the compact text keeps the
// record's own order. Array elements are not reordered. Because the formula therefore sits before
// the kind here and after the raw text there, a member can need different bytes replaced in each
// text.
constexpr std::string_view plain_stored =
    R"({"classification":"ready","identity":{"continuationRows":[],"normalizedRowId":"r2","originalRowNumber":2,"sheetName":"GL","workbookFingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},"issues":[],)"
    R"("normalized":{"accountCode":"4101","accountCodeSynthesised":false,"accountName":null,"accountSectionRow":null,)"
    R"("amount":{"absolute":"7.5","credit":"0","debit":"7.5","signConvention":"debit_positive","signed":"7.5"},)"
    R"("batchNumber":null,"branch":null,"costCentre":null,"counterparty":null,"counterpartyCode":null,"currency":null,"customGroupKey":null,"customRisk":{},)"
    R"("dates":{"transaction":"2024-01-02"},"description":"Pay","documentNumber":null,"journalNumber":null,"preparer":null,"runningBalance":null,"sourceType":null},)"
    R"("originalMappedValues":[{"field":"description","value":{"formula":null,"kind":"text","raw":"Pay"}}],)"
    R"("structuralInclusionOverride":null,"userExclusionDecision":null})";

// One member set on a plain row, and the bytes it replaces in each text.
struct RareMember {
  // Shown in the trace of a failing test, so it must stay a terminated string that outlives the
  // list.
  const char* name;
  // Takes the value as an argument so that a test can set the same member to something else, as
  // the comparison test does with "other".
  std::function<void(ImportedRow&, const char*)> set;
  const char* value;
  // An empty `compact_from` has two uses: replaced() then looks for the member's null, and the
  // comparison test takes it to mean a normalised member, not a source value.
  std::string_view compact_from, compact_to;
  std::string_view stored_from, stored_to;
};

// A normalised text member, set to `value`, written as `written`.
template <class Held>
RareMember text_member(Held NormalizedFields::*member, const char* value, std::string_view written) {
  // The pointer to member is captured by value, so one template serves each field whatever type
  // holds its text.
  const auto set = [member](ImportedRow& row, const char* v) { row.normalized.*member = std::string(v); };
  // The written text doubles as the name. That works because each caller passes a whole string
  // literal, which is terminated and lives as long as the program; a cut-down view would not do.
  // Both `from` views stay empty, so replaced() works out the null to look for, and the same bytes
  // go into both texts because a single key and value has no inner order.
  return RareMember{written.data(), set, value, {}, written, {}, written};
}

// Built once and shared by the tests. The values include a quote, a tab, a non-ASCII letter and an
// empty text, so escaping is covered, as is the difference between an empty text and null. A
// member added here also adds a row to import_of_rare_rows() and changes its rows of every member,
// so the expected fingerprints would no longer match.
const std::vector<RareMember>& rare_members() {
  static const std::vector<RareMember> members = [] {
    std::vector<RareMember> m = {
        text_member(&NormalizedFields::journal_number, "J \"1\"", R"("journalNumber":"J \"1\"")"),
        text_member(&NormalizedFields::batch_number, "B1", R"("batchNumber":"B1")"),
        text_member(&NormalizedFields::counterparty, "Acme café", R"("counterparty":"Acme café")"),
        text_member(&NormalizedFields::counterparty_code, "AC", R"("counterpartyCode":"AC")"),
        text_member(&NormalizedFields::preparer, "AB", R"("preparer":"AB")"),
        text_member(&NormalizedFields::source_type, "GJ", R"("sourceType":"GJ")"),
        text_member(&NormalizedFields::branch, "JHB\t1", R"("branch":"JHB\t1")"),
        text_member(&NormalizedFields::cost_centre, "", R"("costCentre":"")"),
        text_member(&NormalizedFields::running_balance, "-1.5", R"("runningBalance":"-1.5")"),
        text_member(&NormalizedFields::custom_group_key, "G", R"("customGroupKey":"G")"),
        text_member(&NormalizedFields::document_number, "D1", R"("documentNumber":"D1")"),
        text_member(&NormalizedFields::currency, "ZAR", R"("currency":"ZAR")"),
        text_member(&NormalizedFields::account_name, "Sales", R"("accountName":"Sales")"),
    };
    // The formula belongs to a source value, not to the normalised fields, so its setter and its
    // bytes are spelled out. The setter must assign, not emplace: the plain row already holds a
    // description, and emplacing over a held field leaves it as it was.
    m.push_back(RareMember{
        "formula",
        [](ImportedRow& row, const char* v) {
          row.original_mapped_values.insert_or_assign(MappedField{MappedFieldKind::Description, {}},
                                                      SourceValueSnapshot{SourceValueKind::Text, "Pay", std::string(v)});
        },
        "=B2",
        R"("raw":"Pay","formula":null)", R"("raw":"Pay","formula":"=B2")",
        R"({"formula":null,"kind":"text")", R"({"formula":"=B2","kind":"text")"});
    return m;
  }();
  return members;
}

// `text` with its one `from` replaced by `to`; `from` empty: the member's null.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  // Declared outside the branch because `from` is a view into it and is still read after the
  // branch ends.
  std::string key_null;
  if (from.empty()) {
    // Cuts at the first colon, which ends the key: "branch":"JHB\t1" gives "branch":null to look
    // for. The key keeps both its quotes, so "counterparty":null cannot match inside the entry for
    // counterpartyCode.
    key_null = std::string(to.substr(0, to.find(':') + 1)) + "null";
    from = key_null;
  }
  std::string out(text);
  const std::size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // A second match would mean the bytes are ambiguous and the replacement might land on the wrong
  // member, so the test fails instead of taking the first.
  EXPECT_EQ(out.find(from, at + 1), std::string::npos) << from;
  // EXPECT_NE records a failure but carries on, and replacing at npos would throw, hence the
  // second test of the position.
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// The default number is the one written in plain_compact and plain_stored, so a row to be compared
// with those texts must keep it.
ImportedRow with(const RareMember& member, std::uint32_t number = 2) {
  ImportedRow row = plain_row(number);
  member.set(row, member.value);
  return row;
}

ImportedRow with_every_member(std::uint32_t number) {
  ImportedRow row = plain_row(number);
  // The setters touch separate members, so their order does not matter. The formula setter
  // replaces the description's source value, which leaves the row with one source value still.
  for (const RareMember& member : rare_members()) member.set(row, member.value);
  return row;
}

std::string stored_text(const ImportedRow& row) {
  std::string out;
  // An EXPECT is used because an ASSERT returns without a value and so cannot stand in a function
  // that returns a string. On failure the caller compares whatever was appended.
  EXPECT_TRUE(append_stored_row_text(out, row));
  return out;
}

// Every writer (the record writer, the row text, the stored text and the
// value) gives the row's bytes, and every reader gives the same row, which
// writes the same bytes again.
void expect_every_writer_and_reader(const ImportedRow& row, std::string_view compact, std::string_view stored) {
  // Called through value(), so a writer that fails does not pass as an empty text.
  EXPECT_EQ(r::to_compact_text(row).value(), compact);
  std::string fast;
  // The row text is appended to a string of the caller's, so it starts empty here to allow a
  // comparison of the whole.
  ASSERT_TRUE(append_row_text(fast, row));
  EXPECT_EQ(fast, compact);
  EXPECT_EQ(stored_text(row), stored);
  // Going through a JSON value must give the stored text byte for byte, which ties the key order
  // of the two routes together.
  EXPECT_EQ(json::to_compact_text(r::record_to_value(row)).value(), stored);
  // The text reader is given both texts, which shows that it accepts the keys in either order. The
  // other two reads start from the compact text and from the JSON value.
  for (const Result<ImportedRow>& read :
       {r::read_record_from_text<ImportedRow>(compact), r::read_record_from_text<ImportedRow>(stored),
        r::read_record_text<ImportedRow>(compact), r::read_record<ImportedRow>(r::record_to_value(row))}) {
    // Must stop on a failed read, since the lines below take the row out of the result.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, row);
    // Equality alone could miss a member that the comparison overlooks, so the row read back is
    // written again and its bytes compared.
    EXPECT_EQ(r::to_compact_text(*read).value(), compact);
    EXPECT_EQ(stored_text(*read), stored);
  }
}

// The other cases make their expected texts by replacing bytes in these two constants, so this
// test shows that the starting point itself holds.
TEST(RareRowMembers, APlainRowKeepsItsBytes) {
  expect_every_writer_and_reader(plain_row(2), plain_compact, plain_stored);
}

TEST(RareRowMembers, EachIsWrittenInItsPlaceAndReadBackTheSame) {
  for (const RareMember& member : rare_members()) {
    SCOPED_TRACE(member.name);
    // Only one member is set, so a failure points to that member and not to a mix of several.
    const ImportedRow row = with(member);
    // The expected texts come from the constants and never from a writer under test, so a change
    // in the writers cannot alter both sides at once.
    const std::string compact = replaced(plain_compact, member.compact_from, member.compact_to);
    const std::string stored = replaced(plain_stored, member.stored_from, member.stored_to);
    expect_every_writer_and_reader(row, compact, stored);
    // Null reads as absent: the plain row.
    EXPECT_EQ(r::read_record_from_text<ImportedRow>(plain_compact).value(), plain_row(2));
  }
}

TEST(RareRowMembers, CompareByValueWhetherSharedOrMadeApart) {
  const ImportedRow plain = plain_row(2);
  for (const RareMember& member : rare_members()) {
    SCOPED_TRACE(member.name);
    const ImportedRow row = with(member);
    const ImportedRow copy = row;  // shares what the row holds
    EXPECT_EQ(copy, row);
    EXPECT_EQ(with(member), row);  // made apart, the same values
    EXPECT_NE(row, plain);
    // Asked both ways round, because one side has the member and the other does not, and the
    // comparison must not depend on which is on the left.
    EXPECT_NE(plain, row);
    // The same member with another value differs.
    ImportedRow other = row;
    // No member in the list uses "other" as its value, so the change is a real one for each.
    // `other` began as a copy sharing with `row`, so this also covers changing a shared holder.
    member.set(other, "other");
    EXPECT_NE(other, row);
    // A population line made from the row compares as the row's members do.
    const PopulationLine line{row.identity, row.normalized, row.issues, std::nullopt, std::nullopt,
                              row.classification};
    const PopulationLine plain_line{plain.identity, plain.normalized, plain.issues, std::nullopt, std::nullopt,
                                    plain.classification};
    // The expected line takes its normalised fields from a row made apart, so equality here cannot
    // rest on shared storage alone.
    EXPECT_EQ(line, (PopulationLine{row.identity, with(member).normalized, row.issues, std::nullopt, std::nullopt,
                                    row.classification}));
    // The formula is the one entry with a `compact_from`. It lives in the source values, which a
    // population line does not take, so its line equals the plain one, while every normalised
    // member makes the lines differ.
    if (member.compact_from.empty()) {
      EXPECT_NE(line, plain_line);
    } else {
      EXPECT_EQ(line, plain_line);  // a line holds no source values
    }
  }
}

// The rows of every member alone and all together, journalled in two.
ImportResult import_of_rare_rows(SamplingUnitKind unit) {
  // Makes 16 rows, numbered 2 to 17: one for each of the 14 rare members, then two with every
  // member. The row numbers, their order and the values all go into texts that are fingerprinted,
  // so changing any of them calls for new expected values.
  std::vector<ImportedRow> rows;
  std::uint32_t number = 2;
  for (const RareMember& member : rare_members()) rows.push_back(with(member, number++));
  rows.push_back(with_every_member(number++));
  rows.push_back(with_every_member(number++));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Overwrites the journal number that some of the rows were given as their rare member. Even
    // positions get J1 and odd ones J2, eight rows each, so the journal unit has two groups whose
    // rows are interleaved.
    rows[i].normalized.journal_number = i % 2 == 0 ? std::string("J1") : std::string("J2");
  }
  ImportResult import;
  import.workbook_fingerprint = std::string(64, 'd');
  import.sheet_name = "GL";
  import.header_row = 1;
  import.mapping_fingerprint = std::string(64, 'c');
  import.requirements.sampling_unit = unit;
  import.rows = SharedRows(std::move(rows));
  return import;
}

// Fingerprints taken from rows holding every such member, as they have always been.
TEST(RareRowMembers, FingerprintsOverThemAreUnchanged) {
  // The accepted import is checked for the line unit only; the population below is checked for
  // both units.
  EXPECT_EQ(accepted_import_fingerprint(import_of_rare_rows(SamplingUnitKind::Line)).value(),
            "b08c17b6331f36463d1a1add762ef24604ce460d2d23c1ec14be336e419ea136");
  // The two units must give different fingerprints over the same rows.
  for (const auto& [unit, expected] :
       {std::pair{SamplingUnitKind::Line, "7fef644d2deabf223fe6ee8e58143c37918aab5e9a38a3a17c1da45921865632"},
        std::pair{SamplingUnitKind::Journal, "e1a721c5df640cb45f6850a54cd1625c563023e5eed59615c042589a5280f8b4"}}) {
    SCOPED_TRACE(static_cast<int>(unit));
    const ImportResult import = import_of_rare_rows(unit);
    PopulationDefinition definition;
    // The unit is set on the definition as well as on the import, and the two are kept the same
    // here.
    definition.sampling_unit = unit;
    definition.control_total = ControlTotalUnavailable{};
    auto built = build_population(import, definition);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    // The fingerprint that the build stored and one worked out afresh from the finished population
    // must both match, so neither route can drift from the other.
    EXPECT_EQ(built->population_fingerprint, expected);
    EXPECT_EQ(population_fingerprint(*built).value(), expected);
  }
}

// A row's source values are shared by its copies: a change made through one
// holder, by any of the calls that change them, is seen by that holder alone.
struct MappedValuesChange {
  // Each entry is one call, or a pair of calls, applied to a row from row_of_two_values(), which
  // holds a description and an account code.
  const char* name;
  std::function<void(OriginalMappedValues&)> change;
  std::size_t size_after;  // of the changed holder (the row holds two fields)
};

const std::vector<MappedValuesChange>& mapped_values_changes() {
  // These are static so that the lambdas can name them without capturing them, and so that they
  // outlive this call, since the stored functions run later. The description is held by the row to
  // be changed and the amount is not, which gives both the held and the new case.
  static const MappedField description{MappedFieldKind::Description, {}};
  static const MappedField amount{MappedFieldKind::SignedAmount, {}};
  static const std::vector<MappedValuesChange> changes = {
      {"emplace a new field",
       [](OriginalMappedValues& v) { v.emplace(amount, SourceValueSnapshot{SourceValueKind::Number, "7.5", {}}); },
       3},
      {"emplace a held field (left as it is)",
       [](OriginalMappedValues& v) { v.emplace(description, SourceValueSnapshot{SourceValueKind::Text, "X", {}}); },
       2},
      {"assign a held field",
       [](OriginalMappedValues& v) {
         // Changes the raw text and the formula together, so a holder that wrongly shared the
         // change would show it in both. The size stays at 2 because the field is already held.
         v.insert_or_assign(description, SourceValueSnapshot{SourceValueKind::Text, "Paid", std::string("=C2")});
       },
       2},
      {"assign a new field",
       [](OriginalMappedValues& v) {
         // Assigning a field that is not held adds it, so the size goes from 2 to 3, as emplacing
         // it does.
         v.insert_or_assign(amount, SourceValueSnapshot{SourceValueKind::Number, "7.5", {}});
       },
       3},
      {"erase a field", [](OriginalMappedValues& v) { v.erase(description); }, 1},
      {"clear", [](OriginalMappedValues& v) { v.clear(); }, 0},
      {"reserve and shrink", [](OriginalMappedValues& v) { v.reserve(16); v.shrink_to_fit(); }, 2},
  };
  return changes;
}

// A row holding every rare member and a second source value.
ImportedRow row_of_two_values() {
  // The description already carries the formula "=B2" here, and the account code adds a second
  // value, so erasing one field leaves something behind to check.
  ImportedRow row = with_every_member(2);
  row.original_mapped_values.emplace(MappedField{MappedFieldKind::AccountCode, {}},
                                     SourceValueSnapshot{SourceValueKind::Text, "4101", {}});
  return row;
}

TEST(RareRowMembers, SourceValuesChangedThroughOneHolderOnly) {
  // Never copied from or changed, so it shares nothing with the rows altered below and can serve
  // as the fixed measure for them.
  const ImportedRow made = row_of_two_values();
  const std::string compact = r::to_compact_text(made).value();
  const std::string stored = stored_text(made);
  for (const MappedValuesChange& c : mapped_values_changes()) {
    SCOPED_TRACE(c.name);
    // Both directions matter: the holder that was copied from must separate its values before a
    // change just as the copy must.
    for (const bool change_the_copy : {true, false}) {
      SCOPED_TRACE(change_the_copy ? "the copy changed" : "the original changed");
      // Made afresh on each pass, because the pass before may have changed the original itself.
      ImportedRow original = row_of_two_values();
      ImportedRow copy = original;
      // From here on the checks speak of the changed and the kept holder, so the same lines serve
      // both directions.
      ImportedRow& changed = change_the_copy ? copy : original;
      const ImportedRow& kept = change_the_copy ? original : copy;
      c.change(changed.original_mapped_values);
      EXPECT_EQ(changed.original_mapped_values.size(), c.size_after);
      // The other holder still has, and writes, exactly what the row was made with.
      EXPECT_EQ(kept, made);
      EXPECT_EQ(kept.original_mapped_values.size(), 2u);
      // Looked up by field as well as compared, since this is the value that most of the changes
      // aim at.
      EXPECT_EQ(kept.original_mapped_values.at(MappedField{MappedFieldKind::Description, {}}).formula,
                std::string("=B2"));
      EXPECT_EQ(r::to_compact_text(kept).value(), compact);
      EXPECT_EQ(stored_text(kept), stored);
      EXPECT_EQ(json::to_compact_text(r::record_to_value(kept)).value(), stored);
      std::string fast;
      ASSERT_TRUE(append_row_text(fast, kept));
      EXPECT_EQ(fast, compact);
      // The changed holder compares by its values: equal to the row only when they are.
      ImportedRow expected = row_of_two_values();
      // Applying the same change to a row that shares nothing gives the right answer without
      // writing it out for each case.
      c.change(expected.original_mapped_values);
      EXPECT_EQ(changed, expected);
      // Some changes leave the values as they were, such as emplacing a held field or reserving
      // and shrinking. Then both sides are true; after an erase both are false.
      EXPECT_EQ(changed == made, expected == made);
      EXPECT_EQ(r::to_compact_text(changed).value(), r::to_compact_text(expected).value());
    }
  }
}

// One row's source values given in some order, and how both texts write them.
struct SourceValuesCase {
  // The `given` order may differ from field order, while the two expected texts list the entries
  // in field order. The texts are views, so what they point to must outlive the case.
  const char* name;
  std::vector<OriginalMappedValues::value_type> given;  // in the order they are added
  std::string_view compact;  // the row's "originalMappedValues" in its compact text
  std::string_view stored;   // and in its stored text
};

const std::vector<SourceValuesCase>& source_values_cases() {
  using K = MappedFieldKind;
  using V = SourceValueKind;
  // Comes to 20,202 bytes: 200, then the two bytes of é, then 20,000. It holds nothing that JSON
  // must escape, so the expected texts can take it in as it stands. It and the two texts below are
  // static because the cases keep views of them.
  static const std::string long_text = std::string(200, 'a') + "\xC3\xA9" + std::string(20000, 'z');
  static const std::string long_compact = R"([{"field":"description","value":{"kind":"text","raw":")" + long_text +
                                          R"(","formula":null}}])";
  static const std::string long_stored = R"([{"field":"description","value":{"formula":null,"kind":"text","raw":")" +
                                         long_text + R"("}}])";
  // Two spellings here are needed by the language. The literal after \x9C is split, since the b
  // and e of "ber" would otherwise be read as more hex digits. The texts with "(1,000.05)" use the
  // ~ delimiter, because a bracket followed by a quote would end a plain raw string early. An
  // empty formula is written as "" and a missing one as null, and the last case holds both.
  static const std::vector<SourceValuesCase> cases = {
      {"no cells", {}, "[]", "[]"},
      {"an empty cell",
       {{MappedField{K::Description, {}}, SourceValueSnapshot{V::Empty, "", {}}}},
       R"([{"field":"description","value":{"kind":"empty","raw":"","formula":null}}])",
       R"([{"field":"description","value":{"formula":null,"kind":"empty","raw":""}}])"},
      {"a long text past two length bytes", {{MappedField{K::Description, {}}, SourceValueSnapshot{V::Text, long_text, {}}}},
       long_compact, long_stored},
      {"non-ASCII, quotes and control characters",
       {{MappedField{K::Description, {}}, SourceValueSnapshot{V::Text, "Caf\xC3\xA9 \"\xC3\x9C" "ber\" \xE2\x82\xB9 \xF0\x9F\x98\x80\n\t\\", {}}}},
       R"([{"field":"description","value":{"kind":"text","raw":"Café \"Über\" ₹ 😀\n\t\\","formula":null}}])",
       R"([{"field":"description","value":{"formula":null,"kind":"text","raw":"Café \"Über\" ₹ 😀\n\t\\"}}])"},
      {"amounts with cents and negatives, given out of field order",
       {{MappedField{K::CreditAmount, {}}, SourceValueSnapshot{V::Text, "(1,000.05)", {}}},
        {MappedField{K::DebitAmount, {}}, SourceValueSnapshot{V::Number, "-1234.56", {}}},
        {MappedField{K::TransactionDate, {}}, SourceValueSnapshot{V::NativeDate, "45352", {}}}},
       R"([{"field":"transaction_date","value":{"kind":"native_date","raw":"45352","formula":null}},)"
       R"({"field":"debit_amount","value":{"kind":"number","raw":"-1234.56","formula":null}},)"
       R"~({"field":"credit_amount","value":{"kind":"text","raw":"(1,000.05)","formula":null}}])~",
       R"([{"field":"transaction_date","value":{"formula":null,"kind":"native_date","raw":"45352"}},)"
       R"({"field":"debit_amount","value":{"formula":null,"kind":"number","raw":"-1234.56"}},)"
       R"~({"field":"credit_amount","value":{"formula":null,"kind":"text","raw":"(1,000.05)"}}])~"},
      {"custom risk columns by their names' bytes, after every fixed field",
       {{custom_risk("Zeta"), SourceValueSnapshot{V::Text, "z", {}}},
        {custom_risk("Risiko \xC3\xA9"), SourceValueSnapshot{V::Boolean, "TRUE", {}}},
        {MappedField{K::CustomGroupKey, {}}, SourceValueSnapshot{V::Text, "G", {}}},
        {custom_risk("Alpha"), SourceValueSnapshot{V::Number, "0.5", {}}}},
       R"([{"field":"custom_group_key","value":{"kind":"text","raw":"G","formula":null}},)"
       R"({"field":{"custom_risk":"Alpha"},"value":{"kind":"number","raw":"0.5","formula":null}},)"
       R"({"field":{"custom_risk":"Risiko é"},"value":{"kind":"boolean","raw":"TRUE","formula":null}},)"
       R"({"field":{"custom_risk":"Zeta"},"value":{"kind":"text","raw":"z","formula":null}}])",
       R"([{"field":"custom_group_key","value":{"formula":null,"kind":"text","raw":"G"}},)"
       R"({"field":{"custom_risk":"Alpha"},"value":{"formula":null,"kind":"number","raw":"0.5"}},)"
       R"({"field":{"custom_risk":"Risiko é"},"value":{"formula":null,"kind":"boolean","raw":"TRUE"}},)"
       R"({"field":{"custom_risk":"Zeta"},"value":{"formula":null,"kind":"text","raw":"z"}}])"},
      {"formulas, an empty one and an error",
       {{MappedField{K::Amount, {}}, SourceValueSnapshot{V::Error, "#DIV/0!", std::string("=A1/0")}},
        {MappedField{K::AccountCode, {}}, SourceValueSnapshot{V::Text, "", std::string()}},
        {MappedField{K::AccountName, {}}, SourceValueSnapshot{V::Text, "Sales", {}}}},
       R"([{"field":"account_code","value":{"kind":"text","raw":"","formula":""}},)"
       R"({"field":"account_name","value":{"kind":"text","raw":"Sales","formula":null}},)"
       R"({"field":"amount","value":{"kind":"error","raw":"#DIV/0!","formula":"=A1/0"}}])",
       R"([{"field":"account_code","value":{"formula":"","kind":"text","raw":""}},)"
       R"({"field":"account_name","value":{"formula":null,"kind":"text","raw":"Sales"}},)"
       R"({"field":"amount","value":{"formula":"=A1/0","kind":"error","raw":"#DIV/0!"}}])"},
  };
  return cases;
}

// Whatever a row's source values hold, every writer writes them as rows
// always were, every reader gives them back equal, and each entry reads
// out as it went in, in field order.
TEST(RareRowMembers, SourceValuesOfEveryShapeKeepTheirBytes) {
  // These are the bytes that each case swaps out of the plain texts, so they must match the array
  // in plain_compact and plain_stored exactly; replaced() fails the test if they do not occur just
  // once.
  constexpr std::string_view plain_cells = R"([{"field":"description","value":{"kind":"text","raw":"Pay","formula":null}}])";
  constexpr std::string_view plain_stored_cells =
      R"([{"field":"description","value":{"formula":null,"kind":"text","raw":"Pay"}}])";
  for (const SourceValuesCase& c : source_values_cases()) {
    SCOPED_TRACE(c.name);
    ImportedRow row = plain_row(2);
    // The plain row's own description has to go first, or emplacing a description from the case
    // would be refused and the old value kept.
    row.original_mapped_values.clear();
    // True for every entry, as no case gives the same field twice.
    for (const auto& [field, value] : c.given) EXPECT_TRUE(row.original_mapped_values.emplace(field, value).second);
    const std::string compact = replaced(plain_compact, plain_cells, c.compact);
    const std::string stored = replaced(plain_stored, plain_stored_cells, c.stored);
    expect_every_writer_and_reader(row, compact, stored);

    std::vector<OriginalMappedValues::value_type> in_order = c.given;
    // Sorts by the field's own order, the one the container is expected to keep whatever order the
    // entries came in.
    std::sort(in_order.begin(), in_order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(std::vector<OriginalMappedValues::value_type>(row.original_mapped_values.begin(),
                                                            row.original_mapped_values.end()),
              in_order);
    EXPECT_EQ(row.original_mapped_values.size(), c.given.size());
    for (const auto& [field, value] : c.given) {
      EXPECT_EQ(row.original_mapped_values.at(field), value);
      // Tries to put an empty value over a held field, which must be refused. The loop below
      // compares the remaining entries with the given ones, so a value overwritten here would show
      // up there where other entries remain.
      EXPECT_FALSE(row.original_mapped_values.emplace(field, SourceValueSnapshot{}).second);
    }
    // Each entry taken away in turn leaves the others as they were.
    for (const auto& [field, value] : in_order) {
      // Erases from a copy, so every turn starts from the full row and takes away one field only.
      // The case with no cells does not enter this loop.
      ImportedRow less = row;
      EXPECT_EQ(less.original_mapped_values.erase(field), 1u);
      EXPECT_FALSE(less.original_mapped_values.contains(field));
      std::vector<OriginalMappedValues::value_type> rest;
      for (const auto& e : in_order) {
        // Keeps the order of the sorted list, so the comparison below also shows that an erase
        // does not reorder what is left.
        if (!(e.first == field)) rest.push_back(e);
      }
      EXPECT_EQ(std::vector<OriginalMappedValues::value_type>(less.original_mapped_values.begin(),
                                                              less.original_mapped_values.end()),
                rest);
      // The row shares its values with the copy until the erase, so its size shows that the erase
      // did not reach back.
      EXPECT_EQ(row.original_mapped_values.size(), c.given.size());
    }
  }
}

// A section's slice of a ledger holds the ledger's own source values, not a
// copy of them; the slice writes as it always did and its rows equal the
// ledger's.
TEST(RareRowMembers, ASliceSharesTheLedgersSourceValues) {
  std::vector<ImportedRow> rows;
  for (std::uint32_t n = 0; n < 6; ++n) {
    // Rows 2, 4 and 6 hold every rare member and rows 3, 5 and 7 are plain, so the slice takes in
    // both sorts.
    ImportedRow row = n % 2 == 0 ? with_every_member(n + 2) : plain_row(n + 2);
    // Replaces the plain row's account code: n of 0 and 3, which are rows 2 and 5, get 4000 and
    // the other four get 5000.
    row.normalized.account_code = n % 3 == 0 ? "4000" : "5000";
    rows.push_back(std::move(row));
  }
  ImportResult full;
  full.workbook_fingerprint = std::string(64, 'd');
  full.sheet_name = "GL";
  full.rows = SharedRows(std::move(rows));
  auto slice = slice_import_to_codes(full, {"5000"});
  ASSERT_TRUE(slice.has_value());
  const std::vector<ImportedRow>& cut = slice->rows.get();
  // The rows with code 5000, in ledger order. Rows 4 and 6 carry the rare members, and 3 and 7 do
  // not.
  const std::vector<std::uint32_t> numbers = {3, 4, 6, 7};
  // Must stop on a wrong size, because the loop indexes `numbers` by the slice's length.
  ASSERT_EQ(cut.size(), numbers.size());
  for (std::size_t i = 0; i < cut.size(); ++i) {
    SCOPED_TRACE(numbers[i]);
    // Row numbers start at 2, so number 3 is at index 1 of the full list.
    const ImportedRow& from = full.rows.get()[numbers[i] - 2];
    EXPECT_EQ(cut[i].identity.original_row_number, numbers[i]);
    EXPECT_EQ(cut[i], from);
    // Equal values would satisfy the comparison above even if they had been copied; equal
    // iterators and shares_with() show that both rows use the same storage.
    EXPECT_TRUE(cut[i].original_mapped_values.begin() == from.original_mapped_values.begin());
    EXPECT_TRUE(cut[i].original_mapped_values.shares_with(from.original_mapped_values));
    EXPECT_EQ(r::to_compact_text(cut[i]).value(), r::to_compact_text(from).value());
    EXPECT_EQ(stored_text(cut[i]), stored_text(from));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
