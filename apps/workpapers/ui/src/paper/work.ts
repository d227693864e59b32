// The work on a paper: which procedures are answered, a page's progress,
// whether the paper is complete, the notes that hang on sample lines, what
// the samples add up to, the testing status, the extrapolation of identified
// differences, the tick mark each per-transaction procedure is drawn with,
// and the expense groups' share of the reconciliation. The screens and the
// Excel export use these alike; amounts are exact cents.

import type { StatementKindName } from '../routing/paperRoute';
import type { StatementKindTexts } from './kinds';
import { amountCents, comparisonTotals, displayCents, isValidDifference, accountKey, type ComparisonRow, type ComparisonTotals } from './amounts';
import type { TickMarkName } from './tickMarks';
import { tickMarkNames } from './tickMarks';
import { donationsProcedureId } from './procedureRules';
import type { AuditNote, ExpensePaperGroup, Paper, PaperProcedure, ProcedureArea, SampleTransaction } from './records';

// ---- Procedures -------------------------------------------------------------------

export const isBlank = (text: string): boolean => text.trim() === '';

/** The donations procedure stands aside unless the deduction is claimed. */
export function isConditional(procedure: Pick<PaperProcedure, 'id'>, paper: Pick<Paper, 'expenseProgram'>): boolean {
  return procedure.id === donationsProcedureId && paper.expenseProgram?.section18a !== 'yes';
}

export const isJustifiedNotApplicable = (p: PaperProcedure): boolean => !p.applicable && !isBlank(p.naReason);

/** The procedures a page shows: applicable, or justified as not applicable. */
export function shownProcedures(paper: Pick<Paper, 'procedures'>, destination: ProcedureArea): PaperProcedure[] {
  return paper.procedures.filter((p) => p.destination === destination && (p.applicable || isJustifiedNotApplicable(p)));
}

/** The sample lines of a page: credits, debits or cut-off; none for other pages. */
export function pageLines(paper: Pick<Paper, 'credits' | 'debits' | 'cutoff'>, destination: ProcedureArea): readonly SampleTransaction[] {
  switch (destination) {
    case 'credits':
      return paper.credits;
    case 'debits':
      return paper.debits;
    case 'cutOff':
      return paper.cutoff;
    default:
      return [];
  }
}

export function isAnswered(procedure: PaperProcedure, paper: Pick<Paper, 'credits' | 'debits' | 'cutoff'>): boolean {
  if (!procedure.applicable) return !isBlank(procedure.naReason);
  if (procedure.ticked || !isBlank(procedure.response)) return true;
  return procedure.answerMode === 'perTransaction' && pageLines(paper, procedure.destination).some((l) => l.ticks.includes(procedure.id));
}

export interface PageProgress {
  shown: number;
  concluded: number;
}

export function pageProgress(paper: Pick<Paper, 'procedures'>, destination: ProcedureArea): PageProgress {
  const shown = shownProcedures(paper, destination);
  const concluded = shown.filter((p) =>
    isJustifiedNotApplicable(p) || (p.applicable && (p.answerMode === 'checkbox' ? p.ticked : !isBlank(p.response))),
  ).length;
  return { shown: shown.length, concluded };
}

/** Applicable procedures (the conditional donations one not counted) that have no answer. */
export function unansweredProcedures(paper: Paper): PaperProcedure[] {
  return paper.procedures.filter((p) => p.applicable && !isConditional(p, paper) && !isAnswered(p, paper));
}

/** "Draft. These procedures have no answer yet: …", or null when every procedure is answered. */
export function draftWarning(paper: Paper): string | null {
  const open = unansweredProcedures(paper);
  return open.length === 0 ? null : `Draft. These procedures have no answer yet: ${open.map((p) => p.number).join(', ')}.`;
}

export function concludesEarly(paper: Paper): boolean {
  return !isBlank(paper.conclusion) && unansweredProcedures(paper).length > 0;
}

export function isPaperComplete(paper: Paper): boolean {
  if (isBlank(paper.conclusion) || paper.plannerReplacementPending) return false;
  const program = paper.expenseProgram;
  if (program?.appliedTemplates.includes('donations') && (program.section18a === 'unknown' || isBlank(program.section18aReason))) return false;
  return paper.procedures.every((p) => {
    if (isConditional(p, paper)) return true;
    if (p.applicable && p.answerMode === 'paperLevel') return !isBlank(p.response);
    if (!p.applicable || p.answerMode !== 'perTransaction') return isAnswered(p, paper);
    const lines = pageLines(paper, p.destination);
    return lines.length > 0 ? lines.every((l) => l.ticks.includes(p.id)) : isAnswered(p, paper);
  });
}

export type PaperStatus = 'complete' | 'in_progress' | 'not_started';

export function paperStatus(paper: Paper): PaperStatus {
  if (isPaperComplete(paper)) return 'complete';
  const worked = (l: SampleTransaction) => l.ticks.length > 0 || !isBlank(l.noteRef) || (!isBlank(l.difference) && l.difference.trim() !== '0');
  const system = paper.system;
  const started =
    [...paper.credits, ...paper.debits, ...paper.cutoff].some(worked) ||
    paper.procedures.some((p) => p.applicable && !isConditional(p, paper) && (p.ticked || !isBlank(p.response))) ||
    paper.notes.length > 0 ||
    [system.whoResponsible, system.whatTheySell, system.recognition, system.controls].some((t) => !isBlank(t)) ||
    !isBlank(paper.conclusion);
  return started ? 'in_progress' : 'not_started';
}

// ---- Tested on another working paper ----------------------------------------------

export const testedElsewhereText = (reference: string): string => `Tested on working paper ${reference.trim()}.`;

/** The procedure marked as tested on the working paper named; unchanged when the reference is blank or it is not applicable. */
export function markTestedElsewhere(procedure: PaperProcedure, reference: string): PaperProcedure {
  if (isBlank(reference) || !procedure.applicable) return procedure;
  if (procedure.answerMode === 'checkbox') return { ...procedure, ticked: true };
  return { ...procedure, response: testedElsewhereText(reference), ticked: true };
}

// ---- Notes ------------------------------------------------------------------------

/** The number of the next note: one above the highest "N<digits>", skipping numbers whose label or id is taken. */
export function nextNoteNumber(notes: readonly AuditNote[]): number {
  let highest = 0;
  for (const note of notes) {
    const m = /^N(\d+)$/.exec(note.label);
    if (m) highest = Math.max(highest, Number(m[1]));
  }
  const labels = new Set(notes.map((n) => n.label));
  const ids = new Set(notes.map((n) => n.id));
  let n = highest + 1;
  while (labels.has(`N${n}`) || ids.has(`note-${n}`)) n += 1;
  return n;
}

export type Schedule = 'credits' | 'debits' | 'cutoff';

const scheduleNames: Record<Schedule, string> = { credits: 'Credits', debits: 'Debits', cutoff: 'Cut-off' };
const schedules: readonly Schedule[] = ['credits', 'debits', 'cutoff'];

function withLine(paper: Paper, schedule: Schedule, lineId: string, change: (l: SampleTransaction) => SampleTransaction): Paper {
  return { ...paper, [schedule]: paper[schedule].map((l) => (l.id === lineId ? change(l) : l)) };
}

/** A new note from a sample line (with the body of the note the line pointed to, if any), the line pointing at it. */
export function addNoteFromLine(paper: Paper, schedule: Schedule, lineId: string): Paper {
  const line = paper[schedule].find((l) => l.id === lineId);
  if (!line) return paper;
  const n = nextNoteNumber(paper.notes);
  const earlier = isBlank(line.noteRef) ? undefined : paper.notes.find((note) => note.label === line.noteRef);
  const note: AuditNote = { id: `note-${n}`, label: `N${n}`, body: earlier?.body ?? '' };
  return withLine({ ...paper, notes: [...paper.notes, note] }, schedule, lineId, (l) => ({ ...l, noteRef: note.label }));
}

/** The line pointed at an existing note; null when no note has that label. */
export function linkLineToNote(paper: Paper, schedule: Schedule, lineId: string, label: string): Paper | null {
  if (!paper.notes.some((n) => n.label === label)) return null;
  return withLine(paper, schedule, lineId, (l) => ({ ...l, noteRef: label }));
}

export function unlinkLine(paper: Paper, schedule: Schedule, lineId: string): Paper {
  return withLine(paper, schedule, lineId, (l) => ({ ...l, noteRef: '' }));
}

export function editNoteBody(paper: Paper, label: string, body: string): Paper {
  return { ...paper, notes: paper.notes.map((n) => (n.label === label ? { ...n, body } : n)) };
}

const referenceOf = (l: SampleTransaction): string => (l.reference === '' ? l.id : l.reference);

/** "Credits: INV-1, INV-2; Cut-off: C9", or "Not linked to a transaction". */
export function noteLinks(paper: Pick<Paper, Schedule>, label: string): string {
  const parts = schedules
    .map((s) => ({ s, refs: paper[s].filter((l) => l.noteRef === label).map(referenceOf) }))
    .filter((p) => p.refs.length > 0)
    .map((p) => `${scheduleNames[p.s]}: ${p.refs.join(', ')}`);
  return parts.length === 0 ? 'Not linked to a transaction' : parts.join('; ');
}

/** The grid's notes: each with the hint of its linked lines; "No notes on this paper yet." when there are none. */
export function notesListing(paper: Paper): { label: string; body: string; hint: string }[] | string {
  if (paper.notes.length === 0) return 'No notes on this paper yet.';
  return paper.notes.map((n) => ({ label: n.label, body: n.body, hint: `Used on: ${noteLinks(paper, n.label)}` }));
}

// ---- Sample totals ----------------------------------------------------------------

/** The papers the sample totals and testing status run over: the paper, or, on an expense paper, every group's paper instead. */
export function workedPapers(paper: Paper, expensePaper: boolean): Paper[] {
  if (!expensePaper) return [paper];
  const out: Paper[] = [];
  const walk = (groups: readonly ExpensePaperGroup[] | undefined): void => {
    for (const group of groups ?? []) {
      out.push(group.paper);
      walk(group.paper.expenseGroups);
    }
  };
  walk(paper.expenseGroups);
  return out;
}

export interface SideTotal {
  side: Schedule;
  label: 'Debits' | 'Credits' | 'Cut-off';
  lines: number;
  /** The sum of the lines' amounts; null when one does not read. */
  selected: bigint | null;
  /** The sum of the lines' differences; null when one is not valid. */
  difference: bigint | null;
  basis: string;
}

const sideOrder: readonly { side: Schedule; label: SideTotal['label'] }[] = [
  { side: 'debits', label: 'Debits' },
  { side: 'credits', label: 'Credits' },
  { side: 'cutoff', label: 'Cut-off' },
];

function sumLines(lines: readonly SampleTransaction[], pick: (l: SampleTransaction) => string): bigint | null {
  let total = 0n;
  for (const l of lines) {
    const cents = amountCents(pick(l).trim());
    if (cents === null) return null;
    total += cents;
  }
  return total;
}

function differenceTotal(lines: readonly SampleTransaction[]): bigint | null {
  return lines.every((l) => isValidDifference(l.difference)) ? sumLines(lines, (l) => l.difference) : null;
}

function entirePopulation(papers: readonly Paper[], side: 'debits' | 'credits'): boolean {
  return papers
    .filter((p) => p[side].length > 0)
    .every((p) => {
      const records = (p.sampleProvenance ?? []).filter((r) => r.side.toLowerCase() === side);
      return records.length > 0 && records.every((r) => r.method === 'entire_population');
    });
}

export function sampleTotals(paper: Paper, expensePaper: boolean): SideTotal[] {
  const papers = workedPapers(paper, expensePaper);
  return sideOrder.map(({ side, label }) => {
    const lines = papers.flatMap((p) => p[side]);
    const difference = differenceTotal(lines);
    let basis: string;
    if (!lines.every((l) => isValidDifference(l.difference))) basis = 'Correct the saved differences before reporting a total.';
    else if (lines.length === 0) basis = `No ${label.toLowerCase()} entries imported.`;
    else if (side === 'cutoff') basis = 'Cut-off work: actual identified differences only; no sampling method or projection inferred.';
    else if (entirePopulation(papers, side)) basis = 'Entire population selected: actual identified differences only; no projection.';
    else basis = 'Actual identified differences only. Projection not calculated: the selection-specific population and projection basis require review.';
    return { side, label, lines: lines.length, selected: sumLines(lines, (l) => l.amount), difference, basis };
  });
}

/** An expense paper's line for a side: its identified difference on the selected entries, or the request to correct them. */
export function identifiedDifferenceText(total: SideTotal): string {
  if (total.difference === null || total.selected === null) return `${total.label}: correct the saved differences. ${total.basis}`;
  return `${total.label}: identified difference ${displayCents(total.difference)} on selected entries of ${displayCents(total.selected)}. ${total.basis}`;
}

// ---- Testing status ---------------------------------------------------------------

export interface OpenItem {
  reference: string;
  side: 'credit' | 'debit' | 'cut-off';
  missing: string[];
  neverWorked: boolean;
  noteRef: string;
}

export interface TestingStatus {
  items: number;
  differences: number;
  openItems: OpenItem[];
  /** Numbers of the cut-off procedures not tested because no cut-off sample is on the paper. */
  cutoffNotTested: string[];
  differencesText: string;
  openText: string;
  openList: string[];
  cutoffText: string | null;
  conclusionWarning: string | null;
}

const statusSides: readonly { schedule: Schedule; destination: ProcedureArea; name: OpenItem['side'] }[] = [
  { schedule: 'credits', destination: 'credits', name: 'credit' },
  { schedule: 'debits', destination: 'debits', name: 'debit' },
  { schedule: 'cutoff', destination: 'cutOff', name: 'cut-off' },
];

export function testingStatus(paper: Paper, kind: StatementKindName): TestingStatus {
  const expensePaper = kind === 'operatingExpenses';
  let items = 0;
  let differences = 0;
  const openItems: OpenItem[] = [];
  const cutoffNotTested: string[] = [];
  for (const p of workedPapers(paper, expensePaper)) {
    for (const { schedule, destination, name } of statusSides) {
      const procedures = p.procedures.filter(
        (x) => x.applicable && x.answerMode === 'perTransaction' && x.destination === destination && !(expensePaper && isConditional(x, p)),
      );
      const lines = p[schedule];
      if (schedule === 'cutoff' && lines.length === 0) {
        for (const x of procedures) if (!cutoffNotTested.includes(x.number)) cutoffNotTested.push(x.number);
      }
      for (const l of lines) {
        items += 1;
        if (!isBlank(l.difference) && amountCents(l.difference.trim()) !== 0n) differences += 1;
        const missing = procedures.filter((x) => !l.ticks.includes(x.id)).map((x) => x.number);
        if (missing.length > 0) openItems.push({ reference: referenceOf(l), side: name, missing, neverWorked: l.ticks.length === 0, noteRef: l.noteRef });
      }
    }
  }
  const differencesText = `Differences recorded as an amount: ${differences === 0 ? 'none' : `${differences} sampled item${differences === 1 ? '' : 's'}`}.`;
  let openText: string;
  if (openItems.length > 0) {
    const never = openItems.filter((o) => o.neverWorked).length;
    openText =
      `${openItems.length} of ${items} sampled items ${openItems.length === 1 ? 'has' : 'have'} procedures not ticked` +
      (never > 0 ? ` (${never} never worked)` : '') +
      '. Testing is not complete. A difference of 0 means no amount was entered; it does not mean these items are free of error, and they are not part of any extrapolation figure.';
  } else {
    openText = 'Every applicable procedure is ticked on every sampled item. This reports workflow only; it is not a conclusion on the evidence.';
  }
  const openList = openItems.map(
    (o) => `${o.reference} (${o.side}${o.neverWorked ? ', never worked' : ''}): ${o.missing.join(', ')}${isBlank(o.noteRef) ? '' : ` · see note ${o.noteRef}`}`,
  );
  const cutoffText =
    cutoffNotTested.length === 0
      ? null
      : `Cut-off has not been tested on this paper: no cut-off sample is on it (procedure ${cutoffNotTested.join(', ')}). Cut-off is a separate assertion about a class of transactions (ISA 315 (Revised 2019), A190(a)(iv)). The Sample Planner does not yet draw a pre- and post-year-end selection, so import one on the Cut-off tab before concluding on cut-off.`;
  const conclusionWarning =
    openItems.length === 0
      ? null
      : `Testing is not complete: ${openItems.length} sampled ${openItems.length === 1 ? 'item has' : 'items have'} procedures not ticked. The conclusion should say so rather than read as a clean result.`;
  return { items, differences, openItems, cutoffNotTested, differencesText, openText, openList, cutoffText, conclusionWarning };
}

// ---- Extrapolation ----------------------------------------------------------------

/** difference × lead total / sample, in cents, the quotient truncated toward zero; zero for a zero sample. */
export function extrapolate(difference: bigint, leadSheetTotal: bigint, sample: bigint): bigint {
  return sample === 0n ? 0n : (difference * leadSheetTotal) / sample;
}

/** The grid's extrapolation lines for credits and debits (not on operating-expenses papers). */
export function extrapolationTexts(paper: Paper, openItems: boolean): string[] {
  const lead = amountCents(paper.recon.leadSheetTotal.trim());
  return (['credits', 'debits'] as const).map((side) => {
    const label = side === 'credits' ? 'Credits' : 'Debits';
    const lines = paper[side];
    const difference = differenceTotal(lines);
    const sample = sumLines(lines, (l) => l.amount);
    const correct = `${label}: correct the saved differences below before extrapolating.`;
    if (difference === null) return correct;
    if (lines.length === 0) return `No ${side} sample imported.`;
    if (sample === null || lead === null) return correct;
    const extrapolated = extrapolate(difference, lead, sample);
    return (
      `${label}: difference ${displayCents(difference)} on a sample of ${displayCents(sample)} extrapolates to ${displayCents(extrapolated)}.` +
      (openItems ? ' Provisional: items are still open (see Testing status).' : '')
    );
  });
}

export function gridHeading(kind: StatementKindName): string {
  return kind === 'operatingExpenses' ? 'Ticks, notes and identified differences' : 'Ticks, notes and extrapolation';
}

// ---- Tick marks -------------------------------------------------------------------

const fixedOrder = [
  'completeness-delivery-notes', 'completeness-returns', 'credit-source', 'credit-qty', 'credit-price', 'credit-cast',
  'credit-cutoff', 'credit-debtor', 'credit-vat', 'credit-sme-recognition', 'debit-authorised', 'debit-reason',
  'debit-original', 'debit-vat', 'debit-ledger', 'cutoff-window', 'credit-details', 'credit-lease-356',
];

const fixedMarks: ReadonlyMap<string, TickMarkName> = new Map<string, TickMarkName>([
  ...fixedOrder.map((id, i) => [id, tickMarkNames[i]!] as [string, TickMarkName]),
  ['credit-sme2025-recognition', 'tilde'],
  ['credit-ifrs15-recognition', 'tilde'],
  ['debit-agree', 'clip'],
]);

export const plannedPerTransaction: Readonly<Record<StatementKindName, readonly string[]>> = {
  revenue: [
    'completeness-delivery-notes', 'completeness-returns', 'credit-source', 'credit-qty', 'credit-price', 'credit-cast', 'credit-cutoff',
    'credit-debtor', 'credit-vat', 'credit-sme-recognition', 'credit-sme2025-recognition', 'credit-ifrs15-recognition', 'debit-authorised',
    'debit-reason', 'debit-original', 'debit-vat', 'debit-ledger', 'cutoff-window',
  ],
  otherIncome: ['credit-details', 'credit-lease-356', 'cutoff-window'],
  investmentIncome: ['cutoff-window'],
  operatingGains: [
    'disposal-ppe-305', 'disposal-deriv-352', 'disposal-ppe-305-debit', 'disposal-deriv-352-debit', 'fv-ip-312', 'fv-bio-317', 'fv-fl-550',
    'fv-ip-312-debit', 'fv-bio-317-debit', 'fv-fl-550-debit', 'impair-goodwill-321', 'impair-goodwill-321-debit', 'other-support',
    'other-ifrs', 'other-support-debit', 'other-ifrs-debit', 'cutoff-window',
  ],
  financeCost: ['debit-agree', 'cutoff-window'],
  costOfSales: [
    'purchase-amount', 'purchase-arithmetic', 'purchase-receipt', 'purchase-order', 'purchase-price', 'purchase-supplier', 'purchase-payment',
    'purchase-components', 'purchase-posting', 'vat-purchase', 'other-cos-invoice', 'credit-identity', 'credit-qty-price', 'credit-accounting',
    'cutoff-window',
  ],
  operatingExpenses: [
    'support', 'capitalisation', 'credits', 'journals', 'expense-source-support', 'expense-supplier-date-amount', 'expense-document-cast',
    'expense-business-purpose', 'expense-vat', 'expense-credit-support', 'expense-credit-approval', 'expense-cutoff-period',
    'expense-template-donations-nature-v1', 'expense-template-repairs-invoice-v1', 'expense-template-management-agreement-v1',
    'expense-template-management-credits-v1', 'expense-template-insurance-contract-v1', 'expense-template-insurance-period-v1',
    'expense-template-legal-nature-v1', 'expense-template-rental-contract-v1', 'expense-template-rental-credits-v1',
    'expense-template-small-tools-capital-v1', 'expense-template-small-tools-net-vat-v1',
  ],
  ppe: [
    'addition-support', 'addition-register', 'addition-payment', 'addition-definition', 'addition-cost', 'addition-cost-sme',
    'addition-residual-life', 'addition-available', 'addition-vat', 'disposal-support', 'disposal-gain', 'disposal-vat-cgt',
  ],
};

/** The expense templates' own per-transaction procedures, template by template. */
export const templatePerTransaction: readonly (readonly string[])[] = [
  ['expense-template-fines-penalties-1-v1'],
  ['expense-template-entertainment-1-v1', 'expense-template-entertainment-2-v1'],
  ['expense-template-travel-1-v1', 'expense-template-travel-2-v1'],
  ['expense-template-advertising-1-v1'],
  ['expense-template-motor-vehicle-1-v1', 'expense-template-motor-vehicle-2-v1'],
  ['expense-template-subscriptions-1-v1', 'expense-template-subscriptions-2-v1'],
  ['expense-template-staff-welfare-1-v1', 'expense-template-staff-welfare-3-v1'],
  ['expense-template-bank-charges-1-v1'],
  ['expense-template-related-party-1-v1'],
];

function buildKindMap(kind: StatementKindName): ReadonlyMap<string, TickMarkName> {
  const list = plannedPerTransaction[kind];
  const setAside = new Set<TickMarkName>(list.flatMap((id) => (fixedMarks.has(id) ? [fixedMarks.get(id)!] : [])));
  const handed = new Set<TickMarkName>();
  const map = new Map<string, TickMarkName>();
  for (const id of list) {
    const mark = fixedMarks.get(id) ?? tickMarkNames.find((m) => !setAside.has(m) && !handed.has(m)) ?? 'agreed';
    handed.add(mark);
    map.set(id, mark);
  }
  if (kind === 'operatingExpenses') {
    const struck = new Set([...map].filter(([id]) => !id.startsWith('expense-template-')).map(([, mark]) => mark));
    const left = tickMarkNames.filter((m) => !struck.has(m));
    for (const template of templatePerTransaction) template.forEach((id, i) => map.set(id, left[i] ?? 'agreed'));
  }
  return map;
}

const kindMaps = new Map<StatementKindName, ReadonlyMap<string, TickMarkName>>();

/** The kind's tick-mark map, built once per kind. */
export function kindTickMarks(kind: StatementKindName): ReadonlyMap<string, TickMarkName> {
  let map = kindMaps.get(kind);
  if (!map) {
    map = buildKindMap(kind);
    kindMaps.set(kind, map);
  }
  return map;
}

/** The mark each per-transaction procedure of a paper is drawn with, distinct within the paper as far as 28 marks go. */
export function paperTickMarks(paper: Pick<Paper, 'procedures'>, kind: StatementKindName): Map<string, TickMarkName> {
  const kindMap = kindTickMarks(kind);
  const kindMarks = new Set(kindMap.values());
  const ids: string[] = [];
  for (const p of paper.procedures) if (p.answerMode === 'perTransaction' && !ids.includes(p.id)) ids.push(p.id);
  const used = new Set<TickMarkName>();
  const out = new Map<string, TickMarkName>();
  const waiting: string[] = [];
  for (const id of ids) {
    const mark = kindMap.get(id);
    if (mark !== undefined && !used.has(mark)) {
      used.add(mark);
      out.set(id, mark);
    } else {
      waiting.push(id);
    }
  }
  let turn = 0;
  for (const id of waiting) {
    let mark = tickMarkNames.find((m) => !used.has(m) && !kindMarks.has(m)) ?? tickMarkNames.find((m) => !used.has(m));
    if (mark === undefined) {
      mark = tickMarkNames[turn % tickMarkNames.length]!;
      turn += 1;
    }
    used.add(mark);
    out.set(id, mark);
  }
  return out;
}

/** The tick legend: each applicable per-transaction procedure with its mark, number and wording. */
export function tickLegend(paper: Pick<Paper, 'procedures'>, kind: StatementKindName): { mark: TickMarkName; number: string; wording: string }[] {
  const marks = paperTickMarks(paper, kind);
  const seen = new Set<string>();
  return paper.procedures
    .filter((p) => p.applicable && p.answerMode === 'perTransaction' && !seen.has(p.id) && seen.add(p.id))
    .map((p) => ({ mark: marks.get(p.id)!, number: p.number, wording: p.wording }));
}

// ---- Band descriptions --------------------------------------------------------------

const entryTypeLabels: Readonly<Record<string, string>> = {
  material: 'Tested in full, not sampled',
  monetary_unit: 'Monetary unit sampling',
  entire_population: 'Entire population selected',
  random: 'Random selection',
  stratified: 'Stratified selection',
  manual: 'Added by hand',
  targeted: 'Targeted risk selection',
};

export function entryTypeLabel(entryType: string, kind: StatementKindName): string {
  if (entryType === 'material' && kind === 'operatingExpenses') return 'Material entries selected in full; testing recorded separately';
  return Object.prototype.hasOwnProperty.call(entryTypeLabels, entryType) ? entryTypeLabels[entryType]! : entryType.replace(/_/g, ' ');
}

/** The band description of a sample page: material or not, lines of one side (credits when the side starts with "credit"). */
export function bandDescription(paper: Pick<Paper, 'credits' | 'debits' | 'cutoff'>, side: string, material: boolean, kind: StatementKindName): string {
  const all = [...paper.credits, ...paper.debits, ...paper.cutoff];
  if (all.length === 0) return 'No sample imported yet';
  const lines = side.toLowerCase().startsWith('credit') ? paper.credits : paper.debits;
  const labels = [...new Set(lines.filter((l) => l.material === material && !isBlank(l.entryType)).map((l) => entryTypeLabel(l.entryType, kind)))].sort();
  return labels.length === 0 ? 'No entries fell in this band' : labels.join(' · ');
}

// ---- Expense groups in the reconciliation ---------------------------------------------

export interface GroupReconciliation {
  group: ExpensePaperGroup;
  rows: ComparisonRow[];
  totals: ComparisonTotals;
  agrees: boolean;
}

export function expenseGroupSummary(
  groups: readonly ExpensePaperGroup[],
  rows: readonly ComparisonRow[],
  basis: 'movement' | 'opening_plus_movement',
): { groups: GroupReconciliation[]; complete: boolean } {
  const owners = new Map<string, number>();
  const out = groups.map((group) => {
    const keys = new Set(group.accountCodes.map(accountKey));
    const mine = rows.filter((r) => keys.has(r.key));
    for (const r of mine) owners.set(r.key, (owners.get(r.key) ?? 0) + 1);
    const onePerCode = mine.length === group.accountCodes.length && keys.size === group.accountCodes.length;
    return {
      group,
      rows: mine,
      totals: comparisonTotals(mine, basis),
      agrees: onePerCode && mine.every((r) => r.outcome === 'agrees' || r.outcome === 'noPostingsNoMovement'),
    };
  });
  const complete = rows.every((r) => owners.get(r.key) === 1) && out.every((g) => g.rows.length === g.group.accountCodes.length);
  return { groups: out, complete };
}

// ---- The system description ------------------------------------------------------

/** The description for the file: each answer under its question, then each answered system procedure; empty when nothing is written. */
export function systemDescription(paper: Pick<Paper, 'system' | 'procedures'>, kind: Pick<StatementKindTexts, 'system'>): string {
  const entries: string[] = [];
  const answers: [string, string][] = [
    [kind.system.who, paper.system.whoResponsible],
    [kind.system.streams, paper.system.whatTheySell],
    [kind.system.recognition, paper.system.recognition],
    [kind.system.controls, paper.system.controls],
  ];
  for (const [question, answer] of answers) if (!isBlank(answer)) entries.push(`${question}\n${answer}`);
  for (const p of systemProcedures(paper)) {
    if (!isBlank(p.response)) entries.push(`${p.number}. ${p.wording}\n${p.response}`);
  }
  return entries.join('\n\n');
}

/** The applicable procedures done on the system page. */
export function systemProcedures(paper: Pick<Paper, 'procedures'>): PaperProcedure[] {
  return paper.procedures.filter((p) => p.destination === 'system' && p.applicable);
}
