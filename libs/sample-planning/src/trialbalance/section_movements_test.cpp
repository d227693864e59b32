#include "ledvik/sample_planning/trialbalance/section_movements.hpp"

#include <gtest/gtest.h>

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

struct Amount {
  std::string debit;
  std::string credit;
  std::string signed_amount;
};

ImportedRow row(std::optional<std::string> code, std::optional<Amount> amount,
                std::optional<std::string> name = std::nullopt) {
  ImportedRow out;
  out.normalized.account_code = std::move(code);
  out.normalized.account_name = std::move(name);
  if (amount) {
    NormalizedAmount a;
    a.debit = amount->debit;
    a.credit = amount->credit;
    a.signed_amount = amount->signed_amount;
    a.absolute = "0";
    out.normalized.amount = a;
  }
  return out;
}
Amount dr(std::string v) { return {v, "0", v}; }
Amount cr(std::string v) { return {"0", v, "-" + v}; }

// The page's table of these rows is drawn in the page's own tests from the
// figures expected here.
TEST(SectionMovements, CountsEachCodesRowsBySideAndSumsItsTextsAtTheLargestScale) {
  const std::vector<ImportedRow> rows = {
      row("10-200", dr("100.10")),
      row("2", cr("50.005"), ""),
      row("10-30", dr("0.5"), "Stock"),
      row("2", dr("1"), "  Bank "),
      row(std::nullopt, dr("3")),
      row("2", Amount{"0", "0", "0.00"}),
      row("2", std::nullopt, "Not a name: no amount"),
  };
  const std::vector<SectionMovement> expected = {
      {"10-200", "", 1, 0, 0, 0, true, "100.10", "0", "100.10"},
      {"2", "Bank", 1, 1, 1, 1, true, "1", "50.005", "-49.005"},
      {"10-30", "Stock", 1, 0, 0, 0, true, "0.5", "0", "0.5"},
      {"", "", 1, 0, 0, 0, true, "3", "0", "3"},
  };
  EXPECT_EQ(section_movements(rows), expected);
  EXPECT_EQ(records::to_compact_text_with(section_movements_codec, std::vector{expected[3]}).value(),
            R"([{"accountCode":"","accountName":"","debitRows":1,"creditRows":0,"zeroRows":0,)"
            R"("unreadableRows":0,"summed":true,"debits":"3","credits":"0","net":"3"}])");
  EXPECT_TRUE(section_movements({}).empty());
}

TEST(SectionMovements, SidesInTheOrderTheTableCountsThem) {
  struct Case {
    Amount amount;
    int side;  // 0 debit, 1 credit, 2 zero
  };
  const std::vector<Case> cases = {
      {{"-5", "3", "-8"}, 0},      // a negative debit is a debit row, before anything else
      {{"0", "-2", "2"}, 1},       // a negative credit is a credit row
      {{" -5 ", "0", "-5"}, 0},    // the side tests trim the text
      {{"-0.00", "0", "0"}, 2},    // a negative zero is no negative amount
      {{"1", "0", "-0"}, 2},       // a zero signed amount
      {{"0", "0", "-4"}, 1},       // a negative signed amount
      {{"0", "0", "4"}, 0},        // otherwise a debit row
      {{"0", "0", "x"}, 0},        // even when the signed amount does not read
  };
  for (const Case& c : cases) {
    const auto movements = section_movements({row("1", c.amount)});
    ASSERT_EQ(movements.size(), 1u);
    const SectionMovement& m = movements[0];
    EXPECT_EQ((std::array<std::uint64_t, 3>{m.debit_rows, m.credit_rows, m.zero_rows}),
              (std::array<std::uint64_t, 3>{c.side == 0, c.side == 1, c.side == 2}))
        << c.amount.debit << " " << c.amount.credit << " " << c.amount.signed_amount;
  }
}

TEST(SectionMovements, ACodeWhoseTextsDoNotAddUpIsLeftUnsummedWithItsCountsKept) {
  const std::string too_precise = "0." + std::string(29, '1');
  for (const Amount& bad : {Amount{"1,000", "0", "1000"}, Amount{" 5", "0", "5"}, Amount{"+5", "0", "5"},
                            Amount{"5.", "0", "5"}, Amount{".5", "0", "0.5"}, Amount{"1", "0", ""},
                            Amount{"0", "1e3", "-1000"}, Amount{too_precise, "0", "1"}}) {
    const auto movements = section_movements({row("1", dr("2")), row("1", bad), row("2", dr("7"))});
    ASSERT_EQ(movements.size(), 2u);
    EXPECT_FALSE(movements[0].summed) << bad.debit << " " << bad.credit << " " << bad.signed_amount;
    const SectionMovement& m = movements[0];
    EXPECT_EQ(m.debit_rows + m.credit_rows + m.zero_rows, 2u);
    EXPECT_TRUE(movements[1].summed);
    EXPECT_EQ(movements[1].debits, "7");
  }
  // A sum that leaves the exact range is not summed either, never rounded.
  const std::string large = "79228162514264337593543950335";  // 2^96 - 1
  const auto past = section_movements({row("1", dr(large)), row("1", dr("1"))});
  EXPECT_FALSE(past[0].summed);
}

TEST(SectionMovements, ThePlainDecimalShape) {
  for (std::string_view good : {"0", "-0", "12", "-12.50", "007", "0.000"}) EXPECT_TRUE(plain_decimal_shape(good)) << good;
  for (std::string_view bad : {"", "-", ".", "1.", ".1", "+1", " 1", "1 ", "1,0", "1e2", "--1", "1.2.3", "١"}) {
    EXPECT_FALSE(plain_decimal_shape(bad)) << bad;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
