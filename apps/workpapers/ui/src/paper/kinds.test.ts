import { describe, expect, it } from 'vitest';

import { createKindCell, kindForAnswer, statementKindTable } from './kinds';

describe('statement kind table', () => {
  it('holds the eight kinds with their file names and wording', () => {
    const rows = Object.values(statementKindTable);
    expect(rows.map((r) => [r.id, r.destination, r.paperFile, r.samplePacket, r.catalogueSchema, r.defaultReference])).toEqual([
      ['revenue', 'revenue', 'revenue-paper.json', 'audit-sample.v1.json', 'ledvik.revenueProcedures.v1', '700'],
      ['otherIncome', 'other-income', 'other-income-paper.json', 'audit-sample.other-income.v1.json', 'ledvik.otherIncomeProcedures.v1', '730'],
      ['investmentIncome', 'investment-income', 'investment-income-paper.json', 'audit-sample.investment-income.v1.json', 'ledvik.investmentIncomeProcedures.v1', '770'],
      ['operatingGains', 'operating-gains', 'operating-gains-paper.json', 'audit-sample.operating-gains.v1.json', 'ledvik.operatingGainsProcedures.v1', '741'],
      ['financeCost', 'finance-cost', 'finance-cost-paper.json', 'audit-sample.finance-cost.v1.json', 'ledvik.financeCostProcedures.v1', '775'],
      ['costOfSales', 'cost-of-sales', 'cost-of-sales-paper.json', 'audit-sample.cost-of-sales.v1.json', 'ledvik.costOfSalesProcedures.v1', ''],
      ['operatingExpenses', 'operating-expenses', 'operating-expenses-paper.json', 'audit-sample.operating-expenses.v1.json', 'ledvik.operatingExpensesProcedures.v1', ''],
      ['ppe', 'ppe', 'ppe-paper.json', 'audit-sample.ppe.v1.json', 'ledvik.ppeProcedures.v1', '305'],
    ]);
    expect(rows.map((r) => r.reconciliationBasis)).toEqual([...Array(7).fill('movement'), 'opening_plus_movement']);
    expect(rows.filter((r) => r.hasSmeProcedures).map((r) => r.id)).toEqual(['revenue', 'costOfSales', 'ppe']);
    expect(rows.filter((r) => r.asksPresentation).map((r) => r.id)).toEqual(['costOfSales']);
    expect(statementKindTable.financeCost.reconHeading).toBe('Reconcile finance costs and review the movements');
    expect(statementKindTable.operatingGains.importTrialBalance).toBe('Import operating gains and losses trial balance');
    expect(statementKindTable.financeCost.firmLibraryTitle).toBe('Firm finance cost procedures');
    expect(statementKindTable.financeCost.wizardLede).toBe('A quiet occurrence paper for finance costs. Nothing leaves this computer.');
    expect(statementKindTable.costOfSales.wizardLede).toBe('A quiet paper for cost of sales. Nothing leaves this computer.');
    expect(statementKindTable.operatingExpenses.populationHint).toMatch(/ Named exclusions, such as payroll tested elsewhere, stay visible and are not proof that the other work was done\.$/);
    expect(statementKindTable.revenue.populationHint).toMatch(/For revenue the period movement is the trial-balance figure, so a complete population agrees\. The sample is on Credits and Debits\.$/);
    expect(statementKindTable.ppe.sideTitles).toEqual({ credits: 'Disposals', debits: 'Acquisitions' });
    expect(statementKindTable.revenue.sideTitles).toBeUndefined();
  });

  it('maps an answer to its row: id or destination, revenue otherwise', () => {
    const cases: [unknown, string][] = [
      ['costOfSales', 'costOfSales'],
      ['cost-of-sales', 'costOfSales'],
      ['ppe', 'ppe'],
      ['CostOfSales', 'revenue'],
      [7, 'revenue'],
      [null, 'revenue'],
      [{ kind: 'ppe' }, 'revenue'],
    ];
    for (const [answer, id] of cases) expect(kindForAnswer(answer).id, String(answer)).toBe(id);
  });

  it('asks once, shows revenue until the answer and keeps revenue on failure', async () => {
    let calls = 0;
    const cell = createKindCell(async () => {
      calls += 1;
      return 'operating-expenses';
    });
    expect(cell.current().id).toBe('revenue');
    await Promise.all([cell.load(), cell.load()]);
    expect(cell.current().id).toBe('operatingExpenses');
    expect(calls).toBe(1);

    const failing = createKindCell(() => Promise.reject(new Error('no bridge')));
    expect((await failing.load()).id).toBe('revenue');
    expect(failing.current().id).toBe('revenue');
  });
});
