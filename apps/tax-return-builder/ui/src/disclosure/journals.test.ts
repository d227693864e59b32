import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileCurrentTax } from '../computation/compile';
import { buildTaxJournals } from './journals';

function documentOf(schedule: ScheduleRow[] = []): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return { ...d, taxRate: 27, financialYearEnd: '2026-02-28', currentTax: { ...d.currentTax, permanentDifferences: [], temporaryDifferences: [] }, deferredTax: { ...d.deferredTax, schedule } };
}

function journalsWith(fields: { charge?: number; rebate?: number; under?: number }, schedule: ScheduleRow[] = []) {
  const doc = documentOf(schedule);
  const ct = compileCurrentTax(doc);
  return buildTaxJournals(doc, {
    ...ct,
    currentYearTaxCharge: fields.charge ?? 0,
    s6quat: { ...ct.s6quat, rebateUsed: fields.rebate ?? 0 },
    taxBalance: { ...ct.taxBalance, priorYearUnderProvision: fields.under ?? 0 },
  });
}

const brief = (js: ReturnType<typeof buildTaxJournals>) => js.map((j) => [j.title, ...j.lines.map((l) => `${l.account}|${l.debit}|${l.credit}|${l.narration}`)]);

describe('the tax journals', () => {
  it.each([
    [0.004, []],
    [0.006, [['Current tax expense', 'Income tax expense — current|0.01|0|Current year normal tax', 'Tax payable / (receivable)|0|0.01|Current year tax charge']]],
  ])('a current tax charge of %d', (charge, expected) => expect(brief(journalsWith({ charge }))).toEqual(expected));

  it('a rebate of 1,000 names the lines after the section 6quat rebate', () => {
    const [j] = journalsWith({ charge: 26000, rebate: 1000 });
    expect(j).toEqual({
      title: 'Current tax expense',
      periodLabel: '2026-02-28',
      lines: [
        { account: 'Income tax expense — current', debit: 26000, credit: 0, narration: 'Current year normal tax after section 6quat rebate' },
        { account: 'Tax payable / (receivable)', debit: 0, credit: 26000, narration: 'Current year tax charge after section 6quat rebate' },
      ],
    });
  });

  it.each([
    [2500, ['Prior year tax under-provision', 'Income tax expense — prior year|2500|0|Prior year under-provision of current tax', 'Tax payable / (receivable)|0|2500|Prior year under-provision']],
    [-2500, ['Prior year tax over-provision', 'Tax payable / (receivable)|2500|0|Prior year over-provision released', 'Income tax expense — prior year|0|2500|Prior year over-provision of current tax']],
  ])('a prior-year provision of %d', (under, expected) => expect(brief(journalsWith({ under }))).toEqual([expected]));

  it.each([
    [
      'DTA 100 to DTL 50',
      { inputMode: 'measured', itemKind: 'asset', openingCarryingAmount: 0, openingTaxBase: 370.37037, closingCarryingAmount: 185.185185, closingTaxBase: 0 },
      [
        ['Deferred tax — Plant (derecognise opening DTA)', 'Income tax expense — deferred|100|0|Derecognise opening deferred tax asset', 'Deferred tax asset|0|100|Plant'],
        ['Deferred tax — Plant (recognise closing DTL)', 'Income tax expense — deferred|50|0|Recognise closing deferred tax liability', 'Deferred tax liability|0|50|Plant'],
      ],
    ],
    [
      'DTA 100 to nil',
      { inputMode: 'manual', position: 'asset', openingBalance: 100, closingBalance: 0 },
      [['Deferred tax — Plant', 'Income tax expense — deferred|100|0|Decrease in deferred tax asset', 'Deferred tax asset|0|100|Plant']],
    ],
    [
      'DTL 10 to 40',
      { inputMode: 'manual', position: 'liability', openingBalance: 10, closingBalance: 40 },
      [['Deferred tax — Plant', 'Income tax expense — deferred|30|0|Increase in deferred tax liability', 'Deferred tax liability|0|30|Plant']],
    ],
    ['nil', { inputMode: 'manual', position: 'asset', openingBalance: 0, closingBalance: 0 }, []],
    // Half cents round towards +∞ before the size is taken: a movement of −0.015 is −0.01.
    [
      'DTA 0 to 0.015',
      { inputMode: 'manual', position: 'asset', openingBalance: 0, closingBalance: 0.015 },
      [['Deferred tax — Plant', 'Deferred tax asset|0.01|0|Plant', 'Income tax expense — deferred|0|0.01|Increase in deferred tax asset']],
    ],
    ['DTA 0 to 0.005', { inputMode: 'manual', position: 'asset', openingBalance: 0, closingBalance: 0.005 }, []],
    [
      'DTA 0 to 2,500.005',
      { inputMode: 'manual', position: 'asset', openingBalance: 0, closingBalance: 2500.005 },
      [['Deferred tax — Plant', 'Deferred tax asset|2500|0|Plant', 'Income tax expense — deferred|0|2500|Increase in deferred tax asset']],
    ],
    [
      'DTL 0 to 0.015',
      { inputMode: 'manual', position: 'liability', openingBalance: 0, closingBalance: 0.015 },
      [['Deferred tax — Plant', 'Income tax expense — deferred|0.02|0|Increase in deferred tax liability', 'Deferred tax liability|0|0.02|Plant']],
    ],
  ])('a schedule row %s', (_name, fields, expected) => {
    expect(brief(journalsWith({}, [{ id: 'r', description: 'Plant', ...(fields as Partial<ScheduleRow>) }]))).toEqual(expected);
  });
});
