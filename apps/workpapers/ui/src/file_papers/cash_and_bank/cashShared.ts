// What the cash and bank paper takes from the engagement instead of asking
// the clerk to type it, and what it gives back: the published bank
// reconciliation fills a blank statement and the reconciling items, the bank
// activity or the cleaned general ledger becomes the cash-book population,
// the Planner's saved cash sample becomes the receipts and payments, the
// published cut-off items the cut-off sample. Nothing the clerk saved is
// replaced except through the buttons that say so. It also shows the samples
// to the statement papers' testing table and takes the ticks back.

import { moneyText } from '@ledvik/ui-shared/display';
import { centsText } from '../../paper/amounts';
import type { Paper, PaperProcedure, SampleTransaction } from '../../paper/records';
import { accountMatch } from '../shared/accounts';
import type { FilePaperSharedState, SharedSampleItem } from '../shared/filePaperApi';
import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import {
  transactionProcedureSource,
  transactionProcedures,
  type CashPaper,
  type CashReconcilingItem,
  type CashSampleItem,
  type CashSide,
  type CutoffItem,
  type CutoffSide,
  type PopulationLine,
} from './cashPaper';
import { isMaterialItem, moneyCents, overPerformance, reconciledDifference } from './cashReview';

/** A line of the client's cash book. */
export interface CashBookLine {
  id: string;
  accountCode: string;
  kind: CashSide;
  date: string;
  reference: string;
  description: string;
  amount: string;
}

export interface SharedReconItem {
  id: string;
  date: string;
  reference: string;
  description: string;
  amount: string;
  side: string;
  kind: string;
}

export interface SharedBankRecon {
  schema: string;
  sourcePath: string;
  sheetName: string;
  accountCode: string;
  cashbookBalance: string;
  statementBalance: string;
  difference: string | null;
  items: SharedReconItem[];
  cutoff: SharedReconItem[];
}

export interface PlannerItem {
  populationItemId: string;
  date: string;
  reference: string;
  description: string;
  amount: string;
  selectionMethod: string;
  side: string;
  account: string;
}

export interface CashPull {
  recon: SharedBankRecon | null;
  lines: CashBookLine[];
  cutoff: SharedReconItem[];
  plannerItems: PlannerItem[];
  savedSampleIds: string[];
}

type Loose = Record<string, unknown>;
const record = (value: unknown): Loose => (typeof value === 'object' && value !== null ? (value as Loose) : {});
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const blank = (value: string): boolean => value.trim() === '';
const list = (value: unknown): Loose[] => (Array.isArray(value) ? value.map(record) : []);

/** An amount read to whole cents and written back (1500.00 as 1500); a blank or unreadable text stays as typed, trimmed. */
export function normalisedMoney(amount: string): string {
  const value = moneyCents(amount);
  return value === null ? amount.trim() : centsText(value);
}

const reconItem = (value: Loose): SharedReconItem => ({
  id: text(value.id),
  date: text(value.date),
  reference: text(value.reference),
  description: text(value.description),
  amount: text(value.amount),
  side: text(value.side),
  kind: text(value.kind),
});

function reconOf(value: Loose | null): SharedBankRecon | null {
  if (value === null) return null;
  return {
    schema: text(value.schema),
    sourcePath: text(value.sourcePath),
    sheetName: text(value.sheetName),
    accountCode: text(value.accountCode),
    cashbookBalance: text(value.cashbookBalance),
    statementBalance: text(value.statementBalance),
    difference: typeof value.difference === 'string' ? value.difference : null,
    items: list(value.items).map(reconItem),
    cutoff: list(value.cutoff).map(reconItem),
  };
}

/** The bank activity as cash-book lines: a debit is a receipt, a credit a payment ("{id}:credit" when the line has both). */
export function activityLines(activity: Loose | null): CashBookLine[] {
  const lines: CashBookLine[] = [];
  for (const line of list(activity?.lines)) {
    const base = {
      accountCode: text(line.accountCode),
      date: text(line.date),
      reference: text(line.reference),
      description: text(line.description),
    };
    const debit = text(line.debit);
    const credit = text(line.credit);
    if (!blank(debit)) lines.push({ ...base, id: text(line.id), kind: 'receipt', amount: debit });
    if (!blank(credit)) lines.push({ ...base, id: blank(debit) ? text(line.id) : `${text(line.id)}:credit`, kind: 'payment', amount: credit });
  }
  return lines;
}

export function pullFromShared(state: FilePaperSharedState): CashPull {
  const recon = reconOf(state.bankRecon === null ? null : record(state.bankRecon));
  const plannerItems: PlannerItem[] = [];
  for (const item of state.sampleItems ?? []) {
    const id = (blank(item.populationItemId ?? '') ? (item.id ?? '') : item.populationItemId).trim();
    if (id === '') continue;
    plannerItems.push(plannerItem(item, id));
  }
  return {
    recon,
    lines: activityLines(state.bankActivity === null ? null : record(state.bankActivity)),
    cutoff: (recon?.cutoff ?? []).filter((item) => item.side === 'before' || item.side === 'after'),
    plannerItems,
    savedSampleIds: plannerItems.map((item) => item.populationItemId),
  };
}

const plannerItem = (item: SharedSampleItem, populationItemId: string): PlannerItem => ({
  populationItemId,
  date: item.date ?? '',
  reference: item.reference ?? '',
  description: item.description ?? '',
  amount: item.amount ?? '',
  selectionMethod: item.selectionMethod ?? '',
  side: item.side ?? '',
  account: item.account ?? '',
});

export interface PlannerSplit {
  performance: CashSampleItem[];
  monetaryUnit: CashSampleItem[];
}

function sideKind(side: string): CashSide | null {
  const s = side.toLowerCase();
  if (s.includes('debit') || s.includes('receipt')) return 'receipt';
  if (s.includes('credit') || s.includes('payment')) return 'payment';
  return null;
}

export function splitPlanner(items: readonly PlannerItem[]): PlannerSplit {
  const split: PlannerSplit = { performance: [], monetaryUnit: [] };
  for (const item of items) {
    const kind = sideKind(item.side);
    const id = item.populationItemId.trim();
    if (kind === null || id === '') continue;
    const sample: CashSampleItem = {
      id,
      kind,
      date: item.date,
      reference: item.reference,
      description: item.description,
      amount: normalisedMoney(item.amount),
      evidence: '',
      selectionMethod: item.selectionMethod,
      ticks: [],
      noteRef: '',
      difference: '0',
    };
    (item.selectionMethod === 'material' ? split.performance : split.monetaryUnit).push(sample);
  }
  return split;
}

const byKind = (items: CashSampleItem[], kind: CashSide) => items.filter((item) => item.kind === kind);

const populationLine = (line: Omit<PopulationLine, 'evidence'>): PopulationLine => ({ ...line, amount: normalisedMoney(line.amount), evidence: '' });

/** The cash-book lines of the paper's accounts as population lines. */
function pulledPopulation(paper: CashPaper, pull: CashPull): PopulationLine[] {
  const matched = new Map<string, boolean>();
  const onPaper = (code: string) => {
    let match = matched.get(code);
    if (match === undefined) {
      match = paper.accounts.some((account) => accountMatch(account.code, code));
      matched.set(code, match);
    }
    return match;
  };
  return pull.lines.filter((line) => onPaper(line.accountCode)).map(({ accountCode: _code, ...line }) => populationLine(line));
}

const populationEvidenceText = (n: number) => `${n} ledger lines for the selected cash and bank accounts`;

function withPopulation(paper: CashPaper, population: PopulationLine[]): CashPaper {
  return {
    ...paper,
    population,
    populationEvidence: blank(paper.populationEvidence) ? populationEvidenceText(population.length) : paper.populationEvidence,
  };
}

export type SharedCashMode = 'material' | 'saved-sample';

/** The shared data applied; a mode replaces the material items or the monetary unit sample even when the paper has some. */
export function applySharedCash(paper: CashPaper, pull: CashPull, _performanceMateriality: string, mode?: SharedCashMode): CashPaper {
  let next = paper;
  const recon = pull.recon;
  if (recon) {
    const account = next.accounts.find((a) => accountMatch(a.code, recon.accountCode));
    if (account) {
      if (account.statementRand === null || blank(account.statementRand)) {
        next = { ...next, accounts: next.accounts.map((a) => (a === account ? { ...a, statementRand: recon.statementBalance } : a)) };
      }
      if (next.reconciling.length === 0) {
        const items: CashReconcilingItem[] = recon.items
          .filter((item) => item.kind === 'deposit' || item.kind === 'cheque')
          .map((item) => ({
            id: item.id,
            accountId: account.id,
            kind: item.kind as CashReconcilingItem['kind'],
            date: item.date,
            reference: item.reference,
            description: item.description,
            amount: normalisedMoney(item.amount),
          }));
        if (items.length > 0) next = { ...next, reconciling: items };
      }
    }
  }
  const split = splitPlanner(pull.plannerItems);
  const takePerformance =
    mode === 'material' ||
    (mode === undefined && next.receipts.length === 0 && next.payments.length === 0 && split.performance.length > 0);
  if (takePerformance) next = { ...next, receipts: byKind(split.performance, 'receipt'), payments: byKind(split.performance, 'payment') };
  const takeMonetaryUnit =
    mode === 'saved-sample' ||
    (mode === undefined && next.musReceipts.length === 0 && next.musPayments.length === 0 && split.monetaryUnit.length > 0);
  if (takeMonetaryUnit) {
    next = { ...next, musReceipts: byKind(split.monetaryUnit, 'receipt'), musPayments: byKind(split.monetaryUnit, 'payment') };
  }
  if (next.population.length === 0 && pull.lines.length > 0) {
    const population = pulledPopulation(next, pull);
    if (population.length > 0) next = withPopulation(next, population);
  }
  if (next.cutoffMode === 'unset' && next.cutoff.length === 0 && pull.cutoff.length > 0) {
    const cutoff: CutoffItem[] = pull.cutoff.map((item) => ({
      id: item.id,
      side: item.side as CutoffSide,
      date: item.date,
      reference: item.reference,
      description: item.description,
      amount: normalisedMoney(item.amount),
      evidence: '',
      ticks: [],
      noteRef: '',
      difference: '0',
    }));
    next = { ...next, cutoffMode: 'items', cutoff };
  }
  return next;
}

/** The population the cleaned ledger gives the paper's accounts: a debit a receipt, a credit a payment. */
function ledgerPopulation(paper: CashPaper, tie: FilePaperLedgerTie | null): PopulationLine[] {
  if (!tie || tie.source !== 'cleaned-gl') return [];
  const lines: PopulationLine[] = [];
  for (const account of tie.accounts) {
    if (!paper.accounts.some((a) => accountMatch(a.code, account.accountCode))) continue;
    for (const posting of account.lines) {
      const base = { date: posting.date, reference: posting.reference, description: posting.description };
      if (!blank(posting.debit)) lines.push(populationLine({ ...base, id: posting.postingId, kind: 'receipt', amount: posting.debit }));
      if (!blank(posting.credit)) {
        const id = blank(posting.debit) ? posting.postingId : `${posting.postingId}:credit`;
        lines.push(populationLine({ ...base, id, kind: 'payment', amount: posting.credit }));
      }
    }
  }
  return lines;
}

export function fillPopulationFromLedger(paper: CashPaper, tie: FilePaperLedgerTie | null): CashPaper {
  if (paper.population.length > 0) return paper;
  const population = ledgerPopulation(paper, tie);
  return population.length === 0 ? paper : withPopulation(paper, population);
}

export function currentPopulation(paper: CashPaper, pull: CashPull | null, tie: FilePaperLedgerTie | null): PopulationLine[] | null {
  const pulled = pull ? pulledPopulation(paper, pull) : [];
  if (pulled.length > 0) return pulled;
  if (tie && tie.source === 'cleaned-gl') return ledgerPopulation(paper, tie);
  return null;
}

export function refreshPopulation(paper: CashPaper, pull: CashPull | null, tie: FilePaperLedgerTie | null): CashPaper {
  const population = currentPopulation(paper, pull, tie);
  return population === null ? paper : { ...paper, population };
}

export interface CashDrift {
  newOnPlanner: number;
  goneFromPlanner: number;
  ledgerLines: number | null;
  populationStale: boolean;
}

const sampleItemsOf = (paper: CashPaper) => [...paper.receipts, ...paper.payments, ...paper.musReceipts, ...paper.musPayments];

export function cashDrift(paper: CashPaper, pull: CashPull | null, tie: FilePaperLedgerTie | null): CashDrift {
  const split = pull ? splitPlanner(pull.plannerItems) : { performance: [], monetaryUnit: [] };
  const plannerIds = new Set([...split.performance, ...split.monetaryUnit].map((item) => item.id));
  const onPaper = sampleItemsOf(paper);
  const paperIds = new Set(onPaper.map((item) => item.id));
  let newOnPlanner = 0;
  if (pull) for (const id of plannerIds) if (!paperIds.has(id)) newOnPlanner += 1;
  const goneFromPlanner =
    pull && pull.plannerItems.length > 0 ? onPaper.filter((item) => !blank(item.selectionMethod) && !plannerIds.has(item.id)).length : 0;
  const current = currentPopulation(paper, pull, tie);
  let populationStale = false;
  if (current !== null && paper.population.length > 0) {
    const saved = new Set(paper.population.map((line) => line.id));
    populationStale = current.length !== paper.population.length || current.some((line) => !saved.has(line.id));
  }
  return { newOnPlanner, goneFromPlanner, ledgerLines: current === null ? null : current.length, populationStale };
}

export function refreshFromPlanner(paper: CashPaper, pull: CashPull): CashPaper {
  const split = splitPlanner(pull.plannerItems);
  const kept = new Map(sampleItemsOf(paper).map((item) => [item.id, item]));
  const keep = (item: CashSampleItem): CashSampleItem => {
    const was = kept.get(item.id);
    return was ? { ...item, evidence: was.evidence, ticks: was.ticks, noteRef: was.noteRef, difference: was.difference } : item;
  };
  return {
    ...paper,
    receipts: byKind(split.performance, 'receipt').map(keep),
    payments: byKind(split.performance, 'payment').map(keep),
    musReceipts: byKind(split.monetaryUnit, 'receipt').map(keep),
    musPayments: byKind(split.monetaryUnit, 'payment').map(keep),
  };
}

export function duplicateNotes(lines: readonly CashBookLine[]): string[] {
  const groups = new Map<string, { line: CashBookLine; count: number }>();
  for (const line of lines) {
    const key = JSON.stringify([line.accountCode, line.reference, line.amount]);
    const group = groups.get(key);
    if (group) group.count += 1;
    else groups.set(key, { line, count: 1 });
  }
  const notes: string[] = [];
  for (const { line, count } of groups.values()) {
    if (count < 2) continue;
    const reference = line.reference === '' ? 'A blank reference' : line.reference;
    notes.push(`${reference} for ${moneyText(line.amount)} on ${line.accountCode} appears ${count} times. The paper keeps every line.`);
  }
  return notes;
}

/** The bank reconciliation the paper publishes after a save, or null when no account can carry one. */
export function reconPacketFromPaper(paper: CashPaper): SharedBankRecon | null {
  const stated = (a: CashPaper['accounts'][number]) => !blank(a.statementRand ?? '') && !blank(a.current ?? '');
  const account =
    paper.accounts.find((a) => stated(a) && paper.reconciling.some((item) => item.accountId === a.id)) ??
    paper.accounts.find((a) => a.kind === 'bank' && stated(a));
  if (!account) return null;
  const items = paper.reconciling.filter((item) => item.accountId === account.id);
  const difference = reconciledDifference(account.current, account.statementRand, items);
  return {
    schema: 'ledvik.bankRecon.v1',
    sourcePath: 'Cash and bank working paper',
    sheetName: 'Bank reconciliation',
    accountCode: account.code,
    cashbookBalance: account.current!,
    statementBalance: account.statementRand!,
    difference: difference === null ? null : centsText(difference),
    items: items.map((item) => ({
      id: item.id,
      date: item.date,
      reference: item.reference,
      description: item.description,
      amount: item.amount,
      side: '',
      kind: item.kind,
    })),
    cutoff: paper.cutoff.map((item) => ({
      id: item.id,
      date: item.date,
      reference: item.reference,
      description: item.description,
      amount: item.amount,
      side: item.side,
      kind: '',
    })),
  };
}

// ---- The testing view -------------------------------------------------------------

const viewProcedures: PaperProcedure[] = transactionProcedures.map((p) => ({
  id: p.id,
  number: p.number,
  wording: p.wording,
  source: transactionProcedureSource,
  destination: p.area === 'receipts' ? 'debits' : p.area === 'payments' ? 'credits' : 'cutOff',
  answerMode: 'perTransaction',
  applicable: true,
  custom: false,
  completeness: false,
  response: '',
  naReason: '',
  ticked: false,
}));

function sampleRow(item: CashSampleItem, side: 'debits' | 'credits', pm: string): SampleTransaction {
  return {
    id: item.id,
    side,
    material: isMaterialItem(item, pm),
    date: item.date,
    entryType: '',
    description: item.description,
    reference: item.reference,
    amount: item.amount,
    account: '',
    ticks: item.ticks,
    noteRef: item.noteRef ?? '',
    difference: item.difference ?? '0',
  };
}

/** The paper as the statement papers' testing structure: receipts as debits, payments as credits, the cut-off sample. */
export function testingView(paper: CashPaper, performanceMateriality: string): Paper {
  return {
    reference: paper.reference,
    title: 'Cash and bank',
    procedures: viewProcedures,
    trialBalance: [],
    reconReviewRequired: false,
    reconSource: '',
    ledgerMoved: [],
    ledgerSource: '',
    plannerUpdateNotice: '',
    plannerReplacementPending: false,
    recon: {
      materialDebits: '0',
      materialCredits: '0',
      nonMaterialDebits: '0',
      nonMaterialCredits: '0',
      leadSheetTotal: '0',
      difference: '0',
      items: [],
      agrees: true,
    },
    debits: [...paper.receipts, ...paper.musReceipts].map((item) => sampleRow(item, 'debits', performanceMateriality)),
    credits: [...paper.payments, ...paper.musPayments].map((item) => sampleRow(item, 'credits', performanceMateriality)),
    cutoff: paper.cutoff.map((item) => ({
      id: item.id,
      side: 'cutoff',
      material: overPerformance(item.amount, performanceMateriality),
      date: item.date,
      entryType: '',
      description: item.description,
      reference: item.reference,
      amount: item.amount,
      account: item.side === 'before' ? 'Before year end' : 'After year end',
      ticks: item.ticks,
      noteRef: item.noteRef ?? '',
      difference: item.difference ?? '0',
    })),
    notes: paper.notes,
    system: { whoResponsible: '', whatTheySell: '', recognition: '', controls: '' },
    conclusion: '',
    sampledThroughPlanner: true,
    movementPercent: '',
    movementOfPmPercent: '',
    applyIsa240Revised: false,
    revision: 0,
  };
}

/** The view's notes and each row's ticks, note and difference back on the paper's items of the same id. */
export function mergeTestingView(paper: CashPaper, view: Paper): CashPaper {
  const rows = (list: SampleTransaction[]) => new Map(list.map((row) => [row.id, row]));
  const debits = rows(view.debits);
  const credits = rows(view.credits);
  const cutoffRows = rows(view.cutoff);
  const take = <T extends { id: string; ticks: string[]; noteRef: string; difference: string }>(from: Map<string, SampleTransaction>) => (item: T): T => {
    const row = from.get(item.id);
    return row ? { ...item, ticks: row.ticks, noteRef: row.noteRef, difference: row.difference } : item;
  };
  return {
    ...paper,
    notes: view.notes,
    receipts: paper.receipts.map(take(debits)),
    musReceipts: paper.musReceipts.map(take(debits)),
    payments: paper.payments.map(take(credits)),
    musPayments: paper.musPayments.map(take(credits)),
    cutoff: paper.cutoff.map(take(cutoffRows)),
  };
}
