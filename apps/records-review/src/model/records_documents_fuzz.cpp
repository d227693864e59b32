// Fuzzes the readers of the stored paper, engagement and preparer: the first
// byte picks the document, the rest is its text. A document that reads must
// read back equal from its stored form and from its reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "model/engagement.hpp"
#include "model/paper.hpp"

namespace {

using namespace ledvik;

std::string pretty(const json::Value& v) {
  json::TextWriter w;
  w.value(v);
  auto text = std::move(w).finish();
  if (!text) __builtin_trap();
  return *text;
}

template <class T, class ReadText, class ReadValue, class ToValue, class Reply>
void round_trip(std::string_view text, ReadText read_text, ReadValue read_value, ToValue to_value, Reply reply) {
  auto record = read_text(text);
  if (!record) {
    if (record.error().empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  auto stored = read_text(pretty(to_value(*record)));
  if (!stored || !(*stored == *record)) __builtin_trap();
  auto replied = reply(*record);
  if (!replied) __builtin_trap();
  auto parsed = json::read_strict_json_value(*replied);
  if (!parsed) __builtin_trap();
  auto from_reply = read_value(*parsed);
  if (!from_reply || !(*from_reply == *record)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rr = ledvik::records_review;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      round_trip<rr::Paper>(text, rr::parse_records_paper_json, rr::paper_from_value, rr::paper_to_value,
                            rr::paper_reply_text);
      break;
    case 1:
      round_trip<rr::Engagement>(
          text, [](std::string_view t) { return rr::read_engagement_text(t, rr::engagement_forms); },
          [](const ledvik::json::Value& v) { return rr::engagement_from_value(v, rr::engagement_forms); },
          rr::engagement_to_value, rr::engagement_reply_text);
      break;
    default:
      round_trip<rr::Preparer>(text, rr::parse_preparer_json, rr::preparer_from_value, rr::preparer_to_value,
                               rr::preparer_reply_text);
      break;
  }
  return 0;
}
