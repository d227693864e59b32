/*
 * Runs the lease commands from request to stored file: preparing input, compiling, saving,
 * deleting, modifying and previewing. A fixture holds a state with two entities, of which c1 is
 * active; each command goes through the dispatcher, and its JSON answer is then held against the
 * register, the workspace or the audit log. Some expected values come from calling the engine or
 * the reply writers directly, others are literal texts and figures. Order matters: a lease is
 * saved first, and a later change to it must carry the revision read from the register after that
 * save.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include "commands/command_table.hpp"
#include "commands/register_commands.hpp"
#include "engine/compile/lease_compilation.hpp"
#include "engine/previews/modification_previews.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_readiness.hpp"
#include "engine/seal/result_sealing.hpp"
#include "input/lease_input_preparation.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "storage/register.hpp"
#include "storage/storage_test_home.hpp"
#include "storage/workspace.hpp"
#include "testing/lease_fixtures.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::dec;

// The em dash in UTF-8, as the generated descriptions and warnings carry it.
const std::string em = "\xE2\x80\x94";

struct Answer {
  bool ok = false;
  std::string json;
};

// The record writer makes the request's text, so the requests follow LeaseInput and need no long
// strings kept by hand.
std::string input_json(const LeaseInput& input) { return *records::to_compact_text(input); }

// A capitalised monthly lease of the active entity: 12 x 1,000.00 in arrears at 12 %.
LeaseInput small_lease(std::string number = "L-1") {
  // The fixture lease supplies the other fields; the ones that the expected dates and figures rest
  // on are set here.
  LeaseInput input = testing::lease_a();
  input.contract.lease_number = std::move(number);
  input.contract.start_date = "2026-01-01";
  input.contract.contract_end_date = "2026-12-31";
  input.financial.payment_amount = dec("1000.00");
  input.financial.borrowing_rate_percent = 12;
  return input;
}

// Two entities with the default prime, c1 active. Each test gets its own fixture object and starts
// with no lease in the register, so nothing carries over from one test to the next.
class LeaseCommands : public ::testing::Test {
 protected:
  LeaseCommands() : state_(initial()) {}

  // Static because the constructor calls it while the members are still being set up.
  static WorkspaceState initial() {
    WorkspaceState workspace;
    workspace.active_company_id = "c1";
    CompanyProfile acme;
    acme.id = "c1";
    acme.name = "Acme";
    give_default_entity_prime(acme);
    CompanyProfile other;
    other.id = "c2";
    other.name = "Other";
    give_default_entity_prime(other);
    workspace.companies = {acme, other};
    return workspace;
  }

  // Sends a command and waits up to 30 seconds for the answer, whether it comes in place or from
  // the pool. An unknown name is reported by the first expectation and again when the wait runs
  // out, since nothing answers it.
  Answer call(const std::string& name, const std::string& args) {
    auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
    auto future = promise->get_future();
    platform::CommandCall c{name, args, platform::Responder([promise](platform::BridgeAnswer a) {
                              promise->set_value(std::move(a));
                            })};
    EXPECT_TRUE(dispatch_lease_command_in(state_, c)) << name;
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << name << " gave no answer";
      return {};
    }
    auto a = future.get();
    return {a.ok, a.json};
  }

  // The answer's text when it is a refusal (quoted JSON string); fails otherwise.
  std::string refusal(const Answer& a) {
    EXPECT_FALSE(a.ok) << a.json;
    auto value = json::read_strict_json_value(a.json);
    // Gives a marked text in place of stopping, so the caller's comparison shows the answer that
    // came instead of a refusal.
    if (!value || value->as_text() == nullptr) return "<not text: " + a.json + ">";
    return *value->as_text();
  }

  // Reports a refused or unreadable answer without stopping the test; an unreadable one gives a
  // default value.
  json::Value value(const Answer& a) {
    EXPECT_TRUE(a.ok) << a.json;
    auto v = json::read_strict_json_value(a.json);
    EXPECT_TRUE(v) << a.json;
    return v ? *v : json::Value();
  }

  // `extra` is put after the input, inside the request object, so it must begin with a comma, as
  // in ,"followEntityPrime":true. No id is sent, which makes this a new lease. `company` has to be
  // the active entity, or the save is refused.
  Answer save(const LeaseInput& input, const std::string& extra = "", const std::string& company = "c1") {
    return call("save_lease", R"({"request":{"activeCompanyId":")" + company + R"(","input":)" + input_json(input) +
                                  extra + "}}");
  }

  // Takes the last lease of the register, which is where a new lease is added, and not the id in
  // the answer. It therefore names the right lease only straight after a new one is saved.
  std::string saved_id(const Answer& a) {
    EXPECT_TRUE(a.ok) << a.json;
    const LeasePortfolio portfolio = *load_lease_register();
    return portfolio.leases.empty() ? std::string() : portfolio.leases.back().id;
  }

  // Loaded again at each call, so a test sees the register as the last command left it.
  LeasePortfolio stored() { return *load_lease_register(); }
  // The `readRevision` member naming the stored lease `id` as it stands.
  std::string read_revision_member(const std::string& id) {
    // A lease's `updated_at` is its revision. For an id the register does not hold, no member is
    // given at all, which lets a test get as far as the not-found refusal.
    for (const LeaseRecord& lease : stored().leases) {
      if (lease.id == id) return R"(,"readRevision":")" + lease.updated_at + "\"";
    }
    return "";
  }

  // Taken from the state as it is now, since the entity's settings are the context in which a
  // result's readiness is judged. An unknown id gives an empty profile.
  CompanyProfile company(const std::string& id) {
    auto w = state_.copy();
    for (const CompanyProfile& c : w->companies) {
      if (c.id == id) return c;
    }
    return {};
  }

  // The entity's whole listing, made straight from the register and the state; the reference in
  // which a single row is looked up.
  std::string view_of_stored(const std::string& company_id) {
    return *lease_register_view_reply(stored(), company(company_id));
  }

  // A save answers only its lease's row: exactly that row of the entity's
  // view, its readiness beside it, and no other lease.
  void expect_row_of_view(const Answer& a, const std::string& company_id, std::size_t index) {
    // `index` counts through the whole register, over all entities, and not within the entity's
    // own view: the only lease of c2 is at index 1 when one of c1 was saved before it.
    ASSERT_TRUE(a.ok) << a.json;
    const LeasePortfolio portfolio = stored();
    ASSERT_LT(index, portfolio.leases.size());
    // The reference is written from the stored lease, so an answer made from values that did not
    // reach the register would differ.
    EXPECT_EQ(a.json, *saved_lease_reply(portfolio.leases[index], company(company_id)));
    EXPECT_TRUE(a.json.starts_with(R"({"id":")" + portfolio.leases[index].id + "\"")) << a.json.substr(0, 80);
    EXPECT_NE(a.json.find(R"("resultReadiness":{"code":"verifiedCurrent")"), std::string::npos) << a.json;
    // The lease fetched whole answers the same; the listing carries it
    // summarised, exactly one of the entries of the entity's view.
    const std::string whole = call("get_lease_schedule", R"({"activeCompanyId":")" + company_id +
                                                             R"(","leaseId":")" + portfolio.leases[index].id + "\"}")
                                  .json;
    EXPECT_EQ(whole, a.json);
    records::TextBuffer listed_text;
    const LeaseRegisterEntry entry{portfolio.leases[index],
                                   lease_result_readiness(portfolio.leases[index],
                                                          lease_calculation_context(company(company_id)))};
    ASSERT_TRUE(write_listed_lease(listed_text, entry));
    const std::string listed = std::move(listed_text).take();
    // The schedule's rows belong to the whole lease only; finding them here would mean the listing
    // carries full results.
    EXPECT_EQ(listed.find("\"amortization\""), std::string::npos) << listed.substr(0, 200);
    const std::string view = view_of_stored(company_id);
    // Looks for the row's exact text in the view, then at the characters on both sides. An opening
    // bracket or comma before it and a comma or closing bracket after it show that the match is a
    // complete element of the list and not part of one.
    const std::size_t at = view.find(listed);
    ASSERT_NE(at, std::string::npos) << view.substr(0, 200);
    // The character before the match is read next, so a match at position 0 has to stop the test.
    ASSERT_GT(at, 0u);
    EXPECT_NE(std::string_view("[,").find(view[at - 1]), std::string_view::npos);
    EXPECT_NE(std::string_view("],").find(view.at(at + listed.size())), std::string_view::npos);
  }

  // The register file is the whole register printed, byte for byte as a save
  // of the whole writes it, and holds `expected`.
  void expect_file_is_whole_register(const LeasePortfolio& expected) {
    // Two checks on the same bytes: read back, they give the expected records, and those records
    // printed again give the same bytes. A command that changes only part of the file therefore
    // cannot leave other spacing or another order behind.
    std::ifstream in(home_.data() / "lease_register.json", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto read = read_lease_portfolio_json(bytes.str());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, expected);
    auto whole = json::to_pretty_text(lease_register_to_value(expected));
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(bytes.str(), *whole);
  }

  // Declared before the state, so that the storage is in place when the state is built and is
  // taken down after it.
  testing::StorageHome home_;
  CompanyState state_;
};

// ---- Preparation --------------------------------------------------------------------

TEST(LeaseInputPreparation, TrimsCutsAndClamps) {
  struct Case {
    const char* name;
    std::string number;
    double asset;
    std::string number_after;
    double asset_after;
  };
  const std::string long_number(120, 'N');
  // Spaces are trimmed before the cut to 100 characters: cutting first would keep the two leading
  // spaces and leave 98 letters. Amounts out of range are moved to the nearest bound and not
  // refused, so -1 becomes 0 and 2e12 becomes 999999999999.99.
  const Case cases[] = {
      {"120 characters in spaces", "  " + long_number + "  ", 5000, std::string(100, 'N'), 5000},
      {"negative asset value", "A", -1, "A", 0},
      {"asset value above the bound", "A", 2e12, "A", 999999999999.99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseInput input = small_lease(c.number);
    input.contract.asset_value = c.asset;
    input.contract.provider = "  Lessor  ";
    auto prepared = normalise_lease_input(input);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->contract.lease_number, c.number_after);
    EXPECT_EQ(prepared->contract.asset_value, c.asset_after);
    EXPECT_EQ(prepared->contract.provider, "Lessor");
  }
  LeaseInput negative = small_lease();
  // The rate and the direct costs are held to bounds as well: -3 becomes 0, and costs of two
  // million million come down to the same upper bound as the asset value.
  negative.financial.borrowing_rate_percent = -3;
  negative.initial_direct_costs = dec("2000000000000");
  auto prepared = normalise_lease_input(negative);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(prepared->financial.borrowing_rate_percent, 0);
  EXPECT_EQ(prepared->initial_direct_costs, dec("999999999999.99"));
  EXPECT_EQ(clamp_money_amount(dec("-0.01")), Decimal());
}

TEST(LeaseInputPreparation, CellTexts) {
  struct Case {
    LeaseCell cell;
    std::string text;
  };
  const auto integer = [](std::int64_t v) { LeaseCell c; c.kind = LeaseCell::Kind::Integer; c.integer = v; return c; };
  const auto number = [](double v) { LeaseCell c; c.kind = LeaseCell::Kind::Float; c.number = v; return c; };
  LeaseCell text_cell;
  text_cell.kind = LeaseCell::Kind::Text;
  text_cell.text = "  L-7 ";
  LeaseCell yes;
  yes.kind = LeaseCell::Kind::Boolean;
  yes.boolean = true;
  // A number from 10000 to 99999 is taken for a spreadsheet's day number and given as a date; 9999
  // and 100000, just outside, stay numbers. The part after the point does not count towards the
  // day: 10000.9 is still day 10000, 1927-05-18. Text is trimmed, and an empty cell gives empty
  // text.
  const Case cases[] = {
      {integer(45000), "2023-03-15"}, {integer(9999), "9999"},       {number(1234.005), "1234"},
      {number(12.5), "12.5"},         {number(10000.9), "1927-05-18"}, {integer(99999), "2173-10-13"},
      {integer(100000), "100000"},    {text_cell, "L-7"},          {yes, "true"},
      {LeaseCell{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_text(c.cell), c.text) << c.text;
  // Just under the range is still outside it: 9999.99 is not rounded up into a date.
  EXPECT_EQ(excel_serial_date_text(9999.99), std::nullopt);
}

TEST(LeaseInputPreparation, PrimeChangesInsideTheTerm) {
  CompanyProfile company;
  // The four rows lie on the first day of the term, inside it, on its last day and one day after
  // it. The first day is not a change within the term, while the last day is, so 2025-06-01 and
  // 2025-12-31 remain.
  company.entity_prime_history = {{"2025-01-01", 11}, {"2025-06-01", 10.5}, {"2025-12-31", 10}, {"2026-01-01", 9}};
  LeaseRecord lease;
  lease.input = small_lease();
  lease.input.contract.start_date = "2025-01-01";
  lease.input.contract.contract_end_date = "2025-12-31";
  auto changes = entity_prime_changes_in_term(company, lease);
  ASSERT_TRUE(changes) << changes.error();
  const std::vector<EntityPrimeChangeInTerm> expected = {{"2025-06-01", 10.5}, {"2025-12-31", 10}};
  EXPECT_EQ(*changes, expected);
  // One date that cannot be read, here month 13, fails the whole list, although the other rows are
  // good.
  company.entity_prime_history.push_back({"2025-13-01", 1});
  EXPECT_EQ(entity_prime_changes_in_term(company, lease).error(), "Invalid date '2025-13-01'. Use YYYY-MM-DD.");
  // With no history, the single as-at date and rate stand in as one change under the same bounds:
  // on 2025-12-31 it falls in the term, on 2025-01-01 it is the start date and gives nothing.
  company.entity_prime_history.clear();
  company.entity_prime_as_at = "2025-12-31";
  company.entity_prime_percent = 10.25;
  EXPECT_EQ(*entity_prime_changes_in_term(company, lease),
            (std::vector<EntityPrimeChangeInTerm>{{"2025-12-31", 10.25}}));
  company.entity_prime_as_at = "2025-01-01";
  EXPECT_TRUE(entity_prime_changes_in_term(company, lease)->empty());
}

TEST_F(LeaseCommands, CompileLeaseAnswersTheResultAndTheSolvedRate) {
  LeaseInput draft = small_lease();
  draft.framework = AccountingFramework::IfrsSme;  // the entity's framework is used
  // The rate is now solved from the cash price, with twelve payments of 1,000.00 set against
  // 11,000.00, and the 12 % entered in the draft is not the answer.
  draft.financial.rate_source = RateSource::ImplicitCalculated;
  draft.financial.cash_price_of_asset = dec("11000.00");
  draft.contract.asset_value = 11000;
  const Answer a = call("compile_lease", R"({"input":)" + input_json(draft) + "}");
  ASSERT_TRUE(a.ok) << a.json;

  LeaseInput expected_input = draft;
  expected_input.framework = AccountingFramework::FullIfrs;
  // The engine compiles the same input directly, so the comparison is about what the command adds:
  // the entity's framework and the form of the reply.
  auto compiled = compile_lease_input(expected_input, 12);
  ASSERT_TRUE(compiled) << compiled.error();
  ASSERT_TRUE(compiled->solved_implicit_rate());
  // The solver works with the rate of one payment period, so it is turned into a yearly effective
  // rate for monthly payments before being rounded, half to even, at six places.
  const Decimal annual = annual_effective_rate_percent(*compiled->solved_implicit_rate(), PaymentInterval::Monthly)
                             ->round_dp(6, RoundingMode::HalfEven);
  std::string rate;
  append_json_decimal(rate, annual);
  EXPECT_EQ(a.json, "{\"result\":" + *records::to_compact_text(compiled->result) + ",\"solvedImplicitRate\":" + rate + "}");
  EXPECT_EQ(annual.scale(), 6u);

  const Answer level = call("compile_lease", R"({"input":)" + input_json(small_lease()) + "}");
  ASSERT_TRUE(level.ok) << level.json;
  // The expected ending is 27 characters long, which is what substr takes. A lease with an entered
  // rate has no solved rate, and the member is then null, not left out.
  EXPECT_EQ(level.json.substr(level.json.size() - 27), ",\"solvedImplicitRate\":null}");
  LeaseInput unpaid = small_lease();
  unpaid.financial.payment_amount = Decimal();
  EXPECT_EQ(refusal(call("compile_lease", R"({"input":)" + input_json(unpaid) + "}")),
            "Payment amount must be greater than zero.");
}

// ---- Save -------------------------------------------------------------------------------

TEST_F(LeaseCommands, SaveRefusesANumberTheEntityAlreadyUses) {
  // Numbers are compared after trimming and without regard to case: " l-1" is stored first, and
  // "L-1 " then clashes with it. The refusal quotes the new number in its trimmed form.
  const Answer first = save(small_lease(" l-1"));
  expect_row_of_view(first, "c1", 0);
  EXPECT_EQ(refusal(save(small_lease("L-1 "))),
            "A lease with number 'L-1' already exists for this entity. Choose a different lease number.");
  EXPECT_EQ(stored().leases.size(), 1u);
  ASSERT_TRUE(call("set_active_company", R"({"id":"c2"})").ok);
  // A number has to be unique within its entity only, so the same one is accepted for c2, although
  // both leases lie in one register. c2 is made active first because a save is taken only for the
  // active entity.
  const Answer other = save(small_lease("L-1 "), "", "c2");
  ASSERT_TRUE(other.ok) << other.json;
  EXPECT_EQ(stored().leases.size(), 2u);
  expect_row_of_view(other, "c2", 1);
  // The audit event of each new lease.
  const WorkspaceState w = *state_.copy();
  const std::size_t n = w.audit_log.size();
  ASSERT_GE(n, 2u);
  // Read from the end of the log, since the last event belongs to the last save whatever was
  // recorded before it.
  EXPECT_EQ(w.audit_log[n - 1].description, "Created new lease L-1 for entity Other " + em + " Day 1 fair value 0.00");
}

// The listing carries each lease without its result; the lease fetched whole
// carries the result with every row, the entry a whole listing once carried;
// an id the page sends is checked for the register and the entity.
TEST_F(LeaseCommands, TheListingSummarisesResultsAndOneLeaseIsFetchedWhole) {
  // One lease for each entity, with c1 active again at the end, so that both the filter on the
  // listing and the refusal of another entity's lease can be seen.
  ASSERT_TRUE(save(small_lease("L-1")).ok);
  ASSERT_TRUE(call("set_active_company", R"({"id":"c2"})").ok);
  ASSERT_TRUE(save(small_lease("L-2"), "", "c2").ok);
  ASSERT_TRUE(call("set_active_company", R"({"id":"c1"})").ok);
  const LeasePortfolio portfolio = stored();
  ASSERT_EQ(portfolio.leases.size(), 2u);
  const LeaseRecord& mine = portfolio.leases[0];
  const LeaseRecord& theirs = portfolio.leases[1];
  ASSERT_TRUE(mine.result);
  ASSERT_FALSE(mine.result->amortization.empty());

  const json::Value listing = value(call("get_leases", "{}"));
  const json::Value* leases = listing.find("leases");
  const json::Array* listed = leases ? leases->as_array() : nullptr;
  ASSERT_NE(listed, nullptr);
  // The register holds two leases; a single row shows that the one of c2 was left out.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].find("result"), nullptr);
  const json::Value* summary = (*listed)[0].find("resultSummary");
  ASSERT_NE(summary, nullptr);
  const json::Value* treatment = summary->find("treatment");
  const json::Value* row_count = summary->find("scheduleRowCount");
  // A member that is absent or of another type ends up as a null pointer here, and the assertions
  // below stop the test before it is followed.
  const std::string* treatment_text = treatment ? treatment->as_text() : nullptr;
  const std::uint64_t* count = row_count ? row_count->as_unsigned() : nullptr;
  ASSERT_NE(treatment_text, nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(*treatment_text, "capitalize");
  // The count stands for the rows that the listing leaves out, and must equal their number in the
  // register.
  EXPECT_EQ(*count, mine.result->amortization.size());

  // Whole: the entry with its readiness, every row as stored.
  const Answer whole = call("get_lease_schedule", R"({"activeCompanyId":"c1","leaseId":")" + mine.id + "\"}");
  ASSERT_TRUE(whole.ok) << whole.json;
  records::TextBuffer expected;
  const LeaseRegisterEntry entry{mine, lease_result_readiness(mine, lease_calculation_context(company("c1")))};
  ASSERT_TRUE(write_lease_register_entry(expected, entry));
  EXPECT_EQ(whole.json, std::move(expected).take());
  const json::Value fetched = value(whole);
  const json::Value* fetched_result = fetched.find("result");
  ASSERT_NE(fetched_result, nullptr);
  // Read back through the record reader, so the rows are compared as values and not as text alone.
  auto rows = records::read_record<LeaseCalculationResult>(*fetched_result, "result");
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(rows->amortization, mine.result->amortization);

  struct Refused {
    std::string args;
    std::string text;
  };
  // The third case names the lease's true owner and is refused all the same: the entity in the
  // request must also be the active one. The second names the active entity, but a lease of the
  // other.
  const Refused refused[] = {
      {R"({"activeCompanyId":"c1","leaseId":"lease-0"})", "Lease 'lease-0' not found in portfolio."},
      {R"({"activeCompanyId":"c1","leaseId":")" + theirs.id + "\"}",
       "Lease does not belong to the active company."},
      {R"({"activeCompanyId":"c2","leaseId":")" + theirs.id + "\"}",
       std::string(active_company_changed_text)},
  };
  for (const Refused& r : refused) EXPECT_EQ(refusal(call("get_lease_schedule", r.args)), r.text) << r.args;
}

// A save or modification of a saved lease names the revision its window
// read: null, left out, stale or of the wrong type is refused in words and
// the register and the workspace stay byte for byte.
TEST_F(LeaseCommands, EveryChangeOfASavedLeaseNamesTheRevisionItRead) {
  const std::string id = saved_id(save(small_lease("R-1")));
  const fs::path register_file = *lease_register_path();
  const fs::path workspace_file = *workspace_file_path();
  // Both files are kept as raw bytes. Even a rewrite that changed no more than a time stamp would
  // show after a refused attempt.
  const std::string register_before = *program_kit::test_support::read_text(register_file);
  const std::string workspace_before = *program_kit::test_support::read_text(workspace_file);
  LeaseInput changed = small_lease("R-1");
  changed.contract.provider = "Changed lessor";
  // `readRevision` is an argument beside `request` and not a field inside it. Both texts therefore
  // end with the brace that closes the request object, and each case adds its member and the last
  // brace.
  const std::string save_request = R"({"request":{"id":")" + id + R"(","activeCompanyId":"c1","input":)" + input_json(changed) + "}";
  const std::string modify_request =
      R"({"request":{"leaseId":")" + id +
      R"(","activeCompanyId":"c1","modification":{"modificationType":"floatingRateChange","effectiveDate":"2026-06-01","newPaymentAmount":1100,"newBorrowingRatePercent":13,"description":""}})";
  struct Case {
    const char* name;
    std::string member;
    std::string words;
  };
  // Null and absent are the same to the command and give the same words. The wrong type is refused
  // while decoding, so there the answer only has to mention the argument's name.
  const std::vector<Case> cases = {
      {"null", R"(,"readRevision":null)", std::string(lease_revision_missing_text)},
      {"absent", "", std::string(lease_revision_missing_text)},
      {"stale", R"(,"readRevision":"2020-01-01T00:00:00+00:00")", std::string(lease_saved_elsewhere_text)},
      {"wrong type", R"(,"readRevision":7)", "readRevision"},
  };
  for (const Case& c : cases) {
    for (const auto& [command, request] : {std::pair{"save_lease", save_request}, std::pair{"modify_lease", modify_request}}) {
      SCOPED_TRACE(std::string(command) + ", " + c.name);
      EXPECT_NE(refusal(call(command, request + c.member + "}")).find(c.words), std::string::npos);
      EXPECT_EQ(*program_kit::test_support::read_text(register_file), register_before);
      EXPECT_EQ(*program_kit::test_support::read_text(workspace_file), workspace_before);
    }
  }
  // The same request with the stored revision goes through, which shows that the refusals above
  // were due to the revision and to nothing else in the request.
  EXPECT_TRUE(call("save_lease", save_request + read_revision_member(id) + "}").ok);
}

TEST_F(LeaseCommands, AnExistingLeaseKeepsItsPrimeFollowingWhenTheRequestIsSilent) {
  const Answer first = save(small_lease(), R"(,"followEntityPrime":false,"primeSpreadPercent":1.5)");
  ASSERT_TRUE(first.ok) << first.json;
  LeasePortfolio portfolio = stored();
  // The register is changed directly to values the first request did not send: true and -0.75 in
  // place of false and 1.5. If they survive the second save, which names neither, they were kept
  // from the stored lease and not filled in with defaults.
  portfolio.leases[0].follow_entity_prime = true;
  portfolio.leases[0].prime_spread_percent = -0.75;
  ASSERT_TRUE(save_lease_register(portfolio));
  const std::string id = portfolio.leases[0].id;
  LeaseInput changed = small_lease();
  changed.contract.provider = "New lessor";
  const Answer again = call("save_lease", R"({"request":{"id":")" + id + R"(","activeCompanyId":"c1","input":)" +
                                             input_json(changed) + "}" + read_revision_member(id) + "}");
  ASSERT_TRUE(again.ok) << again.json;
  const LeaseRecord& kept = stored().leases[0];
  EXPECT_TRUE(kept.follow_entity_prime);
  EXPECT_EQ(kept.prime_spread_percent, -0.75);
  EXPECT_EQ(kept.input.contract.provider, "New lessor");
  expect_row_of_view(again, "c1", 0);
  // No revision is sent here, yet the refusal is that the lease was not found: the lookup comes
  // before the check of the revision.
  EXPECT_EQ(refusal(call("save_lease", R"({"request":{"id":"lease-9","activeCompanyId":"c1","input":)" +
                                           input_json(small_lease("L-9")) + "}}")),
            "Lease 'lease-9' not found in portfolio.");
}

TEST_F(LeaseCommands, NewFollowerRates) {
  struct Case {
    const char* name;
    std::string start, end;
    std::string extra;
    double own_rate;
    double expected_rate;
  };
  // A new follower opens at the entity's prime on its start date plus the spread, in place of its
  // own rate of 9. With a prime of 10.25, a spread of -12 gives -1.75, which is held at 0, and a
  // spread of 1.5 gives 11.75. A start in 1990 comes before every prime row, so there is nothing
  // to follow and 9 stays.
  const Case cases[] = {
      // 10.5 from 2025-08-01 ... 10.25 from 2025-11-20: 2026-01-01 is on 10.25.
      {"spread -12 on the prime", "2026-01-01", "2026-12-31", R"(,"followEntityPrime":true,"primeSpreadPercent":-12)", 9,
       0},
      {"start before every row keeps its own rate", "1990-01-01", "1990-12-31", R"(,"followEntityPrime":true)", 9, 9},
      {"spread added", "2026-01-01", "2026-04-30", R"(,"followEntityPrime":true,"primeSpreadPercent":1.5)", 9, 11.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name serves as the lease number, as the three leases belong to one entity and may
    // not share a number.
    LeaseInput input = small_lease(c.name);
    input.contract.start_date = c.start;
    input.contract.contract_end_date = c.end;
    input.financial.borrowing_rate_percent = c.own_rate;
    const Answer a = save(input, c.extra);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(stored().leases.back().input.financial.borrowing_rate_percent, c.expected_rate);
  }
}

TEST_F(LeaseCommands, ANewFollowerNeedsTheEntityPrimeDate) {
  // A date made of spaces counts as no date, and the save is refused before a lease reaches the
  // register.
  ASSERT_TRUE(state_.with([](WorkspaceState& w) { w.companies[0].entity_prime_as_at = "   "; }));
  EXPECT_EQ(refusal(save(small_lease(), R"(,"followEntityPrime":true)")),
            "Set entity prime first. Open Entity prime, enter the rate and effective date, then save this lease as a "
            "follower.");
  EXPECT_TRUE(stored().leases.empty());
}

TEST_F(LeaseCommands, ACapitalisedFollowerGetsTheResetsInsideItsTerm) {
  // The term is the whole of 2025. The lease opens at 11.25, the prime in force on 1 January, and
  // each of the four later changes within the term becomes a floating rate event on the day of the
  // change.
  LeaseInput input = small_lease();
  input.contract.start_date = "2025-01-01";
  input.contract.contract_end_date = "2025-12-31";
  const Answer a = save(input, R"(,"followEntityPrime":true)");
  ASSERT_TRUE(a.ok) << a.json;
  const LeaseRecord lease = stored().leases.back();
  EXPECT_EQ(lease.input.financial.borrowing_rate_percent, 11.25);
  std::vector<std::string> dates;
  for (const LeaseModification& m : lease.input.modifications) {
    EXPECT_EQ(m.modification_type, ModificationType::FloatingRateChange);
    dates.push_back(m.effective_date.value_or(""));
  }
  EXPECT_EQ(dates, (std::vector<std::string>{"2025-01-30", "2025-05-30", "2025-08-01", "2025-11-20"}));
  ASSERT_FALSE(lease.input.modifications.empty());
  // The generated text gives the new rate to two places and the spread with its sign, which is
  // +0.00 when the request names no spread.
  EXPECT_EQ(lease.input.modifications[0].description, "Follow entity prime " + em + " 11.00% p.a. (spread +0.00 pp)");
  EXPECT_TRUE(lease.follow_entity_prime);
  expect_row_of_view(a, "c1", stored().leases.size() - 1);
}

TEST_F(LeaseCommands, AFailedWorkspaceWriteRollsTheRegisterBack) {
  // A save writes the register first and the audit workspace after it. When the second write
  // fails, the first has to be undone, or the register would hold a lease with no audit event.
  // This first lease is what must be left afterwards.
  ASSERT_TRUE(save(small_lease("L-1")).ok);
  const std::string before = *records::to_compact_text(stored());
  // A folder where the workspace file goes: the file cannot be replaced.
  const fs::path workspace = home_.data() / "ledvik_workspace.json";
  // The save above has already made the workspace file, which must go before a folder can take its
  // name.
  fs::remove(workspace);
  // The folder holds another folder, because an empty one might simply be replaced by the write.
  fs::create_directories(workspace / "busy");
  const std::string text = refusal(save(small_lease("L-2")));
  // The cause of the failure stands between a fixed beginning and a fixed end and depends on the
  // system, so only the two ends are compared.
  EXPECT_EQ(text.rfind("Lease could not be saved because the audit workspace could not be updated: ", 0), 0u) << text;
  const std::string tail = " The lease portfolio change was rolled back.";
  // The sizes are unsigned, so for a text shorter than the tail the subtraction below would wrap
  // round to a huge position.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(*records::to_compact_text(stored()), before);
}

TEST_F(LeaseCommands, ARegisterWrittenAfterTheSaveIsNotRolledBack) {
  const fs::path workspace = home_.data() / "ledvik_workspace.json";
  fs::create_directories(workspace / "busy");
  LeasePortfolio newer;
  // Nothing has been saved yet in this test, so the newer register gets an empty record, and its
  // id is enough to tell it apart.
  newer.leases.push_back(stored().leases.empty() ? LeaseRecord{} : stored().leases[0]);
  newer.leases[0].id = "lease-newer";
  // The hook runs between the save's own register write and the workspace write that fails, and
  // plays the part of another window saving at that moment. Putting the old register back would
  // then destroy the newer one, so the rollback has to see that the contents are no longer its
  // own.
  set_after_new_lease_register_write([&] { ASSERT_TRUE(save_lease_register(newer)); });
  const std::string text = refusal(save(small_lease("L-2")));
  // The hook outlives this test unless it is cleared, and it refers to the local `newer`.
  set_after_new_lease_register_write({});
  const std::string tail =
      " The lease portfolio changed after this save attempt, so rollback was skipped to protect a newer write.";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(stored(), newer);
}

TEST_F(LeaseCommands, AnotherActiveEntityIsRefused) {
  EXPECT_EQ(refusal(save(small_lease(), "", "c2")),
            "Active company changed. Refresh the workspace and try saving again.");
  // The entity is checked before the lease is looked up: x is in no register, yet the refusal is
  // about the active company. Saving and deleting each have their own wording for it.
  EXPECT_EQ(refusal(call("delete_lease", R"({"request":{"id":"x","activeCompanyId":"c2"}})")),
            "Active company changed. Refresh the workspace and try again.");
  EXPECT_TRUE(stored().leases.empty());
}

TEST_F(LeaseCommands, ANewIdTheRegisterCarriesTakesTheNextFreeNumber) {
  const std::string now = new_lease_id();
  // An id is the word lease, a hyphen and a number that follows the clock; the first six
  // characters are skipped to reach the number.
  const std::uint64_t millis = std::stoull(now.substr(6));
  LeasePortfolio portfolio;
  // Takes up 3000 numbers in a row, starting at the present one, so a save made within the next
  // three seconds meets an id in use and must move on to the first free number. The records belong
  // to a third entity, c9, so their lease numbers cannot clash with the new one.
  for (std::uint64_t k = 0; k < 3000; ++k) {
    LeaseRecord r;
    r.id = "lease-" + std::to_string(millis + k);
    r.company_id = "c9";
    r.input = small_lease("X" + std::to_string(k));
    portfolio.leases.push_back(r);
  }
  ASSERT_TRUE(save_lease_register(portfolio));
  const Answer a = save(small_lease("N-1"));
  ASSERT_TRUE(a.ok) << a.json;
  const std::string id = saved_id(a);
  EXPECT_EQ(id.rfind("lease-", 0), 0u);
  const std::uint64_t got = std::stoull(id.substr(6));
  // At least, and not exactly: when writing the large register takes longer than three seconds,
  // the clock has already passed the block.
  EXPECT_GE(got, millis + 3000);
  EXPECT_EQ(stored().leases.size(), 3001u);
}

// ---- Delete -----------------------------------------------------------------------------

TEST_F(LeaseCommands, DeleteLease) {
  const fs::path file = home_.data() / "lease_register.json";
  EXPECT_EQ(refusal(call("delete_lease", R"({"request":{"id":"x","activeCompanyId":"c1"}})")),
            "Lease 'x' not found in portfolio.");
  // A refused deletion must not create a register where none had been written.
  EXPECT_FALSE(fs::exists(file));
  std::vector<std::string> ids;
  for (const char* number : {"A", "B", "C"}) ids.push_back(saved_id(save(small_lease(number))));
  const Answer a = call("delete_lease", R"({"request":{"id":")" + ids[1] + R"(","activeCompanyId":"c1"}})");
  ASSERT_TRUE(a.ok) << a.json;
  LeasePortfolio after = stored();
  ASSERT_EQ(after.leases.size(), 2u);
  EXPECT_EQ(after.leases[0].id, ids[0]);
  EXPECT_EQ(after.leases[1].id, ids[2]);
  // All the leases here belong to c1, so the answer, which holds the active entity's leases,
  // equals the whole register.
  EXPECT_EQ(a.json, *records::to_compact_text(after));
  expect_file_is_whole_register(after);
}

// A lease deleted or modified among others of two entities: only that lease
// changes in the file, which stays the whole register printed; a
// modification answers only the lease's row, as a save does.
TEST_F(LeaseCommands, AModificationOrDeletionChangesOnlyItsLease) {
  std::vector<std::string> ids;
  for (const char* number : {"A", "B", "C", "D"}) ids.push_back(saved_id(save(small_lease(number))));
  ASSERT_TRUE(call("set_active_company", R"({"id":"c2"})").ok);
  ids.push_back(saved_id(save(small_lease("E"), "", "c2")));
  ASSERT_TRUE(call("set_active_company", R"({"id":"c1"})").ok);
  // The reference for both commands. Each step makes in it the one change that is expected, so any
  // other difference in the register shows up in the comparison.
  LeasePortfolio expected = stored();
  ASSERT_EQ(expected.leases.size(), 5u);

  const Answer modified = call("modify_lease", R"({"request":{"leaseId":")" + ids[2] +
                                                   R"(","activeCompanyId":"c1","modification":{"modificationType":"floatingRateChange","effectiveDate":"2026-06-01","newPaymentAmount":1100,"newBorrowingRatePercent":13,"description":""}})" +
                                                   read_revision_member(ids[2]) + "}");
  expect_row_of_view(modified, "c1", 2);
  const LeasePortfolio after_modify = stored();
  ASSERT_EQ(after_modify.leases[2].input.modifications.size(), 1u);
  EXPECT_EQ(after_modify.leases[2].input.modifications[0].new_borrowing_rate_percent, 13.0);
  // The modified lease is taken over from the register, because its new time stamp cannot be known
  // beforehand. What the comparison shows is that the other four leases are as they were.
  expected.leases[2] = after_modify.leases[2];
  EXPECT_EQ(after_modify, expected);
  expect_file_is_whole_register(expected);

  const Answer deleted = call("delete_lease", R"({"request":{"id":")" + ids[0] + R"(","activeCompanyId":"c1"}})");
  ASSERT_TRUE(deleted.ok) << deleted.json;
  expected.leases.erase(expected.leases.begin());
  EXPECT_EQ(stored(), expected);
  expect_file_is_whole_register(expected);
  // A deletion answers with the leases of the active entity. Lease E belongs to c2, so its id must
  // not appear, although it is still in the register.
  EXPECT_EQ(deleted.json, *company_portfolio_view(expected, "c1"));
  EXPECT_EQ(deleted.json.find(ids[4]), std::string::npos);
  // Another entity's lease is refused, the file left as it was.
  EXPECT_EQ(refusal(call("delete_lease", R"({"request":{"id":")" + ids[4] + R"(","activeCompanyId":"c1"}})")),
            "Lease does not belong to the active company.");
  expect_file_is_whole_register(expected);
}

// ---- Modify -----------------------------------------------------------------------------

class LeaseModify : public LeaseCommands {
 protected:
  // Gives each test a saved lease of 24 monthly periods, from January 2026 to December 2027, so
  // that events in the middle of 2026 still have periods after them. A fatal failure here keeps
  // the test's body from running.
  void SetUp() override {
    LeaseInput input = small_lease("M-1");
    input.contract.start_date = "2026-01-01";
    input.contract.contract_end_date = "2027-12-31";
    const Answer a = save(input);
    ASSERT_TRUE(a.ok) << a.json;
    id_ = saved_id(a);
  }
  // The revision is read anew for each call, so several modifications in a row each build on the
  // one before. For a lease the register does not hold, no revision is sent.
  Answer modify(const std::string& modification, const std::string& lease = "") {
    return call("modify_lease", R"({"request":{"leaseId":")" + (lease.empty() ? id_ : lease) +
                                    R"(","activeCompanyId":"c1","modification":)" + modification + "}" +
                                    read_revision_member(lease.empty() ? id_ : lease) + "}");
  }
  std::string id_;
};

TEST_F(LeaseModify, RecordsEachEventAsItsEdgeCaseSays) {
  struct Case {
    const char* name;
    std::string modification;
    std::uint32_t period;
    std::string description;
    std::optional<double> rate;
  };
  // The cases build on one another: all are applied to the same lease, in date order. The lease
  // starts on 1 January, so the period is the number of the month, and 1 March and 15 March both
  // fall on period 3, which two events of these kinds may share. A blank description is replaced
  // by a generated one; a real one is kept.
  const Case cases[] = {
      {"floating rate -1 stored as 0",
       R"({"modificationType":"floatingRateChange","effectiveDate":"2026-03-01","newPaymentAmount":1000,"newBorrowingRatePercent":-1,"description":" "})",
       3, "Floating rate change effective 2026-03-01 " + em + " payment 1000.00, rate 0% p.a.", 0.0},
      {"same period as the latest event",
       R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2026-03-15","newPaymentAmount":1050.5,"description":""})",
       3, "CPI / index escalation effective 2026-03-15 " + em + " payment 1050.50 (Day 1 rate retained)", std::nullopt},
      {"scope increase", R"({"modificationType":"scopeIncrease","effectiveDate":"2026-05-01","newPaymentAmount":1200,"newBorrowingRatePercent":10.5,"scopeIncreasePercent":20,"description":""})",
       5, "Scope increase (not separate lease) effective 2026-05-01 " + em + " 20.0% additional scope, payment 1200.00, rate 10.5% p.a.", 10.5},
      {"own description kept", R"({"modificationType":"floatingRateChange","effectiveDate":"2026-06-01","newPaymentAmount":1200,"newBorrowingRatePercent":11,"description":"Bank letter"})",
       6, "Bank letter", 11.0},
  };
  std::size_t events = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = modify(c.modification);
    expect_row_of_view(a, "c1", 0);
    const LeaseRecord lease = stored().leases[0];
    // Each case must add exactly one event to those recorded before it.
    ASSERT_EQ(lease.input.modifications.size(), ++events);
    const LeaseModification& m = lease.input.modifications.back();
    EXPECT_EQ(m.effective_from_period, c.period);
    EXPECT_EQ(m.description, c.description);
    // For the index escalation no rate is expected at all, which is not the same as 0: an absent
    // rate means that the Day 1 rate goes on, while the first case stores a true rate of 0.
    EXPECT_EQ(m.new_borrowing_rate_percent, c.rate);
  }
  const WorkspaceState w = *state_.copy();
  // The audit text names the kind of event, the lease and the date, even though the event itself
  // carries the user's own description, "Bank letter".
  EXPECT_EQ(w.audit_log.back().description, "Applied Floating rate change to lease M-1 effective 2026-06-01");
}

TEST_F(LeaseModify, EarlyTerminationAtZeroAndItsSettlementText) {
  // A payment of 0 is accepted for an early termination, while an index escalation refuses it. The
  // sign of the settlement is turned into words: -1200 becomes a receivable of 1200.00.
  const Answer a = modify(
      R"({"modificationType":"earlyTermination","effectiveDate":"2026-03-31","newPaymentAmount":0,"settlementAmount":-1200,"description":""})");
  ASSERT_TRUE(a.ok) << a.json;
  const LeaseModification m = stored().leases[0].input.modifications.back();
  EXPECT_EQ(m.description, "Early termination effective 2026-03-31 " + em + " settlement receivable 1200.00");
  EXPECT_EQ(m.new_payment_amount, Decimal());
}

TEST_F(LeaseModify, SteppedPaymentsAreSortedAndRenumbered) {
  // The period numbers sent with the steps only give their order. They are sorted, 3, 4, 5, and
  // then numbered from the event's own period, which is 7 for 1 July. The amounts show what went
  // where: 903 to period 7, 904 to 8 and 905 to 9. The new end, 30 September, leaves exactly these
  // three months.
  const Answer a = modify(
      R"({"modificationType":"structuralModification","effectiveDate":"2026-07-01","newPaymentAmount":903,"newBorrowingRatePercent":12,"newContractEndDate":"2026-09-30","remainingPayments":[{"period":5,"amount":905},{"period":3,"amount":903},{"period":4,"amount":904}],"description":""})");
  ASSERT_TRUE(a.ok) << a.json;
  const LeaseModification m = stored().leases[0].input.modifications.back();
  EXPECT_EQ(m.effective_from_period, 7u);
  ASSERT_TRUE(m.remaining_payments);
  std::vector<std::pair<std::uint32_t, Decimal>> got;
  for (const CustomPaymentEntry& e : *m.remaining_payments) got.emplace_back(e.period, e.amount);
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, Decimal>>{{7, dec("903")}, {8, dec("904")}, {9, dec("905")}}));
}

TEST_F(LeaseModify, RefusalsLeaveBothFilesAsTheyWere) {
  // Two of the refusals below need an event already on record. This one falls on period 7: 15 July
  // shares that period with it, and 1 February, on period 2, comes before it.
  ASSERT_TRUE(modify(R"({"modificationType":"floatingRateChange","effectiveDate":"2026-07-01","newPaymentAmount":1000,"newBorrowingRatePercent":11,"description":""})").ok);
  struct Case {
    std::string modification;
    std::string text;
  };
  // The members most cases have in common. A case that needs another date or payment writes out
  // all its members instead.
  const std::string d = R"("effectiveDate":"2026-08-01","newPaymentAmount":1000,"description":"")";
  // Scope percentages exclude both ends, so a decrease of 100 and an increase of 0 are refused.
  // Where two things are absent, only the first is named: a structural modification with neither
  // rate nor end date is told about the rate. An additional payment refuses members that belong to
  // other kinds of event and does not pass over them in silence.
  const Case cases[] = {
      {R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2026-08-01","newPaymentAmount":0,"description":""})",
       "New payment amount must be greater than zero."},
      {R"({"modificationType":"floatingRateChange",)" + d + "}", "Floating rate change requires a new borrowing rate."},
      {R"({"modificationType":"floatingRateChange","newBorrowingRatePercent":101,)" + d + "}",
       "Modification borrowing rate percent cannot exceed 100%."},
      {R"({"modificationType":"structuralModification",)" + d + "}", "Structural modification requires a new borrowing rate."},
      {R"({"modificationType":"structuralModification","newBorrowingRatePercent":11,)" + d + "}",
       "Structural modification requires a new contract end date."},
      {R"({"modificationType":"partialTermination","newBorrowingRatePercent":11,)" + d + "}",
       "Partial termination requires scope decrease percent."},
      {R"({"modificationType":"partialTermination","newBorrowingRatePercent":11,"scopeDecreasePercent":100,)" + d + "}",
       "Scope decrease percent must be greater than 0 and less than 100."},
      {R"({"modificationType":"partialTermination","scopeDecreasePercent":40,)" + d + "}",
       "Partial termination requires a revised borrowing rate."},
      {R"({"modificationType":"scopeIncrease","newBorrowingRatePercent":11,)" + d + "}",
       "Scope increase requires scope increase percent."},
      {R"({"modificationType":"scopeIncrease","newBorrowingRatePercent":11,"scopeIncreasePercent":0,)" + d + "}",
       "Scope increase percent must be greater than 0 and less than 100."},
      {R"({"modificationType":"scopeIncrease","scopeIncreasePercent":10,)" + d + "}",
       "Scope increase requires a revised borrowing rate."},
      {R"({"modificationType":"scopeIncrease","newBorrowingRatePercent":11,"scopeIncreasePercent":10,"newContractEndDate":"2028-01-01",)" + d + "}",
       "Scope increase does not extend the lease term " + em +
           " omit the new contract end date. Use structural modification for term extensions."},
      {R"({"modificationType":"cpiIndexEscalation","remainingPayments":[{"period":1,"amount":1}],)" + d + "}",
       "Stepped remaining payments are only supported on structural modifications / term extensions."},
      {R"({"modificationType":"adHocPayment",)" + d + "}", "Additional / bulk payment amount must be greater than zero."},
      {R"({"modificationType":"adHocPayment","adHocPaymentAmount":500,"newBorrowingRatePercent":11,)" + d + "}",
       "An additional / bulk payment keeps the current discount rate. Record a floating rate change on its own date "
       "if the rate also moved."},
      {R"({"modificationType":"adHocPayment","adHocPaymentAmount":500,"newContractEndDate":"2028-01-01",)" + d + "}",
       "An additional / bulk payment does not change the lease term. Use a structural modification for a term "
       "extension."},
      {R"({"modificationType":"adHocPayment","adHocPaymentAmount":500,"scopeIncreasePercent":5,)" + d + "}",
       "An additional / bulk payment does not change the underlying asset. Do not enter a scope percentage."},
      {R"({"modificationType":"adHocPayment","adHocPaymentAmount":500,"settlementAmount":5,)" + d + "}",
       "Settlement amount is only for early termination. Enter the extra cash as the additional / bulk payment "
       "amount."},
      {R"({"modificationType":"adHocPayment","adHocPaymentAmount":500,"effectiveDate":"2026-07-15","newPaymentAmount":1000,"description":""})",
       "An additional / bulk payment cannot share schedule period 7 with another modification. Record each event on "
       "its own date."},
      {R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2026-02-01","newPaymentAmount":1000,"description":""})",
       "This event falls on schedule period 2, before an event already recorded on period 7. Lease events are "
       "recorded in date order because each one fixes the instalment that follows it. Remove the later event(s), "
       "record this one, then re-enter them."},
      {R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2025-12-31","newPaymentAmount":1000,"description":""})",
       "Effective date must be on or after the lease start date."},
  };
  // Taken after the first event, so what has to survive all the refusals is a lease with one
  // event, and an audit log that has not grown.
  const std::string register_before = *records::to_compact_text(stored());
  const std::size_t events_before = state_.copy()->audit_log.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modification);
    EXPECT_EQ(refusal(modify(c.modification)), c.text);
  }
  EXPECT_EQ(*records::to_compact_text(stored()), register_before);
  EXPECT_EQ(state_.copy()->audit_log.size(), events_before);
}

TEST_F(LeaseModify, ALeaseOfAnotherEntityIsRefused) {
  LeasePortfolio portfolio = stored();
  // The owner is changed directly in the register while c1 stays active: the lease is found, but
  // is not the entity's. The second call names a lease that is not there and sends no revision,
  // and still gets the not-found words.
  portfolio.leases[0].company_id = "c2";
  ASSERT_TRUE(save_lease_register(portfolio));
  EXPECT_EQ(refusal(modify(R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2026-08-01","newPaymentAmount":1000,"description":""})")),
            "Lease does not belong to the active company.");
  EXPECT_EQ(refusal(modify(R"({"modificationType":"cpiIndexEscalation","effectiveDate":"2026-08-01","newPaymentAmount":1000,"description":""})",
                           "lease-0")),
            "Lease 'lease-0' not found in portfolio.");
}

// ---- Previews ---------------------------------------------------------------------------

class LeasePreviews : public LeaseCommands {
 protected:
  json::Value preview(const LeaseInput& input) {
    return value(call("preview_schedule", R"({"input":)" + input_json(input) + "}"));
  }
  // The member is there even when nothing could be reconciled, and is then JSON null, so it can be
  // followed without a check.
  json::Value reconciliation(const LeaseInput& input) { return *preview(input).find("reconciliation"); }
  // A lease at 0 % so the present value is the plain sum.
  static LeaseInput flat(const char* payment, double asset) {
    LeaseInput input = small_lease();
    input.financial.borrowing_rate_percent = 0;
    input.financial.payment_amount = dec(payment);
    input.contract.asset_value = asset;
    return input;
  }
};

TEST_F(LeasePreviews, TheFairValueWarningAndItsThreshold) {
  struct Case {
    const char* name;
    const char* payment;  // x 12
    double asset;
    double difference;
    std::optional<std::string> warning;
  };
  // Twelve payments of 16541.66666 come to 198,500.00, which is 1,500 short of the fair value and
  // under 1 % of 200,000, or 2,000. For 50,000 that 1 % is only 500, so the floor of 1,000
  // decides: 4083.3325 x 12 is 48,999.99, and the difference of 1,000.01 is a cent over it. The
  // size counts and not the sign: 51,000.01 is warned about as well, with the minus written before
  // the R.
  const Case cases[] = {
      {"1500 under the 1 % threshold of 2000", "16541.66666", 200000, 1500, std::nullopt},
      {"1000.01 over the floor", "4083.3325", 50000, 1000.01,
       "The present value of the entered payment schedule is R 48,999.99 against a fair value of R 50,000.00 " + em +
           " a difference of R 1,000.01. Check that every contractual payment is on the schedule and that the "
           "discount rate is the one the contract is priced at."},
      {"a negative difference", "4250.000833", 50000, -1000.01,
       "The present value of the entered payment schedule is R 51,000.01 against a fair value of R 50,000.00 " + em +
           " a difference of -R 1,000.01. Check that every contractual payment is on the schedule and that the "
           "discount rate is the one the contract is priced at."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Value r = reconciliation(flat(c.payment, c.asset));
    ASSERT_TRUE(r.is_object());
    // An exact comparison works because the difference is rounded to cents: in the first case the
    // plain sum leaves 1,500.00008, and 1500 is answered.
    EXPECT_EQ(*r.find("difference")->as_float(), c.difference);
    if (c.warning) {
      EXPECT_EQ(*r.find("warning")->as_text(), *c.warning);
    } else {
      EXPECT_TRUE(r.find("warning")->is_null());
    }
  }
  // An asset value of 0 means that there is no fair value to compare with. Both members are then
  // null, where a plain subtraction would give -12,000.
  const json::Value none = reconciliation(flat("1000", 0));
  EXPECT_TRUE(none.find("fairValue")->is_null());
  EXPECT_TRUE(none.find("difference")->is_null());
}

TEST_F(LeasePreviews, WholeAnswerOfALevelLeaseWithABalloon) {
  LeaseInput input = flat("1000", 0);
  input.financial.balloon_payment = dec("5000");
  const Answer a = call("preview_schedule", R"({"input":)" + input_json(input) + "}");
  // The balloon counts towards the present value but not towards the payments: twelve times 1,000
  // is 12,000, and at 0 % the present value is 12,000 + 5,000 = 17,000. The answer is compared as
  // text, so the order of the members is held fixed too.
  EXPECT_EQ(a.json,
            R"({"numPeriods":12,"exceptions":[],"reconciliation":{"paymentCount":12,"totalPayments":12000.0,)"
            R"("presentValue":17000.0,"discountRatePercent":0.0,"fairValue":null,"difference":null,"warning":null,)"
            R"("trailingGapWarning":null},"error":null})");
}

TEST_F(LeasePreviews, TheTrailingGapOfACustomSchedule) {
  struct Case {
    PaymentTiming timing;
    std::uint32_t highest;
    std::optional<std::string> warning;
  };
  // Payments in arrears are numbered 1 to 12, those in advance 0 to 11. A schedule that stops at
  // 10 therefore leaves periods 11 and 12 open in arrears but only 11 in advance, where the text
  // keeps its form and says 11 to 11. In advance, a schedule up to 11 is complete and brings no
  // warning.
  const Case cases[] = {
      {PaymentTiming::Arrears, 10,
       "The custom schedule stops at period 10: periods 11 to 12 have no entry and will pay nothing. If the contract "
       "pays over the full term, enter the remaining periods."},
      {PaymentTiming::Advance, 10,
       "The custom schedule stops at period 10: periods 11 to 11 have no entry and will pay nothing. If the contract "
       "pays over the full term, enter the remaining periods."},
      {PaymentTiming::Advance, 11, std::nullopt},
  };
  for (const Case& c : cases) {
    LeaseInput input = flat("1000", 0);
    input.financial.payment_frequency = c.timing;
    CustomSchedule custom;
    const std::uint32_t first = c.timing == PaymentTiming::Advance ? 0 : 1;
    for (std::uint32_t p = first; p <= c.highest; ++p) custom.entries.push_back({p, dec("1000"), std::nullopt});
    input.financial.payment_schedule = custom;
    const json::Value r = reconciliation(input);
    ASSERT_TRUE(r.is_object()) << c.highest;
    if (c.warning) {
      EXPECT_EQ(*r.find("trailingGapWarning")->as_text(), *c.warning);
    } else {
      EXPECT_TRUE(r.find("trailingGapWarning")->is_null());
    }
  }
}

TEST_F(LeasePreviews, ExceptionsOutsideTheContractualPayments) {
  LeaseInput input = flat("1000", 0);
  // Payment 3 is set to nothing, which is a valid exception; payment 13 lies beyond the twelve of
  // this lease.
  input.financial.payment_schedule = LevelWithExceptionsSchedule{{{3, dec("0"), std::nullopt}, {13, dec("5"), std::nullopt}}};
  const json::Value v = preview(input);
  const json::Array& exceptions = *v.find("exceptions")->as_array();
  ASSERT_EQ(exceptions.size(), 2u);
  EXPECT_EQ(*exceptions[0].find("paymentNumber")->as_unsigned(), 3u);
  // In arrears, the third payment falls due three whole months after the start on 1 January, hence
  // 1 April.
  EXPECT_EQ(*exceptions[0].find("paymentDate")->as_text(), "2026-04-01");
  // A stray exception still gets its own entry, with its own error and no payment number, and the
  // valid one beside it is answered as usual.
  EXPECT_TRUE(exceptions[1].find("paymentNumber")->is_null());
  EXPECT_EQ(*exceptions[1].find("error")->as_text(), "Payment 13 is outside this lease's 12 contractual payments.");
  // The stream itself refuses the stray exception: no reconciliation, its reason given.
  EXPECT_TRUE(v.find("reconciliation")->is_null());
  EXPECT_TRUE(*v.find("error") ==
              json::Value("Contractual exception payment 13 is outside this lease's 12 contractual payments."));
}

// Writes a decimal as the replies do, so that an expected text cannot differ merely in how a
// number is printed.
std::string rate_text(const Decimal& value) {
  std::string out;
  append_json_decimal(out, value);
  return out;
}

TEST_F(LeasePreviews, DerivationsAndTheAdHocPeriod) {
  const std::string in = input_json(small_lease());
  const json::Value rate = value(call("derive_modification_rate",
                                      R"({"input":)" + in + R"(,"effectiveDate":"2026-04-01","newPaymentAmount":1000})"));
  // The solved figures are taken from the engine for the same input; the names, their order, the
  // nine periods and the Day 1 rate are literals. An event on 1 April falls on period 4, so
  // periods 4 to 12 remain, which makes nine.
  const auto engine = solve_modification_rate(small_lease(), 12, "2026-04-01", dec("1000"));
  ASSERT_TRUE(engine) << engine.error();
  EXPECT_EQ(call("derive_modification_rate",
                 R"({"input":)" + in + R"(,"effectiveDate":"2026-04-01","newPaymentAmount":1000})").json,
            "{\"openingLiability\":" + rate_text(engine->opening_liability) + ",\"remainingPeriods\":9,\"impliedAnnualRatePercent\":" +
                rate_text(engine->implied_annual_rate_percent) + ",\"day1AnnualRatePercent\":12.0," +
                "\"divergenceBasisPoints\":" + rate_text(engine->divergence_basis_points) +
                ",\"exceedsTypicalMovement\":false}");
  EXPECT_EQ(*rate.find("remainingPeriods")->as_unsigned(), 9u);
  EXPECT_EQ(refusal(call("derive_modification_rate",
                         R"({"input":)" + in + R"(,"effectiveDate":"2026-04-01","newPaymentAmount":0})")),
            "Enter a new payment amount greater than zero to derive the rate.");
  const json::Value pay = value(call("derive_modification_payment",
                                     R"({"input":)" + in + R"(,"effectiveDate":"2026-04-01","newBorrowingRatePercent":12})"));
  // The derivation run the other way: with the rate left at 12 %, the payment must come out as the
  // present instalment of 1,000, a change of 0 %.
  EXPECT_EQ(*pay.find("derivedPaymentAmount")->as_float(), 1000.0);
  EXPECT_EQ(*pay.find("paymentChangePercent")->as_float(), 0.0);
  // Paid in advance, the last instalment falls on 1 December. After the 15th only the balloon is
  // still owed, and a balloon alone leaves no instalment from which a rate or a payment could be
  // derived.
  LeaseInput advance = small_lease();
  advance.financial.payment_frequency = PaymentTiming::Advance;
  advance.financial.balloon_payment = dec("5000");
  const std::string adv = input_json(advance);
  for (const char* command : {"derive_modification_rate", "derive_modification_payment"}) {
    const std::string arg = std::string(command) == "derive_modification_rate" ? R"("newPaymentAmount":900)"
                                                                               : R"("newBorrowingRatePercent":12)";
    const std::string text =
        refusal(call(command, R"({"input":)" + adv + R"(,"effectiveDate":"2026-12-15",)" + arg + "}"));
    // Only the beginning that both commands share is compared; the rest of the sentence is left
    // open.
    EXPECT_EQ(text.rfind("No payments remain after that date, so no ", 0), 0u) << command << ": " << text;
  }
  const json::Value adhoc =
      value(call("preview_ad_hoc_period", R"({"input":)" + in + R"(,"effectiveDate":"2026-03-10"})"));
  // 10 March lies within the third monthly period of a lease that starts on 1 January. The
  // payments are level, so the answer says that there is no stepped schedule.
  EXPECT_EQ(*adhoc.find("period")->as_unsigned(), 3u);
  EXPECT_TRUE(*adhoc.find("steppedSchedule") == json::Value(false));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
