#pragma once
// An engagement verified once while a proving scope lives.
//
// A save verifies the engagement it writes, then reads the file back and
// verifies the engagement decoded from it: the same fingerprint over the same
// rows and the same projects validated again, over lists freshly decoded.
// While a `ProvedEngagementScope` lives (on any thread), an engagement that
// passed `verify_engagement_proving` is kept with the validator it passed;
// a later engagement found equal to it, with the same validator, passes
// without being verified again and takes the kept engagement's lists in place
// of its own equal copies (one instance of each list, not two).
//
// Equal means: every evidence list (the rows of each accepted import, the
// units of each population) equal element by element, and everything else
// both equal member by member and written as the same compact text (so a
// decimal written 1.50 is not the decimal written 1.5). Anything that differs,
// one byte of a row or one digit's scale, is verified in full. Outside every
// scope nothing is kept; the last scope to end drops every kept engagement.
//
//   ProvedEngagementScope proving;                                   // one save
//   LEDVIK_TRY_VOID(verify_engagement_proving(written, validate));   // verified, kept
//   LEDVIK_TRY_VOID(verify_engagement_proving(read_back, validate)); // equal: not again

#include <cstddef>
#include <memory>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"

namespace ledvik::sample_planning::engagement {

class ProvedEngagementScope {
 public:
  ProvedEngagementScope();
  ~ProvedEngagementScope();
  ProvedEngagementScope(const ProvedEngagementScope&) = delete;
  ProvedEngagementScope& operator=(const ProvedEngagementScope&) = delete;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// verify_engagement_fingerprint's answer, kept and found again as above; an
// engagement found equal to a kept one takes its lists. Inside a scope, an
// engagement equal to one this process sealed last (below) with every list
// the very list it sealed (the same instance, as the evidence cache hands
// back) has its fingerprint taken as that sealing's: its other checks run.
[[nodiscard]] Result<void, ValidationIssue> verify_engagement_proving(Engagement& engagement,
                                                                    const ProjectValidator& validate);

// Remembers `engagement` as sealed, for a later command's verification above
// (the page sends back the engagement its last answer gave it). The newest
// two are remembered, each with its lists only while something else (the
// evidence cache, the page's engagement) holds every one of them: one whose
// lists no one else holds is dropped when the next is remembered or looked for.
void remember_sealed_engagement(const Engagement& engagement);

// The number of engagements kept now (for tests).
[[nodiscard]] std::size_t proved_engagement_count();

}  // namespace ledvik::sample_planning::engagement
