/*
 * Tests the retention checks by building a faithful paper over a real source file, spoiling one
 * thing and comparing the outcome. Where the full refusal text is compared, it also shows which
 * step refused, so the order of the checks is covered. Each table row edits a fresh paper but
 * shares one ledger, so those edits must touch the JSON only; tests that move or rewrite a source
 * file build a ledger of their own. The last test writes a small workbook and runs the read-back
 * helpers over its cells.
 */
#include "ledvik/import/paper_retention/paper_retention.hpp"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "sample_packets/legacy_test_fixture.hpp"
#include "sample_packets/signed_test_fixture.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::array_at;
using testing::at_path;
using testing::object_at;

// Written out again because the checks keep their own constants in an unnamed namespace, which
// cannot be reached from here.
constexpr std::string_view changed_signed = "Signed paper changed its selected source occurrence, side or amount.";
constexpr std::string_view changed_legacy =
    "Legacy paper changed a selected original occurrence, side or exact amount.";
constexpr std::string_view signed_artifacts = core::signed_artifacts_message;

// The checks see the paper itself, never the stored envelope that names its
// schema. A statement paper over the signed ledger: the -120.50 posting as a
// credit, the 80 posting as a debit.
json::Value signed_paper(const testing::SignedLedger& ledger) {
  // The index picks an occurrence in the ledger's population. The amount is passed separately,
  // without a sign, as the check expects.
  const auto item = [&](std::size_t index, std::string amount) {
    return json::Value(json::Object{
        {"amount", std::move(amount)},
        {"sourceSignedOccurrence", core::signed_occurrence_to_value(ledger.population.occurrences[index])}});
  };
  return json::Value(json::Object{{"signedSourcePopulation", ledger.population_value()},
                                  {"credits", json::Array{item(0, "120.50")}},
                                  {"debits", json::Array{item(1, "80")}}});
}

// A paper item for a legacy posting, under the given list.
json::Value legacy_item(const testing::LegacyLedger& ledger, std::size_t posting, std::string amount,
                        std::string side) {
  // The fixture calls the date "transactionDate" while the check reads "date", so the item is
  // rebuilt under the paper's names. The reference below points into fixture, which lives until
  // the return.
  json::Value fixture = ledger.item(posting, true, std::move(amount));
  json::Object& from = object_at(fixture);
  return json::Value(json::Object{{"side", std::move(side)},
                                  {"account", from["account"]},
                                  {"date", from["transactionDate"]},
                                  {"reference", from["reference"]},
                                  {"description", from["description"]},
                                  {"amount", from["amount"]},
                                  {"sourceLegacyOccurrence", from["sourceLegacyOccurrence"]}});
}

// A statement paper over the legacy ledger: the credit of 30 and the debit of 50.
json::Value legacy_paper(const testing::LegacyLedger& ledger) {
  // Posting 1 is the credit and posting 0 the debit. Each item's side repeats the name of its
  // list, which the check requires.
  return json::Value(json::Object{{"legacyAlignmentPopulation", ledger.population_value()},
                                  {"credits", json::Array{legacy_item(ledger, 1, "30", "credits")}},
                                  {"debits", json::Array{legacy_item(ledger, 0, "50.00", "debits")}}});
}

// The key must be present: erasing the end iterator is undefined behaviour.
void erase(json::Value& value, std::string_view key) { object_at(value).erase(object_at(value).find(key)); }

struct Case {
  const char* name;
  // A plain function pointer takes only lambdas without captures, so an edit can work from the
  // paper alone and not from the ledger.
  void (*edit)(json::Value& paper);
  std::optional<std::string_view> expected;  // nothing: the paper passes
};

TEST(SignedRetention, ProvesThePopulationAndEveryItem) {
  const testing::SignedLedger ledger;
  // An empty list passes while a missing one is refused: selecting nothing is allowed, losing the
  // list is not.
  const Case cases[] = {
      {"faithful", [](json::Value&) {}, std::nullopt},
      {"no credits", [](json::Value& p) { erase(p, "credits"); }, "Signed paper lost selected items."},
      {"credits not a list", [](json::Value& p) { at_path(p, {"credits"}) = json::Value("none"); },
       "Signed paper lost selected items."},
      {"empty credits", [](json::Value& p) { at_path(p, {"credits"}) = json::Array{}; }, std::nullopt},
      {"no population", [](json::Value& p) { erase(p, "signedSourcePopulation"); },
       "Signed paper lost its complete source population."},
      {"item without its occurrence", [](json::Value& p) { erase(at_path(p, {"debits", "0"}), "sourceSignedOccurrence"); },
       "Signed paper item lost source evidence."},
      {"item not an object", [](json::Value& p) { at_path(p, {"debits", "0"}) = json::Value("80"); },
       "Signed paper item lost source evidence."},
      {"amount a number", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value(80); },
       "Signed paper lacks amount."},
      {"amount not a decimal", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value("80,00"); },
       "Signed paper amount invalid."},
      {"projection not a decimal",
       [](json::Value& p) {
         // The altered projection no longer matches the population either, but it is parsed before
         // that comparison, so the message is the one about the projection.
         at_path(p, {"debits", "0", "sourceSignedOccurrence", "projected", "signed"}) = json::Value("eighty");
       },
       "Signed projection invalid."},
      {"amount changed", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value("80.01"); },
       changed_signed},
      {"amount in another form", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value("80.00"); },
       std::nullopt},
      {"second item on a used occurrence",
       [](json::Value& p) { array_at(at_path(p, {"debits"})).push_back(at_path(p, {"debits", "0"})); },
       changed_signed},
      {"credit under debits",
       [](json::Value& p) {
         // The credit is copied before its list is emptied.
         at_path(p, {"debits", "0"}) = at_path(p, {"credits", "0"});
         // Without this the posting would be used twice and refused for that. Now the amounts
         // agree, 120.50 against the absolute value of -120.50, and only the sign is wrong for a
         // debit.
         at_path(p, {"credits"}) = json::Array{};
       },
       changed_signed},
      {"occurrence outside the population",
       [](json::Value& p) {
         // The projection and the amount are changed together, so they still agree with each other
         // at 81. Only the comparison with the population, which holds 80, can refuse the item.
         at_path(p, {"debits", "0", "sourceSignedOccurrence", "projected", "signed"}) = json::Value("81");
         at_path(p, {"debits", "0", "amount"}) = json::Value("81");
       },
       changed_signed},
      {"occurrence left outside the lists",
       [](json::Value& p) { object_at(p)["notes"] = at_path(p, {"debits", "0"}); }, signed_artifacts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so that one edit cannot carry over into the next.
    json::Value paper = signed_paper(ledger);
    c.edit(paper);
    const auto result = check_signed_source_retention(paper);
    if (c.expected) {
      EXPECT_EQ(result, std::optional<std::string>(std::string(*c.expected)));
    } else {
      EXPECT_EQ(result, std::nullopt);
    }
  }
}

// The mirror image of the "credit under debits" row above, so both branches of the sign test are
// covered.
TEST(SignedRetention, CreditWithAPositiveProjectionIsChangedThoughTheAmountsAgree) {
  const testing::SignedLedger ledger;
  json::Value paper = signed_paper(ledger);
  // The credit item claims the 80 debit posting with its amount right.
  at_path(paper, {"credits", "0"}) = at_path(paper, {"debits", "0"});
  // Leaves the posting claimed once. The amount 80 equals the projection's 80, so the only thing
  // wrong is that a credit needs a negative projection.
  at_path(paper, {"debits"}) = json::Array{};
  EXPECT_EQ(check_signed_source_retention(paper), std::string(changed_signed));
}

TEST(SignedRetention, ZeroPostingFitsEitherList) {
  const testing::SignedLedger ledger;
  // Occurrence 2 is the zero posting. It joins the item already in the list, so the faithful items
  // are checked beside it.
  for (const char* list : {"credits", "debits"}) {
    SCOPED_TRACE(list);
    json::Value paper = signed_paper(ledger);
    json::Object zero;
    // The scale of the zero does not matter, because amounts are compared as decimals.
    zero.emplace("amount", json::Value("0.00"));
    zero.emplace("sourceSignedOccurrence", core::signed_occurrence_to_value(ledger.population.occurrences[2]));
    array_at(at_path(paper, {list})).emplace_back(std::move(zero));
    EXPECT_EQ(check_signed_source_retention(paper), std::nullopt);
  }
}

TEST(SignedRetention, SourceFileIsReadAgain) {
  {
    const testing::SignedLedger ledger;
    // The file moves after the ledger has built its population, so the evidence in the paper is
    // still complete. Only a fresh read of the source can notice.
    fs::rename(ledger.path, ledger.folder.path() / "moved.csv");
    EXPECT_EQ(check_signed_source_retention(signed_paper(ledger)),
              std::string("Signed original source is unavailable."));
  }
  {
    const testing::SignedLedger ledger;
    std::string edited(testing::debit_positive_csv);
    // The new word has the same length, so the file keeps its size and only its content tells the
    // edit.
    edited.replace(edited.find("Rent"), 4, "Rint");
    testing::write_file(ledger.path, testing::bytes_of(edited));
    const auto result = check_signed_source_retention(signed_paper(ledger));
    // Must hold a value before the next line dereferences it.
    ASSERT_TRUE(result.has_value());
    // The message about a changed item would mean that the edited source had passed the population
    // read and only failed later, at the items.
    EXPECT_NE(*result, std::string(changed_signed)) << "the population reader refuses first";
  }
}

TEST(SignedRetention, NonObjectsAndLegacyPapers) {
  EXPECT_EQ(check_signed_source_retention(json::Value("paper")),
            std::string("Signed paper lost its complete source population."));
  EXPECT_EQ(check_signed_source_retention(json::Value(json::Array{})),
            std::string("Signed paper lost its complete source population."));
  // The marker's value is null, so its name alone is enough for the refusal. It also takes
  // precedence over the lost population reported for the plain array above.
  const json::Value marked(json::Array{json::Value(json::Object{{"sourceLegacyOccurrence", json::Value()}})});
  EXPECT_EQ(check_signed_source_retention(marked), std::string(core::legacy_artifacts_message));

  // A paper with both populations is judged as legacy: its signed population
  // is a signed-source artifact there.
  const testing::SignedLedger signed_ledger;
  const testing::LegacyLedger legacy_ledger;
  json::Value both = legacy_paper(legacy_ledger);
  object_at(both)["signedSourcePopulation"] = signed_ledger.population_value();
  // Equal answers show that the paper was handed on; the next line fixes which answer it is.
  EXPECT_EQ(check_signed_source_retention(both), check_legacy_paper_retention(both));
  EXPECT_EQ(check_signed_source_retention(both), std::string(signed_artifacts));
  // A faithful legacy paper also passes through the signed entry point.
  EXPECT_EQ(check_signed_source_retention(legacy_paper(legacy_ledger)), std::nullopt);
}

// Works like the signed table, with more fields to spoil, since a legacy item repeats its
// posting's side, account, date, reference and description.
TEST(LegacyRetention, ProvesThePopulationAndEveryRow) {
  const testing::LegacyLedger ledger;
  const Case cases[] = {
      {"faithful", [](json::Value&) {}, std::nullopt},
      {"no population", [](json::Value& p) { erase(p, "legacyAlignmentPopulation"); },
       "Legacy paper lost original source proof."},
      {"no debits", [](json::Value& p) { erase(p, "debits"); }, "Legacy paper lost selected rows."},
      {"empty lists",
       [](json::Value& p) {
         // With no items left the population is still read and proven; the paper passes because
         // nothing unproven remains.
         at_path(p, {"credits"}) = json::Array{};
         at_path(p, {"debits"}) = json::Array{};
       },
       std::nullopt},
      {"side in the singular", [](json::Value& p) { at_path(p, {"credits", "0", "side"}) = json::Value("credit"); },
       changed_legacy},
      {"side in capitals", [](json::Value& p) { at_path(p, {"credits", "0", "side"}) = json::Value("Credits"); },
       changed_legacy},
      {"amount a cent off", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value("50.01"); },
       changed_legacy},
      {"amount signed", [](json::Value& p) { at_path(p, {"credits", "0", "amount"}) = json::Value("-30"); },
       changed_legacy},
      {"amount missing", [](json::Value& p) { erase(at_path(p, {"debits", "0"}), "amount"); },
       "Legacy selected amount is missing."},
      {"amount a number", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value(50); },
       "Legacy selected amount is missing."},
      {"amount not exact", [](json::Value& p) { at_path(p, {"debits", "0", "amount"}) = json::Value("fifty"); },
       "Legacy selection amount is not exact."},
      {"description edited", [](json::Value& p) { at_path(p, {"debits", "0", "description"}) = json::Value("x"); },
       changed_legacy},
      {"date missing", [](json::Value& p) { erase(at_path(p, {"debits", "0"}), "date"); }, changed_legacy},
      {"account not text", [](json::Value& p) { at_path(p, {"debits", "0", "account"}) = json::Value(1000); },
       changed_legacy},
      {"debit under credits",
       [](json::Value& p) {
         // A copy, taken before the debits are emptied.
         json::Value moved = at_path(p, {"debits", "0"});
         // The side is relabelled to suit its new list, so the text comparisons pass and the
         // amount of 50 still agrees. What remains to refuse the item is the sign of the posting,
         // which is a debit.
         at_path(moved, {"side"}) = json::Value("credits");
         at_path(p, {"credits"}) = json::Array{moved};
         at_path(p, {"debits"}) = json::Array{};
       },
       changed_legacy},
      {"second item on a used occurrence",
       [](json::Value& p) { array_at(at_path(p, {"debits"})).push_back(at_path(p, {"debits", "0"})); },
       changed_legacy},
      {"occurrence left outside the lists",
       [](json::Value& p) { object_at(p)["notes"] = at_path(p, {"debits", "0"}); }, core::legacy_artifacts_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value paper = legacy_paper(ledger);
    c.edit(paper);
    const auto result = check_legacy_paper_retention(paper);
    // No expected text means the check must return nothing at all.
    if (!c.expected) {
      EXPECT_EQ(result, std::nullopt);
    } else {
      EXPECT_EQ(result, std::optional<std::string>(std::string(*c.expected)));
    }
  }
}

TEST(LegacyRetention, OccurrenceAndSourceFailuresPassThrough) {
  const testing::LegacyLedger ledger;
  json::Value no_occurrence = legacy_paper(ledger);
  erase(at_path(no_occurrence, {"debits", "0"}), "sourceLegacyOccurrence");
  // Only the refusal is tested here, since its wording belongs to the resolver.
  EXPECT_TRUE(check_legacy_paper_retention(no_occurrence).has_value());

  json::Value moved_row = legacy_paper(ledger);
  // The evidence for the debit of 50 now says 51, while the item's own fields are untouched. The
  // resolver refuses it against the original posting, before the item's fields are compared.
  at_path(moved_row, {"debits", "0", "sourceLegacyOccurrence", "posting", "debit"}) = json::Value("51");
  EXPECT_EQ(check_legacy_paper_retention(moved_row), std::string("Legacy selection changed its original occurrence."));

  EXPECT_EQ(check_legacy_paper_retention(json::Value(7)), std::string("Legacy paper lost original source proof."));

  json::Value with_signed = legacy_paper(ledger);
  // The null value shows again that a signed marker counts by its name.
  object_at(with_signed)["signedAmountBasis"] = json::Value();
  EXPECT_EQ(check_legacy_paper_retention(with_signed), std::string(signed_artifacts));

  // Comes last because every later check over this ledger would find its source gone.
  fs::rename(ledger.path, ledger.folder.path() / "moved.xls");
  EXPECT_EQ(check_legacy_paper_retention(legacy_paper(ledger)), std::string("Legacy original source is unavailable."));
}

TEST(LegacyRetention, EditedSourceIsRefusedByTheReader) {
  const testing::LegacyLedger ledger;
  testing::Bytes edited = ledger.bytes;
  // One zero byte is added at the end and the original bytes stay as they were, yet the file must
  // no longer pass for the original.
  edited.push_back(0);
  testing::write_file(ledger.path, edited);
  const auto result = check_legacy_paper_retention(legacy_paper(ledger));
  ASSERT_TRUE(result.has_value());
  // As in the signed test, the refusal must come before the items are compared.
  EXPECT_NE(*result, std::string(changed_legacy));
}

// ---- Workbook read-back -------------------------------------------------------------

testing::Bytes read_file(const fs::path& path) {
  // Binary mode keeps the bytes as they are; in text mode some platforms translate line endings
  // and would damage the archive.
  std::ifstream in(path, std::ios::binary);
  // These iterators do not skip white space as formatted reads do. A file that cannot be opened
  // gives empty bytes, which the caller would see as a failed workbook read.
  return testing::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PaperReadBack, FindsTheSelectionTableAndComparesCells) {
  testing::ScratchFolder folder;
  const fs::path path = folder.path() / "paper.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Credits");
  // Holds only the near miss "Selection methods", to show that a longer text is not taken for the
  // heading.
  lxw_worksheet* plain = workbook_add_worksheet(book, "Notes");
  lxw_format* date = workbook_add_format(book);
  // The workbook stores a date as a number, and this format is what marks the cell as a date.
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_datetime midnight = {2024, 3, 1, 0, 0, 0};
  // Sheet row 0 stays empty, so the used range begins at row 1 and each row counted from the range
  // is one less than the row written here.
  worksheet_write_string(sheet, 1, 0, "Credits tested", nullptr);
  worksheet_write_string(sheet, 3, 0, "Date", nullptr);
  worksheet_write_string(sheet, 3, 2, "Selection method", nullptr);
  // A second match, lower down and in another column: the search must return the upper one.
  worksheet_write_string(sheet, 5, 1, "Selection method", nullptr);
  worksheet_write_datetime(sheet, 4, 0, &midnight, date);
  worksheet_write_number(sheet, 4, 1, 1500, nullptr);
  worksheet_write_string(sheet, 4, 2, "MUS", nullptr);
  worksheet_write_string(plain, 0, 0, "Selection methods", nullptr);
  // Closing writes the file and frees the book, so the file can be read only after this, and book,
  // sheet and format may not be used again.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  const auto read = workbook::read_workbook(read_file(path), SourceLimits{});
  ASSERT_TRUE(read.has_value()) << read.error().description;

  const SheetRows rows(read->sheets()[0]);
  // The heading was written in sheet row 3, which is row 2 of a range that starts at row 1.
  EXPECT_EQ(find_selection_method_row(rows), std::optional<std::size_t>(2)) << "rows count from the range's first";
  EXPECT_EQ(find_selection_method_row(SheetRows(read->sheets()[1])), std::nullopt);

  // Range row 3 is sheet row 4, the one data row, with a date, a number and a text in columns 0 to
  // 2.
  EXPECT_EQ(read_back_cell_text(rows.cell(3, 2)), std::optional<std::string>("MUS"));
  // Sheet row 1, column 1 lies inside the range but was never written.
  EXPECT_EQ(read_back_cell_text(rows.cell(0, 1)), std::nullopt) << "an empty cell";
  EXPECT_EQ(rows.cell(3, 3), std::nullopt) << "outside the range";
  // A cell that is not there differs even from saved empty text.
  EXPECT_TRUE(cell_differs(rows.cell(3, 3), "Selection method", json::Value("")));
  EXPECT_TRUE(cell_differs(rows.cell(99, 0), "Date", json::Value("2024-03-01")));

  EXPECT_FALSE(cell_differs(rows.cell(3, 0), "Date", json::Value("2024-03-01")));
  EXPECT_TRUE(cell_differs(rows.cell(3, 0), "Date", json::Value("2024-03-02")));
  // The same cell of 1500 is compared as a number under "Amount", where the scale is ignored, and
  // by its shown text under "Reference", where "1500.00" fails and "1500" passes.
  EXPECT_FALSE(cell_differs(rows.cell(3, 1), "Amount", json::Value("1500.00")));
  EXPECT_TRUE(cell_differs(rows.cell(3, 1), "Reference", json::Value("1500.00")));
  EXPECT_FALSE(cell_differs(rows.cell(3, 1), "Reference", json::Value("1500")));
  EXPECT_FALSE(cell_differs(rows.cell(3, 2), "Selection method", json::Value("MUS")));
  // Text is compared with regard to case.
  EXPECT_TRUE(cell_differs(rows.cell(3, 2), "Selection method", json::Value("mus")));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
