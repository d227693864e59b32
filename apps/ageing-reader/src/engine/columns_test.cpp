/*
 * Builds small grids of cells, lets detect_headers find the heading row, hands the result to
 * assign_columns and checks what comes back. The grid helper makes text cells, and tests that need
 * numbers or far cells put them in afterwards. assign runs the two calls in the order they need,
 * since the column roles depend on the header layout. It returns the roles with the rows and
 * headers as assign_columns left them. The tests then compare column indexes counted from 0, issue
 * codes in the order raised, and exact refusal messages.
 */
#include "engine/columns.hpp"

#include <gtest/gtest.h>

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

CellValue whole(long value) { return CellValue{WholeNumber{ExactDecimal::from_integer(value)}}; }

// Text rows; "" is an empty cell.
Rows grid(std::initializer_list<std::initializer_list<const char*>> rows) {
  Rows out;
  for (const auto& row : rows) {
    Row cells;
    for (const char* cell : row) {
      if (*cell == '\0') {
        cells.emplace_back(std::monostate{});
      } else {
        cells.emplace_back(std::string(cell));
      }
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// Rows and headers travel with the roles because assign_columns takes both by reference and may
// change them: a code cell can become its displayed text, and a "cur" column can join the buckets.
struct Assigned {
  Reading<ColumnRoles> roles;
  Rows rows;
  HeaderLayout headers;
};

// Takes the rows by value, so the caller's grid stays as it was and only the returned copy shows
// changes. If no header is found the expectation fails without ending the test, and an empty
// layout stands in so that the error result is not dereferenced.
Assigned assign(Rows rows, const NumberFormats& formats = {}) {
  auto headers = detect_headers(rows);
  EXPECT_TRUE(headers.has_value()) << headers.error().message;
  HeaderLayout layout = headers ? *headers : HeaderLayout{};
  auto roles = assign_columns(rows, formats, layout);
  return {std::move(roles), std::move(rows), std::move(layout)};
}

// Keeps order and duplicates, so comparing the whole vector also proves that no further issue was
// raised.
std::vector<std::string> codes(const ColumnRoles& roles) {
  std::vector<std::string> out;
  for (const Issue& issue : roles.issues) out.push_back(issue.code);
  return out;
}

TEST(ColumnRoles, ChoosesThePrimaryNameAndRefusesTwoOfOneRole) {
  // "Customer" is taken over "Contact" without any issue, so a weaker name heading beside a
  // primary one is not an ambiguity.
  auto primary = assign(grid({{"Customer", "Contact", "Current", "30 Days", "Total"},
                              {"Acme", "Jo", "1", "2", "3"}}));
  ASSERT_TRUE(primary.roles.has_value()) << primary.roles.error().message;
  EXPECT_EQ(primary.roles->name, 0u);
  EXPECT_TRUE(primary.roles->issues.empty());

  const char* ambiguous = "Ambiguous identity, currency or document columns require explicit resolution";
  for (auto headings : {std::pair{"Debtor", "Customer"}, std::pair{"Name", "Customer Name"},
                        std::pair{"Code", "Account No"}, std::pair{"Currency", "Ccy"}}) {
    SCOPED_TRACE(headings.first);
    // The grid has a heading row and no data, so each refusal comes from the headings alone.
    // "Supplier" stands in every grid beside the pair under test.
    Rows rows = {{CellValue{std::string(headings.first)}, CellValue{std::string(headings.second)},
                  CellValue{std::string("Supplier")}, CellValue{std::string("Current")},
                  CellValue{std::string("30 Days")}, CellValue{std::string("Total")}}};
    auto refused = assign(rows);
    ASSERT_FALSE(refused.roles.has_value());
    EXPECT_EQ(refused.roles.error().message, ambiguous);
  }
}

TEST(ColumnRoles, FindsCodesCurrenciesInvoicesAndDates) {
  auto roles = assign(grid({{"Acc No", "Customer", "Invoice #", "Doc Date", "Due Date", "Curr", "Current", "30 Days", "Total"},
                            {"A1", "Acme", "INV1", "2026-01-01", "2026-02-01", "ZAR", "1", "2", "3"}}));
  ASSERT_TRUE(roles.roles.has_value()) << roles.roles.error().message;
  EXPECT_TRUE(roles.headers.detailed);
  EXPECT_EQ(roles.roles->code, 0u);
  EXPECT_EQ(roles.roles->name, 1u);
  EXPECT_EQ(roles.roles->invoice_number, 2u);
  EXPECT_EQ(roles.roles->document_dates, std::vector<std::size_t>{3});
  EXPECT_EQ(roles.roles->due_dates, std::vector<std::size_t>{4});
  EXPECT_EQ(roles.roles->currency, 5u);
  // "Curr" touches the first bucket but stays out of the buckets. Here it holds "ZAR" and the
  // table already has a "Current" column, unlike the next case.
  EXPECT_FALSE(roles.headers.buckets.contains(5));

  // "Cur" holding amounts just left of the buckets is the current bucket.
  auto current = assign(grid({{"Customer", "Cur", "30 Days", "60 Days", "Total"}, {"Acme", "1", "2", "3", "6"}}));
  ASSERT_TRUE(current.roles.has_value()) << current.roles.error().message;
  // Column 1 must have been added to the layout during assignment for this lookup to work; at()
  // throws if it is absent, which also fails the test.
  EXPECT_EQ(current.headers.buckets.at(1).kind, "current");
  EXPECT_FALSE(current.roles->currency.has_value());

  // A column of currency codes with no heading is the currency column.
  auto tokens = assign(grid({{"Customer", "", "Current", "30 Days", "Total"}, {"Acme", "USD", "1", "2", "3"}}));
  ASSERT_TRUE(tokens.roles.has_value()) << tokens.roles.error().message;
  EXPECT_EQ(tokens.roles->currency, 1u);
}

TEST(ColumnRoles, NamesASummaryFromItsDescriptionOrItsOneUnlabelledColumn) {
  auto description = assign(grid({{"Description", "Current", "30 Days", "Total"}, {"Acme", "1", "2", "3"}}));
  ASSERT_TRUE(description.roles.has_value()) << description.roles.error().message;
  EXPECT_EQ(description.roles->name, 0u);

  auto assumed = assign(grid({{"", "Current", "30 Days", "Total"}, {"Acme", "1", "2", "3"}}));
  ASSERT_TRUE(assumed.roles.has_value()) << assumed.roles.error().message;
  EXPECT_EQ(assumed.roles->name, 0u);
  // Taking the unlabelled column as the name is allowed but has to be reported, with the column
  // given as a letter: index 0 is "A".
  ASSERT_EQ(codes(*assumed.roles), std::vector<std::string>{"NAME_COLUMN_ASSUMED"});
  EXPECT_EQ(assumed.roles->issues[0].field("column"), "A");

  // With two unlabelled text columns neither is picked, even though "A1" looks like a code and
  // "Acme" like a name.
  auto two = assign(grid({{"", "", "Current", "30 Days", "Total"}, {"A1", "Acme", "1", "2", "3"}}));
  ASSERT_FALSE(two.roles.has_value());
  EXPECT_EQ(two.roles.error().message, "Summary account-name column needs explicit identification");
}

TEST(ColumnRoles, ReportsColumnsNoRoleExplains) {
  auto amounts = assign(grid({{"Customer", "Current", "30 Days", "Total", ""}, {"Acme", "1", "2", "3", "7.50"}}));
  ASSERT_TRUE(amounts.roles.has_value()) << amounts.roles.error().message;
  // The unheaded fifth column holds "7.50", so it is reported as an amount that no role explains.
  // Index 4 becomes the letter "E".
  ASSERT_EQ(codes(*amounts.roles), std::vector<std::string>{"UNMAPPED_AMOUNT_COLUMN"});
  EXPECT_EQ(amounts.roles->issues[0].field("columns"), "E");

  // A headed column whose only value is "0" raises nothing, so a zero alone does not make a column
  // count as an unmapped amount.
  auto zero = assign(grid({{"Customer", "Current", "30 Days", "Total", "Phone"}, {"Acme", "1", "2", "3", "0"}}));
  ASSERT_TRUE(zero.roles.has_value());
  EXPECT_TRUE(zero.roles->issues.empty());

  auto identity = assign(grid({{"Region code", "Customer", "Current", "30 Days", "Total"}, {"N", "Acme", "1", "2", "3"}}));
  ASSERT_TRUE(identity.roles.has_value());
  EXPECT_EQ(codes(*identity.roles), std::vector<std::string>{"UNMAPPED_IDENTITY_COLUMN"});
}

TEST(ColumnRoles, ReadsCellsFarBelowAndAcrossTheTable) {
  // A two-row table, then rows that hold a cell in one far column each.
  Rows rows = grid({{"Customer", "Current", "30 Days", "Total"}, {"Acme", "1", "2", "3"}});
  // The added rows are empty, and put widens only the row it writes to. The grid is therefore
  // ragged, and column code must check each row's own length before reading a cell.
  rows.resize(1'000);
  const auto put = [&](std::size_t r, std::size_t c, const char* text) {
    rows[r].resize(c + 1);
    rows[r][c] = CellValue{std::string(text)};
  };
  put(500, 16'383, "7.50");  // XFD501
  put(700, 99, "ZAR");       // CV701
  put(999, 8'999, "Note");   // MHO1000
  auto far = assign(rows);
  ASSERT_TRUE(far.roles.has_value()) << far.roles.error().message;
  EXPECT_EQ(far.roles->name, 0u);
  // The single "ZAR" in a column without a heading is enough to give the currency role. The "Note"
  // cell raises no issue, since the amount column is the only one reported.
  EXPECT_EQ(far.roles->currency, 99u);
  ASSERT_EQ(codes(*far.roles), std::vector<std::string>{"UNMAPPED_AMOUNT_COLUMN"});
  EXPECT_EQ(far.roles->issues[0].field("columns"), "XFD");
}

TEST(ColumnRoles, ReadsAccountCodesAsTheSpreadsheetShowsThem) {
  Rows rows = grid({{"Code", "Customer", "Current", "30 Days", "Total"}, {"", "Acme", "1", "2", "3"},
                    {"0007", "Bester", "1", "2", "3"}, {"", "Cole", "1", "2", "3"}});
  // Stored numbers replace the empty text cells here. Row 1 holds 7 under "0000" and row 3 holds
  // 12 under "#,##0", while row 2 keeps the literal text "0007" that the padded 7 will meet.
  rows[1][0] = whole(7);
  rows[3][0] = whole(12);
  // Format keys count rows and columns from 0, while issues name cells as a spreadsheet does, so
  // key {3, 0} comes back as "A4".
  auto read = assign(rows, {{{1, 0}, "0000"}, {{3, 0}, "#,##0"}});
  ASSERT_TRUE(read.roles.has_value()) << read.roles.error().message;
  // Only the zero format rewrites its cell: 7 becomes the text "0007" and its row enters
  // padded_rows. The 12 stays a number and its format is reported instead.
  EXPECT_EQ(read.rows[1][0], CellValue{std::string("0007")});
  EXPECT_EQ(read.rows[3][0], whole(12));
  EXPECT_EQ(read.roles->padded_rows, std::set<std::size_t>{1});
  EXPECT_EQ(codes(*read.roles), (std::vector<std::string>{"ACCOUNT_CODE_NUMBER_FORMAT", "ACCOUNT_CODE_DISPLAY_COLLISION",
                                                          "ACCOUNT_CODE_DISPLAY_FORMAT"}));
  const Issue& number_format = read.roles->issues[0];
  EXPECT_EQ(number_format.field("cell"), "A4");
  EXPECT_EQ(number_format.field("stored"), "12");
  EXPECT_EQ(number_format.field("number_format"), "#,##0");
  EXPECT_EQ(number_format.field("displayed"), "12");
  EXPECT_EQ(read.roles->issues[1].field("account_id"), "0007");
  EXPECT_EQ(read.roles->issues[1].field("cells"), "A2");
  // The entry lists the cell, the stored number, its format and the text shown, in that order.
  EXPECT_EQ(read.roles->issues[2].field("cells"), "A2, 7, 0000, 0007");

  // Without the literal code there is no collision; without a format no padding.
  Rows alone = grid({{"Code", "Customer", "Current", "30 Days", "Total"}, {"", "Acme", "1", "2", "3"}});
  alone[1][0] = whole(7);
  auto padded = assign(alone, {{{1, 0}, "0000"}});
  ASSERT_TRUE(padded.roles.has_value());
  EXPECT_EQ(codes(*padded.roles), std::vector<std::string>{"ACCOUNT_CODE_DISPLAY_FORMAT"});
  auto plain = assign(alone);
  ASSERT_TRUE(plain.roles.has_value());
  // Without a format nothing proves that 7 is shown padded, so the cell stays a number and no
  // issue is raised.
  EXPECT_EQ(plain.rows[1][0], whole(7));
  EXPECT_TRUE(plain.roles->issues.empty());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
