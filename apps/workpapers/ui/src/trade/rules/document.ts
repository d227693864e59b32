// The trade debtors and creditors paper as a document: a new paper, the
// opening of a saved one (the first version's migration, the defaults
// filled in, and the structural check that refuses a document the screens
// cannot work with), and the archive rule when a new age analysis replaces
// the old one. Every paper a command returns passes through
// `openTradePaper` before the screens use it.

import { bytesToBase64, looksLikeBase64 } from '@ledvik/ui-shared/bytes/base64';
import { calendarDay } from '@ledvik/ui-shared/dates';

import { writeRecast } from './ageing';
import { exactCents, isExactCent } from '../../paper/trialBalanceLines';
import { isCurrencyCode, tradeLeadProblem } from './tieOut';

export type TradeKind = 'debtors' | 'creditors';
export type ProcedureStatus = 'not_started' | 'in_progress' | 'completed' | 'not_applicable';
export const procedureStatuses: readonly ProcedureStatus[] = ['not_started', 'in_progress', 'completed', 'not_applicable'];

export interface ProcedureResponse {
  status: ProcedureStatus;
  evidence: string;
  finding: string;
}

export const leadKeys = ['prior', 'casts', 'movement', 'adjustments', 'ageing', 'conclusion'] as const;
export type LeadKey = (typeof leadKeys)[number];

export const leadProcedureTexts: Readonly<Record<LeadKey, string>> = {
  prior: 'Agree prior-year balances to the signed financial statements and the trial balance; record references and differences.',
  casts: 'Check casts and report completeness; explain the scope and control accounts included.',
  movement: 'Explain movements and comparative variances with supporting evidence.',
  adjustments: 'Document current-year adjustments and agreement to the final lead/TB.',
  ageing: 'Review the ageing basis, long-outstanding balances and uncertain buckets.',
  conclusion: 'Record the auditor’s conclusion, unresolved matters and reviewer reference.',
};

export interface LeadAmounts {
  priorGL: string;
  priorTB: string;
  priorLead: string;
  currentGL: string;
  currentTB: string;
  adjustments: string;
}

export interface Scope {
  description: string;
  control: string;
  reconciling: string;
  explanation: string;
  evidence: string;
  confirmed: boolean;
  normalSign: string;
  ageingSign: string;
  currency: string;
}

export interface DaysRecord {
  basis: string;
  opening: string;
  denominator: string;
  denominatorLabel: string;
  periodDays: string;
  vat: string;
  period: string;
}

export interface PaymentRow {
  id: string;
  date: string;
  supplier: string;
  amount: string;
  reference: string;
  selected: boolean;
  servicePeriod: string;
  recordedAtYearEnd: string;
  liability: string;
  response: ProcedureResponse;
}

export interface Liabilities {
  start: string;
  end: string;
  threshold: string;
  sourceName: string;
  /** The payments file's bytes as base64 text (papers saved before held a list of numbers, read into this form). */
  sourceBytes: string;
  completeness: string;
  rows: PaymentRow[];
}

export interface FurtherSettlement {
  id: string;
  date: string;
  amount: string;
}

export interface PartyWork {
  related: string;
  relatedReason: string;
  confirmation: {
    reviewStatus: string;
    addressee: string;
    address: string;
    replyTo: string;
    draftedAt: string;
    sentAt: string;
    receivedAt: string;
    response: string;
    evidence: string;
    difference: string;
  };
  settlement: { status: string; date: string; amount: string; more: FurtherSettlement[]; cutoff: string; evidence: string; explanation: string };
  statement: { status: string; date: string; balance: string; reconciling: string; evidence: string; explanation: string };
  impairment: string;
  classification: string;
  journal: string;
  response: ProcedureResponse;
}

/** One record of an age-analysis reading, as far as the paper reads it. */
export interface AgeingRecord {
  id: string;
  kind: 'transaction' | 'party_summary';
  row: number;
  account_id?: string | null;
  name?: string | null;
  total?: unknown;
  buckets: Record<string, unknown>;
  currency?: unknown;
  age_analysis?: {
    threshold_met?: boolean | null;
    uncertain_bucket_count?: number;
    bucket_evidence?: { classification?: unknown; label?: unknown }[];
    straddle_note?: unknown;
    [key: string]: unknown;
  };
  [key: string]: unknown;
}

export interface AgeingControl {
  kind: string;
  values?: Record<string, unknown>;
  differences?: Record<string, { reported?: unknown; computed?: unknown }>;
  [key: string]: unknown;
}

/** The age-analysis reader's reading record, kept as a retained source's `report`. */
export interface AgeingReport {
  records: AgeingRecord[];
  issues: unknown[];
  warnings: unknown[];
  status?: string;
  side?: unknown;
  as_of?: unknown;
  currency?: unknown;
  net_total?: unknown;
  analysis_threshold?: { days?: unknown; [key: string]: unknown };
  buckets?: Record<string, { label?: unknown; [key: string]: unknown }>;
  controls?: AgeingControl[];
  source_sha256?: unknown;
  [key: string]: unknown;
}

/**
 * The `bytes` of a source the program holds: "held:" and 64 hexadecimal
 * digits. The program keeps the file's bytes and puts them back when the
 * paper is saved or compared.
 */
export const isHeldMarker = (v: unknown): v is string => typeof v === 'string' && /^held:[0-9a-f]{64}$/.test(v);

export interface RetainedSource {
  name: string;
  /**
   * The file's bytes as base64 text (papers saved before held a list of
   * numbers, read into this form), or the marker of a source the program
   * holds, as every source from a command is.
   */
  bytes: string;
  sha256: string;
  options: unknown;
  report: AgeingReport;
}

export interface Assumptions {
  sameEntity: boolean;
  comparableScope: boolean;
  codeNamespace: boolean;
  priorConfirmed: boolean;
  preparedDifferently: boolean;
  scopeReason: string;
  priorDate: string;
  priorScope: string;
  priorControl: string;
  priorReconciling: string;
  priorEvidence: string;
  priorCurrency: string;
  priorSign: string;
  movementThreshold: string;
  preparedDifferentlyNote: string;
}

export const groupProcedureKeys = ['New', 'Gone', 'Big movements', 'Sign flips'] as const;

export interface ComparisonReview {
  identity: 'unreviewed' | 'same_party' | 'different_party';
  identityEvidence: string;
  response: ProcedureResponse;
}

export interface ComparisonRecord {
  prior: RetainedSource | null;
  assumptions: Assumptions;
  prepared: { basis: string; preparedAt: string; currentScope: Scope; result: Record<string, unknown> } | null;
  reviews: Record<string, ComparisonReview>;
  groupProcedures: Record<(typeof groupProcedureKeys)[number], { response: ProcedureResponse }>;
  archives: ComparisonArchive[];
}

export interface ComparisonArchive extends ComparisonRecord {
  current: RetainedSource | null;
  currentScope: Scope;
  archivedAt: string;
  reason: string;
}

export interface TrialBalanceLeadSource {
  name: string;
  fingerprint: string;
  evidence: { selection: { currentRole?: unknown; currentDate?: unknown; [key: string]: unknown }; [key: string]: unknown };
  lines: { accountCode: string; accountName: string; current: string; prior: string; [key: string]: unknown }[];
  [key: string]: unknown;
}

export interface TrialBalanceLead {
  source: TrialBalanceLeadSource;
  accounts: string[];
  sign: string;
}

export interface TrialBalanceDraft {
  source: TrialBalanceLeadSource;
  accounts: string[];
  sign: string;
  signChosen: boolean;
}

export interface SelectionRecord {
  basis: string;
  result: { plan: unknown; selection: { selectedUnitIds: string[]; [key: string]: unknown } };
  judgement?: { ids: string[]; reason: string };
  confirmed?: boolean;
  superseded?: { basis: string; result: unknown; seed: string; replacedAt: string; startedUnitIds: string[] }[];
}

export interface TradePaper {
  schema: string;
  comparison: ComparisonRecord;
  kind: TradeKind;
  client: string;
  yearEnd: string;
  reference: string;
  source: RetainedSource | null;
  history: ArchivedState[];
  leadAmounts: LeadAmounts;
  scope: Scope;
  material: string;
  longDays: number;
  specificMateriality: string;
  seed: string;
  judgements: { assertion: string; rmm: string; assuranceObtained: string }[];
  selection: SelectionRecord | null;
  work: Record<string, PartyWork>;
  lead: Record<LeadKey, ProcedureResponse>;
  days: DaysRecord;
  liabilities: Liabilities;
  tbLead?: TrialBalanceLead;
  tbDraft?: TrialBalanceDraft;
  tbHistory?: { at: string; previous: TrialBalanceLead }[];
  sampleWalk?: { step: unknown; saved: unknown };
}

/** The paper as it stood before its source was replaced, without its own history. */
export type ArchivedState = Omit<TradePaper, 'history'>;

export type Opened<T> = { ok: true; paper: T } | { ok: false; message: string };

export const tradeSchema = 'ledvik.tradePaper.v2';
export const legacyTradeSchema = 'ledvik.tradePaper.v1';

export const newResponse = (): ProcedureResponse => ({ status: 'not_started', evidence: '', finding: '' });

export function defaultAssumptions(): Assumptions {
  return {
    sameEntity: false,
    comparableScope: false,
    codeNamespace: false,
    priorConfirmed: false,
    preparedDifferently: false,
    scopeReason: '',
    priorDate: '',
    priorScope: '',
    priorControl: '',
    priorReconciling: '',
    priorEvidence: '',
    priorCurrency: '',
    priorSign: '',
    movementThreshold: '',
    preparedDifferentlyNote: '',
  };
}

const newGroupProcedures = (): ComparisonRecord['groupProcedures'] => ({
  New: { response: newResponse() },
  Gone: { response: newResponse() },
  'Big movements': { response: newResponse() },
  'Sign flips': { response: newResponse() },
});

export function emptyComparison(): ComparisonRecord {
  return { prior: null, assumptions: defaultAssumptions(), prepared: null, reviews: {}, groupProcedures: newGroupProcedures(), archives: [] };
}

export function newScope(): Scope {
  return { description: '', control: '', reconciling: '', explanation: '', evidence: '', confirmed: false, normalSign: '', ageingSign: '', currency: '' };
}

export function newPartyWork(): PartyWork {
  return {
    related: 'unknown',
    relatedReason: '',
    confirmation: { reviewStatus: 'not_started', addressee: '', address: '', replyTo: '', draftedAt: '', sentAt: '', receivedAt: '', response: '', evidence: '', difference: '' },
    settlement: { status: 'not_started', date: '', amount: '', more: [], cutoff: '', evidence: '', explanation: '' },
    statement: { status: 'not_started', date: '', balance: '', reconciling: '', evidence: '', explanation: '' },
    impairment: '',
    classification: '',
    journal: '',
    response: newResponse(),
  };
}

export function newTradePaper(kind: TradeKind, client: string, yearEnd: string): TradePaper {
  return {
    schema: tradeSchema,
    comparison: emptyComparison(),
    kind,
    client,
    yearEnd,
    reference: '',
    source: null,
    history: [],
    leadAmounts: { priorGL: '', priorTB: '', priorLead: '', currentGL: '', currentTB: '', adjustments: '' },
    scope: newScope(),
    material: '',
    longDays: 90,
    specificMateriality: '',
    seed: '',
    judgements: [],
    selection: null,
    work: {},
    lead: { prior: newResponse(), casts: newResponse(), movement: newResponse(), adjustments: newResponse(), ageing: newResponse(), conclusion: newResponse() },
    days: { basis: 'closing', opening: '', denominator: '', denominatorLabel: '', periodDays: '', vat: '', period: '' },
    liabilities: { start: '', end: '', threshold: '', sourceName: '', sourceBytes: '', completeness: '', rows: [] },
  };
}

// ---- Small readings of untyped JSON --------------------------------------------------

type Json = unknown;
type JsonObject = Record<string, Json>;

export const isObject = (v: Json): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v: Json): v is string => typeof v === 'string';
const isTextList = (v: Json): v is string[] => Array.isArray(v) && v.every(isText);
const has = (o: JsonObject, key: string): boolean => Object.prototype.hasOwnProperty.call(o, key);
const isSha256 = (v: Json): boolean => isText(v) && /^[0-9a-f]{64}$/.test(v);
const isStatus = (v: Json): boolean => procedureStatuses.includes(v as ProcedureStatus);
const isSign = (v: Json): boolean => v === '' || v === '1' || v === '-1';

/** Whether a text is "YYYY-MM-DD" naming a real calendar day. */
export const isRealDate = (v: Json): v is string => isText(v) && calendarDay(v) !== null;

function jsonType(v: Json): string {
  if (v === null) return 'null';
  if (Array.isArray(v)) return 'array';
  return typeof v;
}

class Refusal {
  constructor(readonly message: string) {}
}

const refuse = (message: string): never => {
  throw new Refusal(message);
};

// ---- Shape ----------------------------------------------------------------------

/**
 * One generic walk of a value against a template: a null template checks
 * nothing, an array needs an array, an object needs an object whose template
 * keys are checked in turn, anything else needs a value of the same JSON
 * type. Keys the template does not have are not checked.
 */
export function checkShape(template: Json, value: Json, path: string): string | null {
  if (template === null) return null;
  if (Array.isArray(template)) return Array.isArray(value) ? null : `Incomplete paper at ${path}.`;
  if (isObject(template)) {
    if (!isObject(value)) return `Incomplete paper at ${path}.`;
    for (const key of Object.keys(template)) {
      const problem = checkShape(template[key], value[key], `${path}.${key}`);
      if (problem !== null) return problem;
    }
    return null;
  }
  return jsonType(template) === jsonType(value) ? null : `Invalid paper field at ${path}.`;
}

const mustShape = (template: Json, value: Json, path: string): void => {
  const problem = checkShape(template, value, path);
  if (problem !== null) refuse(problem);
};

const fitsShape = (template: Json, value: Json): boolean => checkShape(template, value, '') === null;

// ---- Retained sources -------------------------------------------------------------

const recordKinds = new Set(['transaction', 'party_summary']);

/** Why a retained source (the file's bytes, digest, options and reading) cannot be kept, or null. */
export function retainedSourceProblem(source: Json): string | null {
  if (!isObject(source)) return 'Incomplete source evidence.';
  const { report } = source;
  if (
    !isText(source.name) ||
    !isText(source.bytes) ||
    !(looksLikeBase64(source.bytes) || isHeldMarker(source.bytes)) ||
    !isSha256(source.sha256) ||
    !has(source, 'options') ||
    !isObject(report) ||
    !Array.isArray(report.records) ||
    !Array.isArray(report.issues) ||
    !Array.isArray(report.warnings)
  ) {
    return 'Incomplete source evidence.';
  }
  if (report.source_sha256 !== undefined && report.source_sha256 !== null && report.source_sha256 !== source.sha256) {
    return 'Source identity and parser evidence disagree.';
  }
  const ids = new Set<string>();
  for (const record of report.records as Json[]) {
    if (
      !isObject(record) ||
      !isText(record.id) ||
      record.id === '' ||
      ids.has(record.id) ||
      !recordKinds.has(record.kind as string) ||
      !Number.isInteger(record.row) ||
      !has(record, 'buckets')
    ) {
      return 'Invalid retained source row.';
    }
    ids.add(record.id);
  }
  return null;
}

const mustBeSource = (source: Json): void => {
  const problem = retainedSourceProblem(source);
  if (problem !== null) refuse(problem);
};

// ---- Comparisons ----------------------------------------------------------------

const responseShape = newResponse();
const isResponse = (v: Json): boolean => fitsShape(responseShape, v) && isStatus((v as JsonObject).status);
const matchStatuses = new Set(['exact_code_match', 'ambiguous', 'new_to_current_report', 'absent_from_current_report']);
const isAmountOrNull = (v: Json): boolean => v === null || isExactCent(v);

function checkPartySide(side: Json): void {
  if (side === null) return;
  if (!isObject(side) || !isText(side.account_id) || !(side.name === null || isText(side.name)) || !isTextList(side.record_ids) || !isExactCent(side.total)) {
    refuse('Invalid comparison party provenance.');
  }
}

function checkPrepared(prepared: Json): void {
  if (prepared === null) return;
  if (!isObject(prepared) || !fitsShape(newScope(), prepared.currentScope) || !isText(prepared.basis) || !isText(prepared.preparedAt)) {
    refuse('Invalid retained comparison result.');
  }
  const result = (prepared as JsonObject).result;
  if (!isObject(result) || !['accounts', 'issues', 'unresolved_current', 'unresolved_prior'].every((key) => Array.isArray(result[key]))) {
    refuse('Invalid retained comparison result.');
  }
  const r = result as JsonObject;
  if (
    r.schema_version !== 1 ||
    (r.status !== 'comparison_prepared' && r.status !== 'review_required') ||
    !isSha256(r.current_source_sha256) ||
    !isSha256(r.prior_source_sha256) ||
    !isTextList(r.issues)
  ) {
    refuse('Invalid comparison provenance or state.');
  }
  const seen = new Set<string>();
  for (const account of r.accounts as Json[]) {
    if (
      !isObject(account) ||
      !isText(account.account_id) ||
      account.account_id === '' ||
      !isTextList(account.flags) ||
      !matchStatuses.has(account.match_status as string) ||
      !isAmountOrNull(account.movement)
    ) {
      refuse('Invalid comparison account.');
    }
    const a = account as JsonObject;
    if (seen.has(a.account_id as string)) refuse('Duplicate retained comparison account.');
    seen.add(a.account_id as string);
    checkPartySide(a.current ?? null);
    checkPartySide(a.prior ?? null);
  }
  for (const entry of [...(r.unresolved_current as Json[]), ...(r.unresolved_prior as Json[])]) {
    if (!isObject(entry) || !isTextList(entry.record_ids) || !(isText(entry.reason) || isTextList(entry.reason))) {
      refuse('Invalid unresolved comparison records.');
    }
  }
}

function checkComparison(comparison: Json, archived: boolean): void {
  mustShape(emptyComparison(), comparison, 'comparison');
  const c = comparison as JsonObject;
  mustShape(defaultAssumptions(), c.assumptions, 'comparison assumptions');
  if (!isObject(c.reviews)) refuse('Invalid comparison responses.');
  if (!isSign((c.assumptions as JsonObject).priorSign)) refuse('Invalid prior sign.');
  for (const review of Object.values(c.reviews as JsonObject)) {
    if (!isObject(review) || !['unreviewed', 'same_party', 'different_party'].includes(review.identity as string) || !isText(review.identityEvidence)) {
      refuse('Invalid comparison identity review.');
    }
    if (!isResponse((review as JsonObject).response)) refuse('Invalid comparison response status.');
  }
  const groups = c.groupProcedures as JsonObject;
  for (const key of groupProcedureKeys) {
    const group = groups[key];
    if (!isObject(group) || !isObject(group.response)) refuse('Incomplete comparison procedure.');
    if (!isResponse((group as JsonObject).response)) refuse('Invalid comparison procedure status.');
  }
  if (archived && (!fitsShape(newScope(), c.currentScope) || !isText(c.reason) || !isText(c.archivedAt))) {
    refuse('Invalid comparison archive metadata.');
  }
  checkPrepared(c.prepared);
  if (c.prior !== null) mustBeSource(c.prior);
  if (archived && c.current !== null && c.current !== undefined) mustBeSource(c.current);
  for (const archive of c.archives as Json[]) {
    if (!isObject(archive)) refuse('Invalid comparison archive metadata.');
    checkComparison(archive, true);
  }
}

// ---- Normalisation ----------------------------------------------------------------

function fillWork(work: Json): void {
  if (!isObject(work)) return;
  for (const record of Object.values(work)) {
    if (!isObject(record) || !isObject(record.settlement)) continue;
    if (!has(record.settlement, 'more')) record.settlement.more = [];
    if (!has(record.settlement, 'cutoff')) record.settlement.cutoff = '';
  }
}

function fillComparison(comparison: Json): void {
  if (!isObject(comparison)) return;
  if (comparison.assumptions === undefined) comparison.assumptions = defaultAssumptions();
  else if (isObject(comparison.assumptions)) comparison.assumptions = { ...defaultAssumptions(), ...comparison.assumptions };
  if (isObject(comparison.groupProcedures)) {
    for (const key of groupProcedureKeys) {
      const group = comparison.groupProcedures[key];
      if (!isObject(group)) continue;
      if (group.response === undefined) group.response = newResponse();
      else if (isObject(group.response)) group.response = { ...newResponse(), ...group.response };
    }
  }
  if (Array.isArray(comparison.archives)) comparison.archives.forEach(fillComparison);
}

const isByte = (b: Json): boolean => Number.isInteger(b) && (b as number) >= 0 && (b as number) <= 255;

/** A retained source's bytes saved as a list of numbers, as papers once were, held as base64 text; any other list stays to be refused. */
function compactSourceBytes(source: Json): void {
  if (!isObject(source) || !Array.isArray(source.bytes) || !source.bytes.every(isByte)) return;
  source.bytes = bytesToBase64(Uint8Array.from(source.bytes as number[]));
}

/** The payments file's bytes saved as a list of numbers held as base64 text, as a retained source's are. */
function compactPaymentsBytes(liabilities: Json): void {
  if (!isObject(liabilities) || !Array.isArray(liabilities.sourceBytes) || !liabilities.sourceBytes.every(isByte)) return;
  liabilities.sourceBytes = bytesToBase64(Uint8Array.from(liabilities.sourceBytes as number[]));
}

function compactComparisonBytes(comparison: Json): void {
  if (!isObject(comparison)) return;
  compactSourceBytes(comparison.prior);
  if (!Array.isArray(comparison.archives)) return;
  for (const archive of comparison.archives) {
    if (!isObject(archive)) continue;
    compactSourceBytes(archive.current);
    compactSourceBytes(archive.prior);
  }
}

function normalise(paper: JsonObject): void {
  if (isObject(paper.scope) && !isText(paper.scope.ageingSign)) paper.scope.ageingSign = '';
  fillWork(paper.work);
  fillComparison(paper.comparison);
  compactSourceBytes(paper.source);
  compactComparisonBytes(paper.comparison);
  compactPaymentsBytes(paper.liabilities);
  if (Array.isArray(paper.history)) {
    for (const entry of paper.history) {
      if (!isObject(entry)) continue;
      fillWork(entry.work);
      fillComparison(entry.comparison);
      compactPaymentsBytes(entry.liabilities);
      compactSourceBytes(entry.source);
      compactComparisonBytes(entry.comparison);
    }
  }
}

// ---- Opening ----------------------------------------------------------------------

const identityRefusal = 'Wrong paper type, client, year or unsupported schema. Existing work is unchanged.';
const incompleteRefusal = 'Incomplete paper: use the retained backup.';

function checkWorkRecords(work: JsonObject, path: string): void {
  const template = newPartyWork();
  for (const record of Object.values(work)) mustShape(template, record, path);
}

function checkSelection(selection: Json): void {
  if (selection === null) return;
  if (!isObject(selection)) refuse(incompleteRefusal);
  const s = selection as JsonObject;
  if (s.superseded !== undefined) {
    const draws = s.superseded;
    const fine =
      Array.isArray(draws) &&
      draws.every(
        (d) =>
          isObject(d) &&
          isText(d.basis) &&
          isText(d.seed) &&
          isText(d.replacedAt) &&
          Array.isArray(d.startedUnitIds) &&
          isObject(d.result) &&
          isObject(d.result.selection) &&
          Array.isArray(d.result.selection.selectedUnitIds),
      );
    if (!fine) refuse('Invalid earlier sample draw.');
  }
  if (s.judgement !== undefined) {
    const j = s.judgement;
    const fine = isObject(j) && isText(j.reason) && j.reason.trim() !== '' && Array.isArray(j.ids) && j.ids.length > 0 && j.ids.every((id) => isText(id) && id !== '');
    if (!fine) refuse('Invalid named selection.');
  }
  if (s.confirmed !== undefined && typeof s.confirmed !== 'boolean') refuse('Invalid sample confirmation.');
}

function checkEnumerations(paper: JsonObject): void {
  const days = paper.days as JsonObject;
  const scope = paper.scope as JsonObject;
  if ((days.basis !== 'closing' && days.basis !== 'average') || !isSign(scope.normalSign) || !isSign(scope.ageingSign)) {
    refuse('Invalid balance or days basis.');
  }
  for (const record of Object.values(paper.work as JsonObject)) {
    const r = record as PartyWork;
    if (!['unknown', 'yes', 'no'].includes(r.related) || !isStatus(r.confirmation.reviewStatus) || !isStatus(r.settlement.status) || !isStatus(r.statement.status)) {
      refuse('Invalid procedure state.');
    }
  }
  for (const row of (paper.liabilities as JsonObject).rows as Json[]) {
    const fine =
      isObject(row) &&
      ['unknown', 'yes', 'no'].includes(row.recordedAtYearEnd as string) &&
      typeof row.selected === 'boolean' &&
      isRealDate(row.date) &&
      (exactCents(row.amount) ?? 0n) > 0n;
    if (!fine) refuse('Invalid retained payment.');
  }
}

function checkCompleteness(paper: JsonObject): void {
  if (has(paper, 'tbLead')) {
    if (tradeLeadProblem(paper.tbLead, paper.yearEnd as string) !== null) refuse(incompleteRefusal);
  }
  const lead = paper.lead as JsonObject;
  if (!leadKeys.every((key) => has(lead, key))) refuse('Incomplete procedure responses.');
  const responses: Json[] = [
    ...leadKeys.map((key) => lead[key]),
    ...Object.values(paper.work as JsonObject).map((r) => (r as JsonObject).response),
    ...((paper.liabilities as JsonObject).rows as Json[]).map((row) => (row as JsonObject).response),
  ];
  if (!responses.every(isResponse)) refuse('Invalid procedure response.');
  if (paper.source !== null && paper.source !== undefined) {
    const s = paper.source as JsonObject;
    const report = s.report as JsonObject;
    if (!Array.isArray(report.records) || !Array.isArray(report.issues) || !Array.isArray(report.warnings) || !isText(s.bytes) || !isSha256(s.sha256)) {
      refuse('Incomplete source evidence.');
    }
  }
}

function openChecked(value: Json, kind: TradeKind, client?: string, yearEnd?: string): TradePaper {
  if (!isObject(value)) refuse(identityRefusal);
  const input = value as JsonObject;
  if (input.schema === legacyTradeSchema && has(input, 'comparison')) {
    refuse('Legacy paper contains unrecognised comparison data; existing work is unchanged.');
  }
  const paper = structuredClone(input);
  if (paper.schema === legacyTradeSchema) {
    paper.schema = tradeSchema;
    paper.comparison = emptyComparison();
  }
  normalise(paper);
  const identityOk =
    paper.schema === tradeSchema &&
    paper.kind === kind &&
    isText(paper.client) &&
    paper.client.trim() !== '' &&
    isRealDate(paper.yearEnd) &&
    (client === undefined || paper.client === client) &&
    (yearEnd === undefined || paper.yearEnd === yearEnd);
  if (!identityOk) refuse(identityRefusal);

  // Missing payments bytes are missing, as a missing list of them was.
  if (isObject(paper.liabilities) && !has(paper.liabilities, 'sourceBytes')) refuse('Incomplete paper at paper.liabilities.sourceBytes.');
  mustShape(newTradePaper(kind, paper.client as string, paper.yearEnd as string), paper, 'paper');
  if (!looksLikeBase64((paper.liabilities as Liabilities).sourceBytes)) refuse('Invalid paper field at paper.liabilities.sourceBytes.');
  checkWorkRecords(paper.work as JsonObject, 'work');
  for (const entry of paper.history as Json[]) {
    if (!isObject(entry)) refuse('Incomplete archived work.');
    const e = entry as JsonObject;
    mustBeSource(e.source);
    if (!isObject(e.work)) refuse('Incomplete archived work.');
    checkWorkRecords(e.work as JsonObject, 'archived work');
  }
  if (paper.source !== null) mustBeSource(paper.source);

  checkSelection(paper.selection);
  checkComparison(paper.comparison, false);
  for (const entry of paper.history as JsonObject[]) {
    if (entry.comparison !== undefined) checkComparison(entry.comparison, false);
  }
  checkEnumerations(paper);
  checkCompleteness(paper);
  return paper as unknown as TradePaper;
}

/**
 * A paper as the commands return it, made ready for the screens: the first
 * version migrated, missing defaults filled in, and the whole document
 * checked. `client` and `yearEnd` are compared only when given. A refused
 * document is never repaired; the message says why.
 */
export function openTradePaper(value: unknown, kind: TradeKind, client?: string, yearEnd?: string): Opened<TradePaper> {
  try {
    return { ok: true, paper: openChecked(value, kind, client, yearEnd) };
  } catch (e) {
    if (e instanceof Refusal) return { ok: false, message: e.message };
    throw e;
  }
}

// ---- Replacing the age analysis -----------------------------------------------------

/**
 * A copy of part of a paper in which every source the program holds is the
 * same object, not a copy: a held source is never changed in place, and a
 * paper's history and archives refer to the sources it holds many times.
 */
export function copyKeepingSources<T>(value: T): T {
  const copy = (v: Json): Json => {
    if (Array.isArray(v)) return v.map(copy);
    if (!isObject(v) || isHeldMarker(v.bytes)) return v;
    return Object.fromEntries(Object.entries(v).map(([name, member]) => [name, copy(member)]));
  };
  return copy(value) as T;
}

/**
 * The comparison with its current work archived (when it has a prepared
 * result, a review, or a prior file while that alone is reason enough) and
 * then cleared; the prior file and the assumptions stay.
 */
export function archiveComparison(paper: TradePaper, reason: string, priorAlone: boolean, now: string): ComparisonRecord {
  const c = paper.comparison;
  const worth = c.prepared !== null || Object.keys(c.reviews).length > 0 || (priorAlone && c.prior !== null);
  // The archive is this comparison alone: the earlier archives stand before it in the same list.
  const archives = worth
    ? [
        ...c.archives,
        { ...copyKeepingSources({ ...c, archives: [] }), current: paper.source, currentScope: structuredClone(c.prepared?.currentScope ?? paper.scope), archivedAt: now, reason },
      ]
    : c.archives;
  return { ...c, prepared: null, reviews: {}, groupProcedures: newGroupProcedures(), archives };
}

/**
 * The paper after a new age analysis is accepted: the paper as it stood
 * archived in its history, the comparison archived, the work that rested on
 * the old analysis started again, the new recast written into the casts
 * procedure and the scope's defaults applied.
 */
export function replaceTradeSource(paper: TradePaper, source: RetainedSource, now: string = new Date().toISOString()): Opened<TradePaper> {
  const problem = retainedSourceProblem(source);
  if (problem !== null) return { ok: false, message: problem };
  const { history, ...standing } = paper;
  const archived = paper.source === null ? history : [...history, copyKeepingSources(standing)];
  const comparison = archiveComparison(paper, 'Current ageing replaced', true, now);
  comparison.assumptions = { ...comparison.assumptions, sameEntity: false, comparableScope: false, codeNamespace: false };
  const fallBack = (r: ProcedureResponse): ProcedureResponse => (r.status === 'completed' ? { ...r, status: 'in_progress' } : r);
  const lead = { ...paper.lead, casts: fallBack(paper.lead.casts), ageing: fallBack(paper.lead.ageing), conclusion: fallBack(paper.lead.conclusion) };
  const replaced = writeRecast({ ...paper, history: archived, comparison, lead, scope: { ...paper.scope, confirmed: false }, selection: null, work: {}, source });
  const scope = { ...replaced.scope };
  if (scope.ageingSign !== '1' && scope.ageingSign !== '-1') scope.ageingSign = '1';
  if (!isCurrencyCode(scope.currency.trim().toUpperCase()) && isCurrencyCode(source.report.currency)) scope.currency = source.report.currency;
  return { ok: true, paper: { ...replaced, scope } };
}
