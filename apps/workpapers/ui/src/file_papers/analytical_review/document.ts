// The analytical review paper: its document, the accounts placed on
// financial statement sections, the section roll-up, the printed totals, the
// optional grouping by account type, the order the balances table lists its
// lines in, and taking a (replacement) trial balance into the paper. Pure
// functions over the paper; amounts are exact cents, a blank is unknown.

import { amountCents, centsText, isStoredAmount } from '../../paper/amounts';
import { accountLabel, foldCode, nameChanged, shortCode } from '../shared/accounts';
import type { FilePaperAccount, FilePaperOpening } from '../shared/filePaperApi';
import { defaultThresholds, movement, type Thresholds } from '../shared/movement';

export const analyticalReviewSchema = 'ledvik.analyticalReview.v1';
export const analyticalReviewKind = 'analytical-review';
export const unsectionedId = 'unsectioned';
export const unsectionedName = 'Not yet in a section';

export type Phase = 'planning' | 'final';

/** An account of the paper: the trial balance's account, placed on a section. */
export interface ReviewAccount extends Omit<FilePaperAccount, 'sectionId' | 'sectionName'> {
  sectionId: string;
  sectionName: string;
}

export interface SectionControl {
  sectionId: string;
  current: string | null;
  prior: string | null;
}

export interface LineNote {
  explanation: string;
  evidenceRef: string;
}

export type ProcedureStatus = 'unset' | 'done' | 'not-applicable';

export interface ProcedureAnswer {
  id: string;
  status: ProcedureStatus;
  reason: string;
  evidenceRef: string;
}

export type Consistency = 'unset' | 'consistent' | 'not-consistent';

export interface PhaseWork {
  thresholds: Thresholds;
  notes: Record<string, LineNote>;
  procedures: ProcedureAnswer[];
  planningRisks: string;
  afsConsistent: Consistency;
  consistencyBasis: string;
}

export interface AnalyticalReviewPaper {
  schema: typeof analyticalReviewSchema;
  kind: typeof analyticalReviewKind;
  client: string;
  yearEnd: string;
  reference: string;
  accounts: ReviewAccount[];
  sectionControls: SectionControl[];
  planning: PhaseWork;
  final: PhaseWork;
  preparerName: string;
  preparerSignedAt: string | null;
  reviewerName: string;
  reviewerSignedAt: string | null;
  blockers: string[];
}

export interface Procedure {
  id: string;
  phase: Phase;
  isa: string;
  text: string;
}

export const procedures: readonly Procedure[] = [
  {
    id: 'planning-compare',
    phase: 'planning',
    isa: 'ISA 315 (Revised 2019).14(b)',
    text: 'Compare the current trial balance with the prior trial balance, by account and by financial statement section.',
  },
  {
    id: 'planning-population',
    phase: 'planning',
    isa: 'ISA 500.9',
    text: 'Record how the trial balance was read, and whether the population used for this review is complete and accurate.',
  },
  {
    id: 'planning-thresholds',
    phase: 'planning',
    isa: 'ISA 320.11',
    text: 'Set the two investigation thresholds: a percentage of performance materiality, and a percentage movement from last year. Both apply.',
  },
  {
    id: 'planning-investigate',
    phase: 'planning',
    isa: 'ISA 230.8',
    text: 'For every account and section over both thresholds, write the explanation and the evidence reference.',
  },
  {
    id: 'planning-risks',
    phase: 'planning',
    isa: 'ISA 315 (Revised 2019).14(b)',
    text: 'Record the risks of material misstatement this review raises for the audit plan. If it raises none, say so and give the reason.',
  },
  {
    id: 'final-overall',
    phase: 'final',
    isa: 'ISA 520.6',
    text: 'Near the end of the audit, perform analytical procedures that assist the overall conclusion on the financial statements.',
  },
  {
    id: 'final-investigate',
    phase: 'final',
    isa: 'ISA 520.7',
    text: 'Investigate fluctuations that are inconsistent with the understanding of the entity, or that are over both thresholds. Record the explanation and the evidence.',
  },
  {
    id: 'final-conclusion',
    phase: 'final',
    isa: 'ISA 520.6',
    text: "Conclude whether the financial statements are consistent with the auditor's understanding of the entity, and record the basis for that conclusion.",
  },
  {
    id: 'final-revisit',
    phase: 'final',
    isa: 'ISA 520.A18',
    text: 'If this review identifies a risk that was not recognised, record that the risk assessment and the further procedures are to be revisited.',
  },
];

export const phaseProcedures = (phase: Phase): Procedure[] => procedures.filter((p) => p.phase === phase);

function newPhaseWork(phase: Phase): PhaseWork {
  return {
    thresholds: { ...defaultThresholds },
    notes: {},
    procedures: phaseProcedures(phase).map((p) => ({ id: p.id, status: 'unset', reason: '', evidenceRef: '' })),
    planningRisks: '',
    afsConsistent: 'unset',
    consistencyBasis: '',
  };
}

/** A new paper for the opening's client, year end and preparer. */
export function newAnalyticalReview(opening: Pick<FilePaperOpening, 'clientName' | 'yearEnd' | 'preparerName'>): AnalyticalReviewPaper {
  return {
    schema: analyticalReviewSchema,
    kind: analyticalReviewKind,
    client: opening.clientName,
    yearEnd: opening.yearEnd,
    reference: '520',
    accounts: [],
    sectionControls: [],
    planning: newPhaseWork('planning'),
    final: newPhaseWork('final'),
    preparerName: opening.preparerName,
    preparerSignedAt: null,
    reviewerName: '',
    reviewerSignedAt: null,
    blockers: [],
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const textOr = (value: unknown, fallback: string): string => (typeof value === 'string' ? value : fallback);
const figureOf = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function storedPhaseWork(value: unknown, phase: Phase): PhaseWork {
  const fresh = newPhaseWork(phase);
  if (!isRecord(value)) return fresh;
  const thresholds = isRecord(value.thresholds) ? value.thresholds : {};
  const notes: Record<string, LineNote> = {};
  if (isRecord(value.notes)) {
    for (const [id, note] of Object.entries(value.notes)) {
      if (isRecord(note)) notes[id] = { explanation: textOr(note.explanation, ''), evidenceRef: textOr(note.evidenceRef, '') };
    }
  }
  const answers = Array.isArray(value.procedures) ? value.procedures.filter(isRecord) : [];
  const statuses: readonly string[] = ['unset', 'done', 'not-applicable'];
  const consistency: readonly string[] = ['unset', 'consistent', 'not-consistent'];
  return {
    thresholds: {
      percentOfPerformance: typeof thresholds.percentOfPerformance === 'number' ? thresholds.percentOfPerformance : fresh.thresholds.percentOfPerformance,
      percentMovement: typeof thresholds.percentMovement === 'number' ? thresholds.percentMovement : fresh.thresholds.percentMovement,
    },
    notes,
    procedures: fresh.procedures.map((blank) => {
      const found = answers.find((a) => a.id === blank.id);
      if (!found) return blank;
      const status = typeof found.status === 'string' && statuses.includes(found.status) ? (found.status as ProcedureStatus) : 'unset';
      return { id: blank.id, status, reason: textOr(found.reason, ''), evidenceRef: textOr(found.evidenceRef, '') };
    }),
    planningRisks: textOr(value.planningRisks, ''),
    afsConsistent: typeof value.afsConsistent === 'string' && consistency.includes(value.afsConsistent) ? (value.afsConsistent as Consistency) : 'unset',
    consistencyBasis: textOr(value.consistencyBasis, ''),
  };
}

/**
 * A saved paper as the window works on it: every field the window reads is
 * present with its type, a missing or malformed one taking the new paper's
 * value, so that an odd file never stops the window. An account without a
 * text id is given one by its place; a figure that is not text is blank.
 */
export function storedAnalyticalReview(
  stored: unknown,
  opening: Pick<FilePaperOpening, 'clientName' | 'yearEnd' | 'preparerName'>,
): AnalyticalReviewPaper {
  const fresh = newAnalyticalReview(opening);
  if (!isRecord(stored)) return fresh;
  const accounts: ReviewAccount[] = (Array.isArray(stored.accounts) ? stored.accounts : []).filter(isRecord).map((a, index) => {
    const sectionId = textOr(a.sectionId, '').trim() === '' ? unsectionedId : textOr(a.sectionId, unsectionedId);
    const account: ReviewAccount = {
      id: textOr(a.id, `saved:${index + 1}`),
      code: textOr(a.code, ''),
      name: textOr(a.name, ''),
      sectionId,
      sectionName: sectionId === unsectionedId ? unsectionedName : textOr(a.sectionName, sectionId),
      current: figureOf(a.current),
      prior: figureOf(a.prior),
    };
    if (typeof a.accountType === 'string') account.accountType = a.accountType;
    return account;
  });
  const controls: SectionControl[] = (Array.isArray(stored.sectionControls) ? stored.sectionControls : [])
    .filter(isRecord)
    .filter((c) => typeof c.sectionId === 'string')
    .map((c) => ({ sectionId: c.sectionId as string, current: figureOf(c.current), prior: figureOf(c.prior) }));
  const dateOr = (value: unknown): string | null => (typeof value === 'string' && value.trim() !== '' ? value : null);
  return {
    ...fresh,
    client: textOr(stored.client, fresh.client),
    yearEnd: textOr(stored.yearEnd, fresh.yearEnd),
    reference: textOr(stored.reference, fresh.reference),
    accounts,
    sectionControls: controls,
    planning: storedPhaseWork(stored.planning, 'planning'),
    final: storedPhaseWork(stored.final, 'final'),
    preparerName: textOr(stored.preparerName, fresh.preparerName),
    preparerSignedAt: dateOr(stored.preparerSignedAt),
    reviewerName: textOr(stored.reviewerName, ''),
    reviewerSignedAt: dateOr(stored.reviewerSignedAt),
    blockers: Array.isArray(stored.blockers) ? stored.blockers.filter((b): b is string => typeof b === 'string') : [],
  };
}

/** The paper with one review's work changed; the other review and the accounts stay as they are. */
export function withPhaseWork(paper: AnalyticalReviewPaper, phase: Phase, change: Partial<PhaseWork>): AnalyticalReviewPaper {
  return { ...paper, [phase]: { ...paper[phase], ...change } };
}

// ---- Amounts ------------------------------------------------------------------------

/** A present figure that is a plain amount of at most two decimals. */
export function isAmount(text: string | null): text is string {
  if (text === null) return false;
  const trimmed = text.trim();
  return trimmed !== '' && isStoredAmount(trimmed);
}

/** A figure present but not an amount in cents. */
export const notAnAmount = (text: string | null): boolean => text !== null && text.trim() !== '' && !isAmount(text);

const centsOf = (text: string | null): bigint | null => (isAmount(text) ? amountCents(text.trim()) : null);

/** The sum of the figures as an amount text; null when any is null or not an amount. */
export function sumFigures(figures: readonly (string | null)[]): string | null {
  let total = 0n;
  for (const figure of figures) {
    const cents = centsOf(figure);
    if (cents === null) return null;
    total += cents;
  }
  return centsText(total);
}

/** a minus b as an amount text; null when either is null or not an amount. */
export function differenceOf(a: string | null, b: string | null): string | null {
  const left = centsOf(a);
  const right = centsOf(b);
  return left === null || right === null ? null : centsText(left - right);
}

// ---- Sections -----------------------------------------------------------------------

export interface Section {
  id: string;
  name: string;
  accountIds: string[];
  current: string | null;
  prior: string | null;
}

/** The accounts grouped by section in the order each section first appears, named after its first account. */
export function sectionsOf(accounts: readonly ReviewAccount[]): Section[] {
  const byId = new Map<string, { section: Section; currents: (string | null)[]; priors: (string | null)[] }>();
  for (const account of accounts) {
    let entry = byId.get(account.sectionId);
    if (!entry) {
      entry = { section: { id: account.sectionId, name: account.sectionName, accountIds: [], current: null, prior: null }, currents: [], priors: [] };
      byId.set(account.sectionId, entry);
    }
    entry.section.accountIds.push(account.id);
    entry.currents.push(account.current);
    entry.priors.push(account.prior);
  }
  return [...byId.values()].map(({ section, currents, priors }) => ({ ...section, current: sumFigures(currents), prior: sumFigures(priors) }));
}

/** The section id a name gives: lower case, runs of other characters as "-", trimmed of "-"; "section" when nothing is left. */
export function sectionIdOf(name: string): string {
  const id = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return id === '' ? 'section' : id;
}

/**
 * The accounts with one placed on the section typed for it: blank makes it
 * unsectioned; a name another account's section already has (without case)
 * joins that section; an account alone in its section renames it; otherwise
 * a new section. A new id that another section already uses (a different
 * name of the same letters) takes the first free "-2", "-3", ... so that two
 * names never share one section.
 */
export function placeAccount(accounts: readonly ReviewAccount[], accountId: string, typed: string): ReviewAccount[] {
  const index = accounts.findIndex((a) => a.id === accountId);
  if (index < 0) return [...accounts];
  const account = accounts[index]!;
  const name = typed.trim();
  let sectionId: string;
  let sectionName: string;
  const sameName = accounts.find(
    (a) => a.id !== accountId && a.sectionId !== unsectionedId && a.sectionName.trim().toLowerCase() === name.toLowerCase(),
  );
  if (name === '') {
    sectionId = unsectionedId;
    sectionName = unsectionedName;
  } else if (sameName) {
    sectionId = sameName.sectionId;
    sectionName = sameName.sectionName;
  } else if (account.sectionId !== unsectionedId && !accounts.some((a) => a.id !== accountId && a.sectionId === account.sectionId)) {
    sectionId = account.sectionId;
    sectionName = name;
  } else {
    const taken = new Set(accounts.filter((a) => a.id !== accountId).map((a) => a.sectionId));
    taken.add(unsectionedId);
    const base = sectionIdOf(name);
    sectionId = base;
    for (let n = 2; taken.has(sectionId); n += 1) sectionId = `${base}-${n}`;
    sectionName = name;
  }
  const placed = accounts.map((a, i) => (i === index ? { ...a, sectionId, sectionName } : a));
  // A section is named after its first account: a rename reaches every account of it.
  return placed.map((a) => (a.sectionId === sectionId && a.sectionName !== sectionName ? { ...a, sectionName } : a));
}

/** The printed total as typed: trimmed, commas and white space removed, brackets as a minus, a leading R dropped; blank is null. */
export function printedTotal(typed: string): string | null {
  let text = typed.trim().replace(/[,\s]/g, '');
  if (text === '') return null;
  text = text.replace(/^[Rr]/, '');
  const bracketed = /^\((.*)\)$/.exec(text);
  if (bracketed) text = `-${bracketed[1]!.replace(/^[Rr]/, '')}`;
  return text;
}

/** The printed totals with one section's figures set; an entry without either figure is dropped. */
export function withPrintedTotal(
  controls: readonly SectionControl[],
  sectionId: string,
  side: 'current' | 'prior',
  typed: string,
): SectionControl[] {
  const found = controls.find((c) => c.sectionId === sectionId) ?? { sectionId, current: null, prior: null };
  const next = { ...found, [side]: printedTotal(typed) };
  const rest = controls.filter((c) => c.sectionId !== sectionId);
  if (next.current === null && next.prior === null) return rest;
  return controls.some((c) => c.sectionId === sectionId)
    ? controls.map((c) => (c.sectionId === sectionId ? next : c))
    : [...controls, next];
}

/** The printed totals of the sections still in use. */
export function controlsInUse(controls: readonly SectionControl[], accounts: readonly ReviewAccount[]): SectionControl[] {
  const used = new Set(accounts.map((a) => a.sectionId));
  return controls.filter((c) => used.has(c.sectionId));
}

export const fixedSectionNames = [
  'Property, plant and equipment',
  'Intangible assets',
  'Investments',
  'Inventories',
  'Trade and other receivables',
  'Cash and cash equivalents',
  'Share capital',
  'Retained earnings',
  'Other reserves',
  'Borrowings',
  'Trade and other payables',
  'Provisions',
  'Deferred tax',
  'Current tax payable',
  'Revenue',
  'Cost of sales',
  'Other income',
  'Operating expenses',
  'Finance costs',
  'Investment income',
  'Taxation',
] as const;

/** The section names offered while typing: those in use, then the usual lines, each name once (without case). */
export function sectionSuggestions(accounts: readonly ReviewAccount[]): string[] {
  const seen = new Set<string>();
  const names: string[] = [];
  const offer = (name: string) => {
    const key = name.toLowerCase();
    if (seen.has(key)) return;
    seen.add(key);
    names.push(name);
  };
  for (const section of sectionsOf(accounts)) if (section.id !== unsectionedId) offer(section.name);
  fixedSectionNames.forEach(offer);
  return names;
}

// ---- Account types --------------------------------------------------------------

export type TypeGroup = 'assets' | 'liabilities' | 'equity' | 'income' | 'expenses';
export const typeGroupOrder: readonly TypeGroup[] = ['assets', 'liabilities', 'equity', 'income', 'expenses'];
export const typeGroupLabels: Record<TypeGroup | 'untyped', string> = {
  assets: 'Assets',
  liabilities: 'Liabilities',
  equity: 'Equity',
  income: 'Income',
  expenses: 'Expenses',
  untyped: 'Type not stated',
};

const typeWords: readonly [TypeGroup, readonly string[]][] = [
  ['expenses', ['expense', 'cost of', 'cogs', 'depreciation', 'amortisation', 'amortization', 'overhead']],
  ['income', ['revenue', 'income', 'sales', 'turnover']],
  ['equity', ['equity', 'share capital', 'reserve', 'retained', 'drawings']],
  ['liabilities', ['liabilit', 'payable', 'creditor', 'credit card', 'loan', 'borrowing', 'overdraft', 'provision']],
  ['assets', ['asset', 'bank', 'cash', 'receivable', 'debtor', 'inventor', 'stock', 'prepay', 'investment', 'property', 'equipment']],
];

/** The group an account type names (expenses tested first), or null. */
export function typeGroupOf(accountType: string | undefined): TypeGroup | null {
  const type = (accountType ?? '').trim().toLowerCase();
  if (type === '') return null;
  for (const [group, words] of typeWords) if (words.some((word) => type.includes(word))) return group;
  return null;
}

/** Grouping by type is offered when at least one account's type falls in a group. */
export const groupingOffered = (accounts: readonly ReviewAccount[]): boolean => accounts.some((a) => typeGroupOf(a.accountType) !== null);

/** The group most of the section's account types name, ties to the earlier group; "untyped" when none names one. */
export function sectionGroup(sectionAccounts: readonly ReviewAccount[]): TypeGroup | 'untyped' {
  const counts = new Map<TypeGroup, number>();
  for (const account of sectionAccounts) {
    const group = typeGroupOf(account.accountType);
    if (group !== null) counts.set(group, (counts.get(group) ?? 0) + 1);
  }
  let best: TypeGroup | 'untyped' = 'untyped';
  let most = 0;
  for (const group of typeGroupOrder) {
    const n = counts.get(group) ?? 0;
    if (n > most) {
      best = group;
      most = n;
    }
  }
  return best;
}

// ---- The balances table's order ---------------------------------------------------

/** A row of the balances table: a group heading, a section line or an account line. */
export type TableRow =
  | { kind: 'group'; group: TypeGroup | 'untyped'; label: string; current: string | null; prior: string | null; movement: string | null }
  | { kind: 'section'; sectionId: string }
  | { kind: 'account'; accountId: string };

const unsectionedRank = (account: ReviewAccount): number => {
  const group = typeGroupOf(account.accountType);
  return group === 'income' ? 0 : group === 'expenses' ? 1 : 2;
};

function unsectionedRows(accounts: readonly ReviewAccount[], sections: readonly Section[]): TableRow[] {
  const rows: TableRow[] = [];
  if (sections.some((s) => s.id === unsectionedId)) rows.push({ kind: 'section', sectionId: unsectionedId });
  const loose = accounts
    .filter((a) => a.sectionId === unsectionedId)
    .map((a, index) => ({ a, index, rank: unsectionedRank(a) }))
    .sort((x, y) => x.rank - y.rank || x.index - y.index);
  for (const { a } of loose) rows.push({ kind: 'account', accountId: a.id });
  return rows;
}

/** Each section line followed by its accounts, then the unsectioned line and its accounts, income first, expenses next. */
export function ungroupedRows(accounts: readonly ReviewAccount[]): TableRow[] {
  const sections = sectionsOf(accounts);
  const rows: TableRow[] = [];
  for (const section of sections) {
    if (section.id === unsectionedId) continue;
    rows.push({ kind: 'section', sectionId: section.id });
    for (const id of section.accountIds) rows.push({ kind: 'account', accountId: id });
  }
  return [...rows, ...unsectionedRows(accounts, sections)];
}

/** The group rows with their sections and accounts, then the unsectioned line and its accounts. */
export function groupedRows(accounts: readonly ReviewAccount[]): TableRow[] {
  const sections = sectionsOf(accounts);
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const grouped = new Map<TypeGroup | 'untyped', Section[]>();
  for (const section of sections) {
    if (section.id === unsectionedId) continue;
    const group = sectionGroup(section.accountIds.map((id) => byId.get(id)!));
    grouped.set(group, [...(grouped.get(group) ?? []), section]);
  }
  const rows: TableRow[] = [];
  for (const group of [...typeGroupOrder, 'untyped' as const]) {
    const members = grouped.get(group);
    if (!members) continue;
    const current = sumFigures(members.map((s) => s.current));
    const prior = sumFigures(members.map((s) => s.prior));
    rows.push({ kind: 'group', group, label: typeGroupLabels[group], current, prior, movement: movement(current, prior) });
    for (const section of members) {
      rows.push({ kind: 'section', sectionId: section.id });
      for (const id of section.accountIds) rows.push({ kind: 'account', accountId: id });
    }
  }
  return [...rows, ...unsectionedRows(accounts, sections)];
}

// ---- Taking a trial balance ----------------------------------------------------------

export interface Taken {
  accounts: ReviewAccount[];
  warnings: string[];
}

export const missingFromReplacement = (label: string): string =>
  `${label} is not on the replacement trial balance. Its section and answers were kept. The amounts were left as saved.`;
export const nameChangedWarning = (code: string, oldName: string, newName: string): string =>
  `${code} is still the same account, but the name changed from ${oldName} to ${newName}.`;

/**
 * The imported accounts taken into the paper: all of them into a paper
 * without accounts; otherwise each saved account takes the first unused
 * imported account of the same folded code (keeping its id, section and
 * notes) or stays as saved with a warning, and the imports left over are
 * added at the end, unsectioned. Linear: the imports are indexed by fold once.
 */
export function takeTrialBalance(saved: readonly ReviewAccount[], imported: readonly FilePaperAccount[]): Taken {
  if (saved.length === 0) return { accounts: imported.map((a) => ({ ...a })), warnings: [] };
  const byFold = new Map<string, number[]>();
  imported.forEach((account, index) => {
    const fold = foldCode(account.code);
    if (fold === '') return;
    const queue = byFold.get(fold);
    if (queue) queue.push(index);
    else byFold.set(fold, [index]);
  });
  const next = new Map<string, number>();
  const used = new Uint8Array(imported.length);
  const warnings: string[] = [];
  const accounts: ReviewAccount[] = saved.map((account) => {
    const fold = foldCode(account.code);
    const queue = fold === '' ? undefined : byFold.get(fold);
    const at = next.get(fold) ?? 0;
    if (!queue || at >= queue.length) {
      warnings.push(missingFromReplacement(accountLabel(account.code, account.name)));
      return account;
    }
    next.set(fold, at + 1);
    const match = imported[queue[at]!]!;
    used[queue[at]!] = 1;
    if (nameChanged(account.name, match.name)) warnings.push(nameChangedWarning(shortCode(match.code), account.name.trim(), match.name.trim()));
    const taken: ReviewAccount = {
      ...account,
      code: match.code.trim() === '' ? account.code : match.code,
      name: match.name.trim() === '' ? account.name : match.name,
      current: match.current,
      prior: match.prior,
    };
    const type = (match.accountType ?? '').trim() !== '' ? match.accountType : account.accountType;
    if (type === undefined) delete taken.accountType;
    else taken.accountType = type;
    return taken;
  });
  const ids = new Set(accounts.map((a) => a.id));
  imported.forEach((account, index) => {
    if (used[index]) return;
    let id = account.id;
    for (let n = 2; ids.has(id); n += 1) id = `${account.id}:${n}`;
    ids.add(id);
    accounts.push({ ...account, id, sectionId: unsectionedId, sectionName: unsectionedName });
  });
  return { accounts, warnings };
}
