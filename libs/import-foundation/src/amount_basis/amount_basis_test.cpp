/*
 * Checks heading reading, basis checks, evidence checks, the evidence budget and the identity
 * form, mostly through tables of cases. In the basis and evidence tables a case takes a fresh
 * valid fixture, changes it and compares the complete outcome text, so it shows which rule refused
 * and not merely that one did. The fixtures build on each other: the Currency-column basis starts
 * from the qualified one, and both postings start from a basis. A change to a shared fixture
 * therefore reaches many cases at once.
 */
#include "ledvik/import/amount_basis/amount_basis.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using core::AmountCell;
using core::AmountColumn;
using core::AmountEvidence;

// The originals have internal linkage in amount_basis.cpp and cannot be named here, so the texts
// are written out again.
constexpr const char* kUnsupported =
    "The selected amount basis is unsupported or lacks physical source evidence.";
constexpr const char* kCurrencyColumn =
    "A Currency-column basis must keep plain Debit and Credit headers, ZAR as shown, and the "
    "reason that column was used. Nothing is converted.";
constexpr const char* kDistinct =
    "Selected amount columns must have distinct physical identities and compatible explicit "
    "ZAR/unit qualifiers.";
constexpr const char* kReasonAlone =
    "A selection reason is stored only with the Currency column that denominated plain Debit and "
    "Credit.";
constexpr const char* kIdentity =
    "Amount evidence does not match the selected physical source identity.";
constexpr const char* kHeaderLimit =
    "Typed raw source headers exceed the 256-byte evidence limit; no text is truncated.";
constexpr const char* kUnits =
    "Supplied source units conflict with selected header units; absence is not a scale.";
constexpr const char* kPlain =
    "Typed packet amounts must be plain unchanged decimals, without currency tokens.";
constexpr const char* kColumns = "Amount evidence repeats or exceeds physical source columns.";
constexpr const char* kSideMissing = "Selected raw amount cell evidence is missing";
constexpr const char* kSide =
    "Selected raw source amount evidence disagrees with the unchanged packet side.";
constexpr const char* kCumulativeMissing = "Selected cumulative evidence is missing";
constexpr const char* kCumulative =
    "Selected cumulative evidence disagrees with the chosen amount basis.";
constexpr const char* kCurrencyMissing = "Selected Currency column evidence is missing";
constexpr const char* kNotZar =
    "The Currency column evidence is not ZAR as shown on this posting. Nothing is converted.";
constexpr const char* kSigned =
    "Signed amount does not equal unchanged selected debit less credit.";

// Gives success a text of its own, so one expected string per case covers both results and a
// failed comparison prints the message.
std::string outcome(const Result<void>& r) { return r ? "ok" : r.error(); }

// ---- Headings -------------------------------------------------------------------

TEST(AmountHeadings, RolesAndQualifiers) {
  using R = AmountHeadingRole;
  // Units stay unset: a heading that states only a currency says nothing of units, and the
  // comparison covers that too.
  const HeadingQualifier zar{"ZAR", std::nullopt};
  const HeadingQualifier lcy{"LCY", std::nullopt};
  const HeadingQualifier lcy_units{"LCY", "units"};
  struct Case {
    std::string_view heading;
    std::optional<R> role;
    std::optional<HeadingQualifier> qualifier;
  };
  // Role and qualifier are separate columns because they are read separately. "Debit (USD)" keeps
  // its role while its qualifier is not recognised, and "Balance ( lcy ,  Units )" shows that each
  // piece inside the bracket is normalised on its own.
  const Case cases[] = {
      {"Debit", R::Debit, std::nullopt},
      {"  DEBITS. ", R::Debit, std::nullopt},
      {"Debiet", R::Debit, std::nullopt},
      {"Debit amount (ZAR)", R::Debit, zar},
      {"Debit (USD)", R::Debit, std::nullopt},
      {"Debit ZAR", R::Debit, zar},
      {"Krediet", R::Credit, std::nullopt},
      {"Credit  amount", R::Credit, std::nullopt},
      {"Credit LCY", R::Credit, lcy},
      {"Balance (LCY)", R::Cumulative, lcy},
      {"Balance (LCY, units)", R::Cumulative, lcy_units},
      {"Balance ( lcy ,  Units )", R::Cumulative, lcy_units},
      {"Saldo.", R::Cumulative, std::nullopt},
      {"Running balance", R::Cumulative, std::nullopt},
      {"Cumulative", R::Cumulative, std::nullopt},
      {"Amount", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"Debit (ZAR", R::Debit, std::nullopt},  // no closing bracket
      {"Debit (ZAR, units, net)", R::Debit, std::nullopt},
      {"Debit (units, ZAR)", R::Debit, std::nullopt},
      {"(ZAR)", std::nullopt, zar},                  // a qualifier needs no role
      {"Currency ZAR", std::nullopt, std::nullopt},  // without "(" it does
  };
  for (const Case& c : cases) {
    // Names the heading in the output when one of the expectations fails, since all cases share
    // the same two lines.
    SCOPED_TRACE(std::string(c.heading));
    EXPECT_EQ(amount_heading_role(c.heading), c.role);
    EXPECT_EQ(amount_heading_qualifier(c.heading), c.qualifier);
  }
}

TEST(AmountHeadings, PlainCurrencyAndMetadataHeadings) {
  using R = AmountHeadingRole;
  struct Case {
    std::string_view heading;
    // The role asked for, not the one expected: "Credit" asked as a debit is not plain.
    R role;
    bool plain;
  };
  // "Debit ZAR" fails because it states a currency, "Debit (note 3)" because its bracket remains
  // once "(if avail)" has been looked for.
  const Case cases[] = {
      {"Debit", R::Debit, true},           {"Debit amount", R::Debit, true},
      {"Credits.", R::Credit, true},       {"Debit (if avail)", R::Debit, true},
      {"Debit ZAR", R::Debit, false},      {"Debit (ZAR)", R::Debit, false},
      {"Debit (note 3)", R::Debit, false}, {"Credit", R::Debit, false},
      {"Balance", R::Cumulative, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.heading));
    EXPECT_EQ(is_plain_amount_heading(c.heading, c.role), c.plain);
  }
  EXPECT_TRUE(is_currency_heading(" Currency "));
  // The whole heading has to match, not just its start.
  EXPECT_FALSE(is_currency_heading("Currency code"));
  // Mixed case and doubled spaces show that the heading is normalised before it is compared.
  for (std::string_view h : {"unit", "Units", "Amount  units", "currency", "Amount Currency",
                             "Source currency", "FUNCTIONAL CURRENCY"}) {
    EXPECT_TRUE(is_amount_metadata_heading(h)) << h;
  }
  EXPECT_FALSE(is_amount_metadata_heading("Amounts"));
}

// ---- Bases ------------------------------------------------------------------------

AmountBasis qualified_basis() {
  // A basis that passes as it stands. The other fixtures and most basis cases begin here, so it
  // must stay valid or their refusals would no longer come from the change each case makes.
  AmountBasis b;
  // Written out, not taken from amount_basis_version, so a change of that constant shows up as
  // failing tests.
  b.version = "ledvik-gl-amount-basis-v1";
  // The postings below repeat this value as their source fingerprint; if the two differ, step 1 of
  // the evidence check refuses every posting.
  b.source_fingerprint = core::NativeFingerprint{"4aa3e4b34416e6c9"};
  b.source_sheet = "GL";
  b.header_row = 1;
  // One heading puts the code in brackets and the other after a space, so both spellings are
  // covered. Columns 3 and 4 leave 5 free for a running balance or a Currency column.
  b.debit = AmountColumn{3, "Debit (ZAR)"};
  b.credit = AmountColumn{4, "Credit ZAR"};
  b.currency = "ZAR";
  return b;
}

AmountBasis currency_column_basis() {
  AmountBasis b = qualified_basis();
  // The headings lose their qualifier here, as a basis with a Currency column must have plain
  // ones; the currency stays ZAR from the fixture above.
  b.debit = AmountColumn{3, "Debit"};
  b.credit = AmountColumn{4, "Credit"};
  b.denomination = AmountColumn{5, "Currency"};
  b.selection_reason = std::string(currency_column_selection_reason);
  return b;
}

TEST(AmountBasisCheck, AcceptsBasesThatProveThemselves) {
  struct Case {
    const char* what;
    std::function<void(AmountBasis&)> change;
  };
  const Case cases[] = {
      {"explicit ZAR headings", [](AmountBasis&) {}},
      {"LCY headings",
       [](AmountBasis& b) {
         // Currency and headings have to change together, because each heading must state exactly
         // what the basis states.
         b.currency = "LCY";
         b.debit.header = "Debit (LCY)";
         b.credit.header = "Credit LCY";
       }},
      {"units on every heading",
       [](AmountBasis& b) {
         // Units are part of that comparison, so both headings carry them as soon as the basis
         // does.
         b.units = "units";
         b.debit.header = "Debit (ZAR, units)";
         b.credit.header = "Credit (ZAR, units)";
       }},
      {"with a running balance",
       [](AmountBasis& b) {
         b.cumulative = AmountColumn{5, "Balance (ZAR)"};
       }},
      {"limits at their edges",
       [](AmountBasis& b) {
         // The highest accepted values; the table of refusals goes one past each of them, with row
         // 1048577 and 129 bytes for the sheet and the fingerprint.
         b.header_row = 1048576;
         b.source_sheet = std::string(128, 's');
         // Far longer than the 16 digits check_source_identity_form allows: the basis check bounds
         // only the length, at 128.
         b.source_fingerprint.hex = std::string(128, 'f');
         // The last accepted column; 512 is refused in the next table.
         b.debit.column = 511;
         // 5 bytes of "Debit", 245 spaces and 6 bytes of " (ZAR)". The length counts the raw
         // heading, while its role and qualifier are read from normalised text, so the spaces do
         // not disturb them.
         b.debit.header = "Debit" + std::string(245, ' ') + " (ZAR)";  // 256 bytes
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so no change carries over to the next.
    AmountBasis b = qualified_basis();
    c.change(b);
    EXPECT_EQ(outcome(check_amount_basis(b)), "ok");
  }
  // Stands outside the table because the cases there all start from the qualified basis.
  EXPECT_EQ(outcome(check_amount_basis(currency_column_basis())), "ok");
}

TEST(AmountBasisCheck, RefusesEachBadBasisWithItsMessage) {
  struct Case {
    const char* what;
    bool currency_column;  // start from the Currency-column basis
    std::function<void(AmountBasis&)> change;
    // Tells the rules apart: the same field can be refused under different messages, depending on
    // which kind of basis it belongs to.
    const char* message;
  };
  // Two Currency-column cases end in the distinct-columns message because they pass the first
  // group of tests. A debit on column 5 is still plainly headed, and collides only when the
  // Currency column is recorded. "Currency" with 249 spaces still reads as a Currency heading, but
  // its 257 bytes are one too many.
  const Case cases[] = {
      {"version one character off", false,
       [](AmountBasis& b) { b.version = "ledvik-gl-amount-basis-v2"; }, kUnsupported},
      {"currency in lower case", false, [](AmountBasis& b) { b.currency = "zar"; }, kUnsupported},
      {"another currency", false, [](AmountBasis& b) { b.currency = "USD"; }, kUnsupported},
      {"sheet only spaces", false, [](AmountBasis& b) { b.source_sheet = "   "; }, kUnsupported},
      {"sheet too long", false, [](AmountBasis& b) { b.source_sheet = std::string(129, 's'); },
       kUnsupported},
      {"header row 0", false, [](AmountBasis& b) { b.header_row = 0; }, kUnsupported},
      {"header row 1048577", false, [](AmountBasis& b) { b.header_row = 1048577; }, kUnsupported},
      {"no fingerprint", false, [](AmountBasis& b) { b.source_fingerprint.hex.clear(); },
       kUnsupported},
      {"fingerprint too long", false,
       [](AmountBasis& b) { b.source_fingerprint.hex = std::string(129, 'f'); }, kUnsupported},
      // Currency-column bases.
      {"Currency column with units", true, [](AmountBasis& b) { b.units = "units"; },
       kCurrencyColumn},
      {"Currency column with a qualified debit", true,
       [](AmountBasis& b) { b.debit.header = "Debit (ZAR)"; }, kCurrencyColumn},
      {"Currency column in LCY", true, [](AmountBasis& b) { b.currency = "LCY"; }, kCurrencyColumn},
      {"Currency column with a running balance", true,
       [](AmountBasis& b) {
         // Column 6 is free and the heading is plain, so the refusal comes from having a running
         // balance at all.
         b.cumulative = AmountColumn{6, "Balance"};
       },
       kCurrencyColumn},
      {"Currency column without its reason", true,
       [](AmountBasis& b) { b.selection_reason.reset(); }, kCurrencyColumn},
      {"Currency column with another reason", true,
       [](AmountBasis& b) { b.selection_reason->pop_back(); }, kCurrencyColumn},
      {"denomination not a Currency heading", true,
       [](AmountBasis& b) { b.denomination->header = "Currency code"; }, kCurrencyColumn},
      {"debit on the Currency column", true, [](AmountBasis& b) { b.debit.column = 5; }, kDistinct},
      {"Currency heading too long", true,
       [](AmountBasis& b) { b.denomination->header = "Currency" + std::string(249, ' '); },
       kDistinct},
      // Bases without a Currency column.
      {"plain headings", false,
       [](AmountBasis& b) {
         // Plain headings state no currency, and without a Currency column nothing else does, so
         // they cannot match the ZAR of the basis.
         b.debit.header = "Debit";
         b.credit.header = "Credit";
       },
       kDistinct},
      {"units heading without units", false,
       [](AmountBasis& b) { b.debit.header = "Debit (ZAR, units)"; }, kDistinct},
      {"units without a units heading", false, [](AmountBasis& b) { b.units = "units"; },
       kDistinct},
      {"LCY heading for ZAR", false, [](AmountBasis& b) { b.credit.header = "Credit (LCY)"; },
       kDistinct},
      {"credit heading in the debit slot", false,
       [](AmountBasis& b) { b.debit.header = "Credit (ZAR)"; }, kDistinct},
      {"one column twice", false, [](AmountBasis& b) { b.credit.column = 3; }, kDistinct},
      {"column 512", false, [](AmountBasis& b) { b.credit.column = 512; }, kDistinct},
      {"heading of 257 bytes", false,
       [](AmountBasis& b) { b.debit.header = "Debit" + std::string(246, ' ') + " (ZAR)"; },
       kDistinct},
      {"unqualified running balance", false,
       [](AmountBasis& b) {
         // The column is free and the role is right; only the missing currency is refused.
         b.cumulative = AmountColumn{5, "Balance"};
       },
       kDistinct},
      {"running balance on the credit column", false,
       [](AmountBasis& b) {
         // The heading would pass, but credit already holds column 4.
         b.cumulative = AmountColumn{4, "Balance (ZAR)"};
       },
       kDistinct},
      {"a reason without a Currency column", false,
       [](AmountBasis& b) { b.selection_reason = std::string(currency_column_selection_reason); },
       kReasonAlone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Currency-column rules are reached only when a denomination is set, so those cases need the
    // other starting point.
    AmountBasis b = c.currency_column ? currency_column_basis() : qualified_basis();
    c.change(b);
    EXPECT_EQ(outcome(check_amount_basis(b)), c.message);
  }
}

// ---- Evidence -----------------------------------------------------------------------

struct Posting {
  // The four inputs of check_amount_evidence, kept together so that a case can change any of them
  // and the fixture stays consistent elsewhere.
  AmountBasis basis;
  AmountEvidence evidence;
  PostingSource source;
  PacketAmounts amounts;

  [[nodiscard]] std::string check() const {
    return outcome(check_amount_evidence(evidence, basis, source, amounts));
  }
  // Blank cells on the free columns from 0 up, until there are `count` cells.
  void fill_to(std::size_t count) {
    // Ends on the number of cells, not on c, and does nothing when there are enough already. From
    // columns 0, 3, 4 and 5, filling to 512 uses exactly columns 0 to 511. Filling to 513 also
    // takes column 512, but the count is refused in step 1, before step 4 looks at columns.
    for (std::uint32_t c = 0; evidence.cells.size() < count; ++c) {
      bool used = false;
      for (const AmountCell& existing : evidence.cells) used = used || existing.column == c;
      // The text is blank and the heading is no amount or metadata heading, so the added cells
      // affect only the cell count.
      if (!used) evidence.cells.push_back({c, "Memo", ""});
    }
  }
  // The fixture's cell on `column`; every case names one that exists.
  AmountCell& cell(std::uint32_t column) {
    // The reference is into evidence.cells, so it must not be kept across a push_back.
    for (AmountCell& c : evidence.cells) {
      if (c.column == column) return c;
    }
    // Ends the test program when a case names a column the fixture lacks, since there is no cell
    // to return a reference to.
    std::abort();
  }
};

// A debit of R100 with a running balance, on row 7 of sheet GL.
Posting debit_posting() {
  Posting p;
  p.basis = qualified_basis();
  // Replaces the spelling "Credit ZAR" so that the basis has the very header the cell below
  // carries; the evidence check compares the two byte for byte.
  p.basis.credit.header = "Credit (ZAR)";
  p.basis.cumulative = AmountColumn{5, "Balance (ZAR)"};
  p.evidence.source_row = 7;
  // The Date cell belongs to no basis column and shows that other cells of the row may be kept as
  // well.
  p.evidence.cells = {{0, "Date", "2024-03-01"},
                      {3, "Debit (ZAR)", "R100"},
                      {4, "Credit (ZAR)", ""},
                      {5, "Balance (ZAR)", "1,100.00"}};
  // Fingerprint, sheet and row repeat what the basis and the evidence say; step 1 compares all
  // three.
  p.source = PostingSource{core::NativeFingerprint{"4aa3e4b34416e6c9"}, "GL", 7};
  // The cell says "R100" and the packet "100": the values agree though the texts do not. The
  // credit is empty because its cell is blank, and the signed amount is 100 less nothing.
  p.amounts = PacketAmounts{"100", "", "100"};
  return p;
}

Posting denominated_posting() {
  Posting p;
  p.basis = currency_column_basis();
  p.evidence.source_row = 7;
  // Brackets make the credit negative, and " zar " is accepted because the Currency cell is
  // normalised before it is compared.
  p.evidence.cells = {{3, "Debit", ""}, {4, "Credit", "(25.50)"}, {5, "Currency", " zar "}};
  p.source = PostingSource{core::NativeFingerprint{"4aa3e4b34416e6c9"}, "GL", 7};
  // Signed is debit less credit, so 0 - (-25.50) gives 25.50, which equals "25.5" as a decimal.
  p.amounts = PacketAmounts{"", "-25.50", "25.5"};
  return p;
}

TEST(AmountEvidenceCheck, EachStepRefusesItsCase) {
  struct Case {
    const char* what;
    std::function<void(Posting&)> change;
    std::string message;
  };
  // Grouped in the order the steps run. The first step that objects gives the message, so a case
  // has to satisfy the earlier steps to reach the one it is about.
  const Case cases[] = {
      {"as read", [](Posting&) {}, "ok"},
      {"bracketed credit",
       [](Posting& p) {
         p.cell(3).text = "(100)";
         // The signed amount changes sign with the debit; otherwise step 8 would refuse what step
         // 5 accepts.
         p.amounts = {"-100", "", "-100"};
       },
       "ok"},
      {"packet with trailing zeros",
       [](Posting& p) {
         // Values are compared as decimals, so trailing zeros make no difference on either amount.
         p.amounts = {"100.00", "", "100.0"};
       },
       "ok"},
      // 1. Source identity.
      {"another file", [](Posting& p) { p.source.fingerprint.hex = "4aa3e4b34416e6c8"; },
       kIdentity},
      {"another sheet, not named", [](Posting& p) { p.source.sheet = "GL 2"; }, kIdentity},
      {"another sheet, named",
       [](Posting& p) {
         p.source.sheet = "GL 2";
         // With the sheet named in the evidence, it is compared with the posting's sheet and no
         // longer with the "GL" of the basis. The case above changes only the posting and is
         // refused.
         p.evidence.source_sheet = "GL 2";
       },
       "ok"},
      {"named sheet differs from the posting's",
       [](Posting& p) { p.evidence.source_sheet = "GL 2"; }, kIdentity},
      {"another row", [](Posting& p) { p.source.row = 8; }, kIdentity},
      {"row beyond the sheet",
       [](Posting& p) {
         // Both rows move together, so the refusal comes from the row limit and not from the two
         // rows differing.
         p.source.row = 1048577;
         p.evidence.source_row = 1048577;
       },
       kIdentity},
      {"header row without its sheet",
       [](Posting& p) {
         // The header is on row 1, so row 1 is not below it; evidence that names its sheet, as in
         // the next case, is exempt from that rule.
         p.source.row = 1;
         p.evidence.source_row = 1;
       },
       kIdentity},
      {"header row with its sheet",
       [](Posting& p) {
         p.source.row = 1;
         p.evidence.source_row = 1;
         p.evidence.source_sheet = "GL";
       },
       "ok"},
      {"513 cells", [](Posting& p) { p.fill_to(513); }, kIdentity},
      {"512 cells on distinct columns", [](Posting& p) { p.fill_to(512); }, "ok"},
      // 2. Metadata cells.
      {"header of 257 bytes",
       [](Posting& p) {
         // The text is blank on purpose: the header's length is tested before blank cells are
         // skipped.
         p.evidence.cells.push_back({9, std::string(257, 'h'), ""});
       },
       kHeaderLimit},
      {"units the basis does not state",
       [](Posting& p) {
         // The basis of this fixture has no units, so even the accepted word "units" is a
         // conflict.
         p.evidence.cells.push_back({9, "Units", "units"});
       },
       kUnits},
      {"blank units cell",
       [](Posting& p) {
         p.evidence.cells.push_back({9, "Units", "  "});
       },
       "ok"},
      {"functional currency zar",
       [](Posting& p) {
         p.evidence.cells.push_back({9, "Functional currency", "zar"});
       },
       "ok"},
      {"functional currency with a space",
       [](Posting& p) {
         // The cell is normalised and the basis currency is put in lower case, so both sides
         // compare as "zar".
         p.evidence.cells.push_back({9, "Amount currency", "ZAR "});
       },
       "ok"},
      {"functional currency USD",
       [](Posting& p) {
         p.evidence.cells.push_back({9, "Functional currency", "USD"});
       },
       "Supplied currency metadata conflicts with the selected ZAR headers or remains unresolved; "
       "no "
       "functional currency is inferred and nothing is converted."},
      {"source currency is not checked here",
       [](Posting& p) {
         // Step 2 compares only amount and functional currency headings, so this cell passes
         // although the basis is ZAR.
         p.evidence.cells.push_back({9, "Source currency", "USD"});
       },
       "ok"},
      // 3. Packet amounts.
      {"packet with a currency mark", [](Posting& p) { p.amounts.debit = "R100"; }, kPlain},
      {"packet with grouping", [](Posting& p) { p.amounts.signed_amount = "1,000"; }, kPlain},
      {"packet with a space", [](Posting& p) { p.amounts.debit = "100 "; }, kPlain},
      {"packet in brackets", [](Posting& p) { p.amounts.credit = "(5)"; }, kPlain},
      {"exponent is plain but not the cell's text", [](Posting& p) { p.amounts.debit = "1e2"; },
       kSide},
      // 4. Columns.
      {"two cells on column 7",
       [](Posting& p) {
         // The headings differ, which does not matter: a column may appear once, whatever its
         // cells are called.
         p.evidence.cells.push_back({7, "a", ""});
         p.evidence.cells.push_back({7, "b", ""});
       },
       kColumns},
      {"a cell on column 512",
       [](Posting& p) {
         p.evidence.cells.push_back({512, "a", ""});
       },
       kColumns},
      // 5. Debit and credit.
      {"no debit cell", [](Posting& p) { p.cell(3).column = 6; }, kSideMissing},
      {"debit header changed", [](Posting& p) { p.cell(3).header = "Debit"; }, kSide},
      {"blank credit, packet 0", [](Posting& p) { p.amounts.credit = "0"; }, kSide},
      {"debit in dollars", [](Posting& p) { p.cell(3).text = "$100"; }, kSide},
      {"debit unreadable", [](Posting& p) { p.cell(3).text = "one hundred"; }, kSide},
      {"debit of another value",
       [](Posting& p) {
         // One cent off is enough, as the comparison is exact. The signed amount moves along, so
         // the packet agrees with itself and only the cell contradicts it.
         p.amounts = {"100.01", "", "100.01"};
       },
       kSide},
      {"debit present, packet empty",
       [](Posting& p) {
         // An empty packet satisfies step 8, since 0 less 0 is 0; only the comparison with the
         // cell's "R100" catches it.
         p.amounts = {"", "", ""};
       },
       kSide},
      // 6. Running balance.
      {"no running balance cell", [](Posting& p) { p.cell(5).column = 6; }, kCumulativeMissing},
      {"running balance header changed", [](Posting& p) { p.cell(5).header = "Balance"; },
       kCumulative},
      {"running balance in euro",
       [](Posting& p) {
         // The euro sign in UTF-8. The literal is split because "5" is a hex digit and would
         // otherwise be read as part of the last escape.
         p.cell(5).text =
             "\xe2\x82\xac"
             "5";
       },
       kCumulative},
      {"running balance unreadable", [](Posting& p) { p.cell(5).text = "n/a"; }, kCumulative},
      {"blank running balance", [](Posting& p) { p.cell(5).text = ""; }, "ok"},
      // The shift moves every basis column on this row.
      {"shifted row",
       [](Posting& p) {
         // Basis columns 3, 4 and 5 are looked up at 5, 6 and 7, so the cells move by the same 2.
         // The basis itself is unchanged, as the shift belongs to this row alone.
         p.evidence.column_shift = 2;
         for (AmountCell& c : p.evidence.cells) c.column += 2;
       },
       "ok"},
      {"shift beyond the last column",
       [](Posting& p) { p.evidence.column_shift = std::numeric_limits<std::uint32_t>::max(); },
       kSideMissing},
      // 8. Signed amount.
      {"signed not debit less credit", [](Posting& p) { p.amounts.signed_amount = "99"; }, kSigned},
      {"signed empty", [](Posting& p) { p.amounts.signed_amount = ""; }, kSigned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the debit posting, so changes cannot add up across the table.
    Posting p = debit_posting();
    c.change(p);
    EXPECT_EQ(p.check(), c.message);
  }
}

TEST(AmountEvidenceCheck, CurrencyColumnEvidence) {
  struct Case {
    const char* what;
    std::function<void(Posting&)> change;
    std::string message;
  };
  // An absent cell and a cell that does not say ZAR have different messages. Blank is refused
  // here, unlike a blank running balance, because the denomination has to be stated on each
  // posting.
  const Case cases[] = {
      {"ZAR on the row", [](Posting&) {}, "ok"},
      {"no Currency cell", [](Posting& p) { p.cell(5).column = 6; }, kCurrencyMissing},
      {"USD on the row", [](Posting& p) { p.cell(5).text = "USD"; }, kNotZar},
      {"blank Currency cell", [](Posting& p) { p.cell(5).text = ""; }, kNotZar},
      {"Currency header changed", [](Posting& p) { p.cell(5).header = "Curr"; }, kNotZar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Posting p = denominated_posting();
    c.change(p);
    EXPECT_EQ(p.check(), c.message);
  }
}

// ---- Budget and identity form ---------------------------------------------------------

TEST(EvidenceBudget, ChargesTheBasisPerPostingUpToTheLimit) {
  // Nothing used yet and 1000 bytes charged per posting, so a posting of 24 bytes brings the total
  // to 1024.
  EvidenceBudget budget{0, 1000, retained_evidence_limit};
  ASSERT_TRUE(reserve_evidence_budget(budget, 24));
  EXPECT_EQ(budget.used, 1024u);
  // Asks for exactly what is left once the 1000 per posting is counted: 1024 + 1000 + (limit -
  // 2024) is the limit.
  ASSERT_TRUE(reserve_evidence_budget(budget, retained_evidence_limit - 1024 - 1000));
  EXPECT_EQ(budget.used, retained_evidence_limit);  // exactly at the limit

  // No charge per posting, so the single byte asked for is what goes over.
  EvidenceBudget full{retained_evidence_limit, 0, retained_evidence_limit};
  EXPECT_EQ(
      outcome(reserve_evidence_budget(full, 1)),
      "Typed amount evidence and per-row basis exceed the 128-MiB retained-evidence budget; no "
      "evidence is truncated.");
  // A refused reservation must leave the budget as it was.
  EXPECT_EQ(full.used, retained_evidence_limit);

  // 5 bytes below the largest u64: the 3 per posting fit and leave 2, so 3 more would wrap. The
  // size message comes although the limit is long passed, because overflow is tested first.
  EvidenceBudget huge{std::numeric_limits<std::uint64_t>::max() - 5, 3, retained_evidence_limit};
  EXPECT_EQ(outcome(reserve_evidence_budget(huge, 3)),
            "Typed evidence size exceeds supported bounds");
  EXPECT_EQ(huge.used, std::numeric_limits<std::uint64_t>::max() - 5);
}

TEST(SourceIdentityForm, DigestAndNativeFingerprint) {
  const std::string digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  constexpr const char* kDigestForm =
      "Source digest must be an algorithm-labelled, exact lower-case SHA-256 value.";
  constexpr const char* kFingerprintForm =
      "Native source fingerprint must retain its original unpadded u64 hex representation.";
  std::string upper = digest;
  // One capital letter in an otherwise valid digest, so only the case of the letters can be the
  // reason.
  upper[0] = 'E';
  struct Case {
    std::string fingerprint;
    std::string digest;
    std::string message;
  };
  // Sixteen digits of f are the largest u64 and pass; a seventeenth digit is refused. A lone "0"
  // passes, while "00" and "0af" count as padded.
  const Case cases[] = {
      {"bd60acb658c79e45", digest, "ok"},
      {"0", digest, "ok"},
      {"ffffffffffffffff", digest, "ok"},
      {"00", digest, kFingerprintForm},
      {"0af", digest, kFingerprintForm},
      {"", digest, kFingerprintForm},
      {"1ffffffffffffffff", digest, kFingerprintForm},
      {"BD60", digest, kFingerprintForm},
      {"bd60", upper, kDigestForm},
      {"bd60", digest.substr(1), kDigestForm},
      {"bd60", digest + "0", kDigestForm},
      {"00", "", kDigestForm},  // the digest is checked first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fingerprint + " " + c.digest);
    const core::SourceIdentity identity{
        core::NativeFingerprint{c.fingerprint},
        core::SourceDigest{core::DigestAlgorithm::Sha256, c.digest}};
    EXPECT_EQ(outcome(check_source_identity_form(identity)), c.message);
  }
  // What the fingerprint functions give always has the checked form.
  auto sha = core::source_sha256_hex("");
  // Asserted, not expected, because the value is dereferenced next.
  ASSERT_TRUE(sha);
  // Takes both values from the functions themselves, so a change in their output form that the
  // check would refuse fails here.
  const core::SourceIdentity computed{core::native_source_fingerprint(""),
                                      core::SourceDigest{core::DigestAlgorithm::Sha256, *sha}};
  EXPECT_EQ(outcome(check_source_identity_form(computed)), "ok");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
