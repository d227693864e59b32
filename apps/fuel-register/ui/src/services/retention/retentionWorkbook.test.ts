import { describe, expect, it } from 'vitest';
import { unzipSync, zipSync } from 'fflate';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { RetainedFile } from '../../records';
import { buildClaimSummary } from '../../rules/refunds/claimSummary';
import { readyClaim } from '../../rules/vat201/testClaim';
import { retentionClaimFigures } from './retentionClaim';
import {
  base64OfBytes,
  buildDocumentRetentionWorkbook,
  buildDocumentRetentionWorkbookBytes,
  chunkText,
  collectEntityRetentionFiles,
  documentJsonText,
  exportDocumentExcelForRetention,
  HELD_FILE_DIFFERS_MESSAGE,
  proveRetentionWorkbook,
  RETENTION_FILE_ARCHIVE_HEADERS,
  RETENTION_WORKBOOK_SHEET_NAMES,
  retentionExcelFilename,
  retentionFileBytes,
  sha256Hex,
  UNLINKED_EVIDENCE_ID,
  type RetentionFile,
  type RetentionStore,
} from './retentionWorkbook';
import type { DocumentUndo } from '../store/documentChanges';
import { storedDocumentText } from '../store/storedText';

const NOW = new Date('2027-01-02T06:30:00.000Z');
const doc = (name = 'Riverside Farm'): DieselDocument => {
  const d = newClaimDocument(NOW);
  return { ...d, business: { ...d.business, name } };
};
const encode = (text: string) => new TextEncoder().encode(text);

async function file(storedPath: string, content: string, mimeType = 'application/pdf'): Promise<RetentionFile> {
  const bytes = encode(content);
  return { storedPath, evidenceId: UNLINKED_EVIDENCE_ID, originalFilename: 'x', mimeType, sha256: await sha256Hex(bytes), bytes };
}

describe('retention workbook layout', () => {
  it('has the 13 sheets in order, also when reopened', async () => {
    const sheets = buildDocumentRetentionWorkbook(doc(), [], {}, NOW);
    expect(sheets.map((s) => s.name)).toEqual([...RETENTION_WORKBOOK_SHEET_NAMES]);
    const bytes = await buildDocumentRetentionWorkbookBytes(doc(), [], {}, NOW);
    const ExcelJS = (await import('exceljs')).default;
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes.slice().buffer);
    expect(book.worksheets.map((w) => w.name)).toEqual([...RETENTION_WORKBOOK_SHEET_NAMES]);
  });

  it('without files writes only the nine proof headers and says so in the guide', () => {
    const sheets = buildDocumentRetentionWorkbook(doc(), [], {}, NOW);
    const evidence = sheets.find((s) => s.name === 'Evidence File Archive');
    expect(evidence).toEqual({ name: 'Evidence File Archive', headers: [...RETENTION_FILE_ARCHIVE_HEADERS], rows: [] });
    const guide = sheets[0].rows.find((r) => r[0] === 'Stored company files');
    expect(guide?.[1]).toBe(
      'The verified native company-folder inventory contained no retained files beyond document.json. The evidence archive remains present with its proof headers.',
    );
    const empty = sheets.find((s) => s.name === 'All Purchases');
    expect(empty).toEqual({ name: 'All Purchases', headers: ['Note'], rows: [['No records']] });
  });

  it('chunks a 60,001-unit document into 30,000, 30,000 and 1 with count 3', () => {
    const d = doc();
    const base = documentJsonText({ ...d, pad: '' }).length;
    const padded = { ...d, pad: 'x'.repeat(60_001 - base) };
    expect(documentJsonText(padded).length).toBe(60_001);
    const data = buildDocumentRetentionWorkbook(padded as DieselDocument, [], {}, NOW).at(-1)!;
    expect(data.headers).toEqual(['Chunk', 'Chunk count', 'JSON']);
    expect(data.rows.map((r) => [r[0], r[1], (r[2] as string).length])).toEqual([
      [1, 3, 30_000],
      [2, 3, 30_000],
      [3, 3, 1],
    ]);
    expect(data.rows.map((r) => r[2]).join('')).toBe(documentJsonText(padded));
  });

  it('never splits a surrogate pair', () => {
    const text = 'a'.repeat(29_999) + '😀' + 'b';
    const pieces = chunkText(text);
    expect(pieces.map((p) => p.length)).toEqual([29_999, 3]);
    expect(pieces.join('')).toBe(text);
    expect(chunkText('')).toEqual(['']);
    expect(chunkText('a'.repeat(30_000))).toHaveLength(1);
  });

  it.each([
    ['A&B Farms (Pty) Ltd', 'Diesel-Company-Retention-A-B-Farms-Pty-Ltd-2027-01-02.xlsx'],
    ['', 'Diesel-Company-Retention-company-2027-01-02.xlsx'],
    ['&&', 'Diesel-Company-Retention---2027-01-02.xlsx'],
    ['Plaas Één', 'Diesel-Company-Retention-Plaas-n-2027-01-02.xlsx'],
  ])('names the file of %j', (name, expected) => {
    expect(retentionExcelFilename(doc(name), NOW)).toBe(expected);
  });

  it('writes Base64 in whole groups that join into one text', () => {
    const bytes = Uint8Array.from({ length: 30_000 }, (_, i) => (i * 7) % 256);
    expect(base64OfBytes(bytes)).toBe(Buffer.from(bytes).toString('base64'));
  });
});

describe('retention workbook self-check', () => {
  it('proves files split over chunks and refuses what differs', async () => {
    const big = 'Z'.repeat(50_000);
    const files = [await file('evidence/w02.pdf', big), await file('document.json.bak', '{"a":1}', 'application/json')];
    const d = doc();
    const bytes = await buildDocumentRetentionWorkbookBytes(d, files, {}, NOW);
    const json = documentJsonText(d);
    await expect(proveRetentionWorkbook(bytes, json, files)).resolves.toBeUndefined();
    const cases: Array<[string, string, RetentionFile[]]> = [
      ['other document', documentJsonText({ ...d, updatedAt: 'x' }), files],
      ['changed file', json, [files[0], { ...files[1], bytes: encode('{"a":2}') }]],
      ['other digest', json, [{ ...files[0], sha256: 'f'.repeat(64) }, files[1]]],
      ['missing input', json, [files[0]]],
      ['extra input', json, [...files, await file('evidence/w03.pdf', 'new')]],
      ['repeated input', json, [files[0], files[0], files[1]]],
    ];
    const messages: Record<string, string> = {
      'other document': 'The reopened company retention workbook does not exactly match the company document.',
      'changed file': 'The reopened company retention workbook does not exactly preserve stored file "document.json.bak".',
      'other digest': 'The reopened company retention workbook does not exactly preserve stored file "evidence/w02.pdf".',
      'missing input': 'The reopened company retention workbook does not preserve the exact stored-file path inventory.',
      'extra input': 'The reopened company retention workbook does not preserve the exact stored-file path inventory.',
      'repeated input': 'The complete company retention input repeats a stored file path.',
    };
    for (const [label, documentJson, input] of cases) {
      await expect(proveRetentionWorkbook(bytes, documentJson, input), label).rejects.toThrow(messages[label]);
    }
    await expect(proveRetentionWorkbook(encode('PK\x03\x04 not a zip'), json, files)).rejects.toThrow(
      'The complete company retention workbook could not be reopened.',
    );
  });
});

function store(inventory: unknown, contents: Record<string, unknown>): RetentionStore {
  return {
    isNative: true,
    listEntityRetentionFiles: async () => inventory as RetainedFile[],
    readEntityRetentionFile: async (_id, path) => contents[path] as Uint8Array,
  };
}

describe('collecting retained files', () => {
  it('checks every inventory entry and links evidence records', async () => {
    const pdf = encode('%PDF-1');
    const sha = await sha256Hex(pdf);
    const d: DieselDocument = {
      ...doc(),
      evidence: [{ id: 'ev-7', localPath: 'C:\\data\\entities\\ent-1\\evidence\\w01.pdf', sha256: sha.toUpperCase(), originalFilename: 'Week 1.pdf' }],
    };
    const files = await collectEntityRetentionFiles(
      ' ent-1 ',
      d,
      store(
        [
          { relativePath: 'evidence/w01.pdf', mimeType: 'application/pdf', sha256: ` ${sha.toUpperCase()} `, sizeBytes: 6 },
          { relativePath: 'document.json.bak', mimeType: 'application/json', sha256: await sha256Hex(encode('{}')), sizeBytes: 2 },
        ],
        { 'evidence/w01.pdf': pdf, 'document.json.bak': encode('{}') },
      ),
    );
    expect(files.map((f) => [f.storedPath, f.evidenceId, f.originalFilename, f.sha256])).toEqual([
      ['document.json.bak', UNLINKED_EVIDENCE_ID, 'document.json.bak', await sha256Hex(encode('{}'))],
      ['evidence/w01.pdf', 'ev-7', 'Week 1.pdf', sha],
    ]);
  });

  // A recovery copy the page holds byte for byte is taken from the page;
  // held bytes that differ from the inventory's in size or digest are not,
  // and the file is read.
  it.each([
    ['the same bytes', '{"a": 1}', []],
    ['other bytes of the same size', '{"a": 2}', ['document.json.bak']],
    ['bytes of another size', '{"a": 10}', ['document.json.bak']],
    ['none', null, ['document.json.bak']],
  ] as const)('takes the recovery copy the page holds: %s', async (_, held, reads) => {
    const stored = encode('{"a": 1}');
    const read: string[] = [];
    const files = await collectEntityRetentionFiles('ent-1', doc(), {
      ...store([{ relativePath: 'document.json.bak', mimeType: 'application/json', sha256: await sha256Hex(stored), sizeBytes: stored.length }], {}),
      readEntityRetentionFile: async (_id, path) => (read.push(path), stored),
      heldRetentionFile: async (_id, path) => (held !== null && path === 'document.json.bak' ? encode(held) : null),
    });
    expect(read).toEqual(reads);
    expect(files.map((f) => [f.storedPath, 'bytes' in f ? new TextDecoder().decode(f.bytes) : null])).toEqual([['document.json.bak', '{"a": 1}']]);
  });

  // The recovery copy the window can make from the backup's document is made
  // where the workbook is built and stands only where its size and SHA-256
  // are the stored file's; otherwise the build fails in words, and the file
  // collected without the steps is read.
  it.each([
    ['steps that make the stored bytes', [{ path: ['note'], value: 'was' }], null],
    ['steps that make other bytes of the same size', [{ path: ['note'], value: 'wax' }], HELD_FILE_DIFFERS_MESSAGE],
    ['steps that make bytes of another size', [{ path: ['note'], absent: true }], HELD_FILE_DIFFERS_MESSAGE],
    ['steps whose path leads nowhere', [{ path: ['gone', 'deep'], value: 1 }], HELD_FILE_DIFFERS_MESSAGE],
  ] as const)('makes the recovery copy from the document: %s', async (_, undo, failure) => {
    const document = { ...doc(), note: 'now' } as ReturnType<typeof doc>;
    const stored = encode(storedDocumentText({ ...document, note: 'was' }));
    const read: string[] = [];
    const theStore = {
      ...store([{ relativePath: 'document.json.bak', mimeType: 'application/json', sha256: await sha256Hex(stored), sizeBytes: stored.length }], {}),
      readEntityRetentionFile: async (_id: string, path: string) => (read.push(path), stored),
      heldRetentionSteps: (_id: string, path: string, d: unknown) => (path === 'document.json.bak' && d === document ? (undo as unknown as DocumentUndo[]) : null),
    };
    const files = await collectEntityRetentionFiles('ent-1', document, theStore);
    expect(read).toEqual([]);
    expect(files.map((f) => [f.storedPath, 'bytes' in f])).toEqual([['document.json.bak', false]]);
    const made = retentionFileBytes(document, files);
    if (failure === null) {
      expect((await made).map((f) => [f.storedPath, f.sha256, new TextDecoder().decode(f.bytes)])).toEqual([
        ['document.json.bak', await sha256Hex(stored), new TextDecoder().decode(stored)],
      ]);
    } else {
      await expect(made).rejects.toThrow(failure);
      const again = await collectEntityRetentionFiles('ent-1', document, theStore, { made: false });
      expect(read).toEqual(['document.json.bak']);
      expect(again.map((f) => ('bytes' in f ? new TextDecoder().decode(f.bytes) : null))).toEqual([new TextDecoder().decode(stored)]);
    }
    // The document the backup is built from is left as it was.
    expect(document.note).toBe('now');
  });

  it('refuses what it cannot prove', async () => {
    const ok = { relativePath: 'evidence/a.pdf', mimeType: 'application/pdf', sha256: '0'.repeat(64), sizeBytes: 1 };
    const cases: Array<[unknown, Record<string, unknown>, string]> = [
      [null, {}, 'The native retention inventory was invalid. No company data was changed.'],
      [[{ ...ok, relativePath: '' }], {}, 'The native retention inventory contains a file without a stored relative path.'],
      [[{ ...ok, relativePath: 'a/../b' }], {}, 'The native retention inventory contains an unsafe stored path "a/../b".'],
      [[{ ...ok, relativePath: 'a\\b' }], {}, 'The native retention inventory contains an unsafe stored path "a\\b".'],
      [[{ ...ok, mimeType: ' text' }], {}, 'The native retention inventory has an invalid MIME type for "evidence/a.pdf".'],
      [[{ ...ok, sha256: 'abc' }], {}, 'The native retention inventory has an invalid SHA-256 for "evidence/a.pdf".'],
      [[{ ...ok, sizeBytes: 1.5 }], {}, 'The native retention inventory has an invalid byte size for "evidence/a.pdf".'],
      [[ok, ok], {}, 'The native retention inventory repeats a stored file path.'],
      [[ok], { 'evidence/a.pdf': [1] }, 'The native retention reader returned invalid bytes for "evidence/a.pdf".'],
      [[ok], { 'evidence/a.pdf': encode('ab') }, 'Stored file "evidence/a.pdf" changed size while the complete company archive was being prepared.'],
      [[ok], { 'evidence/a.pdf': encode('a') }, 'Stored file "evidence/a.pdf" no longer matches its inventory SHA-256.'],
    ];
    for (const [inventory, contents, message] of cases) {
      await expect(collectEntityRetentionFiles('ent-1', doc(), store(inventory, contents)), message).rejects.toThrow(message);
    }
    await expect(collectEntityRetentionFiles(' ', doc(), store([], {}))).rejects.toThrow(
      'A company identifier is required for complete retention. No company data was changed.',
    );
    await expect(collectEntityRetentionFiles('ent-1', doc(), { ...store([], {}), isNative: false })).rejects.toThrow(
      'Complete company retention is available only in the native desktop app. No company data was changed.',
    );
  });
});

describe('exporting for retention', () => {
  it('reports the name, size, digest and where it was saved, or the cancel', async () => {
    let saved: Uint8Array | null = null;
    const result = await exportDocumentExcelForRetention(
      doc('A&B'),
      async (bytes, name) => {
        saved = bytes;
        return `/backups/${name}`;
      },
      async () => [],
      { now: NOW },
    );
    expect(result.filename).toBe('Diesel-Company-Retention-A-B-2027-01-02.xlsx');
    expect(result.savedPath).toBe('/backups/Diesel-Company-Retention-A-B-2027-01-02.xlsx');
    expect(result.byteLength).toBe(saved!.length);
    expect(result.sha256).toBe(await sha256Hex(saved!));
    const cancelled = await exportDocumentExcelForRetention(doc(), async () => null, async () => [], { now: NOW });
    expect(cancelled.cancelled).toBe(true);
    expect(cancelled.savedPath).toBeUndefined();
  });
});

describe('the claim figures of the backup', () => {
  const sheetRows = async (bytes: Uint8Array, name: string) => {
    const ExcelJS = (await import('exceljs')).default;
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes.slice().buffer);
    const rows: unknown[][] = [];
    book.getWorksheet(name)!.eachRow((row) => rows.push((row.values as unknown[]).slice(1)));
    return rows;
  };
  const field = (rows: unknown[][], name: string) => rows.find((r) => r[0] === name)?.[1];

  it('come from the document when the export is not given them', async () => {
    const claim = readyClaim();
    let saved: Uint8Array | null = null;
    await exportDocumentExcelForRetention(claim, async (bytes) => ((saved = bytes), '/backups/b.xlsx'), async () => [], { now: NOW });
    const setup = await sheetRows(saved!, 'Client Setup');
    expect(field(setup, 'Rate at period start (R/litre, user-entered)')).toBe(3.5);
    const vat201 = await sheetRows(saved!, 'VAT201 Part C Summary');
    const summary = buildClaimSummary(claim, { now: NOW });
    expect(vat201.slice(0, 6).map((r) => r[0])).toEqual([
      'Field',
      'Period label',
      'Period status',
      'Period start',
      'Period end',
      'Total diesel purchased in period (L)',
    ]);
    expect(field(vat201, 'Total diesel purchased in period (L)')).toBe(500);
    expect(field(vat201, 'Estimated refund (sum of dated eligible allocations × rates)')).toBe(summary.estimatedRefundAmount);
    expect(field(vat201, 'Period eligibility sign-off current')).toBe('Yes');
    expect(field(vat201, 'Eligibility sign-off reviewer')).toBe('LV');
    expect(field(vat201, 'VAT201 review current')).toBe('No');
    expect(field(vat201, 'VAT201 export blockers')).toContain('The selected period does not have a current VAT201 review.');
    expect(field(vat201, 'Dated rate coverage')).toBe('Complete');
    const at = (name: string) => vat201.findIndex((r) => r[0] === name);
    expect(at('Claim readiness')).toBeLessThan(at('Dated rate coverage'));
    expect(at('Calculation policy')).toBeLessThan(at('Generated at'));
    expect(vat201.at(-1)?.[0]).toBe('Disclaimer');
    const issues = await sheetRows(saved!, 'Audit Issues');
    const register = retentionClaimFigures(claim, NOW).issues!;
    expect(issues.length - 1).toBe(Math.max(register.length, 1));
  });
});

describe('the self-check reads the saved package itself', () => {
  const parts = (bytes: Uint8Array) => unzipSync(bytes);
  const sheetPart = (name: string) => `xl/worksheets/sheet${RETENTION_WORKBOOK_SHEET_NAMES.indexOf(name as never) + 1}.xml`;
  const edited = (bytes: Uint8Array, part: string, edit: (xml: string) => string) => {
    const all = parts(bytes);
    all[part] = encode(edit(new TextDecoder().decode(all[part])));
    return zipSync(all);
  };

  it('refuses a package changed after it was written, each change by what it breaks', async () => {
    const d = doc('Rivers & <Sons>');
    const files = [await file('evidence/week 1 & 2.pdf', ' padded <scan> '.repeat(4_000)), await file('document.json.bak', '{"a":1}', 'application/json')];
    const bytes = await buildDocumentRetentionWorkbookBytes(d, files, {}, NOW);
    const json = documentJsonText(d);
    await expect(proveRetentionWorkbook(bytes, json, files)).resolves.toBeUndefined();
    const data = sheetPart('Full Data Archive');
    const archive = sheetPart('Evidence File Archive');
    const cases: Array<[string, Uint8Array, string]> = [
      ['a document character changed', edited(bytes, data, (x) => x.replace('Rivers', 'Rovers')), 'does not exactly match the company document.'],
      ['the chunk count changed', edited(bytes, data, (x) => x.replace('<c r="B2"><v>1</v>', '<c r="B2"><v>2</v>')), 'has incomplete archive chunks.'],
      ['a Base64 letter changed', edited(bytes, archive, (x) => x.replace(/(<c r="I2" t="inlineStr"><is><t>)(.)/, (_m, head: string, ch: string) => head + (ch === 'A' ? 'B' : 'A'))), 'does not exactly preserve stored file "document.json.bak".'],
      ['a stored file size changed', edited(bytes, archive, (x) => x.replace(/(<c r="F3"><v>)(\d+)/, (_m, head: string, n: string) => head + String(Number(n) + 1))), 'does not exactly preserve stored file "evidence/week 1 & 2.pdf".'],
      ['a stored file row dropped', edited(bytes, archive, (x) => x.replace(/<row r="3">[\s\S]*?<\/row>/, '')), 'does not preserve the exact stored-file path inventory.'],
      ['a sheet renamed', edited(bytes, 'xl/workbook.xml', (x) => x.replace('name="Tanks"', 'name="Tank list"')), 'is missing a required sheet.'],
      ['the data archive part gone', (() => { const all = parts(bytes); delete all[data]; return zipSync(all); })(), 'has no full-data archive.'],
    ];
    for (const [label, changed, message] of cases) {
      await expect(proveRetentionWorkbook(changed, json, files), label).rejects.toThrow(message);
    }
  });

  it('proves the same sheets written by another spreadsheet writer (shared texts, its own layout)', async () => {
    const d = doc('A&B Farms');
    const files = [await file('evidence/w02.pdf', 'Z'.repeat(50_000))];
    const sheets = buildDocumentRetentionWorkbook(d, files, {}, NOW);
    const ExcelJS = (await import('exceljs')).default;
    const book = new ExcelJS.Workbook();
    for (const sheet of sheets) {
      const ws = book.addWorksheet(sheet.name);
      ws.addRow(sheet.headers);
      for (const row of sheet.rows) ws.addRow(row);
    }
    const bytes = new Uint8Array(await book.xlsx.writeBuffer());
    expect(Object.keys(unzipSync(bytes))).toContain('xl/sharedStrings.xml');
    await expect(proveRetentionWorkbook(bytes, documentJsonText(d), files)).resolves.toBeUndefined();
    await expect(proveRetentionWorkbook(bytes, documentJsonText({ ...d, updatedAt: 'x' }), files)).rejects.toThrow(
      'The reopened company retention workbook does not exactly match the company document.',
    );
  });
});
