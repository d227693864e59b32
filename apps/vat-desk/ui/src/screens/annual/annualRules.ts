// The annual working paper's rules apart from drawing: the four steps and
// which is next, each control's change to the annual record with its
// message, the state of each period code in the periods table, the open
// monthly warnings and the counted texts. The evaluation is the annual
// engine's; nothing here recomputes a figure.

import {
  annualItemProblems,
  countMaterialComparisons,
  makeBlankBoxConfirmations,
  annualTotalDefinitions,
  reopenAnnualPreparation,
  type AnnualEvaluation,
  type AnnualTotal,
  type AnnualTotalKey,
  type BlankBoxBlocker,
} from '../../reconciliation/annual';
import { isMaterial, reconcilePeriod } from '../../reconciliation/period';
import { parseAmountText } from '../../vat201/amounts';
import { vat201ReviewItems, type ReviewItem } from '../../period_import/periodImport';
import { nowStamp, type AnnualReconcilingItem, type AnnualReconciliation, type FinancialStatementInputs, type VatClient } from '../../document/document';
import { monthName } from '../../periods/periods';

export type AnnualChange = (record: AnnualReconciliation) => AnnualReconciliation;
/** A control's outcome: a change of the record with its message, a refusal with its message, or nothing. */
export type AnnualAction = { kind: 'change'; change: AnnualChange; message: string } | { kind: 'refused'; message: string } | { kind: 'none' };

export const annualMessages = {
  input: 'Annual input updated. Preparation was reopened for review.',
  evidence: 'Annual working-paper evidence updated. Preparation was reopened for review.',
  blankConfirmed: 'Blank boxes confirmed as nil. The totals that needed them now calculate, and the confirmation is on the working paper.',
  blankWithdrawn: 'Blank-box confirmation withdrawn. Any total that relied on it is unavailable again.',
  itemAdded: 'Annual reconciling item added. Complete and accept its evidence before preparation.',
  itemUpdated: 'Annual reconciling item updated and reopened for acceptance.',
  itemAccepted: 'Annual reconciling item accepted. Re-mark preparation after reviewing the current paper.',
  itemRefused: (problems: readonly string[]) => `Complete this annual item before acceptance: ${problems.join('; ')}.`,
  itemReopened: 'Annual reconciling item reopened for review.',
  itemRemoved: 'Annual reconciling item removed. Preparation was reopened for review.',
  prepared: 'Annual preparation recorded against the current working paper.',
  preparerMissing: 'Enter the preparer name before marking the annual working paper as prepared.',
  unprepared: 'Annual working paper reopened for preparation.',
  invalidItemAmount: 'Signed amount is not valid. Use a decimal point or decimal comma.',
} as const;

const reopen = (record: AnnualReconciliation, at: string) => reopenAnnualPreparation(record, false, at);

/** An annual figure typed: blank stores null, the same value does nothing, text that is not an amount is refused. */
export function inputEdit(record: AnnualReconciliation, field: keyof FinancialStatementInputs, label: string, typed: string, at = nowStamp()): AnnualAction {
  const read = parseAmountText(typed);
  if (read.kind === 'invalid') return { kind: 'refused', message: `${label} is not a valid amount. Use a decimal point or decimal comma.` };
  if (read.value === record.financialStatementInputs[field]) return { kind: 'none' };
  return {
    kind: 'change',
    change: (r) => ({ ...reopen(r, at), financialStatementInputs: { ...r.financialStatementInputs, [field]: read.value } }),
    message: annualMessages.input,
  };
}

type EvidenceField = 'notes' | 'periodScopeNote' | 'preparedBy' | 'periodScopeConfirmed';

/** Notes, the scope note and tick and the preparer name: every change reopens the paper. */
export function evidenceEdit<F extends EvidenceField>(record: AnnualReconciliation, field: F, value: AnnualReconciliation[F], at = nowStamp()): AnnualAction {
  if (record[field] === value) return { kind: 'none' };
  return { kind: 'change', change: (r) => ({ ...reopen(r, at), [field]: value }), message: annualMessages.evidence };
}

export function confirmBlankBoxes(blockers: readonly BlankBoxBlocker[], confirmedBy: string, evidence: string, at = nowStamp()): AnnualAction {
  const added = makeBlankBoxConfirmations(blockers, confirmedBy, evidence, at);
  return { kind: 'change', change: (r) => ({ ...reopen(r, at), blankBoxConfirmations: [...r.blankBoxConfirmations, ...added] }), message: annualMessages.blankConfirmed };
}

export function withdrawBlankBoxes(id: string, at = nowStamp()): AnnualAction {
  return {
    kind: 'change',
    change: (r) => ({ ...reopen(r, at), blankBoxConfirmations: r.blankBoxConfirmations.filter((c) => c.id !== id) }),
    message: annualMessages.blankWithdrawn,
  };
}

export function addItem(item: AnnualReconcilingItem, at = nowStamp()): AnnualAction {
  return { kind: 'change', change: (r) => ({ ...reopen(r, at), reconcilingItems: [...r.reconcilingItems, item] }), message: annualMessages.itemAdded };
}

const withItem = (id: string, change: (i: AnnualReconcilingItem) => AnnualReconcilingItem, at: string): AnnualChange => (r) => ({
  ...reopen(r, at),
  reconcilingItems: r.reconcilingItems.map((i) => (i.id === id ? change(i) : i)),
});

export function editItem(item: AnnualReconcilingItem, fields: Partial<AnnualReconcilingItem>, at = nowStamp()): AnnualAction {
  if (Object.entries(fields).every(([k, v]) => item[k as keyof AnnualReconcilingItem] === v)) return { kind: 'none' };
  return { kind: 'change', change: withItem(item.id, (i) => ({ ...i, ...fields, resolved: false, resolvedAt: null, updatedAt: at }), at), message: annualMessages.itemUpdated };
}

/** A signed amount typed on an item: blank stores 0. */
export function itemAmountEdit(item: AnnualReconcilingItem, typed: string, at = nowStamp()): AnnualAction {
  const read = parseAmountText(typed);
  if (read.kind === 'invalid') return { kind: 'refused', message: annualMessages.invalidItemAmount };
  return editItem(item, { amount: read.value ?? 0 }, at);
}

export function setItemAccepted(item: AnnualReconcilingItem, accepted: boolean, at = nowStamp()): AnnualAction {
  if (!accepted) return { kind: 'change', change: withItem(item.id, (i) => ({ ...i, resolved: false, resolvedAt: null, updatedAt: at }), at), message: annualMessages.itemReopened };
  const problems = annualItemProblems({ ...item, resolved: true });
  if (problems.length > 0) return { kind: 'refused', message: annualMessages.itemRefused(problems) };
  return { kind: 'change', change: withItem(item.id, (i) => ({ ...i, resolved: true, resolvedAt: at, updatedAt: at }), at), message: annualMessages.itemAccepted };
}

export function removeItem(id: string, at = nowStamp()): AnnualAction {
  return { kind: 'change', change: (r) => ({ ...reopen(r, at), reconcilingItems: r.reconcilingItems.filter((i) => i.id !== id) }), message: annualMessages.itemRemoved };
}

/** The preparation mark: set only with a preparer name, and never reopening the paper. */
export function markPrepared(record: AnnualReconciliation, prepared: boolean, at = nowStamp()): AnnualAction {
  if (!prepared) return { kind: 'change', change: (r) => ({ ...r, preparationComplete: false, preparedAt: null }), message: annualMessages.unprepared };
  if (record.preparedBy.trim() === '') return { kind: 'refused', message: annualMessages.preparerMissing };
  return { kind: 'change', change: (r) => ({ ...r, preparationComplete: true, preparedAt: at, updatedAt: at }), message: annualMessages.prepared };
}

// ---- The steps --------------------------------------------------------------------------------

export interface AnnualStep {
  number: 1 | 2 | 3 | 4;
  title: string;
  detail: string;
  complete: boolean;
}

const neededInputs = ['revenueOrSales', 'standardRatedSales', 'outputVatPerBooks', 'inputVatPerBooks'] as const;
const comparisonKeys = ['revenueOrSalesComparison', 'standardRatedSalesComparison', 'outputVatComparison', 'inputVatComparison'] as const;

export function annualSteps(client: VatClient, record: AnnualReconciliation, evaluation: AnnualEvaluation): AnnualStep[] {
  const c = evaluation.coverage;
  const scopeCovered = record.periodScopeConfirmed && record.periodScopeNote.trim() !== '';
  const legacy = client.legacyMigrationEvidence?.scopeReviewRequired === true;
  const step1 =
    c.importedPeriods > 0 &&
    c.duplicatePeriodCodes.length === 0 &&
    c.unexpectedPeriodCodes.length === 0 &&
    c.periodsWithReviewItems.length === 0 &&
    c.startedIncompletePeriodCodes.length === 0 &&
    evaluation.totals.outputVat.value !== null &&
    evaluation.totals.totalInputVat.value !== null &&
    evaluation.totals.payableRefundableBeforeDiesel.value !== null &&
    (c.missingPeriodCodes.length === 0 || scopeCovered) &&
    (!c.customScope || scopeCovered) &&
    (!legacy || scopeCovered);
  const step2 = neededInputs.every((f) => typeof record.financialStatementInputs[f] === 'number');
  const step3 =
    record.reconcilingItems.every((i) => i.resolved) &&
    comparisonKeys.every((k) => evaluation[k].unexplained !== null && !isMaterial(evaluation[k].unexplained));
  return [
    { number: 1, title: 'Check the monthly returns', detail: 'Make sure the right VAT201 periods are present and deal with any monthly review items.', complete: step1 },
    { number: 2, title: 'Enter four yearly figures', detail: 'Copy revenue, standard-rated sales, output VAT and input VAT from the annual records.', complete: step2 },
    { number: 3, title: 'Explain the differences', detail: 'Compare both sides and add a supported reconciling item for anything that does not agree.', complete: step3 },
    { number: 4, title: 'Add your name and finish', detail: 'Review the paper, add the preparer name, and mark it as prepared.', complete: evaluation.status === 'Complete' },
  ];
}

/** "<client> · FY <year> · year ended <day> <month> <year>", and " · VAT <number>" when there is one. */
export function annualSubtitle(client: VatClient): string {
  const day = new Date(Date.UTC(client.financialYear, client.financialYearEndMonth, 0)).getUTCDate();
  const name = client.clientName.trim() === '' ? 'Unnamed VAT client' : client.clientName;
  const vat = client.vatNumber.trim() === '' ? '' : ` · VAT ${client.vatNumber}`;
  return `${name} · FY ${client.financialYear} · year ended ${day} ${monthName(client.financialYearEndMonth)} ${client.financialYear}${vat}`;
}

export function strip(evaluation: AnnualEvaluation): { coverage: string; explain: string } {
  const c = evaluation.coverage;
  const missing = c.missingPeriodCodes.length;
  const n = countMaterialComparisons(evaluation);
  return {
    coverage: `${c.importedPeriods} of ${c.expectedPeriods} imported${missing > 0 ? ` · ${missing} missing` : ''}`,
    explain: n === 0 ? 'Nothing left to explain' : `${n} ${n === 1 ? 'comparison' : 'comparisons'} still to explain`,
  };
}

// ---- Periods ------------------------------------------------------------------------------------

export interface PeriodTableRow {
  code: string;
  scope: string;
  state: string;
  periodIds: string[];
}

/** The expected codes, then the unexpected, then the excluded, each once, with the records of each code. */
export function periodTableRows(client: VatClient, evaluation: AnnualEvaluation): PeriodTableRow[] {
  const c = evaluation.coverage;
  const codes = [...new Set([...c.expectedPeriodCodes, ...c.unexpectedPeriodCodes, ...c.excludedPeriodCodes])];
  return codes.map((code) => {
    const records = client.periods.filter((p) => p.periodCode === code);
    const excluded = c.excludedPeriodCodes.includes(code);
    const unexpected = c.unexpectedPeriodCodes.includes(code);
    let state: string;
    if (excluded) {
      state =
        records.length > 1
          ? 'Duplicate stored records'
          : records.length === 0
            ? 'Not present'
            : records[0]!.vat201Imported
              ? reconcilePeriod(records[0]!, client.vatNumber).derivedStatus
              : 'Not imported';
    } else if (c.duplicatePeriodCodes.includes(code)) state = 'Duplicate — review required';
    else if (unexpected) state = 'Included — cycle review required';
    else if (c.missingPeriodCodes.includes(code)) state = 'Missing VAT201';
    else if (c.periodsWithReviewItems.includes(code)) state = 'Review required';
    else if (c.reconciledPeriodCodes.includes(code)) state = 'Reconciled';
    else if (c.incompletePeriodCodes.includes(code)) state = 'Incomplete';
    else state = 'Imported';
    return {
      code,
      scope: excluded ? 'Excluded — outside selected year' : unexpected ? 'Included — unexpected for configured cycle' : 'Included',
      state,
      periodIds: records.map((p) => p.id),
    };
  });
}

/** Whether the periods table starts open: never in annual-only mode, else when anything needs a look. */
export function periodsTableOpen(client: VatClient, evaluation: AnnualEvaluation): boolean {
  if (client.workingMode === 'annual_only') return false;
  const c = evaluation.coverage;
  return [c.missingPeriodCodes, c.periodsWithReviewItems, c.incompletePeriodCodes, c.duplicatePeriodCodes, c.unexpectedPeriodCodes].some((l) => l.length > 0);
}

export interface OpenWarning {
  periodId: string;
  periodCode: string;
  item: ReviewItem;
  line: string;
  accept: string;
}

/** Every review item of every period of the client, in the year or not, neither resolved nor accepted. */
export function openMonthlyWarnings(client: VatClient): OpenWarning[] {
  return client.periods.flatMap((p) =>
    vat201ReviewItems(p)
      .filter((i) => !i.resolved && !i.accepted)
      .map((item) => ({
        periodId: p.id,
        periodCode: p.periodCode,
        item,
        line: item.boxCode === null ? p.periodCode : `${p.periodCode} · Box ${item.boxCode}`,
        accept: item.boxCode === null ? `Accept warning for ${p.periodCode}` : `Accept Box ${item.boxCode} for ${p.periodCode}`,
      })),
  );
}

export function openWarningsHeading(n: number): string {
  return n === 1 ? `${n} monthly warning is holding this paper open` : `${n} monthly warnings are holding this paper open`;
}

export function blankBoxCountText(blockers: readonly BlankBoxBlocker[]): string {
  const b = blockers.reduce((s, x) => s + x.boxCodes.length, 0);
  const r = blockers.length;
  return `${b} blank ${b === 1 ? 'box' : 'boxes'} across ${r} ${r === 1 ? 'return' : 'returns'}`;
}

export function scopeBoxShown(client: VatClient, evaluation: AnnualEvaluation): boolean {
  return evaluation.coverage.missingPeriodCodes.length > 0 || evaluation.coverage.customScope || client.legacyMigrationEvidence?.scopeReviewRequired === true;
}

// ---- Screen words --------------------------------------------------------------------------------

export const categoryLabels: Record<AnnualReconcilingItem['category'], string> = {
  sales_timing: 'Sales timing difference',
  vat_inclusive_exclusive: 'VAT-inclusive / VAT-exclusive difference',
  zero_rated_classification: 'Zero-rated classification difference',
  exempt_or_non_supply: 'Exempt or non-supply difference',
  capital_purchases: 'Capital purchases',
  non_capital_purchases: 'Non-capital purchases',
  prior_period_correction: 'Prior-period correction',
  manual_adjustment: 'Manual adjustment',
  other: 'Other explained difference',
};

export const componentLabels: Record<AnnualReconcilingItem['component'], string> = {
  sales: 'Overall revenue or sales comparison',
  standard_rated_sales: 'Standard-rated sales comparison',
  output_vat: 'Output VAT comparison',
  input_vat: 'Input VAT comparison',
  other: 'Supporting item only',
};

export const sideLabels: Record<AnnualReconcilingItem['side'], string> = {
  vat201: 'VAT201 return',
  financial_statements: 'Annual financial records',
  both: 'Both sides',
};

/** The screen label and detail of each of the 23 annual totals, in their order. */
export const totalLabels: readonly { key: AnnualTotalKey; label: string; detail: string }[] = [
  { key: 'standardRateOrdinaryInclusive', label: 'Ordinary standard-rated supplies, VAT inclusive', detail: 'Declared ordinary standard-rated supply value.' },
  { key: 'standardRateCapitalInclusive', label: 'Capital standard-rated supplies, VAT inclusive', detail: 'Declared standard-rated capital goods and services.' },
  { key: 'standardRateInclusiveTotal', label: 'Standard-rated supplies, VAT inclusive — total', detail: 'Ordinary and capital standard-rated supplies combined.' },
  { key: 'standardRateOrdinaryExclusive', label: 'Ordinary standard-rated sales, VAT exclusive', detail: "Calculated from the return's declared inclusive value and related output VAT." },
  { key: 'standardRateCapitalExclusive', label: 'Capital standard-rated sales, VAT exclusive', detail: 'Shown separately so capital disposals are not silently treated as ordinary revenue.' },
  { key: 'standardRateExclusiveTotal', label: 'Standard-rated sales, VAT exclusive — total', detail: 'Calculated total of ordinary and capital standard-rated supplies.' },
  { key: 'zeroRatedExcludingExports', label: 'Zero-rated supplies excluding exports', detail: 'Direct declaration value, kept separate from exports.' },
  { key: 'zeroRatedExports', label: 'Zero-rated exported goods', detail: 'Direct declaration value for exports.' },
  { key: 'zeroRatedTotal', label: 'Zero-rated sales — total', detail: 'Calculated combination of the two declared zero-rated categories.' },
  { key: 'exemptAndNonSupplies', label: 'Exempt and non-supplies', detail: 'The VAT201 source combines exempt activity and non-supplies; Ledvik does not split them.' },
  { key: 'declaredSalesAndNonSuppliesBasis', label: 'Declared sales and non-supplies basis', detail: 'Calculated presentation basis; it is not a financial-statement revenue total.' },
  { key: 'outputVat', label: 'Output VAT', detail: 'Authoritative declared output VAT total used by the monthly reconciliation.' },
  { key: 'capitalInputDomestic', label: 'Capital input VAT — domestic', detail: 'Direct declaration value for capital goods and services.' },
  { key: 'capitalInputImported', label: 'Capital input VAT — imported', detail: 'Direct declaration value for imported capital goods.' },
  { key: 'capitalInputTotal', label: 'Capital input VAT — total', detail: 'Calculated combination; direct source components remain visible above.' },
  { key: 'nonCapitalInputDomestic', label: 'Non-capital input VAT — domestic', detail: 'Direct declaration value for other goods and services.' },
  { key: 'nonCapitalInputImported', label: 'Non-capital input VAT — imported', detail: 'Direct declaration value for imported other goods.' },
  { key: 'nonCapitalInputTotal', label: 'Non-capital input VAT — total', detail: 'Calculated combination; source categories remain separately reviewable.' },
  { key: 'inputAdjustments', label: 'Input VAT adjustments', detail: 'Change-in-use, bad-debt and other declared input adjustments combined.' },
  { key: 'totalInputVat', label: 'Total input VAT', detail: 'Authoritative declared input VAT total used by the monthly reconciliation.' },
  { key: 'payableRefundableBeforeDiesel', label: 'VAT payable / (receivable) before diesel', detail: 'Signed declared amount. Refundable amounts retain the source sign.' },
  { key: 'dieselRefundAmount', label: 'Diesel refund amount', detail: 'Direct source value shown separately; blank diesel boxes never become zero.' },
  { key: 'payableRefundableAfterDiesel', label: 'Total payable / (receivable) after diesel', detail: 'Direct final declaration value. Monthly reconciliation continues to use Box 20.' },
];

/** A total's formula from its parts: "Box 1 − Box 4 + Box 1A". */
export function totalFormula(key: AnnualTotalKey): string {
  const parts = annualTotalDefinitions.find((d) => d.key === key)!.parts as readonly string[];
  return parts
    .map((p, i) => {
      const code = p.replace(/^-/, '').replace(/\(0\)$/, '');
      const sign = p.startsWith('-') ? (i === 0 ? '−' : ' − ') : i === 0 ? '' : ' + ';
      return `${sign}Box ${code}`;
    })
    .join('');
}

/** Why a total is unavailable: the blank boxes of the periods that miss them, or no supported values at all. */
export function unavailableText(total: AnnualTotal): string {
  return total.missingValuePeriodCodes.length > 0
    ? `Blank source value in ${total.missingValuePeriodCodes.join(', ')}. No zero has been assumed — confirm above that those boxes are blank on the return and this will calculate.`
    : 'No supported imported source values are available. No zero has been assumed.';
}
