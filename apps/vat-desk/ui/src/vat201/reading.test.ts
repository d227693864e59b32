import { describe, expect, it } from 'vitest';
import { returnBoxLines } from './returnFixture.test-support';
import { extractVat201Text, notOneAmountWarning, parseVat201Text, unreadablePdfMessage, type PdfTextLayer } from './reading';

// A return as its text layer reads, every required field present.
const complete = [
  'VAT201 Declaration',
  'Tax Period (CCYYMM) 202506',
  'Other Name  Karoo  Traders   VAT Reg No. 4123456789',
  'Date (CCYYMMDD) 20250725',
  '4123456789VC1234567 Payment',
  ...returnBoxLines,
];
const text = (lines: string[]) => lines.join('\n');
const without = (prefix: string) => complete.filter((l) => !l.startsWith(prefix));

describe('reading a VAT201 text', () => {
  it('reads a complete return with high confidence', () => {
    const read = parseVat201Text(text(complete));
    expect(read.readable).toBe(true);
    expect(read.warnings).toEqual([]);
    expect(read.confidence).toBe('high');
    expect(read.values).toMatchObject({
      taxPeriod: '202506',
      vatNumber: '4123456789',
      tradingName: 'Karoo Traders',
      declarationDate: '2025-07-25',
      paymentReference: '4123456789VC1234567',
      standardRateSuppliesBox1: 11500,
      standardRateOutputTaxBox4: 1500,
      totalOutputTaxBox13: 1500,
      totalInputTaxBox19: 500,
      totalPayableRefundableBox38: 1000,
      standardRateCapitalBox1A: null,
    });
  });

  it.each<[string, string | null]>([
    ['short', 'VAT201 too short'],
    ['empty', ''],
    ['null', null],
    ['a statement', 'SARS Statement of Account for the period ending 2025-06-30 with transactions and balances'],
  ])('finds %s text unreadable', (_label, input) => {
    expect(parseVat201Text(input)).toEqual({
      values: expect.objectContaining({ taxPeriod: null, totalOutputTaxBox13: null }),
      warnings: [unreadablePdfMessage],
      readable: false,
      confidence: 'low',
    });
  });

  it.each<[string, string | null]>([
    ['Tax Period (CCYYMM) 202506', '202506'],
    ['tax period (ccyymm)202507', '202507'],
    ['Period 202506 P', '202506'],
    ['Period 202506P', '202506'],
    ['Period 202506 p', null],
    ['Period 1202506 P', null],
  ])('reads the tax period of %j as %s', (line, period) => {
    const read = parseVat201Text(text([...without('Tax Period'), 'TOTAL OUTPUT TAX', line]));
    expect(read.values.taxPeriod).toBe(period);
  });

  it('warns twice for a missing tax period and grades it low', () => {
    const read = parseVat201Text(text([...without('Tax Period'), 'TOTAL OUTPUT TAX']));
    expect(read.warnings).toEqual(['Tax period could not be read from the VAT201 text.', 'Could not parse tax period from VAT201.']);
    expect(read.confidence).toBe('low');
  });

  it('warns when two VAT numbers are found, not when one is found twice', () => {
    const two = parseVat201Text(text([...complete, '4999999999 NO']));
    expect(two.values.vatNumber).toBe('4123456789');
    expect(two.warnings).toEqual(['More than one VAT number was found (4123456789, 4999999999); confirm the correct vendor before importing.']);
    expect(two.confidence).toBe('medium');
    const once = parseVat201Text(text([...complete, '4123456789 NO', 'VAT Registration No. 4123456789']));
    expect(once.warnings).toEqual([]);
    const none = parseVat201Text(text(without('Other Name')));
    expect(none.warnings).toEqual(['VAT number could not be read from the VAT201 text.', 'Could not parse VAT number from VAT201.']);
  });

  it.each<[string, string, number]>([
    ['4 1 234,56 R Output tax', 'standardRateOutputTaxBox4', 1234.56],
    ['R 1 234.56 13 Total', 'totalOutputTaxBox13', 1234.56],
    ['1A 500.00 R', 'standardRateCapitalBox1A', 500],
    ['1a 500.00 R', 'standardRateCapitalBox1A', 500],
    ['19 (150.00) R', 'totalInputTaxBox19', -150],
    ['19 R 150.00', 'totalInputTaxBox19', 150],
    ['Total 12 000.00 12 R Imported services', 'otherAndImportedServicesBox12', 12000],
    ['12 000.00 12 R (the whole-line shape reads 000.00 12)', 'otherAndImportedServicesBox12', 12],
    ['Output on capital 250.00 4A R and more', 'standardRateCapitalOutputTaxBox4A', 250],
    ['Total R 75.10 2A Exports', 'zeroRateExportsBox2A', 75.1],
    ['1 500 22 litres', 'dieselNonEligiblePurchasesUsedBox22', 1500],
    ['1234.5613 R', 'totalOutputTaxBox13', 1234.56],
    ['1234.561A R', 'standardRateCapitalBox1A', 1234.56],
    ['Total \u22121234.5620 R', 'vatPayableRefundableBox20', -1234.56],
  ])('reads the line %j', (line, field, value) => {
    const lines = complete.filter((l) => !/^(4|13|19|20) /.test(l));
    const read = parseVat201Text(text([...lines, line]));
    expect(read.values[field as keyof typeof read.values]).toBe(value);
  });

  it('does not start an in-line match inside another number or after a sign', () => {
    for (const line of ['Ref 12.9 250.00 4A R x', 'Ref +250.00 4A R x', 'Ref \u2013 250.00 4A R x', 'Ref )250.00 4A R x', 'Ref (250.00 4A R x', 'Ref 1234.5.00 4A R x', 'Note 1234.56 R']) {
      const read = parseVat201Text(text([...complete, line]));
      expect(read.values.standardRateCapitalOutputTaxBox4A, line).toBeNull();
    }
  });

  it('keeps the first of two readings of a box and warns once', () => {
    const twice = parseVat201Text(text([...complete, '19 120.00 R', '19 130.00 R']));
    expect(twice.values.totalInputTaxBox19).toBe(500);
    expect(twice.warnings).toEqual(['Box 19 appears more than once with different amounts; the first amount was retained for review.']);
    const same = parseVat201Text(text([...complete, '19 500.00 R', '19 R 500.00']));
    expect(same.values.totalInputTaxBox19).toBe(500);
    expect(same.warnings).toEqual([]);
    const lines = complete.filter((l) => !l.startsWith('19 '));
    const first = parseVat201Text(text([...lines, '19 100.00 R', '19 120.00 R']));
    expect(first.values.totalInputTaxBox19).toBe(100);
    // Box 19 read as 100 no longer holds the return's own sums: both are named, and the reading is low.
    expect(first.warnings).toEqual([
      'Box 19 appears more than once with different amounts; the first amount was retained for review.',
      "The return's own boxes do not add up as read (Input tax boxes 14, 14A, 15, 15A, 16, 17 and 18 add up to Box 19): Box 19 differs by -400.00. Check the figures against the PDF before importing.",
      "The return's own boxes do not add up as read (Box 13 less Box 19 equals Box 20): Box 20 differs by -400.00. Check the figures against the PDF before importing.",
    ]);
    expect(first.confidence).toBe('low');
  });

  // Amounts whose digit groups or characters were joined in another order
  // (drawn right to left) break the return's own sums or Box 4's share of
  // Box 1: never high, whatever else was read.
  it.each([
    ['Box 1 with its digit groups reversed', (l: string) => l.replace(/^1 11 500\.00 R/, '1 500 11.00 R')],
    ['Box 20 with its digits in another order', (l: string) => l.replace(/^20 1 000\.00 R/, '20 0 100.00 R')],
    ['Box 13 with its digits in another order', (l: string) => l.replace(/^13 1 500\.00 R/, '13 5 100.00 R')],
  ])('grades a return whose %s low, naming the sum that fails', (_name, misdraw) => {
    const reading = parseVat201Text(text(complete.map(misdraw)));
    expect(reading.confidence).toBe('low');
    expect(reading.warnings.some((w) => /do not add up as read|is not the VAT in Box 1/.test(w))).toBe(true);
    expect(parseVat201Text(text(complete)).confidence).toBe('high');
  });

  // A box whose text is not one amount in the order its digits stand was not
  // read as printed, though every sum holds: the boxes outside the sums and
  // a nil return's boxes too. Low, naming the box and its text.
  it.each<[string, (lines: string[]) => string[], string, string]>([
    ['Box 2A outside the sums', (l) => [...l, '2A 000.00 250 1 R Exported goods'], '2A', '000.00 250 1'],
    ['Box 38 after the sums', (l) => l.map((x) => x.replace(/^38 1 000\.00 R/, '38 000.00 1 R')), '38', '000.00 1'],
    ['Box 3 in-line', (l) => [...l, 'Exempt 000.00 96 3 R supplies'], '3', '000.00 96'],
    [
      'a nil return\u2019s Box 2',
      (l) => [...l.map((x) => x.replace(/^(1|4|13) [\d ]+\.00 R/, '$1 0.00 R').replace(/^(20|38) 1 000\.00 R/, '$1 -500.00 R')), '2 000.00 350 R Zero rated'],
      '2',
      '000.00 350',
    ],
  ])('grades a return whose %s does not read as one amount low', (_name, misdraw, code, printed) => {
    const reading = parseVat201Text(text(misdraw([...complete])));
    expect(reading.warnings).toEqual([notOneAmountWarning(code, printed)]);
    expect(reading.confidence).toBe('low');
  });

  it('keeps a box read as one amount, and a repeat of it in another form, high', () => {
    const reading = parseVat201Text(text([...complete, 'Total 1,000.00 38 R payable', '2A 1 250 000.00 R Exported goods']));
    expect(reading.warnings).toEqual([]);
    expect(reading.confidence).toBe('high');
    expect(reading.values.zeroRateExportsBox2A).toBe(1250000);
  });

  it('grades a missing diesel box medium and a missing Box 38 low', () => {
    const diesel = ['DIESEL REFUND', '21 100 R', '22 10 R', '23 90 R', '25 12.00 R'];
    const medium = parseVat201Text(text([...complete, ...diesel]));
    expect(medium.confidence).toBe('medium');
    expect(medium.warnings).toEqual([
      'Diesel refund section is present but box 24 is blank or could not be extracted. Review the source; blank values were not changed to zero.',
    ]);
    expect(medium.values.dieselClaimableLitresBox24).toBeNull();
    const several = parseVat201Text(text([...complete, 'Diesel Refund']));
    expect(several.warnings[0]).toBe(
      'Diesel refund section is present but boxes 21, 22, 23, 24, 25 are blank or could not be extracted. Review the source; blank values were not changed to zero.',
    );
    const low = parseVat201Text(text(without('38 ')));
    expect(low.confidence).toBe('low');
    expect(low.warnings).toEqual(['Could not parse box 38 from VAT201.']);
    expect(low.values.totalPayableRefundableBox38).toBeNull();
  });
});

describe('extracting a VAT201 text', () => {
  const layer = (lines: string[][]): PdfTextLayer => ({
    pages: [{ items: lines.flatMap((words) => words.map((w, i) => ({ text: w, endsLine: i === words.length - 1 }))) }],
  });

  it('joins words by spaces and lines by line breaks, and the pages by line breaks', async () => {
    const pages: PdfTextLayer = {
      pages: [layer([['VAT201', 'Declaration'], ['Tax', 'Period']]).pages[0]!, layer([['13', '1 500.00', 'R', 'Total', 'output', 'tax']]).pages[0]!],
    };
    const got = await extractVat201Text(new Uint8Array([1]), async () => pages);
    expect(got).toEqual({ text: 'VAT201 Declaration\nTax Period\n\n13 1 500.00 R Total output tax\n' });
  });

  it('reports too little text as image-only', async () => {
    const got = await extractVat201Text(new Uint8Array([1]), async () => layer([['Scanned', 'page']]));
    expect(got).toEqual({ text: 'Scanned page\n', error: unreadablePdfMessage, errorCode: 'image_only_or_no_text' });
  });

  it.each<[string, string]>([
    ['Password-protected PDF.', 'protected'],
    ['Invalid PDF structure.', 'invalid_pdf'],
    ['The file is Encrypted', 'protected'],
    ['Unexpected response from worker', 'invalid_pdf'],
    ['Could not read it', 'read_error'],
  ])('maps the reader failure %j to %s', async (message, code) => {
    const got = await extractVat201Text(new Uint8Array([1]), () => Promise.reject(new Error(message)));
    expect(got).toEqual({ text: '', error: `${unreadablePdfMessage} (${message})`, errorCode: code });
  });
});
