// Statements drawn by reportlab and read by the native PDF text reader (the
// readings kept in testing/drawn-statements.json, which the program's native
// tests hold equal to the reader's): the column places, row merging, header
// band and continuation reach hold on the reader's word boxes.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { PdfText } from '../records';
import { validateStatementModel } from './checks';
import { buildStatementModel } from './model';
import { extractVatsaStatement, rejectionMessages } from './source';

const drawn = JSON.parse(readFileSync(new URL('./testing/drawn-statements.json', import.meta.url), 'utf8')) as Record<'short' | 'complex' | 'scanned', PdfText>;
const readDrawn = (kind: keyof typeof drawn) => extractVatsaStatement(new Uint8Array([37]), `${kind}.pdf`, async () => drawn[kind]);

describe('statements drawn at the table places and read by the native reader', () => {
  it.each<['short' | 'complex', string, number[][]]>([
    ['short', 'vatsa-short-v1', [[1, 1], [1, 2], [1, 3], [1, 4]]],
    ['complex', 'vatsa-complex-v1', [[1, 1], [2, 1], [2, 2], [2, 3]]],
  ])('reads the %s statement whole and finds it ready for review', async (kind, profile, places) => {
    const read = await readDrawn(kind);
    if (read.outcome !== 'extracted') throw new Error(read.message);
    const source = read.document;
    expect(source).toMatchObject({ profileId: profile, issueDate: '2025-04-05', statementPeriodStart: '2025-03-01', statementPeriodEnd: '2025-03-31', transactionYear: 2025, sourceVatNumber: '4123456789' });
    expect(source.rows.map((r) => [r.sourcePage, r.sourceRow])).toEqual(places);
    expect(source.rows.map((r) => r.rawDescription)).toEqual([
      'RETURN FOR PERIOD 202502 AMENDED',
      'RETURN FOR PERIOD 202502',
      'VAT BALANCE : TAX PERIOD 202502',
      'CUMULATIVE BALANCE',
    ]);
    expect(source.rows.map((r) => [r.transactionValue.cents, r.tax.cents, r.penalty.cents, r.interest.cents, r.accountBalance.cents])).toEqual([
      [100000, 100000, 0, 0, 150000],
      [100000, 100000, 0, 0, 250000],
      [null, 200000, 0, 0, 250000],
      [null, 200000, 0, 0, 250000],
    ]);
    const model = buildStatementModel(source);
    const ageing = model.controls.find((c) => c.controlType === 'ageing_total')!;
    expect(ageing.ageingBuckets!.total).toEqual({ raw: '2 500.00', cents: 250000, printedSign: 'positive' });
    const validation = validateStatementModel(model);
    expect(validation.checks.filter((c) => c.result !== 'pass')).toEqual([]);
    expect(validation.derivedOpeningBalanceCents).toBe(50000);
  });

  it('refuses the scanned statement as having no text layer', async () => {
    expect(await readDrawn('scanned')).toEqual({ outcome: 'rejected', code: 'image_only_pdf', message: rejectionMessages.image_only_pdf });
  });
});
