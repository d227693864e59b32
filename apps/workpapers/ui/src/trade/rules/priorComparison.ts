// The prior-year comparison a trade paper keeps: when a comparison may be
// asked for and what the request carries, when a returned result is
// accepted and while it stays current, the rows it is shown in with their
// categories, flags and groups, change and percentage, and when earlier
// comparison work is archived. The comparison never changes this year's
// selection or testing.

import {
  absDecimal,
  canonicalDecimalText,
  decimalText,
  parseDecimal,
  subtractDecimals,
  atScale,
  type ExactDecimal,
} from '@ledvik/ui-shared/decimal';

import { canonicalText } from '../../paper/canonicalText';
import { centsText } from '../../paper/amounts';
import type { AgeingReport, Assumptions, Opened, RetainedSource, Scope, TradePaper } from './document';
import { archiveComparison, groupProcedureKeys, isObject, isRealDate, retainedSourceProblem } from './document';
import { partyInTest, type Refusable } from './sampleSelection';
import { ageingSign, ageingTie, controlAmount, displayCurrency, isCurrencyCode, reportCurrencyConflicts } from './tieOut';
import { exactCents } from '../../paper/trialBalanceLines';

export type ComparisonStage = 'Lead' | 'Ageing & scope' | 'Prior-year comparison';
export interface ComparisonBlocker {
  sentence: string;
  stage: ComparisonStage;
}

export const comparisonCategories = [
  'Matched code',
  'New to current report',
  'Absent from current report',
  'Identity review',
  'Reused code',
  'Unresolved',
] as const;
export type ComparisonCategory = (typeof comparisonCategories)[number];
export type ComparisonGroup = (typeof groupProcedureKeys)[number];

export const groupTexts: Readonly<Record<ComparisonGroup, { explanation: string; procedure: string }>> = {
  New: {
    explanation:
      "These balances are on this year's age analysis and were not on the prior file. That shows which names are in these two files. It is not proof of a new customer or supplier.",
    procedure: "Agree each name and amount to this year's age analysis, and record what was done to understand why it was not on the prior file.",
  },
  Gone: {
    explanation:
      "These balances were on the prior file and are not on this year's age analysis. That shows absence from this year's file. It is not proof that the balance was paid or the account was closed.",
    procedure: "Agree each name and amount to the prior file, and record what was done to understand why it is not on this year's file.",
  },
  'Big movements': {
    explanation:
      "These balances moved by at least the materiality on this paper. A balance already in this year's test is named here and is not tested a second time.",
    procedure:
      "Agree the current amount, the prior amount and the change. Record the evidence for the movement, or the work already done where the balance is in this year's test.",
  },
  'Sign flips': {
    explanation:
      'The balance changed from an amount owing to a credit, or the other way, between the two files. No percentage is calculated for that change.',
    procedure: 'Agree both amounts and record why the sign changed.',
  },
};

const isBlank = (v: unknown): boolean => typeof v !== 'string' || v.trim() === '';
const isAmountAtLeastZero = (v: unknown): v is string => (exactCents(v) ?? -1n) >= 0n;
const sideOf = (paper: TradePaper) => (paper.kind === 'debtors' ? 'receivables' : 'payables');
const partiesOf = (paper: TradePaper) => (paper.kind === 'debtors' ? 'customers' : 'suppliers');
const signText = (paper: TradePaper): '1' | '-1' => (ageingSign(paper) === -1n ? '-1' : '1');

/** The threshold the Big movements explanation names: the kept one while a result is prepared, else `material` when it is an amount of zero or more, else the kept one. */
export function movementThresholdShown(paper: TradePaper): string {
  const kept = paper.comparison.assumptions.movementThreshold;
  if (paper.comparison.prepared !== null) return kept;
  return isAmountAtLeastZero(paper.material) ? paper.material : kept;
}

export function bigMovementsExplanation(paper: TradePaper): string {
  const threshold = movementThresholdShown(paper);
  if (threshold.trim() === '') return groupTexts['Big movements'].explanation;
  return `These balances moved by at least ${threshold}. A balance already in this year's test is named here and is not tested a second time.`;
}

// ---- When a comparison may be asked for -------------------------------------------------------

/** The currency the comparison is in: the paper's display currency, else the prior report's; null when neither is known. */
function comparisonCurrency(paper: TradePaper): string | null {
  const priorCurrency = paper.comparison.prior?.report.currency;
  return displayCurrency(paper) ?? (isCurrencyCode(priorCurrency) ? priorCurrency : null);
}

function currencyProblem(report: AgeingReport, code: string): string | null {
  if (reportCurrencyConflicts(report)) return 'A balance in the age analysis is in a different currency from the file.';
  if (isCurrencyCode(report.currency) && report.currency !== code) return `The age analysis is in ${report.currency} and this paper is in ${code}.`;
  const other = report.records.find((r) => isCurrencyCode(r.currency) && r.currency !== code);
  return other ? `A balance is in ${String(other.currency)} and this paper is in ${code}.` : null;
}

/** What stops a comparison from being asked for, with the stage where it is put right; null when nothing does. */
export function comparisonBlocker(paper: TradePaper): ComparisonBlocker | null {
  const at = (stage: ComparisonStage, sentence: string): ComparisonBlocker => ({ sentence, stage });
  const current = paper.source?.report;
  const prior = paper.comparison.prior?.report;
  if (current === undefined) return at('Ageing & scope', "Import this year's age analysis first.");
  if (prior === undefined) return at('Prior-year comparison', 'Import the prior-year age analysis.');
  const inReview = (r: AgeingReport) => r.status !== 'reconciled' || r.issues.length > 0;
  if (inReview(current)) return at('Ageing & scope', "This year's age analysis still needs review.");
  if (inReview(prior)) return at('Prior-year comparison', 'The prior-year age analysis still needs review.');
  if (current.side !== sideOf(paper)) return at('Ageing & scope', `This file is not an age analysis of ${partiesOf(paper)}.`);
  if (prior.side !== sideOf(paper)) return at('Prior-year comparison', `The prior file is not an age analysis of ${partiesOf(paper)}.`);
  if (!isRealDate(current.as_of) || current.as_of !== paper.yearEnd) return at('Ageing & scope', "This year's age analysis must be dated at this year end.");
  if (!isRealDate(prior.as_of)) return at('Prior-year comparison', 'The prior age analysis has no date.');
  if (prior.as_of >= current.as_of) return at('Prior-year comparison', 'The prior age analysis must be dated before this year.');
  const code = comparisonCurrency(paper);
  if (code === null) return at('Ageing & scope', "Choose the currency on this year's age analysis.");
  const currentProblem = currencyProblem(current, code);
  if (currentProblem !== null) return at('Ageing & scope', currentProblem);
  const priorProblem = currencyProblem(prior, code);
  if (priorProblem !== null) return at('Prior-year comparison', priorProblem);
  if (ageingTie(paper).label !== 'Reconciled') {
    return at('Lead', 'The age analysis does not yet equal the trial-balance control. Finish that on the first page.');
  }
  const reconciling = exactCents(paper.scope.reconciling);
  if (reconciling !== null && reconciling !== 0n && paper.scope.explanation.trim() === '') return at('Lead', 'Say what the reconciling items are.');
  const a = paper.comparison.assumptions;
  if (a.preparedDifferently && a.preparedDifferentlyNote.trim() === '') return at('Prior-year comparison', 'Say how the prior year was prepared differently.');
  if (a.movementThreshold !== '' && !isAmountAtLeastZero(a.movementThreshold)) {
    return at('Prior-year comparison', 'The movement threshold must be a positive amount, or left blank.');
  }
  return null;
}

// ---- The request -----------------------------------------------------------------------------

export const reusedScopeReason = "Reused this year's entity, scope and account codes.";
const defaultCurrentDescription = "This year's age analysis and the trial-balance control.";
const defaultCurrentEvidence = "Taken from this year's age analysis and trial balance.";
const defaultPriorScope = "This year's age analysis.";
const defaultPriorEvidence = "Reused this year's scope and control.";

const trimmedOr = (text: unknown, fallback: string): string => (isBlank(text) ? fallback : (text as string).trim());

function withCurrency(source: RetainedSource, code: string): RetainedSource {
  const report = source.report;
  return {
    ...source,
    report: {
      ...report,
      currency: isCurrencyCode(report.currency) ? report.currency : code,
      records: report.records.map((r) => (isCurrencyCode(r.currency) ? r : { ...r, currency: code })),
    },
  };
}

export interface ComparisonRequest {
  current: RetainedSource;
  prior: RetainedSource;
  options: { kind: TradePaper['kind']; yearEnd: string; currentScope: Scope; assumptions: Assumptions };
}

/** The request for the prior-year comparison, or the sentence that stops it. */
export function comparisonRequest(paper: TradePaper): Refusable<ComparisonRequest> {
  const blocker = comparisonBlocker(paper);
  if (blocker !== null) return { ok: false, message: blocker.sentence };
  const code = comparisonCurrency(paper) ?? '';
  const sign = signText(paper);
  const by = ageingSign(paper);
  const scope = paper.scope;
  const stored = paper.comparison.assumptions;
  const prior = paper.comparison.prior!;
  const currentScope: Scope = {
    ...scope,
    control: centsText((exactCents(controlAmount(paper)) ?? 0n) * by),
    reconciling: centsText((exactCents(scope.reconciling) ?? 0n) * by),
    currency: code,
    normalSign: sign,
    confirmed: true,
    description: trimmedOr(scope.description, defaultCurrentDescription),
    evidence: trimmedOr(scope.evidence, defaultCurrentEvidence),
  };
  const assumptions: Assumptions = {
    ...stored,
    priorSign: sign,
    priorCurrency: code,
    priorDate: typeof prior.report.as_of === 'string' ? prior.report.as_of : stored.priorDate,
    sameEntity: true,
    comparableScope: true,
    codeNamespace: true,
    priorConfirmed: true,
    scopeReason:
      stored.preparedDifferently && stored.preparedDifferentlyNote.trim() !== '' ? stored.preparedDifferentlyNote : trimmedOr(stored.scopeReason, reusedScopeReason),
    priorScope: isBlank(stored.priorScope) ? trimmedOr(scope.description, defaultPriorScope) : stored.priorScope,
    priorEvidence: isBlank(stored.priorEvidence) ? trimmedOr(scope.evidence, defaultPriorEvidence) : stored.priorEvidence,
    priorControl: typeof prior.report.net_total === 'string' && exactCents(prior.report.net_total) !== null ? prior.report.net_total : stored.priorControl,
    priorReconciling: '0',
  };
  return {
    ok: true,
    value: {
      current: withCurrency(paper.source!, code),
      prior: withCurrency(prior, code),
      options: { kind: paper.kind, yearEnd: paper.yearEnd, currentScope, assumptions },
    },
  };
}

const reduced = (s: RetainedSource | null) => (s === null ? null : { name: s.name, sha256: s.sha256, options: s.options, report: s.report });

/** The canonical text of the comparison's inputs. */
export function comparisonBasis(paper: TradePaper): string {
  const basis: Record<string, unknown> = {
    current: reduced(paper.source),
    prior: reduced(paper.comparison.prior),
    scope: { ...paper.scope, control: controlAmount(paper) },
    assumptions: paper.comparison.assumptions,
    kind: paper.kind,
    yearEnd: paper.yearEnd,
  };
  if (paper.tbLead !== undefined) basis.tbLead = paper.tbLead;
  return canonicalText(basis, 'codeUnits');
}

// ---- Assumptions -------------------------------------------------------------------------------

/** The assumptions a prior source starts with on this paper. */
export function defaultAssumptionsFor(paper: TradePaper, prior: RetainedSource): Assumptions {
  const report = prior.report;
  const shown = displayCurrency(paper);
  const code = shown ?? (isCurrencyCode(report.currency) ? report.currency : '');
  const net = typeof report.net_total === 'string' ? report.net_total : '';
  return {
    sameEntity: true,
    comparableScope: true,
    codeNamespace: true,
    scopeReason: reusedScopeReason,
    priorDate: typeof report.as_of === 'string' ? report.as_of : '',
    priorScope: trimmedOr(paper.scope.description, defaultPriorScope),
    priorControl: net,
    priorReconciling: '0',
    priorEvidence: trimmedOr(paper.scope.evidence, defaultPriorEvidence),
    priorConfirmed: code !== '' && exactCents(net) !== null,
    priorCurrency: code,
    priorSign: signText(paper),
    movementThreshold: isAmountAtLeastZero(paper.material) ? paper.material : '',
    preparedDifferently: false,
    preparedDifferentlyNote: '',
  };
}

/** The paper with last year's age analysis imported: earlier comparison work archived and the assumptions defaulted. */
export function setPriorSource(paper: TradePaper, prior: RetainedSource, now: string): Opened<TradePaper> {
  const problem = retainedSourceProblem(prior);
  if (problem !== null) return { ok: false, message: problem };
  const comparison = archiveComparison(paper, 'Prior ageing replaced', true, now);
  return { ok: true, paper: { ...paper, comparison: { ...comparison, prior, assumptions: defaultAssumptionsFor(paper, prior) } } };
}

/** The paper with its assumptions changed; earlier comparison work is archived when any value differs. */
export function changeAssumptions(paper: TradePaper, changes: Partial<Assumptions>, now: string): TradePaper {
  const old = paper.comparison.assumptions;
  const keys = Object.keys(changes) as (keyof Assumptions)[];
  if (keys.every((k) => changes[k] === undefined || changes[k] === old[k])) return paper;
  const merged: Assumptions = { ...old, ...changes };
  if (merged.preparedDifferently && merged.preparedDifferentlyNote.trim() !== '') merged.scopeReason = merged.preparedDifferentlyNote;
  if (changes.preparedDifferently === false && old.preparedDifferently) {
    merged.preparedDifferentlyNote = '';
    merged.scopeReason = reusedScopeReason;
  }
  const comparison = archiveComparison(paper, 'Comparison assumptions changed', false, now);
  return { ...paper, comparison: { ...comparison, assumptions: merged } };
}

/** The paper with the derived assumptions brought up to date, as whenever the comparison is shown and nothing blocks it. */
export function refreshAssumptions(paper: TradePaper, now: string): TradePaper {
  const prior = paper.comparison.prior;
  if (prior === null || comparisonBlocker(paper) !== null) return paper;
  const d = defaultAssumptionsFor(paper, prior);
  const a = paper.comparison.assumptions;
  const changes: Partial<Assumptions> = {
    priorSign: d.priorSign,
    priorCurrency: d.priorCurrency,
    priorDate: d.priorDate,
    priorControl: d.priorControl,
    priorReconciling: d.priorReconciling,
    priorConfirmed: d.priorConfirmed,
    sameEntity: true,
    comparableScope: true,
    codeNamespace: true,
  };
  for (const key of ['scopeReason', 'priorScope', 'priorEvidence', 'movementThreshold'] as const) if (a[key].trim() === '') changes[key] = d[key];
  if (a.preparedDifferently && a.preparedDifferentlyNote.trim() !== '') changes.scopeReason = a.preparedDifferentlyNote;
  return changeAssumptions(paper, changes, now);
}

// ---- Results -------------------------------------------------------------------------------------

export const resultMismatch = 'Comparison result does not match the retained sources.';

function resultFits(paper: TradePaper, result: unknown): result is Record<string, unknown> {
  if (!isObject(result)) return false;
  return (
    result.schema_version === 1 &&
    ['accounts', 'issues', 'unresolved_current', 'unresolved_prior'].every((k) => Array.isArray(result[k])) &&
    result.current_source_sha256 === paper.source?.sha256 &&
    result.prior_source_sha256 === paper.comparison.prior?.sha256
  );
}

/** The paper with a returned comparison kept as its prepared result, earlier work archived. */
export function acceptComparison(paper: TradePaper, result: unknown, now: string): Opened<TradePaper> {
  const request = comparisonRequest(paper);
  if (!request.ok) return { ok: false, message: request.message };
  if (!resultFits(paper, result)) return { ok: false, message: resultMismatch };
  const comparison = archiveComparison(paper, 'Comparison prepared again', false, now);
  const prepared = { basis: comparisonBasis(paper), preparedAt: now, currentScope: { ...paper.scope, control: controlAmount(paper) }, result };
  return { ok: true, paper: { ...paper, comparison: { ...comparison, prepared } } };
}

const digestsMatch = (paper: TradePaper, result: Record<string, unknown>): boolean =>
  result.current_source_sha256 === paper.source?.sha256 && result.prior_source_sha256 === paper.comparison.prior?.sha256;

/** Whether the prepared result may be relied on: it names the present sources, was made on the present inputs, and nothing blocks a comparison. */
export function comparisonCurrent(paper: TradePaper): boolean {
  const prepared = paper.comparison.prepared;
  return prepared !== null && digestsMatch(paper, prepared.result) && prepared.basis === comparisonBasis(paper) && comparisonBlocker(paper) === null;
}

// ---- Rows ------------------------------------------------------------------------------------------

export interface ComparisonRow {
  id: string;
  code: string;
  name: string;
  category: ComparisonCategory;
  current: string | null;
  prior: string | null;
  movement: string | null;
  currency: string;
  flags: string[];
  currentRecords: string[];
  priorRecords: string[];
  sourceOutcome: string;
  ageShift: string;
  lookAt: ComparisonGroup[];
  inCurrentTest: boolean;
}

const identityDoubts = ['party_name_missing_verify_identity', 'account_name_changed_verify_identity', 'source_groups_changed_verify_identity'];

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const sideParty = (v: unknown): Record<string, unknown> | null => (isObject(v) ? v : null);

function sourceGroups(report: AgeingReport | undefined, code: string): string {
  const groups = (report?.records ?? []).filter((r) => r.account_id === code).map((r) => canonicalText(r.group ?? null, 'codeUnits'));
  return [...new Set(groups)].sort().join('\n');
}

function ageShiftOf(account: Record<string, unknown>, flags: readonly string[], status: string): string {
  const change = account.published_long_balance_change;
  if (isObject(change) && typeof change.positive === 'string') {
    const credit = typeof change.credit === 'string' ? change.credit : '0';
    const note = isBlank(change.note) ? 'This compares classified amounts; it does not prove the same invoices remained unpaid.' : (change.note as string).trim();
    return `Long outstanding positive ${change.positive}; credit ${credit}. ${note}`;
  }
  if (flags.includes('ageing_movement_not_comparable')) return 'The age columns are not on the same basis, so no age shift is compared.';
  if (status === 'new_to_current_report') return 'There is no prior balance to compare.';
  if (status === 'absent_from_current_report') return 'There is no current balance to compare.';
  return '';
}

/** The rows of the prepared comparison; none unless it is current or an out-of-date result is asked for. */
export function comparisonRows(paper: TradePaper, showOutOfDate: boolean): ComparisonRow[] {
  const prepared = paper.comparison.prepared;
  if (prepared === null) return [];
  const current = comparisonCurrent(paper);
  if (!current && !showOutOfDate) return [];
  const result = prepared.result;
  const marks = [...(digestsMatch(paper, result) ? [] : ['comparison_source_hash_mismatch']), ...(current ? [] : ['comparison_stale_not_current_evidence'])];
  const currentReport = paper.source?.report;
  const priorReport = paper.comparison.prior?.report;
  const currency = typeof currentReport?.currency === 'string' ? currentReport.currency : '';
  const rows: ComparisonRow[] = [];
  for (const account of Array.isArray(result.accounts) ? result.accounts : []) {
    if (!isObject(account)) continue;
    const code = typeof account.account_id === 'string' ? account.account_id : '';
    const id = `account:${code}`;
    const status = typeof account.match_status === 'string' ? account.match_status : '';
    const now = sideParty(account.current);
    const then = sideParty(account.prior);
    const flags = [...texts(account.flags), ...marks];
    const exact = status === 'exact_code_match';
    if (exact) {
      if (sourceGroups(currentReport, code) !== sourceGroups(priorReport, code)) flags.push('source_groups_changed_verify_identity');
      if (isBlank(now?.name) || isBlank(then?.name)) flags.push('party_name_missing_verify_identity');
    }
    const review = paper.comparison.reviews[id];
    const doubt = flags.some((f) => identityDoubts.includes(f));
    const confirmed = review?.identity === 'same_party' && review.identityEvidence.trim() !== '';
    const different = review?.identity === 'different_party';
    if (different) flags.push('reviewer_identified_different_party_or_reused_code');
    let category: ComparisonCategory;
    if (exact) category = different ? 'Reused code' : doubt && !confirmed ? 'Identity review' : 'Matched code';
    else if (flags.some((f) => f.includes('unresolved'))) category = 'Unresolved';
    else if (status === 'new_to_current_report') category = 'New to current report';
    else if (status === 'absent_from_current_report') category = 'Absent from current report';
    else category = 'Unresolved';
    const movement = current && category === 'Matched code' && (!doubt || confirmed) ? textOrNull(account.movement) : null;
    const lookAt: ComparisonGroup[] = [];
    if (category === 'New to current report') lookAt.push('New');
    if (category === 'Absent from current report') lookAt.push('Gone');
    if (movement !== null && flags.includes('movement_at_or_above_review_threshold')) lookAt.push('Big movements');
    if (movement !== null && flags.includes('balance_direction_changed')) lookAt.push('Sign flips');
    rows.push({
      id,
      code,
      name: !isBlank(now?.name) ? (now!.name as string) : !isBlank(then?.name) ? (then!.name as string) : 'Unknown name',
      category,
      current: textOrNull(now?.total),
      prior: textOrNull(then?.total),
      movement,
      currency,
      flags,
      currentRecords: texts(now?.record_ids),
      priorRecords: texts(then?.record_ids),
      sourceOutcome: status,
      ageShift: ageShiftOf(account, flags, status),
      lookAt,
      inCurrentTest: partyInTest(paper, code),
    });
  }
  for (const side of ['current', 'prior'] as const) {
    const report = side === 'current' ? currentReport : priorReport;
    const entries = result[`unresolved_${side}`];
    for (const entry of Array.isArray(entries) ? entries : []) {
      if (!isObject(entry)) continue;
      const ids = texts(entry.record_ids);
      const first = report?.records.find((r) => ids.includes(r.id));
      const reasons = typeof entry.reason === 'string' ? [entry.reason] : texts(entry.reason);
      rows.push({
        id: `unresolved:${side}:${canonicalText(ids, 'codeUnits')}`,
        code: isBlank(entry.account_id) ? 'No code' : (entry.account_id as string),
        name: `${side === 'current' ? 'Current' : 'Prior'} unresolved: ${isBlank(first?.name) ? 'Unknown name' : (first!.name as string)}`,
        category: 'Unresolved',
        current: null,
        prior: null,
        movement: null,
        currency: 'unknown',
        flags: [...marks, `${side}_source_unresolved`, ...reasons],
        currentRecords: side === 'current' ? ids : [],
        priorRecords: side === 'prior' ? ids : [],
        sourceOutcome: 'unresolved_source_records',
        ageShift: '',
        lookAt: [],
        inCurrentTest: false,
      });
    }
  }
  return rows;
}

// ---- Figures -------------------------------------------------------------------------------------

const readAmount = (v: string | null | undefined): ExactDecimal | null => (typeof v === 'string' ? parseDecimal(v) : null);
const amountText = (d: ExactDecimal): string => canonicalDecimalText(decimalText(d));
const signOf = (d: ExactDecimal): number => (d.units < 0n ? -1 : d.units > 0n ? 1 : 0);

/**
 * The change from prior to current and the change as a percentage of the
 * prior amount, cut (not rounded) after two decimals: "new" without a prior
 * amount, "sign flip" when the balance changed direction; both blank when
 * neither amount is known.
 */
export function changeAndPercent(current: string | null, prior: string | null): { change: string | null; percent: string } {
  const now = readAmount(current);
  const then = readAmount(prior);
  if (now === null && then === null) return { change: null, percent: '' };
  if (then === null || then.units === 0n) return { change: now === null ? null : amountText(now), percent: 'new' };
  const nowValue = now ?? { units: 0n, scale: 0 };
  const change = subtractDecimals(nowValue, then);
  if (now !== null && now.units !== 0n && signOf(now) !== signOf(then)) return { change: amountText(change), percent: 'sign flip' };
  const scale = Math.max(change.scale, then.scale);
  const size = absDecimal(atScale(change, scale)).units;
  const base = absDecimal(atScale(then, scale)).units;
  const hundredths = (size * 10000n) / base;
  const negative = hundredths !== 0n && signOf(change) !== signOf(then);
  return { change: amountText(change), percent: `${decimalText({ units: negative ? -hundredths : hundredths, scale: 2 })}%` };
}

/** The two reports' net totals and the movement between them; null unless both are amounts. */
export function comparisonTotals(paper: TradePaper): { prior: string; current: string; movement: string } | null {
  const currentNet = paper.source?.report.net_total;
  const priorNet = paper.comparison.prior?.report.net_total;
  const now = typeof currentNet === 'string' ? parseDecimal(currentNet) : null;
  const then = typeof priorNet === 'string' ? parseDecimal(priorNet) : null;
  if (now === null || then === null) return null;
  return { prior: priorNet as string, current: currentNet as string, movement: amountText(subtractDecimals(now, then)) };
}
