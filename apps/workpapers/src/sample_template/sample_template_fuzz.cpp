// Fuzzes the sample template reading in the revenue window: whatever the
// bytes, opened under a name of each reading, the answer is three lists of
// coded lines or a refusal with a code and a sentence, the same both times.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "paper/paper_kinds.hpp"
#include "sample_template/sample_template.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::workpapers;
  const std::span<const std::uint8_t> bytes(data, size);
  const StatementKindDescriptor kind = statement_kind_descriptor(StatementKind::revenue);
  for (std::string_view name : {std::string_view("t.xlsx"), std::string_view("t.xls"), std::string_view("t")}) {
    const auto read = [&]() -> ledvik::Result<TemplateSamples, ledvik::errors::CommandError> {
      auto book = open_template_workbook(name, bytes);
      if (!book) return ledvik::fail(book.error());
      return read_template_samples(*book, kind);
    };
    auto first = read();
    auto again = read();
    if (bool(first) != bool(again)) __builtin_trap();
    if (!first) {
      if (first.error().code != "WORKBOOK_READ_FAILED" || first.error().message.empty()) __builtin_trap();
      if (first.error() != again.error()) __builtin_trap();
      continue;
    }
    for (const auto* list : {&first->credits, &first->debits, &first->cutoff}) {
      for (const SampleTransaction& line : *list) {
        if (line.id.empty() || line.amount.empty() || line.difference != "0") __builtin_trap();
      }
    }
    if (first->credits != again->credits || first->debits != again->debits || first->cutoff != again->cutoff) {
      __builtin_trap();
    }
  }
  return 0;
}
