#include "engine/records/lease_register.hpp"

#include "ledvik/core/json/writer.hpp"

LEDVIK_RECORD_COMPILE_HERE(ledvik::lease::LeasePortfolio);
LEDVIK_RECORD_COMPILE_HERE(ledvik::lease::LeaseRecord);

namespace ledvik::lease {

namespace r = ledvik::records;

Result<LeasePortfolio> read_lease_portfolio_json(std::string_view text) {
  return r::read_record_from_text<LeasePortfolio>(text);
}

Result<std::vector<LeaseRecord>> read_lease_records(std::string_view text) {
  return r::read_from_text(r::list(r::record<LeaseRecord>), text);
}

json::Value lease_register_to_value(const LeasePortfolio& portfolio) { return r::record_to_value(portfolio); }

json::Value lease_records_to_value(const std::vector<LeaseRecord>& leases) {
  return r::list(r::record<LeaseRecord>).to_value(leases);
}

namespace {

template <class Writer>
void write_entry(Writer& w, const LeaseRecord& lease, const ResultReadiness& readiness) {
  w.begin_object();
  r::write_members(w, lease);
  w.key("resultReadiness");
  r::write_record(w, readiness);
  w.end_object();
}

// A lease as the register listing shows it: every member but the result's
// rows and journals, which the page fetches one lease at a time
// (`resultSummary` says whether there is a result, its treatment and how many
// rows its schedule holds).
template <class Writer>
void write_listed_entry(Writer& w, const LeaseRecord& lease, const ResultReadiness& readiness) {
  w.begin_object();
  w.key("id");
  w.text(lease.id);
  w.key("companyId");
  if (lease.company_id) w.text(*lease.company_id);
  else w.null();
  w.key("input");
  r::write_record(w, lease.input);
  w.key("resultSummary");
  if (lease.result) {
    w.begin_object();
    w.key("treatment");
    lease_codecs::treatment.write(w, lease.result->classification.treatment);
    w.key("scheduleRowCount");
    w.unsigned_integer(lease.result->amortization.size());
    w.end_object();
  } else {
    w.null();
  }
  if (lease.result_provenance) {
    w.key("resultProvenance");
    r::write_record(w, *lease.result_provenance);
  }
  if (lease.last_original_input_correction) {
    w.key("lastOriginalInputCorrection");
    r::write_record(w, *lease.last_original_input_correction);
  }
  w.key("updatedAt");
  w.text(lease.updated_at);
  w.key("followEntityPrime");
  w.boolean(lease.follow_entity_prime);
  w.key("primeSpreadPercent");
  r::f64.write(w, lease.prime_spread_percent);
  w.key("resultReadiness");
  r::write_record(w, readiness);
  w.end_object();
}

// The view's members around its leases, which `leases` writes; the last two
// are read only after it ran (it may gather the blocking leases as it goes).
template <class Writer, class Leases, class Authoritative>
void write_view(Writer& w, std::uint32_t schema_version, std::string_view register_name, const Leases& leases,
                const Authoritative& authoritative, const std::vector<std::string>& blocking) {
  w.begin_object();
  w.key("schemaVersion");
  w.unsigned_integer(schema_version);
  w.key("registerName");
  w.text(register_name);
  w.key("leases");
  w.begin_array();
  leases(w);
  w.end_array();
  w.key("authoritativeSummariesAvailable");
  w.boolean(authoritative());
  w.key("blockingLeaseIds");
  w.begin_array();
  for (const std::string& id : blocking) w.text(id);
  w.end_array();
  w.end_object();
}

}  // namespace

Result<void> write_lease_register_entry(records::TextBuffer& out, const LeaseRegisterEntry& entry) {
  r::CompactWriter<records::TextBuffer> w(out);
  write_entry(w, entry.lease, entry.result_readiness);
  return w.finish();
}

Result<void> write_listed_lease(records::TextBuffer& out, const LeaseRegisterEntry& entry) {
  r::CompactWriter<records::TextBuffer> w(out);
  write_listed_entry(w, entry.lease, entry.result_readiness);
  return w.finish();
}

Result<void> write_lease_register_view(records::TextBuffer& out, const LeaseRegisterView& view) {
  r::CompactWriter<records::TextBuffer> w(out);
  write_view(w, view.schema_version, view.register_name, [&](auto& writer) {
    for (const LeaseRegisterEntry& entry : view.leases) write_entry(writer, entry.lease, entry.result_readiness);
  }, [&] { return view.authoritative_summaries_available; }, view.blocking_lease_ids);
  return w.finish();
}

Result<void> write_lease_register_view(records::TextBuffer& out, const LeasePortfolio& portfolio,
                                       std::string_view entity_id,
                                       const std::function<ResultReadiness(const LeaseRecord&)>& readiness) {
  // The blocking leases are known once every lease is written; the
  // summaries' standing follows from them. Both come after the leases.
  r::CompactWriter<records::TextBuffer> w(out);
  std::vector<std::string> blocking;
  write_view(w, portfolio.schema_version, portfolio.register_name.text, [&](auto& writer) {
    for (const LeaseRecord& lease : portfolio.leases) {
      if (!lease_belongs_to_entity(lease, entity_id)) continue;
      const ResultReadiness ready = readiness(lease);
      if (ready.blocking) blocking.push_back(lease.id);
      write_listed_entry(writer, lease, ready);
    }
  }, [&] { return blocking.empty(); }, blocking);
  return w.finish();
}

Result<RegisterFrame> lease_register_frame(const LeasePortfolio& portfolio) {
  // The document with no leases: its members print in byte order, so
  // `leases` comes first and its empty array is the place the leases go.
  LeasePortfolio bare;
  bare.schema_version = portfolio.schema_version;
  bare.register_name = portfolio.register_name;
  LEDVIK_TRY(std::string frame, json::to_pretty_text(lease_register_to_value(bare)));
  constexpr std::string_view empty_leases = "{\n  \"leases\": []";
  RegisterFrame out;
  if (portfolio.leases.empty()) {
    out.before_leases = std::move(frame);
    return out;
  }
  if (!frame.starts_with(empty_leases)) return fail(std::string("the register's members are not in their order"));
  out.before_leases = "{\n  \"leases\": [\n";
  out.after_leases = "\n  ]" + frame.substr(empty_leases.size());
  return out;
}

Result<std::string> printed_register_lease(const LeaseRecord& lease) {
  LEDVIK_TRY(std::string text, json::to_pretty_text(r::record_to_value(lease)));
  // Two levels deeper in the document: four more spaces on every line. A
  // printed text holds no raw line break, so every one starts a line.
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 4);
  out.append("    ");
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    out.append(text, from, at + 1 - from);
    out.append("    ");
    from = at + 1;
  }
  out.append(text, from);
  return out;
}

Result<bool> print_lease_register(const LeasePortfolio& portfolio, const std::function<bool(std::string_view)>& put,
                                  const std::function<const std::string*(std::size_t)>& printed) {
  LEDVIK_TRY(RegisterFrame frame, lease_register_frame(portfolio));
  if (!put(frame.before_leases)) return false;
  for (std::size_t i = 0; i < portfolio.leases.size(); ++i) {
    if (i > 0 && !put(lease_separator)) return false;
    const std::string* known = printed ? printed(i) : nullptr;
    if (known != nullptr) {
      if (!put(*known)) return false;
      continue;
    }
    LEDVIK_TRY(std::string lease, printed_register_lease(portfolio.leases[i]));
    if (!put(lease)) return false;
  }
  return portfolio.leases.empty() || put(frame.after_leases);
}

bool lease_belongs_to_entity(const LeaseRecord& lease, std::string_view entity_id) {
  return lease.company_id.has_value() && *lease.company_id == entity_id;
}

}  // namespace ledvik::lease
