// The page's rules over the paper's member records, case by case: the
// reconciliation's difference and verdict, the lead-sheet total taken from
// the trial balance, the numbering of new reconciling items and the movement
// test of a trial-balance line.

import { describe, expect, it } from 'vitest';

import { centsText, comparisonRows, isSignificant, newReconcilingItem, reconciliationFigures } from './amounts';
import { emptyPaper, tbLine } from './paperFixture.test-support';
import type { Paper, ReconcilingItem } from './records';

// A paper whose one account agrees with the ledger, so that the verdict
// turns on the difference alone.
function reconPaper(leadSheetTotal: string, trialBalance = [tbLine('4000', '400')]): Paper {
  const base = emptyPaper({
    trialBalance,
    ledgerSource: 'cleaned-gl',
    ledgerMoved: trialBalance.map((l) => ({ accountCode: l.accountCode, ledgerMoved: l.current })),
  });
  return {
    ...base,
    recon: {
      ...base.recon,
      materialDebits: '1500',
      materialCredits: '-1000',
      leadSheetTotal,
      items: [{ id: 'r1', description: '', amount: '-100' }],
    },
  };
}

describe('reconciliation difference and verdict', () => {
  it.each([
    ['400', '0', true],
    ['400.5', '-0.50', false],
    ['400.509', '-0.50', false], // decimals past the cents are dropped, not rounded
    ['399', '1', false],
  ])('lead-sheet total %j gives the difference %j (agrees: %s)', (lead, difference, agrees) => {
    const paper = reconPaper(lead);
    const figures = reconciliationFigures(paper, comparisonRows({ paper, basis: 'movement' }), 'movement');
    expect(figures.difference === null ? null : centsText(figures.difference)).toBe(difference);
    expect(figures.agrees).toBe(agrees);
  });

  it('a stored lead-sheet total of 0 is replaced by the trial balance: 250 and 150 make 400', () => {
    const paper = reconPaper('0', [tbLine('4000', '250'), tbLine('4100', '150')]);
    const figures = reconciliationFigures(paper, comparisonRows({ paper, basis: 'movement' }), 'movement');
    expect(figures.leadSheetTotal).toBe(40000n);
    expect(figures.difference).toBe(0n);
    expect(figures.agrees).toBe(true);
  });

  it('the stored difference and verdict are never used', () => {
    const paper = reconPaper('400.5');
    const stored = { ...paper, recon: { ...paper.recon, difference: '0', agrees: true } };
    expect(reconciliationFigures(stored, comparisonRows({ paper: stored, basis: 'movement' }), 'movement')).toMatchObject({
      difference: -50n,
      agrees: false,
    });
  });
});

describe('numbering of reconciling items', () => {
  const item = (id: string): ReconcilingItem => ({ id, description: 'x', amount: '1' });
  it.each([
    [[], 'r1'],
    [['r1', 'r2'], 'r3'],
    [['r2'], 'r3'], // r1 removed from r1, r2
    [['r1', 'r3'], 'r4'],
    [['a', 'b'], 'r3'],
  ])('after %j the next item is %j', (ids, next) => {
    expect(newReconcilingItem(ids.map(item))).toEqual({ id: next, description: '', amount: '0' });
  });
});

describe('movement test', () => {
  // Performance materiality 50000 at 10 per cent makes the threshold 5000.
  it.each([
    ['100000', '112000', true], // 12 per cent and 12000 above 5000
    ['100000', '104000', false], // 4 per cent
    ['100000', '94999', false], // 5 per cent, though 5001 above the threshold
    ['0', '5000', false], // not above 5000
    ['0', '5001', true],
    ['0', '-5001', true],
    ['0', '0', false],
    ['', '5001', false], // no comparative
    ['-100000', '-112000', true],
  ])('prior %j to current %j: significant %s', (prior, current, significant) => {
    expect(isSignificant({ current, prior }, '50000', '10', '10')).toBe(significant);
  });

  it.each([
    ['10%', '10', '100000', '112000', true],
    [' 10 ', '', '100000', '112000', true], // blank counts as 10
    ['15', '10', '100000', '112000', false],
    ['10', 'lots', '0', '5001', true], // unreadable counts as 10
    ['10', '20', '0', '5001', false], // threshold 10000
  ])('percentages %j and %j, prior %j to %j: significant %s', (movementPercent, ofPm, prior, current, significant) => {
    expect(isSignificant({ current, prior }, '50000', movementPercent, ofPm)).toBe(significant);
  });
});
