// A window with a handful of probe commands, for driving the shell and its
// command bridge from a real browser (tests/browser/bridge.test.mjs and the
// transfer benchmark). It serves no page of its own: the window's origin
// answers every page request with "Not found", and the bridge is defined there
// all the same.
//
// Commands:
//   probe_bytes  -> {"kind":"bytes"|"json","length":n,"sum":s}: the bytes of
//                   a raw payload, or of the `bytes` argument, a list of 0..255
//   probe_digest -> {"length":n,"fnv":n}: a raw payload's length and 32-bit
//                   FNV-1a, so that bytes out of order show
//   probe_bytes_back -> {"args","key","files":[{bytes},{bytes}]}: a raw
//                   payload's bytes, and the same reversed, as raw bytes
//   probe_args   -> {"args":"<the arguments as they arrived>","bytesPayload":bool}
//   probe_hidden -> a command of the program the window is not granted
//   probe_echo   -> the arguments themselves, as the answer's value
//
// Its window sends any answer longer than 4 KiB in pieces, so that a test can
// reach the pieced answer with small values.

#include <cstdint>
#include <iostream>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace {

using ledvik::platform::CommandCall;

std::string summary(const char* kind, std::uint64_t length, std::uint64_t sum) {
  return std::string(R"({"kind":")") + kind + R"(","length":)" + std::to_string(length) +
         R"(,"sum":)" + std::to_string(sum) + "}";
}

void probe_bytes(CommandCall& call) {
  if (call.bytes_payload()) {
    std::uint64_t sum = 0;
    for (std::uint8_t b : call.bytes()) sum += b;
    call.responder.resolve(summary("bytes", call.bytes().size(), sum));
    return;
  }
  auto args = ledvik::json::read_strict_json_value(call.args_json);
  const ledvik::json::Value* list = args ? args->find("bytes") : nullptr;
  if (list == nullptr || !list->is_array()) {
    call.responder.reject_text("probe_bytes takes raw bytes or a `bytes` list");
    return;
  }
  std::uint64_t sum = 0;
  for (const ledvik::json::Value& v : *list->as_array()) {
    const std::uint64_t* b = v.as_unsigned();
    if (b == nullptr || *b > 255) {
      call.responder.reject_text("every element of `bytes` is a byte");
      return;
    }
    sum += *b;
  }
  call.responder.resolve(summary("json", list->as_array()->size(), sum));
}

void probe_digest(CommandCall& call) {
  if (!call.bytes_payload()) {
    call.responder.reject_text("probe_digest takes raw bytes");
    return;
  }
  std::uint32_t hash = 2166136261u;
  for (std::uint8_t b : call.bytes()) hash = (hash ^ b) * 16777619u;
  call.responder.resolve(R"({"length":)" + std::to_string(call.bytes().size()) + R"(,"fnv":)" + std::to_string(hash) + "}");
}

// Sends a raw payload's bytes back as raw bytes, twice (the second time
// reversed), in a value that also names the arguments sent beside them.
void probe_bytes_back(CommandCall& call) {
  if (!call.bytes_payload()) {
    call.responder.reject_text("probe_bytes_back takes raw bytes");
    return;
  }
  std::string bytes(call.body->begin(), call.body->end());
  std::string reversed(bytes.rbegin(), bytes.rend());
  const std::size_t length = bytes.size();
  bytes += reversed;
  ledvik::json::TextWriter out(ledvik::json::TextStyle::Compact);
  out.begin_object();
  out.key("args");
  out.text(call.args_json);
  out.key("key");
  out.text(call.bytes_key);
  out.key("files");
  out.begin_array();
  for (int i = 0; i < 2; ++i) {
    out.begin_object();
    out.key("bytes");
    out.null();
    out.end_object();
  }
  out.end_array();
  out.end_object();
  auto text = std::move(out).finish();
  if (!text) return (void)call.responder.reject_text(text.error());
  call.responder.resolve_with_bytes(std::move(*text), std::move(bytes),
                                    {{R"(["files",0,"bytes"])", length}, {R"(["files",1,"bytes"])", length}});
}

bool handle(CommandCall& call) {
  if (call.name == "probe_bytes_back") {
    probe_bytes_back(call);
    return true;
  }
  if (call.name == "probe_digest") {
    probe_digest(call);
    return true;
  }
  if (call.name == "probe_bytes") {
    probe_bytes(call);
    return true;
  }
  if (call.name == "probe_echo") {
    call.responder.resolve(call.args_json);
    return true;
  }
  if (call.name == "probe_args" || call.name == "probe_hidden") {
    ledvik::json::TextWriter out(ledvik::json::TextStyle::Compact);
    out.begin_object();
    out.key("args");
    out.text(call.args_json);
    out.key("bytesPayload");
    out.boolean(call.bytes_payload());
    out.end_object();
    auto text = std::move(out).finish();
    if (text) call.responder.resolve(*text);
    else call.responder.reject_text(text.error());
    return true;
  }
  return false;
}

}  // namespace

int main() {
  ledvik::platform::AppConfig config;
  config.product_name = "Ledvik Bridge Probe";
  config.version = "0";
  config.identifier = "com.ledvik.test.bridgeprobe";
  config.package_name = "ledvik-bridge-probe";
  config.window.title = "Ledvik Bridge Probe";
  config.window.width = 900;
  config.window.height = 600;
  config.content_security_policy = "default-src 'self'";
  config.permissions = {{"allow-probe-bytes", {"probe_bytes", "probe_digest", "probe_bytes_back"}},
                        {"allow-probe-args", {"probe_args"}},
                        {"allow-probe-echo", {"probe_echo"}},
                        {"allow-probe-hidden", {"probe_hidden"}}};
  config.capability = {"default", {"main"}, {"allow-probe-bytes", "allow-probe-args", "allow-probe-echo"}};
  config.whole_answer_limit = 4096;
  ledvik::platform::ShellRegistrations registrations;
  registrations.command_handler = handle;
  auto status = ledvik::platform::run_application(config, std::move(registrations));
  if (!status) {
    std::cerr << status.error() << "\n";
    return 1;
  }
  return *status;
}
