import { describe, expect, it } from 'vitest';
import { buildConfirmationModel } from '@ledvik/ui-shared/loan-model';
import { generatedAt, karoo, packStore, reportingDate } from '@ledvik/ui-shared/loan-model/report/pack-fixture';
import { confirmationWorkbook } from './confirmationWorkbook';
import { downloadLoanConfirmation, downloadLoanConfirmationPdf, workbookBytes } from './loanReports';
import { keepingDelivery, readBack } from './reportTesting.test-support';

describe('the confirmation sheet', () => {
  it('lays the letter out on the one sheet "Loan Confirmation", Signature and Date first', async () => {
    const model = buildConfirmationModel(packStore(), karoo.id, 'smith', reportingDate, generatedAt);
    const book = await readBack(await workbookBytes(confirmationWorkbook(model)));
    expect(book.worksheets.map((s) => s.name)).toEqual(['Loan Confirmation']);
    const sheet = book.getWorksheet('Loan Confirmation')!;
    const at = (address: string) => sheet.getCell(address).value;
    expect([at('B1'), at('B2'), at('B5'), at('B7')]).toEqual([
      karoo.name, 'Loan Book', 'LOAN BALANCE CONFIRMATION', 'Reporting date: 28 February 2026',
    ]);
    expect(sheet.getRow(5).height).toBe(28);
    expect(at('B9')).toBe(model.introduction);
    // Rows from 14: the label in B, the value in C (merged to E); "-Dr Smith" guarded.
    const rows = model.rows.map((_, i) => [at(`B${14 + i}`), at(`C${14 + i}`)]);
    expect(rows).toContainEqual(['Loan reference', "-Dr Smith"]);
    expect(rows).toContainEqual(['Balance at reporting date', Number(model.balanceCents) / 100]);
    expect(sheet.getCell(`C${14 + model.rows.findIndex((r) => r.kind === 'money')}`).numFmt).toBe('#,##0.00;[Red](#,##0.00);"-"');
    expect([at('B26'), at('B28'), at('B30'), at('B37')]).toEqual([
      'CONFIRMATION RESPONSE', `\u2610 ${model.agreementResponse}`, `\u2610 ${model.disagreementResponse}`, 'SIGNATURES',
    ]);
    for (const r of [32, 33, 34]) expect(sheet.getCell(`B${r}`).border?.bottom?.style).toBe('hair');
    for (const [r, party] of [[39, 'For the entity: Karoo Holdings (Pty) Ltd'], [46, 'For the counterparty: Smith Medical Practice']] as const) {
      expect(at(`B${r}`)).toBe(party);
      expect([at(`B${r + 3}`), at(`D${r + 3}`), at(`B${r + 6}`), at(`D${r + 6}`)]).toEqual(['Signature', 'Date', 'Name', 'Capacity']);
      for (const line of [r + 2, r + 5]) {
        expect(sheet.getRow(line).height).toBe(44);
        expect(sheet.getCell(`B${line}`).border?.bottom?.style).toBe('thin');
        expect(sheet.getCell(`D${line}`).border?.bottom?.style).toBe('thin');
      }
    }
    expect(at('B53')).toBe(model.limitation);
    expect(sheet.pageSetup).toMatchObject({ orientation: 'portrait', paperSize: 9, fitToPage: true, printArea: 'B1:E55' });
    expect(sheet.headerFooter.oddFooter).toBe('&LLoan balance confirmation&CPage &P of &N&RLoan Book');
    expect(sheet.views[0]?.showGridLines).toBe(false);
  });

  it('without a registration the rows move up', async () => {
    const store = packStore((s) => ({ ...s, entities: s.entities.map((e) => ({ ...e, registrationNumber: null })) }));
    const sheet = (await readBack(await workbookBytes(confirmationWorkbook(buildConfirmationModel(store, karoo.id, 'smith', reportingDate, generatedAt)))))
      .getWorksheet('Loan Confirmation')!;
    expect([14, 15, 16, 22, 23].map((r) => sheet.getCell(`B${r}`).value)).toEqual(['Entity', 'Counterparty', 'Loan reference', 'Security', null]);
  });

  it('is delivered as xlsx and as PDF under the letter\u2019s names', async () => {
    const { deliver, delivered } = keepingDelivery({ kind: 'downloaded' });
    const excel = await downloadLoanConfirmation(packStore(), karoo.id, 'smith', reportingDate, generatedAt, undefined, deliver);
    const pdf = await downloadLoanConfirmationPdf(packStore(), karoo.id, 'smith', reportingDate, generatedAt, undefined, deliver);
    expect([excel, pdf]).toEqual([
      { filename: 'dr-smith-confirmation-2026-02-28.xlsx', delivery: { kind: 'downloaded' } },
      { filename: 'dr-smith-confirmation-2026-02-28.pdf', delivery: { kind: 'downloaded' } },
    ]);
    expect(delivered.map((d) => d.contentType)).toEqual(['application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'application/pdf']);
    expect(new TextDecoder().decode(delivered[1]!.bytes.subarray(0, 5))).toBe('%PDF-');
  });
});
