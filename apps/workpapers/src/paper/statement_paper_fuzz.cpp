// Fuzzes the statement paper's two readers: straight from text and from the
// strict reader's value. They must agree on whether the text is a paper and
// on the paper; a paper must read back equal from its stored form (pretty,
// keys in byte order, the wrapper included, written straight from the paper
// as its value is written) and from its compact reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "paper/paper_document.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto from_text = paper_from_text(text);
  auto parsed = json::read_strict_json_value(text);
  if (!parsed) {
    check(!from_text && !from_text.error().empty());
    return 0;
  }
  auto from_value = paper_from_value(*parsed);
  check(bool(from_text) == bool(from_value));
  if (!from_text) {
    check(!from_text.error().empty() && !from_value.error().empty());
    return 0;
  }
  check(*from_text == *from_value);

  auto stored = json::to_pretty_text(paper_to_value(*from_text));
  check(bool(stored));
  auto back = paper_from_text(*stored);
  check(back && *back == *from_text);

  auto document = json::to_pretty_text(paper_document_value(*from_text));
  check(bool(document));
  auto straight = paper_document_text(*from_text);
  check(straight && *straight == *document);

  auto reply = paper_reply_text(*from_text);
  check(bool(reply));
  auto replied = paper_from_text(*reply);
  check(replied && *replied == *from_text);
  return 0;
}
