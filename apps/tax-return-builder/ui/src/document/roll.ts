// Rolling a workbook into the next year: the next year end, and the next
// year's document built from this year's document and its compiled output.

import { daysInMonth } from '@ledvik/ui-shared/dates';
import { isPresent } from './amounts';
import {
  createDefaultDocument,
  defaultAssessedLossDeferredTax,
  defaultCgt,
  defaultDoubtfulDebts,
  defaultFarmingLimit,
  defaultS6quat,
  defaultTaxBalance,
} from './defaults';
import type { ScheduleRow, TaxWorkbookDocument } from './document';

const isoDay = /^(\d{4})-(\d{2})-(\d{2})$/;
const pad = (n: number, width: number) => String(n).padStart(width, '0');

/**
 * The year end a year after a "YYYY-MM-DD" year end: a month's last day (or
 * a day past it) gives the same month's last day (2027-02-28 gives
 * 2028-02-29, 2028-02-29 gives 2029-02-28), any other day is kept. A text
 * that is not such a date (a month outside 01 to 12, a day 00) is returned
 * unchanged.
 */
export function nextYearEnd(yearEnd: string): string {
  const m = isoDay.exec(yearEnd);
  if (!m) return yearEnd;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1) return yearEnd;
  const last = daysInMonth(year + 1, month);
  const kept = day >= daysInMonth(year, month) ? last : Math.min(day, last);
  return `${pad(year + 1, 4)}-${pad(month, 2)}-${pad(kept, 2)}`;
}

/**
 * The members of this year's compiled output the roll reads; the rest of
 * the compiled output is not looked at.
 */
export interface RolledCompiledOutput {
  currentTax: {
    assessedLossCarriedForward?: number;
    closingTaxBalance?: number;
    assessedLossDeferredTax?: {
      recognitionOption?: string;
      recognisedAssessedLossAmount?: number;
      unrecognisedAssessedLossAmount?: number;
    };
    donations?: {
      excessCarriedForward?: number;
      limitBase?: string;
      recognitionOption?: string;
      recognisedDta?: number;
      recognisedCarriedForward?: number;
    };
    cgt?: { assessedCapitalLossCarriedForward?: number };
    s6quat?: { unusedRebateCarriedForward?: number };
    doubtfulDebts?: { currentYearAllowance?: number; currentYearProvision?: number };
    capitalDevelopment?: { closingBalance?: number };
  };
  deferredTax?: { items?: readonly { id: string; position?: string; closingBalance?: number }[] };
}

/** The UTC date of an instant as "YYYY-MM-DD". */
function utcDay(at: Date): string {
  return `${pad(at.getUTCFullYear(), 4)}-${pad(at.getUTCMonth() + 1, 2)}-${pad(at.getUTCDate(), 2)}`;
}

/** Whether a schedule row is measured: marked so, or not marked balance-only while it holds a closing figure. */
function isMeasured(row: ScheduleRow): boolean {
  if (row.inputMode === 'measured') return true;
  return row.inputMode !== 'manual' && (isPresent(row.closingCarryingAmount) || isPresent(row.closingTaxBase));
}

function rolledScheduleRow(row: ScheduleRow, compiled: RolledCompiledOutput): ScheduleRow {
  const kept: ScheduleRow = { id: row.id, description: row.description, deferredLinkKey: row.deferredLinkKey };
  if (isMeasured(row)) {
    return {
      ...kept,
      inputMode: 'measured',
      itemKind: row.itemKind,
      taxRate: row.taxRate,
      openingBalance: 0,
      openingCarryingAmount: row.closingCarryingAmount,
      openingTaxBase: row.closingTaxBase,
    };
  }
  const compiledRow = compiled.deferredTax?.items?.find((item) => item.id === row.id);
  const position =
    compiledRow && compiledRow.position !== undefined && compiledRow.position !== 'nil' ? compiledRow.position : row.position;
  const closing = compiledRow?.closingBalance ?? row.closingBalance;
  return {
    ...kept,
    inputMode: 'manual',
    taxRate: row.taxRate,
    position: position as ScheduleRow['position'],
    openingBalance: closing,
    closingBalance: closing,
  };
}

/**
 * Next year's document: the company, rate and difference rows carried (the
 * rows' amounts at 0), this year's closing figures as next year's opening
 * ones, this year's rate as the prior-year rate, and a dated note on the
 * assessed loss. Deferred tax items, reconciling items, review acceptances
 * and section 20 rules are not carried. `today` dates the note (UTC).
 */
export function rollDocumentToNextYear(
  document: TaxWorkbookDocument,
  compiled: RolledCompiledOutput,
  today: Date = new Date(),
): TaxWorkbookDocument {
  const c = compiled.currentTax;
  const next = createDefaultDocument();
  next.disclaimerAccepted = true;
  next.setupComplete = true;
  next.companyName = document.companyName;
  next.responsiblePerson = document.responsiblePerson;
  next.taxRate = document.taxRate;
  next.financialYearEnd = nextYearEnd(document.financialYearEnd);
  next.priorYearTaxRate = document.taxRate;
  next.currentPage = 'current';

  const current = next.currentTax;
  current.accountingProfit = 0;
  current.permanentDifferences = (document.currentTax.permanentDifferences ?? []).map((row) => ({ ...row, amount: 0 }));
  current.temporaryDifferences = (document.currentTax.temporaryDifferences ?? []).map((row) => ({ ...row, amount: 0 }));

  const donationOption = c.donations?.recognitionOption ?? 'review_required';
  current.donations = {
    currentYearDonations: 0,
    broughtForwardExcess: c.donations?.excessCarriedForward ?? 0,
    limitBase: c.donations?.limitBase ?? 'after_assessed_loss',
    recognitionOption: donationOption,
    openingRecognitionOption: donationOption,
    openingRecognisedDta: c.donations?.recognisedDta ?? 0,
    recognisedCarriedForwardAmount: c.donations?.recognisedCarriedForward ?? 0,
  };

  const limitBase = document.currentTax.assessedLossLimitBase;
  if (limitBase === 'pre_donation' || limitBase === 'post_donation') current.assessedLossLimitBase = limitBase;

  current.assessedLossBroughtForward = c.assessedLossCarriedForward ?? 0;
  const lossOption = c.assessedLossDeferredTax?.recognitionOption ?? 'review_required';
  const recognisedLoss = c.assessedLossDeferredTax?.recognisedAssessedLossAmount ?? 0;
  current.assessedLossDeferredTax = {
    ...defaultAssessedLossDeferredTax(),
    recognitionOption: lossOption,
    openingRecognitionOption: lossOption,
    recognisedAssessedLossAmount: recognisedLoss,
    openingRecognisedAssessedLossAmount: recognisedLoss,
    openingUnrecognisedAssessedLossAmount: c.assessedLossDeferredTax?.unrecognisedAssessedLossAmount ?? 0,
    openingTaxRate: document.taxRate,
    preparerNote:
      `Rolled forward from the ${document.financialYearEnd} workbook on ${utcDay(today)}. ` + // stored form
      "Opening balances carry the prior year's closing computation \u2014 review before sign-off.",
  };

  const cgt = defaultCgt();
  if (document.currentTax.cgt) cgt.inclusionRate = document.currentTax.cgt.inclusionRate;
  const capitalLoss = c.cgt?.assessedCapitalLossCarriedForward ?? 0;
  if (capitalLoss > 0) cgt.assessedCapitalLossBroughtForward = capitalLoss;
  current.cgt = cgt;

  const s6quat = defaultS6quat();
  const unusedRebate = c.s6quat?.unusedRebateCarriedForward ?? 0;
  if (unusedRebate > 0) s6quat.unusedRebateBroughtForward = unusedRebate;
  current.s6quat = s6quat;

  current.doubtfulDebts = {
    ...defaultDoubtfulDebts(),
    previousYearAllowance: c.doubtfulDebts?.currentYearAllowance ?? 0,
    previousYearProvision: c.doubtfulDebts?.currentYearProvision ?? 0,
  };

  const qualifying = c.capitalDevelopment?.closingBalance ?? 0;
  current.capitalDevelopment = {
    openingBalance: qualifying,
    currentYearAdditions: 0,
    utilisedCurrentYear: 0,
    farmingLimit: {
      ...defaultFarmingLimit(),
      broughtForwardQualifyingBalance: qualifying,
      currentYearLimitedCapitalDevelopmentIncurred: 0,
      useAllowedDeduction: false,
      nonFarmingTaxableIncome: 0,
    },
  };

  current.taxBalance = { ...defaultTaxBalance(), openingTaxBalance: c.closingTaxBalance ?? 0 };

  next.deferredTax.schedule = (document.deferredTax.schedule ?? []).map((row) => rolledScheduleRow(row, compiled));
  next.deferredTax.items = [];
  next.reconciliation = { preparerItems: [] };
  return next;
}
