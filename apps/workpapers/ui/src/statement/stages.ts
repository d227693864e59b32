// The statement paper's stages, the system page's description and moving
// between an operating-expenses paper and its expense groups.

import { countText } from '@ledvik/ui-shared/display';
import type { StatementKindName } from '../routing/paperRoute';
import type { ExpensePaperGroup, Paper } from '../paper/records';
import { paperStatus, type PaperStatus } from '../paper/work';
import { groupChangedText } from './saving';

export type StageId =
  | 'procedures' | 'recon' | 'credits' | 'debits' | 'cutoff' | 'system' | 'depreciation' | 'register' | 'grid' | 'signoff';

export interface Stage {
  id: StageId;
  label: string;
}

const ppeStages: readonly Stage[] = [
  { id: 'procedures', label: 'Procedures' },
  { id: 'recon', label: 'Recon' },
  { id: 'debits', label: 'Acquisitions' },
  { id: 'credits', label: 'Disposals' },
  { id: 'depreciation', label: 'Depreciation' },
  { id: 'register', label: 'Kick the tyres' },
  { id: 'grid', label: 'Audit grid' },
  { id: 'signoff', label: 'Conclusion' },
];

const statementStages: readonly Stage[] = [
  { id: 'procedures', label: 'Procedures' },
  { id: 'recon', label: 'Recon' },
  { id: 'credits', label: 'Credits' },
  { id: 'debits', label: 'Debits' },
  { id: 'cutoff', label: 'Cut-off' },
  { id: 'system', label: 'System' },
  { id: 'grid', label: 'Audit grid' },
];

const groupedOverview: readonly Stage[] = [
  { id: 'recon', label: 'Recon' },
  { id: 'grid', label: 'Conclusion' },
];

const hasGroups = (paper: Pick<Paper, 'expenseGroups'>): boolean => (paper.expenseGroups?.length ?? 0) > 0;

/** The rail's stages: the kind's, or on a grouped paper with no group selected only Recon and Conclusion. */
export function stagesFor(kind: StatementKindName, paper: Pick<Paper, 'expenseGroups'>, groupSelected: boolean): readonly Stage[] {
  if (kind === 'ppe') return ppeStages;
  if (kind === 'operatingExpenses' && hasGroups(paper) && !groupSelected) return groupedOverview;
  return statementStages;
}

/** The stage a paper opens on. */
export function firstStage(paper: Pick<Paper, 'expenseGroups'>): StageId {
  return hasGroups(paper) ? 'recon' : 'procedures';
}

// ---- The system page ----------------------------------------------------------------

export const systemLede = 'Answer the questions. The description at the bottom is built from those answers for the file — nothing is invented.';
export const systemEmptyHint = 'Write in the boxes above. This description appears here once something is written.';

// ---- Expense groups -----------------------------------------------------------------

export const groupStateLabels: Record<PaperStatus, string> = {
  not_started: 'Not started',
  in_progress: 'In progress',
  complete: 'Testing complete',
};

export const groupOpenLabels: Record<PaperStatus, string> = {
  not_started: 'Start testing',
  in_progress: 'Continue testing',
  complete: 'Review testing',
};

const plural = (n: number, one: string, many: string): string => `${countText(n)} ${n === 1 ? one : many}`;

const completeCount = (groups: readonly ExpensePaperGroup[]): number =>
  groups.filter((g) => paperStatus(g.paper) === 'complete').length;

/** "Each group is tested on its own procedures and samples. 1 of 3 groups are complete. …" */
export function overviewText(groups: readonly ExpensePaperGroup[]): string {
  const done = completeCount(groups);
  return (
    `Each group is tested on its own procedures and samples. ${countText(done)} of ${countText(groups.length)} ` +
    `${groups.length === 1 ? 'group is' : 'groups are'} complete. The reconciliation and conclusion on this page cover the selected scope as a whole.`
  );
}

export interface GroupEntry {
  position: string;
  name: string;
  counts: string;
  state: string;
  action: string;
}

export function groupEntry(groups: readonly ExpensePaperGroup[], index: number): GroupEntry {
  const group = groups[index]!;
  const lines = group.paper.credits.length + group.paper.debits.length;
  const cutoff = group.paper.cutoff.length;
  const status = paperStatus(group.paper);
  return {
    position: `Group ${countText(index + 1)} of ${countText(groups.length)}`,
    name: group.name,
    counts:
      `${plural(group.accountCodes.length, 'account', 'accounts')} · ${countText(lines)} sample ${lines === 1 ? 'entry' : 'entries'}` +
      (cutoff > 0 ? ` · ${countText(cutoff)} cut-off` : ''),
    state: groupStateLabels[status],
    action: groupOpenLabels[status],
  };
}

export interface GroupStrip {
  heading: string;
  state: string;
  progress: string;
  previous: string | null;
  next: string;
}

/** The strip inside a group: where it stands and the buttons that move on. */
export function groupStrip(groups: readonly ExpensePaperGroup[], index: number): GroupStrip {
  const group = groups[index]!;
  const status = paperStatus(group.paper);
  const done = completeCount(groups);
  const before = groups[index - 1];
  const after = groups[index + 1];
  return {
    heading: `Group ${countText(index + 1)} of ${countText(groups.length)}: ${group.name}`,
    state: groupStateLabels[status],
    progress: `${countText(done)} of ${countText(groups.length)} ${groups.length === 1 ? 'group' : 'groups'} complete`,
    previous: before ? `Previous group: ${before.name}` : null,
    next: after
      ? status === 'complete'
        ? `Continue to next group: ${after.name}`
        : `Next group: ${after.name}`
      : 'Back to overview and conclusion',
  };
}

export type GroupChange = { ok: true; paper: Paper } | { ok: false; message: string };

/**
 * The parent paper after a change made inside a group: that group's paper
 * replaced and the parent's credits and debits the groups' joined in group
 * order. Refused when the group's paper is no longer the one the change
 * started from.
 */
export function withGroupPaper(parent: Paper, groupId: string, startedFrom: Paper, changed: Paper): GroupChange {
  const groups = parent.expenseGroups ?? [];
  const current = groups.find((g) => g.groupId === groupId);
  if (!current || current.paper !== startedFrom) return { ok: false, message: groupChangedText };
  const next = groups.map((g) => (g.groupId === groupId ? { ...g, paper: changed } : g));
  return {
    ok: true,
    paper: {
      ...parent,
      expenseGroups: next,
      credits: next.flatMap((g) => g.paper.credits),
      debits: next.flatMap((g) => g.paper.debits),
    },
  };
}
