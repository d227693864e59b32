// Disposal evidence of one staged row, the views of disposal pairs (a positive asset line and the
// negative line that reverses it) and the treatment of negative contra lines.
import { normaliseRowText } from '../import/vocabulary';
import { word } from './roles';

const norm = (text: unknown): string => normaliseRowText(text);

// ------------------------------------------------------------ wording

const disposalWording = word(
  'disposal|disposals|disposed|sold|sale|scrap|scrapped|scrapping|write off|written off|writeoff|w off|retirement|retired|derecognition|derecognised|derecognized|proceeds|profit on disposal|loss on disposal|gain on disposal|verkoop|verkope|verkoping|afgeskryf|afskrywing|uitskrywing|uitskrywings|vervreem|vervreemding|geskrap',
);
const disposalNames = word(
  'disposal|disposals|disposed|sold|sale|sales|scrap|scrapped|scrapping|write off|written off|writeoff|retirement|retirements|retired|derecognition|derecognitions|verkoop|verkope|verkoping|uitskrywing|uitskrywings|vervreem',
);

export const hasDisposalWording = (text: string): boolean => disposalWording.test(norm(text));
export const isDisposalName = (text: string): boolean => disposalNames.test(norm(text));

export type StatusFlag = 'sold' | 'scrap' | 'disposed';
const statusWords = new Map<string, StatusFlag>([
  ['sold', 'sold'],
  ['sale', 'sold'],
  ['verkoop', 'sold'],
  ['verkope', 'sold'],
  ['scrap', 'scrap'],
  ['scrapped', 'scrap'],
  ['geskrap', 'scrap'],
  ['disposed', 'disposed'],
  ['disposal', 'disposed'],
  ['written off', 'disposed'],
  ['write off', 'disposed'],
  ['afgeskryf', 'disposed'],
]);

export function statusFlagOf(cells: readonly unknown[]): StatusFlag | undefined {
  for (const cell of cells) {
    const t = norm(cell);
    if (t === '' || t.length > 24) continue;
    const flag = statusWords.get(t);
    if (flag) return flag;
  }
  return undefined;
}

export type DisposalExtent = 'partial_disposal' | 'full_disposal';

export function disposalExtent(input: { statusFlag?: string; cost?: number; carryingAmount?: number }): DisposalExtent {
  const big = (x: number | undefined): boolean => typeof x === 'number' && Math.abs(x) > 1;
  return big(input.cost) || big(input.carryingAmount) ? 'partial_disposal' : 'full_disposal';
}

const proceedsWords = word('proceeds');
const saleValue = /(?:^| )(?:disposal|sale|selling) (?:value|price)(?= |$)/;
export const isProceedsHeading = (heading: string): boolean => {
  const h = norm(heading);
  return proceedsWords.test(h) || saleValue.test(h);
};
export const isDisposalProfitLossHeading = (heading: string): boolean => {
  const h = norm(heading);
  return word('disposal').test(h) && word('profit|loss|gain').test(h);
};
export const isDisposalAmountHeading = (heading: string): boolean => isProceedsHeading(heading) || isDisposalProfitLossHeading(heading);

// ------------------------------------------------------------ scoring

export interface DisposalSignals {
  cost?: number;
  accumulatedDepreciation?: number;
  carryingAmount?: number;
  disposalDateValue?: boolean;
  proceedsValue?: boolean;
  profitLossValue?: boolean;
  disposalDateColumnPresent?: boolean;
  proceedsColumnPresent?: boolean;
  profitLossColumnPresent?: boolean;
  description?: string;
  statusFlag?: StatusFlag;
  sectionHeading?: string;
  sheetName?: string;
}

export type DisposalBand = 'high' | 'medium' | 'low' | 'not_disposal';
export type DisposalSignal =
  | 'negative_cost'
  | 'negative_accdep'
  | 'negative_nbv'
  | 'disposal_date_value'
  | 'proceeds_value'
  | 'profit_loss_value'
  | 'disposal_date_column'
  | 'proceeds_column'
  | 'profit_loss_column'
  | 'disposal_wording'
  | 'status_flag_full_disposal'
  | 'status_flag_partial_disposal'
  | 'disposal_section'
  | 'disposal_sheet';

export interface DisposalScore {
  band: DisposalBand;
  score: number;
  reasons: string[];
  signals: DisposalSignal[];
}

const signalWeights: Record<DisposalSignal, number> = {
  negative_cost: 40,
  negative_accdep: 25,
  negative_nbv: 20,
  disposal_date_value: 35,
  proceeds_value: 35,
  profit_loss_value: 30,
  disposal_date_column: 8,
  proceeds_column: 8,
  profit_loss_column: 8,
  disposal_wording: 45,
  status_flag_full_disposal: 60,
  status_flag_partial_disposal: 12,
  disposal_section: 60,
  disposal_sheet: 60,
};

export const disposalBand = (score: number): DisposalBand =>
  score >= 60 ? 'high' : score >= 30 ? 'medium' : score >= 12 ? 'low' : 'not_disposal';

const below0 = (x: number | undefined): boolean => typeof x === 'number' && x < 0;

export function scoreDisposal(s: DisposalSignals): DisposalScore {
  const signals: DisposalSignal[] = [];
  const reasons: string[] = [];
  const negCost = below0(s.cost);
  const negAcc = below0(s.accumulatedDepreciation);
  const negNbv = below0(s.carryingAmount);
  if (negCost) signals.push('negative_cost');
  if (negAcc) signals.push('negative_accdep');
  if (negNbv) signals.push('negative_nbv');
  if (negCost && negAcc) reasons.push('Negative cost and accumulated depreciation indicate this may reverse an existing asset.');
  else if (negCost) reasons.push('A negative cost suggests this row reverses a previously recorded asset.');
  else if (negAcc || negNbv) reasons.push('A negative accumulated depreciation or book value suggests this row reverses a previously recorded asset.');
  const anyValue = !!(s.disposalDateValue || s.proceedsValue || s.profitLossValue);
  if (anyValue) {
    if (s.disposalDateValue) signals.push('disposal_date_value');
    if (s.proceedsValue) signals.push('proceeds_value');
    if (s.profitLossValue) signals.push('profit_loss_value');
    reasons.push('A disposal date, proceeds or profit/loss on disposal value is populated.');
  } else {
    if (s.disposalDateColumnPresent) signals.push('disposal_date_column');
    if (s.proceedsColumnPresent) signals.push('proceeds_column');
    if (s.profitLossColumnPresent) signals.push('profit_loss_column');
  }
  if (s.description && hasDisposalWording(s.description)) {
    signals.push('disposal_wording');
    reasons.push('The description mentions a disposal, sale, scrapping or write-off.');
  }
  if (s.statusFlag) {
    if (disposalExtent(s) === 'full_disposal') {
      signals.push('status_flag_full_disposal');
      reasons.push(`Status flag "${s.statusFlag}" with no remaining take-on cost — fully disposed/scrapped.`);
    } else {
      signals.push('status_flag_partial_disposal');
      reasons.push(`Status flag "${s.statusFlag}" with remaining take-on cost — treated as a partial disposal; remaining balances are kept.`);
    }
  }
  const section = !!s.sectionHeading && isDisposalName(s.sectionHeading);
  const sheet = !!s.sheetName && isDisposalName(s.sheetName);
  if (section) signals.push('disposal_section');
  if (sheet) signals.push('disposal_sheet');
  if (section || sheet) reasons.push('The row appears in a disposal/write-off section.');
  const score = signals.reduce((sum, sig) => sum + signalWeights[sig], 0);
  return { band: disposalBand(score), score, reasons, signals };
}

// ------------------------------------------------------------ pairs

/** Whether a net amount cancels within the tolerance of a cost (the larger of 1 and 0.5 % of it). */
export const zeroNet = (cost: number, net: number): boolean => Math.abs(net) <= Math.max(1, 0.005 * Math.abs(cost));

export interface DisposalPair {
  id: string;
  positiveRowId: string;
  negativeRowId: string;
  evidence: readonly string[];
}

export interface PairRow {
  id: string;
  sheetName: string;
  assetId?: string;
  referenceCode?: string;
  description?: string;
  cost?: number;
  accumulatedDepreciation?: number;
}

export type PairStatus = 'unreviewed' | 'confirmed_disposal' | 'not_disposal' | 'unresolved';
export type PairConfidence = 'high' | 'medium' | 'low';

const strongEvidence = new Set(['same Asset ID', 'same serial/registration', 'same description', 'adjacent contra row directly beneath the asset']);
const uncounted = new Set(['same description', 'same sheet']);

const amount = (x: number | undefined): number => (typeof x === 'number' && Number.isFinite(x) ? x : 0);

export function pairConfidence(pair: DisposalPair, positiveRow: PairRow, negativeRow: PairRow): PairConfidence {
  const net = zeroNet(amount(positiveRow.cost), amount(positiveRow.cost) + amount(negativeRow.cost));
  const strong = pair.evidence.some((e) => strongEvidence.has(e));
  const counted = pair.evidence.filter((e) => !uncounted.has(e)).length;
  if (net && strong && counted >= 3) return 'high';
  if ((net && counted >= 1) || pair.evidence.length >= 3) return 'medium';
  return 'low';
}

export interface DisposalPairView {
  pairId: string;
  status: PairStatus;
  positiveRow: PairRow;
  negativeRow: PairRow;
  sourceSheet: string;
  assetCode: string;
  positiveDescription: string;
  negativeDescription: string;
  positiveCost?: number;
  negativeCost?: number;
  netCostEffect: number;
  positiveAccDep?: number;
  negativeAccDep?: number;
  netAccDepEffect?: number;
  confidence: PairConfidence;
  matchReasons: readonly string[];
}

export interface PairSummary {
  possibleDisposalPairs: number;
  highConfidencePairs: number;
  mediumLowConfidencePairs: number;
  totalPositiveCost: number;
  totalNegativeCost: number;
  netCostEffect: number;
  totalPositiveAccDep?: number;
  totalNegativeAccDep?: number;
  netAccDepEffect?: number;
}

export interface PairOverride {
  pairId: string;
  status: PairStatus;
}

const hasNum = (x: number | undefined): x is number => typeof x === 'number' && Number.isFinite(x);
const sum = (xs: readonly number[]): number => xs.reduce((a, b) => a + b, 0);

export function pairViews(
  rows: readonly PairRow[],
  pairs: readonly DisposalPair[],
  overrides: readonly PairOverride[],
): { pairs: DisposalPairView[]; summary: PairSummary } {
  const byId = new Map(rows.map((r) => [r.id, r]));
  const statusOf = new Map(overrides.map((o) => [o.pairId, o.status]));
  const views: DisposalPairView[] = [];
  for (const pair of pairs) {
    const pos = byId.get(pair.positiveRowId);
    const neg = byId.get(pair.negativeRowId);
    if (!pos || !neg) continue;
    const view: DisposalPairView = {
      pairId: pair.id,
      status: statusOf.get(pair.id) ?? 'unreviewed',
      positiveRow: pos,
      negativeRow: neg,
      sourceSheet: pos.sheetName === neg.sheetName ? pos.sheetName : `${pos.sheetName} / ${neg.sheetName}`,
      assetCode: pos.referenceCode || pos.assetId || neg.referenceCode || neg.assetId || '',
      positiveDescription: pos.description ?? '',
      negativeDescription: neg.description ?? '',
      positiveCost: pos.cost,
      negativeCost: neg.cost,
      netCostEffect: amount(pos.cost) + amount(neg.cost),
      confidence: pairConfidence(pair, pos, neg),
      matchReasons: pair.evidence,
    };
    if (hasNum(pos.accumulatedDepreciation) || hasNum(neg.accumulatedDepreciation)) {
      view.positiveAccDep = pos.accumulatedDepreciation;
      view.negativeAccDep = neg.accumulatedDepreciation;
      view.netAccDepEffect = amount(pos.accumulatedDepreciation) + amount(neg.accumulatedDepreciation);
    }
    views.push(view);
  }
  const high = views.filter((v) => v.confidence === 'high').length;
  const summary: PairSummary = {
    possibleDisposalPairs: views.length,
    highConfidencePairs: high,
    mediumLowConfidencePairs: views.length - high,
    totalPositiveCost: sum(views.map((v) => amount(v.positiveCost))),
    totalNegativeCost: sum(views.map((v) => amount(v.negativeCost))),
    netCostEffect: sum(views.map((v) => v.netCostEffect)),
  };
  const withAccDep = views.filter((v) => v.netAccDepEffect !== undefined);
  if (withAccDep.length) {
    summary.totalPositiveAccDep = sum(withAccDep.map((v) => amount(v.positiveAccDep)));
    summary.totalNegativeAccDep = sum(withAccDep.map((v) => amount(v.negativeAccDep)));
    summary.netAccDepEffect = sum(withAccDep.map((v) => v.netAccDepEffect as number));
  }
  return { pairs: views, summary };
}

export type PairFilter = 'confirmed' | 'not_disposal' | 'unresolved' | 'all' | string;

export function filterPairs(pairs: readonly DisposalPairView[], filter: PairFilter): DisposalPairView[] {
  switch (filter) {
    case 'all':
      return [...pairs];
    case 'confirmed':
      return pairs.filter((p) => p.status === 'confirmed_disposal');
    case 'not_disposal':
      return pairs.filter((p) => p.status === 'not_disposal');
    case 'unresolved':
      return pairs.filter((p) => p.status === 'unresolved');
    default:
      return pairs.filter((p) => p.status === 'unreviewed');
  }
}

const isZeroNetPair = (p: DisposalPairView): boolean => zeroNet(amount(p.positiveCost), p.netCostEffect);

export interface PairTotals {
  totalPairs: number;
  confirmedDisposals: number;
  remainingToReview: number;
  unresolvedPairs: number;
  highConfidenceZeroNetPairs: number;
  netCostEffect: number;
  netAccDepEffect?: number;
}

export function pairTotals(pairs: readonly DisposalPairView[]): PairTotals {
  const count = (s: PairStatus): number => pairs.filter((p) => p.status === s).length;
  const totals: PairTotals = {
    totalPairs: pairs.length,
    confirmedDisposals: count('confirmed_disposal'),
    remainingToReview: count('unreviewed'),
    unresolvedPairs: count('unresolved'),
    highConfidenceZeroNetPairs: pairs.filter((p) => p.confidence === 'high' && isZeroNetPair(p)).length,
    netCostEffect: sum(pairs.map((p) => p.netCostEffect)),
  };
  const withAccDep = pairs.filter((p) => p.netAccDepEffect !== undefined);
  if (withAccDep.length) totals.netAccDepEffect = sum(withAccDep.map((p) => p.netAccDepEffect as number));
  return totals;
}

export const autoConfirmDecisions = (pairs: readonly DisposalPairView[]): PairOverride[] =>
  pairs.filter((p) => p.confidence === 'high' && isZeroNetPair(p)).map((p) => ({ pairId: p.pairId, status: 'confirmed_disposal' }));

export const markUnreviewedUnresolved = (pairs: readonly DisposalPairView[]): PairOverride[] =>
  pairs.filter((p) => p.status === 'unreviewed').map((p) => ({ pairId: p.pairId, status: 'unresolved' }));

export const nonZeroPairText =
  'This pair does not cancel to zero. Ledvik has not treated it as a confirmed disposal. It will be exported separately for accountant review.';

const statusLabels: Record<PairStatus, string> = {
  confirmed_disposal: 'Confirmed disposal',
  not_disposal: 'Not a disposal',
  unresolved: 'Unresolved - accountant review required',
  unreviewed: 'Unreviewed',
};

export const statusLabel = (status: PairStatus): string => statusLabels[status];
export const exportStatus = (status: PairStatus): Exclude<PairStatus, 'unreviewed'> => (status === 'unreviewed' ? 'unresolved' : status);

// ------------------------------------------------------------ contra lines

export interface ContraCandidate {
  id: string;
  kind?: 'asset' | 'other';
  status?: string;
  disposalPairId?: string;
  cost?: number;
  /** The row's disposal score; evidence is any band above `not_disposal`. */
  disposal?: Pick<DisposalScore, 'band'>;
}

export const contraReason =
  "Excluded as a reconciling item: a negative contra line that the source sheet's own total includes. Until the source register is corrected, the clean register's class total is higher than the source total by exactly this amount — the Import Summary names it so the difference is explained, not hidden.";

const isContra = (r: ContraCandidate): boolean =>
  (r.kind ?? 'asset') === 'asset' &&
  r.status !== 'excluded' &&
  !r.disposalPairId &&
  below0(r.cost) &&
  !!r.disposal &&
  r.disposal.band !== 'not_disposal';

export const contraRows = <R extends ContraCandidate>(rows: readonly R[]): R[] => rows.filter(isContra);

export function excludeContraRows<R extends ContraCandidate>(rows: readonly R[]): (R & { excludedReason?: string })[] {
  return rows.map((r) => (isContra(r) ? { ...r, status: 'excluded', excludedReason: contraReason } : r));
}

// ------------------------------------------------------------ rand text

/** "R1 234 567.50", "-R1 234.50"; "—" for anything that is not a finite number. */
export function formatRand(value: number): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  const cents = Math.round(Math.abs(value) * 100);
  const whole = Math.floor(cents / 100).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
  const text = `R${whole}.${String(cents % 100).padStart(2, '0')}`;
  return value < 0 && cents > 0 ? `-${text}` : text;
}

/** "R9 000", "R8 500.50": rounded to cents, whole rands without ".00". */
export function formatRandShort(value: number): string {
  const text = formatRand(value);
  return text.endsWith('.00') ? text.slice(0, -3) : text;
}
