// The five numbered stages of a section and which of them may be entered:
// Scope & risk always; the others not while an unfinished section is still
// unready; then each needs what its work stands on (an open project, the
// engagement's ledger, a paired preview or a finalised snapshot).

export type StageId = 'project' | 'risk' | 'population' | 'finalise' | 'export';

export interface Stage {
  id: StageId;
  number: string;
  label: string;
  description: string;
}

export const stages: readonly Stage[] = [
  { id: 'project', number: '01', label: 'Scope & risk', description: "The section's accounts and the judgement grid" },
  { id: 'risk', number: '02', label: 'Method & rules', description: 'Monetary-unit sampling, prefilled; change only what differs' },
  { id: 'population', number: '03', label: 'Populations & preview', description: 'Both sides, built, reconciled and selected' },
  { id: 'finalise', number: '04', label: 'Finalised run', description: 'Immutable evidence and reopen history' },
  { id: 'export', number: '05', label: 'Export', description: 'One workbook, both sides' },
];

export function stageOf(id: StageId): Stage {
  return stages.find((stage) => stage.id === id)!;
}

/** What the locks look at. */
export interface StageFacts {
  /** The open project's status and how many finalised snapshots it holds; null without a project. */
  project: { status: string; finalisedSnapshots: number } | null;
  /** The section's purpose is chosen and its judgement and details are saved for it. */
  sectionReady: boolean;
  engagementHasLedger: boolean;
  previewHeld: boolean;
}

/** The section counts as ready when its purpose is not blank and the section was saved for it. */
export function sectionReady(purpose: string, sectionSaved: boolean): boolean {
  return purpose.trim() !== '' && sectionSaved;
}

/** An open project that is not finalised while its section is not ready holds every stage after the first. */
function heldBySection(facts: StageFacts): boolean {
  return facts.project !== null && facts.project.status !== 'finalised' && !facts.sectionReady;
}

export function stageUnlocked(id: StageId, facts: StageFacts): boolean {
  if (id === 'project') return true;
  if (heldBySection(facts)) return false;
  const snapshots = facts.project?.finalisedSnapshots ?? 0;
  switch (id) {
    case 'risk':
      return facts.project !== null;
    case 'population':
      return facts.project !== null && facts.engagementHasLedger;
    case 'finalise':
      return facts.previewHeld || snapshots > 0;
    case 'export':
      return snapshots > 0;
  }
}

export type RailState = 'current' | 'open' | 'waiting';

export function railState(id: StageId, current: StageId, facts: StageFacts): RailState {
  if (id === current) return 'current';
  return stageUnlocked(id, facts) ? 'open' : 'waiting';
}

/**
 * What choosing a rail entry does: nothing while work runs; back to Scope &
 * risk (with the purpose choice focused) while an unfinished section is not
 * ready; otherwise the stage opens, on the locked panel when it is locked.
 */
export type RailChoice = { kind: 'ignored' } | { kind: 'back-to-scope' } | { kind: 'open'; stage: StageId; locked: boolean };

export function chooseStage(target: StageId, facts: StageFacts, busy: boolean): RailChoice {
  if (busy) return { kind: 'ignored' };
  if (target !== 'project' && heldBySection(facts)) return { kind: 'back-to-scope' };
  return { kind: 'open', stage: target, locked: !stageUnlocked(target, facts) };
}

/** What opening an account needs to know of it. */
export interface OpenedAccount {
  forceScope: boolean;
  finalisedSnapshots: number;
  /** An expense group whose judgements and purpose already stand (see expenseGroupReady). */
  readyExpenseGroup: boolean;
}

/** The stage an opened account lands on. */
export function openingStage(account: OpenedAccount): StageId {
  if (account.forceScope) return 'project';
  if (account.finalisedSnapshots > 0) return 'finalise';
  if (account.readyExpenseGroup) return 'risk';
  return 'project';
}
