#include "ledvik/import/legacy/literal_cell.hpp"

namespace ledvik::import {

std::string legacy_refusal_message(const ProofRefusal& refusal) {
  return "Legacy source proof refused at row " + std::to_string(refusal.row) + ": " +
         refusal.reason;
}

}  // namespace ledvik::import
