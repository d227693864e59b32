/*
 * Feeds written JSON argument texts to the planner's argument readers and checks the exact refusal
 * text, or the values an accepted call yields. Command calls go through decode, which fills in
 * placeholder documents, looks the command up and maps a refusal's column back to the written
 * text; rejection reduces that outcome to one string, and argument picks one typed value out. Two
 * readers are called without a command, one on a parsed JSON value and one on plain text, so their
 * refusals carry no command wrapping. Two writers are checked against whole texts, which fixes
 * member order and the choice between null and a left-out key.
 */
#include "command_records/argument_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "testing/document_arguments.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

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
  // The header row goes in unquoted and as text, so a case can write a number that no
  // std::uint32_t parameter could carry, such as 4294967296. Whatever is written before it fixes
  // the column of its refusal: after the 24 characters of `{"project":{},"request":` its last
  // digit is at column 126. Changing the path, fingerprint or sheet name here moves that column;
  // changing the documents after it does not.
  return std::string(R"({"path":"/gl/ledger.xlsx","expectedWorkbookFingerprint":"ab12","sheetName":"GL","headerRow":)") +
         std::string(header_row) + R"(,"mapping":)" + std::string(mapping_json) + R"(,"conventions":)" +
         std::string(conventions_json) + R"(,"requirements":)" + std::string(requirements_json) +
         R"(,"decisions":)" + std::string(decisions_json) + "}";
}

// Six of the seven members the exception input knows: `cause` is left out, and the call still has
// to read.
constexpr std::string_view exception_object =
    R"({"investigation":"Traced the difference to a late journal.","unresolved":"None","evidenceReference":"WP 4.2","suitability":"The ledger is complete otherwise.","confirmsNotMoreThanTrivial":true,"reliabilityDoubt":false})";

// The decoded arguments of `command`, or the bridge's rejection text.
// Placeholder documents are filled in; a refusal's column is the written text's.
Result<DecodedArguments> decode(std::string_view command, std::string args) {
  // The text decoded is not the text the case spells, so this object is kept until after decoding:
  // it is what maps a refusal's column back.
  testing::DocumentArguments filled(args);
  // The responder drops whatever it is given. Only the value decode_arguments returns is looked
  // at, and no command body is run here.
  platform::CommandCall call{std::string(command), filled.text, platform::Responder([](auto) {})};
  auto decoded = decode_arguments(planner_command(command), call);
  // Without this step the expected columns would count the filled-in documents too, and would
  // change whenever those documents did.
  if (!decoded) return fail(filled.as_written(decoded.error()));
  return decoded;
}

std::string rejection(std::string_view command, std::string args) {
  auto decoded = decode(command, std::move(args));
  // An accepted call becomes the fixed text "(read)", so one string comparison covers both
  // outcomes. It says nothing about the values read, which other tests check.
  return decoded ? std::string("(read)") : decoded.error();
}

template <class T>
const T& argument(const DecodedArguments& decoded, std::size_t index) {
  // The index counts the command's parameters, not the members present in the JSON: an override
  // left out of a finalise call still has its place at 3. A wrong index or type throws, from at or
  // from std::get, and fails the test. The reference points into `decoded`, which has to outlive
  // it.
  return std::get<T>(decoded.values.at(index));
}

// The columns follow one pattern: a refused value is reported at its last character, an unknown
// member at the closing quote of its name, and a missing member or a short array at the closing
// bracket. In the first row `{"project":{},"input":` takes 22 characters, and the quote that ends
// `"note"` is the 49th.
TEST(ArgumentRecords, TheBridgeReadsEachRecordInFullAndWrapsItsRefusal) {
  struct Case {
    std::string_view command;
    // Owned text, because several rows are joined from temporaries; a view of those would dangle
    // once the table is built.
    std::string args;
    std::string rejection;  // "(read)" for a call whose arguments all read
  };
  // Closes the call's object as well as adding the actor, so a row that uses it must stop right
  // after a complete value and leave the outer brace open.
  const std::string tail = R"(,"actor":"AB"})";
  // Accepted and refused rows stand in pairs around a limit: seven elements read and six do not,
  // 4294967295 reads and 4294967296 does not. The row that lacks both `investigation` and `cause`
  // is refused for `investigation` alone, since `cause` may be absent.
  const Case cases[] = {
      // The exception input refuses a member it does not know and names the seven it does. A
      // refusal inside an argument names the member refused: by name, or by place in a record's
      // positional form.
      {"accept_trial_balance_exception",
       R"({"project":{},"input":{"investigation":"x","note":"y"},"actor":"AB"})",
       "invalid args `input.note` for command `accept_trial_balance_exception`: unknown field `note`, expected one of "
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
       "invalid args `input[1]` for command `accept_trial_balance_exception`: invalid type: null, expected a string at "
       "line 1 column 31"},
      // A header row one past the largest unsigned 32-bit number.
      {"accept_audit_import",
       R"({"project":{},"request":)" + request_json("4294967296") + R"(,"expectedAcceptanceFingerprint":"f")" + tail,
       "invalid args `request.headerRow` for command `accept_audit_import`: invalid value: integer `4294967296`, "
       "expected u32 "
       "at line 1 column 126"},
      {"accept_audit_import",
       R"({"project":{},"request":)" + request_json("4294967295") + R"(,"expectedAcceptanceFingerprint":"f")" + tail,
       "(read)"},
      {"run_audit_import_from_file", R"({"request":{"path":"/gl.xlsx","sheetName":"GL"}})",
       "invalid args `request` for command `run_audit_import_from_file`: missing field `expectedWorkbookFingerprint` "
       "at line 1 column 47"},
      {"run_audit_import_from_file", R"({"request":["/gl.xlsx","ab12","GL",-1]})",
       "invalid args `request[3]` for command `run_audit_import_from_file`: invalid value: integer `-1`, expected u32 at "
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
      // An engagement account is read in full before the body: its refusals
      // name the argument and the command.
      {"upsert_audit_engagement_account",
       R"({"engagement":{},"account":{"accountId":"a","accountName":"Revenue","auditObjective":"Occurrence",)"
       R"("samplingUnitDescription":"Invoice","completenessConsideration":"","misstatementDefinition":"",)"
       R"("specificMateriality":{"source":"inherited"},"judgements":[]}})",
       "(read)"},
      {"upsert_audit_engagement_account", R"({"engagement":{},"account":["a1"]})",
       "invalid args `account` for command `upsert_audit_engagement_account`: invalid length 1, expected struct "
       "EngagementAccount with 11 elements at line 1 column 33"},
      // A member name in other case is passed over, so the account lacks its id.
      {"upsert_audit_engagement_account", R"({"engagement":{},"account":{"AccountId":"a1"}})",
       "invalid args `account` for command `upsert_audit_engagement_account`: missing field `accountId` at line 1 "
       "column 45"},
      {"upsert_audit_engagement_account", R"({"engagement":{},"account":null})",
       "invalid args `account` for command `upsert_audit_engagement_account`: invalid type: null, expected struct "
       "EngagementAccount at line 1 column 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // EXPECT rather than ASSERT, so one wrong message does not hide the rows after it; the trace
    // above names the arguments that failed.
    EXPECT_EQ(rejection(c.command, c.args), c.rejection);
  }
}

TEST(ArgumentRecords, ReadValuesKeepEveryMember) {
  // The request as an object and as the array of its eight members read alike.
  const std::string object = request_json("4");
  // The array has no names, so place alone gives each element its meaning: path, fingerprint,
  // sheet name, header row, mapping, conventions, requirements, decisions. Reordering the record's
  // members would break this form while the object form still read.
  const std::string array = std::string(R"(["/gl/ledger.xlsx","ab12","GL",4,)") + std::string(mapping_json) + "," +
                            std::string(conventions_json) + "," + std::string(requirements_json) + "," +
                            std::string(decisions_json) + "]";
  for (const std::string& request : {object, array}) {
    SCOPED_TRACE(request);
    // The call carries an argument the command does not have, `extra`, and must still read.
    // Strictness belongs to single records: the exception input refuses a member it does not know,
    // but the call around it does not.
    auto decoded = decode("run_audit_import_from_file", R"({"request":)" + request + ",\"extra\":1}");
    // Has to be an ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(decoded) << decoded.error();
    const auto& read = argument<ImportFileRequest>(*decoded, 0);
    EXPECT_EQ(read.path, "/gl/ledger.xlsx");
    EXPECT_EQ(read.expected_workbook_fingerprint, "ab12");
    EXPECT_EQ(read.sheet_name, "GL");
    EXPECT_EQ(read.header_row, 4u);
    ASSERT_TRUE(std::holds_alternative<sp::SignedAmounts>(read.mapping.amount));
    EXPECT_EQ(std::get<sp::SignedAmounts>(read.mapping.amount).positive_is, sp::PositiveSide::CreditPositive);
    // Zero has to arrive as a present value. A reader that treated 0 as absent would give an empty
    // optional and fail here.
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
  // Parameter 1, because the project comes first at 0.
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
  // The braces follow the struct's order, reason and then policy reference, while the JSON gives
  // them the other way round. The match shows that the object form goes by name.
  EXPECT_EQ(argument<FirmPolicyOverrideInput>(*finalise, 3), (FirmPolicyOverrideInput{"Late TB", "FP-7"}));
  auto without = decode("finalise_audit_selection", R"({"project":{},"runId":"R1","actor":"AB"})");
  ASSERT_TRUE(without) << without.error();
  // No override is a separate alternative of the variant, not an override with two empty texts, so
  // a command can tell the two apart.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(without->values.at(3)));
}

// This reader takes a value that is already parsed, so its refusals have neither an argument path
// nor a line and column, unlike those of a command call.
TEST(ArgumentRecords, LegacyTransferCarriesItsBytes) {
  struct Case {
    std::string_view json;
    // Empty marks a row that must read, and every such row must give the same transfer, as one
    // comparison below serves them all.
    std::string error;  // empty: read
  };
  // Each byte must fit 0 to 255, so 256 is refused as an integer out of range. The object form
  // passes over the unknown `note`, while the array form needs exactly three elements: two are too
  // few and four too many.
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
    // Parsing has to succeed even for the refused rows: `[123,256]` is well-formed JSON, and its
    // range is checked only by the reader called next.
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

// The movement basis is the report's default, left out when written.
constexpr std::string_view report_json =
    R"({"version":"audit-trial-balance-v1","accounts":[],"trialBalanceTotal":"0","ledgerMovementTotal":"0","differenceTotal":"0","reconciles":true})";

std::string recording_args(std::string_view result) {
  // The 23 characters before the result put its first character at column 24. The expected columns
  // count from there: the array of six elements closes at 59, and the number `12.5` ends at 85.
  return R"({"project":{},"result":)" + std::string(result) + R"(,"actor":"AB"})";
}

// The result has eight members, but its array form may stop after seven, which leaves the period
// out; six elements are refused. Refusal paths follow the form that was written:
// `result.tbOnlyAccounts[0].closingBalance` by name, `result[1][0]` by place.
TEST(ArgumentRecords, TrialBalanceResultReadsItsFormsAndRefusesNumbersForAmounts) {
  const std::string report(report_json);
  struct Case {
    const char* what;
    std::string result;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      {"an object with a member it does not know",
       R"({"path":"/tb.xlsx","sheetName":"TB","skippedRows":[3],"report":)" + report + R"(,"reviewedBy":"AB"})", ""},
      {"seven elements, the first three null", R"([null,null,null,"/tb.xlsx","TB",[3],)" + report + "]", ""},
      {"six elements", R"([null,null,null,"/tb.xlsx","TB",[3]])",
       "invalid args `result` for command `record_trial_balance_reconciliation`: invalid length 6, expected struct "
       "TrialBalanceResult with 8 elements at line 1 column 59"},
      {"a closing balance given as a number",
       R"({"tbOnlyAccounts":[{"accountCode":"1900","closingBalance":12.5,"noMovement":true}],"path":"/tb.xlsx","sheetName":"TB","skippedRows":[],"report":)" +
           report + "}",
       "invalid args `result.tbOnlyAccounts[0].closingBalance` for command `record_trial_balance_reconciliation`: "
       "invalid type: floating point `12.5`, expected a string at line 1 column 85"},
      {"a TB-only account of four elements",
       R"([null,[["1900",null,"12.50",null]],null,"/tb.xlsx","TB",[],)" + report + "]",
       "invalid args `result[1][0]` for command `record_trial_balance_reconciliation`: invalid length 4, expected "
       "struct TbOnlyScopeAccount with 5 elements at line 1 column 56"},
      {"a period of two elements", R"([null,null,null,"/tb.xlsx","TB",[],)" + report + R"(,["2025-02-28","2024-02-29"]])",
       ""},
      {"a period without its prior year end",
       R"({"path":"/tb.xlsx","sheetName":"TB","skippedRows":[],"report":)" + report +
           R"(,"periodInfo":{"currentYearEnd":"2025-02-28"}})",
       "invalid args `result.periodInfo` for command `record_trial_balance_reconciliation`: missing field "
       "`priorYearEnd` at line 1 column 270"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = decode("record_trial_balance_reconciliation", recording_args(c.result));
    if (!c.error.empty()) {
      // Asserted before the error is read, so a call that is wrongly accepted stops here and not
      // inside error().
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), c.error);
      continue;
    }
    ASSERT_TRUE(decoded) << decoded.error();
    const auto& result = argument<TrialBalanceResult>(*decoded, 1);
    // These checks serve every accepted row, so a row added to the table must use the same path
    // and sheet name, give no acceptance token and carry a report that reconciles.
    EXPECT_EQ(result.path, "/tb.xlsx");
    EXPECT_EQ(result.sheet_name, "TB");
    EXPECT_FALSE(result.acceptance_token.has_value());
    EXPECT_TRUE(result.report.reconciles);
  }
  // The period's dates the source does not give read as none.
  auto with_period = decode("record_trial_balance_reconciliation",
                            recording_args(R"([null,null,null,"/tb.xlsx","TB",[],)" + report +
                                           R"(,["2025-02-28","2024-02-29"]])"));
  ASSERT_TRUE(with_period) << with_period.error();
  // Two of the period's five members were given. The year ends are required, as the refused row
  // without `priorYearEnd` shows, while the three dates after them may be missing and read as
  // none.
  EXPECT_EQ(argument<TrialBalanceResult>(*with_period, 1).period_info,
            (TrialBalancePeriodInfo{"2025-02-28", "2024-02-29", std::nullopt, std::nullopt, std::nullopt}));
  // A seven-element array has no period.
  auto seven = decode("record_trial_balance_reconciliation",
                      recording_args(R"(["tok",[["1900","Land","12.50",null,true]],null,"/tb.xlsx","TB",[3],)" + report + "]"));
  ASSERT_TRUE(seven) << seven.error();
  const auto& read = argument<TrialBalanceResult>(*seven, 1);
  EXPECT_FALSE(read.period_info.has_value());
  EXPECT_EQ(read.acceptance_token, std::optional<std::string>("tok"));
  ASSERT_TRUE(read.tb_only_accounts.has_value());
  // The struct and the JSON order the balances differently. In the array the closing balance comes
  // third and the opening balance fourth, so `"12.50",null` reads as no opening balance and a
  // closing balance of 12.50. The braces here list the opening balance first.
  EXPECT_EQ(read.tb_only_accounts->at(0),
            (TbOnlyScopeAccount{"1900", std::string("Land"), std::nullopt, "12.50", true}));
  EXPECT_EQ(read.skipped_rows, std::vector<std::uint32_t>{3});
}

TEST(ArgumentRecords, TrialBalanceResultIsWrittenInItsMemberOrder) {
  // The report is read from the same text that the expected output embeds, so the test also shows
  // that reading and writing it gives the same bytes back.
  auto report = records::read_record_text<sample_planning::trialbalance::TrialBalanceReport>(report_json);
  ASSERT_TRUE(report) << report.error();
  TrialBalanceResult result;
  result.path = "/tb.xlsx";
  result.sheet_name = "TB";
  result.report = *report;
  result.acceptance_token = "tok";
  result.period_info = TrialBalancePeriodInfo{"2025-02-28", "2024-02-29", std::nullopt, std::string("2025-02-28"),
                                              std::nullopt};
  // The opening balance "1.00" stands before the closing balance "2.00" here, but the written text
  // has `closingBalance` first. Swapping the two would still compile, as both fields take a text.
  result.tb_only_accounts = std::vector<TbOnlyScopeAccount>{{"1900", std::nullopt, std::string("1.00"), "2.00", true}};
  // Output order comes from the record's table, not from the order of the assignments above.
  // Absent values differ by member: an account without a name and a period without a date are
  // written as null, while the result's third member, never set here, leaves no key at all. A
  // failed write shows up as "?" against the expected text.
  EXPECT_EQ(records::to_compact_text(result).value_or("?"),
            R"({"acceptanceToken":"tok","tbOnlyAccounts":[{"accountCode":"1900","accountName":null,)"
            R"("closingBalance":"2.00","openingBalance":"1.00","noMovement":true}],"path":"/tb.xlsx","sheetName":"TB",)"
            R"("skippedRows":[],"report":)" + std::string(report_json) +
                R"(,"periodInfo":{"currentYearEnd":"2025-02-28","priorYearEnd":"2024-02-29",)"
                R"("sourceReportingDate":null,"currentColumnDate":"2025-02-28","priorColumnDate":null}})");
}

TEST(ArgumentRecords, PendingPublicationIsReadStrictlyFromItsText) {
  const std::string reference =
      R"({"version":3,"readingId":"r1","clientName":"Acme","yearEnd":"2025-02-28","projectId":"p1","accountId":"a1","destination":"ppe","basis":"movement","scopeAccountCodes":["1000"],"acceptedImportFingerprint":"f"})";
  // This spelling does double duty, as the input and as the exact text the writer must give back,
  // so its member order, lack of spaces and final null all matter. It is 312 characters long: a
  // space and a second value put the trailing `{` at column 314.
  const std::string token = R"({"version":1,"engagementId":"e1","documentName":"audit-engagement.json","reference":)" +
                            reference + R"(,"expectedSlot":null})";
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: read
  };
  // White space after the value is accepted and a second value is not. `expectedSlot` may be
  // missing from the object form, but the array form needs all five elements, so there its null
  // has to be written.
  const Case cases[] = {
      {"as written", token, ""},
      {"followed by white space", token + " \n\t", ""},
      {"without expectedSlot", R"({"version":1,"engagementId":"e1","documentName":"audit-engagement.json","reference":)" +
                                   reference + "}",
       ""},
      {"as an array of five", R"([1,"e1","audit-engagement.json",)" + reference + ",null]", ""},
      {"followed by a second value", token + " {}", "trailing characters at line 1 column 314"},
      {"with a member it does not know", token.substr(0, token.size() - 1) + R"(,"slot":"x"})",
       "unknown field `slot`, expected one of `version`, `engagementId`, `documentName`, `reference`, "
       "`expectedSlot` at line 1 column 318"},
      {"as an array of four", R"([1,"e1","audit-engagement.json",)" + reference + "]",
       "invalid length 4, expected struct PendingPublication with 5 elements at line 1 column 240"},
      {"a version past 255", R"({"version":256})", "invalid value: integer `256`, expected u8 at line 1 column 14"},
  };
  // Each accepted form, the array and the one without `expectedSlot` included, must give the same
  // members and be written back as the one token text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = sample_planning::native_trial_balance::read_pending_publication_from_text(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
      continue;
    }
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->version, 1u);
    EXPECT_EQ(read->engagement_id, "e1");
    EXPECT_EQ(read->reference.reading_id, "r1");
    EXPECT_FALSE(read->expected_slot.has_value());
    // The writer gives the token back with expectedSlot written as null.
    EXPECT_EQ(sample_planning::native_trial_balance::write_pending_publication_json(*read).value_or("?"), token);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
