#pragma once
// The disclosure checklist paper every checklist-changing command starts
// from.
//
//   LEDVIK_TRY(Paper paper, load_disclosure_paper(papers_root, client, year_end));
//
// The saved paper as it is, or, for an engagement without one, a new paper
// from the engagement's framework and preparer with last year's answers
// carried forward, saved before it is returned. A saved file that is not a
// paper is moved aside first (to `disclosure-checklist-paper.json.corrupt`,
// or a dated free name when that is taken), so nothing is written over it;
// one that repeats a field or an id is left exactly as it is.

#include <filesystem>
#include <string_view>

#include "disclosure/checklist_paper.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::workpapers::disclosure {

// A saved paper that cannot be used and is not moved.
inline constexpr std::string_view disclosure_paper_unusable_message =
    "The saved disclosure checklist could not be read. It was left as it is.";

// The engagement's paper, or the message why there is none: the engagement
// folder's refusal, the unusable-paper sentence, or the writer's message for
// a new paper it could not save (nothing is returned then).
[[nodiscard]] Result<Paper> load_disclosure_paper(const std::filesystem::path& papers_root,
                                                  std::string_view client_name, std::string_view year_end);

}  // namespace ledvik::workpapers::disclosure
