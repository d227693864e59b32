/*
 * Finds a launch command's row by scanning the constant table for an exact name; the two lookups
 * differ only on a miss, null against a message and abort.
 */
#include "launch/tool_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ledvik::engagement_setup {

const ToolRow* tool_row_or_null(std::string_view command) {
  for (const ToolRow& row : tool_table) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

const ToolRow& find_tool_row(std::string_view command) {
  if (const ToolRow* row = tool_row_or_null(command)) return *row;
  const std::string fault = "unknown live tool " + std::string(command);
  std::fprintf(stderr, "%s\n", fault.c_str());
  std::abort();
}

}  // namespace ledvik::engagement_setup
