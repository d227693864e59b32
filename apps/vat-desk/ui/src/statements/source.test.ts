import { describe, expect, it } from 'vitest';
import type { PdfText } from '../records';
import { extractVatsaStatement, parseStatementAmount, rejectionMessages, type RejectionCode } from './source';
import {
  consistentRows,
  extracted,
  line,
  page,
  pdfText,
  readerOf,
  standardHeader,
  statement,
  type TableRow,
} from './statementFixture.test-support';

const bytes = new Uint8Array([37, 80, 68, 70]);
const readWith = (text: PdfText) => extractVatsaStatement(bytes, 'VATSA.pdf', readerOf(text));
const refusal = (code: RejectionCode) => ({ outcome: 'rejected', code, message: rejectionMessages[code] });

const textPage = () => page([line(800, [{ x: 40, text: 'SARS VATSA Statement of Account with enough words to pass the text check' }])]);

describe('refusing a statement that cannot be read whole', () => {
  const consistent = statement({ rows: consistentRows });
  const noCumulative = consistentRows.slice(0, 3);
  const twoCumulative = [...consistentRows, { description: 'Cumulative  Balance', balance: '2 500.00' }];

  it.each<[string, PdfText, RejectionCode]>([
    ['one page', pdfText([textPage()]), 'unsupported_layout'],
    ['four pages', pdfText([textPage(), textPage(), textPage(), textPage()]), 'unsupported_layout'],
    ['a scanned page (no text layer)', pdfText([page([]), page([])]), 'image_only_pdf'],
    ['one scanned page: the text check comes before the layout', pdfText([page([])]), 'image_only_pdf'],
    ['three pages with no rows on page 2', statement({ rows: consistentRows, continuation: 'empty' }), 'incomplete_document'],
    ['two pages marked as page 1 of 3', { ...consistent, pages: [page([consistent.pages[0]!.items, line(40, [{ x: 480, text: 'Page 1 of 3' }])]), consistent.pages[1]!] }, 'incomplete_document'],
    ['no cumulative row', statement({ rows: noCumulative }), 'incomplete_document'],
    ['two cumulative rows', statement({ rows: twoCumulative }), 'incomplete_document'],
    ['no VATSA heading', statement({ rows: consistentRows, header: standardHeader.slice(1) }), 'unsupported_layout'],
    ['no registration number', statement({ rows: consistentRows, header: standardHeader.filter((_, i) => i !== 3) }), 'unsupported_layout'],
    ['a dated row with an amount and no description', statement({ rows: [{ date: '2025/03/11', value: '5.00', balance: '5.00' }, ...consistentRows] }), 'unsupported_layout'],
  ])('%s', async (_label, text, code) => {
    expect(await readWith(text)).toEqual(refusal(code));
  });

  it('reads the same file with its page markers', async () => {
    expect((await readWith(statement({ rows: consistentRows, pageMarkers: true }))).outcome).toBe('extracted');
    expect((await readWith(statement({ rows: consistentRows, continuation: [consistentRows[0]!], pageMarkers: true }))).outcome).toBe('extracted');
  });

  it.each<[string, string, RejectionCode]>([
    ['the reader locked out', 'Password-protected PDF.', 'protected_pdf'],
    ['an encrypted file', 'The file is encrypted', 'protected_pdf'],
    ['a broken file', 'Invalid PDF structure.', 'malformed_pdf'],
  ])('%s', async (_label, message, code) => {
    const read = await extractVatsaStatement(bytes, 'VATSA.pdf', () => Promise.reject(message));
    expect(read).toEqual(refusal(code));
  });
});

describe('printed amounts', () => {
  it.each<[string | null, number | null, string]>([
    ['1 234.56', 123456, 'positive'],
    ['(1,234.56)', -123456, 'negative'],
    ['-0.00', 0, 'zero'],
    ['+5.00', 500, 'positive'],
    ['\u221212.00', -1200, 'negative'],
    ['- 12.00', null, 'ambiguous'],
    ['1\u00a0234\u00a0567.89', 123456789, 'positive'],
    ['0.00', 0, 'zero'],
    ['1,234 567.00', null, 'ambiguous'],
    ['1234.5', null, 'ambiguous'],
    ['01.00', null, 'ambiguous'],
    ['1.234,56', null, 'ambiguous'],
    ['12 34.00', null, 'ambiguous'],
    ['90 071 992 547 409.92', null, 'ambiguous'],
    [null, null, 'missing'],
    ['  ', null, 'missing'],
  ])('%j', (raw, cents, sign) => {
    const read = parseStatementAmount(raw);
    expect(read).toEqual({ raw: sign === 'missing' ? null : raw, cents, printedSign: sign });
    expect(Object.is(read.cents, -0)).toBe(false);
  });
});

describe('reading the header and the table', () => {
  it('reads the source record of a short statement', async () => {
    const source = await extracted(statement({ rows: consistentRows }), 'March.pdf');
    expect(source).toMatchObject({
      sourceFileName: 'March.pdf',
      sourceSha256: 'ab'.repeat(32),
      sourceSizeBytes: 4096,
      profileId: 'vatsa-short-v1',
      pageCount: 2,
      issueDate: '2025-04-05',
      statementPeriodStart: '2025-03-01',
      statementPeriodEnd: '2025-03-31',
      transactionYear: 2025,
      sourceVatNumber: '4123456789',
    });
    expect(source.pages.map((p) => p.kind)).toEqual(['statement_table', 'general_information']);
    expect(source.rows.map((r) => [r.sourceRow, r.parsedDate, r.parsedReference, r.rawDescription, r.transactionValue.cents, r.accountBalance.cents, r.parsedTaxPeriod])).toEqual([
      [1, '2025-03-10', 'V1234001', 'RETURN FOR PERIOD 202502', 100000, 150000, null],
      [2, '2025-03-20', 'V1234002', 'RETURN FOR PERIOD 202502', 100000, 250000, null],
      [3, null, null, 'VAT BALANCE : TAX PERIOD 202502', null, 250000, '202502'],
      [4, null, null, 'CUMULATIVE BALANCE', null, 250000, null],
    ]);
    const first = source.rows[0]!;
    expect(first.sourceFragments.map((f) => f.rawText)).toEqual(['2025/03/10', 'V1234001', 'RETURN', 'FOR', 'PERIOD', '202502', '1', '000.00', '1', '000.00', '0.00', '0.00', '1', '500.00']);
    expect(first.sourceFragments.map((f) => f.extractionIndex)).toEqual([...first.sourceFragments.map((f) => f.extractionIndex)].sort((a, b) => a - b));
    expect(source.pages[0]!.textItems[0]).toEqual({ rawText: 'SARS', x: 40, y: 800, width: 14.4, height: 8, hasEOL: false, extractionIndex: 0 });
  });

  it('reads ten registration digits printed with spaces between them', async () => {
    const header = standardHeader.map((l, i) => (i === 3 ? line(755, [{ x: 40, text: 'VAT registration number: 4 1 2 3 4 5 6 7 8 9' }]) : l));
    expect((await extracted(statement({ rows: consistentRows, header }))).sourceVatNumber).toBe('4123456789');
  });

  it('takes the ten-digit word nearest the label, preferring one at or right of it', async () => {
    // The label's own row holds only words before it; the number printed
    // 8 above to the right is nearer than the one on the label's line to the left.
    const header = [
      ...standardHeader.filter((_, i) => i !== 3),
      line(763, [{ x: 420, text: '4987654321' }]),
      line(755, [
        { x: 40, text: '4111111111' },
        { x: 300, text: 'VAT registration number' },
      ]),
    ];
    expect((await extracted(statement({ rows: consistentRows, header }))).sourceVatNumber).toBe('4987654321');
    const leftOnly = header.filter((l) => l[0]!.text !== '4987654321');
    expect((await extracted(statement({ rows: consistentRows, header: leftOnly }))).sourceVatNumber).toBe('4111111111');
  });

  const wrapped = (gap: number): TableRow[] => [
    { ...consistentRows[0]!, description: 'RETURN FOR' },
    { description: 'PERIOD 202502 AMENDED', gap },
    ...consistentRows.slice(1).map((r, i) => (i === 0 ? { ...r, gap: 14 } : r)),
  ];

  it.each<[string, number, string]>([
    ['joins a wrapped description 10 below', 10, 'RETURN FOR PERIOD 202502 AMENDED'],
    ['joins a wrapped description 12 below', 12, 'RETURN FOR PERIOD 202502 AMENDED'],
    ['keeps apart a line 13 below', 13, 'RETURN FOR'],
  ])('%s', async (_label, gap, description) => {
    const source = await extracted(statement({ rows: wrapped(gap) }));
    expect(source.rows[0]!.rawDescription).toBe(description);
    expect(source.rows.map((r) => r.sourceRow)).toEqual([1, 2, 3, 4]);
    const words = source.rows[0]!.sourceFragments.map((f) => f.rawText);
    expect(words.includes('AMENDED')).toBe(gap <= 12);
  });

  it('reads a dated movement whose words look like a heading, and passes over a repeated heading', async () => {
    const interest = { date: '2025/03/15', reference: 'V1234005', description: 'INTEREST ON ACCOUNT BALANCE', value: '0.00', tax: '0.00', penalty: '0.00', interest: '0.00', balance: '1 500.00' };
    const heading = { date: 'Date', reference: 'Reference', description: 'Description Tax Penalty' };
    const rows = [consistentRows[0]!, interest, heading, ...consistentRows.slice(1)];
    const source = await extracted(statement({ rows }));
    expect(source.rows.map((r) => r.rawDescription)).toEqual([consistentRows[0]!.description, 'INTEREST ON ACCOUNT BALANCE', ...consistentRows.slice(1).map((r) => r.description)]);
  });

  it('ignores a line holding only an amount', async () => {
    const rows = [consistentRows[0]!, { balance: '9 999.00' }, ...consistentRows.slice(1)];
    const source = await extracted(statement({ rows }));
    expect(source.rows.map((r) => r.rawDescription)).toEqual(consistentRows.map((r) => r.description));
    expect(source.rows.flatMap((r) => r.sourceFragments).some((f) => f.rawText === '9')).toBe(false);
  });

  it('drops words at 557 points or beyond and reads a continuation page', async () => {
    const rows = consistentRows.map((r) => ({ ...r }));
    const text = statement({ rows: rows.slice(0, 1), continuation: rows.slice(1) });
    text.pages[0]!.items.push(...line(670, [{ x: 560, text: '7.00' }]));
    const source = await extracted(text);
    expect(source.profileId).toBe('vatsa-complex-v1');
    expect(source.rows.map((r) => [r.sourcePage, r.sourceRow])).toEqual([
      [1, 1],
      [2, 1],
      [2, 2],
      [2, 3],
    ]);
    expect(source.rows[0]!.sourceFragments.some((f) => f.rawText === '7.00')).toBe(false);
  });
});
