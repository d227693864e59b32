import { describe, expect, it } from 'vitest';
import { emptyVat201Values, type Vat201Values } from './boxes';
import { box1VatExclusiveMessage, checkBoxRelationships } from './relationships';

function values(boxes: Partial<Vat201Values>): Vat201Values {
  return { ...emptyVat201Values(), ...boxes };
}

describe('box relationships', () => {
  it('breaks with four blank components and derives nothing', () => {
    const found = checkBoxRelationships(values({ totalOutputTaxBox13: 1000, standardRateOutputTaxBox4: 900 }));
    const output = found.relationships.find((r) => r.id === 'output')!;
    expect(output.status).toBe('breaks');
    expect(output.difference).toBe(100);
    expect(output.blankComponents).toEqual(['4A', '9', '11', '12']);
    expect(found.derived).toEqual([]);
  });

  it('derives the one blank component as the difference', () => {
    const found = checkBoxRelationships(
      values({
        totalOutputTaxBox13: 1000,
        standardRateOutputTaxBox4: 900,
        standardRateCapitalOutputTaxBox4A: 0,
        accommodationOutputTaxBox9: 0,
        changeInUseOutputTaxBox11: 0,
      }),
    );
    expect(found.derived).toEqual([
      {
        code: '12',
        field: 'otherAndImportedServicesBox12',
        value: 100,
        rule: 'single-blank',
        evidence: 'This is the only box left in Box 13, so it must be the difference.',
        relationshipId: 'output',
      },
    ]);
  });

  it('ties and derives every blank component as nil', () => {
    const found = checkBoxRelationships(values({ totalOutputTaxBox13: 1000, standardRateOutputTaxBox4: 1000.004 }));
    expect(found.relationships.find((r) => r.id === 'output')!.status).toBe('ties');
    expect(found.derived.map((d) => [d.code, d.value, d.rule])).toEqual([
      ['4A', 0, 'residual-zero'],
      ['9', 0, 'residual-zero'],
      ['11', 0, 'residual-zero'],
      ['12', 0, 'residual-zero'],
    ]);
    expect(found.derived[0]!.evidence).toBe('Box 13 is fully accounted for by the boxes that were read, so this is nil.');
  });

  it('leaves the net relationship indeterminate with Box 19 blank and never derives from it', () => {
    const found = checkBoxRelationships(values({ totalOutputTaxBox13: 1000, vatPayableRefundableBox20: 1000 }));
    const net = found.relationships.find((r) => r.id === 'net')!;
    expect(net).toMatchObject({ status: 'indeterminate', difference: null, blankComponents: ['19'] });
    expect(found.relationships.find((r) => r.id === 'input')!.status).toBe('indeterminate');
    const tied = checkBoxRelationships(values({ totalOutputTaxBox13: 1000, totalInputTaxBox19: 400, vatPayableRefundableBox20: 600 }));
    expect(tied.relationships.find((r) => r.id === 'net')).toMatchObject({ status: 'ties', difference: 0, blankComponents: [] });
    expect(tied.derived.every((d) => d.relationshipId !== 'net')).toBe(true);
  });

  it.each<[string, number, number, number | null]>([
    ['inclusive Box 1', 1150, 150, null],
    ['exclusive Box 1', 1000, 150, 1150],
    ['zero Box 1', 0, 150, null],
    ['Box 4 neither fraction', 1000, 100, null],
  ])('%s: Box 1 %s with Box 4 %s', (_label, box1, box4, suggested) => {
    const found = checkBoxRelationships(values({ standardRateSuppliesBox1: box1, standardRateOutputTaxBox4: box4 }));
    if (suggested === null) expect(found.findings).toEqual([]);
    else expect(found.findings).toEqual([{ id: 'box1-vat-exclusive', message: box1VatExclusiveMessage, suggestedBox1: suggested }]);
  });
});
