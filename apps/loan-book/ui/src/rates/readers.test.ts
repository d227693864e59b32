import { describe, expect, it } from 'vitest';
import type { PdfText } from '../records';
import { bankPage, seedTable3Rows, table3Text } from './fixtures.test-support';
import {
  extractPdfText,
  parsePastedRateHistory,
  parseSarsTable3,
  readBankPrimeQuote,
  readBankRateSources,
  readTable3File,
} from './readers';

const changed = 'The bank rate page has changed. Open it in your browser and enter the current prime from there.';

describe('the bank page', () => {
  it('reads the quote, its publication date and the history', () => {
    expect(readBankPrimeQuote(bankPage({ quoteCell: '10,50 %' }))).toEqual({ percent: '10.50', publishedAt: '2026-05-29' });
    const reading = readBankRateSources(bankPage());
    expect(reading.current).toEqual({ percent: '10.50', publishedAt: '2026-05-29' });
    expect(reading.history).toEqual([
      { date: '2025-05-30', percent: '10.75' },
      { date: '2025-08-01', percent: '10.50' },
      { date: '2025-11-20', percent: '10.25' },
      { date: '2026-05-29', percent: '10.50' },
    ]);
  });

  it.each([
    ['a quote of 45%', bankPage({ quoteCell: '45%' }),
      'The bank page reported a prime of 45%, which is outside the plausible 5–30% range. The page has probably changed — open it in your browser and enter the current prime from there.'],
    ['a heading between the heading and the table', bankPage({ between: '<h3>Notes</h3>' }), 'The published prime table could not be read.'],
    ['a history row of three cells', bankPage({ historyRows: [['30 May 2025', '10.75%', 'x']] }), 'A published prime history row could not be read.'],
    ['no "Published at"', bankPage({ published: 'soon' }), 'The bank page does not identify its publication date.'],
    ['a quote that is no percentage', bankPage({ quoteCell: 'ten %' }), 'The published prime quote could not be read as a percentage.'],
    ['a quote of five decimals', bankPage({ quoteCell: '10.12345%' }), 'The published prime quote could not be read as a percentage.'],
    ['no heading', '<h2>Prime lending rate</h2><table><tr><td>10%</td></tr></table>', changed],
    ['a bot-protection page', bankPage({ extra: '<script src="/Aperture.JS"></script>' }),
      'The bank asked for a captcha instead of the rate table. Open the bank page in your browser and enter the current prime from there.'],
    ['no history heading', bankPage().replace('Historical Prime Rates', 'History'),
      'The bank rate page has changed. Paste its dated history or enter the changes below.'],
  ])('refuses %s', (_name, html, message) => {
    expect(() => readBankRateSources(html)).toThrow(message);
  });
});

describe('a pasted history', () => {
  it('reads one day written three ways as the same row, in either order, skipping headings', () => {
    for (const line of ['30 May 2025 10.75%', '2025-05-30 | 10.75', '30.05.2025; 10,75', '10.75% 30 may 2025', '10,75 | 30/05/2025']) {
      expect(parsePastedRateHistory(`Date | Rate\n\n${line}\r\n`), line).toEqual([{ date: '2025-05-30', percent: '10.75' }]);
    }
    expect(parsePastedRateHistory('Effective from, Interest (per annum)\n1 Aug 2025\t10.50 %\n30 May 2025 10.75')).toEqual([
      { date: '2025-05-30', percent: '10.75' },
      { date: '2025-08-01', percent: '10.50' },
    ]);
  });

  it.each([
    ['31 February', '30 May 2025 10.75\n\n31/02/2025 11.00', 'Line 3: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.'],
    ['a line without a rate', '30 May 2025', 'Line 1: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.'],
    ['two rates', '30 May 2025 10.75 11.00', 'Line 1: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.'],
    ['an unknown month', '30 Mai 2025 10.75', 'Line 1: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.'],
    ['two rates on one day', '30 May 2025 10.75\n2025-05-30 11', 'Two rates have the same date (30/05/2025). Keep one rate for that day.'],
    ['a rate above 100', '30 May 2025 100.5', 'Row 1: prime must be between 0% and 100%.'],
    ['nothing', 'Date Rate\n', 'Enter between 1 and 200 rates.'],
    ['30,001 characters', `30 May 2025 10.75\n${' '.repeat(30_001 - 18)}`, 'Paste up to 200 rate changes at a time.'],
  ])('refuses %s whole', (_name, text, message) => {
    expect(() => parsePastedRateHistory(text)).toThrow(message);
  });

  it('takes exactly 30,000 characters', () => {
    const text = `30 May 2025 10.75\n${' '.repeat(30_000 - 18)}`;
    expect(text.length).toBe(30_000);
    expect(parsePastedRateHistory(text)).toHaveLength(1);
  });
});

describe('Table 3', () => {
  const options = { fileName: 'Table 3.pdf', now: '2026-10-01T09:00:00.000Z', today: '2026-10-01' };
  const rows = seedTable3Rows();

  it('reads the whole history, its start dates as entries and the import provenance', () => {
    const reading = parseSarsTable3(table3Text(), options);
    expect(reading.rows).toHaveLength(67);
    expect(reading.rows[0]).toEqual({ effectiveFrom: '1985-03-01', dateTo: '1985-11-30', ratePercent: '18.00' });
    expect(reading.rows[66]!.dateTo).toBe('open');
    expect(reading.entries[66]).toEqual({
      id: 'sars-table3-2026-06-01', effectiveFrom: '2026-06-01', rateScaled: 80_000n,
      source: 'SARS Table 3 imported 2026-10-01 from Table 3.pdf', recordedAt: options.now,
    });
    expect(reading.provenance).toEqual({
      kind: 'sars-pdf-import', trainedThrough: null, documentLabel: 'SARS Table 3 imported from Table 3.pdf',
      importedAt: options.now, fileName: 'Table 3.pdf',
    });
  });

  it('reads the impossible 31.06.2009 as 30 June and a rate printed with blanks as one number', () => {
    const edited = rows.map((r) => (r.to === '30.06.2009' ? { ...r, to: '31.06.2009' } : r));
    edited[5] = { ...edited[5]!, rate: '19 . 0 0 %' };
    const text = table3Text(edited).replace('16.00%', '16 . 0 0 %');
    const reading = parseSarsTable3(text.replace(/ /g, '\u00a0').replace('DATE\u00a0FROM', 'DATE FROM'), options);
    expect(reading.rows.find((r) => r.effectiveFrom === '2009-06-01')!.dateTo).toBe('2009-06-30');
    expect(reading.rows[5]!.ratePercent).toBe('19.00');
    expect(reading.rows[3]!.ratePercent).toBe('16.00');
    const spaced = table3Text(rows.map((r, i) => (i === 20 ? { ...r, rate: '8 . 2 5 %' } : r)));
    expect(parseSarsTable3(spaced, options).rows[20]!.ratePercent).toBe('8.25');
  });

  const incomplete = 'A Table 3 row could not be read completely. No partial history was saved. Please use the original SARS PDF.';
  it.each([
    ['49 rows', table3Text([...rows.slice(0, 48), rows[66]!]), 'This PDF does not contain a complete Table 3 rate history. Ledvik saved nothing.'],
    ['a first row from 1985-03-02', table3Text([{ ...rows[0]!, from: '02.03.1985' }, ...rows.slice(1)]), incomplete],
    ['a row without its rate', table3Text(rows).replace('01.06.2009 30.06.2009 9.50%', '01.06.2009 30.06.2009'), incomplete],
    ['dates out of order', table3Text([rows[0]!, rows[2]!, rows[1]!, ...rows.slice(3)]),
      'Table 3 dates are not in order after 1987-01-01. Ledvik saved nothing.'],
    ['a closed last row', table3Text([...rows.slice(0, 66), { ...rows[66]!, to: '30.09.2026' }]),
      'The last Table 3 row should run until the next repo change. Ledvik saved nothing.'],
    ['a date that does not exist', table3Text(rows).replace('01.12.1985', '32.12.1985'), 'Table 3 has a date Ledvik cannot read: 32.12.1985.'],
    ['another document', table3Text(rows).replace('TABLE 3', 'TABLE 2'),
      'This is not SARS Table 3 (official rate of interest). Download Table 3 from the SARS tables of interest rates page.'],
  ])('refuses %s', (_name, text, message) => {
    expect(() => parseSarsTable3(text, options)).toThrow(message);
  });
});

describe('Table 3 files', () => {
  const page = (words: string[]): PdfText['pages'][number] => ({
    rotation: 0, width: 595, height: 842,
    items: words.map((text, i) => ({ text, x: 0, y: 0, width: 1, height: 1, endsLine: i === words.length - 1 })),
  });
  const bridgeGiving = (reading: PdfText | Error) => async (): Promise<PdfText> => {
    if (reading instanceof Error) throw reading;
    return reading;
  };
  const text = (pages: PdfText['pages']): PdfText => ({ sha256: '0'.repeat(64), sizeBytes: 10, pages });

  it('joins the words of each line and the pages', async () => {
    const words = table3Text().split(/\s+/);
    const got = await extractPdfText(new Uint8Array([37]), bridgeGiving(text([page(words.slice(0, 10)), page(words.slice(10))])));
    expect(got.startsWith('TABLE 3 INTEREST RATES - OFFICIAL RATE OF INTEREST DATE\n\nFROM DATE TO')).toBe(true);
    expect(parseSarsTable3(got, { fileName: 'x', now: 'n', today: 't' }).rows).toHaveLength(67);
  });

  it.each([
    ['no text layer', text([page([]), page(['Scan'])]), 'This PDF has no readable text. Ledvik needs the SARS Table 3 text layer, not a scan.'],
    ['21 pages', text(Array.from({ length: 21 }, () => page(['TABLE 3 OFFICIAL RATE OF INTEREST with words enough']))),
      'Choose the short SARS Table 3 PDF (up to 20 pages).'],
    ['a file the reader refuses', new Error('Invalid PDF structure.'), 'Invalid PDF structure.'],
  ])('refuses %s', async (_name, reading, message) => {
    await expect(extractPdfText(new Uint8Array([37]), bridgeGiving(reading))).rejects.toThrow(message);
  });

  it('refuses a file of 4 MiB + 1 before reading it, and a failed read', async () => {
    let read = false;
    const big = { name: 'big.pdf', size: 4 * 1024 * 1024 + 1, bytes: async () => ((read = true), new Uint8Array()) };
    await expect(readTable3File(big)).rejects.toThrow('Choose the original SARS Table 3 PDF, up to 4 MB.');
    expect(read).toBe(false);
    const exact = { name: 'ok.pdf', size: 4 * 1024 * 1024, bytes: async () => new Uint8Array(4 * 1024 * 1024) };
    expect((await readTable3File(exact)).length).toBe(4 * 1024 * 1024);
    await expect(readTable3File({ name: 'x.pdf', size: 1, bytes: () => Promise.reject(new Error('gone')) })).rejects.toThrow(
      'The PDF could not be read.',
    );
  });
});
