import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import { tieOut } from './results';
import { closedWorksheet, openedWorksheet, type WorksheetName } from './worksheets';

describe('opening worksheets', () => {
  it('each worksheet closes the ones it shares the page with', () => {
    const all = new Set<WorksheetName>(['assessed-loss', 'farming', 's6quat', 'doubtful-debts', 'donations']);
    const cases: Array<[WorksheetName, WorksheetName[]]> = [
      ['cgt', ['assessed-loss', 'donations', 'cgt']],
      ['farming', ['assessed-loss', 'donations', 'farming']],
      ['doubtful-debts', ['assessed-loss', 'donations', 'doubtful-debts']],
      ['donations', ['assessed-loss', 'donations']],
      ['assessed-loss', ['assessed-loss', 'farming', 's6quat', 'doubtful-debts', 'donations']],
    ];
    for (const [name, left] of cases) expect([...openedWorksheet(all, name)].sort(), name).toEqual([...left].sort());
    expect([...closedWorksheet(new Set<WorksheetName>(['cgt', 'assessed-loss']), 'cgt')]).toEqual(['assessed-loss']);
  });
});

describe('a capital gain through the reconciliation', () => {
  it('opens it by the tax on the taxable gain until a preparer item of that effect, with label and reason, closes it', () => {
    const d = createDefaultDocument();
    const gain: TaxWorkbookDocument = { ...d, currentTax: { ...d.currentTax, accountingProfit: 1000000, cgt: { ...d.currentTax.cgt, netCapitalGain: 100000 } } };
    const open = compileOutput(gain);
    expect(open.currentTax.cgt.taxableCapitalGain).toBe(80000);
    expect(open.currentTax.currentTax).toBeCloseTo(291600, 6);
    expect(tieOut(open.reconciliation)).toEqual({ agrees: false, text: 'Reconciliation open by R\u00a021\u00a0600— review the items below' });
    const item = { id: 'p1', label: 'Taxable capital gain', reason: 'Other', amount: 21600 };
    const closed = compileOutput({ ...gain, reconciliation: { preparerItems: [item] } });
    expect(tieOut(closed.reconciliation).agrees).toBe(true);
    expect(closed.reconciliation.reconItems.find((i) => i.preparerEntered)?.closesDifference).toBeCloseTo(21600, 6);
  });
});
