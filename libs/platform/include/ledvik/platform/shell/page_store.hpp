#pragma once
// The page's local storage, kept by the program rather than by the browser.
//
// A browser keeps a page's local storage per origin, and the window's origin
// names the loopback port it was served on: when the program's usual port is
// taken and the window is served on another, or a second window of the
// program runs with a browser profile of its own, the browser's store of the
// earlier run is out of the page's reach, and what the page meant to keep
// "once per computer" (a disclaimer accepted, a welcome seen, a layout
// chosen) is asked again. So the window's script puts a store of its own in
// the place of `window.localStorage` before the page's scripts run: the same
// interface, its keys and values kept in one file of the program's data
// folder ("page-store.json"), read when a page starts and written through on
// every change. The script calls the store synchronously, as the storage
// interface is, at its own endpoint (page_store_path, with the window's
// Origin and key as a command call has them). The server answers it on its
// own thread, so that a page that reads or writes its storage while the
// window is still opening (the window thread waits for the page then) is
// answered. A request's body is JSON:
//
//   {"load": true}  -> {"values": {key: text, ...}, "kept": bool}
//       `kept` is false only while the program has never kept a store: the
//       page then takes over what the browser's own store of its origin holds
//       (the store of the runs before), once.
//   {"changes": {key: text | null, ...}, "clear": bool}  -> {"size": n}
//       `clear` empties the store first, a null removes its key; the whole
//       store is written again atomically.
//
// The answer is {"ok": true, "value": ...} or {"ok": false, "error": text}.
// Keys and values together hold at most page_store_limit bytes of UTF-8; a
// save past it is refused with page_store_full_text and changes nothing (the
// page's store answers as a full browser store does). A file that cannot be
// read as the store is set aside as "page-store.json.damaged" and the store
// starts empty. When the store cannot be loaded at all the page keeps the
// browser's own storage.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

inline constexpr std::string_view page_store_path = "/__ledvik/page-store";
// The longest request body the endpoint reads.
inline constexpr std::size_t page_store_request_limit = std::size_t{64} << 20;
inline constexpr std::string_view page_store_file_name = "page-store.json";
inline constexpr std::size_t page_store_limit = std::size_t{8} << 20;
inline constexpr std::string_view page_store_full_text = "The page's storage is full.";

// The answer to a load of the store kept in `file` (JSON text).
[[nodiscard]] ledvik::Result<std::string> load_page_store(const std::filesystem::path& file);

// Applies a save's arguments to the store kept in `file`; its answer (JSON text).
[[nodiscard]] ledvik::Result<std::string> save_page_store(const std::filesystem::path& file,
                                                          std::string_view args_json);

// The endpoint's whole answer to a request body (a load or a save), in its
// envelope.
[[nodiscard]] std::string answer_page_store_request(const std::filesystem::path& file, std::string_view body);

// The window script that puts the program's store in the place of the page's
// local storage; it calls the endpoint with the window's key.
[[nodiscard]] std::string page_store_script(std::string_view key_hex);

}  // namespace ledvik::platform
