import { describe, expect, it } from 'vitest';
import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';

import { newBalancePaper, type BalancePaper } from '../rules/document';
import { client, line, yearEnd } from '../rules/balanceFixture.test-support';
import {
  bringInSources,
  csvUnreadable,
  importLedgerFile,
  importedReading,
  ledgerHeadings,
  ledgerTidyFailureText,
  ledgerTidyMissing,
  ledgerTooLarge,
  noCleanedLedgerProblem,
  readCleanedLedgerGrid,
  retainedReadingLabel,
  selectionProblem,
  setTrialBalanceSource,
  setupHeading,
  sourceNote,
  sourcesInPlace,
  tooMessyText,
  type ReadLedgerWorkbook,
  type SourcePort,
} from './sources';

const reviewed = 'Use a reviewed closing trial balance for this year end.';

/** A retained closing reading of the year end, as the engagement offers one. */
function reading(overrides: { fingerprint?: string; selection?: Record<string, unknown>; lines?: unknown[]; name?: string } = {}) {
  const fingerprint = overrides.fingerprint ?? 'a'.repeat(64);
  return {
    name: overrides.name ?? 'Final TB.xlsx',
    fingerprint,
    origin: 'engagement-tb',
    lines: overrides.lines ?? [line('8100', '1250.50', '900'), line('8200', '-40')],
    evidence: {
      selection: { sourceFingerprint: fingerprint, sheetName: 'TB', currentMeasureId: 'm1', currentRole: 'closing', currentDate: yearEnd, scopeConfirmed: true, ...overrides.selection },
    },
    provenance: { readingReference: 'r1', nativeSamplingAllowed: true, limitation: 'Verified current retained TB reading only.' },
  };
}

const fresh = (): BalancePaper => newBalancePaper('prepayments', client, yearEnd);
const bytesOf = (text: string) => new TextEncoder().encode(text);
const interchange = (records: unknown[], version = 'ledvik-gl-interchange-v2-dates') => JSON.stringify({ version, records });

describe('a trial-balance reading becomes the source', () => {
  it.each([
    ['the prior year end', { selection: { currentDate: '2024-02-29' } }],
    ['an opening role', { selection: { currentRole: 'opening' } }],
    ['another file', { selection: { sourceFingerprint: 'b'.repeat(64) } }],
    ['an unconfirmed scope', { selection: { scopeConfirmed: false } }],
    ['no scope confirmation', { selection: { scopeConfirmed: undefined } }],
  ])('refuses a reading of %s and leaves the paper as it was', (_, change) => {
    const paper = fresh();
    const set = setTrialBalanceSource(paper, reading(change));
    expect(set).toEqual({ ok: false, message: reviewed });
    expect(paper.source).toBeNull();
  });

  it.each([
    [[], 'The trial balance has no account rows.'],
    [[line('8100', '1'), line('8100', '2')], 'These account codes are repeated, so the rows were not merged: 8100 appears 2 times. Descriptions that match on different codes stay separate.'],
  ])('refuses lines that fail the line check: %j', (lines, message) => {
    expect(setTrialBalanceSource(fresh(), reading({ lines }))).toEqual({ ok: false, message });
  });

  it('sets a first source without archiving, and archives the paper before a replacement', () => {
    const first = setTrialBalanceSource(fresh(), reading(), '2025-03-01T08:00:00.000Z');
    if (!first.ok) throw new Error(first.message);
    expect(first.value.source?.fingerprint).toBe('a'.repeat(64));
    expect(first.value.history).toEqual([]);

    const replaced = setTrialBalanceSource(first.value, reading({ fingerprint: 'c'.repeat(64) }), '2025-03-02T09:00:00.000Z');
    if (!replaced.ok) throw new Error(replaced.message);
    expect(replaced.value.source?.fingerprint).toBe('c'.repeat(64));
    expect(replaced.value.history).toHaveLength(1);
    const [entry] = replaced.value.history;
    expect(entry!.reason).toBe('Trial balance replaced');
    expect(entry!.at).toBe('2025-03-02T09:00:00.000Z');
    expect((entry!.paper as { source: { fingerprint: string } }).source.fingerprint).toBe('a'.repeat(64));
    expect('history' in entry!.paper).toBe(false);
  });

  it('refuses a measure selection that is not a closing balance', () => {
    expect(selectionProblem({ currentRole: 'closing' })).toBeNull();
    expect(selectionProblem({ currentRole: 'prior' })).toBe('Choose a closing balance for a balance paper.');
    expect(selectionProblem(null)).toBe('Choose a closing balance for a balance paper.');
  });

  it.each([
    ['C:\\Clients\\Acme\\TB 2025.xlsx', 'TB 2025.xlsx'],
    ['/home/a/tb.xls', 'tb.xls'],
    ['/home/a/', 'Trial balance'],
  ])('names an imported reading from %s', (path, name) => {
    const answer = { lines: [line('8100', '5')], measureEvidence: { selection: { sourceFingerprint: 'd'.repeat(64) } } };
    expect(importedReading(path, answer)).toEqual({ name, fingerprint: 'd'.repeat(64), origin: 'reviewed-import', lines: answer.lines, evidence: answer.measureEvidence });
  });

  it.each([
    [[line('8100', '1250.5'), line('8200', '3')], 0, 'Retained reading 1 · 2 accounts · first closing R 1,250.50'],
    [[line('8100', '-300')], 1, 'Retained reading 2 · 1 account · first closing R (300.00)'],
  ])('labels a retained reading', (lines, index, label) => {
    expect(retainedReadingLabel(reading({ lines }), index)).toBe(label);
  });
});

describe('the cleaned ledger interchange', () => {
  it.each([
    ['{"version":', 'The cleaned GL file is not readable JSON.'],
    ['{"version":"ledvik-gl-interchange-v1","version":"x","records":[]}', 'The cleaned GL file is not readable JSON.'],
    ['[]', 'The cleaned GL file has no interchange records.'],
    [interchange([{ signedAmount: '1' }], 'ledvik-trial-balance-v1'), 'This is not a Ledvik cleaned GL interchange file.'],
    ['{"records":[]}', 'This is not a Ledvik cleaned GL interchange file.'],
    ['{"version":"ledvik-gl-interchange-v1","records":{}}', 'The cleaned GL has no records.'],
    [interchange([{ signedAmount: '1' }, 7]), 'A cleaned GL record is not readable.'],
    [interchange([]), 'The cleaned GL has no movements.'],
  ])('refuses %s', (text, message) => {
    expect(readCleanedLedgerGrid(text)).toEqual({ ok: false, message });
  });

  it('lays the records out under the six headings, the sides as shown or split from the signed amount', () => {
    const read = readCleanedLedgerGrid(
      interchange([
        { date: '2024-05-01', accountCode: '8100', accountName: 'Prepaid', description: 'Insurance', reference: 'J1', signedAmount: '-150.00' },
        { date: '2024-05-02', accountCode: '8100', accountName: 'Prepaid', signedAmount: ' 200 ' },
        { accountCode: '8100', accountName: 'Prepaid', signedAmount: '0.00' },
        { accountCode: '8100', accountName: 'Prepaid', signedAmount: '-5', debitAsShown: '1,000.00' },
        { accountCode: 8100, signedAmount: '' },
      ]),
    );
    expect(read).toEqual({
      ok: true,
      value: {
        sheetName: 'cleaned-gl.interchange.json',
        rows: [
          ledgerHeadings,
          ['2024-05-01', '8100', 'Insurance', 'J1', '', '150.00'],
          ['2024-05-02', '8100', '', '', '200', ''],
          ['', '8100', '', '', '', ''],
          ['', '8100', '', '', '1,000.00', ''],
          ['', '', '', '', '', ''],
        ],
      },
    });
  });
});

describe('an imported ledger file', () => {
  const noWorkbook: ReadLedgerWorkbook = async () => {
    throw new Error('no workbook expected');
  };

  it('reads a CSV as its rows, keeping its text, bytes and digest', async () => {
    const text = 'Date,Account,Amount\n2024-05-01,8100,"1,250.00"\n\n';
    const read = await importLedgerFile({ name: 'gl.csv', bytes: bytesOf(text) }, yearEnd, noWorkbook);
    expect(read).toEqual({
      ok: true,
      value: {
        label: 'the imported general ledger',
        origin: 'reviewed-import',
        fileName: 'gl.csv',
        rawText: text,
        fingerprint: await sha256Hex(bytesOf(text)),
        bytes: Array.from(bytesOf(text)),
        grid: { sheetName: 'gl.csv', rows: [['Date', 'Account', 'Amount'], ['2024-05-01', '8100', '1,250.00']] },
      },
    });
  });

  it('reads a .json file as an interchange file named after the file', async () => {
    const text = interchange([{ date: '2024-05-01', accountCode: '8100', signedAmount: '-150.00' }]);
    const read = await importLedgerFile({ name: 'year.json', bytes: bytesOf(text) }, yearEnd, noWorkbook);
    if (!read.ok) throw new Error(read.message);
    expect(read.value.grid).toEqual({ sheetName: 'year.json', rows: [ledgerHeadings, ['2024-05-01', '8100', '', '', '', '150.00']] });
    expect(read.value.origin).toBe('reviewed-import');
  });

  it('sends a workbook to the native reader whatever its size and lays its postings out', async () => {
    const big = new Uint8Array(6_000_000);
    const asked: unknown[] = [];
    const reader: ReadLedgerWorkbook = async (y, name, bytes) => {
      asked.push([y, name, bytes.length]);
      return [{ date: '2024-05-01', accountCode: '8100', description: 'Rent', reference: 'B1', debit: '10.00', credit: '' }];
    };
    const read = await importLedgerFile({ name: 'GL.XLSX', bytes: big }, yearEnd, reader);
    expect(asked).toEqual([[yearEnd, 'GL.XLSX', 6_000_000]]);
    if (!read.ok) throw new Error(read.message);
    expect(read.value.rawText).toBe('');
    expect(read.value.grid).toEqual({ sheetName: 'GL.XLSX', rows: [ledgerHeadings, ['2024-05-01', '8100', 'Rent', 'B1', '10.00', '']] });
  });

  it.each([
    ['a 6 MB CSV', { name: 'gl.csv', bytes: new Uint8Array(6_000_000).fill(65) }, ledgerTooLarge],
    ['a CSV one byte past 5 MiB', { name: 'gl.txt', bytes: new Uint8Array(5_242_881).fill(65) }, ledgerTooLarge],
    ['a CSV with an unclosed quote', { name: 'gl.csv', bytes: bytesOf('Date,Amount\n2024-01-01,"5\n') }, csvUnreadable],
    ['a .json file of another kind', { name: 'gl.json', bytes: bytesOf('{"version":"other","records":[]}') }, 'This is not a Ledvik cleaned GL interchange file.'],
  ])('refuses %s', async (_, file, message) => {
    expect(await importLedgerFile(file, yearEnd, noWorkbook)).toEqual({ ok: false, message });
  });

  it('refuses bytes that are not UTF-8', async () => {
    const read = await importLedgerFile({ name: 'gl.csv', bytes: new Uint8Array([0x44, 0xff, 0x0a]) }, yearEnd, noWorkbook);
    expect(read.ok).toBe(false);
  });

  it.each([
    ['its own words', { code: 'GL_UNREADABLE', message: 'Choose the header row in the Ledger Tidy.' }, 'Choose the header row in the Ledger Tidy.'],
    ['no words', { code: 'GL_UNREADABLE', message: '  ' }, tooMessyText],
  ])('gives the native reader’s failure with %s', async (_, failure, message) => {
    const reader: ReadLedgerWorkbook = async () => {
      throw failure;
    };
    expect(await importLedgerFile({ name: 'gl.xls', bytes: new Uint8Array([1]) }, yearEnd, reader)).toEqual({ ok: false, message });
  });

  it.each([
    [{ code: 'PAPER_COMMAND_FAILED', message: 'Command launch_ledger_tidy not found' }, ledgerTidyMissing],
    [new Error('The Ledger Tidy is not installed in /opt/ledvik.'), 'The Ledger Tidy is not installed in /opt/ledvik.'],
  ])('words a failed request for the Ledger Tidy', (failure, text) => {
    expect(ledgerTidyFailureText(failure)).toBe(text);
  });
});

describe('bringing the sources in at opening', () => {
  const port = (readings: unknown[], text: string | null | Error): SourcePort & { asked: string[] } => {
    const asked: string[] = [];
    return {
      asked,
      adoptTb: async (kind, c, y) => {
        asked.push(`adopt ${kind} ${c} ${y}`);
        return readings;
      },
      cleanedGl: async (c, y) => {
        asked.push(`gl ${c} ${y}`);
        if (text instanceof Error) throw text;
        return text;
      },
    };
  };
  const gl = interchange([{ date: '2024-05-01', accountCode: '8100', signedAmount: '20' }]);

  it('adopts the one retained reading and the cleaned ledger', async () => {
    const p = port([reading()], gl);
    const brought = await bringInSources(fresh(), p);
    expect(p.asked).toEqual([`adopt prepayments ${client} ${yearEnd}`, `gl ${client} ${yearEnd}`]);
    expect(brought.candidates).toEqual([]);
    expect([brought.sourceProblem, brought.ledgerProblem]).toEqual(['', '']);
    expect(brought.paper.source?.name).toBe('Final TB.xlsx');
    expect(brought.paper.ledger).toMatchObject({ label: 'the cleaned general ledger', origin: 'engagement-gl', fileName: 'cleaned-gl.interchange.json', rawText: gl });
    expect(brought.paper.ledger?.fingerprint).toBe(await sha256Hex(bytesOf(gl)));
    expect(brought.paper.history).toEqual([]);
    expect(sourcesInPlace(brought.paper, null)).toBe(true);
  });

  it.each([
    ['no reading', [], noCleanedLedgerProblem, null],
    ['two readings', [reading(), reading({ fingerprint: 'b'.repeat(64) })], noCleanedLedgerProblem, null],
  ])('keeps %s for the set-up step and remembers the missing cleaned ledger', async (_, readings, problem, text) => {
    const brought = await bringInSources(fresh(), port(readings, text));
    expect(brought.candidates).toEqual(readings);
    expect(brought.paper.source).toBeNull();
    expect(brought.ledgerProblem).toBe(problem);
    expect(sourcesInPlace(brought.paper, null)).toBe(false);
  });

  it('keeps a single reading that is refused as a choice, with its refusal', async () => {
    const stale = reading({ selection: { currentDate: '2024-02-29' } });
    const brought = await bringInSources(fresh(), port([stale], gl));
    expect(brought.paper.source).toBeNull();
    expect(brought.candidates).toEqual([stale]);
    expect(brought.sourceProblem).toBe(reviewed);
    expect(brought.paper.ledger?.origin).toBe('engagement-gl');
  });

  it('remembers a refused or unreadable cleaned ledger as the problem', async () => {
    const other = await bringInSources(fresh(), port([reading()], interchange([], 'ledvik-other-v1')));
    expect(other.ledgerProblem).toBe('This is not a Ledvik cleaned GL interchange file.');
    expect(other.paper.ledger).toBeUndefined();
    const failed = await bringInSources(fresh(), port([reading()], new Error('The cleaned general ledger could not be read.')));
    expect(failed.ledgerProblem).toBe('The cleaned general ledger could not be read.');
  });

  it('asks for nothing a paper already holds, and fails the opening when the reading command fails', async () => {
    const held = await bringInSources(fresh(), port([reading()], gl));
    const p = port([], null);
    expect((await bringInSources(held.paper, p)).paper).toBe(held.paper);
    expect(p.asked).toEqual([]);
    const failing: SourcePort = {
      adoptTb: async () => {
        throw new Error('The retained reading belongs to another client or year.');
      },
      cleanedGl: async () => gl,
    };
    await expect(bringInSources(fresh(), failing)).rejects.toThrow('The retained reading belongs to another client or year.');
  });
});

describe('when the paper can be worked, and what its header says', () => {
  const withSource = (): BalancePaper => {
    const set = setTrialBalanceSource(fresh(), reading());
    if (!set.ok) throw new Error(set.message);
    return set.value;
  };
  const ledger = { label: 'the imported general ledger', origin: 'reviewed-import' as const, fileName: 'gl.csv', rawText: '', fingerprint: '', bytes: [], grid: { sheetName: 'gl.csv', rows: [] } };

  it.each([
    ['no source', () => ({ ...fresh(), ledger }), 'tok', false],
    ['a source alone, never saved', withSource, null, false],
    ['a source, saved', withSource, 'tok', true],
    ['a source and selected accounts', () => ({ ...withSource(), accounts: ['8100'] }), null, true],
    ['a source and a ledger', () => ({ ...withSource(), ledger }), null, true],
  ])('%s: in place %s', (_, make, token, inPlace) => {
    expect(sourcesInPlace(make(), token)).toBe(inPlace);
  });

  it.each([
    ['engagement-tb', ledger, 'Using the engagement trial balance and the imported general ledger.'],
    ['reviewed-import', { ...ledger, origin: 'engagement-gl' as const }, 'Using the imported trial balance and the cleaned general ledger.'],
    ['engagement-tb', null, 'Using the engagement trial balance. The general ledger is not on this paper yet.'],
  ] as const)('a %s source with %j', (origin, gl, note) => {
    const p = withSource();
    expect(sourceNote({ ...p, source: { ...p.source!, origin }, ledger: gl })).toBe(note);
  });

  it('has no note without a trial balance', () => {
    expect(sourceNote(fresh())).toBeNull();
  });
});

describe('the set-up step heading', () => {
  it.each([
    ['prepayments', "To test prepayments we need this client's trial balance and general ledger."],
    ['financial-liabilities', "To test borrowings we need this client's trial balance and general ledger."],
    ['loans-to-group', "To test loans we need this client's trial balance and general ledger."],
    ['loans-from-group', "To test loans we need this client's trial balance and general ledger."],
    ['other-financial-assets', "To test loans we need this client's trial balance and general ledger."],
  ] as const)('%s', (kind, heading) => {
    expect(setupHeading(kind)).toBe(heading);
  });
});
