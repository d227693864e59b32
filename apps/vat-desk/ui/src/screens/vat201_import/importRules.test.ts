import { describe, expect, it } from 'vitest';
import { createClient, type VatClient } from '../../document/document';
import { unreadablePdfMessage, type PdfTextLayer } from '../../vat201/reading';
import { returnBoxLines } from '../../vat201/returnFixture.test-support';
import {
  batchEntry,
  batchReadMessage,
  batchStatus,
  confirmPendingImport,
  importAllReady,
  importScreenMessages,
  pendingStatusMessage,
  readVat201File,
  readyHint,
  replanBatch,
  sortBatch,
  type BatchEntry,
  type FileReading,
} from './importRules';

const returnLines = (period: string, vat = '4123456789') => [
  'VAT201 Declaration',
  `Tax Period (CCYYMM) ${period}`,
  `VAT Reg No. ${vat}`,
  ...returnBoxLines,
];
const layer = (lines: string[]): PdfTextLayer => ({ pages: [{ items: lines.map((text) => ({ text, endsLine: true })) }] });
const file = (name: string) => ({ name, bytes: async () => new Uint8Array([1]) });
const reader = (lines: string[] | Error) => async () => {
  if (lines instanceof Error) throw lines;
  return layer(lines);
};

// The financial year Jul 2025 – Jun 2026, VAT number 4123456789.
const client = (): VatClient => createClient({ id: 'c', clientName: 'Acme', vatNumber: '4123456789', financialYear: 2026, financialYearEndMonth: 6 });
const read = (c: VatClient, lines: string[] | Error, selected: string | null = null, name = 'return.pdf') => readVat201File(file(name), reader(lines), c, selected);
const pendingOf = (r: FileReading) => {
  if (r.kind !== 'pending') throw new Error(`not read: ${JSON.stringify(r)}`);
  return r.pending;
};

describe('reading one file', () => {
  it.each([
    ['scanned', [], 'scanned'],
    ['locked', new Error('Password-protected PDF.'), 'protected'],
    ['broken', new Error('Invalid PDF structure.'), 'invalid_pdf'],
    ['not a return', ['This is a VATSA statement of account with many words on it, none a return.'], 'not_vat201'],
  ] as const)('a %s file fails as %s', async (_, lines, kind) => {
    const r = await read(client(), lines as string[] | Error);
    expect(r.kind).toBe('failure');
    if (r.kind === 'failure') expect(r.failure.kind).toBe(kind);
  });

  it.each([
    'This PDF holds a part that unpacks to more than 128 MB, more than Ledvik reads from one PDF. Nothing was read.',
    'This PDF unpacks to more than 1 GB in all, more than Ledvik reads from one PDF. Nothing was read.',
  ])('says in the reader\'s words why it refused a file that unpacks past its budget: %s', async (reason) => {
    expect(await read(client(), new Error(reason))).toEqual({
      kind: 'failure',
      failure: { kind: 'too_large', fileName: 'return.pdf', detail: `${unreadablePdfMessage} (${reason})`, selectedPeriodCode: null, reason },
    });
  });

  it('stops a return for period 202513 as unexpected with the period message', async () => {
    const r = await read(client(), returnLines('202513'));
    expect(r).toEqual({
      kind: 'failure',
      failure: { kind: 'unexpected', fileName: 'return.pdf', detail: 'VAT201 source period is invalid. VAT period month must be between 01 and 12.', selectedPeriodCode: null },
    });
  });

  it.each([
    ['a clean read', returnLines('202510'), null, 'Parsed VAT201 for period 202510. Confirm import below.'],
    ['a period outside the year', returnLines('202410'), null, 'This VAT201 period (202410) is outside the current financial year. Add it anyway?'],
    ['another VAT number', returnLines('202510', '4999999999'), null, 'The VAT number on this VAT201 does not match the active client. Review the warning before importing.'],
    ['another row', returnLines('202510'), '202511', 'This PDF appears to be for period 202510, but you selected period 202511.'],
    ['no tax period', returnLines('202510').filter((l) => !l.startsWith('Tax')).concat('Tax Period'), '202511', 'Tax period could not be read from the PDF. Review the preview before confirming the target period.'],
  ])('opens %s with its status line', async (_, lines, selected, status) => {
    expect(pendingStatusMessage(pendingOf(await read(client(), lines, selected)))).toBe(status);
  });

  it('asks for replacement once the period holds a return, and records the reason on the superseded source', async () => {
    const first = confirmPendingImport(client(), pendingOf(await read(client(), returnLines('202510'))), {});
    if (first.kind !== 'imported') throw new Error(first.message);
    const again = pendingOf(await read(first.client, returnLines('202510'), '202510', 'again.pdf'));
    expect(pendingStatusMessage(again)).toBe('Period 202510 already has a VAT201. Review the preview and choose replace or cancel.');
    expect(confirmPendingImport(first.client, again, { replacementReason: '  ' })).toEqual({
      kind: 'refused',
      message: 'Enter a replacement reason before replacing the existing VAT201.',
    });
    const replaced = confirmPendingImport(first.client, again, { replacementReason: ' SARS reissued the return ' });
    if (replaced.kind !== 'imported') throw new Error(replaced.message);
    const sources = replaced.client.periods.find((p) => p.periodCode === '202510')!.vat201Sources;
    expect(sources.map((s) => [s.sourceFileName, s.active, s.replacementReason])).toEqual([
      ['return.pdf', false, 'SARS reissued the return'],
      ['again.pdf', true, null],
    ]);
  });

  it('imports a return from another row into its detected period', async () => {
    const pending = pendingOf(await read(client(), returnLines('202510'), '202511'));
    const done = confirmPendingImport(client(), pending, { intoDetected: true });
    if (done.kind !== 'imported') throw new Error(done.message);
    expect(done.periodCode).toBe('202510');
    expect(done.client.periods.filter((p) => p.vat201Imported).map((p) => p.periodCode)).toEqual(['202510']);
    // The same return again from the other row: the detected period already
    // holds it, and an import that is not a replacement says so in words.
    const again = pendingOf(await read(done.client, returnLines('202510'), '202511', 'again.pdf'));
    expect(confirmPendingImport(done.client, again, { intoDetected: true })).toEqual({
      kind: 'refused',
      message: 'Period 202510 already has a VAT201. Review the preview and choose replace or cancel.',
    });
  });
});

const entriesFor = async (c: VatClient, files: [string, string[] | Error][]): Promise<BatchEntry[]> => {
  const entries: BatchEntry[] = [];
  for (const [i, [name, lines]] of files.entries()) entries.push(batchEntry(i, await read(c, lines, null, name), name));
  return sortBatch(entries);
};

describe('the year batch', () => {
  it('sorts by target, a read file without a target first and an unread file last', async () => {
    const noPeriod = returnLines('202510').filter((l) => !l.startsWith('Tax')).concat('Tax Period');
    const entries = await entriesFor(client(), [
      ['scan.pdf', []],
      ['nov.pdf', returnLines('202511')],
      ['blank.pdf', noPeriod],
      ['jul.pdf', returnLines('202507')],
    ]);
    expect(entries.map((e) => e.fileName)).toEqual(['blank.pdf', 'jul.pdf', 'nov.pdf', 'scan.pdf']);
    expect(entries.map(batchStatus)).toEqual(['Needs a decision', 'Ready to confirm', 'Ready to confirm', 'Could not be read']);
  });

  it('imports every ready file once, reopens the annual preparation once and names what still needs review', async () => {
    const base = client();
    const prepared = { ...base, annualReconciliation: { ...base.annualReconciliation, preparationComplete: true, periodScopeConfirmed: true } };
    const codes = base.periods.map((p) => p.periodCode);
    const entries = await entriesFor(prepared, [...codes.slice(0, 11).map((c): [string, string[]] => [`${c}.pdf`, returnLines(c)]), ['scan.pdf', []]]);
    expect(readyHint(entries)).toBe('11 files go straight into their own period. Nothing already imported is replaced.');
    const outcome = importAllReady(prepared, entries);
    expect(outcome.importedIds).toHaveLength(11);
    expect(outcome.message).toBe('11 imported · 1 still needs review: scan.pdf.');
    expect(outcome.client!.periods.filter((p) => p.vat201Imported)).toHaveLength(11);
    expect(outcome.client!.annualReconciliation).toMatchObject({ preparationComplete: false, periodScopeConfirmed: false });
  });

  it('imports the first of two files for one period and leaves the second waiting for a decision', async () => {
    const entries = await entriesFor(client(), [
      ['a.pdf', returnLines('202510')],
      ['b.pdf', returnLines('202510')],
    ]);
    const outcome = importAllReady(client(), entries);
    expect(outcome.entries.map((e) => e.outcome)).toEqual(['imported', 'waiting']);
    expect(outcome.message).toBe('1 imported · 1 still needs review: 202510.');
    expect(replanBatch(outcome.client!, outcome.entries).map(batchStatus)).toEqual(['Imported', 'Needs a decision']);
  });

  it('never replaces an imported period', async () => {
    const first = confirmPendingImport(client(), pendingOf(await read(client(), returnLines('202510'))), {});
    if (first.kind !== 'imported') throw new Error(first.message);
    const entries = await entriesFor(first.client, [['again.pdf', returnLines('202510')]]);
    expect(entries.map(batchStatus)).toEqual(['Needs a decision']);
    expect(readyHint(entries)).toBe('Every remaining file needs a decision.');
    expect(importAllReady(first.client, entries)).toMatchObject({ client: null, importedIds: [] });
  });

  it.each([
    [1, 0, 'Read 1 file. Nothing has been imported yet — open each one below and confirm it.'],
    [3, 2, 'Read 3 files. 2 could not be read. Nothing has been imported yet — open each one below and confirm it.'],
  ])('says what it read of %i files', async (n, unread, text) => {
    const files: [string, string[]][] = Array.from({ length: n }, (_, i) => [`f${i}.pdf`, i < unread ? [] : returnLines('202510')]);
    expect(batchReadMessage(await entriesFor(client(), files))).toBe(text);
  });

  it.each([
    [1, '1 file goes straight into its own period. Nothing already imported is replaced.'],
    [2, '2 files go straight into their own period. Nothing already imported is replaced.'],
  ])('names %i ready files', async (n, text) => {
    const codes = ['202507', '202508'];
    const entries = await entriesFor(client(), codes.slice(0, n).map((c) => [`${c}.pdf`, returnLines(c)]));
    expect(readyHint(entries)).toBe(text);
  });

  it('says the batch is complete once nothing waits', async () => {
    const entries = (await entriesFor(client(), [['a.pdf', returnLines('202510')]])).map((e) => ({ ...e, outcome: 'skipped' as const }));
    expect(readyHint(entries)).toBe('Batch complete. Imported and skipped files are listed below.');
    expect(entries.map(batchStatus)).toEqual(['Skipped — nothing imported']);
  });
});

describe('a picker failure', () => {
  it.each([
    ['a file past the size limit', 'June.pdf is larger than 256 MB, the largest PDF the VAT desk reads. Nothing was read.', 'June.pdf is larger than 256 MB, the largest PDF the VAT desk reads. Nothing was read.'],
    ['a chosen file that is gone', 'Cannot read /tmp/gone.pdf: No such file or directory', 'Cannot read /tmp/gone.pdf: No such file or directory'],
    ["the chooser's own failure", 'the dialog could not be shown', 'Could not open the file chooser: the dialog could not be shown'],
  ])('names %s in its own words', (_name, native, shown) => {
    expect(importScreenMessages.chooserFailed(native)).toBe(shown);
  });
});
