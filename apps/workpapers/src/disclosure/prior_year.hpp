#pragma once
// Bringing last year's disclosure checklist answers forward into a paper.
//
//   carry_prior_year_answers(papers_root, paper);  // at most once per paper
//
// The client's latest earlier engagement (same client name byte for byte, an
// earlier year end) gives its paper's answers, each carried and unconfirmed,
// with their notes and findings. An answer is carried only while its
// requirement's wording in the built-in checklist is the one it answered;
// an answer or note the paper already has is never replaced.

#include <filesystem>

#include "disclosure/checklist_paper.hpp"

namespace ledvik::workpapers::disclosure {

// Does nothing unless `bring_prior` is on and no carry is recorded; then sets
// `carried_from` to the year end the answers came from, or to empty text
// when there was no earlier paper or it could not be read. Never fails.
void carry_prior_year_answers(const std::filesystem::path& papers_root, Paper& paper);

}  // namespace ledvik::workpapers::disclosure
