import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import { taxTreatmentLabels } from './assetClasses';
import { Q } from './exactFigures.test-support';
import {
  groupHealthIssues,
  healthCarryingAmount,
  healthCounts,
  healthReportYear,
  healthRules,
  healthSummaryLabel,
  healthTone,
  registerHealthContext,
  runRegisterHealth,
  shownAffectedAssets,
  type HealthContext,
  type HealthResult,
} from './health';
import { defaultRegisterDocument } from './register';

const [wearAndTear, , , buildings13quin, , leasehold, plant12C] = taxTreatmentLabels;
const context: HealthContext = { policy: {}, isFarmingEntity: false, fyEndMonth: 2, reportFyYear: 2025, convention: 'Monthly' };

let serial = 0;
// A clean asset: dated, with a life, a confirmed 11(e) period and no finding at all.
const clean = (fields: Partial<Asset> = {}): Asset => ({
  code: `COMP${String(++serial).padStart(4, '0')}`,
  name: 'Laptop',
  assetClass: 'Computer',
  cost: 10000,
  usefulLife: 5,
  purchaseDate: '2024-03-01',
  taxTreatment: wearAndTear,
  taxPeriod: 3,
  ...fields,
});
const defaulted11e = () => clean({ taxPeriod: undefined });
const unanswered12c = () => clean({ assetClass: 'Manufacturing plant', taxTreatment: plant12C, taxPeriod: undefined });
const codesUnder = (result: HealthResult, id: string) =>
  [...result.criticalIssues, ...result.reviewIssues].find((i) => i.id === id)?.assetIds ?? [];
const firing = (result: HealthResult) => [...result.criticalIssues, ...result.reviewIssues].map((i) => i.id);

describe('each rule and its reason', () => {
  const takeOn = { takeOnDate: '2023-02-28', takeOnAccDepreciation: 2000, takeOnAccTaxAllowances: 3000 };
  it.each([
    ['invalid-diminishing-balance-rate', clean({ depreciationMethod: 'DiminishingBalance' }), 'Supply an annual diminishing-balance rate greater than zero and no more than 100%'],
    ['missing-purchase-date', clean({ purchaseDate: '', takeOnDate: '2024-03-01' }), 'No purchase date captured'],
    ['missing-purchase-date', clean({ purchaseDate: undefined, takeOnDate: '2024-03-01', depreciationPaused: true, smartRedederDecisionDate: '2025-01-07 10:11:12' }), 'No purchase date captured; depreciation paused by Smart Import decision on 07/01/2025'],
    ['missing-date-confirmed-remaining-life', clean({ purchaseDate: undefined, takeOnDate: '2024-03-01', remainingUsefulLifeConfirmedAtTakeOn: true, usefulLife: 4 }), 'Remaining useful life of 4 years confirmed prospectively'],
    ['purchase-after-take-on', clean({ ...takeOn, purchaseDate: '2023-03-01' }), 'Purchase date 01/03/2023 is after take-on date 28/02/2023'],
    ['residual-exceeds-cost', clean({ residualValue: 10000.01 }), 'Residual value exceeds cost'],
    ['negative-residual', clean({ residualValue: -1 }), 'Residual value is negative'],
    ['acc-dep-exceeds-cost', clean({ ...takeOn, purchaseDate: '2020-03-01', takeOnAccDepreciation: 10000.01, depreciationCompleteAtTakeOn: true }), 'Take-on accumulated depreciation exceeds cost'],
    ['negative-cost', clean({ cost: -500 }), 'Cost is negative'],
    ['unknown-asset-class', clean({ assetClass: '', taxTreatment: undefined }), 'Class "(blank)" is not a supported Ledvik class'],
    ['unknown-asset-class', clean({ assetClass: 'Boats' }), 'Class "Boats" is not a supported Ledvik class'],
    ['custom-asset-class', clean({ assetClass: 'Boats', customAssetClass: true }), 'Custom class "Boats" retained from the Smart Import'],
    ['unknown-asset-origin', clean({ origin: 'legacy' }), 'Stored origin value is not recognised; the original value is preserved'],
    ['non-iso-date', clean({ takeOnDate: '2024/03/01', disposalDate: '1-1-2025', disposed: true }), 'Non-ISO date value in: take-on date, disposal date'],
    ['missing-useful-life', clean({ usefulLife: undefined }), 'No useful life captured for a depreciable asset'],
    ['missing-tax-info', clean({ taxTreatment: undefined, origin: 'imported' }), 'Imported asset missing tax information'],
    ['take-on-life-mismatch', clean({ purchaseDate: '2022-03-01', takeOnDate: '2024-02-29', takeOnAccDepreciation: 100, takeOnAccTaxAllowances: 0 }), 'Take-on accumulated depreciation does not align with the selected useful life'],
    ['tax-cost-not-applied', clean({ taxCost: 9000 }), 'Tax cost differs from the accounting cost and is not used in any calculation'],
    ['legacy-tax-treatment', clean({ taxTreatment: leasehold, leaseTermYears: 5 }), `"${leasehold}" is not offered for Computer on this register`],
    ['buildings-s11e-elected', clean({ assetClass: 'Buildings', usefulLife: 30 }), 'Section 11(e) is elected on a building; the Income Tax Act excludes buildings and structures of a permanent nature'],
    ['fully-depreciated-no-life', clean({ ...takeOn, purchaseDate: '2020-03-01', usefulLife: undefined, takeOnAccDepreciation: 10000 }), 'Fully depreciated at take-on with no useful life captured'],
    ['s11e-period-defaulted', defaulted11e(), 'Write-off period defaulted to 3 years — never confirmed'],
    ['s12c-new-or-used-defaulted', unanswered12c(), 'New/used election never answered — allowance defaulted to the used profile (20% x 5)'],
    ['s11o-life-exceeds-10', clean({ assetClass: 'Machinery', usefulLife: 15, taxPeriod: 12, residualValue: 100, disposed: true, disposalDate: '2025-01-31', proceeds: 0 }), 'expected useful life appears to exceed 10 years, which per s11(o) normally bars a scrapping allowance — confirm the claim applies.'],
    ['leasehold-missing-lease-term', clean({ assetClass: 'Leasehold Improvements', taxTreatment: leasehold, taxPeriod: undefined, usefulLife: 10 }), 'Lease term (years) not captured'],
    ['missing-tax-base', clean({ purchaseDate: '2022-03-01', takeOnDate: '2024-02-29', takeOnAccDepreciation: 4000 }), 'Take-on accumulated tax allowances not provided'],
  ] as const)('%s (%#)', (id, asset, reason) => {
    const issue = [...runRegisterHealth([asset], context).criticalIssues, ...runRegisterHealth([asset], context).reviewIssues].find((i) => i.id === id);
    expect(issue?.assets.map((a) => a.reason)).toEqual([reason]);
  });

  it('a clean register passes with the passed labels of the rules that have them, in rule order', () => {
    const result = runRegisterHealth([clean(), clean({ assetClass: 'Land', usefulLife: undefined, taxTreatment: undefined, taxPeriod: undefined })], context);
    expect(firing(result)).toEqual([]);
    expect(result).toMatchObject({ status: 'passed', totalCritical: 0, totalReview: 0, carryingAmountDateLabel: '28 February 2025' });
    expect(result.passedChecks).toEqual([
      'Diminishing-balance rates are valid',
      'All active assets have purchase dates',
      'Purchase dates fall on or before take-on dates',
      'Residual values are within cost',
      'No negative residual values',
      'Take-on accumulated depreciation is within cost',
      'No negative cost amounts on the register',
      'All asset classes are recognised',
      'All stored asset origins are recognised',
      'All stored dates use the unambiguous YYYY-MM-DD format',
      'Useful life is captured for all depreciable assets',
      'Every asset has a confirmed tax position',
      'Take-on balances align with the selected useful lives',
    ]);
    expect([healthSummaryLabel(result), healthTone(result)]).toEqual(['Ledvik Checks passed', 'passed']);
    // A rule that fires gives up its passed label.
    expect(runRegisterHealth([clean({ cost: -1 })], context).passedChecks).not.toContain('No negative cost amounts on the register');
  });

  it('is one table of 24 rules, each with its texts', () => {
    expect(healthRules.map((r) => r.id)).toHaveLength(24);
    expect(new Set(healthRules.map((r) => r.id)).size).toBe(24);
  });
});

describe('the register health result', () => {
  it('one negative cost and two defaulted 11(e) periods need attention', () => {
    const result = runRegisterHealth([clean({ cost: -500 }), defaulted11e(), defaulted11e(), clean()], context);
    expect([result.status, result.totalCritical, result.totalReview]).toEqual(['attention', 1, 2]);
    expect([healthSummaryLabel(result), healthTone(result)]).toEqual(['Attention Required · 1 critical · 2 review', 'attention']);
    expect(healthSummaryLabel(runRegisterHealth([clean({ cost: -500 })], context))).toBe('Attention Required · 1 critical');
  });

  it.each([
    ['defaulted 11(e) and unanswered 12C', [defaulted11e(), unanswered12c(), unanswered12c()], 'Ledvik Checks · class defaults in use on 3 assets'],
    ['one defaulted 11(e)', [defaulted11e()], 'Ledvik Checks · class defaults in use on 1 asset'],
    ['a default beside another review item', [defaulted11e(), clean({ taxCost: 1 })], 'Ledvik Checks · 2 items noted'],
    ['one other review item', [clean({ taxCost: 1 })], 'Ledvik Checks · 1 item noted'],
  ])('%s: %s', (_, assets, label) => {
    const result = runRegisterHealth(assets, context);
    expect([result.status, healthTone(result), healthSummaryLabel(result)]).toEqual(['review', 'noted', label]);
  });

  it('groups counts the South African English way', () => {
    const many = Array.from({ length: 1500 }, () => defaulted11e());
    expect(healthSummaryLabel(runRegisterHealth(many, context))).toMatch(/^Ledvik Checks · class defaults in use on 1\s500 assets$/);
    expect(healthCounts(1234, 0)).toMatch(/^1\s234 must fix$/);
    expect([healthCounts(2, 3), healthCounts(0, 3), healthCounts(0, 0)]).toEqual(['2 must fix · 3 to review', '3 to review', '']);
  });

  it('lists a disposed custom-class asset, not a disposed negative residual', () => {
    const custom = clean({ assetClass: 'Boats', customAssetClass: true, disposed: true, disposalDate: '2024-12-01' });
    const negative = clean({ residualValue: -10, disposed: true, disposalDate: '2024-12-01' });
    const result = runRegisterHealth([custom, negative], context);
    expect(codesUnder(result, 'custom-asset-class')).toEqual([custom.code]);
    expect(codesUnder(result, 'negative-residual')).toEqual([]);
    expect(result.passedChecks).toContain('No negative residual values');
  });

  it('a take-on within half a cent of nil is fully depreciated: no life is a review item, not a missing life', () => {
    const old = clean({ cost: 5000, usefulLife: undefined, purchaseDate: '2018-03-01', takeOnDate: '2024-02-29', takeOnAccDepreciation: 4999.996, takeOnAccTaxAllowances: 5000 });
    const result = runRegisterHealth([old], context);
    expect(codesUnder(result, 'fully-depreciated-no-life')).toEqual([old.code]);
    expect(codesUnder(result, 'missing-useful-life')).toEqual([]);
    const short = { ...old, takeOnAccDepreciation: 4999.99 };
    expect(codesUnder(runRegisterHealth([short], context), 'missing-useful-life')).toEqual([old.code]);
  });

  it('a purchase date "03/04/2024" is a non-ISO date and gets no carrying amount', () => {
    const a = clean({ purchaseDate: '03/04/2024' });
    const issue = runRegisterHealth([a], context).criticalIssues.find((i) => i.id === 'non-iso-date')!;
    expect(issue.assets).toEqual([{ code: a.code, name: 'Laptop', assetClass: 'Computer', carryingAmount: null, reason: 'Non-ISO date value in: purchase date' }]);
  });

  it('lists the first 100 of 150 affected assets and counts the rest', () => {
    const issue = runRegisterHealth(Array.from({ length: 150 }, () => defaulted11e()), context).reviewIssues[0]!;
    const { shown, more } = shownAffectedAssets(issue);
    expect([issue.count, shown.length, more]).toEqual([150, 100, '… and 50 more assets with this issue.']);
    expect(shown.map((a) => a.code)).toEqual(issue.assetIds.slice(0, 100));
    const one = runRegisterHealth(Array.from({ length: 101 }, () => defaulted11e()), context).reviewIssues[0]!;
    expect(shownAffectedAssets(one).more).toBe('… and 1 more asset with this issue.');
    expect(shownAffectedAssets(runRegisterHealth([defaulted11e()], context).reviewIssues[0]!).more).toBeNull();
  });

  it('groups in category order with critical issues first', () => {
    const assets = [
      clean({ origin: 'legacy' }),
      clean({ assetClass: 'Boats', customAssetClass: true }),
      clean({ assetClass: 'Gadgets' }),
      clean({ purchaseDate: '2024/03/01' }),
      clean({ cost: -5 }),
      clean({ purchaseDate: '', takeOnDate: '2024-03-01', takeOnAccTaxAllowances: 0 }),
      clean({ residualValue: 20000 }),
      defaulted11e(),
      // Two years of 2 000 would be 4 000 at take-on; 100 does not align.
      clean({ purchaseDate: '2022-03-01', takeOnDate: '2024-02-29', takeOnAccDepreciation: 100 }),
    ];
    const groups = groupHealthIssues(runRegisterHealth(assets, context));
    expect(groups.map((g) => [g.label, g.issues.map((i) => i.id), g.criticalCount, g.reviewCount])).toEqual([
      ['Imported data', ['missing-purchase-date', 'negative-cost'], 2, 0],
      ['Data quality', ['unknown-asset-class', 'non-iso-date', 'custom-asset-class', 'unknown-asset-origin'], 2, 2],
      ['Depreciation', ['residual-exceeds-cost', 'take-on-life-mismatch'], 1, 1],
      ['Tax', ['missing-tax-info', 's11e-period-defaulted'], 0, 2],
      ['Deferred tax', ['missing-tax-base'], 0, 1],
    ]);
  });

  it('computes one carrying amount per asset code however many rules name it', () => {
    const calls: string[] = [];
    const counting = (a: Asset, c: HealthContext) => (calls.push(a.code), healthCarryingAmount(a, c));
    const busy = clean({ residualValue: -5, origin: 'legacy', taxPeriod: undefined, taxCost: 3 });
    const result = runRegisterHealth([busy, clean({ cost: -1 }), clean()], context, counting);
    expect(codesUnder(result, 'negative-residual')).toEqual([busy.code]);
    expect(firing(result).filter((id) => codesUnder(result, id).includes(busy.code)).length).toBeGreaterThanOrEqual(4);
    expect(calls.sort()).toEqual([busy.code, result.criticalIssues.find((i) => i.id === 'negative-cost')!.assetIds[0]].sort());
  });
});

describe('the panel carrying amount', () => {
  it.each([
    ['a computer at the FY2025 end', clean(), context, Q.of(10000).sub(Q.of(10000).div(5)).cents()],
    ['land at cost', clean({ assetClass: 'Land', usefulLife: undefined, cost: 1234.567 }), context, 1234.57],
    ['a building under 13quin', clean({ assetClass: 'Buildings', usefulLife: 20, taxTreatment: buildings13quin }), context, Q.of(10000).sub(Q.of(10000).div(20)).cents()],
    ['daily', clean({ purchaseDate: '2024-09-15' }), { ...context, convention: 'Daily' }, Q.of(10000).sub(Q.of(2000).mul(Q.of(167, 365))).cents()],
    ['a disposed asset', clean({ disposed: true, disposalDate: '2024-12-01' }), context, null],
    ['no cost', clean({ cost: undefined }), context, null],
    ['no end month', clean(), { ...context, fyEndMonth: null, reportFyYear: null }, null],
    ['a custom class', clean({ assetClass: 'Boats', customAssetClass: true }), context, null],
    ['no depreciation start date', clean({ purchaseDate: undefined }), context, null],
    ['an invalid diminishing-balance rate', clean({ depreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 0 }), context, null],
  ] as const)('%s', (_, a, c, expected) => {
    expect(healthCarryingAmount(a, c)).toBe(expected);
  });

  it('is at the end of the year in progress by month', () => {
    expect([healthReportYear(2, '2025-02-28'), healthReportYear(2, '2025-03-01'), healthReportYear(null, '2025-03-01')]).toEqual([2025, 2026, null]);
    expect(runRegisterHealth([], { ...context, fyEndMonth: null, reportFyYear: null }).carryingAmountDateLabel).toBeNull();
  });
});

describe('the check context of a register', () => {
  it('reads the end month, the versioned policy, the farming flag and the convention', () => {
    const plain = defaultRegisterDocument('Karoo Boerdery');
    expect(registerHealthContext(plain, '2025-03-01')).toEqual({ policy: {}, isFarmingEntity: false, fyEndMonth: null, reportFyYear: null, convention: 'Monthly' });
    const set = {
      ...plain,
      fyEndMonth: 6,
      registerSettings: { ...plain.registerSettings, financialYearEnd: 6, isFarmingEntity: true, depreciationConvention: 'Daily', bookDepreciationVersion: 1 as const, defaultDepreciationMethod: 'DiminishingBalance' as const, diminishingBalanceRate: 25 },
    };
    expect(registerHealthContext(set, '2025-07-01')).toEqual({
      policy: { method: 'DiminishingBalance', rate: 25 },
      isFarmingEntity: true,
      fyEndMonth: 6,
      reportFyYear: 2026,
      convention: 'Daily',
    });
  });
});
