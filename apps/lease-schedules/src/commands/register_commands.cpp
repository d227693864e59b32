/*
 * Lists, saves, deletes and compiles leases for the active entity, and shapes the replies that
 * show them. A command first copies the company out of the shared state, then reads the register
 * through callbacks that lend the portfolio, so pointers into it must not leave the callback.
 * Saves and deletes hold the register lock from their checks to their write, so that what was
 * checked is still true when it is written. A new lease touches two files, the register and the
 * workspace with its audit log. A pending event put down first and settled last ties those two
 * writes together.
 */
#include "commands/register_commands.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "engine/classification/lease_classification.hpp"
#include "engine/compile/lease_compilation.hpp"
#include "engine/previews/modification_previews.hpp"
#include "engine/rates/lease_rates.hpp"
#include "engine/seal/result_readiness.hpp"
#include "engine/seal/result_sealing.hpp"
#include "input/lease_input_preparation.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "storage/audited_save.hpp"
#include "storage/files.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

// Holds one hook for the whole process, empty until it is set. save_new_lease runs it after the
// register is written and before the workspace is, so a caller can step in between the two writes.
std::function<void()>& after_new_lease_register_write() {
  static std::function<void()> hook;
  return hook;
}

constexpr std::string_view set_entity_prime_first_text =
    "Set entity prime first. Open Entity prime, enter the rate and effective date, then save this lease as a "
    "follower.";
// free_lease_id cuts this prefix off and reads the rest as a number, so lease ids have to be the
// prefix followed by digits.
constexpr std::string_view lease_prefix = "lease-";

std::string duplicate_number_text(const std::string& number) {
  return "A lease with number '" + number + "' already exists for this entity. Choose a different lease number.";
}

// The lease number already used by another lease of the entity.
Result<void> check_unique_lease_number(const LeasePortfolio& portfolio, const std::string& entity_id,
                                       const std::optional<std::string>& own_id, const std::string& number) {
  // A lease without a number clashes with nothing, so an entity may hold several of them.
  if (number.empty()) return ok();
  for (const LeaseRecord& lease : portfolio.leases) {
    if (!lease_belongs_to_entity(lease, entity_id)) continue;
    // Without this skip a saved lease would clash with its own stored number each time it is saved
    // again.
    if (own_id && lease.id == *own_id) continue;
    // Only the stored number is trimmed; `number` is compared as passed. A stored "ab-1 " clashes
    // with a new "AB-1", since the case of ASCII letters is ignored.
    const std::string_view other = text::trim_white_space(lease.input.contract.lease_number);
    if (other.size() == number.size() && text::equals_ignore_ascii_case(other, number)) {
      return fail(duplicate_number_text(number));
    }
  }
  return ok();
}

// The borrowing rate of a new follower: spread plus the entity prime in
// force at the start date; the input's own rate when none is.
Result<void> set_follower_start_rate(LeaseInput& input, const CompanyProfile& company, double spread) {
  // The current prime and its date are both required, even when the history alone could supply a
  // rate.
  if (!company.entity_prime_percent || !company.entity_prime_as_at || text::is_blank(*company.entity_prime_as_at)) {
    return fail(std::string(set_entity_prime_first_text));
  }
  LEDVIK_TRY(Date start, parse_iso_date_field(input.contract.start_date));
  std::optional<double> prime;
  std::optional<Date> latest;
  for (const EntityPrimeHistoryRow& row : company.entity_prime_history) {
    auto date = parse_iso_date_field(row.effective_date);
    // Rows with an unreadable date are passed over, as are those that take effect after the start.
    if (!date || *date > start) continue;
    // The latest row wins whatever the order of the history, and of two rows with the same date
    // the later one in the list. For a start of 2026-03-15, rows of 2026-01-01 at 10.5 and
    // 2026-04-01 at 10.25 give 10.5; a spread of 2 then makes 12.5.
    if (!latest || *date >= *latest) {
      latest = *date;
      prime = row.percent;
    }
  }
  // With no usable history row the current prime serves, but only if it was already in force at
  // the start.
  if (!prime) {
    auto as_at = parse_iso_date_field(*company.entity_prime_as_at);
    if (as_at && *as_at <= start) prime = *company.entity_prime_percent;
  }
  // A negative spread can outweigh the prime, so the sum is held at zero: -11 with 10.5 gives 0,
  // not -0.5.
  if (prime) input.financial.borrowing_rate_percent = std::max(0.0, spread + *prime);
  return ok();
}

// Input, result and provenance come from one sealing and are replaced together; mixing them from
// two sealings would leave a result that does not belong to its input. The id, company and
// follower fields are left alone.
void take_sealed(LeaseRecord& record, SealedLease sealed) {
  record.input = std::move(sealed.input);
  record.result = std::move(sealed.result);
  record.result_provenance = std::move(sealed.provenance);
}

// The floating rate changes that carry a new follower through the entity
// prime's resets inside its term, sealed again when there are any.
Result<void> add_prime_resets(LeaseRecord& record, const CompanyProfile& company,
                              const LeaseCalculationContext& context) {
  // Needs a record that is already sealed with its id and follower fields set, because the changes
  // and the plan are worked out from it.
  LEDVIK_TRY(std::vector<EntityPrimeChangeInTerm> in_term, entity_prime_changes_in_term(company, record));
  if (in_term.empty()) return ok();
  LEDVIK_TRY(ClassificationResult classification, classify_lease(record.input));
  // Only a capitalised lease is given floating rate changes; an expensed one keeps its first
  // sealing.
  if (classification.treatment != LeaseTreatment::Capitalize) return ok();
  LEDVIK_TRY(std::vector<EntityPrimeChangeInTerm> again, entity_prime_changes_in_term(company, record));
  std::vector<EntityPrimeChange> changes;
  for (const EntityPrimeChangeInTerm& change : again) changes.push_back({change.effective_date, change.percent});
  auto plan = plan_entity_prime_change(record, company.financial_year_end_month, changes, std::nullopt);
  // A plan that fails or holds no modifications is not an error here: the lease is saved as first
  // sealed.
  if (!plan || plan->modifications.empty()) return ok();
  // The changes are made on a copy, so a failed second sealing leaves the record whole. Planned
  // modifications go after those the input already had.
  LeaseInput input = record.input;
  for (LeaseModification& modification : plan->modifications) input.modifications.push_back(std::move(modification));
  LEDVIK_TRY(SealedLease sealed, seal_lease_result(record.id, input, context));
  take_sealed(record, std::move(sealed));
  return ok();
}

// An amount that cannot become a decimal is shown as zero, so the audit text can still be written.
std::string money_two_places(double amount) {
  auto exact = decimal_from_float(amount);
  return two_decimal_text(exact ? *exact : Decimal());
}

// This ending is also a signal: save_new_lease looks for it to learn that the register was put
// back. It must end the text in that case only, and a changed wording has to come from this
// constant.
constexpr std::string_view rolled_back_tail = " The lease portfolio change was rolled back.";

// After a failed workspace step: the new lease taken out of the register
// again only when nothing has written the register since.
std::string rolled_back_text(const std::string& workspace_error, std::string_view lease_id,
                             const std::optional<RegisterFileMark>& written) {
  std::string out = "Lease could not be saved because the audit workspace could not be updated: " + workspace_error;
  auto taken = take_back_lease_record(lease_id, written);
  // Three outcomes: an error means the taking back itself failed, false means a newer write was
  // found and nothing was touched, and true means the lease is out again.
  if (!taken) return out + " The lease portfolio rollback also failed: " + taken.error();
  if (!*taken) {
    return out +
           " The lease portfolio changed after this save attempt, so rollback was skipped to protect a newer write.";
  }
  return out + std::string(rolled_back_tail);
}

// Requires `request.id` to be set, which save_lease checks before it chooses this path.
Result<std::string> save_existing_lease(const SaveLeaseRequest& request, const CompanyProfile& company,
                                        const LeaseInput& input, const std::optional<std::string>& read_revision) {
  const std::string& id = *request.id;
  // Sealing needs nothing from the register, so it is done before the lock is taken and other
  // writers do not wait for the calculation.
  LEDVIK_TRY(SealedLease sealed, seal_lease_result(id, input, lease_calculation_context(company)));
  const std::string updated_at = now_rfc3339();
  LeaseRecord record;
  // The revision check and the write share one lock. Released in between, another window could
  // save the lease after the check and have its work overwritten.
  auto saved = with_register_lock([&]() -> Result<void> {
    auto looked = look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
      LEDVIK_TRY_VOID(check_unique_lease_number(portfolio, company.id, request.id, input.contract.lease_number));
      LEDVIK_TRY(const LeaseRecord* found, find_entity_lease(portfolio, id, company.id));
      LEDVIK_TRY_VOID(check_lease_revision(*found, read_revision));
      record.id = id;
      record.company_id = company.id;
      take_sealed(record, sealed);
      // The record is built new, so what the request does not carry has to be brought over from
      // the stored lease or it would be lost.
      record.last_original_input_correction = found->last_original_input_correction;
      record.updated_at = updated_at;
      // A follower setting missing from the request keeps its stored value; one that is present
      // replaces it, false and 0 included.
      record.follow_entity_prime = request.follow_entity_prime.value_or(found->follow_entity_prime);
      record.prime_spread_percent = request.prime_spread_percent.value_or(found->prime_spread_percent);
      return ok();
    });
    if (!looked) return looked;
    auto put = put_lease_record(record);
    if (!put) return fail(std::move(put).error());
    return ok();
  });
  if (!saved) return fail(std::move(saved).error());
  // The lock is free again by now, so another save may come first; saved_lease_reply compares the
  // update times to notice that.
  return saved_lease_reply(record, company);
}

// Seals, checks and writes under one lock, in an order that lets a stop or a failure at any point
// be told apart from a finished save.
Result<std::string> save_new_lease(CompanyState& state, const SaveLeaseRequest& request, const CompanyProfile& company,
                                   const LeaseInput& input) {
  const bool follower = request.follow_entity_prime.value_or(false);
  const double spread = request.prime_spread_percent.value_or(0);
  const LeaseCalculationContext context = lease_calculation_context(company);
  std::string reply;
  auto locked = with_register_lock([&]() -> Result<void> {
    LeaseRecord record;
    // The uniqueness result is kept instead of returned at once, so that a sealing error is
    // reported ahead of a duplicate number.
    Result<void> unique = ok();
    auto looked = look_at_lease_register([&](const LeasePortfolio& previous) -> Result<void> {
      // The id is chosen under the lock, since two saves that chose outside it could settle on the
      // same one. It must be known before sealing, which takes it as an argument.
      record.id = free_lease_id(previous, new_lease_id());
      unique = check_unique_lease_number(previous, company.id, std::nullopt, input.contract.lease_number);
      return ok();
    });
    if (!looked) return looked;
    record.company_id = company.id;
    record.follow_entity_prime = follower;
    record.prime_spread_percent = spread;
    LEDVIK_TRY(SealedLease sealed, seal_lease_result(record.id, input, context));
    take_sealed(record, std::move(sealed));
    if (follower) LEDVIK_TRY_VOID(add_prime_resets(record, company, context));
    record.updated_at = now_rfc3339();
    // The last check before anything is written: a duplicate number ends the save here with both
    // files as they were.
    LEDVIK_TRY_VOID(unique);

    // The event is put down before the register is written, so that a stop
    // between the two writes leaves what the next start needs to add it.
    const AuditEvent event{now_rfc3339(), AuditActionType::CreateLease, record.id,
                           "Created new lease " + lease_reference(record) + " for entity " + company.name +
                               " \xE2\x80\x94 Day 1 fair value " + money_two_places(input.contract.asset_value)};
    LEDVIK_TRY(PendingLeaseEvent pending, PendingLeaseEvent::put_down(event));
    reach_audited_save_step(AuditedSaveStep::EventPutDown);
    auto written = put_lease_record(record);
    if (!written) {
      // The register did not take the lease, so there is no lease for the pending event to account
      // for.
      pending.settle();
      return fail(std::move(written).error());
    }
    reach_audited_save_step(AuditedSaveStep::RegisterWritten);
    if (after_new_lease_register_write()) after_new_lease_register_write()();
    auto recorded = change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
      // The company was copied before the lock was taken and the user may have switched entity
      // since. The event must not enter the log under another active company, so the change is
      // refused and the lease taken back.
      if (workspace.active_company_id != company.id) return fail(std::string(active_company_changed_on_save_text));
      workspace.audit_log.push_back(event);
      return ok();
    });
    if (!recorded) {
      // The mark from this save's own register write goes along, so that the taking back can tell
      // whether anything was written after it.
      std::string text = rolled_back_text(recorded.error(), record.id, *written);
      // Only a register put back leaves no lease without its event; else the
      // pending event stays for the next start to judge.
      if (text.ends_with(rolled_back_tail)) pending.settle();
      return fail(std::move(text));
    }
    reach_audited_save_step(AuditedSaveStep::WorkspaceWritten);
    // Settled only once the workspace holds the event; done earlier, a stop before that write
    // would lose the event.
    pending.settle();
    LEDVIK_TRY(reply, saved_lease_reply(record, company));
    return ok();
  });
  if (!locked) return fail(std::move(locked).error());
  return reply;
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

// Returns the id unchanged when it is free, otherwise counts up to the first free one: with
// lease-100 and lease-101 taken, lease-100 becomes lease-102. A taken id whose rest is not a
// number makes stoull throw.
std::string free_lease_id(const LeasePortfolio& portfolio, std::string id) {
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(portfolio.leases.begin(), portfolio.leases.end(),
                       [&](const LeaseRecord& lease) { return lease.id == candidate; });
  };
  if (!taken(id)) return id;
  std::uint64_t millis = std::stoull(id.substr(lease_prefix.size()));
  do {
    ++millis;
    id = std::string(lease_prefix) + std::to_string(millis);
  } while (taken(id));
  return id;
}

// An empty function switches the hook off, as the call is made only when one is set. There is no
// lock around it, so it should be set while no save is running.
void set_after_new_lease_register_write(std::function<void()> hook) { after_new_lease_register_write() = std::move(hook); }

// The copy lets callers calculate at length without holding the shared state. The failure set at
// the start is only a placeholder that the callback overwrites.
Result<CompanyProfile> copy_active_company(CompanyState& state) {
  Result<CompanyProfile> found = fail(std::string());
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) { found = find_active_company(workspace); }));
  return found;
}

// The id is compared and the company copied inside one state access, so the entity cannot change
// between the two. The caller supplies the refusal text because saves and reads word it
// differently.
Result<CompanyProfile> copy_named_active_company(CompanyState& state, std::string_view active_company_id,
                                                 std::string_view changed_text) {
  Result<CompanyProfile> found = fail(std::string());
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    if (workspace.active_company_id != active_company_id) {
      found = fail(std::string(changed_text));
      return;
    }
    found = find_active_company(workspace);
  }));
  return found;
}

// A number of nothing but white space counts as missing and the id stands in for it; any other
// number is returned as stored, outer spaces included.
std::string lease_reference(const LeaseRecord& lease) {
  const std::string& number = lease.input.contract.lease_number;
  return text::trim_white_space(number).empty() ? lease.id : number;
}

// One blocking lease is enough to withhold the authoritative summaries for the whole entity, while
// an entity without leases has them available.
LeaseRegisterView build_lease_register_view(const LeasePortfolio& portfolio, const CompanyProfile& company) {
  LeaseRegisterView view;
  view.schema_version = portfolio.schema_version;
  view.register_name = portfolio.register_name.text;
  const LeaseCalculationContext context = lease_calculation_context(company);
  for (const LeaseRecord& lease : portfolio.leases) {
    if (!lease_belongs_to_entity(lease, company.id)) continue;
    ResultReadiness readiness = lease_result_readiness(lease, context);
    // Must be read before the next line, which moves the readiness into the view.
    if (readiness.blocking) view.blocking_lease_ids.push_back(lease.id);
    view.leases.push_back({lease, std::move(readiness)});
  }
  view.authoritative_summaries_available = view.blocking_lease_ids.empty();
  return view;
}

// The pointer leads into the portfolio passed in, so it is good only while that portfolio lives
// and stays unchanged; callers use it inside the callback that lent it. A missing lease and one of
// another entity get different messages.
Result<const LeaseRecord*> find_entity_lease(const LeasePortfolio& portfolio, std::string_view id,
                                             std::string_view entity_id) {
  const auto found = std::find_if(portfolio.leases.begin(), portfolio.leases.end(),
                                  [&](const LeaseRecord& lease) { return lease.id == id; });
  if (found == portfolio.leases.end()) return fail("Lease '" + std::string(id) + "' not found in portfolio.");
  if (!lease_belongs_to_entity(*found, entity_id)) return fail(std::string("Lease does not belong to the active company."));
  return &*found;
}

// Copies the entity's leases into a smaller portfolio under the same schema version and name, so
// that leases of other entities do not reach the page.
Result<std::string> company_portfolio_view(const LeasePortfolio& portfolio, std::string_view entity_id) {
  LeasePortfolio view;
  view.schema_version = portfolio.schema_version;
  view.register_name = portfolio.register_name;
  for (const LeaseRecord& lease : portfolio.leases) {
    if (lease_belongs_to_entity(lease, entity_id)) view.leases.push_back(lease);
  }
  auto text = records::to_compact_text(view);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

Result<std::string> saved_lease_reply(const LeaseRecord& lease, const CompanyProfile& company) {
  // The lease as the register keeps it (as the listing shows it) with the
  // readiness kept beside it: worked out here once, then reused by the
  // listings and the reports.
  records::TextBuffer out;
  // Tells a lease that was found and written from a look that succeeded without finding it;
  // `looked` alone is true in both cases.
  bool kept_written = false;
  auto looked = look_at_lease_register(lease_calculation_context(company),
                                       [&](const LeasePortfolio& portfolio, const ReadinessOf& readiness_of) -> Result<void> {
    for (const LeaseRecord& kept : portfolio.leases) {
      if (kept.id != lease.id) continue;
      // A different update time means the register already holds another save of this lease. The
      // reply then shows the record passed in, which is what this save wrote.
      if (kept.updated_at != lease.updated_at) break;
      auto written = write_lease_register_entry(out, {kept, readiness_of(kept)});
      if (!written) return fail("Serialisation error: " + written.error());
      kept_written = true;
      break;
    }
    return ok();
  });
  if (looked && kept_written) return std::move(out).take();
  // A failed attempt may have left part of an entry behind, so the fallback starts from an empty
  // buffer.
  out = records::TextBuffer();
  auto written = write_lease_register_entry(out, {lease, lease_result_readiness(lease, lease_calculation_context(company))});
  if (!written) return fail("Serialisation error: " + written.error());
  return std::move(out).take();
}

// The readiness comes in as a function, so one writer serves both the kept readiness and one
// worked out on the spot.
Result<void> append_lease_register_view(records::TextBuffer& out, const LeasePortfolio& portfolio,
                                        const CompanyProfile& company, const ReadinessOf& readiness) {
  auto written = write_lease_register_view(out, portfolio, company.id, readiness);
  if (!written) return fail("Serialisation error: " + written.error());
  return ok();
}

// Works the readiness out anew for each lease, for a portfolio handed in by the caller rather than
// lent by the register with its kept values.
Result<std::string> lease_register_view_reply(const LeasePortfolio& portfolio, const CompanyProfile& company) {
  const LeaseCalculationContext context = lease_calculation_context(company);
  records::TextBuffer out;
  LEDVIK_TRY_VOID(append_lease_register_view(out, portfolio, company, [&](const LeaseRecord& lease) {
    return lease_result_readiness(lease, context);
  }));
  return std::move(out).take();
}

// The readiness lent with the register depends on the company's calculation context, so that is
// passed with the look.
Result<void> append_kept_lease_register_view(records::TextBuffer& out, const CompanyProfile& company) {
  return look_at_lease_register(lease_calculation_context(company),
                                [&](const LeasePortfolio& portfolio, const ReadinessOf& readiness) -> Result<void> {
    return append_lease_register_view(out, portfolio, company, readiness);
  });
}

// JSON has no notation for infinity or NaN, so these become null and the text stays parseable.
void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  json::append_shortest_float(out, value);
}

// A double holds about 15 to 17 significant digits, so a longer decimal loses its tail here. Use
// it for values to be shown, not for ones to be calculated with again.
void append_json_decimal(std::string& out, const Decimal& value) { append_json_number(out, value.to_double()); }

Result<std::string> get_leases(CompanyState& state) {
  LEDVIK_TRY(CompanyProfile company, copy_active_company(state));
  // The register kept between commands, lent with its kept readiness:
  // never copied for a listing.
  records::TextBuffer out;
  LEDVIK_TRY_VOID(append_kept_lease_register_view(out, company));
  return std::move(out).take();
}

// The page names the entity it believes is active; after a switch the request is refused before
// the register is looked at.
Result<std::string> get_lease_schedule(CompanyState& state, std::string_view active_company_id,
                                       std::string_view lease_id) {
  LEDVIK_TRY(CompanyProfile company, copy_named_active_company(state, active_company_id, active_company_changed_text));
  records::TextBuffer out;
  LEDVIK_TRY_VOID(look_at_lease_register(lease_calculation_context(company),
                                         [&](const LeasePortfolio& portfolio, const ReadinessOf& readiness_of) -> Result<void> {
    LEDVIK_TRY(const LeaseRecord* found, find_entity_lease(portfolio, lease_id, company.id));
    auto written = write_lease_register_entry(out, {*found, readiness_of(*found)});
    if (!written) return fail("Serialisation error: " + written.error());
    return ok();
  }));
  return std::move(out).take();
}

Result<void> check_lease_revision(const LeaseRecord& lease, const std::optional<std::string>& read_revision) {
  // A window that names no revision read none: it holds only for a lease
  // not yet saved, never for one the register holds.
  if (!read_revision) return fail(std::string(lease_revision_missing_text));
  // The revisions are compared as text and only for equality, so the same moment written in
  // another form is refused too.
  if (lease.updated_at != *read_revision) return fail(std::string(lease_saved_elsewhere_text));
  return ok();
}

// The presence of an id decides the path: with one the lease must exist and its revision must
// match, without one a new lease is made and `read_revision` is not looked at.
Result<std::string> save_lease(CompanyState& state, const SaveLeaseRequest& request,
                               const std::optional<std::string>& read_revision) {
  LEDVIK_TRY(CompanyProfile company,
             copy_named_active_company(state, request.active_company_id, active_company_changed_on_save_text));
  LEDVIK_TRY(LeaseInput input, normalise_lease_input(request.input));
  if (request.id) return save_existing_lease(request, company, input, read_revision);
  if (request.follow_entity_prime.value_or(false)) {
    // Has to come before the save, since sealing calculates with the borrowing rate in the input.
    // A saved follower is not given a start rate again and keeps the one its input carries.
    LEDVIK_TRY_VOID(set_follower_start_rate(input, company, request.prime_spread_percent.value_or(0)));
  }
  return save_new_lease(state, request, company, input);
}

// The entity is compared and copied in one state access, and that copy is used to the end, so a
// later switch cannot turn the delete towards another entity's lease.
Result<std::string> delete_lease(CompanyState& state, const DeleteLeaseRequest& request) {
  std::string active;
  Result<void> same = ok();
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    if (workspace.active_company_id != request.active_company_id) same = fail(std::string(active_company_changed_text));
    active = workspace.active_company_id;
  }));
  LEDVIK_TRY_VOID(same);
  std::string reply;
  auto deleted = with_register_lock([&]() -> Result<void> {
    auto looked = look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
      // The lease is looked up first because the removal below is given the id alone; this is
      // where a lease of another entity is refused.
      LEDVIK_TRY_VOID(find_entity_lease(portfolio, request.id, active));
      return ok();
    });
    if (!looked) return looked;
    LEDVIK_TRY_VOID(take_out_lease_record(request.id));
    // A second look is needed for the reply to show the register without the lease. Still under
    // the lock, it shows the state this delete left.
    return look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
      LEDVIK_TRY(reply, company_portfolio_view(portfolio, active));
      return ok();
    });
  });
  if (!deleted) return fail(std::move(deleted).error());
  return reply;
}

// Calculates without saving or sealing: the answer holds the result and, where one was solved, the
// implicit rate as a yearly percentage.
Result<std::string> compile_lease(CompanyState& state, const LeaseInput& input) {
  LEDVIK_TRY(CompanyProfile company, copy_active_company(state));
  LEDVIK_TRY(LeaseInput prepared, normalise_lease_input(input));
  // The company's framework replaces whatever the input carried, so an unsaved lease is calculated
  // under its entity's rules.
  prepared.framework = company.accounting_framework;
  LEDVIK_TRY(CompiledLease compiled, compile_lease_input(prepared, company.financial_year_end_month));
  auto result = records::to_compact_text(compiled.result);
  if (!result) return fail("Serialisation error: " + result.error());
  std::string out = "{\"result\":" + *result + ",\"solvedImplicitRate\":";
  // The solved rate is per payment period and is converted with the lease's interval before it is
  // rounded to six places. Without a solved rate the member is null, not missing.
  if (auto periodic = compiled.solved_implicit_rate()) {
    LEDVIK_TRY(Decimal annual, annual_effective_rate_percent(*periodic, prepared.financial.payment_interval));
    append_json_decimal(out, annual.round_dp(6, RoundingMode::HalfEven));
  } else {
    out += "null";
  }
  out += "}";
  return out;
}

// The reply is a JSON string, so a backslash in the path arrives doubled in the text and the page
// has to parse it before showing it.
Result<std::string> get_lease_register_path_reply() {
  LEDVIK_TRY(std::filesystem::path path, lease_register_path());
  std::string out;
  if (!json::append_quoted_text(out, path.string())) return fail(std::string("Serialisation error: the path is not UTF-8"));
  return out;
}

// There is no value to report after a successful write, so the reply is the JSON text null; a
// failure returns the writer's message.
Result<std::string> write_binary_file(std::string_view path, std::string_view bytes) {
  LEDVIK_TRY_VOID(write_guarded_file(path, bytes));
  return std::string("null");
}

}  // namespace ledvik::lease
