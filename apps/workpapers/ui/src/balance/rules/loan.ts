// An item's contractual recalculation set up for the loan engine: the work
// a new loan item starts from, the prime steps of the year and the rate
// changes they give, the retained ledger sources and their check, the
// one-loan engine store built from all of it, and the seeded draw of
// ledger movements to test.

import {
  addDays, appendEvent, applyImport, checkTermVersions, createLoanFromDraft, defaultTaxRates, earlierImports, makeEntityRecord,
  makeMovement, newLoanDraft, newLoanStore, normaliseHeading, parseIsoDate, parseRandAmount, parseRatePercent, putCounterparty,
  putEntity, putLoan, rateInForce, reviewImport, selectEntity, sortMovements,
  type ImportMapping, type ImportReview, type InterestRateVersion, type Loan, type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';

import { exactCents } from '../../paper/trialBalanceLines';
import { isLedgerWorkbook, postingsGrid, readLedgerText, strictUtf8, type LedgerGrid, type ReadLedgerWorkbook } from './ledgerGrid';
import { isPayableKind, type BalanceItem, type BalancePaper, type LoanWork, type RetainedGlSource } from './document';
import { canonicalJson, glReviewBasis } from './working';
import { failureText } from '@ledvik/ui-shared/failure';
import { displayDate } from '@ledvik/ui-shared/display';

export type Outcome<T> = { ok: true; value: T } | { ok: false; message: string };
const refused = (message: string): { ok: false; message: string } => ({ ok: false, message });
const messageOf = (error: unknown): string => (failureText(error));

// ---- The account's rows of a ledger grid --------------------------------------------

/** The heading row and the rows of one account of a paper ledger grid, by its "Account" column; null without one. */
export function accountLinesOnly(grid: { sheetName: string; rows: string[][] }, code: string): { sheetName: string; rows: string[][] } | null {
  const [heading, ...rows] = grid.rows;
  const column = heading?.findIndex((cell) => normaliseHeading(cell) === 'account') ?? -1;
  if (heading === undefined || column < 0) return null;
  return { sheetName: grid.sheetName, rows: [heading, ...rows.filter((r) => (r[column] ?? '').trim() === code.trim())] };
}

// ---- Setting the work up from the item ------------------------------------------------

const isGroupKind = (item: BalancePaper['kind']) => item === 'loans-to-group' || item === 'loans-from-group';

/** The prior-year balance of the item's account, when the trial balance has it as an exact cent and the item is alone on the account. */
export function soleComparative(paper: BalancePaper, item: BalanceItem): bigint | null {
  if (paper.items.filter((i) => i.accountCode === item.accountCode).length !== 1) return null;
  const line = paper.source?.lines.find((l) => l.accountCode === item.accountCode);
  return line === undefined ? null : exactCents(line.prior);
}

/** Cents as an amount text with two decimals: -150 is "-1.50". */
export const twoDecimals = (cents: bigint): string => {
  const size = cents < 0n ? -cents : cents;
  return `${cents < 0n ? '-' : ''}${size / 100n}.${(size % 100n).toString().padStart(2, '0')}`;
};

/** The calculation a loan item starts with, before the user gives its rate and terms. */
export function newLoanWork(paper: BalancePaper, item: BalanceItem): LoanWork {
  const draft = newLoanDraft(isPayableKind(paper.kind) ? 'payable' : 'receivable');
  draft.counterpartyName = item.counterparty;
  draft.loanName = item.purpose.trim() !== '' ? item.purpose : item.counterparty;
  if (isGroupKind(paper.kind)) draft.classification = 'group-company';
  else if (paper.kind === 'financial-liabilities') draft.classification = 'bank';
  const comparative = soleComparative(paper, item);
  if (comparative !== null) {
    try {
      draft.verifiedBalance = twoDecimals(comparative < 0n ? -comparative : comparative);
      draft.verifiedDate = addDays(parseIsoDate(paper.periodStart), -1);
      draft.rateEffectiveDate = paper.periodStart;
    } catch {
      draft.verifiedBalance = '';
    }
  }
  return { draft, confirmed: false, movements: [], rates: [], imports: [], retiredImports: [], replyTo: '', addressee: '', result: null };
}

// ---- Prime steps ----------------------------------------------------------------------

export interface PrimeStep {
  date: string;
  primePercent: string;
  changed: boolean;
}

/** A rate in engine units as a percent with two decimals at least: 110000 is "11.00". */
export function ratePercentText(scaled: bigint): string {
  const size = scaled < 0n ? -scaled : scaled;
  const whole = size / 10_000n;
  let fraction = (size % 10_000n).toString().padStart(4, '0');
  while (fraction.length > 2 && fraction.endsWith('0')) fraction = fraction.slice(0, -1);
  return `${scaled < 0n ? '-' : ''}${whole}.${fraction}`;
}

const validDate = (text: string): string | null => {
  try {
    return parseIsoDate(text);
  } catch {
    return null;
  }
};

/** The prime rate in force on the period start and every built-in prime change after it up to the year end. */
export function primeSteps(periodStart: string, yearEnd: string): PrimeStep[] {
  const start = validDate(periodStart);
  const end = validDate(yearEnd);
  if (start === null || end === null || start > end) return [];
  const table = defaultTaxRates().primeRates;
  const steps: PrimeStep[] = [];
  const inForce = rateInForce(table, start);
  if (inForce !== null) steps.push({ date: start, primePercent: ratePercentText(inForce.rateScaled), changed: false });
  const later = [...table].filter((e) => e.effectiveFrom > start && e.effectiveFrom <= end).sort((a, b) => (a.effectiveFrom < b.effectiveFrom ? -1 : 1));
  for (const e of later) steps.push({ date: e.effectiveFrom, primePercent: ratePercentText(e.rateScaled), changed: true });
  return steps;
}

export const noPrimeChangeMessage = 'No prime change in this year falls after the rate effective date. Enter the margin and the rate effective date first.';
export const noPrimeTableMessage = 'The prime table does not cover this year.';

export interface RateChange {
  date: string;
  percent: string;
  reference: string;
}

const typedDate = (text: string): string | null => {
  const t = text.trim();
  const dmy = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t);
  return validDate(dmy ? `${dmy[3]}-${dmy[2]}-${dmy[1]}` : t);
};

/** The rate changes the year's prime changes give a prime-linked loan, each at prime plus or less its margin. */
export function primeRateChanges(paper: BalancePaper, loan: LoanWork): RateChange[] {
  const draft = loan.draft;
  const effective = validDate(draft.rateEffectiveDate);
  let margin: bigint;
  try {
    margin = parseRatePercent(draft.ratePercent);
  } catch {
    return [];
  }
  if (draft.bearsInterest !== 'prime' || effective === null || draft.ratePercent.trim() === '') return [];
  const less = draft.primeMarginDirection === 'less';
  const way = less ? 'less' : 'plus';
  const marginText = ratePercentText(margin < 0n ? -margin : margin);
  const changes: RateChange[] = [];
  for (const step of primeSteps(paper.periodStart, paper.yearEnd)) {
    if (!step.changed) continue;
    const edit = loan.primeOverrides?.find((o) => o.stepDate === step.date);
    const date = edit?.date !== undefined ? typedDate(edit.date) : step.date;
    if (date === null || date <= effective) continue;
    const prime = parseRatePercent(step.primePercent);
    const computed = less ? prime - margin : prime + margin;
    const rate = edit?.loanRate !== undefined ? parseRatePercent(edit.loanRate) : computed < 0n ? 0n : computed;
    const tail = edit ? 'edited on the prime table' : 'from the Loan Book prime table';
    changes.push({ date, percent: ratePercentText(rate), reference: `Prime ${step.primePercent}% ${way} ${marginText} percentage points, ${tail}` });
  }
  return changes;
}

/** The loan's rate changes with the prime changes merged in by date (a change already on a date keeps its id), sorted by date. */
export function applyPrimeChanges(rates: LoanWork['rates'], changes: readonly RateChange[], newId: () => string): LoanWork['rates'] {
  const merged = [...rates];
  for (const c of changes) {
    const at = merged.findIndex((r) => r.date === c.date);
    if (at >= 0) merged[at] = { id: merged[at]!.id, ...c };
    else merged.push({ id: newId(), ...c });
  }
  return merged.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** The question asked before the prime changes are applied, or the reason none can be. */
export function applyPrimeQuestion(changes: readonly RateChange[], less: boolean): string {
  if (changes.length === 0) return noPrimeChangeMessage;
  const words = changes.length === 1 ? '1 prime change' : `${changes.length} prime changes`;
  return `Apply ${words}, from ${displayDate(changes[0]!.date)} to ${displayDate(changes.at(-1)!.date)}, each as prime ${less ? 'less' : 'plus'} the margin?`;
}

// ---- Retained ledger sources --------------------------------------------------------

export const retainedBytesLimit = 5_242_880;
const differsMessage = 'Retained GL source bytes differ from their fingerprint or reviewed text.';
const rowsDifferMessage = 'Retained GL rows differ from the original source.';

/**
 * A retained source proven against its own bytes: their fingerprint, the
 * reviewed text of a text file, and the account's rows read again from the
 * bytes as the paper's ledger was read (a workbook through the native
 * reader for the source's period end) compared with the reviewed rows.
 */
export async function verifyRetainedSource(source: RetainedGlSource, readWorkbook?: ReadLedgerWorkbook): Promise<Outcome<null>> {
  const b = source.bytes;
  if (!Array.isArray(b) || b.length > retainedBytesLimit || !b.every((x) => Number.isInteger(x) && x >= 0 && x <= 255)) {
    return refused('Retained GL bytes are invalid.');
  }
  const bytes = Uint8Array.from(b);
  if ((await sha256Hex(bytes)) !== source.fingerprint) return refused(differsMessage);
  let grid: LedgerGrid;
  if (isLedgerWorkbook(source.fileName)) {
    if (!readWorkbook) return refused(rowsDifferMessage);
    try {
      grid = postingsGrid(source.fileName, await readWorkbook(source.periodEnd, source.fileName, bytes));
    } catch {
      return refused(rowsDifferMessage);
    }
  } else {
    const text = strictUtf8(bytes);
    if (!text.ok || text.value !== source.rawText) return refused(differsMessage);
    const read = readLedgerText(source.fileName, text.value);
    if (!read.ok) return refused(rowsDifferMessage);
    grid = read.value;
  }
  const rows = accountLinesOnly(grid, source.accountCode)?.rows;
  return rows !== undefined && canonicalJson(rows) === canonicalJson(source.grid.rows) ? { ok: true, value: null } : refused(rowsDifferMessage);
}

// ---- The one-loan engine store ------------------------------------------------------

export const previewTime = '2000-01-01T00:00:00Z';

const sameCounterparty = (a: string, b: string) => a.trim() === b.trim();

function readSource(store: LoanStore, item: BalanceItem, source: RetainedGlSource, sheetName: string): ImportReview {
  const loan = store.loans.find((l) => l.id === item.id)!;
  return reviewImport(
    { sheetName, rows: source.grid.rows }, source.mapping as unknown as ImportMapping, loan,
    { start: source.periodStart, end: source.periodEnd }, source.fileName, source.fingerprint, earlierImports(store.auditEvents, item.id),
  );
}

export interface StoreOptions {
  readWorkbook?: ReadLedgerWorkbook;
  /** The sources to apply; the loan's retained sources when absent. */
  sources?: readonly RetainedGlSource[];
}

/** The loan engine's one-loan store of an item's calculation; the first failure is the result. */
export async function buildLoanStore(paper: BalancePaper, item: BalanceItem, work: LoanWork, now: string, suffix: string, options: StoreOptions = {}): Promise<Outcome<LoanStore>> {
  if (paper.currency !== 'ZAR') return refused('The reused Loan Book calculation accepts ZAR. Record other currencies in specialist work.');
  if (!sameCounterparty(work.draft.counterpartyName, item.counterparty)) return refused('The calculation counterparty must match this item.');
  if (paper.kind === 'prepayments') return refused('Prepayments require service-pattern work, not a loan calculation.');
  const yearEnd = validDate(paper.yearEnd);
  if (yearEnd === null) return refused('The paper needs a valid year end before the loan can be calculated.');
  let store: LoanStore;
  let loan: Loan;
  try {
    const entity = makeEntityRecord(
      { name: paper.client, entityType: '', registrationNumber: '', taxReferenceNumber: '', financialYearEndMonth: String(Number(yearEnd.slice(5, 7))),
        financialYearEndDay: String(Number(yearEnd.slice(8, 10))), reportingContact: '', address: '' },
      'audit-entity',
    );
    const created = createLoanFromDraft(work.draft, {
      entityId: entity.id, offeredCounterparties: [], counterpartyId: `counterparty-${item.id}`, loanId: item.id, eventId: `setup-${suffix}`,
      termIds: { repayment: `repayment-${item.id}`, rate: `rate-${item.id}`, interest: `interest-${item.id}` }, now, revision: 1,
    });
    loan = created.loan;
    const opening = loan.verifiedBalance.asAtDate;
    const typed = [];
    for (const m of work.movements) {
      if (m.reference.trim() === '') return refused('Each dated capital movement needs supporting evidence.');
      const date = validDate(m.date);
      if (date === null || date <= opening || date > yearEnd) return refused('Capital movement dates must follow the supported opening and fall within the reporting date.');
      typed.push(makeMovement({ id: m.id, date, deltaCents: parseRandAmount(m.amount), origin: 'manual', sourceReference: m.reference.trim(), reversed: false, recordedAt: now }));
    }
    const effective = validDate(work.draft.rateEffectiveDate);
    const versions: InterestRateVersion[] = [];
    for (const r of work.rates) {
      const date = validDate(r.date);
      if (r.reference.trim() === '' || date === null || effective === null || date <= effective || date > yearEnd) {
        return refused('Each rate change needs a later effective date and evidence.');
      }
      versions.push({ id: r.id, kind: 'interest-rate', effectiveFrom: date, note: r.reference.trim(), recordedAt: now, rateType: 'fixed', rateScaled: parseRatePercent(r.percent), marginScaled: null });
    }
    loan = { ...loan, movements: sortMovements([...loan.movements, ...typed]), termVersions: [...loan.termVersions, ...versions] };
    const problems = checkTermVersions(loan.termVersions);
    if (problems.length > 0) return refused(problems[0]!.message);
    store = newLoanStore(now);
    const put = putEntity(store, entity, now);
    if (put.kind === 'issues') return refused(put.issues[0]?.message ?? 'The entity could not be recorded.');
    const selected = selectEntity(put.store, entity.id, now);
    if (selected.kind === 'issues') return refused(selected.issues[0]?.message ?? 'The entity could not be selected.');
    store = appendEvent(putLoan(putCounterparty(selected.store, created.counterparty, now), loan, now), created.auditEvent, now);
  } catch (error) {
    return refused(messageOf(error));
  }
  const basis = glReviewBasis({ ...item, loan: work });
  for (const source of options.sources ?? work.imports) {
    const verified = await verifyRetainedSource(source, options.readWorkbook);
    if (!verified.ok) return verified;
    if (source.periodEnd > yearEnd) return refused("GL movements cannot extend beyond this paper's year end.");
    if (source.basis !== basis) return refused('The loan terms or manual movements changed after GL review. Remove and review the retained GL source again.');
    try {
      const review = readSource(store, item, source, paper.ledger?.grid.sheetName ?? '');
      const current = store.loans.find((l) => l.id === item.id)!;
      const applied = applyImport(current, review, {
        batchId: source.id, movementId: (n) => `${source.id}-${n}`, eventId: `event-${source.id}`, now, revision: 0,
        interestNotDoubleCountedConfirmed: source.interestConfirmed, overlapReviewed: source.overlapReviewed, mappingConfirmed: source.mappingConfirmed,
        rowDispositions: source.dispositions as unknown as Record<number, 'include' | 'exclude'>,
      });
      store = appendEvent(putLoan(store, applied.loan, now), applied.event, now);
    } catch (error) {
      return refused(messageOf(error));
    }
  }
  return { ok: true, value: store };
}

/** The loan engine's reading of a candidate source against the item's loan as it stands. */
export async function reviewLedgerReading(paper: BalancePaper, item: BalanceItem, work: LoanWork, candidate: RetainedGlSource, readWorkbook?: ReadLedgerWorkbook): Promise<Outcome<ImportReview>> {
  const verified = await verifyRetainedSource(candidate, readWorkbook);
  if (!verified.ok) return verified;
  const built = await buildLoanStore(paper, item, work, previewTime, 'preview', { readWorkbook });
  if (!built.ok) return built;
  try {
    return { ok: true, value: readSource(built.value, item, candidate, paper.ledger?.grid.sheetName ?? '') };
  } catch (error) {
    return refused(messageOf(error));
  }
}

/** The loan with the source retained under its review basis, proven by building the store once; nothing is kept on a failure. */
export async function addRetainedSource(paper: BalancePaper, item: BalanceItem, work: LoanWork, source: RetainedGlSource, readWorkbook?: ReadLedgerWorkbook): Promise<Outcome<LoanWork>> {
  const next: LoanWork = { ...work, confirmed: false, imports: [...work.imports, { ...source, basis: glReviewBasis({ ...item, loan: work }) }] };
  const built = await buildLoanStore(paper, item, next, previewTime, 'preview', { readWorkbook });
  return built.ok ? { ok: true, value: next } : built;
}

// ---- The seeded draw ----------------------------------------------------------------

/** One step of the public mulberry32 generator: the value in [0, 1) and the next state. */
export function mulberry32(state: number): { value: number; state: number } {
  const next = (state + 0x6d2b79f5) >>> 0;
  let t = next;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return { value: ((t ^ (t >>> 14)) >>> 0) / 4294967296, state: next };
}

/** The rows a seeded draw chooses, ascending: a shuffle driven by mulberry32 from the seed's first eight hexadecimal characters. */
export function seededTransactionDraw(rows: readonly number[], count: number, seed: string): Outcome<number[]> {
  if (!/^[0-9a-f]{64}$/.test(seed)) return refused('A random draw needs a 64-character hexadecimal seed.');
  if (!Number.isInteger(count) || count < 1) return refused('Choose how many transactions to draw.');
  let state = Number.parseInt(seed.slice(0, 8), 16) >>> 0;
  const order = [...rows];
  for (let i = order.length - 1; i >= 1; i--) {
    const step = mulberry32(state);
    state = step.state;
    const j = Math.floor(step.value * (i + 1));
    [order[i], order[j]] = [order[j]!, order[i]!];
  }
  return { ok: true, value: order.slice(0, count).sort((a, b) => a - b) };
}
