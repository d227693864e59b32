#include "command_records/argument_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"

namespace ledvik::sample_planner {
namespace {

namespace sp = sample_planning;

constexpr std::string_view mapping_json =
    R"({"amount":{"mode":"signed","amountColumn":2,"positiveIs":"credit_positive"},"accountCode":0,"customRiskColumns":{}})";
constexpr std::string_view conventions_json =
    R"({"decimal":{"decimalSeparator":"."},"acceptedCurrencyTokens":["R"],"dates":{"convention":"iso_only","outsideRangeAction":"review"}})";
constexpr std::string_view requirements_json = R"({"samplingUnit":"journal","requireDescriptionOrReference":false})";
constexpr std::string_view decisions_json =
    R"({"userExclusions":[{"rowNumber":7,"reason":"Reversal","actor":"AB","decidedAt":"2025-03-01T08:00:00Z"}],"structuralInclusionOverrides":[]})";

// A request object whose header row is the given JSON text.
std::string request_json(std::string_view header_row) {
  return std::string(R"({"path":"/gl/ledger.xlsx","expectedWorkbookFingerprint":"ab12","sheetName":"GL","headerRow":)") +
         std::string(header_row) + R"(,"mapping":)" + std::string(mapping_json) + R"(,"conventions":)" +
         std::string(conventions_json) + R"(,"requirements":)" + std::string(requirements_json) +
         R"(,"decisions":)" + std::string(decisions_json) + "}";
}

constexpr std::string_view exception_object =
    R"({"investigation":"Traced the difference to a late journal.","unresolved":"None","evidenceReference":"WP 4.2","suitability":"The ledger is complete otherwise.","confirmsNotMoreThanTrivial":true,"reliabilityDoubt":false})";

// The decoded arguments of `command`, or the bridge's rejection text.
Result<DecodedArguments> decode(std::string_view command, std::string args) {
  platform::CommandCall call{std::string(command), std::move(args), platform::Responder([](auto) {})};
  return decode_arguments(planner_command(command), call);
}

std::string rejection(std::string_view command, std::string args) {
  auto decoded = decode(command, std::move(args));
  return decoded ? std::string("(read)") : decoded.error();
}

template <class T>
const T& argument(const DecodedArguments& decoded, std::size_t index) {
  return std::get<T>(decoded.values.at(index));
}

TEST(ArgumentRecords, TheBridgeReadsEachRecordInFullAndWrapsItsRefusal) {
  struct Case {
    std::string_view command;
    std::string args;
    std::string rejection;  // "(read)" for a call whose arguments all read
  };
  const std::string tail = R"(,"actor":"AB"})";
  const Case cases[] = {
      // The exception input refuses a member it does not know and names the seven it does.
      {"accept_trial_balance_exception",
       R"({"project":{},"input":{"investigation":"x","note":"y"},"actor":"AB"})",
       "invalid args `input` for command `accept_trial_balance_exception`: unknown field `note`, expected one of "
       "`investigation`, `cause`, `unresolved`, `evidenceReference`, `suitability`, `confirmsNotMoreThanTrivial`, "
       "`reliabilityDoubt` at line 1 column 49"},
      {"accept_trial_balance_exception",
       R"({"project":{},"input":{"unresolved":"u","evidenceReference":"e","suitability":"s","confirmsNotMoreThanTrivial":true,"reliabilityDoubt":false},"actor":"AB"})",
       "invalid args `input` for command `accept_trial_balance_exception`: missing field `investigation` at line 1 "
       "column 141"},
      {"accept_trial_balance_exception", R"({"project":{},"input":["i","c","u","e","s",true,false])" + tail, "(read)"},
      {"accept_trial_balance_exception", R"({"project":{},"input":["i","c","u","e","s",true])" + tail,
       "invalid args `input` for command `accept_trial_balance_exception`: invalid length 6, expected struct "
       "ExceptionInput with 7 elements at line 1 column 48"},
      {"accept_trial_balance_exception", R"({"project":{},"input":["i",null,"u","e","s",true,false])" + tail,
       "invalid args `input` for command `accept_trial_balance_exception`: invalid type: null, expected a string at "
       "line 1 column 31"},
      // A header row one past the largest unsigned 32-bit number.
      {"accept_audit_import",
       R"({"project":{},"request":)" + request_json("4294967296") + R"(,"expectedAcceptanceFingerprint":"f")" + tail,
       "invalid args `request` for command `accept_audit_import`: invalid value: integer `4294967296`, expected u32 "
       "at line 1 column 126"},
      {"accept_audit_import",
       R"({"project":{},"request":)" + request_json("4294967295") + R"(,"expectedAcceptanceFingerprint":"f")" + tail,
       "(read)"},
      {"run_audit_import_from_file", R"({"request":{"path":"/gl.xlsx","sheetName":"GL"}})",
       "invalid args `request` for command `run_audit_import_from_file`: missing field `expectedWorkbookFingerprint` "
       "at line 1 column 47"},
      {"run_audit_import_from_file", R"({"request":["/gl.xlsx","ab12","GL",-1]})",
       "invalid args `request` for command `run_audit_import_from_file`: invalid value: integer `-1`, expected u32 at "
       "line 1 column 37"},
      // The override: absent and null are no override; the array form has exactly two elements.
      {"finalise_audit_selection", R"({"project":{},"runId":"R1","actor":"AB"})", "(read)"},
      {"finalise_audit_selection", R"({"project":{},"runId":"R1","actor":"AB","firmPolicyOverride":null})", "(read)"},
      {"finalise_audit_selection", R"({"project":{},"runId":"R1","actor":"AB","firmPolicyOverride":["Late TB"]})",
       "invalid args `firmPolicyOverride` for command `finalise_audit_selection`: invalid length 1, expected struct "
       "FirmPolicyOverrideInput with 2 elements at line 1 column 72"},
      {"finalise_audit_selection",
       R"({"project":{},"runId":"R1","actor":"AB","firmPolicyOverride":["Late TB","FP-7","extra"]})",
       "invalid args `firmPolicyOverride` for command `finalise_audit_selection`: invalid length 3, expected fewer "
       "elements in array at line 1 column 87"},
      {"finalise_audit_selection", R"({"project":{},"runId":"R1","actor":"AB","firmPolicyOverride":"Late TB"})",
       "invalid args `firmPolicyOverride` for command `finalise_audit_selection`: invalid type: string \"Late TB\", "
       "expected struct FirmPolicyOverrideInput at line 1 column 70"},
      {"revise_audit_selection",
       R"({"project":{},"runId":"R2","actor":"AB","firmPolicyOverride":{"policyReference":"FP-7"}})",
       "invalid args `firmPolicyOverride` for command `revise_audit_selection`: missing field `reason` at line 1 "
       "column 87"},
      {"create_audit_project", R"({"input":["p1"]})",
       "invalid args `input` for command `create_audit_project`: invalid length 1, expected struct "
       "CreateAuditProjectInput with 4 elements at line 1 column 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(rejection(c.command, c.args), c.rejection);
  }
}

TEST(ArgumentRecords, ReadValuesKeepEveryMember) {
  // The request as an object and as the array of its eight members read alike.
  const std::string object = request_json("4");
  const std::string array = std::string(R"(["/gl/ledger.xlsx","ab12","GL",4,)") + std::string(mapping_json) + "," +
                            std::string(conventions_json) + "," + std::string(requirements_json) + "," +
                            std::string(decisions_json) + "]";
  for (const std::string& request : {object, array}) {
    SCOPED_TRACE(request);
    auto decoded = decode("run_audit_import_from_file", R"({"request":)" + request + ",\"extra\":1}");
    ASSERT_TRUE(decoded) << decoded.error();
    const auto& read = argument<ImportFileRequest>(*decoded, 0);
    EXPECT_EQ(read.path, "/gl/ledger.xlsx");
    EXPECT_EQ(read.expected_workbook_fingerprint, "ab12");
    EXPECT_EQ(read.sheet_name, "GL");
    EXPECT_EQ(read.header_row, 4u);
    ASSERT_TRUE(std::holds_alternative<sp::SignedAmounts>(read.mapping.amount));
    EXPECT_EQ(std::get<sp::SignedAmounts>(read.mapping.amount).positive_is, sp::PositiveSide::CreditPositive);
    EXPECT_EQ(read.mapping.account_code, std::optional<std::uint64_t>(0));
    EXPECT_EQ(read.conventions.accepted_currency_tokens, std::set<std::string>{"R"});
    EXPECT_EQ(read.requirements.sampling_unit, sp::SamplingUnitKind::Journal);
    EXPECT_FALSE(read.requirements.require_description_or_reference);
    ASSERT_EQ(read.decisions.user_exclusions.size(), 1u);
    EXPECT_EQ(read.decisions.user_exclusions[0].row_number, 7u);
  }

  // An exception input without a cause reads it as the empty text.
  auto exception = decode("accept_trial_balance_exception",
                          R"({"project":{},"input":)" + std::string(exception_object) + R"(,"actor":"AB"})");
  ASSERT_TRUE(exception) << exception.error();
  const auto& input = argument<ExceptionInput>(*exception, 1);
  EXPECT_EQ(input.investigation, "Traced the difference to a late journal.");
  EXPECT_EQ(input.cause, "");
  EXPECT_EQ(input.evidence_reference, "WP 4.2");
  EXPECT_TRUE(input.confirms_not_more_than_trivial);
  EXPECT_FALSE(input.reliability_doubt);

  // An override's members by name, an unknown one ignored; absent is none.
  auto finalise = decode("finalise_audit_selection",
                         R"({"project":{},"runId":"R1","actor":"AB","firmPolicyOverride":{"note":1,"policyReference":"FP-7","reason":"Late TB"}})");
  ASSERT_TRUE(finalise) << finalise.error();
  EXPECT_EQ(argument<FirmPolicyOverrideInput>(*finalise, 3), (FirmPolicyOverrideInput{"Late TB", "FP-7"}));
  auto without = decode("finalise_audit_selection", R"({"project":{},"runId":"R1","actor":"AB"})");
  ASSERT_TRUE(without) << without.error();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(without->values.at(3)));
}

TEST(ArgumentRecords, LegacyTransferCarriesItsBytes) {
  struct Case {
    std::string_view json;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      {R"({"destination":"revenue","jsonBytes":[123,125],"xlsxBytes":[80,75],"note":true})", ""},
      {R"(["revenue",[123,125],[80,75]])", ""},
      {R"({"destination":"revenue","jsonBytes":[123,256],"xlsxBytes":[]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"destination":"revenue","jsonBytes":[123,125]})", "missing field `xlsxBytes`"},
      {R"(["revenue",[123,125]])", "invalid length 2, expected struct LegacyTransfer with 3 elements"},
      {R"(["revenue",[],[],[]])", "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto value = json::read_strict_json_value(c.json);
    ASSERT_TRUE(value) << value.error();
    auto read = read_legacy_transfer_from_ipc(*value);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, (LegacyTransfer{"revenue", {123, 125}, {80, 75}}));
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace ledvik::sample_planner
