/*
 * Writes the planner's error records as JSON through program_kit's shared writer.
 */
#include "errors/audit_error.hpp"

namespace ledvik::sample_planner {

std::string command_error_json(const CommandError& error) { return program_kit::with_issues_json(error); }

}  // namespace ledvik::sample_planner
