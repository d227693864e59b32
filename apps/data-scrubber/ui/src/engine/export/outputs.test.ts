import JSZip from 'jszip';
import { describe, expect, it } from 'vitest';
import { build_replacer } from '../scan';
import { fakeProgram } from '../fakeProgram.test-support';
import { csv_files } from './csv';
import { output_file_name, resolve_output_path, safe_file_name } from './names';
import type { Canary, SheetText } from './records';
import { export_replacer } from './replacer';
import { new_vault, add_manual_value } from '../project';
import { combine_verifications, verification_failure, verify_text_output, verify_xlsx_output } from './verify';

const sheet = (name: string, rows: string[][] = [['x']]): SheetText => ({ name, hidden: false, rows, truncated: false, usedRows: rows.length, usedColumns: 1 });

describe('names', () => {
  it.each([
    ['a<b>c:d"e/f\\g|h?i*j', 'a b c d e f g h i j'],
    ['  tab\there\u0001  ', 'tab here'],
    ['***', 'untitled'],
    ['x'.repeat(130), 'x'.repeat(120)],
    [`${'y'.repeat(119)} z`, 'y'.repeat(119)],
  ])('safe_file_name(%j) is %j', (text, expected) => {
    expect(safe_file_name(text)).toBe(expected);
  });

  it('versions a taken name before its last extension, appends without one, and fails after 999', async () => {
    const program = fakeProgram();
    const { client } = program;
    program.files.set('/o/sanitized-output/a.sanitized.xlsx', new Uint8Array());
    program.files.set('/o/sanitized-output/.hidden', 'x');
    program.files.set('/o/sanitized-output/plain', 'x');
    expect(await resolve_output_path(client, '/o/sanitized-output/free.csv', 'cancel')).toBe('/o/sanitized-output/free.csv');
    expect(await resolve_output_path(client, '/o/sanitized-output/a.sanitized.xlsx', 'version')).toBe('/o/sanitized-output/a.sanitized (2).xlsx');
    expect(await resolve_output_path(client, '/o/sanitized-output/.hidden', 'version')).toBe('/o/sanitized-output/.hidden (2)');
    expect(await resolve_output_path(client, '/o/sanitized-output/plain', 'version')).toBe('/o/sanitized-output/plain (2)');
    expect(await resolve_output_path(client, '/o/sanitized-output/plain', 'replace')).toBe('/o/sanitized-output/plain');
    for (let n = 2; n <= 999; n += 1) program.files.set(`/o/sanitized-output/plain (${n})`, 'x');
    await expect(resolve_output_path(client, '/o/sanitized-output/plain', 'version')).rejects.toThrow(
      'Could not allocate a versioned output name for /o/sanitized-output/plain.',
    );
  });

  it('keeps the rest of a name around a placeholder and drops only the last extension', () => {
    const vault = new_vault('p', 'P', '1');
    add_manual_value(vault, 'Acme Trading', 'Company');
    const replacer = export_replacer(vault);
    expect(output_file_name('Acme Trading: TB.v2.xlsx', replacer, 0)).toEqual({ fileName: 'Company-0001 TB.v2.sanitized.xlsx' });
    const neutral = output_file_name('ACME TRADINGCO.xlsx', replacer, 10);
    expect(neutral.fileName).toBe('workbook-11.sanitized.xlsx');
    expect(neutral.warning).toMatchObject({ code: 'filename-sensitive', file: 'ACME TRADINGCO.xlsx' });
  });

  it('numbers CSV names met before, ignoring case, and skips sheets without rows', () => {
    const files = csv_files([sheet('Data'), sheet('DATA'), sheet('data'), sheet('Blank', [])], 'TB', build_replacer([]));
    expect(files.map((f) => f.fileName)).toEqual(['TB - Data.csv', 'TB - DATA (2).csv', 'TB - data (3).csv']);
  });
});

const canaries: Canary[] = [
  { value: 'Straße Holdings', entityType: 'Client' },
  { value: 'Smit & Seuns', entityType: 'Supplier' },
  { value: 'jan@acme.co.za', entityType: 'Email' },
];

describe('verification', () => {
  it.each([
    ['a clean text', 'Client-0001 paid Supplier-0001', []],
    ['capitals with full folding', 'STRASSE HOLDINGS', [0]],
    ['inside a longer word', 'xxstraßeholdings', []],
    ['words run together inside a word', 'Mystraße   Holdingsgroup', [0]],
    ['soft hyphens inside and between words', 'Stra\u00ADße\u00ADHol\u00ADdings', [0]],
    ['a line break between words', 'Smit\n&\tSeuns', [1]],
    ['an address in another case', 'mail JAN@ACME.CO.ZA now', [2]],
    ['the escaped form in a plain text', 'Smit &amp; Seuns', []],
  ])('%s', (_name, text, found) => {
    const result = verify_text_output(text, 'x.csv', canaries, 'csv');
    expect(result.findings.map((f) => f.canaryIndex)).toEqual(found);
    expect(result.verified).toBe(found.length === 0);
    expect([result.outputsChecked, result.canariesChecked]).toEqual([1, 3]);
  });

  it('finds a canary written XML-escaped in a workbook part, naming the part', async () => {
    const zip = new JSZip();
    zip.file('xl/sharedStrings.xml', '<sst><si><t>Paid SMIT &amp; SEUNS</t></si></sst>');
    zip.file('xl/media/image1.png', 'Straße Holdings');
    zip.file('docProps/custom.JSON', '{"a":"jan@acme.co.za"}');
    const bytes = await zip.generateAsync({ type: 'uint8array' });
    const result = await verify_xlsx_output(bytes, 'TB.sanitized.xlsx', canaries);
    expect(result.findings).toEqual([
      { format: 'xlsx', file: 'TB.sanitized.xlsx', location: 'xl/sharedStrings.xml', canaryIndex: 1 },
      { format: 'xlsx', file: 'TB.sanitized.xlsx', location: 'docProps/custom.JSON', canaryIndex: 2 },
    ]);
    expect(verification_failure(result.findings, canaries)).toBe(
      'Verification failed: 2 residual values (Email×1, Supplier×1). Mark false-positive, widen mapping, or re-scan — then export again.',
    );
  });

  it('says which workbook could not be opened', async () => {
    await expect(verify_xlsx_output(new Uint8Array([1, 2, 3]), 'TB.sanitized.xlsx', canaries)).rejects.toThrow(
      'TB.sanitized.xlsx: independent verification could not open the generated XLSX.',
    );
  });

  it('combines counts: outputs added up, canaries the most any output checked', () => {
    const a = verify_text_output('STRASSE HOLDINGS', 'a', canaries);
    const b = verify_text_output('clean', 'b', canaries.slice(0, 1));
    expect(combine_verifications([a, b])).toMatchObject({ verified: false, outputsChecked: 2, canariesChecked: 3 });
    expect(combine_verifications([])).toEqual({ verified: true, outputsChecked: 0, canariesChecked: 0, findings: [] });
  });

  it('orders the failure counts by count, then type name', () => {
    const findings = [2, 0, 2, 1].map((canaryIndex) => ({ format: 'csv' as const, file: 'f', location: 'generated text', canaryIndex }));
    expect(verification_failure(findings, canaries)).toContain('(Email×2, Client×1, Supplier×1)');
  });
});
