import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { PreparerItem, TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import { closingStatement, disclosureStatus, journalSide, reconItemType, tieOut } from './results';
import { buildTaxDisclosure } from '../disclosure/disclosure';
import { wholeRand } from '../controls/amountRules';

const profitOf = (profit: number, preparerItems: PreparerItem[] = []): TaxWorkbookDocument => {
  const d = createDefaultDocument();
  return { ...d, currentTax: { ...d.currentTax, accountingProfit: profit }, reconciliation: { preparerItems } };
};

describe('the reconciliation page', () => {
  it('agrees with the tick, else names the open difference with a leading minus', () => {
    const agreed = compileOutput(profitOf(1000000)).reconciliation;
    expect(tieOut(agreed)).toEqual({ agrees: true, text: 'Reconciliation agrees to total tax expense' });
    const open = { ...agreed, reconDifference: -21600 };
    expect(tieOut(open)).toEqual({ agrees: false, text: 'Reconciliation open by -R\u00a021\u00a0600— review the items below' });
    expect(tieOut({ ...agreed, reconDifference: 0.5 }).agrees).toBe(true);
    expect(tieOut({ ...agreed, reconDifference: 0.51 }).agrees).toBe(false);
  });

  it('a preparer item applies only with both a label and a reason', () => {
    const cases: Array<[string, string, boolean]> = [
      ['CGT on disposal', 'Other', true],
      ['CGT on disposal', '', false],
      ['  ', 'Other', false],
    ];
    for (const [label, reason, applies] of cases) {
      const recon = compileOutput(profitOf(1000000, [{ id: 'p1', label, reason, amount: 21600 }])).reconciliation;
      const item = recon.reconItems.find((i) => i.preparerEntered);
      expect(Boolean(item), `${label}/${reason}`).toBe(applies);
      if (item) expect(reconItemType(item)).toBe('Preparer');
    }
    expect(reconItemType({ label: 'Donations', amount: 1, standard: true })).toBe('Standard');
    expect(reconItemType({ label: 'x', amount: 1, standard: false })).toBe('Generated review item');
  });
});

describe('journals and disclosures', () => {
  it('journals show a dash for a zero side', () => {
    expect(journalSide(0)).toBe('—');
    expect(journalSide(0.004)).toBe('—');
    expect(journalSide(275400)).toBe('R\u00a0275\u00a0400');
    const journals = compileOutput(profitOf(1000000)).journals;
    expect(journals.length).toBeGreaterThan(0);
    expect(journals[0]!.lines.some((l) => journalSide(l.debit) === '—' || journalSide(l.credit) === '—')).toBe(true);
  });

  it('the disclosure status line agrees, or names the difference', () => {
    const disclosure = compileOutput(profitOf(1000000)).disclosure;
    expect(disclosureStatus(disclosure)).toEqual({ agrees: true, text: 'Disclosure total tax expense agrees to the reconciliation.' });
    expect(disclosureStatus({ ...disclosure, agreesToReconciliation: false, reconDifference: -1500 })).toEqual({
      agrees: false,
      text: 'Disclosure does not agree to reconciliation (difference -R\u00a01\u00a0500).',
    });
  });
});

describe('the statement of a preparer item that closes the reconciliation', () => {
  it.each<[number | undefined, string | undefined]>([
    [21600, 'This item equals the open reconciliation difference of R\u00a021\u00a0600. It closes the recon; it does not explain the cause.'],
    [-1234.5, 'This item equals the open reconciliation difference of -R\u00a01\u00a0234. It closes the recon; it does not explain the cause.'],
    [undefined, undefined],
  ])('for a difference of %s', (closesDifference, text) => {
    expect(closingStatement(closesDifference === undefined ? {} : { closesDifference })).toBe(text);
  });
});

describe('the notes as the Disclosures page words them', () => {
  it('writes every amount of the wording in whole rand, and the notes for the workbook in their own form', () => {
    const d = createDefaultDocument();
    const doc: TaxWorkbookDocument = { ...d, currentTax: { ...d.currentTax, accountingProfit: 2450000 } };
    const out = compileOutput(doc);
    const page = buildTaxDisclosure(doc, out.deferredTax, out.reconciliation, wholeRand);
    const words = page.notes.flatMap((n) => [...n.paragraphs, ...n.rows.map((r) => r.label)]).join(' ');
    expect(words).toContain('on accounting profit of R\u00a02\u00a0450\u00a0000');
    expect(words).not.toMatch(/R\d|,\d\d\b/);
    expect(out.disclosure.notes[0]!.rows.some((r) => r.label.includes('R2\u00a0450\u00a0000,00'))).toBe(true);
  });
});
