import { describe, expect, it } from 'vitest';
import { figuresDiffer, materialityChangeLines, materialityCents, materialityWarning } from './materiality';

describe('materiality in cents', () => {
  it.each([
    ['1000', 100000n],
    ['1000.00', 100000n],
    ['1000.009', 100000n],
    ['1000.019', 100001n],
    ['  75000.5 ', 7500050n],
    ['', 0n],
    ['   ', 0n],
    ['-12.345', -1234n],
    ['.5', 50n],
    ['12.', 1200n],
    ['90071992547409931234.99', 9007199254740993123499n],
    ['1,000', null],
    ['1e3', null],
    ['R1000', null],
    ['+5', null],
    ['-', null],
    ['.', null],
    ['1.2.3', null],
  ] as const)('%j is %s', (text, cents) => {
    expect(materialityCents(text)).toBe(cents);
  });

  it.each([
    ['1000.00', '1000', false],
    ['1000.009', '1000.00', false],
    ['1000.01', '1000', true],
    ['', '0.00', false],
    ['90071992547409931', '90071992547409932', true],
    ['n/a', 'n/a', false],
    ['n/a', 'N/A', true],
    ['1,000', '1000', true],
  ] as const)('%j against %j differs: %s', (a, b, differ) => {
    expect(figuresDiffer(a, b)).toBe(differ);
  });
});

describe('the materiality-change warning', () => {
  const facts = {
    engagementId: 'e-1',
    accountId: 'rev',
    details: { overallMateriality: '100000', performanceMateriality: '75000.00' },
    specificMateriality: '75000',
  };
  const snapshot = { snapshotId: 's-1', engagement: facts };
  const engagement = (over: { overall?: string; performance?: string; specific?: unknown; accountId?: string; engagementId?: string }) => ({
    engagementId: over.engagementId ?? 'e-1',
    details: { overallMateriality: over.overall ?? '100000.00', performanceMateriality: over.performance ?? '75000' },
    accounts: [{ accountId: over.accountId ?? 'rev', specificMateriality: over.specific ?? { source: 'inherited' } }],
  });

  const cases: { name: string; engagement: ReturnType<typeof engagement> | null; lines: string[] }[] = [
    { name: 'nothing moved, written differently', engagement: engagement({}), lines: [] },
    {
      name: 'performance materiality moved, and the inherited section with it',
      engagement: engagement({ performance: '60000' }),
      lines: ['Performance materiality: finalised R75000.00; current R60000.', 'Section materiality: finalised R75000; current R60000.'],
    },
    { name: 'overall materiality moved', engagement: engagement({ overall: '120000' }), lines: ['Overall materiality: finalised R100000; current R120000.'] },
    { name: 'an override in force', engagement: engagement({ specific: { source: 'override', amount: '50000', reason: 'Sensitive' } }), lines: ['Section materiality: finalised R75000; current R50000.'] },
    { name: 'an override equal to the old figure', engagement: engagement({ performance: '60000', specific: { source: 'override', amount: '75000.001' } }), lines: ['Performance materiality: finalised R75000.00; current R60000.'] },
    { name: 'an unreadable figure compared as text', engagement: engagement({ overall: '100 000' }), lines: ['Overall materiality: finalised R100000; current R100 000.'] },
    { name: 'another engagement', engagement: engagement({ engagementId: 'e-2', overall: '1' }), lines: [] },
    { name: 'the account left the engagement', engagement: engagement({ accountId: 'other', overall: '1' }), lines: [] },
    { name: 'no engagement open', engagement: null, lines: [] },
  ];
  it.each(cases)('$name', ({ engagement: e, lines }) => {
    expect(materialityChangeLines(snapshot, e)).toEqual(lines);
  });

  it('shows no card without a snapshot, and joins the lines with spaces', () => {
    expect(materialityWarning(null, engagement({ overall: '1' }))).toBeNull();
    expect(materialityWarning(snapshot, engagement({}))).toBeNull();
    expect(materialityWarning(snapshot, engagement({ overall: '1', performance: '2' }))).toEqual({
      heading: 'Materiality changed after this run was finalised.',
      changes:
        'Overall materiality: finalised R100000; current R1. Performance materiality: finalised R75000.00; current R2. Section materiality: finalised R75000; current R2.',
      advice:
        'The saved sample and export retain their original basis. Review whether a new revision is needed before relying on this run.',
    });
  });
});
