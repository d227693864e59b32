// The files other tests read: the final workbook of the reviewed July claim
// as the native tests read it back with the import reader, exactly what the
// page builds now, and the reviewed claim the Chromium journey exports.
// After a deliberate change, write them again with
// LEDVIK_UPDATE_WORKBOOK_FIXTURE=1.

import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { NOW } from '../../rules/capture/testDocument';
import { buildExportContext } from '../../rules/scope/exportScope';
import { buildDocumentWorkbookBytes } from './documentWorkbook';
import { exportBlockers } from '../../rules/vat201/vat201Review';
import { reviewedClaim } from './testWorkbookClaim';

const FILE = new URL('../../../../src/exports/testdata/accountant-evidence-workbook.xlsx', import.meta.url);
const JOURNEY = new URL('../../../../../../tests/browser/fixtures/fuel-register-workbook-document.json', import.meta.url);
const update = process.env.LEDVIK_UPDATE_WORKBOOK_FIXTURE === '1';

describe('the workbook the native reader reads back', () => {
  it('is the final workbook of the reviewed claim', async () => {
    const bytes = await buildDocumentWorkbookBytes(buildExportContext(reviewedClaim(), NOW), { mode: 'final', generatedAt: '2026-07-21T09:30:40.000Z' });
    if (update || !existsSync(FILE)) writeFileSync(FILE, bytes);
    expect(Buffer.from(readFileSync(FILE)).equals(Buffer.from(bytes))).toBe(true);
  });

  it('has the reviewed claim of the Chromium journey, its final gate open', () => {
    const doc = reviewedClaim();
    if (update || !existsSync(JOURNEY)) writeFileSync(JOURNEY, JSON.stringify(doc, null, 2));
    expect(JSON.parse(readFileSync(JOURNEY, 'utf8'))).toEqual(JSON.parse(JSON.stringify(doc)));
    expect(exportBlockers(buildExportContext(doc, NOW))).toEqual([]);
  });
});
