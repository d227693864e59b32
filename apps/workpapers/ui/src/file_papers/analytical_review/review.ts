// The two reviews of the analytical review paper: the review lines of a
// phase (each section, then each account), which lines need attention, the
// review points of each phase and of sign-off, and the open items each step
// of the window carries.

import { accountLabel, shortCode } from '../shared/accounts';
import { investigate, movement, percentText, thresholdsValid } from '../shared/movement';
import { blockersOf, mergeGroups, procedurePoint, type ReviewGroup } from '../shared/reviewPoints';
import {
  differenceOf,
  notAnAmount,
  phaseProcedures,
  sectionsOf,
  unsectionedId,
  type AnalyticalReviewPaper,
  type LineNote,
  type Phase,
} from './document';

export interface ReviewLine {
  id: string;
  kind: 'section' | 'account';
  code: string;
  name: string;
  sectionName: string;
  current: string | null;
  prior: string | null;
  movement: string | null;
  percentText: string | null;
  incomplete: boolean;
  investigate: boolean;
  /** Sections with a printed total only. */
  controlDifference: string | null;
}

export const sectionLineId = (sectionId: string): string => `section:${sectionId}`;

const nonZero = (text: string | null): boolean => text !== null && !/^-?0$/.test(text);

/** The control difference of a section against its printed total: current's when it differs, else prior's, else whichever is present. */
export function controlDifference(
  current: string | null,
  prior: string | null,
  printed: { current: string | null; prior: string | null } | undefined,
): string | null {
  if (!printed) return null;
  const c = differenceOf(current, printed.current);
  const p = differenceOf(prior, printed.prior);
  if (c !== null && nonZero(c)) return c;
  if (p !== null && nonZero(p)) return p;
  return c ?? p;
}

/** The review lines of a phase: sections first, then the accounts in paper order. */
export function reviewLines(paper: AnalyticalReviewPaper, phase: Phase, performanceMateriality: string): ReviewLine[] {
  const thresholds = paper[phase].thresholds;
  const line = (
    base: Pick<ReviewLine, 'id' | 'kind' | 'code' | 'name' | 'sectionName' | 'current' | 'prior' | 'controlDifference'>,
  ): ReviewLine => ({
    ...base,
    movement: movement(base.current, base.prior),
    percentText: percentText(base.current, base.prior),
    incomplete: base.current === null || base.prior === null,
    investigate: investigate(base.current, base.prior, performanceMateriality, thresholds),
  });
  const controls = new Map(paper.sectionControls.map((c) => [c.sectionId, c]));
  const sections = sectionsOf(paper.accounts).map((s) =>
    line({
      id: sectionLineId(s.id),
      kind: 'section',
      code: s.id,
      name: s.name,
      sectionName: s.name,
      current: s.current,
      prior: s.prior,
      controlDifference: controlDifference(s.current, s.prior, controls.get(s.id)),
    }),
  );
  const accounts = paper.accounts.map((a) =>
    line({
      id: a.id,
      kind: 'account',
      code: a.code,
      name: a.name,
      sectionName: a.sectionName,
      current: a.current,
      prior: a.prior,
      controlDifference: null,
    }),
  );
  return [...sections, ...accounts];
}

/** Incomplete, investigated, or off its printed total. */
export const needsAttention = (line: ReviewLine): boolean => line.incomplete || line.investigate || nonZero(line.controlDifference);

/** The note lacks an explanation or an evidence reference. */
export const noteLacking = (note: LineNote | undefined): boolean =>
  (note?.explanation ?? '').trim() === '' || (note?.evidenceRef ?? '').trim() === '';

export const lineLabel = (line: Pick<ReviewLine, 'kind' | 'code' | 'name'>): string =>
  line.kind === 'section' ? `Section ${line.name}` : accountLabel(line.code, line.name);

export const phaseHeadings: Record<Phase, string> = {
  planning: 'Starting analytical review',
  final: 'Final analytical review',
};

/** The lines of the phase needing attention whose note lacks an explanation or evidence. */
export function unexplainedLines(paper: AnalyticalReviewPaper, phase: Phase, lines: readonly ReviewLine[]): ReviewLine[] {
  return lines.filter((l) => needsAttention(l) && noteLacking(paper[phase].notes[l.id]));
}

/** The phase's own points, without their prefix. */
function phasePoints(paper: AnalyticalReviewPaper, phase: Phase, lines: readonly ReviewLine[]): string[] {
  const work = paper[phase];
  const points: string[] = [];
  if (!thresholdsValid(work.thresholds)) points.push('Set both thresholds to a whole percent from 1 to 100.');
  for (const control of paper.sectionControls) {
    if (notAnAmount(control.current) || notAnAmount(control.prior)) {
      points.push(`Section ${control.sectionId} has a printed total that is not an amount.`);
    }
  }
  for (const l of unexplainedLines(paper, phase, lines)) points.push(`${lineLabel(l)} needs an explanation and an evidence reference.`);
  for (const procedure of phaseProcedures(phase)) {
    const answer = work.procedures.find((p) => p.id === procedure.id);
    const point = procedurePoint({ isa: procedure.isa, text: procedure.text, ...answer });
    if (point !== null) points.push(point);
  }
  if (phase === 'planning') {
    if (work.planningRisks.trim() === '') points.push('Record the risks this review raises for the audit plan, or record that it raises none.');
  } else {
    if (work.afsConsistent === 'unset') points.push("Record whether the financial statements are consistent with the auditor's understanding.");
    if (work.consistencyBasis.trim() === '') points.push('Record the basis for the overall conclusion.');
  }
  return points;
}

/** The review points of the paper as a whole. */
export function signOffPoints(paper: AnalyticalReviewPaper): string[] {
  const points: string[] = [];
  if (paper.accounts.length === 0) points.push('Import the trial balance before sign-off.');
  if (paper.accounts.some((a) => a.sectionId === unsectionedId)) points.push('Assign every account to a financial statement section.');
  const codes = new Set<string>();
  for (const account of paper.accounts) {
    if (codes.has(account.code)) points.push(`Account ${shortCode(account.code)} is on the trial balance more than once.`);
    codes.add(account.code);
  }
  if (paper.preparerName.trim() === '') points.push("Enter the preparer's name before sign-off.");
  for (const account of paper.accounts) {
    if (notAnAmount(account.current) || notAnAmount(account.prior)) {
      points.push(`${accountLabel(account.code, account.name)} has an amount that is not in cents.`);
    }
  }
  return points;
}

export interface Review {
  lines: Record<Phase, ReviewLine[]>;
  groups: ReviewGroup[];
  blockers: string[];
}

/** Both reviews and the merged review points. */
export function reviewPaper(paper: AnalyticalReviewPaper, performanceMateriality: string): Review {
  const lines = { planning: reviewLines(paper, 'planning', performanceMateriality), final: reviewLines(paper, 'final', performanceMateriality) };
  const prefixed = (phase: Phase) => phasePoints(paper, phase, lines[phase]).map((p) => `${phaseHeadings[phase]}: ${p}`);
  const groups = mergeGroups([
    { id: 'sign-off', heading: 'Sign-off', items: signOffPoints(paper) },
    { id: 'starting', heading: phaseHeadings.planning, items: prefixed('planning') },
    { id: 'final', heading: phaseHeadings.final, items: prefixed('final') },
  ]);
  return { lines, groups, blockers: blockersOf(groups) };
}

export type StepId = 'balances' | 'investigate' | 'explain' | 'procedures' | 'conclusion';

export const steps: readonly { id: StepId; label: string }[] = [
  { id: 'balances', label: 'Balances' },
  { id: 'investigate', label: 'What to investigate' },
  { id: 'explain', label: 'Explanations' },
  { id: 'procedures', label: 'Procedures' },
  { id: 'conclusion', label: 'Conclusion' },
];

/** The open items of each step for the phase; "What to investigate" always shows the tick. */
export function stepCounts(paper: AnalyticalReviewPaper, phase: Phase, lines: readonly ReviewLine[]): Record<StepId, number> {
  const work = paper[phase];
  const openProcedures = phaseProcedures(phase).filter((procedure) => {
    const answer = work.procedures.find((p) => p.id === procedure.id);
    return procedurePoint({ isa: procedure.isa, text: procedure.text, ...answer }) !== null;
  }).length;
  const conclusion =
    (phase === 'planning'
      ? work.planningRisks.trim() === ''
        ? 1
        : 0
      : (work.afsConsistent === 'unset' ? 1 : 0) + (work.consistencyBasis.trim() === '' ? 1 : 0)) +
    (paper.preparerName.trim() === '' ? 1 : 0);
  return {
    balances: paper.accounts.filter((a) => a.sectionId === unsectionedId).length,
    investigate: 0,
    explain: unexplainedLines(paper, phase, lines).length,
    procedures: openProcedures,
    conclusion,
  };
}
