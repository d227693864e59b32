// The balance paper as a document: the five kinds, a new paper and a new
// item with their defaults, and the page's own check of every paper a
// command returns. The store runs its own check on load and save; this one
// refuses, on the page, anything the screens cannot work with.

import { calendarDay } from '@ledvik/ui-shared/dates';
import { yearFirstDay } from '@ledvik/ui-shared/dates/year';
import { newLoanDraft, type LoanDraft } from '@ledvik/ui-shared/loan-model';

export const balanceSchema = 'ledvik.balancePaper.v1';

export type BalanceKind = 'loans-to-group' | 'loans-from-group' | 'financial-liabilities' | 'other-financial-assets' | 'prepayments';

export const balanceKindTitles: Readonly<Record<BalanceKind, string>> = {
  'loans-to-group': 'Loans to Group Companies',
  'loans-from-group': 'Loans from Group Companies',
  'financial-liabilities': 'Financial Liabilities',
  'other-financial-assets': 'Other Financial Assets',
  prepayments: 'Prepayments',
};

export const balanceKinds = Object.keys(balanceKindTitles) as BalanceKind[];

export const isBalanceKind = (value: unknown): value is BalanceKind => typeof value === 'string' && value in balanceKindTitles;

/** The kinds whose balances are owed by the entity: the loan engine reads them as payable. */
export const isPayableKind = (kind: BalanceKind): boolean => kind === 'loans-from-group' || kind === 'financial-liabilities';

export type ResponseStatus = 'not-started' | 'in-progress' | 'completed' | 'not-applicable';
export const responseStatuses: readonly ResponseStatus[] = ['not-started', 'in-progress', 'completed', 'not-applicable'];

export interface BalanceProcedureResponse {
  work: string;
  result: string;
  evidence: string;
  status: ResponseStatus;
  basis: string;
}

export interface TrialBalanceLine {
  accountCode: string;
  accountName: string;
  current: string;
  prior: string;
}

export interface BalanceSource {
  name: string;
  fingerprint: string;
  origin: 'reviewed-import' | 'engagement-tb';
  lines: TrialBalanceLine[];
  evidence: { selection: { sourceFingerprint: string; sheetName: string; currentMeasureId: string; currentRole: string; currentDate: string; [key: string]: unknown }; [key: string]: unknown };
  [key: string]: unknown;
}

export interface PaperLedger {
  label: string;
  origin: 'engagement-gl' | 'reviewed-import';
  fileName: string;
  rawText: string;
  fingerprint: string;
  bytes: number[];
  grid: { sheetName: string; rows: string[][] };
}

export interface ReconcilingItem {
  id: string;
  amount: string;
  explanation: string;
  evidence: string;
}

export interface Confirmation {
  generated: string;
  sent: string;
  returned: string;
  reviewed: string;
  differencesResolved: string;
  addressee: string;
  replyTo: string;
}

export interface Delivery {
  id: string;
  date: string;
  amount: string;
  evidence: string;
}

export interface ServiceAllocation {
  method: '' | 'daily' | 'dated';
  cost: string;
  evidence: string;
  allocations: Delivery[];
}

export interface SuggestionLine {
  date: string;
  reference: string;
  description: string;
  amount: string;
}

export type SuggestedField = 'advances' | 'repayments' | 'interest';
export type NilField = 'fees' | 'otherMovement';

export interface MovementSuggestion {
  fields: Partial<Record<SuggestedField, { amount: string; lines: SuggestionLine[] }>>;
  setToNil: NilField[];
  questions: string[];
  confirmedBy: string;
  confirmedAt: string;
}

export interface RetainedGlSource {
  id: string;
  fileName: string;
  fingerprint: string;
  rawText: string;
  periodStart: string;
  periodEnd: string;
  basis: string;
  accountCode: string;
  bytes: number[];
  grid: { rows: string[][] };
  mapping: Record<string, unknown>;
  dispositions: Record<string, 'include' | 'exclude'>;
  mappingConfirmed: boolean;
  interestConfirmed: boolean;
  overlapReviewed: boolean;
  glInterest?: { agreed: boolean; total: string; entries: { sourceRow: number; date: string; description: string; amount: string; account?: string }[] };
  txSample?: { method: 'manual' | 'random'; seed: string; size: number; population: number; rows: { sourceRow: number; date: string; description: string; reference: string; amount: string }[] };
}

export interface CalculationResult {
  basis: string;
  reference: string;
  calculatedAt: string;
  encodedStore: string;
  principal: string;
  accruedInterest: string;
  total: string;
  difference: string | null;
  classification: string;
}

export interface LoanWork {
  draft: LoanDraft;
  confirmed: boolean;
  movements: { id: string; date: string; amount: string; reference: string }[];
  rates: { id: string; date: string; percent: string; reference: string }[];
  imports: RetainedGlSource[];
  retiredImports: RetainedGlSource[];
  replyTo: string;
  addressee: string;
  result: CalculationResult | null;
  primeOverrides?: { stepDate: string; date?: string; loanRate?: string }[];
}

export interface BalanceItem {
  id: string;
  accountCode: string;
  counterparty: string;
  relationship: string;
  purpose: string;
  selectionReason: string;
  agreement: string;
  security: string;
  terms: string;
  openingEvidence: string;
  opening: string;
  advances: string;
  repayments: string;
  interest: string;
  fees: string;
  otherMovement: string;
  closing: string;
  externalDate: string;
  externalBalance: string;
  externalEvidence: string;
  serviceStart: string;
  serviceEnd: string;
  servicePattern: string;
  amendments: string;
  conclusion: string;
  signoff: string;
  signoffBasis: string;
  reconcilingItems: ReconcilingItem[];
  confirmation: Confirmation;
  responses: Record<string, BalanceProcedureResponse>;
  prepayment?: ServiceAllocation;
  loan?: LoanWork;
  movementSuggestion?: MovementSuggestion;
}

/** The 26 text fields of an item after its identity, in the document's order. */
export const itemTextFields = [
  'accountCode', 'counterparty', 'relationship', 'purpose', 'selectionReason', 'agreement', 'security', 'terms', 'openingEvidence',
  'opening', 'advances', 'repayments', 'interest', 'fees', 'otherMovement', 'closing', 'externalDate', 'externalBalance',
  'externalEvidence', 'serviceStart', 'serviceEnd', 'servicePattern', 'amendments', 'conclusion', 'signoff', 'signoffBasis',
] as const;

export const confirmationFields = ['generated', 'sent', 'returned', 'reviewed', 'differencesResolved', 'addressee', 'replyTo'] as const;

export type SelectionMethod = 'full' | 'targeted' | 'statistical';

export interface SelectionRecord {
  basis: string;
  method: SelectionMethod;
  reason: string;
  seed: string;
  ids: string[];
  created: string;
  targetedIds?: string[];
  result?: unknown;
}

export interface Sampling {
  normalSign: '' | '1' | '-1';
  specificMateriality: string;
  assertion: '' | 'existence' | 'completeness' | 'valuation' | 'accuracy';
  rmm: '' | 'low' | 'medium' | 'high';
  assurance: '' | 'none' | 'low' | 'medium' | 'high';
  seed: string;
}

export interface HistoryEntry {
  at: string;
  reason: string;
  paper: Omit<BalancePaper, 'history'>;
}

export interface BalancePaper {
  schema: typeof balanceSchema;
  kind: BalanceKind;
  client: string;
  yearEnd: string;
  periodStart: string;
  framework: 'ifrs' | 'ifrsForSmes';
  edition: '' | '2015' | '2025';
  earlyAdoption: boolean;
  overallMateriality: string;
  performanceMateriality: string;
  currency: string;
  scope: string;
  source: BalanceSource | null;
  ledger?: PaperLedger | null;
  accounts: string[];
  items: BalanceItem[];
  selection: SelectionRecord | null;
  history: HistoryEntry[];
  completeness: BalanceProcedureResponse;
  conclusion: string;
  reviewer: string;
  reviewedBasis: string;
  sampling: Sampling;
}

/** What a new paper takes from the engagement record, when it names the same client and year end. */
export interface EngagementContext {
  client: string;
  yearEnd: string;
  framework?: string;
  overallMateriality?: string;
  performanceMateriality?: string;
}

export const newResponse = (): BalanceProcedureResponse => ({ work: '', result: '', evidence: '', status: 'not-started', basis: '' });

/**
 * The first day of the period ending on the year end (for a month-end year
 * end, the first day of the following month a year earlier). Empty when the
 * year end is not a date.
 */
export function periodStartFor(yearEnd: string): string {
  if (calendarDay(yearEnd) === null) return '';
  return yearFirstDay(yearEnd) ?? '';
}

export function newBalancePaper(kind: BalanceKind, client: string, yearEnd: string, engagement?: EngagementContext | null): BalancePaper {
  const same = engagement != null && engagement.client === client && engagement.yearEnd === yearEnd;
  const framework = same && (engagement.framework === 'ifrs' || engagement.framework === 'ifrsForSmes') ? engagement.framework : 'ifrsForSmes';
  return {
    schema: balanceSchema,
    kind,
    client,
    yearEnd,
    periodStart: periodStartFor(yearEnd),
    framework,
    edition: '',
    earlyAdoption: false,
    overallMateriality: same ? (engagement.overallMateriality ?? '') : '',
    performanceMateriality: same ? (engagement.performanceMateriality ?? '') : '',
    currency: '',
    scope: '',
    source: null,
    accounts: [],
    items: [],
    selection: null,
    history: [],
    completeness: newResponse(),
    conclusion: '',
    reviewer: '',
    reviewedBasis: '',
    sampling: { normalSign: '', specificMateriality: '', assertion: '', rmm: '', assurance: '', seed: '' },
  };
}

export function newBalanceItem(id: string, accountCode: string, kind?: BalanceKind): BalanceItem {
  const item = Object.fromEntries([['id', id], ...itemTextFields.map((f) => [f, ''])]) as unknown as BalanceItem;
  item.accountCode = accountCode;
  item.reconcilingItems = [];
  item.confirmation = { generated: '', sent: '', returned: '', reviewed: '', differencesResolved: '', addressee: '', replyTo: '' };
  item.responses = {};
  if (kind === 'prepayments') {
    item.interest = '0';
    item.fees = '0';
  }
  return item;
}

// ---- The page's check of a returned paper -------------------------------------------

export const notThisPaperMessage = 'This file is not a valid paper for the selected client, year and paper type. It has been retained.';
export const unsupportedEvidenceMessage = 'Incomplete or unsupported retained evidence; saved file retained.';

type Doc = Record<string, unknown>;
const isObject = (v: unknown): v is Doc => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === 'string';
const isTextList = (v: unknown): v is string[] => Array.isArray(v) && v.every(isText);
const textsOf = (v: unknown, keys: readonly string[]): boolean => isObject(v) && keys.every((k) => isText(v[k]));
const listOf = (v: unknown, each: (x: unknown) => boolean): boolean => Array.isArray(v) && v.every(each);
const isByte = (v: unknown): boolean => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 255;
const isNumber = (v: unknown): boolean => typeof v === 'number' && Number.isFinite(v);
const isInteger = (v: unknown): boolean => typeof v === 'number' && Number.isInteger(v);

const contextTexts = ['periodStart', 'framework', 'edition', 'overallMateriality', 'performanceMateriality', 'currency', 'scope', 'conclusion', 'reviewer', 'reviewedBasis'] as const;
const samplingTexts = ['normalSign', 'specificMateriality', 'assertion', 'rmm', 'assurance', 'seed'] as const;
const resultTexts = ['basis', 'reference', 'calculatedAt', 'encodedStore', 'principal', 'accruedInterest', 'total', 'classification'] as const;
const retainedTexts = ['id', 'fileName', 'fingerprint', 'rawText', 'periodStart', 'periodEnd', 'basis', 'accountCode'] as const;

export function isValidResponse(v: unknown): v is BalanceProcedureResponse {
  return textsOf(v, ['work', 'result', 'evidence', 'status', 'basis']) && (responseStatuses as readonly unknown[]).includes((v as Doc).status);
}

const isRows = (v: unknown): boolean => listOf(v, isTextList);

function isRetainedSource(v: unknown): boolean {
  if (!textsOf(v, retainedTexts)) return false;
  const s = v as Doc;
  if (!isObject(s.mapping) || !isObject(s.dispositions)) return false;
  if (!['mappingConfirmed', 'interestConfirmed', 'overlapReviewed'].every((k) => typeof s[k] === 'boolean')) return false;
  if (!listOf(s.bytes, isByte) || !isObject(s.grid) || !isRows(s.grid.rows)) return false;
  if (s.txSample !== undefined) {
    const t = s.txSample;
    if (!isObject(t) || (t.method !== 'manual' && t.method !== 'random') || !isText(t.seed) || !isInteger(t.size) || !isInteger(t.population)) return false;
    if (!listOf(t.rows, (r) => isObject(r) && isNumber(r.sourceRow) && textsOf(r, ['date', 'description', 'reference', 'amount']))) return false;
  }
  if (s.glInterest !== undefined) {
    const g = s.glInterest;
    if (!isObject(g) || typeof g.agreed !== 'boolean' || !isText(g.total)) return false;
    if (!listOf(g.entries, (e) => isObject(e) && isNumber(e.sourceRow) && textsOf(e, ['date', 'description', 'amount']))) return false;
  }
  return true;
}

const jsonType = (v: unknown): string => (v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v);

function isLoanWork(v: unknown): boolean {
  if (!isObject(v) || !textsOf(v, ['replyTo', 'addressee']) || typeof v.confirmed !== 'boolean') return false;
  const template = newLoanDraft('receivable') as unknown as Doc;
  const draft = v.draft;
  if (!isObject(draft) || !Object.keys(template).every((k) => jsonType(draft[k]) === jsonType(template[k]))) return false;
  if (!listOf(v.movements, (m) => textsOf(m, ['id', 'date', 'amount', 'reference']))) return false;
  if (!listOf(v.rates, (r) => textsOf(r, ['id', 'date', 'percent', 'reference']))) return false;
  if (!listOf(v.imports, isRetainedSource) || !listOf(v.retiredImports, isRetainedSource)) return false;
  if (v.primeOverrides !== undefined) {
    const fits = (o: unknown) => isObject(o) && isText(o.stepDate) && (o.date === undefined || isText(o.date)) && (o.loanRate === undefined || isText(o.loanRate));
    if (!listOf(v.primeOverrides, fits)) return false;
  }
  // The page needs the result's key, null until a calculation is kept.
  if (!('result' in v)) return false;
  const r = v.result;
  if (r === null) return true;
  return textsOf(r, resultTexts) && (!('difference' in (r as Doc)) || (r as Doc).difference === null || isText((r as Doc).difference));
}

export function isServiceAllocation(v: unknown): boolean {
  return (
    textsOf(v, ['method', 'cost', 'evidence']) &&
    ['', 'daily', 'dated'].includes((v as Doc).method as string) &&
    listOf((v as Doc).allocations, (d) => textsOf(d, ['id', 'date', 'amount', 'evidence']))
  );
}

function isSuggestion(v: unknown): boolean {
  if (!isObject(v) || !textsOf(v, ['confirmedBy', 'confirmedAt']) || !isTextList(v.questions)) return false;
  if (!listOf(v.setToNil, (x) => x === 'fees' || x === 'otherMovement')) return false;
  const fields = v.fields;
  if (!isObject(fields)) return false;
  return (['advances', 'repayments', 'interest'] as const).every((k) => {
    const f = fields[k];
    return f === undefined || (isObject(f) && isText(f.amount) && listOf(f.lines, (l) => textsOf(l, ['date', 'reference', 'description', 'amount'])));
  });
}

function isItem(v: unknown): boolean {
  if (!isObject(v) || !textsOf(v, ['id', ...itemTextFields]) || v.id === '') return false;
  if (!isObject(v.responses) || !Object.values(v.responses).every(isValidResponse)) return false;
  if (!textsOf(v.confirmation, confirmationFields)) return false;
  if (!listOf(v.reconcilingItems, (r) => textsOf(r, ['id', 'amount', 'explanation', 'evidence']))) return false;
  if (v.movementSuggestion !== undefined && !isSuggestion(v.movementSuggestion)) return false;
  if (v.prepayment !== undefined && !isServiceAllocation(v.prepayment)) return false;
  if (v.loan !== undefined && !isLoanWork(v.loan)) return false;
  return true;
}

function isLedger(v: unknown): boolean {
  if (!textsOf(v, ['label', 'origin', 'fingerprint', 'rawText', 'fileName'])) return false;
  const l = v as Doc;
  return (l.origin === 'engagement-gl' || l.origin === 'reviewed-import') && listOf(l.bytes, isByte) && isObject(l.grid) && isText(l.grid.sheetName) && isRows(l.grid.rows);
}

function isSource(v: unknown, yearEnd: string): boolean {
  if (!textsOf(v, ['name', 'fingerprint', 'origin'])) return false;
  const s = v as Doc;
  if (s.origin !== 'reviewed-import' && s.origin !== 'engagement-tb') return false;
  if (!listOf(s.lines, (l) => textsOf(l, ['accountCode', 'accountName', 'current', 'prior']))) return false;
  const selection = isObject(s.evidence) ? s.evidence.selection : undefined;
  if (!textsOf(selection, ['sourceFingerprint', 'sheetName', 'currentMeasureId', 'currentRole', 'currentDate'])) return false;
  const sel = selection as Doc;
  return sel.sourceFingerprint === s.fingerprint && sel.currentDate === yearEnd && sel.currentRole === 'closing';
}

function isSelection(v: unknown): boolean {
  return textsOf(v, ['basis', 'method', 'reason', 'seed', 'created']) && ['full', 'targeted', 'statistical'].includes((v as Doc).method as string) && isTextList((v as Doc).ids);
}

export type LoadedPaper = { ok: true; paper: BalancePaper } | { ok: false; message: string };

/** The page's check of a paper a command returned, for the kind, client and year end the window was opened for. */
export function checkLoadedPaper(value: unknown, kind: BalanceKind, client: string, yearEnd: string): LoadedPaper {
  if (!isObject(value) || value.schema !== balanceSchema || value.kind !== kind || value.client !== client || value.yearEnd !== yearEnd) {
    return { ok: false, message: notThisPaperMessage };
  }
  const items = value.items;
  if (!Array.isArray(items) || !Array.isArray(value.accounts) || !Array.isArray(value.history) || !('completeness' in value)) {
    return { ok: false, message: notThisPaperMessage };
  }
  if ((value.framework !== 'ifrs' && value.framework !== 'ifrsForSmes') || calendarDay(yearEnd) === null) return { ok: false, message: notThisPaperMessage };
  const ids = items.map((i) => (isObject(i) ? i.id : undefined));
  if (new Set(ids).size !== ids.length) return { ok: false, message: notThisPaperMessage };
  return evidenceSound(value, yearEnd) ? { ok: true, paper: value as unknown as BalancePaper } : { ok: false, message: unsupportedEvidenceMessage };
}

function evidenceSound(p: Doc, yearEnd: string): boolean {
  if (!textsOf(p, contextTexts) || typeof p.earlyAdoption !== 'boolean') return false;
  if (!isValidResponse(p.completeness)) return false;
  const accounts = p.accounts;
  if (!isTextList(accounts) || new Set(accounts).size !== accounts.length) return false;
  if (!textsOf(p.sampling, samplingTexts)) return false;
  if (!listOf(p.items, isItem)) return false;
  if (p.ledger !== undefined && p.ledger !== null && !isLedger(p.ledger)) return false;
  if (p.source !== null && p.source !== undefined && !isSource(p.source, yearEnd)) return false;
  if (p.selection !== null && p.selection !== undefined && !isSelection(p.selection)) return false;
  return listOf(p.history, (h) => {
    if (!textsOf(h, ['at', 'reason']) || !isObject((h as Doc).paper)) return false;
    const archived = { ...((h as Doc).paper as Doc), history: [] };
    return checkLoadedPaper(archived, p.kind as BalanceKind, p.client as string, yearEnd).ok;
  });
}
