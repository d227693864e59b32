// The working paper of a client with 36 imported periods and a 400-row SARS
// statement, against exceljs writing the same cell values without any
// style, merge, pane or page set-up, in one run: the ratio shows what the
// paper's look and its engines cost over writing the values alone. The
// sizes of both files are printed once.
// Run with `npx vitest bench --run apps/vat-desk/ui/src/workbook/workingPaper.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { acceptStatement } from '../sars_account/review';
import { acrossYearEndStatement, modelOf, preparedControl, recordOf } from '../sars_account/sarsFixture.test-support';
import { emptyStatementStore } from '../statements/store';
import { emptyVat201Values } from '../vat201/boxes';
import { recordVat201Source } from '../period_import/periodImport';
import { newReconcilingItem } from '../reconciliation/period';
import { createClient, createPeriod, emptyBooks, type VatClient } from '../document/document';
import { buildVatWorkingPaper } from './workingPaper';

async function benchClient(): Promise<VatClient> {
  const periods = Array.from({ length: 36 }, (_, k) => {
    const year = 2023 + Math.floor(k / 12);
    const code = `${year}${String((k % 12) + 1).padStart(2, '0')}`;
    const values = {
      ...emptyVat201Values(),
      vatNumber: '4123456789',
      taxPeriod: code,
      standardRateSuppliesBox1: 11500 + k,
      standardRateOutputTaxBox4: 1500,
      totalOutputTaxBox13: 1500,
      totalInputTaxBox19: 450.25,
      vatPayableRefundableBox20: 1049.75,
      totalPayableRefundableBox38: 1049.75,
    };
    const period = recordVat201Source(createPeriod(code, 'monthly'), values, {
      sourceFileName: `${code}.pdf`,
      warnings: k % 5 === 0 ? ['Could not parse box 15 from VAT201.'] : [],
      importedAt: '2025-04-10T08:00:00.000Z',
    });
    return {
      ...period,
      books: { ...emptyBooks(), booksStandardRatedTurnover: 10000 + k, booksOutputVat: 1500, booksInputVat: 450 },
      reconItems: [newReconcilingItem(code, { area: 'input', type: 'timing', description: 'Cut-off', amount: 0.25 })],
    };
  });
  const record = acceptStatement(recordOf(await modelOf(acrossYearEndStatement)), {
    actionBy: 'Sipho Dlamini',
    reason: 'Agreed to eFiling.',
    actionAt: '2025-04-07T09:30:00.000Z',
  });
  const one = record.model.transactions;
  const transactions = Array.from({ length: 400 }, (_, k) => ({ ...one[k % one.length]!, id: `${one[k % one.length]!.id}:${k}` }));
  const statement = { ...record, model: { ...record.model, transactions } };
  const store = { ...emptyStatementStore(), activeStatementId: statement.id, statements: [statement], yearEndControls: [preparedControl()] };
  return createClient({ clientName: 'Bench Co', vatNumber: '4123456789', financialYear: 2025, financialYearEndMonth: 2, periods, sarsAccountEvidence: store });
}

const client = await benchClient();
const styled = await buildVatWorkingPaper(client);

// The same values, sheet by sheet, read back from the styled paper.
const read = new ExcelJS.Workbook();
await read.xlsx.load(styled.buffer as ArrayBuffer);
const sheets = read.worksheets.map((s) => {
  const rows: ExcelJS.CellValue[][] = [];
  s.eachRow({ includeEmpty: true }, (row) => {
    rows.push(Array.from({ length: row.cellCount }, (_, k) => row.getCell(k + 1).value ?? null));
  });
  return { name: s.name, rows };
});

async function plainValues(): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  for (const s of sheets) {
    const sheet = book.addWorksheet(s.name);
    for (const row of s.rows) sheet.addRow(row);
  }
  return new Uint8Array(await book.xlsx.writeBuffer());
}

const plain = await plainValues();
console.log(`working paper ${styled.length} bytes; plain values ${plain.length} bytes; ${sheets.reduce((n, s) => n + s.rows.length, 0)} rows`);

describe('the VAT working paper of 36 periods and a 400-row statement', () => {
  bench('styled working paper from the client', async () => {
    await buildVatWorkingPaper(client);
  });
  bench('the same values written unstyled', async () => {
    await plainValues();
  });
});
