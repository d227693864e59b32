// How a statement paper takes samples from outside: a sample template's lists
// (the import command's answer) and the planner's hand-off (the adoption
// commands' answer), adopted, merged or held back, and the work on the saved
// lines carried to the incoming lines that are, one to one, the same lines.

import { accountKey, amountCents, centsText, evidenceTotals, sumAmountTexts, withSignificance } from './amounts';
import { canonicalText } from './canonicalText';
import { placeByPpePlan, type PpeSamplePlan } from './ppe';
import { groupTemplates, type GroupTemplates } from './expenseTemplates';
import { applyExpenseTemplate, unsupportedTemplateText } from './procedureRules';
import type {
  ExpensePaperGroup,
  ExpenseTemplateChoice,
  Paper,
  PlannerAccountEvidence,
  PlannerRunProvenance,
  SampleTransaction,
  TrialBalanceLine,
  TrialBalanceProvenance,
} from './records';

// ---- Sample template import --------------------------------------------------------

export const groupedImportRefusal =
  'Update grouped debit and credit samples through the Planner so account membership and frozen evidence stay together. Import independent cut-off work on the selected group\u2019s Cut-off page.';
export const pendingAmountEditRefusal = 'Finish or undo the amount edit before importing a sample.';
export const noCutoffRowsRefusal = 'No cut-off rows were found. Choose an independent cut-off selection.';
export const cutoffOutsideGroupRefusal =
  'Every cut-off row must identify an account in this expense group. Review the source; no sample was replaced.';
export const pendingAmountEditRetryRefusal = 'Finish or undo the amount edit before retrying cut-off import.';
export const groupChangedRefusal =
  'This group changed while the action was pending. Review the latest saved work and retry the action.';
export const unreadableSampleMessage = 'That sample could not be read.';

export type TemplateLists = Pick<Paper, 'credits' | 'debits' | 'cutoff'>;

/** Where the import may start: the refusal, or null when the dialog may open. */
export function templateImportRefusal(
  paper: Pick<Paper, 'expenseGroups'>,
  page: { selectedGroupId: string | null; onCutoffPage: boolean },
  amountEditPending: boolean,
): string | null {
  if ((paper.expenseGroups?.length ?? 0) > 0 && !(page.selectedGroupId !== null && page.onCutoffPage)) {
    return groupedImportRefusal;
  }
  return amountEditPending ? pendingAmountEditRefusal : null;
}

/**
 * An ordinary import: each list the template filled replaces the paper's; an
 * empty list leaves the paper's. The planner provenance of a replaced side goes.
 */
export function applyTemplateImport(paper: Paper, lists: TemplateLists): Paper {
  const credits = lists.credits.length > 0;
  const debits = lists.debits.length > 0;
  const next: Paper = {
    ...paper,
    credits: credits ? lists.credits : paper.credits,
    debits: debits ? lists.debits : paper.debits,
    cutoff: lists.cutoff.length > 0 ? lists.cutoff : paper.cutoff,
  };
  if (paper.sampleProvenance !== undefined && (credits || debits)) {
    next.sampleProvenance = paper.sampleProvenance.filter(
      (p) => !(credits && p.side === 'credits') && !(debits && p.side === 'debits'),
    );
  }
  return next;
}

/**
 * A group's cut-off import: the group's paper takes the cut-off list and the
 * parent's credits and debits are rebuilt from every group in order. The
 * group's paper as it was when the import started is `groupAtStart`.
 */
export function applyGroupCutoffImport(
  paper: Paper,
  groupId: string,
  groupAtStart: Paper,
  lists: TemplateLists,
  amountEditPending: boolean,
): { paper: Paper } | { refusal: string } {
  const groups = paper.expenseGroups ?? [];
  const index = groups.findIndex((g) => g.groupId === groupId);
  if (index < 0 || canonicalText(groups[index]!.paper, 'codeUnits') !== canonicalText(groupAtStart, 'codeUnits')) {
    return { refusal: groupChangedRefusal };
  }
  const group = groups[index]!;
  if (lists.cutoff.length === 0) return { refusal: noCutoffRowsRefusal };
  const codes = new Set(group.accountCodes.map(accountKey));
  if (lists.cutoff.some((l) => !codes.has(accountKey(l.account)))) return { refusal: cutoffOutsideGroupRefusal };
  if (amountEditPending) return { refusal: pendingAmountEditRetryRefusal };
  const nextGroups = groups.map((g, i) => (i === index ? { ...g, paper: { ...g.paper, cutoff: lists.cutoff } } : g));
  return {
    paper: {
      ...paper,
      expenseGroups: nextGroups,
      credits: nextGroups.flatMap((g) => g.paper.credits),
      debits: nextGroups.flatMap((g) => g.paper.debits),
    },
  };
}

// ---- The planner's hand-off ---------------------------------------------------------

export interface HandoffGroup {
  groupId: string;
  name: string;
  accountCodes: string[];
  procedureTemplate?: ExpenseTemplateChoice | null;
  handoff: SampleHandoff;
}

export interface SampleHandoff {
  expenseGroups?: HandoffGroup[];
  legacyAlignmentPopulation?: Record<string, unknown>;
  credits: SampleTransaction[];
  debits: SampleTransaction[];
  trialBalance?: TrialBalanceLine[];
  trialBalanceProvenance?: TrialBalanceProvenance;
  trialBalanceUnavailableReason?: string;
  accountEvidence?: PlannerAccountEvidence[] | null;
  plannerReconciliation?: unknown[];
  sampleProvenance?: PlannerRunProvenance[];
  ppe?: PpeSamplePlan | null;
}

export type { GroupTemplates } from './expenseTemplates';

export const differentLegacyNotice =
  'The incoming sample has different original ledger evidence. Review the waiting sample before replacing it; your saved work has been kept.';
export const differentReadingNotice =
  'The incoming trial balance has a different reading identity. Review the waiting sample before replacing it; your saved work has been kept.';
export const differentFrozenReconNotice =
  'The saved trial balance differs from the frozen Planner reconciliation. Review the waiting sample before replacing imported figures; your work has been kept.';
export const keptManualFiguresNotice =
  'The new sample was adopted. Manually entered trial-balance figures or population totals were kept; review them against the frozen Planner evidence.';

const hexTail = /-([0-9a-fA-F]{64})$/;

/** The population item a line was drawn from: its trimmed `populationItemId`, else the 64 hexadecimal digits ending its `id`. */
export function populationIdentity(line: Pick<SampleTransaction, 'id' | 'populationItemId'>): string | null {
  const item = line.populationItemId?.trim() ?? '';
  if (item !== '') return item;
  return hexTail.exec(line.id)?.[1] ?? null;
}

/** The readings of a provenance as "{readingId}|{snapshotId}|{snapshotFingerprint}", sorted. */
function readingKeys(provenance: TrialBalanceProvenance): string[] {
  return provenance.readings
    .map((r) => `${r.readingReference.readingId}|${r.context.snapshotId}|${r.context.snapshotFingerprint}`)
    .sort();
}

/** Two trial-balance provenances rest on the same evidence: the same readings of the same snapshots. A missing one matches only a missing one. */
export function isSameEvidence(a: TrialBalanceProvenance | undefined, b: TrialBalanceProvenance | undefined): boolean {
  if (a === undefined || b === undefined) return a === b;
  const x = readingKeys(a);
  const y = readingKeys(b);
  return x.length === y.length && x.every((k, i) => k === y[i]);
}

const sameJson = (a: unknown, b: unknown): boolean =>
  (a === undefined) === (b === undefined) && (a === undefined || canonicalText(a, 'codeUnits') === canonicalText(b, 'codeUnits'));

/** Two lines are the same line: one id or population item, one account, source occurrence, cents, reference, date and description. */
export function isSameLine(a: SampleTransaction, b: SampleTransaction): boolean {
  const item = populationIdentity(a);
  if (a.id !== b.id && (item === null || item !== populationIdentity(b))) return false;
  const cents = amountCents(a.amount);
  return (
    accountKey(a.account) === accountKey(b.account) &&
    sameJson(a.sourceLegacyOccurrence, b.sourceLegacyOccurrence) &&
    cents !== null &&
    cents === amountCents(b.amount) &&
    a.reference === b.reference &&
    a.date === b.date &&
    a.description === b.description
  );
}

/** Lines by id and by population item, so a line meets only the lines that could be it. */
export class LineIndex {
  private readonly byKey = new Map<string, number[]>();
  constructor(readonly lines: readonly SampleTransaction[]) {
    lines.forEach((line, i) => {
      for (const key of LineIndex.keys(line)) {
        const at = this.byKey.get(key);
        if (at === undefined) this.byKey.set(key, [i]);
        else at.push(i);
      }
    });
  }
  static keys(line: SampleTransaction): string[] {
    const item = populationIdentity(line);
    return item === null ? [`id:${line.id}`] : [`id:${line.id}`, `item:${item}`];
  }
  /** The positions of the lines that are the same line as `line`, each once. */
  matches(line: SampleTransaction): number[] {
    const seen = new Set<number>();
    for (const key of LineIndex.keys(line)) for (const i of this.byKey.get(key) ?? []) seen.add(i);
    return [...seen].filter((i) => isSameLine(line, this.lines[i]!)).sort((x, y) => x - y);
  }
}

/**
 * The incoming lines with the work of the saved line each matches one to one
 * (`ticks`, `noteRef`, `difference`); any other incoming line starts untested.
 */
export function carryMatchedWork(
  incoming: readonly SampleTransaction[],
  saved: readonly SampleTransaction[],
): SampleTransaction[] {
  const savedIndex = new LineIndex(saved);
  const incomingIndex = new LineIndex(incoming);
  return incoming.map((line) => {
    const found = savedIndex.matches(line);
    const untested = { ...line, ticks: [], noteRef: '', difference: '0' };
    if (found.length !== 1) return untested;
    const match = saved[found[0]!]!;
    if (incomingIndex.matches(match).length !== 1) return untested;
    return { ...line, ticks: [...match.ticks], noteRef: match.noteRef, difference: match.difference };
  });
}

/** The paper with the trial-balance lines taken, when it has none yet. */
export function adoptTrialBalanceLines(
  paper: Paper,
  lines: readonly TrialBalanceLine[] | undefined,
  provenance: TrialBalanceProvenance | undefined,
): Paper {
  if (lines === undefined || lines.length === 0 || paper.trialBalance.length > 0) return paper;
  const next: Paper = { ...paper, trialBalance: [...lines], reconSource: 'planner', reconReviewRequired: false };
  if (provenance !== undefined) next.trialBalanceProvenance = provenance;
  delete next.trialBalanceUnavailableReason;
  if (amountCents(paper.recon.leadSheetTotal) === 0n) {
    const total = sumAmountTexts(lines.map((l) => l.current));
    if (total !== null) next.recon = { ...paper.recon, leadSheetTotal: total };
  }
  return next;
}

function held(paper: Paper, notice: string): Paper {
  return { ...paper, plannerReplacementPending: true, plannerUpdateNotice: notice };
}

const populationKeys = ['materialDebits', 'materialCredits', 'nonMaterialDebits', 'nonMaterialCredits'] as const;

/** The four population amounts of the evidence as texts; null when one does not read. */
function evidenceRecon(evidence: readonly PlannerAccountEvidence[]): Record<(typeof populationKeys)[number], string> | null {
  const totals = evidenceTotals(evidence);
  if (populationKeys.some((k) => totals[k] === null)) return null;
  return {
    materialDebits: centsText(totals.materialDebits!),
    materialCredits: centsText(totals.materialCredits!),
    nonMaterialDebits: centsText(totals.nonMaterialDebits!),
    nonMaterialCredits: centsText(totals.nonMaterialCredits!),
  };
}

const populationsZero = (recon: Paper['recon']): boolean => populationKeys.every((k) => amountCents(recon[k]) === 0n);

/**
 * The hand-off merged into the paper: held back with a notice where its
 * legacy evidence or trial-balance reading differs from the saved one,
 * otherwise the missing planner members taken and significance recomputed.
 */
export function mergeHandoff(
  paper: Paper,
  handoff: SampleHandoff,
  performanceMateriality: string,
  templates: GroupTemplates = groupTemplates,
): Paper {
  let next = paper;
  if ((handoff.expenseGroups?.length ?? 0) > 0 && (paper.expenseGroups?.length ?? 0) === 0) {
    next = { ...next, expenseGroups: handoff.expenseGroups!.map((g) => adoptedGroup(paper, undefined, g, performanceMateriality, templates)) };
  }
  if (
    next.legacyAlignmentPopulation !== undefined &&
    handoff.legacyAlignmentPopulation !== undefined &&
    !sameJson(next.legacyAlignmentPopulation, handoff.legacyAlignmentPopulation)
  ) {
    return held(paper, differentLegacyNotice);
  }
  const incomingLines = handoff.trialBalance ?? [];
  if (
    next.reconSource === 'planner' &&
    next.trialBalance.length > 0 &&
    incomingLines.length > 0 &&
    (next.trialBalanceProvenance !== undefined || handoff.trialBalanceProvenance !== undefined) &&
    !isSameEvidence(next.trialBalanceProvenance, handoff.trialBalanceProvenance)
  ) {
    return held(paper, differentReadingNotice);
  }
  const before = next;
  next = adoptTrialBalanceLines(next, handoff.trialBalance, handoff.trialBalanceProvenance);
  if (next.legacyAlignmentPopulation === undefined && handoff.legacyAlignmentPopulation !== undefined) {
    next = { ...next, legacyAlignmentPopulation: handoff.legacyAlignmentPopulation };
  }
  if (next.trialBalance.length === 0 && handoff.trialBalanceUnavailableReason !== undefined) {
    next = { ...next, trialBalanceUnavailableReason: handoff.trialBalanceUnavailableReason };
  }
  const incomingEvidence = handoff.accountEvidence ?? [];
  const takesEvidence = (next.accountEvidence?.length ?? 0) === 0 && incomingEvidence.length > 0;
  if (takesEvidence && before.reconSource === 'planner' && before.trialBalance.length > 0) {
    const incoming = new Map(incomingLines.map((l) => [accountKey(l.accountCode), l]));
    const agrees =
      incoming.size === next.trialBalance.length &&
      next.trialBalance.every((l) => {
        const other = incoming.get(accountKey(l.accountCode));
        return other !== undefined && amountCents(other.current) !== null && amountCents(other.current) === amountCents(l.current);
      });
    if (!agrees) return held(paper, differentFrozenReconNotice);
    next = {
      ...next,
      trialBalance: next.trialBalance.map((l) =>
        l.prior.trim() === '' || amountCents(l.prior) === 0n ? { ...l, prior: incoming.get(accountKey(l.accountCode))!.prior } : l,
      ),
    };
  }
  if (next !== paper) next = withSignificance(next, performanceMateriality);
  if ((next.sampleProvenance?.length ?? 0) === 0 && handoff.sampleProvenance !== undefined) {
    next = { ...next, sampleProvenance: handoff.sampleProvenance };
  }
  if (takesEvidence) {
    next = { ...next, accountEvidence: incomingEvidence, plannerReconciliation: handoff.plannerReconciliation ?? [] };
    const noLedger = next.ledgerMoved.length === 0 && next.ledgerSource === '';
    if (noLedger || next.ledgerSource === 'cleaned-gl') {
      next = {
        ...next,
        ledgerSource: 'planner',
        ledgerMoved: incomingEvidence.flatMap((e) =>
          e.ledgerMovement === null ? [] : [{ accountCode: e.accountCode, ledgerMoved: e.ledgerMovement }],
        ),
      };
    }
    const totals = evidenceRecon(incomingEvidence);
    if (next.reconSource !== 'manual' && populationsZero(next.recon) && totals !== null) {
      next = { ...next, recon: { ...next.recon, ...totals } };
    }
  }
  return next;
}

// ---- Expense groups -----------------------------------------------------------------

const sameChoice = (a: ExpenseTemplateChoice | null | undefined, b: ExpenseTemplateChoice | null | undefined): boolean =>
  (a ?? null) === null ? (b ?? null) === null : b != null && a!.templateId === b.templateId && a!.templateVersion === b.templateVersion;

const supports = (templates: GroupTemplates, choice: ExpenseTemplateChoice): boolean =>
  templates.templates.some((t) => t.id === choice.templateId && (t.version ?? 1) === choice.templateVersion);

/**
 * Why the hand-off cannot be adopted with these templates: a group names a
 * procedure template that is not supported. Null when every named one is.
 */
export function handoffTemplateRefusal(handoff: SampleHandoff, templates: GroupTemplates = groupTemplates): string | null {
  for (const g of handoff.expenseGroups ?? []) {
    if (g.procedureTemplate != null && !supports(templates, g.procedureTemplate)) return unsupportedTemplateText;
    const inner = handoffTemplateRefusal(g.handoff, templates);
    if (inner !== null) return inner;
  }
  return null;
}

/**
 * A group as the hand-off leaves it: its saved paper kept when it holds the
 * same sample, else its sample replaced (in a new group paper when the group
 * is new); the named template applied when the choice changed or the paper
 * has no expense programme yet. A choice the templates do not hold is for the
 * caller to refuse first (`handoffTemplateRefusal`).
 */
function adoptedGroup(
  parent: Paper,
  previous: ExpensePaperGroup | undefined,
  incoming: HandoffGroup,
  performanceMateriality: string,
  templates: GroupTemplates,
): ExpensePaperGroup {
  const base = previous?.paper ?? newGroupPaper(parent);
  let paper = previous !== undefined && isSameSample(base, incoming.handoff)
    ? base
    : replaceSample(base, incoming.handoff, performanceMateriality, templates);
  const named = incoming.procedureTemplate ?? undefined;
  if (named !== undefined && (!sameChoice(named, previous?.procedureTemplate) || paper.expenseProgram === undefined)) {
    const applied = applyExpenseTemplate(paper, named.templateId, templates.templates, templates.programme);
    if (applied.ok) paper = applied.paper;
  }
  const { procedureTemplate: previousChoice, ...rest } = previous ?? ({} as Partial<ExpensePaperGroup>);
  const choice = named ?? previousChoice;
  const group: ExpensePaperGroup = { ...rest, groupId: incoming.groupId, name: incoming.name, accountCodes: incoming.accountCodes, paper };
  return choice === undefined ? group : { procedureTemplate: { ...choice }, ...group };
}

/** A new group's paper: the parent's reference, thresholds and basis, its ordinary procedures reset, everything else empty. */
export function newGroupPaper(parent: Paper): Paper {
  const paper: Paper = {
    reference: parent.reference,
    title: 'Operating Expenses',
    procedures: parent.procedures
      .filter((p) => !p.custom && !p.id.startsWith('expense-template-'))
      .map(({ confirmedEvidence: _dropped, ...p }) => ({ ...p, applicable: true, ticked: false, response: '', naReason: '' })),
    trialBalance: [],
    reconReviewRequired: false,
    reconSource: '',
    ledgerMoved: [],
    ledgerSource: '',
    plannerUpdateNotice: '',
    plannerReplacementPending: false,
    recon: {
      materialDebits: '0', materialCredits: '0', nonMaterialDebits: '0', nonMaterialCredits: '0',
      leadSheetTotal: '0', difference: '0', items: [], agrees: false,
    },
    credits: [],
    debits: [],
    cutoff: [],
    notes: [],
    system: { whoResponsible: '', whatTheySell: '', recognition: '', controls: '' },
    conclusion: '',
    sampledThroughPlanner: false,
    movementPercent: parent.movementPercent,
    movementOfPmPercent: parent.movementOfPmPercent,
    applyIsa240Revised: parent.applyIsa240Revised,
    revision: 0,
  };
  if (parent.procedureBasis !== undefined) paper.procedureBasis = { ...parent.procedureBasis, history: [] };
  return paper;
}

function sampleKey(lines: readonly SampleTransaction[]): string[] {
  return lines
    .map((l) => canonicalText([l.id, l.account, l.amount, l.reference, l.sourceLegacyOccurrence ?? null], 'codeUnits'))
    .sort();
}

/** The saved paper already holds the hand-off's sample. */
export function isSameSample(paper: Paper, handoff: SampleHandoff): boolean {
  const groups = paper.expenseGroups ?? [];
  const incoming = handoff.expenseGroups ?? [];
  if (groups.length > 0 || incoming.length > 0) {
    if (groups.length !== incoming.length) return false;
    return incoming.every((g) => {
      const saved = groups.find((s) => s.groupId === g.groupId);
      return (
        saved !== undefined &&
        (g.procedureTemplate == null || sameChoice(saved.procedureTemplate, g.procedureTemplate)) &&
        saved.name === g.name &&
        canonicalText(saved.accountCodes, 'codeUnits') === canonicalText(g.accountCodes, 'codeUnits') &&
        isSameSample(saved.paper, g.handoff)
      );
    });
  }
  if (!sameJson(paper.legacyAlignmentPopulation, handoff.legacyAlignmentPopulation)) return false;
  for (const side of paper.sampleProvenance ?? []) {
    const other = handoff.sampleProvenance?.find((p) => p.side === side.side);
    if (other === undefined) continue;
    if (side.runId !== undefined && other.runId !== undefined && side.runId !== other.runId) return false;
    if (
      side.finalisedSnapshotFingerprint !== undefined &&
      other.finalisedSnapshotFingerprint !== undefined &&
      side.finalisedSnapshotFingerprint !== other.finalisedSnapshotFingerprint
    ) {
      return false;
    }
  }
  return (
    canonicalText(sampleKey(paper.credits), 'codeUnits') === canonicalText(sampleKey(handoff.credits), 'codeUnits') &&
    canonicalText(sampleKey(paper.debits), 'codeUnits') === canonicalText(sampleKey(handoff.debits), 'codeUnits')
  );
}

/**
 * The saved sample replaced by the hand-off: the work on lines that match one
 * to one kept, a hand-read trial balance and population overrides kept for
 * review, everything the planner handed over before dropped and merged anew.
 */
export function replaceSample(
  paper: Paper,
  handoff: SampleHandoff,
  performanceMateriality: string,
  templates: GroupTemplates = groupTemplates,
): Paper {
  const previousGroups = paper.expenseGroups ?? [];
  const groups = (handoff.expenseGroups ?? []).map((g) =>
    adoptedGroup(paper, previousGroups.find((s) => s.groupId === g.groupId), g, performanceMateriality, templates),
  );
  const keepTrialBalance = paper.trialBalance.length > 0 && paper.reconSource !== 'planner';
  const r = paper.recon;
  const saved = (paper.accountEvidence?.length ?? 0) > 0 ? evidenceRecon(paper.accountEvidence!) : null;
  const keepOverrides =
    !populationsZero(r) && (saved === null || populationKeys.some((k) => amountCents(r[k]) !== amountCents(saved[k])));
  const ppeLines = paper.ppe?.depreciationLines ?? [];
  let next: Paper = {
    ...paper,
    credits: carryMatchedWork(handoff.credits, [...paper.credits, ...ppeLines]),
    debits: carryMatchedWork(handoff.debits, [...paper.debits, ...ppeLines]),
    sampledThroughPlanner: true,
    plannerReplacementPending: false,
    plannerUpdateNotice: '',
  };
  // Only the PPE paper places lines by a plan. The saved depreciation lines
  // belong to the replaced sample: without a plan none stay behind.
  if (next.ppe !== undefined) {
    next = handoff.ppe ? placeByPpePlan(next, handoff.ppe) : { ...next, ppe: { ...next.ppe, depreciationLines: [] } };
  }
  if (groups.length > 0 || previousGroups.length > 0) {
    const kept = new Set(groups.map((g) => g.groupId));
    const retired = previousGroups.filter((g) => !kept.has(g.groupId));
    next.expenseGroups = groups;
    if (retired.length > 0) {
      next.retiredExpenseGroups = [...(paper.retiredExpenseGroups ?? []), ...retired];
    }
  }
  if (handoff.legacyAlignmentPopulation !== undefined) next.legacyAlignmentPopulation = handoff.legacyAlignmentPopulation;
  else delete next.legacyAlignmentPopulation;
  delete next.accountEvidence;
  delete next.plannerReconciliation;
  delete next.sampleProvenance;
  if (!keepTrialBalance) {
    next.trialBalance = [];
    delete next.trialBalanceProvenance;
    delete next.trialBalanceUnavailableReason;
  }
  if (paper.ledgerSource === 'planner' || paper.ledgerSource === 'cleaned-gl') {
    next.ledgerMoved = [];
    next.ledgerSource = '';
  }
  if (!keepOverrides) {
    next.recon = {
      ...r,
      materialDebits: '0',
      materialCredits: '0',
      nonMaterialDebits: '0',
      nonMaterialCredits: '0',
      leadSheetTotal: keepTrialBalance ? r.leadSheetTotal : '0',
    };
  }
  next = mergeHandoff(next, { ...handoff, expenseGroups: undefined }, performanceMateriality, templates);
  if (!keepTrialBalance) {
    const comments = new Map(paper.trialBalance.map((l) => [accountKey(l.accountCode), l.comment]));
    next = { ...next, trialBalance: next.trialBalance.map((l) => ({ ...l, comment: comments.get(accountKey(l.accountCode)) ?? l.comment })) };
  }
  if (keepTrialBalance || keepOverrides) next = { ...next, plannerUpdateNotice: keptManualFiguresNotice };
  return next;
}
