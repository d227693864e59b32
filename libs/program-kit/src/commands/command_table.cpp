#include "ledvik/program_kit/command_table.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace ledvik::program_kit {

std::string page_type(const records::TextCodec&) { return "string"; }
std::string page_type(const records::BooleanCodec&) { return "boolean"; }

std::string record_page_type(std::string_view schema_name) {
  constexpr std::string_view prefix = "struct ";
  if (schema_name.starts_with(prefix)) schema_name.remove_prefix(prefix.size());
  return std::string(schema_name);
}

std::vector<platform::Permission> permission_table(std::span<const CommandEntry> entries) {
  std::vector<platform::Permission> table;
  table.reserve(entries.size());
  for (const CommandEntry& e : entries) {
    if (e.permission.empty()) {
      table.push_back({platform::allow_permission_for(e.name), {std::string(e.name)}});
      continue;
    }
    auto group = std::find_if(table.begin(), table.end(),
                              [&](const platform::Permission& p) { return p.identifier == e.permission; });
    if (group == table.end()) table.push_back({std::string(e.permission), {std::string(e.name)}});
    else group->commands.emplace_back(e.name);
  }
  return table;
}

const CommandEntry* find_command(std::span<const CommandEntry> entries, std::string_view name) {
  for (const CommandEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

namespace {

// The capitalised identifiers of a type text: the record types it names.
void collect_type_names(std::string_view type, std::set<std::string>& into) {
  std::size_t i = 0;
  while (i < type.size()) {
    const auto c = static_cast<unsigned char>(type[i]);
    if (std::isalpha(c) || type[i] == '_') {
      std::size_t j = i;
      while (j < type.size() && (std::isalnum(static_cast<unsigned char>(type[j])) || type[j] == '_')) ++j;
      const bool quoted = i > 0 && type[i - 1] == '\'';
      const std::string_view name = type.substr(i, j - i);
      // The page's own types, never a record's: Record and a file's raw bytes.
      if (!quoted && std::isupper(c) && name != "Record" && name != "Uint8Array") into.emplace(name);
      i = j;
    } else if (type[i] == '\'') {
      const std::size_t end = type.find('\'', i + 1);
      i = end == std::string_view::npos ? type.size() : end + 1;
    } else {
      ++i;
    }
  }
}

}  // namespace

std::string page_command_module(std::span<const CommandEntry> entries, std::string_view table_type,
                                std::string_view records_module, std::string_view origin) {
  std::set<std::string> names;
  for (const CommandEntry& e : entries) {
    collect_type_names(e.reply, names);
    for (const PageArgument& a : e.arguments) collect_type_names(a.type, names);
  }
  std::string out;
  out += "// Generated from the command table in " + std::string(origin) + ".\n";
  out += "// Do not edit: the program's native tests fail when this file and the table\n";
  out += "// differ, and write it anew when run with LEDVIK_WRITE_GENERATED=1.\n\n";
  if (!names.empty()) {
    out += "import type {\n";
    for (const std::string& n : names) out += "  " + n + ",\n";
    out += "} from '" + std::string(records_module) + "';\n\n";
  }
  out += "/** Each command's arguments, in the order the program reads them, and its reply. */\n";
  out += "export interface " + std::string(table_type) + " {\n";
  for (const CommandEntry& e : entries) {
    out += "  " + std::string(e.name) + ": {\n    args: ";
    if (e.arguments.empty()) {
      out += "Record<string, never>";
    } else {
      out += "{ ";
      for (std::size_t i = 0; i < e.arguments.size(); ++i) {
        if (i > 0) out += "; ";
        out += e.arguments[i].key + ": " + e.arguments[i].type;
      }
      out += " }";
    }
    out += ";\n    reply: " + std::string(e.reply) + ";\n  };\n";
  }
  out += "}\n\n";
  out += "export type " + std::string(table_type) + "Name = keyof " + std::string(table_type) + ";\n\n";
  out += "/** The command names in table order. */\n";
  out += "export const " + std::string(table_type) + "Names: readonly " + std::string(table_type) + "Name[] = [\n";
  for (const CommandEntry& e : entries) out += "  '" + std::string(e.name) + "',\n";
  out += "];\n";
  return out;
}

}  // namespace ledvik::program_kit
