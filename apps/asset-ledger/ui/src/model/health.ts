// Register health checks ("Ledvik Checks"): one ordered table of rules, each
// naming the assets it finds, what the finding means and how to fix it,
// with a severity ("critical" must be fixed, "review" should be looked at).
// The checks change nothing; the result drives the shell's status badge
// and the full-screen Register Health panel.

import {
  assetClassDepreciates,
  assetClassHasTaxAllowance,
  defaultTaxPeriod,
  isBuiltInClass,
  leaseholdClass,
  section12cLabel,
  taxOptionsForClass,
  taxTreatmentLabels,
} from './assetClasses';
import { depreciationStartDate, isKnownOrigin, takeOnLifeMismatch, taxState, taxStateReason, type Asset } from './asset';
import { assetAccumulatedDepreciationAtYearEnd, bookOptions, depreciableLife, registerDepreciationPolicy } from './depreciation';
import { financialYearOfMonth, yearEndLabel } from './fiscalYears';
import { cents, isFiniteNumber } from './money';
import type { BookPolicy, RegisterDocument } from './register';
import { disposalTaxOutcome } from './tax';
import { displayDate } from '@ledvik/ui-shared/display';

export type HealthSeverity = 'critical' | 'review';
export type HealthCategory = 'import' | 'data-quality' | 'depreciation' | 'tax' | 'deferred-tax' | 'ppe';

export interface HealthContext {
  policy: BookPolicy;
  isFarmingEntity: boolean;
  fyEndMonth: number | null;
  reportFyYear: number | null;
  convention?: string;
}

export interface HealthRule {
  id: string;
  severity: HealthSeverity;
  category: HealthCategory;
  title: string;
  explanation: string;
  recommendedAction: string;
  passedLabel: string | null;
  /** The reason the asset is affected, or null. */
  test: (asset: Asset, context: HealthContext) => string | null;
  howToFix: readonly string[];
}

export interface AffectedAsset {
  code: string;
  name: string;
  assetClass: string;
  carryingAmount: number | null;
  reason: string;
}

export interface HealthIssue {
  id: string;
  severity: HealthSeverity;
  title: string;
  explanation: string;
  recommendedAction: string;
  howToFix: readonly string[];
  assetIds: string[];
  assets: AffectedAsset[];
  count: number;
  category: HealthCategory;
}

export type HealthStatus = 'attention' | 'review' | 'passed';

export interface HealthResult {
  status: HealthStatus;
  criticalIssues: HealthIssue[];
  reviewIssues: HealthIssue[];
  passedChecks: string[];
  totalCritical: number;
  totalReview: number;
  carryingAmountDateLabel: string | null;
}

export const healthCategories: readonly { category: HealthCategory; label: string }[] = [
  { category: 'import', label: 'Imported data' },
  { category: 'data-quality', label: 'Data quality' },
  { category: 'depreciation', label: 'Depreciation' },
  { category: 'tax', label: 'Tax' },
  { category: 'deferred-tax', label: 'Deferred tax' },
  { category: 'ppe', label: 'Property, plant and equipment' },
];

/** The year in progress by month (none without an end month), the year whose end the panel's carrying amounts are at. */
export function healthReportYear(fyEndMonth: number | null, today: string): number | null {
  if (fyEndMonth === null) return null;
  return financialYearOfMonth(Number(today.slice(0, 4)), Number(today.slice(5, 7)), fyEndMonth);
}

// ---- What the rules ask of an asset

const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';
const present = (v: unknown) => v !== undefined && v !== null;
const active = (a: Asset) => a.disposed !== true;
const positive = (v: unknown): v is number => isFiniteNumber(v) && v > 0;
const isoShape = (v: string) => /^\d{4}-\d{2}-\d{2}$/.test(v);
const wearAndTearLabel = taxTreatmentLabels[0];
const costOf = (a: Asset) => (isFiniteNumber(a.cost) ? a.cost : NaN);
const hasChange = (a: Asset) => filled(a.estimateChangeDate);
const onDecisionDate = (a: Asset) => (filled(a.smartRedederDecisionDate) ? ` on ${displayDate(a.smartRedederDecisionDate.slice(0, 10))}` : '');

/** Take-on accumulated depreciation present, cost above 0, and nothing left to depreciate above the residual. */
export function fullyDepreciatedByTakeOnBalances(a: Asset): boolean {
  const cost = costOf(a);
  return isFiniteNumber(a.takeOnAccDepreciation) && cost > 0 && cost - a.takeOnAccDepreciation <= (a.residualValue ?? 0) + 0.005;
}

function invalidDiminishingBalanceRate(a: Asset, context: HealthContext): boolean {
  if (!active(a) || !assetClassDepreciates(a.assetClass)) return false;
  if (a.depreciationCompleteAtTakeOn === true || fullyDepreciatedByTakeOnBalances(a)) return false;
  const book = bookOptions(a, context.policy);
  let method = book.method;
  let rate = book.rate;
  if (hasChange(a) && (a.estimateChangeMethod === 'StraightLine' || a.estimateChangeMethod === 'DiminishingBalance')) {
    method = a.estimateChangeMethod;
    rate = a.estimateChangeDiminishingBalanceRate;
  }
  if (method !== 'DiminishingBalance') return false;
  const life = hasChange(a) && isFiniteNumber(a.estimateChangeUsefulLifeRemaining) ? a.estimateChangeUsefulLifeRemaining : depreciableLife(a);
  if (life !== null && life <= 1) return false;
  return !(isFiniteNumber(rate) && rate > 0 && rate <= 100);
}

function withoutUsefulLife(a: Asset): boolean {
  return (
    active(a) &&
    isBuiltInClass(a.assetClass) &&
    assetClassDepreciates(a.assetClass) &&
    !positive(a.usefulLife) &&
    !(hasChange(a) && positive(a.estimateChangeUsefulLifeRemaining)) &&
    a.depreciationCompleteAtTakeOn !== true
  );
}

const namedDates: readonly [keyof Asset, string][] = [
  ['purchaseDate', 'purchase date'],
  ['availableForUseDate', 'available for use date'],
  ['takeOnDate', 'take-on date'],
  ['disposalDate', 'disposal date'],
  ['estimateChangeDate', 'estimate change date'],
];

const when = (condition: boolean, reason: string) => (condition ? reason : null);

// ---- The rules, in evaluation order

export const healthRules: readonly HealthRule[] = [
  {
    id: 'invalid-diminishing-balance-rate',
    severity: 'critical',
    category: 'depreciation',
    title: 'Missing or invalid diminishing-balance rate',
    explanation: 'Diminishing-balance depreciation requires an explicit annual percentage rate for an asset with a useful life longer than one year.',
    recommendedAction: "Review the book depreciation rate and record the accountant's estimate.",
    passedLabel: 'Diminishing-balance rates are valid',
    test: (a, c) => when(invalidDiminishingBalanceRate(a, c), 'Supply an annual diminishing-balance rate greater than zero and no more than 100%'),
    howToFix: [
      "Open Assets and review the listed asset's depreciation method and percentage rate.",
      'Record a valid rate greater than zero and no more than 100%. Changes to existing estimates require a reason and apply prospectively.',
    ],
  },
  {
    id: 'missing-purchase-date',
    severity: 'critical',
    category: 'import',
    title: 'Missing purchase dates',
    explanation:
      'No purchase date is captured. Where the Smart Import explicitly accepted the legacy gap, book depreciation is paused and the take-on carrying value remains visible until corrected.',
    recommendedAction:
      'Add and verify the purchase date or provide a confirmed remaining-life basis. Until then, keep the documented legacy exception with depreciation paused.',
    passedLabel: 'All active assets have purchase dates',
    test: (a) => {
      if (!active(a) || filled(a.purchaseDate) || a.remainingUsefulLifeConfirmedAtTakeOn === true) return null;
      if (a.depreciationPaused === true) return `No purchase date captured; depreciation paused by Smart Import decision${onDecisionDate(a)}`;
      return 'No purchase date captured';
    },
    howToFix: [
      'Open Assets and find the listed asset.',
      'Click Edit asset → Dates and enter the purchase date from the invoice.',
      'If the asset came from a legacy take-on and no invoice date exists, enter the take-on date instead - the opening balances stay authoritative.',
    ],
  },
  {
    id: 'missing-date-confirmed-remaining-life',
    severity: 'review',
    category: 'depreciation',
    title: 'Remaining useful life confirmed without purchase dates',
    explanation:
      'The original purchase date is unavailable, but the accountant confirmed a remaining useful life to apply prospectively from take-on. Historical elapsed life was not reconstructed.',
    recommendedAction:
      'Retain the supporting remaining-life evidence and add the original purchase date later if reliable evidence becomes available.',
    passedLabel: null,
    test: (a) =>
      when(
        active(a) && !filled(a.purchaseDate) && a.remainingUsefulLifeConfirmedAtTakeOn === true,
        `Remaining useful life of ${present(a.usefulLife) ? a.usefulLife : 'unknown'} years confirmed prospectively${onDecisionDate(a)}`,
      ),
    howToFix: [
      'Open Assets → Edit asset → Dates and supply the purchase date.',
      'Confirming a remaining useful life without a date leaves the depreciation start unproven, so add the date or clear the confirmation.',
    ],
  },
  {
    id: 'purchase-after-take-on',
    severity: 'critical',
    category: 'data-quality',
    title: 'Purchase date after take-on date',
    explanation: 'The asset has take-on/opening balances, but the purchase date is after the take-on date.',
    recommendedAction: 'Review purchase date and take-on balances.',
    passedLabel: 'Purchase dates fall on or before take-on dates',
    test: (a) =>
      when(
        active(a) &&
          filled(a.purchaseDate) &&
          filled(a.takeOnDate) &&
          (present(a.takeOnAccDepreciation) || present(a.takeOnAccTaxAllowances)) &&
          a.purchaseDate > a.takeOnDate,
        `Purchase date ${displayDate(a.purchaseDate)} is after take-on date ${displayDate(a.takeOnDate)}`,
      ),
    howToFix: [
      'Open Assets → Edit asset → Dates.',
      'An asset cannot be bought after it was taken on. Correct whichever date is wrong - usually the purchase date carries a typo in the year.',
    ],
  },
  {
    id: 'residual-exceeds-cost',
    severity: 'critical',
    category: 'depreciation',
    title: 'Residual value exceeds cost',
    explanation: 'Residual value should not normally exceed cost.',
    recommendedAction: 'Review cost and residual value.',
    passedLabel: 'Residual values are within cost',
    test: (a) => when(active(a) && isFiniteNumber(a.residualValue) && costOf(a) > 0 && a.residualValue > costOf(a), 'Residual value exceeds cost'),
    howToFix: [
      'Open Assets → Edit asset and compare the residual value to the cost.',
      'Residual value is what the asset will be worth at the end of its life, so it cannot exceed what was paid. Reduce the residual, or correct the cost.',
    ],
  },
  {
    id: 'negative-residual',
    severity: 'critical',
    category: 'depreciation',
    title: 'Negative residual values',
    explanation: 'Residual value should not be negative.',
    recommendedAction: 'Review residual value.',
    passedLabel: 'No negative residual values',
    test: (a) => when(active(a) && isFiniteNumber(a.residualValue) && a.residualValue < 0, 'Residual value is negative'),
    howToFix: ['Open Assets → Edit asset and set the residual value to zero or a positive amount.'],
  },
  {
    id: 'acc-dep-exceeds-cost',
    severity: 'critical',
    category: 'depreciation',
    title: 'Accumulated depreciation exceeds cost',
    explanation: 'Accumulated depreciation exceeds cost. This may indicate an import or legacy-register issue.',
    recommendedAction: 'Review imported accumulated depreciation and cost.',
    passedLabel: 'Take-on accumulated depreciation is within cost',
    test: (a) =>
      when(
        active(a) && isFiniteNumber(a.takeOnAccDepreciation) && costOf(a) > 0 && a.takeOnAccDepreciation > costOf(a),
        'Take-on accumulated depreciation exceeds cost',
      ),
    howToFix: [
      'Open Assets → Edit asset and check the take-on accumulated depreciation against the cost.',
      "An asset cannot be depreciated below nil. Either the imported accumulated depreciation is overstated or the cost is understated - confirm both against the client's old register.",
    ],
  },
  {
    id: 'negative-cost',
    severity: 'critical',
    category: 'import',
    title: 'Negative cost amounts',
    explanation: 'Negative cost rows may represent disposals, write-offs, transfers, or corrections and should not normally be active assets.',
    recommendedAction: 'Review in the Smart Import Assistant later or document as a legacy exception.',
    passedLabel: 'No negative cost amounts on the register',
    test: (a) => when(active(a) && costOf(a) < 0, 'Cost is negative'),
    howToFix: [
      'Open Assets → Edit asset and correct the cost to a positive amount.',
      'A credit note or part disposal belongs on the disposal, not as a negative cost.',
    ],
  },
  {
    id: 'unknown-asset-class',
    severity: 'critical',
    category: 'data-quality',
    title: 'Invalid or unknown asset classes',
    explanation: 'Ledvik cannot reliably apply depreciation/tax logic to an unknown asset class.',
    recommendedAction: 'Map the asset to a supported class.',
    passedLabel: 'All asset classes are recognised',
    test: (a) =>
      when(
        !isBuiltInClass(a.assetClass) && a.customAssetClass !== true,
        `Class "${filled(a.assetClass) ? a.assetClass : '(blank)'}" is not a supported Ledvik class`,
      ),
    howToFix: [
      'Open Assets → Edit asset → Identity and pick a class from the list.',
      "Ledvik's depreciation and tax rules are driven by the class, so an unrecognised class means no rate can be applied.",
    ],
  },
  {
    id: 'custom-asset-class',
    severity: 'review',
    category: 'data-quality',
    title: 'Custom asset classes',
    explanation:
      'A custom class was explicitly retained from the Smart Import. Book values remain available, but class-specific accounting and tax settings require later review.',
    recommendedAction:
      'Review useful life, residual value, reporting presentation, and tax treatment. Ledvik does not infer a tax allowance for a custom class.',
    passedLabel: null,
    test: (a) => when(a.customAssetClass === true, `Custom class "${a.assetClass}" retained from the Smart Import`),
    howToFix: [
      'No change is required - a custom class is allowed.',
      'Check that the depreciation rate and tax treatment on these assets are the ones you intend, because Ledvik has no built-in rule for a custom class.',
    ],
  },
  {
    id: 'unknown-asset-origin',
    severity: 'review',
    category: 'data-quality',
    title: 'Unknown asset origins',
    explanation:
      'A stored asset-origin value is not recognised. Ledvik preserves the original value and keeps the asset available, but cannot label its source as manual, imported, or resolved.',
    recommendedAction: 'Review the register source and correct the origin only when supporting evidence confirms the appropriate value.',
    passedLabel: 'All stored asset origins are recognised',
    test: (a) =>
      when(filled(a.origin) && !isKnownOrigin(a.origin), 'Stored origin value is not recognised; the original value is preserved'),
    howToFix: [
      'No change is required. The origin only records how the asset entered the register.',
      'If these came from an import that was interrupted, confirm the rows are complete before relying on the register.',
    ],
  },
  {
    id: 'non-iso-date',
    severity: 'critical',
    category: 'data-quality',
    title: 'Ambiguous or non-standard date values',
    explanation: 'Ambiguous dates can be interpreted differently depending on regional settings.',
    recommendedAction: 'Use YYYY-MM-DD.',
    passedLabel: 'All stored dates use the unambiguous YYYY-MM-DD format',
    test: (a) => {
      const failing = namedDates.filter(([key]) => {
        const v = a[key];
        return present(v) && v !== '' && !(typeof v === 'string' && isoShape(v));
      });
      return failing.length ? `Non-ISO date value in: ${failing.map(([, name]) => name).join(', ')}` : null;
    },
    howToFix: [
      'Open Assets → Edit asset → Dates and re-enter the date using the date picker.',
      'A value like 03/04/2024 is ambiguous between March and April; re-entering it removes the guess.',
    ],
  },
  {
    id: 'missing-useful-life',
    severity: 'critical',
    category: 'depreciation',
    title: 'Missing useful life on depreciable assets',
    explanation: 'Depreciation cannot be calculated until useful life or depreciation rate is captured.',
    recommendedAction: 'Add useful life/depreciation terms or mark as fully depreciated/legacy where appropriate.',
    passedLabel: 'Useful life is captured for all depreciable assets',
    test: (a) => when(withoutUsefulLife(a) && !fullyDepreciatedByTakeOnBalances(a), 'No useful life captured for a depreciable asset'),
    howToFix: [
      'Open Assets → Edit asset and enter the useful life in years.',
      'Without a useful life Ledvik cannot calculate a depreciation charge for the asset.',
    ],
  },
  {
    id: 'missing-tax-info',
    severity: 'review',
    category: 'tax',
    title: 'Missing or unconfirmed tax information',
    explanation:
      'Deferred tax cannot be produced while an asset has no confirmed tax position. Give the asset a tax treatment, declare that no allowance applies, or record a take-on deferral election.',
    recommendedAction: 'Resolve the tax position for these assets — deferred tax becomes available as soon as none are left.',
    passedLabel: 'Every asset has a confirmed tax position',
    test: (a) => (active(a) && isBuiltInClass(a.assetClass) ? taxStateReason(a) : null),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and choose the tax treatment.',
      'If no allowance applies to the asset, declare that on the same screen rather than leaving it blank - a declared nil is a position, a blank is not.',
      'For a legacy take-on population whose wear and tear stays outside Ledvik, record the take-on tax deferral election on Reports → Deferred Tax instead of answering asset by asset.',
    ],
  },
  {
    id: 'take-on-life-mismatch',
    severity: 'review',
    category: 'depreciation',
    title: 'Imported opening balances do not align to useful life',
    explanation: 'Ledvik preserves imported take-on balances but the selected useful life implies a different historic depreciation amount.',
    recommendedAction: 'Review future depreciation terms.',
    passedLabel: 'Take-on balances align with the selected useful lives',
    test: (a, c) =>
      when(
        active(a) &&
          (bookOptions(a, c.policy).method ?? 'StraightLine') === 'StraightLine' &&
          a.estimateChangeMethod !== 'DiminishingBalance' &&
          takeOnLifeMismatch(a),
        'Take-on accumulated depreciation does not align with the selected useful life',
      ),
    howToFix: [
      'Open Assets → Edit asset and compare the useful life to the imported opening balances.',
      "Ledvik keeps the imported balances as they are. Adjust the useful life if the client's own schedule used a different one, or accept the difference if the balances are right.",
    ],
  },
  {
    id: 'tax-cost-not-applied',
    severity: 'review',
    category: 'tax',
    title: 'Tax cost recorded but not yet applied',
    explanation:
      'A tax cost different from the accounting cost is stored on these assets, but allowance, tax value and deferred tax calculations still use the accounting cost. The recorded figure is not being used in any calculated number.',
    recommendedAction: "Keep the recorded tax cost for reference. Apply it manually where it matters until Ledvik's calculations read it.",
    passedLabel: null,
    test: (a) =>
      when(active(a) && present(a.taxCost) && a.taxCost !== a.cost, 'Tax cost differs from the accounting cost and is not used in any calculation'),
    howToFix: [
      'No change is required - the recorded tax cost is kept for reference.',
      "Ledvik's allowance, tax value and deferred tax figures still use the accounting cost, so apply the difference manually wherever it matters until that changes.",
    ],
  },
  {
    id: 'legacy-tax-treatment',
    severity: 'review',
    category: 'tax',
    title: 'Legacy tax treatments preserved',
    explanation: 'A tax treatment no longer offered for this class is preserved from imported or existing data.',
    recommendedAction: 'Review whether the treatment should be changed.',
    passedLabel: null,
    test: (a, c) =>
      when(
        active(a) &&
          filled(a.taxTreatment) &&
          isBuiltInClass(a.assetClass) &&
          !(a.assetClass === 'Buildings' && a.taxTreatment === wearAndTearLabel) &&
          !taxOptionsForClass(a.assetClass, c.isFarmingEntity).some((o) => o.label === a.taxTreatment),
        `"${a.taxTreatment}" is not offered for ${a.assetClass} on this register`,
      ),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and review the stored treatment.',
      'The treatment is preserved from imported or older data and is no longer offered for this class. Keep it if it is still correct for the year of acquisition, or select a current treatment.',
    ],
  },
  {
    id: 'buildings-s11e-elected',
    severity: 'review',
    category: 'tax',
    title: 'Section 11(e) elected on Buildings',
    explanation:
      'Section 11(e) expressly excludes buildings and other structures or works of a permanent nature. These assets still compute under the stored election so that no figure moves, but the treatment is not available for a building.',
    recommendedAction: 'Re-elect Section 13quin commercial buildings (5% p.a.), or Para 12 First Schedule farming where the asset qualifies.',
    passedLabel: null,
    test: (a) =>
      when(
        active(a) && a.assetClass === 'Buildings' && a.taxTreatment === wearAndTearLabel,
        'Section 11(e) is elected on a building; the Income Tax Act excludes buildings and structures of a permanent nature',
      ),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and change the treatment.',
      'Section 11(e) is a wear-and-tear allowance and the Income Tax Act excludes buildings and other structures of a permanent nature, so this election cannot stand on a building.',
    ],
  },
  {
    id: 'fully-depreciated-no-life',
    severity: 'review',
    category: 'depreciation',
    title: 'Useful life missing on fully depreciated assets',
    explanation: 'This may be acceptable because the asset is fully depreciated, but should be reviewed.',
    recommendedAction: 'Add useful life if future depreciation/reporting requires it.',
    passedLabel: null,
    test: (a) => when(withoutUsefulLife(a) && fullyDepreciatedByTakeOnBalances(a), 'Fully depreciated at take-on with no useful life captured'),
    howToFix: [
      'Open Assets → Edit asset and enter the useful life that was originally used.',
      'The asset is already written off, so this changes no figure - it records why the charge stopped.',
    ],
  },
  {
    id: 's11e-period-defaulted',
    severity: 'review',
    category: 'tax',
    title: 'S11(e) write-off period defaulted, not confirmed',
    explanation:
      "These assets claim Section 11(e) wear and tear over a class-default write-off period that was never explicitly confirmed. The allowance is calculated on that default. An absent stored period is the 'defaulted' marker; a confirmed period is always stored on the asset.",
    recommendedAction:
      'Confirm or correct the write-off period on each asset in the Edit form, or re-import with a Tax Period column. The item clears as soon as a period is stored.',
    passedLabel: null,
    test: (a) =>
      when(
        active(a) && a.taxTreatment === wearAndTearLabel && !positive(a.taxPeriod),
        `Write-off period defaulted to ${defaultTaxPeriod(a.assetClass)} years — never confirmed`,
      ),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and confirm the write-off period.',
      'Ledvik applied a default period. Confirm it against Binding General Ruling 7 for the asset type so the allowance is a decision rather than a fallback.',
    ],
  },
  {
    id: 's12c-new-or-used-defaulted',
    severity: 'review',
    category: 'tax',
    title: 'S12C new/used election defaulted to used, not confirmed',
    explanation:
      "These assets claim Section 12C over the USED write-off profile (20% x 5) because the new-or-used election was never answered. The allowance is calculated on that default. An absent stored election is the 'defaulted' marker; an answered election is always stored on the asset — new plant would instead write off 40/20/20/20. Excel export stays blocked until New versus Used is stored.",
    recommendedAction:
      'Confirm the condition at acquisition on each asset in the Edit form, or re-import with a New or Used column. Export stays blocked until every Section 12C asset has an answer. The item clears as soon as an election is stored. Where the plant was genuinely new or unused, confirming it accelerates the first-year allowance from 20% to 40%.',
    passedLabel: null,
    test: (a) =>
      when(
        active(a) && a.taxTreatment === section12cLabel && typeof a.s12cNewOrUnused !== 'boolean',
        'New/used election never answered — allowance defaulted to the used profile (20% x 5)',
      ),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and state whether the asset was new or used when acquired.',
      'New qualifying assets attract 40/20/20/20 and used assets 20% a year, so the default of used understates the first-year allowance on a new asset.',
    ],
  },
  {
    id: 's11o-life-exceeds-10',
    severity: 'review',
    category: 'tax',
    title: 'S11(o) scrapping allowance claimed with useful life over 10 years',
    explanation:
      "These disposed assets yield a positive Section 11(o) scrapping allowance while the expected useful life appears to exceed 10 years. The allowance still computes — the user's election governs — but s11(o) normally bars a scrapping allowance when expected useful life exceeds 10 years.",
    recommendedAction:
      'Confirm the claim applies under s11(o), or reverse and re-dispose with the election declined if the allowance should not be claimed.',
    passedLabel: null,
    test: (a, c) => {
      if (a.disposed !== true || !filled(a.disposalDate) || c.fyEndMonth === null) return null;
      const life = present(a.taxPeriod) ? a.taxPeriod : a.usefulLife;
      if (!(isFiniteNumber(life) && life > 10)) return null;
      const outcome = disposalTaxOutcome(a, a.disposalDate, a.proceeds ?? 0, c.fyEndMonth);
      return when(
        outcome.scrappingAllowance > 0,
        'expected useful life appears to exceed 10 years, which per s11(o) normally bars a scrapping allowance — confirm the claim applies.',
      );
    },
    howToFix: [
      'Open Assets → Edit asset and check the useful life against the scrapping allowance claim.',
      'Section 11(o) is not available where the expected useful life exceeded 10 years, so either the life or the claim needs to change.',
    ],
  },
  {
    id: 'leasehold-missing-lease-term',
    severity: 'review',
    category: 'tax',
    title: 'Leasehold Improvements missing lease term',
    explanation:
      'Lease term (years) is not captured. Book depreciation falls back to the useful life alone (without the shorter-of-lease-term cap), and the Section 11(g) tax allowance cannot be calculated until the lease term is set.',
    recommendedAction: 'Add the lease term (years) for this asset.',
    passedLabel: null,
    test: (a) => when(active(a) && a.assetClass === leaseholdClass && !positive(a.leaseTermYears), 'Lease term (years) not captured'),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and enter the lease term.',
      'Leasehold improvements are written off over the lease period, so the allowance cannot be calculated without it.',
    ],
  },
  {
    id: 'missing-tax-base',
    severity: 'review',
    category: 'deferred-tax',
    title: 'Missing tax base inputs',
    explanation: 'The deferred tax gate holds until these are supplied, or until the take-on population is covered by a deferral election.',
    recommendedAction: 'Review tax inputs.',
    passedLabel: null,
    test: (a) =>
      when(
        active(a) &&
          isBuiltInClass(a.assetClass) &&
          assetClassHasTaxAllowance(a.assetClass) &&
          taxState(a) === 'unconfirmed' &&
          filled(a.takeOnDate) &&
          !present(a.takeOnAccTaxAllowances),
        'Take-on accumulated tax allowances not provided',
      ),
    howToFix: [
      'Open Assets → Edit asset → Tax & Compliance and complete the tax inputs.',
      'Deferred tax compares the accounting carrying amount to the tax value, so it cannot be produced while the tax side is unknown.',
      'If these are legacy take-on assets, the take-on tax deferral election on Reports → Deferred Tax excludes them instead.',
    ],
  },
];

// ---- Evaluation

/** The carrying amount the panel shows at the end of the report year; null where none can be stood behind. */
export function healthCarryingAmount(asset: Asset, context: HealthContext): number | null {
  const cost = asset.cost;
  if (asset.disposed === true || !isFiniteNumber(cost) || context.fyEndMonth === null || context.reportFyYear === null) return null;
  if (!isBuiltInClass(asset.assetClass)) return null;
  if (!assetClassDepreciates(asset.assetClass)) return cents(cost);
  const start = depreciationStartDate(asset);
  if (!isoShape(start) || invalidDiminishingBalanceRate(asset, context)) return null;
  const policy = { ...context.policy, convention: context.convention ?? 'Monthly' };
  return cents(cost - assetAccumulatedDepreciationAtYearEnd(asset, context.fyEndMonth, context.reportFyYear, policy));
}

/** Runs every rule over the register. The panel carrying amount is computed once per asset code per run. */
export function runRegisterHealth(
  assets: readonly Asset[],
  context: HealthContext,
  carryingAmount: (asset: Asset, context: HealthContext) => number | null = healthCarryingAmount,
): HealthResult {
  const carrying = new Map<string, number | null>();
  const carryingOf = (a: Asset) => {
    if (!carrying.has(a.code)) carrying.set(a.code, carryingAmount(a, context));
    return carrying.get(a.code)!;
  };
  const criticalIssues: HealthIssue[] = [];
  const reviewIssues: HealthIssue[] = [];
  const passedChecks: string[] = [];
  for (const rule of healthRules) {
    const affected: AffectedAsset[] = [];
    for (const a of assets) {
      const reason = rule.test(a, context);
      if (reason) affected.push({ code: a.code, name: a.name, assetClass: a.assetClass, carryingAmount: carryingOf(a), reason });
    }
    if (affected.length === 0) {
      if (rule.passedLabel !== null) passedChecks.push(rule.passedLabel);
      continue;
    }
    const issue: HealthIssue = {
      id: rule.id,
      severity: rule.severity,
      title: rule.title,
      explanation: rule.explanation,
      recommendedAction: rule.recommendedAction,
      howToFix: rule.howToFix,
      assetIds: affected.map((a) => a.code),
      assets: affected,
      count: affected.length,
      category: rule.category,
    };
    (rule.severity === 'critical' ? criticalIssues : reviewIssues).push(issue);
  }
  const total = (issues: HealthIssue[]) => issues.reduce((n, i) => n + i.count, 0);
  const totalCritical = total(criticalIssues);
  const totalReview = total(reviewIssues);
  return {
    status: totalCritical > 0 ? 'attention' : totalReview > 0 ? 'review' : 'passed',
    criticalIssues,
    reviewIssues,
    passedChecks,
    totalCritical,
    totalReview,
    carryingAmountDateLabel:
      context.fyEndMonth !== null && context.reportFyYear !== null ? yearEndLabel(context.reportFyYear, context.fyEndMonth) : null,
  };
}

export interface HealthIssueGroup {
  category: HealthCategory;
  label: string;
  issues: HealthIssue[];
  criticalCount: number;
  reviewCount: number;
}

/** The issues by category in display order, critical before review within each. */
export function groupHealthIssues(result: HealthResult): HealthIssueGroup[] {
  return healthCategories.flatMap(({ category, label }) => {
    const critical = result.criticalIssues.filter((i) => i.category === category);
    const review = result.reviewIssues.filter((i) => i.category === category);
    if (critical.length + review.length === 0) return [];
    const sum = (issues: HealthIssue[]) => issues.reduce((n, i) => n + i.count, 0);
    return [{ category, label, issues: [...critical, ...review], criticalCount: sum(critical), reviewCount: sum(review) }];
  });
}

// ---- Labels

const grouping = new Intl.NumberFormat('en-ZA');
/** A count grouped the South African English way. */
export const healthCount = (n: number) => grouping.format(n);
const plural = (n: number, word: string) => `${word}${n === 1 ? '' : 's'}`;

const classDefaultRules = new Set(['s11e-period-defaulted', 's12c-new-or-used-defaulted']);

export function healthSummaryLabel(result: HealthResult): string {
  if (result.status === 'attention') {
    const review = result.totalReview > 0 ? ` · ${healthCount(result.totalReview)} review` : '';
    return `Attention Required · ${healthCount(result.totalCritical)} critical${review}`;
  }
  if (result.status === 'review') {
    const m = result.totalReview;
    if (result.reviewIssues.every((i) => classDefaultRules.has(i.id))) {
      return `Ledvik Checks · class defaults in use on ${healthCount(m)} ${plural(m, 'asset')}`;
    }
    return `Ledvik Checks · ${healthCount(m)} ${plural(m, 'item')} noted`;
  }
  return 'Ledvik Checks passed';
}

export type HealthTone = 'attention' | 'noted' | 'passed';

export function healthTone(result: HealthResult): HealthTone {
  return result.status === 'attention' ? 'attention' : result.status === 'review' ? 'noted' : 'passed';
}

export const healthHeadlines: Record<HealthStatus, string> = {
  passed: 'Ledvik Checks Passed',
  review: 'Review Recommended',
  attention: 'Attention Required',
};

/** "<n> must fix · <m> to review", each part only when above 0. */
export function healthCounts(critical: number, review: number): string {
  const parts: string[] = [];
  if (critical > 0) parts.push(`${healthCount(critical)} must fix`);
  if (review > 0) parts.push(`${healthCount(review)} to review`);
  return parts.join(' · ');
}

export const healthCardLimit = 100;

/** The affected assets a card lists, and the line that counts the rest. */
export function shownAffectedAssets(issue: HealthIssue): { shown: AffectedAsset[]; more: string | null } {
  const rest = issue.assets.length - healthCardLimit;
  return {
    shown: issue.assets.slice(0, healthCardLimit),
    more: rest > 0 ? `… and ${healthCount(rest)} more ${plural(rest, 'asset')} with this issue.` : null,
  };
}

export const healthPanelText = {
  badgeTooltip: 'Open Register Health',
  badgeName: (summary: string) => `Register Health: ${summary}. Open details.`,
  title: 'Register Health',
  introduction: [
    'Ledvik Checks review the asset register for data-quality issues that may affect depreciation, tax allowances, deferred tax, PPE notes, and audit review. This does not replace accountant or auditor judgement. Dispose records a full disposal only.',
    'Most issues shown here arise from importing legacy asset registers. They do not necessarily mean the current user made a mistake. The purpose is to preserve the old register while making incomplete or risky data visible so it can be cleaned up over time.',
    'Assets created directly in Ledvik usually have fewer possible issues because the form guides the user. The most common direct-entry review items are incomplete depreciation terms, missing tax information, unusual residual values, or values that do not make sense mathematically.',
  ],
  carryingAmountsAt: (label: string | null) =>
    label === null
      ? 'Carrying amounts shown in this panel are calculated at the automatic current financial year-end.'
      : `Carrying amounts shown in this panel are calculated at ${label}.`,
  taxGuidance:
    'Importing legacy assets without their wear-and-tear history is normal, and it is why these tax findings appear. If the client keeps wear and tear outside Ledvik for the old assets and wants Ledvik to run tax only for new ones, record the take-on tax deferral election on Reports → Deferred Tax. It covers the take-on population, excludes those assets from deferred tax, and leaves every new asset with full tax treatment. Assets with no take-on date are not covered by the election and will keep reporting here until their tax position is supplied.',
  cardTitle: (issue: HealthIssue) => `${issue.title} — ${healthCount(issue.count)} ${plural(issue.count, 'asset')}`,
  severityBadge: { critical: 'Attention Required', review: 'Review Recommended' } as Record<HealthSeverity, string>,
  whatThisMeans: 'What this means:',
  howToFix: 'How to fix',
  showAffected: (n: number) => `Show ${healthCount(n)} affected ${plural(n, 'asset')}`,
  hideAffected: (n: number) => `Hide ${healthCount(n)} affected ${plural(n, 'asset')}`,
  carryingColumn: (label: string | null) => (label === null ? 'FY-end carrying amount' : `Carrying amount at ${label}`),
  columns: ['Code', 'Description', 'Class'] as const,
  reasonColumn: 'Issue reason',
  missingAmount: '—',
  noIssues: 'No data-quality or calculation-readiness issues were detected by Ledvik Checks.',
  cleanChecks: 'Clean checks',
  footer:
    'Ledvik Checks are designed to highlight data-quality and import-review matters. They do not replace professional judgement, audit procedures, or review of the underlying records. Dispose records a full disposal only.',
  close: 'Close',
};

/** The check context of a register on a day. */
export function registerHealthContext(register: Pick<RegisterDocument, 'fyEndMonth' | 'registerSettings'>, today: string): HealthContext {
  const stored = [register.fyEndMonth, register.registerSettings.financialYearEnd].find(
    (m): m is number => typeof m === 'number' && Number.isInteger(m) && m >= 1 && m <= 12,
  );
  const fyEndMonth = stored ?? null;
  const convention: unknown = register.registerSettings.depreciationConvention;
  return {
    policy: registerDepreciationPolicy(register.registerSettings),
    isFarmingEntity: register.registerSettings.isFarmingEntity === true,
    fyEndMonth,
    reportFyYear: healthReportYear(fyEndMonth, today),
    ...(typeof convention === 'string' ? { convention } : {}),
  };
}
