// Fuzzes the reading of a paper's sample lists: the sampled lines (credits,
// debits, cut-off and depreciation lines), the run provenance and the named
// exclusions. Whatever the text, each reader gives the list or a refusal
// that says why; the text and value readers agree; a list accepted is
// written and read back unchanged, to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "paper/paper_records.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

template <class C>
void check_list(const C& codec, std::string_view text, const Result<json::Value>& parsed) {
  auto from_text = records::read_from_text(codec, text);
  if (!parsed) {
    check(!from_text && !from_text.error().empty());
    return;
  }
  auto from_value = records::read_from_value(codec, *parsed);
  check(bool(from_text) == bool(from_value));
  if (!from_text) {
    check(!from_text.error().empty() && !from_value.error().empty());
    return;
  }
  check(*from_text == *from_value);
  auto written = records::codec_to_text(codec, *from_text, json::TextStyle::Compact);
  if (!written) return;  // a text that is not UTF-8 cannot be written
  auto back = records::read_from_text(codec, *written);
  check(back && *back == *from_text);
  auto again = records::codec_to_text(codec, *back, json::TextStyle::Compact);
  check(again && *again == *written);
  auto pretty = records::codec_to_text(codec, *from_text, json::TextStyle::Pretty);
  check(bool(pretty));
  auto from_pretty = records::read_from_text(codec, *pretty);
  check(from_pretty && *from_pretty == *from_text);
  auto from_written_value = records::read_from_value(codec, codec.to_value(*from_text));
  check(from_written_value && *from_written_value == *from_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = json::read_strict_json_value(text);
  check_list(records::list(records::record<SampleTransaction>), text, parsed);
  check_list(records::list(records::record<PlannerRunProvenance>), text, parsed);
  check_list(records::list(records::record<NamedExclusion>), text, parsed);
  return 0;
}
