// Fuzzes the readers of procedure lists, a paper's and a library's: whatever
// the text, each answers the list or a refusal that says why, and a list it
// accepts is written back as text that reads as the same list and writes as
// the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "library/procedure_catalogue.hpp"
#include "paper/paper_records.hpp"

namespace {

template <class C>
void check(const C& codec, std::string_view text) {
  namespace r = ledvik::records;
  auto list = r::read_from_text(codec, text);
  if (!list) {
    if (list.error().empty()) __builtin_trap();
    return;
  }
  auto written = r::codec_to_text(codec, *list, ledvik::json::TextStyle::Compact);
  if (!written) __builtin_trap();  // every text read is well-formed UTF-8
  auto again = r::read_from_text(codec, *written);
  if (!again || *again != *list) __builtin_trap();
  auto rewritten = r::codec_to_text(codec, *again, ledvik::json::TextStyle::Compact);
  if (!rewritten || *rewritten != *written) __builtin_trap();
}

constexpr auto paper_procedures = ledvik::records::list(ledvik::records::record<ledvik::workpapers::PaperProcedure>);
constexpr auto retired_procedures =
    ledvik::records::list(ledvik::records::record<ledvik::workpapers::RetiredProcedure>);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(paper_procedures, text);
  check(retired_procedures, text);
  check(ledvik::workpapers::catalogue_procedure_list, text);
  return 0;
}
