// Establishing the amount basis of a mapped sheet: every refusal text, in the
// order the establishment reaches them, and the contracts it builds when the
// source itself labels its amounts.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledvik/ledger_source/mapping/amount_basis.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::sheet_of;
using Rows = std::vector<std::vector<std::string>>;
using R = AssignmentRole;
using Choice = std::optional<AmountBasisChoice>;

// The two bases a case can choose. A case that passes std::nullopt instead stands for a mapping
// where nothing has been chosen yet.
constexpr auto ZAR = AmountBasisChoice::zarAsShown;
constexpr auto LCY = AmountBasisChoice::lcyAsShown;

// The outcome as one line: "refused: ...", "none", or the basis's currency,
// units and the columns it names.
std::string describe(const AmountBasisOutcome& outcome) {
  // The refusal is looked at first, so an outcome that carried both a refusal and a basis would
  // read as refused, and no expected contract line would match it.
  if (outcome.refusal) return "refused: " + *outcome.refusal;
  // Neither a refusal nor a basis is an outcome of its own. Plain headings with no choice end
  // here, and so does a header row that the sheet does not have.
  if (!outcome.basis) return "none";
  const auto& b = *outcome.basis;
  // Units follow the currency only when the contract has them, so units on headings and cells give
  // "ZAR units debit 0 credit 1", and without them the line starts "ZAR debit". Column numbers are
  // zero-based positions in the header.
  std::string out = b.currency + (b.units ? " " + *b.units : "") + " debit " + std::to_string(b.debit.column) +
                    " credit " + std::to_string(b.credit.column);
  if (b.cumulative) out += " running " + std::to_string(b.cumulative->column);
  if (b.denomination) out += " denominated by " + std::to_string(b.denomination->column);
  // The reason must be kCurrencyColumnReason exactly when a denominating column is named, and
  // unset otherwise. Either mismatch adds text that no expected string contains, so each accepted
  // case checks the reason without spelling it out.
  if (b.selection_reason != (b.denomination ? std::optional<std::string>(kCurrencyColumnReason) : std::nullopt)) {
    out += " with a wrong reason";
  }
  return out;
}

// A header of exactly `bytes` bytes that still reads as a qualified heading.
std::string padded_heading(std::string_view word, std::size_t bytes) {
  // The padding goes between the word and the label, so the heading keeps its "(ZAR)" ending at
  // whatever size is asked for.
  const std::string tail = " (ZAR)";
  // For "Debit" and 257 bytes this is 5 + 246 spaces + 6. `bytes` must be at least the word plus
  // the six-byte tail, because the subtraction is unsigned and would wrap to a huge count that
  // std::string refuses by throwing.
  return std::string(word) + std::string(bytes - word.size() - tail.size(), ' ') + tail;
}

// Each case is one small sheet, a column assignment and a choice, run through
// establish_amount_basis and compared as a whole line. Refused cases sit beside accepted ones that
// differ in little, which pins the boundary as well as the wording: a 257-byte heading is refused
// where 256 bytes pass, and a balance labelled LCY is refused where one labelled ZAR joins the
// contract.
TEST(AmountBasisRefusals, EachRefusalText) {
  struct Case {
    const char* name;
    Rows rows;  // the header on row 1
    // Zero-based positions in the header. They may point past its end on purpose: 7 and 5 against
    // a three-column header produce the "outside the source header" refusal.
    std::vector<ColumnAssignment> columns;
    // Left empty, this gives the request to choose a basis where the source offers one, and "none"
    // where the headings are plain and no Currency column stands beside them.
    Choice choice;
    // The complete text from describe(), not a fragment, so a changed word, column or currency
    // fails the case.
    std::string expected;
  };
  // The usual assignment. Headings from column 3 onward, such as "Debit FC" or "Currency", are
  // never assigned by it, so cases that use it show what unassigned columns do to the outcome.
  const std::vector<ColumnAssignment> pair = {{0, R::date}, {1, R::debit}, {2, R::credit}};
  const Rows plain = {{"Date", "Debit", "Credit"}, {"2024-03-01", "10.00", ""}};
  // The same data as `plain` with the label moved into the headings. That alone turns the ZAR
  // choice from a refusal into something that can be established.
  const Rows labelled = {{"Date", "Debit (ZAR)", "Credit (ZAR)"}, {"2024-03-01", "10.00", ""}};
  // Builds a plain pair beside a Currency column at position 3, with one data row reading ZAR and
  // 10.00 as debit. Extra headings start at position 4. `extra` and `values` need the same length,
  // or the data row no longer lines up with its header.
  auto with_currency = [](std::vector<std::string> extra, std::vector<std::string> values) {
    std::vector<std::string> header = {"Date", "Debit", "Credit", "Currency"};
    std::vector<std::string> row = {"2024-03-01", "10.00", "", "ZAR"};
    header.insert(header.end(), extra.begin(), extra.end());
    row.insert(row.end(), values.begin(), values.end());
    return Rows{header, row};
  };
  // No Date column here, so debit is column A, credit B and the currency metadata C. The cases
  // that use this shape assign 0 and 1 instead of `pair`.
  Rows c12 = {{"Debit (ZAR)", "Credit (ZAR)", "Amount currency"}};
  // Ten agreeing rows fill sheet rows 2 to 11, so the cell that disagrees lands on row 12 and the
  // refusal has to report a two-digit row.
  for (int r = 2; r < 12; ++r) c12.push_back({"1.00", "", "ZAR"});
  // The padding matters: the refusal is expected to read "USD" without the surrounding spaces.
  c12.push_back({"1.00", "", " USD "});
  const std::string long_text(70, 'x');
  // Seventy characters of two bytes each, 140 bytes in all. The expected text keeps the first 128
  // bytes, which is 64 whole characters, while the ASCII text keeps 64 bytes. Together they show
  // that the limit counts characters and does not split one.
  const std::string long_accented = [] {
    std::string s;
    for (int i = 0; i < 70; ++i) s += "\xC3\xA9";  // é
    return s;
  }();

  // Cases that turn on cell values carry data rows; those decided by headings or assignments often
  // have a header alone. Currency cells are compared without regard to case or padding, so " zar "
  // beside 10.00 agrees, and a blank is accepted on the row without an amount, while USD beside
  // 5.00 refuses the sheet. An unlabelled running balance is dropped from the contract without a
  // refusal, but one labelled LCY refuses it. A Units cell needs matching units in the headings:
  // "units" fails under "Debit (ZAR)" and passes under "Debit (ZAR, units)".
  const std::vector<Case> cases = {
      // Several unlabelled pairs.
      {"several pairs, no basis chosen", {{"Date", "Debit", "Credit", "Debit FC", "Credit FC"}}, pair, std::nullopt,
       "refused: " + std::string(kSeveralPairsMessage)},
      {"several pairs, a basis chosen over a plain pair", {{"Date", "Debit", "Credit", "Debit FC", "Credit FC"}}, pair,
       ZAR, "refused: " + std::string(kSeveralPairsMessage)},
      {"several pairs, a basis chosen over a labelled pair",
       {{"Date", "Debit (ZAR)", "Credit (ZAR)", "Debit", "Credit", "Debit FC", "Credit FC"}}, pair, ZAR,
       "ZAR debit 1 credit 2"},
      // No basis chosen.
      {"no basis chosen over qualified headings", labelled, pair, std::nullopt,
       "refused: " + std::string(kChooseSupportedBasis)},
      {"no basis chosen beside a filled Currency column", with_currency({}, {}), pair, std::nullopt,
       "refused: " + std::string(kChooseSupportedBasis)},
      {"no basis chosen over plain headings", plain, pair, std::nullopt, "none"},
      // Columns and header sizes.
      {"a 257-byte amount heading", {{"Date", padded_heading("Debit", 257), "Credit (ZAR)"}}, pair, ZAR,
       "refused: Typed source amount/metadata headers exceed the 256-byte evidence limit; no labels are truncated"},
      {"a 256-byte amount heading", {{"Date", padded_heading("Debit", 256), "Credit (ZAR)"}}, pair, ZAR,
       "ZAR debit 1 credit 2"},
      {"no credit column", labelled, {{0, R::date}, {1, R::debit}}, ZAR,
       "refused: Select both explicitly qualified debit and credit columns"},
      {"a credit column beyond the header", labelled, {{0, R::date}, {1, R::debit}, {7, R::credit}}, ZAR,
       "refused: Selected amount column is outside the source header"},
      {"a running balance beyond the header", labelled, {{0, R::date}, {1, R::debit}, {2, R::credit}, {5, R::cumulative}},
       ZAR, "refused: Selected amount column is outside the source header"},
      // Labelled pairs.
      {"two different labels", {{"Date", "Debit (ZAR)", "Credit (LCY)"}}, pair, ZAR,
       "refused: Debit header \"Debit (ZAR)\" and credit header \"Credit (LCY)\" do not share one source label. "
       "Choose one pair; nothing is converted."},
      {"LCY chosen over ZAR labels", labelled, pair, LCY,
       "refused: The selected basis is LCY, but the amount headers are labelled ZAR. Nothing is converted and "
       "functional currency is not inferred."},
      {"ZAR chosen over USD labels", {{"Date", "Debit (USD)", "Credit (USD)"}}, pair, ZAR,
       "refused: The selected basis is ZAR, but the amount headers are labelled USD. Nothing is converted and "
       "functional currency is not inferred."},
      {"LCY labels", {{"Date", "Debit LCY", "Credit LCY"}}, pair, LCY, "LCY debit 1 credit 2"},
      {"a running balance under another label", {{"Date", "Debit (ZAR)", "Credit (ZAR)", "Balance (LCY)"}},
       {{0, R::date}, {1, R::debit}, {2, R::credit}, {3, R::cumulative}}, ZAR,
       "refused: Cumulative header \"Balance (LCY)\" uses a different source label from the selected ZAR amounts. "
       "It stays unresolved; nothing is converted."},
      {"a running balance under the same label", {{"Date", "Debit (ZAR)", "Credit (ZAR)", "Balance (ZAR)"}},
       {{0, R::date}, {1, R::debit}, {2, R::credit}, {3, R::cumulative}}, ZAR, "ZAR debit 1 credit 2 running 3"},
      {"an unlabelled running balance stays out", {{"Date", "Debit (ZAR)", "Credit (ZAR)", "Balance"}},
       {{0, R::date}, {1, R::debit}, {2, R::credit}, {3, R::cumulative}}, ZAR, "ZAR debit 1 credit 2"},
      // Plain pairs and the Currency column.
      {"plain headings without a Currency column", plain, pair, ZAR,
       "refused: Only explicitly source-labelled ZAR or LCY amounts as shown are supported. Debit header \"Debit\" "
       "is not one of those labels; nothing is converted."},
      {"another debit column", with_currency({"Debit (USD)"}, {""}), pair, ZAR,
       "refused: Another debit or credit column is present, so a Currency column does not choose the amount pair. "
       "Nothing is converted."},
      {"a qualified running balance", with_currency({"Balance (ZAR)"}, {""}), pair, ZAR,
       "refused: A qualified running balance uses a different label from the Currency column. Nothing is converted."},
      {"two Currency columns", with_currency({"Currency"}, {"ZAR"}), pair, ZAR,
       "refused: More than one Currency column is present, so the amount denomination stays unresolved. Nothing is "
       "converted."},
      {"a Units column with a value", with_currency({"Units"}, {"units"}), pair, ZAR,
       "refused: Currency metadata conflicts with ZAR on the Currency column. Nothing is converted and functional "
       "currency is not inferred."},
      {"an Amount currency of USD", with_currency({"Amount currency"}, {"USD"}), pair, ZAR,
       "refused: Currency metadata conflicts with ZAR on the Currency column. Nothing is converted and functional "
       "currency is not inferred."},
      {"a Source currency column", with_currency({"Source currency"}, {"ZAR"}), pair, ZAR,
       "refused: A Source Currency column does not denominate plain Debit and Credit, and it does not describe a "
       "separate local-currency pair. Nothing is converted."},
      {"a USD row with an amount",
       {{"Date", "Debit", "Credit", "Currency"}, {"2024-03-01", "10.00", "", "ZAR"}, {"2024-03-02", "", "5.00", "USD"}},
       pair, ZAR,
       "refused: A Currency column beside plain Debit and Credit is not ZAR on every row that has an amount. Mixed, "
       "blank, or other codes stay unresolved. Nothing is converted."},
      {"LCY chosen over a ZAR Currency column", with_currency({}, {}), pair, LCY,
       "refused: The Currency column reads ZAR on the amount rows, and the selected basis is LCY. Nothing is "
       "converted and functional currency is not inferred."},
      {"a Currency column reading ZAR, zar, or blank where there is no amount",
       {{"Date", "Debit", "Credit", "Currency", "Amount currency"},
        {"2024-03-01", "10.00", "", "ZAR", "zar"},
        {"2024-03-02", "", "10.00", " zar ", ""},
        {"", "", "", "", ""}},
       pair, ZAR, "ZAR debit 1 credit 2 denominated by 3"},
      // Metadata cells against the established contract.
      {"an Amount currency cell that disagrees, in C12", c12, {{0, R::debit}, {1, R::credit}}, ZAR,
       "refused: Supplied currency metadata conflicts with the selected ZAR headers or remains unresolved; no "
       "functional currency is inferred and nothing is converted. The conflicting cell is C12 and reads \"USD\". No "
       "conversion is performed."},
      {"a Units cell under headings without units", {{"Debit (ZAR)", "Credit (ZAR)", "Units"}, {"1.00", "", "units"}},
       {{0, R::debit}, {1, R::credit}}, ZAR,
       "refused: Supplied source units conflict with selected header units; absence is not a scale. The conflicting "
       "cell is C2 and reads \"units\". No conversion is performed."},
      {"a conflicting text is cut to 64 characters",
       {{"Debit (ZAR)", "Credit (ZAR)", "Functional currency"}, {"1.00", "", long_accented}},
       {{0, R::debit}, {1, R::credit}}, ZAR,
       "refused: Supplied currency metadata conflicts with the selected ZAR headers or remains unresolved; no "
       "functional currency is inferred and nothing is converted. The conflicting cell is C2 and reads \"" +
           long_accented.substr(0, 128) + "\". No conversion is performed."},
      {"a long conflicting ASCII text", {{"Debit (ZAR)", "Credit (ZAR)", "Amount currency"}, {"1.00", "", long_text}},
       {{0, R::debit}, {1, R::credit}}, ZAR,
       "refused: Supplied currency metadata conflicts with the selected ZAR headers or remains unresolved; no "
       "functional currency is inferred and nothing is converted. The conflicting cell is C2 and reads \"" +
           long_text.substr(0, 64) + "\". No conversion is performed."},
      {"units on both the headings and the cells",
       {{"Debit (ZAR, units)", "Credit (ZAR, units)", "Units"}, {"1.00", "", "units"}},
       {{0, R::debit}, {1, R::credit}}, ZAR, "ZAR units debit 0 credit 1"},
  };
  // One source serves every case, since only its fingerprint is needed here. It holds no sheets;
  // the sheet under test is passed separately.
  OpenedSource source;
  source.native_fingerprint = "9c2f5e";
  for (const Case& c : cases) {
    // All cases share one expectation, so the name is what tells a failure apart. EXPECT rather
    // than ASSERT lets the remaining cases run after a mismatch.
    SCOPED_TRACE(c.name);
    const SourceSheet sheet = sheet_of("GL", c.rows);
    // The layout starts without columns, and the case supplies both them and the choice. Its sheet
    // name matches the one given to sheet_of.
    LayoutMapping mapping = testing::layout("GL", 1, LayoutKind::flat, {});
    mapping.columns = c.columns;
    mapping.amount_basis = c.choice;
    EXPECT_EQ(describe(establish_amount_basis(source, sheet, mapping)), c.expected);
  }
}

// The headings, columns and choice here would give a ZAR contract in the table above. What is
// lacking is the evidence of where the amounts came from: a sheet name that is more than a space,
// or a fingerprint of the source.
TEST(AmountBasisRefusals, AContractWithoutPhysicalEvidenceIsRefused) {
  const Rows rows = {{"Date", "Debit (ZAR)", "Credit (ZAR)"}, {"2024-03-01", "10.00", ""}};
  LayoutMapping mapping = testing::layout(" ", 1, LayoutKind::flat, {{0, R::date}, {1, R::debit}, {2, R::credit}});
  mapping.amount_basis = ZAR;
  OpenedSource source;
  source.native_fingerprint = "9c2f5e";
  EXPECT_EQ(describe(establish_amount_basis(source, sheet_of(" ", rows), mapping)),
            "refused: The selected amount basis is unsupported or lacks physical source evidence.");
  // An empty fingerprint ends in the same text, this time with a sheet named GL.
  source.native_fingerprint.clear();
  EXPECT_EQ(describe(establish_amount_basis(source, sheet_of("GL", rows), mapping)),
            "refused: The selected amount basis is unsupported or lacks physical source evidence.");
  // Without the header row there is nothing to establish.
  mapping.header_row = 9;
  // The fingerprint is put back so that the missing header is what decides. The sheet has two rows
  // and the mapping now asks for row 9, which gives "none" and not a refusal.
  source.native_fingerprint = "9c2f5e";
  EXPECT_EQ(describe(establish_amount_basis(source, sheet_of("GL", rows), mapping)), "none");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
