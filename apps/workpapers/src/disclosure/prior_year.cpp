/*
 * Fills a new disclosure paper from the same client's latest earlier engagement. The engagement
 * list gives the year end, that year's folder gives the old paper, and freshly computed wording
 * hashes of the built-in checklist decide which old answers still apply. Answers and notes are
 * merged first, and findings follow because they depend on the answers then present.
 */
#include "disclosure/prior_year.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "disclosure/checklist_content.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"

namespace ledvik::workpapers::disclosure {

namespace fs = std::filesystem;

namespace {

// The year end of the client's latest engagement before `year_end`, if any.
std::optional<std::string> latest_earlier_year_end(const fs::path& papers_root, std::string_view client,
                                                   std::string_view year_end) {
  std::optional<std::string> latest;
  for (papers::EngagementEntry& entry : papers::collect_engagements(papers_root)) {
    // Year ends are compared as text, which matches date order for year-first dates of equal
    // width: "2024-02-28" sorts before "2025-02-28". An equal year end is skipped too, so the
    // paper's own engagement is never its source.
    if (entry.client_name != client || entry.year_end >= year_end) continue;
    if (!latest || entry.year_end > *latest) latest = std::move(entry.year_end);
  }
  return latest;
}

// The prior year's paper, or nothing when it is missing or cannot be read.
std::optional<Paper> prior_paper(const fs::path& papers_root, std::string_view client, std::string_view year_end) {
  auto folder = papers::engagement_folder(papers_root, client, year_end);
  if (!folder) return std::nullopt;
  return read_disclosure_paper_json(*folder).paper;
}

// The wording hash of every built-in requirement, by id. The built-in
// checklist decides whatever checklist the paper is answered against.
std::map<std::string_view, std::string> builtin_wording_hashes() {
  std::map<std::string_view, std::string> hashes;
  for (const BuiltinChecklistRow& row : builtin_checklist_rows()) {
    // A row whose wording gives no hash is left out, so an answer to it finds no match later and
    // is not carried.
    if (auto hash = wording_hash(row.paragraph, row.words)) hashes.emplace(row.id, std::move(*hash));
  }
  return hashes;
}

bool has_finding_for(const Paper& paper, std::string_view item_id) {
  for (const Finding& finding : paper.findings) {
    if (finding.item_id == item_id) return true;
  }
  return false;
}

}  // namespace

void carry_prior_year_answers(const fs::path& papers_root, Paper& paper) {
  if (!paper.bring_prior || paper.carried_from) return;
  const std::optional<std::string> chosen = latest_earlier_year_end(papers_root, paper.client_name, paper.year_end);
  std::optional<Paper> prior;
  // Only the latest earlier year is tried; if its paper is missing or unreadable, older years are
  // not searched.
  if (chosen) prior = prior_paper(papers_root, paper.client_name, *chosen);
  if (!prior) {
    paper.carried_from = std::string();
    return;
  }

  const std::map<std::string_view, std::string> hashes = builtin_wording_hashes();
  for (const auto& [id, answer] : prior->answers) {  // ascending requirement id
    const auto current = hashes.find(id);
    if (current == hashes.end() || current->second != answer.wording_hash) continue;
    paper.answers.try_emplace(id, Answer{.compliance = answer.compliance,
                                         .reason = answer.reason,
                                         .comment = answer.comment,
                                         .confirmed = false,
                                         .carried = true,
                                         .wording_hash = current->second});
    // The note depends on the wording match alone, so it can arrive even where the paper kept its
    // own answer.
    if (const auto note = prior->notes.find(id); note != prior->notes.end()) {
      paper.notes.try_emplace(id, note->second);
    }
  }
  for (const Finding& finding : prior->findings) {
    // The list is searched again after each addition, so a second prior finding for the same item
    // is not added.
    if (paper.answers.contains(finding.item_id) && !has_finding_for(paper, finding.item_id)) {
      paper.findings.push_back(finding);
    }
  }
  paper.carried_from = *chosen;
}

}  // namespace ledvik::workpapers::disclosure
