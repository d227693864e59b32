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
void write_entry(Writer& w, const LeaseRegisterEntry& entry) {
  w.begin_object();
  r::write_members(w, entry.lease);
  w.key("resultReadiness");
  r::write_record(w, entry.result_readiness);
  w.end_object();
}

}  // namespace

Result<void> write_lease_register_entry(records::TextBuffer& out, const LeaseRegisterEntry& entry) {
  r::CompactWriter<records::TextBuffer> w(out);
  write_entry(w, entry);
  return w.finish();
}

Result<void> write_lease_register_view(records::TextBuffer& out, const LeaseRegisterView& view) {
  r::CompactWriter<records::TextBuffer> w(out);
  w.begin_object();
  w.key("schemaVersion");
  w.unsigned_integer(view.schema_version);
  w.key("registerName");
  w.text(view.register_name);
  w.key("leases");
  w.begin_array();
  for (const LeaseRegisterEntry& entry : view.leases) write_entry(w, entry);
  w.end_array();
  w.key("authoritativeSummariesAvailable");
  w.boolean(view.authoritative_summaries_available);
  w.key("blockingLeaseIds");
  w.begin_array();
  for (const std::string& id : view.blocking_lease_ids) w.text(id);
  w.end_array();
  w.end_object();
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
