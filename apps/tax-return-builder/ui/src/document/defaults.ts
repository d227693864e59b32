// The default document of a new workbook, and the default parts the
// normalisation and the roll start from. Every call gives fresh objects and
// fresh row identifiers.

import { newId } from './amounts';
import type {
  AdjustmentLine,
  AssessedLossDeferredTaxInputs,
  CurrentTaxInputs,
  DeferredTaxInputs,
  DeferredTaxItem,
  TaxWorkbookDocument,
  WorksheetInputs,
} from './document';

/** A difference row with nothing entered, its line name its own description. */
export function defaultRow(description: string, group: string, deferredLinkKey: string): AdjustmentLine {
  return {
    id: newId(),
    description,
    amount: 0,
    group,
    subcategory: '',
    actReference: '',
    treatment: '',
    direction: '',
    reason: '',
    notes: '',
    isCustom: false,
    optionLabel: '',
    calcOutputType: 'single_line',
    generatedCalcLines: [description],
    amountSign: 1,
    movementGroupId: '',
    generatedIndex: 0,
    deferredLinkKey,
  };
}

const permanentRows = ['Donations', 'ETI received', 'Learnership agreements'];

// Description, group and the deferred tax group its text classifies into.
const temporaryRows: readonly (readonly [string, string, string])[] = [
  ['Fixed assets - Excluding Bearer plants', 'Fixed assets', 'fixed_assets'],
  ['Fixed assets - Depreciation', 'Fixed assets', 'fixed_assets'],
  ['Fixed assets - wear & tear', 'Fixed assets', 'fixed_assets'],
  ['Donations carried forward utilised in current year', 'Other', 'donations_carried_forward'],
  ['Assets written off', 'Fixed assets', 'fixed_assets'],
  ['Accounting Profit/Loss on sale of assets', 'Fixed assets', 'fixed_assets'],
  ['Recoupment', 'Fixed assets', 'fixed_assets'],
  ['Scrapping allowance', 'Fixed assets', 'fixed_assets'],
  ['Fixed assets - Bearer plants', 'Fixed assets', 'fixed_assets'],
  ['Amortisation', 'Fixed assets', 'fixed_assets'],
  ['Fair value adjustment - IFRS', 'Other', 'fair_value'],
  ['Impairment losses and reversals', 'Other', 'impairments'],
  ['Provisions', 'Provisions', 'provisions'],
  ['Provision for leave pay - previous year', 'Provisions', 'leave_pay'],
  ['Provision for leave pay - current year', 'Provisions', 'leave_pay'],
  ['Consumables under inventory', 'Consumables', 'consumable_stores'],
  ['Consumables stores - Previous year', 'Consumables', 'consumable_stores'],
  ['Consumables stores - Current year', 'Consumables', 'consumable_stores'],
  ['Doubtful debts allowance - previous year', 'Receivables', 'doubtful_debts'],
  ['Doubtful debts allowance - current year', 'Receivables', 'doubtful_debts'],
];

// Description, group and source of the older deferred tax items.
const deferredItems: readonly (readonly [string, string, 'P/L' | 'OCI'])[] = [
  ['Orchards Trees - Through profit or loss', 'Orchards Trees', 'P/L'],
  ['Orchards Trees - Through OCI', 'Orchards Trees', 'OCI'],
  ['Fixed Assets', 'Fixed Assets', 'P/L'],
  ['Biological stock produce', 'Biological stock produce', 'P/L'],
  ['Provision for leave pay', 'Provisions', 'P/L'],
  ['Consumable stores', 'Consumables', 'P/L'],
  ['Farming development expenses', 'Development', 'P/L'],
  ['Assessed loss', 'Losses', 'P/L'],
  ['Donations carried forward', 'Other', 'P/L'],
];

export function defaultPermanentDifferences(): AdjustmentLine[] {
  return permanentRows.map((d) => defaultRow(d, 'Permanent differences', ''));
}

export function defaultTemporaryDifferences(): AdjustmentLine[] {
  return temporaryRows.map(([d, group, key]) => defaultRow(d, group, key));
}

export function defaultDeferredTaxItems(): DeferredTaxItem[] {
  return deferredItems.map(([description, group, source]) => ({
    id: newId(),
    description,
    carryingAmount: 0,
    taxBase: 0,
    taxRate: null,
    priorCarryingAmount: 0,
    priorTaxBase: 0,
    priorTaxRate: null,
    openingDeferredTax: 0,
    priorFsConfirmed: false,
    group,
    source,
    deferredLinkKey: '',
  }));
}

export function defaultAssessedLossDeferredTax(): AssessedLossDeferredTaxInputs {
  return {
    recognitionOption: 'review_required',
    openingRecognitionOption: 'review_required',
    recognisedAssessedLossAmount: 0,
    recognisedDta: 0,
    unrecognisedAssessedLossAmount: 0,
    unrecognisedDta: 0,
    openingRecognisedAssessedLossAmount: 0,
    openingRecognisedDta: 0,
    openingUnrecognisedAssessedLossAmount: 0,
    openingUnrecognisedDta: 0,
    reconEffectOfUnrecognisedDta: 0,
    preparerNote: '',
  };
}

export function defaultCgt(): WorksheetInputs {
  return { accountingProfitOnDisposal: 0, accountingLossOnDisposal: 0, netCapitalGain: 0, netCapitalLoss: 0, inclusionRate: 80 };
}

export function defaultDoubtfulDebts(): WorksheetInputs {
  return { previousYearAllowance: 0, sarsDirective: false, directiveDeclarationAccepted: false };
}

export function defaultFarmingLimit(): WorksheetInputs {
  return {
    farmingIncome: 0,
    farmingOperatingExpenses: 0,
    otherFarmingDeductionsBeforeLimitedCapitalDevelopment: 0,
    unlimitedCapitalDevelopmentDeductions: 0,
    currentYearLimitedCapitalDevelopmentIncurred: 0,
    broughtForwardQualifyingBalance: 0,
    useAllowedDeduction: false,
  };
}

export function defaultCapitalDevelopment(): WorksheetInputs & { farmingLimit: WorksheetInputs } {
  return { openingBalance: 0, currentYearAdditions: 0, utilisedCurrentYear: 0, farmingLimit: defaultFarmingLimit() };
}

export function defaultS6quat(): WorksheetInputs {
  return { foreignIncomeIncluded: 0, foreignTaxPaid: 0, unusedRebateBroughtForward: 0 };
}

export function defaultTaxBalance(): Record<string, number> {
  return {
    openingTaxBalance: 0,
    interest: 0,
    priorYearRefundOrPayment: 0,
    priorYearBalance: 0,
    priorYearUnderProvision: 0,
    provisional1: 0,
    provisional2: 0,
    withholdingTax: 0,
  };
}

export function defaultCurrentTax(): CurrentTaxInputs {
  return {
    accountingProfit: 0,
    assessedLossBroughtForward: 0,
    assessedLossDeferredTax: defaultAssessedLossDeferredTax(),
    permanentDifferences: defaultPermanentDifferences(),
    temporaryDifferences: defaultTemporaryDifferences(),
    cgt: defaultCgt(),
    doubtfulDebts: defaultDoubtfulDebts(),
    capitalDevelopment: defaultCapitalDevelopment(),
    s6quat: defaultS6quat(),
    taxBalance: defaultTaxBalance(),
  };
}

export function defaultDeferredTax(): DeferredTaxInputs {
  return { items: defaultDeferredTaxItems(), schedule: [], priorYearReview: [] };
}

/** The document of a new workbook, with fresh row identifiers. */
export function createDefaultDocument(): TaxWorkbookDocument {
  return {
    disclaimerAccepted: false,
    setupComplete: false,
    companyName: '',
    responsiblePerson: '',
    financialYearEnd: '2026-02-28',
    taxRate: 27,
    currentPage: 'current',
    currentTax: defaultCurrentTax(),
    deferredTax: defaultDeferredTax(),
    reconciliation: { preparerItems: [] },
  };
}
