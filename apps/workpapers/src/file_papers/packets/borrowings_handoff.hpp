#pragma once
// The borrowings paper's hand-off into the disclosure working paper,
// `borrowings-disclosure-handoff.v1.json` in the engagement folder: an opaque
// object of its own schema, for the launch client and year end only, at most
// 2,000,000 bytes as written.
//
//   LEDVIK_TRY(auto path, save_borrowings_handoff(root, client, year_end, packet));
//   LEDVIK_TRY(json::Value stored, open_borrowings_handoff(root, client, year_end));   // null: no file
//
// No lock and no identity check: the packet's own client and year end stand
// in their place; the write replaces the file atomically.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers {

inline constexpr std::string_view borrowings_handoff_file = "borrowings-disclosure-handoff.v1.json";
inline constexpr std::string_view borrowings_handoff_schema = "ledvik.borrowingsDisclosureHandoff.v1";
inline constexpr std::uint64_t borrowings_handoff_limit = 2'000'000;
inline constexpr std::string_view borrowings_handoff_unreadable = "The borrowings handoff could not be read.";

[[nodiscard]] Result<std::filesystem::path> save_borrowings_handoff(const std::filesystem::path& root,
                                                                   std::string_view client_name,
                                                                   std::string_view year_end,
                                                                   const json::Value& packet);

[[nodiscard]] Result<json::Value> open_borrowings_handoff(const std::filesystem::path& root,
                                                                        std::string_view client_name,
                                                                        std::string_view year_end);

}  // namespace ledvik::workpapers
