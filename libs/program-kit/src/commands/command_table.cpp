#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::program_kit {

std::vector<platform::Permission> permission_table(std::span<const CommandEntry> entries) {
  std::vector<platform::Permission> table;
  table.reserve(entries.size());
  for (const CommandEntry& e : entries) {
    table.push_back({platform::allow_permission_for(e.name), {std::string(e.name)}});
  }
  return table;
}

const CommandEntry* find_command(std::span<const CommandEntry> entries, std::string_view name) {
  for (const CommandEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

}  // namespace ledvik::program_kit
