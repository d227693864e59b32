#pragma once
// CommandError: how every ledger-tidy command fails, serialised {code, message}.
// The code is capitals with underscores; the message is the sentence the user
// reads, saying what was not changed.

#include <string>

namespace ledvik::ledger_tidy {

struct CommandError {
  std::string code;
  std::string message;
  friend bool operator==(const CommandError&, const CommandError&) = default;
};

// {"code":...,"message":...}
[[nodiscard]] std::string command_error_json(const CommandError& error);

// The answer of a command whose body this version does not have yet.
[[nodiscard]] CommandError not_available_error();

}  // namespace ledvik::ledger_tidy
