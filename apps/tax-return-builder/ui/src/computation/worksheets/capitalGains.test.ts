import { describe, expect, it } from 'vitest';
import { computeCapitalGains, splitCapitalGainsLines } from './capitalGains';

const ringFence = [
  'Capital losses are ring-fenced and may only be set off against capital gains.',
  'Capital losses may only be set off against capital gains. They should not reduce ordinary taxable income.',
];
const reversalQuestion = 'Confirm whether the accounting profit or loss on disposal has already been reversed elsewhere.';
const broughtForwardQuestion =
  'Confirm that any assessed capital loss brought forward from prior years has been set off in arriving at the net capital gain entered here.';
const invalidRate =
  'Enter a valid CGT inclusion rate between 1% and 100% — the entered rate was ignored and 80% was used (companies and ordinary trusts 80%; individuals and special trusts 40%).';
const bothFields = 'Please review: normally only an accounting profit or accounting loss on disposal should be entered, not both.';

const lines = (r: ReturnType<typeof computeCapitalGains>) => r.generatedLines.map((l) => [l.description, l.amount, l.direction]);

describe('capital gains worksheet', () => {
  it.each([
    {
      name: 'b/f 100,000 against a gain of 60,000',
      inputs: { netCapitalGain: 60000, assessedCapitalLossBroughtForward: 100000, inclusionRate: 80 },
      taxable: 0,
      carried: 40000,
      total: 0,
      lines: [],
      warnings: [
        'Assessed capital loss brought forward of R100,000 was set off against the net capital gain of R60,000 before the 80% inclusion (gain after set-off R0).',
        ...ringFence,
        reversalQuestion,
      ],
    },
    {
      name: 'loss 50,000 with 10,000 b/f',
      inputs: { netCapitalLoss: 50000, assessedCapitalLossBroughtForward: 10000 },
      taxable: 0,
      carried: 60000,
      total: 0,
      lines: [],
      warnings: ringFence,
    },
    {
      name: 'both accounting fields',
      inputs: { accountingProfitOnDisposal: 20000, accountingLossOnDisposal: -5000 },
      taxable: 0,
      carried: 0,
      total: -15000,
      lines: [
        ['Reverse accounting profit on disposal', -20000, 'Deduction'],
        ['Reverse accounting loss on disposal', 5000, 'Add-back'],
      ],
      warnings: [bothFields],
    },
    {
      name: 'rate 62.5 on a gain of 100,000.5',
      inputs: { netCapitalGain: 100000.5, inclusionRate: 62.5, assessedCapitalLossBroughtForward: 1234.5678 },
      taxable: 61728.707625,
      carried: 0,
      total: 61728.707625,
      lines: [['Taxable capital gain included at 62.50%', 61728.707625, 'Add-back']],
      warnings: [
        'Assessed capital loss brought forward of R1,234.568 was set off against the net capital gain of R100,000.5 before the 62.50% inclusion (gain after set-off R98,765.932).',
        reversalQuestion,
      ],
    },
    {
      name: 'gain 0.005',
      inputs: { netCapitalGain: 0.005 },
      taxable: 0.004,
      carried: 0,
      total: 0,
      lines: [],
      warnings: [],
    },
    {
      name: 'negative figures',
      inputs: { netCapitalGain: -10, netCapitalLoss: -10, assessedCapitalLossBroughtForward: -10 },
      taxable: 0,
      carried: 0,
      total: 0,
      lines: [],
      warnings: [
        'Net capital gain was negative and was treated as zero. Enter the amount as a net capital loss if that is the intended figure.',
        'Net capital loss was negative and was treated as zero. Enter the amount as a net capital gain if that is the intended figure.',
        'Assessed capital loss brought forward was negative and was treated as zero. Enter the opening balance as a positive amount.',
      ],
    },
    {
      name: 'gain and loss both entered, no b/f, a reversal made',
      inputs: { netCapitalGain: 1000, netCapitalLoss: 500, accountingProfitOnDisposal: 300 },
      taxable: 800,
      carried: 500,
      total: 500,
      lines: [
        ['Reverse accounting profit on disposal', -300, 'Deduction'],
        ['Taxable capital gain included at 80%', 800, 'Add-back'],
      ],
      warnings: ['Please review: normally only a net capital gain or a net capital loss should be entered, not both.', ...ringFence, broughtForwardQuestion],
    },
  ])('$name', ({ inputs, taxable, carried, total, lines: expected, warnings }) => {
    const r = computeCapitalGains(inputs);
    expect(r.taxableCapitalGain).toBeCloseTo(taxable, 2);
    expect(r.assessedCapitalLossCarriedForward).toBeCloseTo(carried, 2);
    expect(r.adjustmentTotal).toBeCloseTo(total, 2);
    expect(lines(r)).toEqual(expected);
    expect(r.warnings).toEqual(warnings);
    expect(r.generatedLines.every((l) => l.warning === '' && l.calculatedAmount === l.amount && l.group === 'CGT adjustment')).toBe(true);
  });

  it('a disposal row in the differences skips the reversal lines and the reversal question', () => {
    const r = computeCapitalGains({ accountingProfitOnDisposal: 25000, netCapitalGain: 1000, assessedCapitalLossBroughtForward: 5 }, { skipAccountingDisposalReversal: true });
    expect(lines(r)).toEqual([['Taxable capital gain included at 80%', 796, 'Add-back']]);
    expect(r.warnings).toEqual([
      'Assessed capital loss brought forward of R5 was set off against the net capital gain of R1,000 before the 80% inclusion (gain after set-off R995).',
    ]);
  });

  it.each([
    ['0', 0, 80, true],
    ['150', 150, 80, true],
    ['"abc"', 'abc', 80, true],
    ['blank', '  ', 80, false],
    ['absent', undefined, 80, false],
    ['100', 100, 100, false],
    ['"62.5%"', '62.5%', 62.5, false],
  ] as const)('inclusion rate %s', (_n, stored, rate, warns) => {
    const r = computeCapitalGains({ netCapitalGain: 1000, assessedCapitalLossBroughtForward: 1, accountingProfitOnDisposal: 1, inclusionRate: stored });
    expect(r.inclusionRate).toBe(rate);
    expect(r.warnings.includes(invalidRate)).toBe(warns);
  });

  it('splits the disposal reversal from the inclusion', () => {
    const r = computeCapitalGains({ accountingProfitOnDisposal: 300, accountingLossOnDisposal: 100, netCapitalGain: 1000 });
    expect(splitCapitalGainsLines(r.generatedLines)).toEqual({ reversal: -200, inclusion: 800 });
  });
});
