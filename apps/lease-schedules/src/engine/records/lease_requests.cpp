/*
 * Reads payment overrides by running the header's list codec over an already parsed value.
 */
#include "engine/records/lease_requests.hpp"

namespace ledvik::lease {

Result<std::vector<EntityPrimePaymentOverride>> read_payment_overrides(const json::Value& value) {
  return records::read_from_value(lease_codecs::payment_overrides, value);
}

}  // namespace ledvik::lease
