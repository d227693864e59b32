/*
 * Writes three reporting records into the snapshot's JSON text, each as a key followed by that
 * record's object. The caller must have opened the enclosing object in `out` and must close it
 * afterwards, since these calls write only the member.
 */
#include "engine/records/portfolio_reporting.hpp"

namespace ledvik::lease {

void write_liability_movement(records::CompactWriter<records::TextBuffer>& out,
                              const PortfolioLiabilityMovement& movement) {
  out.key("liabilityMovement");
  records::write_record(out, movement);
}

void write_net_lease_asset_movement(records::CompactWriter<records::TextBuffer>& out,
                                    const PortfolioNetLeaseAssetMovement& movement) {
  out.key("netLeaseAssetMovement");
  records::write_record(out, movement);
}

void write_reporting_controls(records::CompactWriter<records::TextBuffer>& out,
                              const PortfolioReportingControls& controls) {
  out.key("controls");
  records::write_record(out, controls);
}

}  // namespace ledvik::lease
