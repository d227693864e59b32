import { describe, expect, it } from 'vitest';
import {
  isManagedEvidenceResult,
  isReturnedSheetEvidenceKind,
  mimeTypeForPath,
  normaliseExpectedSha256,
  readReturnedSheetPdf,
  readReturnedSheetPhoto,
  storeReturnedSheetPdf,
  storeReturnedSheetPhoto,
  toBinaryResponse,
} from './files';

const digest = 'AB'.repeat(32);
const stored = { originalFilename: 's.pdf', managedPath: '/d/e/returned-weekly-sheet-x.pdf', sha256: digest, sizeBytes: 5, alreadyExisted: false };

function recorder(reply: unknown) {
  const calls: [string, Record<string, unknown>][] = [];
  return { calls, call: async (name: string, args: Record<string, unknown>) => (calls.push([name, args]), reply) };
}

describe('returned-sheet file commands', () => {
  it('reads bytes through the read commands with the trimmed path', async () => {
    const r = recorder([37, 80, 68, 70, 45]);
    expect(await readReturnedSheetPdf('  /scans/a.pdf ', r.call)).toEqual(new Uint8Array([37, 80, 68, 70, 45]));
    await readReturnedSheetPhoto('/scans/a.jpg', r.call);
    expect(r.calls).toEqual([
      ['read_returned_weekly_sheet_pdf', { sourcePath: '/scans/a.pdf' }],
      ['read_returned_weekly_sheet_image', { sourcePath: '/scans/a.jpg' }],
    ]);
    await expect(readReturnedSheetPdf(' ', r.call)).rejects.toThrow('PDF source path is required.');
    await expect(readReturnedSheetPhoto('', r.call)).rejects.toThrow('photo source path is required.');
  });

  it('takes byte lists, views and buffers, and nothing else', () => {
    expect(toBinaryResponse(new Uint16Array([1]))).toEqual(new Uint8Array([1, 0]));
    expect(toBinaryResponse(new Uint8Array([9, 8]).buffer)).toEqual(new Uint8Array([9, 8]));
    for (const bad of [[256], [1.5], ['1'], 'AAE=', null, {}]) {
      expect(() => toBinaryResponse(bad)).toThrow('The native PDF reader returned an invalid binary response.');
    }
  });

  it('stores with a normalised digest and checks the reply', async () => {
    const r = recorder(stored);
    const result = await storeReturnedSheetPdf({ entityId: ' ent-1 ', sourcePath: '/s.pdf', expectedSha256: ` ${digest} ` }, r.call);
    expect(result.sha256).toBe(digest.toLowerCase());
    expect(r.calls).toEqual([['store_returned_weekly_sheet_pdf', { entityId: 'ent-1', sourcePath: '/s.pdf', expectedSha256: digest.toLowerCase() }]]);
    await storeReturnedSheetPhoto({ entityId: 'ent-1', sourcePath: '/s.jpg', expectedSha256: digest }, r.call);
    expect(r.calls[1][0]).toBe('store_returned_weekly_sheet_image');
    await expect(storeReturnedSheetPdf({ entityId: '', sourcePath: '/s.pdf', expectedSha256: digest }, r.call)).rejects.toThrow('Company id is required.');
    await expect(storeReturnedSheetPdf({ entityId: 'e', sourcePath: '/s.pdf', expectedSha256: digest.slice(1) }, r.call)).rejects.toThrow(
      'Expected PDF SHA-256 must be 64 hexadecimal characters.',
    );
    await expect(storeReturnedSheetPdf({ entityId: 'e', sourcePath: '/s.pdf', expectedSha256: digest }, recorder({ ...stored, sizeBytes: 0 }).call)).rejects.toThrow(
      'The native managed-evidence response was invalid.',
    );
    expect(() => normaliseExpectedSha256('g'.repeat(64))).toThrow();
    expect(isManagedEvidenceResult({ ...stored, alreadyExisted: 'no' })).toBe(false);
    expect(isManagedEvidenceResult({ ...stored, managedPath: '' })).toBe(false);
  });

  it('names MIME types and the returned-sheet evidence kinds', () => {
    expect(['a.PNG', 'b.jpeg', 'c.JPG', 'd.webp', 'e.gif', 'f.Pdf', 'g.heic'].map(mimeTypeForPath)).toEqual([
      'image/png',
      'image/jpeg',
      'image/jpeg',
      'image/webp',
      'image/gif',
      'application/pdf',
      'application/octet-stream',
    ]);
    expect(['weekly_sheet_pdf', 'weekly_sheet_photo', 'fuel_invoice'].map(isReturnedSheetEvidenceKind)).toEqual([true, true, false]);
  });
});
