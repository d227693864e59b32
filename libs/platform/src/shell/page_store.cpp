/*
 * Keeps a page's key-to-text storage in one JSON file and makes the script that puts it in place
 * of the browser's localStorage. The script loads the store once into a Map, answers reads from
 * that and posts each change as {changes, clear}; answer_page_store_request hands the body to
 * load_page_store or save_page_store and wraps what they return. A save reads the file, applies
 * the changes in memory, checks the size and writes the file again, so nothing is held here
 * between calls.
 */
#include "ledvik/platform/shell/page_store.hpp"

#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/platform/shell/loopback_server.hpp"

namespace ledvik::platform {

namespace {

using json::Object;
using json::Value;

// The file holds the store's texts escaped as JSON: a text of control
// characters takes six bytes a byte.
constexpr std::string_view invalid_request_text = "The page's storage was asked something it cannot do.";
constexpr std::uint64_t file_limit = std::uint64_t{page_store_limit} * 6 + 4096;

// `kept` is false only where no file was found; it is not written to the file but worked out on
// reading.
struct Kept {
  Object values;
  bool kept = false;
};

// Counts the bytes of keys and texts, not of the JSON around them: {"a":"1","b":"two"} gives 2 + 4
// = 6. Reading and saving both measure by it against page_store_limit.
std::size_t size_of(const Object& values) {
  std::size_t size = 0;
  for (const auto& [key, value] : values) {
    const std::string* text = value.as_text();
    size += key.size() + (text == nullptr ? 0 : text->size());
  }
  return size;
}

// The store's values from the file's text; none when it is not the store.
std::optional<Object> values_of(std::string_view text) {
  auto read = json::read_strict_json_value(text);
  if (!read) return std::nullopt;
  const Value* values = read->find("values");
  if (!read->is_object() || read->as_object()->size() != 1 || values == nullptr || !values->is_object()) {
    return std::nullopt;
  }
  for (const auto& [key, value] : *values->as_object()) {
    if (!value.is_text()) return std::nullopt;
  }
  Object out = *values->as_object();
  // A well-formed file past the limit counts as damaged, so what read_store gives is within the
  // limit.
  if (size_of(out) > page_store_limit) return std::nullopt;
  return out;
}

ledvik::Result<Kept> read_store(const std::filesystem::path& file) {
  auto text = read_regular_file(file, file_limit, FollowLinks::No);
  if (!text) {
    if (text.error().kind == ReadFailure::NotFound) return Kept{};
    // These leave the file where it is, as its contents may be sound; the remaining failures go on
    // to the rename below.
    if (text.error().kind == ReadFailure::Unreadable || text.error().kind == ReadFailure::Other) {
      return ledvik::fail("The page's storage cannot be read: " + text.error().message);
    }
  } else if (auto values = values_of(*text)) {
    return Kept{std::move(*values), true};
  }
  // Not the store (damaged, too large or not a file): set aside, start empty.
  std::error_code ec;
  // page-store.json becomes page-store.json.damaged: += adds to the name where /= would add a
  // folder level. The rename replaces a file set aside before. When it fails the call fails too,
  // or the next save would write over the damaged file.
  std::filesystem::path aside = file;
  aside += ".damaged";
  std::filesystem::rename(file, aside, ec);
  if (ec) return ledvik::fail("The page's storage cannot be set aside: " + ec.message());
  // Says kept although it is empty, so the page does not fill the store from the browser's older
  // storage.
  return Kept{{}, true};
}

ledvik::Result<std::string> text_of(const Object& values) {
  Object whole;
  whole.emplace("values", Value(values));
  return json::to_compact_text(Value(std::move(whole)));
}

}  // namespace

ledvik::Result<std::string> load_page_store(const std::filesystem::path& file) {
  LEDVIK_TRY(Kept store, read_store(file));
  LEDVIK_TRY(std::string values, text_of(store.values));
  // {"values":{...}} with the flag beside it.
  values.pop_back();
  values += store.kept ? ",\"kept\":true}" : ",\"kept\":false}";
  return values;
}

ledvik::Result<std::string> save_page_store(const std::filesystem::path& file, std::string_view args_json) {
  // The request is checked in full before the file is touched, so a refused one leaves the store
  // as it was.
  auto args = json::read_strict_json_value(args_json);
  if (!args || !args->is_object()) return ledvik::fail(std::string(invalid_request_text));
  const Value* changes_member = args->find("changes");
  const Object* changes = changes_member == nullptr ? nullptr : changes_member->as_object();
  const Value* clear_member = args->find("clear");
  const bool* clear = clear_member == nullptr ? nullptr : clear_member->as_bool();
  // `clear` may be left out, which means no clearing, but must be a boolean when given; `changes`
  // must be there, even if empty.
  if (changes == nullptr || (clear_member != nullptr && clear == nullptr)) {
    return ledvik::fail(std::string(invalid_request_text));
  }
  for (const auto& [key, value] : *changes) {
    if (!value.is_text() && !value.is_null()) {
      return ledvik::fail(std::string(invalid_request_text));
    }
  }
  LEDVIK_TRY(Kept store, read_store(file));
  // Clearing comes before the changes, so a request with both leaves just its own texts.
  if (clear != nullptr && *clear) store.values.clear();
  for (const auto& [key, value] : *changes) {
    if (value.is_null()) store.values.erase(key);
    else store.values.insert_or_assign(key, value);
  }
  const std::size_t size = size_of(store.values);
  // Measured after the removals and replacements, so one request may free the room it needs. Past
  // the limit nothing is written; the limit itself is allowed.
  if (size > page_store_limit) return ledvik::fail(std::string(page_store_full_text));
  LEDVIK_TRY(std::string text, text_of(store.values));
  LEDVIK_TRY_VOID(files::write_file_atomic(file, text));
  return "{\"size\":" + std::to_string(size) + "}";
}

std::string answer_page_store_request(const std::filesystem::path& file, std::string_view body) {
  ledvik::Result<std::string> answer = ledvik::fail(std::string(invalid_request_text));
  // The load request is matched byte for byte, as JSON.stringify writes it in the script. With a
  // blank added it would go to save_page_store and be refused there for want of `changes`.
  if (body == R"({"load":true})") answer = load_page_store(file);
  else answer = save_page_store(file, body);
  if (answer) return "{\"ok\":true,\"value\":" + *answer + "}";
  return "{\"ok\":false,\"error\":" + json_quote(answer.error()) + "}";
}

// Texts from this side enter the script through json_quote, as string literals. An early return in
// the script leaves window.localStorage as the browser made it, since the replacement is its last
// step.
std::string page_store_script(std::string_view key_hex) {
  std::string s;
  s += "(() => {\n";
  s += "  const key = " + json_quote(key_hex) + ";\n";
  s += "  const full = " + json_quote(page_store_full_text) + ";\n";
  // Synchronous, as the storage interface is: a value set is kept before the
  // call returns, so a reload or a close right after it loses nothing.
  s += "  const call = (body) => {\n";
  s += "    const request = new XMLHttpRequest();\n";
  s += "    request.open('POST', " + json_quote(page_store_path) + ", false);\n";
  s += "    request.setRequestHeader('Content-Type', 'application/json');\n";
  s += "    request.setRequestHeader(" + json_quote(command_key_header) + ", key);\n";
  s += "    request.send(JSON.stringify(body));\n";
  s += "    if (request.status !== 200) throw new Error(request.responseText);\n";
  s += "    const reply = JSON.parse(request.responseText);\n";
  // Thrown as the bare string, which lets save tell a full store by comparing it with `full`; a
  // failed request throws an Error and ends as InvalidStateError.
  s += "    if (!reply.ok) throw reply.error;\n";
  s += "    return reply.value;\n";
  s += "  };\n";
  s += "  let loaded;\n";
  s += "  try { loaded = call({ load: true }); } catch { return; }\n";
  s += "  const data = new Map(Object.entries(loaded.values));\n";
  s += "  const save = (changes, clear) => {\n";
  s += "    try { call({ changes, clear }); }\n";
  s += "    catch (error) {\n";
  s += "      if (error === full) throw new DOMException(full, 'QuotaExceededError');\n";
  s += "      throw new DOMException(String(error), 'InvalidStateError');\n";
  s += "    }\n";
  s += "  };\n";
  // The store of the runs before, in the browser's storage of this origin, is
  // taken over once.
  s += "  if (!loaded.kept) {\n";
  s += "    const earlier = {};\n";
  s += "    try {\n";
  s += "      const own = window.localStorage;\n";
  s += "      for (let i = 0; i < own.length; i++) { const k = own.key(i); if (k !== null && !data.has(k)) earlier[k] = own.getItem(k); }\n";
  s += "    } catch { /* no storage of its own */ }\n";
  // Saved even when nothing was found: the save makes the file, so later loads say kept and this
  // step is not repeated.
  s += "    try { save(earlier, false); } catch { return; }\n";
  s += "    for (const k of Object.keys(earlier)) data.set(k, earlier[k]);\n";
  s += "  }\n";
  s += "  const methods = {\n";
  s += "    getItem(name) { name = String(name); return data.has(name) ? data.get(name) : null; },\n";
  s += "    setItem(name, value) {\n";
  s += "      name = String(name); value = String(value);\n";
  s += "      if (data.get(name) === value) return;\n";
  // The file goes first: when save throws, the Map is unchanged and still agrees with the file.
  // removeItem and clear keep the same order.
  s += "      save({ [name]: value }, false);\n";
  s += "      data.set(name, value);\n";
  s += "    },\n";
  s += "    removeItem(name) {\n";
  s += "      name = String(name);\n";
  s += "      if (!data.has(name)) return;\n";
  s += "      save({ [name]: null }, false);\n";
  s += "      data.delete(name);\n";
  s += "    },\n";
  s += "    clear() { if (data.size === 0) return; save({}, true); data.clear(); },\n";
  s += "    key(index) { const names = Array.from(data.keys()); index = Math.trunc(Number(index)) || 0; return index >= 0 && index < names.length ? names[index] : null; },\n";
  s += "  };\n";
  s += "  const own = (name) => typeof name === 'string' && data.has(name) && !(name in methods) && name !== 'length';\n";
  s += "  const store = new Proxy(Object.create(Storage.prototype), {\n";
  s += "    get(target, name) {\n";
  s += "      if (name === 'length') return data.size;\n";
  // Methods come before stored keys, so an item named getItem is reached through
  // getItem('getItem') and not as a property.
  s += "      if (typeof name === 'string' && Object.hasOwn(methods, name)) return methods[name];\n";
  s += "      if (own(name)) return data.get(name);\n";
  s += "      return Reflect.get(target, name);\n";
  s += "    },\n";
  s += "    set(target, name, value) {\n";
  s += "      if (typeof name !== 'string' || Object.hasOwn(methods, name) || name === 'length') return false;\n";
  s += "      methods.setItem(name, value);\n";
  s += "      return true;\n";
  s += "    },\n";
  s += "    has(target, name) { return own(name) || Reflect.has(target, name); },\n";
  s += "    deleteProperty(target, name) { if (own(name)) methods.removeItem(name); return true; },\n";
  s += "    ownKeys() { return Array.from(data.keys()); },\n";
  s += "    getOwnPropertyDescriptor(target, name) {\n";
  s += "      if (!own(name)) return undefined;\n";
  // A proxy may report a property its target lacks only as configurable; otherwise the engine
  // throws a TypeError.
  s += "      return { value: data.get(name), writable: true, enumerable: true, configurable: true };\n";
  s += "    },\n";
  s += "    defineProperty() { return false; },\n";
  s += "  });\n";
  s += "  Object.defineProperty(window, 'localStorage', { configurable: true, enumerable: true, get: () => store });\n";
  s += "})();\n";
  return s;
}

}  // namespace ledvik::platform
