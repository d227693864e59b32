/*
 * Converts engagement accounts to JSON values and reads them back from values or text, leaving the
 * work to the shared record functions so that both ways of reading a list use the same list
 * definition.
 */
#include "ledvik/sample_planning/engagement/engagement_account.hpp"

namespace ledvik::sample_planning::engagement {

namespace r = records;

// ---- Accounts ------------------------------------------------------------------------


json::Value engagement_account_to_value(const EngagementAccount& account) { return r::record_to_value(account); }

// Replaces a "judgements" member that `holder` already has and leaves its other members alone.
void assertion_judgements_to_value(json::Object& holder, const std::vector<mus::AssertionJudgement>& judgements) {
  holder.insert_or_assign("judgements", mus::kAssertionJudgements.to_value(judgements));
}

Result<std::vector<EngagementAccount>> read_engagement_account_from_value(const json::Value& accounts) {
  return r::read_from_value(engagement_account_list, accounts);
}

Result<std::vector<EngagementAccount>> read_engagement_account_from_text(std::string_view accounts) {
  return r::read_from_text(engagement_account_list, accounts);
}

// Takes one account object, not the list that the two readers above expect.
Result<EngagementAccount> read_engagement_account_argument(const json::Value& account) {
  return r::read_record_from_value<EngagementAccount>(account);
}

}  // namespace ledvik::sample_planning::engagement

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::engagement::EngagementAccount);
