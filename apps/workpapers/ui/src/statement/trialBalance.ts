// The reconciliation page's trial balance: adopted once from the one the
// sampling program froze with the sample, or read by hand from a workbook
// through the measures chooser. These are the rules; the paper screen makes
// the calls.

import { accountKey, sumAmountTexts } from '../paper/amounts';
import type { Paper, SelectedEvidence, TrialBalanceLine, TrialBalanceProvenance } from '../paper/records';
import { adoptTrialBalanceLines } from '../paper/sampleHandoff';

export const adoptionFailedText = 'The Planner trial balance could not be read.';
export const importFailedText = 'The selected trial balance could not be read.';

/** `adopt_trial_balance_if_present`'s answer. */
export interface TrialBalanceAdoption {
  available: boolean;
  lines: TrialBalanceLine[];
  source: string;
  reason?: string;
  provenance?: TrialBalanceProvenance;
}

/** `import_selected_trial_balance`'s answer. */
export interface SelectedImport {
  lines: TrialBalanceLine[];
  measureEvidence: SelectedEvidence;
}

/** The paper's accounts as the trial-balance commands take them: samples first, then the trial balance; first spelling of a key kept. */
export function paperAccountCodes(paper: Pick<Paper, 'credits' | 'debits' | 'cutoff' | 'trialBalance'>): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  const take = (text: string) => {
    const word = text.trim().split(/\s+/)[0] ?? '';
    if (word === '') return;
    const key = accountKey(word);
    if (seen.has(key)) return;
    seen.add(key);
    out.push(word);
  };
  for (const line of [...paper.credits, ...paper.debits, ...paper.cutoff]) take(line.account);
  for (const line of paper.trialBalance) take(line.accountCode);
  return out;
}

/** A paper with a sample but no trial balance, evidence or waiting replacement asks for the frozen trial balance. */
export function wantsAdoption(paper: Paper): boolean {
  const hasSample = paper.sampledThroughPlanner || paper.credits.length + paper.debits.length + paper.cutoff.length > 0;
  return hasSample && paper.trialBalance.length === 0 && (paper.accountEvidence?.length ?? 0) === 0 && !paper.plannerReplacementPending;
}

/** What the automatic adoption depends on: a change of any of these asks again while no answer was taken. */
export function adoptionInputs(paper: Paper, clientName: string, yearEnd: string, performanceMateriality: string): string {
  return JSON.stringify([
    clientName,
    yearEnd,
    performanceMateriality,
    paper.movementPercent,
    paper.movementOfPmPercent,
    paper.credits.map((l) => l.id),
    paper.debits.map((l) => l.id),
    paper.cutoff.map((l) => l.id),
  ]);
}

export type AdoptionOutcome = { kind: 'adopted'; paper: Paper } | { kind: 'problem'; message: string | null } | { kind: 'dropped' };

/** The paper after the adoption's answer, the reason to show when there was nothing to adopt, or dropped when the paper moved on. */
export function applyAdoption(paper: Paper, answer: TrialBalanceAdoption): AdoptionOutcome {
  if (!wantsAdoption(paper)) return { kind: 'dropped' };
  if (!answer.available || answer.lines.length === 0) return { kind: 'problem', message: answer.reason ?? null };
  return { kind: 'adopted', paper: adoptTrialBalanceLines(paper, answer.lines, answer.provenance) };
}

/** The paper after a trial balance read by hand: the lines and how they were read, the lead total their sum. */
export function applySelectedImport(paper: Paper, answer: SelectedImport): Paper {
  const next: Paper = {
    ...paper,
    trialBalance: answer.lines,
    manualTrialBalanceEvidence: answer.measureEvidence,
    reconSource: 'manual',
    reconReviewRequired: false,
  };
  delete next.trialBalanceProvenance;
  delete next.trialBalanceUnavailableReason;
  const total = sumAmountTexts(answer.lines.map((l) => l.current));
  if (total !== null) next.recon = { ...paper.recon, leadSheetTotal: total };
  return next;
}

/** The hint under the import button. */
export function importHint(paper: Pick<Paper, 'trialBalance' | 'reconSource'>): string {
  if (paper.trialBalance.length === 0) {
    return 'Choose the current and comparative measures and confirm their accounting meaning and dates. Only the accounts on this paper are kept.';
  }
  return paper.reconSource === 'planner'
    ? 'These balances came from the Planner recon. Import again only to replace them; frozen Planner evidence retains its own source and scope.'
    : 'Import again to replace these figures with explicitly selected source measures.';
}
