// Fuzzes the reading of command request bodies, which any local process can
// send to the window's server. The reading builds no value; whatever it
// decides must be what a reading of the whole body into a value decides: the
// same refusal word for word, or the same name and arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace {

// The body read as the window reads a long one, its lists read as it
// arrives in pieces, must be read as the body read whole: the same refusal,
// or the same name, arguments' text (once its kept lists are written back)
// and members' places.
void read_as_it_arrives(std::string_view body, const ledvik::Result<ledvik::platform::CommandRequest>& whole) {
  namespace pf = ledvik::platform;
  std::string arrived;
  arrived.reserve(body.size());
  pf::ListPreReader reader(body.size(), 1);
  const std::size_t piece = body.empty() ? 1 : 1 + static_cast<unsigned char>(body.front()) % 7;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    arrived.append(body.substr(at, piece));
    reader.feed(arrived.data(), arrived.size());
  }
  std::vector<pf::KeptByteList> lists = std::move(reader).take(arrived.data());
  auto early = pf::parse_command_request_in_place(std::move(arrived), std::move(lists));
  if (early.has_value() != whole.has_value()) __builtin_trap();
  if (!early) {
    if (early.error() != whole.error()) __builtin_trap();
    return;
  }
  if (early->name != whole->name) __builtin_trap();
  pf::CommandCall call{early->name, std::move(early->args_json), pf::Responder([](pf::BridgeAnswer) {}), nullptr,
                       early->checked_args};
  pf::write_back_kept_lists(call);
  if (call.args_json != whole->args_json) __builtin_trap();
  if ((early->checked_args == nullptr) != (whole->checked_args == nullptr)) __builtin_trap();
  if (early->checked_args != nullptr) {
    const auto& a = early->checked_args->members;
    const auto& b = whole->checked_args->members;
    if (a.size() != b.size() || early->checked_args->object != whole->checked_args->object) __builtin_trap();
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].name != b[i].name || a[i].name_offset != b[i].name_offset || a[i].value_offset != b[i].value_offset ||
          a[i].value_size != b[i].value_size) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto request = ledvik::platform::parse_command_request(body);
  read_as_it_arrives(body, request);
  auto whole = ledvik::json::read_strict_json_value(body);
  if (!whole) {
    if (request || request.error() != "A command request is not JSON: " + whole.error()) __builtin_trap();
    return 0;
  }
  const ledvik::json::Value* name = whole->is_object() ? whole->find("name") : nullptr;
  if (name == nullptr || !name->is_text()) {
    if (request) __builtin_trap();
    return 0;
  }
  if (!request || request->name != *name->as_text()) __builtin_trap();
  const ledvik::json::Value* args = whole->find("args");
  // What goes on to the dispatcher is itself JSON the strict reader takes,
  // and it is the body's own `args`.
  auto read_args = ledvik::json::read_strict_json_value(request->args_json);
  if (!read_args) __builtin_trap();
  if (args != nullptr ? !(*read_args == *args) : request->args_json != "{}") __builtin_trap();
  auto again = ledvik::platform::parse_command_request(
      "{\"name\":" + ledvik::platform::json_quote(request->name) + ",\"args\":" + request->args_json + "}");
  if (!again || again->name != request->name || again->args_json != request->args_json) {
    __builtin_trap();
  }
  return 0;
}
