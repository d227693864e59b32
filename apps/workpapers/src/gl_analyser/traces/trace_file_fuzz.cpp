// Fuzzes the trace file's reader: whatever the bytes, a list comes back, and
// a list that was read is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gl_analyser/traces/pinned_traces.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik;
  using namespace ledvik::workpapers;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto file = records::read_record_from_text<TraceFile>(bytes);
  if (!file) return 0;
  auto text = records::to_pretty_text(*file);
  if (!text) __builtin_trap();
  auto again = records::read_record_from_text<TraceFile>(*text);
  if (!again || !(*again == *file)) __builtin_trap();
  (void)next_trace_id(file->traces);
  return 0;
}
