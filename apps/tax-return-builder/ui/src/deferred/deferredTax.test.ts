import { describe, expect, it } from 'vitest';
import { createDefaultDocument, defaultRow } from '../document/defaults';
import type { AdjustmentLine, DeferredTaxItem, ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileCurrentTax } from '../computation/compile';
import { compileDeferredTax } from './deferredTax';

function documentOf(schedule: ScheduleRow[], currentTax: Partial<TaxWorkbookDocument['currentTax']> = {}, items: DeferredTaxItem[] = []): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return {
    ...d,
    currentTax: { ...d.currentTax, temporaryDifferences: [], ...currentTax },
    deferredTax: { ...d.deferredTax, schedule, items },
  };
}

const line = (id: string, description: string, amount: number, key = ''): AdjustmentLine => ({ ...defaultRow(description, 'Temporary differences', key), id, amount });
const measuredAsset = (fields: Partial<ScheduleRow>): ScheduleRow => ({ id: 'm', description: 'Plant', inputMode: 'measured', itemKind: 'asset', openingBalance: 0, ...fields });

describe('compiling the deferred tax schedule', () => {
  it('a DTA of 100 that closes as a DTL of 50 records the opening side and moves 150', () => {
    const out = compileDeferredTax(
      documentOf([measuredAsset({ openingCarryingAmount: 0, openingTaxBase: 370.37037, closingCarryingAmount: 185.185185, closingTaxBase: 0 })]),
    );
    const row = out.items[0]!;
    expect([row.openingPosition, row.position, row.openingBalance, row.closingBalance]).toEqual(['asset', 'liability', 100, 50]);
    expect(row.movement).toBeCloseTo(150, 9);
    expect(out.totals).toMatchObject({ openingDeferredTax: 100, closingDeferredTax: -50, totalAsset: 0, totalLiability: 50, netBalance: -50 });
  });

  it.each([
    ['28 against 27 remeasures the opening balance', 28, undefined, 28, 1000, 28000],
    ['27.0004 against 27 is no prior rate', 27.0004, undefined, undefined, 0, 27000],
    ['a row with its own rate is not remeasured', 28, 27, 28, 0, 27000],
  ] as const)('%s', (_name, priorRate, rowRate, priorGlobal, effect, opening) => {
    const row = measuredAsset({ openingCarryingAmount: 0, openingTaxBase: 100000, closingCarryingAmount: 0, closingTaxBase: 100000, ...(rowRate ? { taxRate: rowRate } : {}) });
    const out = compileDeferredTax({ ...documentOf([row]), taxRate: 27, priorYearTaxRate: priorRate });
    expect(out.priorGlobalRate).toBe(priorGlobal);
    expect(out.rateChangeEffect).toBe(effect);
    expect(out.items[0]!.openingBalance).toBe(opening);
  });

  it('measures at the applied rate, not an invalid stored one', () => {
    const row = measuredAsset({ closingCarryingAmount: 1000, closingTaxBase: 0 });
    const out = compileDeferredTax({ ...documentOf([row]), taxRate: 150 });
    expect(out.globalRate).toBe(compileCurrentTax({ ...documentOf([row]), taxRate: 150 }).rate);
    expect([out.globalRate, out.items[0]!.position, out.items[0]!.closingBalance]).toEqual([0, 'nil', 0]);
  });

  it.each([
    ['undetermined', true, []],
    ['determined', false, ['generated-assessed-loss-dta']],
  ] as const)('an %s assessed loss', (_name, undetermined, ids) => {
    const doc = documentOf([]);
    const ct = compileCurrentTax(doc);
    const out = compileDeferredTax(doc, { ...ct, assessedLossDeferredTax: { ...ct.assessedLossDeferredTax, undetermined, recognisedDta: 500, openingRecognisedDta: 0 } });
    expect(out.items.map((r) => r.id)).toEqual(ids);
  });

  it('gives a recognised donations row', () => {
    const doc = documentOf([]);
    const ct = compileCurrentTax(doc);
    const out = compileDeferredTax(doc, { ...ct, donations: { ...ct.donations, undetermined: false, recognisedDta: 270, openingRecognisedDta: 100 } });
    expect(out.items).toMatchObject([{ id: 'generated-donations-carried-forward-dta', description: 'Donations carried forward — deferred tax asset', openingBalance: 100, closingBalance: 270, movement: -170, isGenerated: true }]);
  });

  it('defaults a capital development row to open at the qualifying balance', () => {
    const doc = documentOf([{ ...measuredAsset({ closingCarryingAmount: 0, closingTaxBase: 0 }), deferredLinkKey: 'capital_development' }]);
    const ct = compileCurrentTax(doc);
    const out = compileDeferredTax(doc, { ...ct, capitalDevelopment: { ...ct.capitalDevelopment, openingBalance: 10000 } });
    expect(out.items[0]!.measurement).toMatchObject({ openingCarryingAmount: 0, openingTaxBase: 10000 });
    expect([out.items[0]!.position, out.items[0]!.openingBalance]).toEqual(['asset', 2700]);
  });

  it('links one leave-pay line and nets the whole group', () => {
    const lines = [line('a', 'Leave pay provision previous year', 1000, 'leave_pay'), line('b', 'Leave pay provision current year', 500, 'leave_pay'), line('c', 'Other', 9)];
    const row: ScheduleRow = { id: 'lp', description: 'Leave pay', deferredLinkKey: 'a', inputMode: 'measured', itemKind: 'liability', closingCarryingAmount: 1500, closingTaxBase: 0 };
    const out = compileDeferredTax(documentOf([row], { temporaryDifferences: lines }));
    expect(out.linkReview).toEqual([
      {
        dtRowId: 'lp',
        dtDescription: 'Leave pay',
        label: 'Leave pay',
        linkedTempDescription: 'Leave pay provision previous year',
        expectedMovement: 405,
        actualMovement: 405,
        expectedSignedMovement: -405,
        actualSignedMovement: -405,
        note: '',
        status: 'matched',
        groupedTempDescriptions: ['Leave pay provision previous year', 'Leave pay provision current year'],
      },
    ]);
  });

  it.each([
    [
      'a balance-only row',
      { position: 'asset', openingBalance: 0, closingBalance: 100 } as Partial<ScheduleRow>,
      'The typed movement is -R100 where these lines imply -R270. This row carries an entered balance rather than a carrying amount and tax base, so there is nothing for the check to reconcile it against — enter the balances, or confirm the figure by hand.',
    ],
    [
      'right size, wrong side',
      { position: 'liability', openingBalance: 0, closingBalance: 270 } as Partial<ScheduleRow>,
      'Right size, wrong side: the movement is R270 either way, but this row runs the wrong way — a net add-back belongs in a deferred tax asset. Check the DTA/DTL setting on this row.',
    ],
    [
      'a measured row',
      { inputMode: 'measured', itemKind: 'liability', closingCarryingAmount: 500, closingTaxBase: 0 } as Partial<ScheduleRow>,
      'Carrying amount moved R500 and tax base R0, so the temporary difference moved R500 and the deferred tax -R135. These lines imply -R270. The difference is balance movement that carries no temporary-difference line of its own — typically additions, disposals, or expenditure capitalised in the accounts and deducted under another section. Check it against the asset movement before treating it as an error.',
    ],
  ])('a link to review: %s', (_name, fields, note) => {
    const out = compileDeferredTax(documentOf([{ id: 'p', description: 'Provisions', deferredLinkKey: 'provisions', ...fields }], { temporaryDifferences: [line('x', 'Provision for bonuses', 1000, 'provisions')] }));
    expect(out.linkReview[0]).toMatchObject({ status: 'review', linkedTempDescription: 'Provisions and accruals', note });
  });

  it('warns when only the previous-year side of a pair carries an amount', () => {
    const lines = [line('a', 'Leave pay previous year', -1000, 'leave_pay'), line('b', 'Leave pay current year', 0, 'leave_pay')];
    const out = compileDeferredTax(documentOf([{ id: 'r', description: '', deferredLinkKey: 'leave_pay', position: 'asset', openingBalance: 270, closingBalance: 0 }], { temporaryDifferences: lines }));
    expect(out.items[0]!.pairSideWarning).toBe(
      'Deferred tax row: only the previous-year side of this movement pair carries an amount, so the row opens with a balance and closes at nil. If the allowance was raised this year rather than reversed, it belongs on the current-year side — the tax charge is the same either way, but the closing balance is not.',
    );
  });

  const legacy = (fields: Partial<DeferredTaxItem>): DeferredTaxItem => ({
    id: 'i', description: 'Land', carryingAmount: 100, taxBase: 0, taxRate: null, priorCarryingAmount: 0, priorTaxBase: 0, priorTaxRate: null,
    openingDeferredTax: 0, priorFsConfirmed: false, group: '', source: 'P/L', deferredLinkKey: '', ...fields,
  });
  const ociText = (d: string, m: string) =>
    `Deferred tax item "${d}" appears to relate to ${m}, which belongs in other comprehensive income. This version of the Tax Return Builder recognises all deferred tax movements in profit or loss and does not route any portion through OCI. Compute and record the OCI portion of this item outside Ledvik, and review the tax expense, journals and disclosure before sign-off.`;

  it.each([
    ['OCI gain', [], 'other comprehensive income'],
    ['Bonds at FVOCI', [], 'fair value through OCI'],
    ['Land revaluation', [], 'a revaluation surplus (IAS 16 / IAS 38)'],
    ['Actuarial losses', [], 'defined-benefit remeasurements (IAS 19)'],
    ['Hedging reserve', [], 'a cash flow hedge reserve (IFRS 9)'],
    ['Land', [legacy({ source: 'OCI' })], 'other comprehensive income (item marked as OCI)'],
  ] as const)('OCI warning for %s', (description, items, matter) => {
    const schedule = items.length ? [] : [{ id: 's', description, position: 'asset' as const, openingBalance: 0, closingBalance: 0 }];
    expect(compileDeferredTax(documentOf(schedule, {}, [...items])).ociWarnings).toEqual([ociText(description, matter)]);
  });

  it('no OCI warning for a legacy OCI item with no figures, nor for "Social club"', () => {
    const out = compileDeferredTax(documentOf([{ id: 's', description: 'Social club', position: 'asset', openingBalance: 0, closingBalance: 0 }], {}, [legacy({ source: 'OCI', carryingAmount: 0 })]));
    expect(out.ociWarnings).toEqual([]);
  });
});
