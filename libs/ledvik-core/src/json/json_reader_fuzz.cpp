// Reads arbitrary bytes as a JSON document. Whatever is accepted must write
// out and read back to the same value. The validate-only scan must judge
// every text as the reader does, word for word, and an accepted object's
// members, each read on its own where it stands, must be the reader's members
// with the same positions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "reader_cases.hpp"

namespace {

using ledvik::json::testing::same_positions;

void check_scan(std::string_view text, const ledvik::Result<ledvik::json::Value>& value) {
  namespace json = ledvik::json;
  const auto scanned = json::scan_strict_json(text);
  if (scanned.has_value() != value.has_value()) std::abort();
  if (!value) {
    if (scanned.error() != value.error()) std::abort();
    return;
  }
  const auto members = json::object_members(text);
  const json::Object* object = value->as_object();
  if (object == nullptr) {
    if (!members.empty()) std::abort();
    return;
  }
  if (members.size() != object->size()) std::abort();
  for (const json::MemberText& m : members) {
    const json::Value* expected = value->find(m.name);
    if (expected == nullptr) std::abort();
    json::Lexer lexer = json::lexer_at(text, static_cast<std::size_t>(m.value.data() - text.data()));
    json::Value alone;
    if (!json::read_value_at(lexer, alone, 1, json::ReadOptions{}, m.name)) std::abort();
    if (lexer.cursor() != m.value.data() + m.value.size()) std::abort();
    alone.key_end = expected->key_end;
    if (!(alone == *expected) || !same_positions(alone, *expected)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = ledvik::json::read_strict_json_value(text);
  check_scan(text, value);
  if (!value) return 0;
  for (const auto& written : {ledvik::json::to_compact_text(*value), ledvik::json::to_pretty_text(*value)}) {
    if (!written) std::abort();
    const auto again = ledvik::json::read_strict_json_value(*written);
    if (!again || !(*again == *value)) std::abort();
  }
  return 0;
}
