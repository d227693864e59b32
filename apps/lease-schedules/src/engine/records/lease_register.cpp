#include "engine/records/lease_register.hpp"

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

Result<void> write_lease_register_view(records::TextBuffer& out, const LeaseRegisterView& view) {
  r::CompactWriter<records::TextBuffer> w(out);
  w.begin_object();
  w.key("schemaVersion");
  w.unsigned_integer(view.schema_version);
  w.key("registerName");
  w.text(view.register_name);
  w.key("leases");
  w.begin_array();
  for (const LeaseRegisterEntry& entry : view.leases) {
    w.begin_object();
    r::write_members(w, entry.lease);
    w.key("resultReadiness");
    r::write_record(w, entry.result_readiness);
    w.end_object();
  }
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

bool lease_belongs_to_entity(const LeaseRecord& lease, std::string_view entity_id) {
  return lease.company_id.has_value() && *lease.company_id == entity_id;
}

}  // namespace ledvik::lease
