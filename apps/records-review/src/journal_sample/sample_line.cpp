/*
 * Reads a JSON array of sample lines by the record schema of SampleLine.
 */
#include "journal_sample/sample_line.hpp"

namespace ledvik::records_review {

Result<std::vector<SampleLine>> read_sample_lines(const json::Value& lines) {
  return records::read_from_value(records::list(records::record<SampleLine>), lines);
}

}  // namespace ledvik::records_review
