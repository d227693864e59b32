import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from './defaults';
import type { AdjustmentLine } from './document';
import { normaliseDocument } from './normalise';

// The document the native core stores for a create request without one.
const nativeDefault = JSON.parse(
  '{"companyName":"Acme","currentPage":"current","currentTax":{"accountingProfit":0,' +
    '"assessedLossBroughtForward":0,"assessedLossDeferredTax":{"openingRecognisedAssessedLossAmount":0,' +
    '"openingRecognisedDta":0,"openingUnrecognisedAssessedLossAmount":0,"openingUnrecognisedDta":0,' +
    '"preparerNote":"","recognisedAssessedLossAmount":0,"recognisedDta":0,"recognitionOption":"review_required",' +
    '"reconEffectOfUnrecognisedDta":0,"unrecognisedAssessedLossAmount":0,"unrecognisedDta":0},' +
    '"capitalDevelopment":{"currentYearAdditions":0,"farmingLimit":{"broughtForwardQualifyingBalance":0,' +
    '"currentYearLimitedCapitalDevelopmentIncurred":0,"farmingIncome":0,"farmingOperatingExpenses":0,' +
    '"otherFarmingDeductionsBeforeLimitedCapitalDevelopment":0,"unlimitedCapitalDevelopmentDeductions":0,' +
    '"useAllowedDeduction":false},"openingBalance":0,"utilisedCurrentYear":0},"cgt":{"accountingLossOnDisposal":0,' +
    '"accountingProfitOnDisposal":0,"inclusionRate":80,"netCapitalGain":0,"netCapitalLoss":0},' +
    '"permanentDifferences":[],"taxBalance":{"interest":0,"openingTaxBalance":0,"priorYearBalance":0,' +
    '"priorYearRefundOrPayment":0,"provisional1":0,"provisional2":0,"withholdingTax":0},' +
    '"temporaryDifferences":[]},"deferredTax":{"items":[]},"disclaimerAccepted":true,' +
    '"financialYearEnd":"2026-02-28","responsiblePerson":"","setupComplete":true,"taxRate":27}',
);

/** A document without its row identifiers, which are drawn at random. */
function withoutIds(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutIds);
  if (typeof value !== 'object' || value === null) return value;
  return Object.fromEntries(Object.entries(value).filter(([k]) => k !== 'id').map(([k, v]) => [k, withoutIds(v)]));
}

describe('the default document', () => {
  it('holds the three permanent rows, the twenty temporary rows with their link keys and nine items', () => {
    const d = createDefaultDocument();
    expect(d.currentTax.permanentDifferences.map((r) => [r.description, r.group, r.deferredLinkKey])).toEqual([
      ['Donations', 'Permanent differences', ''],
      ['ETI received', 'Permanent differences', ''],
      ['Learnership agreements', 'Permanent differences', ''],
    ]);
    const temporary = d.currentTax.temporaryDifferences;
    expect(temporary).toHaveLength(20);
    expect([temporary[3]!.description, temporary[3]!.group, temporary[3]!.deferredLinkKey]).toEqual([
      'Donations carried forward utilised in current year',
      'Other',
      'donations_carried_forward',
    ]);
    expect(temporary.map((r) => r.deferredLinkKey)).toEqual([
      ...Array<string>(3).fill('fixed_assets'),
      'donations_carried_forward',
      ...Array<string>(6).fill('fixed_assets'),
      'fair_value',
      'impairments',
      'provisions',
      'leave_pay',
      'leave_pay',
      ...Array<string>(3).fill('consumable_stores'),
      'doubtful_debts',
      'doubtful_debts',
    ]);
    for (const row of [...d.currentTax.permanentDifferences, ...temporary]) {
      expect(row).toMatchObject({
        amount: 0,
        isCustom: false,
        optionLabel: '',
        calcOutputType: 'single_line',
        generatedCalcLines: [row.description],
        amountSign: 1,
        movementGroupId: '',
        generatedIndex: 0,
        subcategory: '',
        direction: '',
      });
    }
    expect(d.deferredTax.items.map((i) => [i.description, i.group, i.source])).toEqual([
      ['Orchards Trees - Through profit or loss', 'Orchards Trees', 'P/L'],
      ['Orchards Trees - Through OCI', 'Orchards Trees', 'OCI'],
      ['Fixed Assets', 'Fixed Assets', 'P/L'],
      ['Biological stock produce', 'Biological stock produce', 'P/L'],
      ['Provision for leave pay', 'Provisions', 'P/L'],
      ['Consumable stores', 'Consumables', 'P/L'],
      ['Farming development expenses', 'Development', 'P/L'],
      ['Assessed loss', 'Losses', 'P/L'],
      ['Donations carried forward', 'Other', 'P/L'],
    ]);
    expect(d).toMatchObject({ disclaimerAccepted: false, setupComplete: false, financialYearEnd: '2026-02-28', taxRate: 27 });
    expect(d.reconciliation).toEqual({ preparerItems: [] });
    expect('donations' in d.currentTax || 'taxRules' in d || 'reviewAcceptances' in d).toBe(false);
    const ids = [...d.currentTax.permanentDifferences, ...temporary, ...d.deferredTax.items].map((r) => r.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe('normaliseDocument', () => {
  it.each<[string, unknown]>([
    ['null', null],
    ['a list', [1, 2]],
    ['a number', 42],
    ['a text', 'workbook'],
    ['nothing', undefined],
  ])('opens %s as a fresh default document', (_, stored) => {
    expect(withoutIds(normaliseDocument(stored))).toEqual(withoutIds(createDefaultDocument()));
  });

  it.each<[string, unknown, number]>([
    ['absent', undefined, 20],
    ['an empty list', [], 0],
    ['a text', '[]', 0],
    ['an object', { a: 1 }, 0],
    ['null', null, 0],
  ])('reads temporary differences that are %s', (_, stored, count) => {
    const currentTax: Record<string, unknown> = {};
    if (stored !== undefined) currentTax.temporaryDifferences = stored;
    expect(normaliseDocument({ currentTax }).currentTax.temporaryDifferences).toHaveLength(count);
  });

  it('fills missing or empty identifiers and drops what is not an object', () => {
    const stored = [{ id: 'kept', description: 'A' }, { description: 'B' }, { id: '', description: 'C' }, { id: 7 }, 'x', null, [1], 3];
    const d = normaliseDocument({
      currentTax: { permanentDifferences: stored },
      deferredTax: { schedule: stored, priorYearReview: 'x', items: stored },
      reconciliation: { preparerItems: stored, note: 'dropped' },
    });
    for (const list of [d.currentTax.permanentDifferences, d.deferredTax.schedule, d.deferredTax.items, d.reconciliation.preparerItems]) {
      const rows = list as unknown as AdjustmentLine[];
      expect(rows.map((r) => r.description ?? null)).toEqual(['A', 'B', 'C', null]);
      expect(rows[0]!.id).toBe('kept');
      for (const row of rows) expect(typeof row.id === 'string' && row.id !== '').toBe(true);
      expect(new Set(rows.map((r) => r.id)).size).toBe(4);
    }
    expect(d.deferredTax.priorYearReview).toEqual([]);
    expect(d.reconciliation).toEqual({ preparerItems: d.reconciliation.preparerItems });
  });

  it('completes worksheet records one level deep and keeps the rest as stored', () => {
    const d = normaliseDocument({
      taxRules: { assessedLossFixedThreshold: 5 },
      priorYearTaxRate: 28,
      reviewAcceptances: [{ id: 'a', fingerprint: 'f', acceptedAt: 't' }],
      extra: { kept: true },
      currentTax: {
        cgt: { inclusionRate: 40 },
        capitalDevelopment: { farmingLimit: { farmingIncome: 9 } },
        donations: { currentYearDonations: '1,000' },
        taxBalance: 'not an object',
        futureKey: 1,
      },
    });
    expect(d.currentTax.cgt).toEqual({ accountingProfitOnDisposal: 0, accountingLossOnDisposal: 0, netCapitalGain: 0, netCapitalLoss: 0, inclusionRate: 40 });
    expect(d.currentTax.capitalDevelopment).toEqual({ openingBalance: 0, currentYearAdditions: 0, utilisedCurrentYear: 0, farmingLimit: { farmingIncome: 9 } });
    expect(d.currentTax.donations).toEqual({ currentYearDonations: '1,000' });
    expect(d.currentTax.taxBalance.priorYearUnderProvision).toBe(0);
    expect(d.currentTax.s6quat).toEqual({ foreignIncomeIncluded: 0, foreignTaxPaid: 0, unusedRebateBroughtForward: 0 });
    expect(d.currentTax.futureKey).toBe(1);
    expect('assessedLossLimitBase' in d.currentTax).toBe(false);
    expect(d).toMatchObject({ taxRules: { assessedLossFixedThreshold: 5 }, priorYearTaxRate: 28, extra: { kept: true } });
    expect(d.reviewAcceptances).toHaveLength(1);
  });

  it.each<[string, Record<string, unknown>, unknown, string]>([
    ['brought forward 1,000, recognised 999.995', { openingRecognisedAssessedLossAmount: 999.995 }, 1000, 'full'],
    ['recognised 0, unrecognised 1,000', { openingRecognisedAssessedLossAmount: 0, openingUnrecognisedAssessedLossAmount: 1000 }, 1000, 'none'],
    ['both 0', { openingRecognisedAssessedLossAmount: 0, openingUnrecognisedAssessedLossAmount: 0 }, 1000, 'review_required'],
    ['recognised 400 of 1,000', { openingRecognisedAssessedLossAmount: 400 }, 1000, 'partial'],
    ['nothing brought forward', { openingRecognisedAssessedLossAmount: 400 }, 0.01, 'none'],
    ['a negative brought forward', {}, -5000, 'none'],
    ['an unreadable recognised amount', { openingRecognisedAssessedLossAmount: 'abc' }, 1000, 'review_required'],
    ['an empty stored option', { openingRecognitionOption: '', openingRecognisedAssessedLossAmount: 1000 }, 1000, 'full'],
    ['a stored option', { openingRecognitionOption: 'partial', openingRecognisedAssessedLossAmount: 1000 }, 1000, 'partial'],
  ])('derives the opening recognition option: %s', (_, loss, broughtForward, option) => {
    const d = normaliseDocument({ currentTax: { assessedLossBroughtForward: broughtForward, assessedLossDeferredTax: loss } });
    expect(d.currentTax.assessedLossDeferredTax.openingRecognitionOption).toBe(option);
  });

  it('reads the native default document with no rows, no items and the opening option "none"', () => {
    const d = normaliseDocument(nativeDefault);
    expect(d.currentTax.permanentDifferences).toEqual([]);
    expect(d.currentTax.temporaryDifferences).toEqual([]);
    expect(d.deferredTax).toEqual({ items: [], schedule: [], priorYearReview: [] });
    expect(d.currentTax.assessedLossDeferredTax.openingRecognitionOption).toBe('none');
    expect(d.currentTax.s6quat).toEqual({ foreignIncomeIncluded: 0, foreignTaxPaid: 0, unusedRebateBroughtForward: 0 });
    expect(d.currentTax.doubtfulDebts).toEqual({ previousYearAllowance: 0, sarsDirective: false, directiveDeclarationAccepted: false });
    expect(d.currentTax.taxBalance.priorYearUnderProvision).toBe(0);
    expect(d.reconciliation).toEqual({ preparerItems: [] });
    expect(d).toMatchObject({ companyName: 'Acme', disclaimerAccepted: true, setupComplete: true });
  });
});
