// The final workbook of the reviewed July claim as the native tests read it
// back with the import reader: the file kept beside those tests is exactly
// what the page builds now. After a deliberate change to the workbook, write
// it again with LEDVIK_UPDATE_WORKBOOK_FIXTURE=1.

import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { NOW } from '../capture/testDocument';
import { buildExportContext } from '../scope/exportScope';
import { buildDocumentWorkbookBytes } from './documentWorkbook';
import { reviewedClaim } from './testWorkbookClaim';

const FILE = new URL('../../../src/exports/testdata/accountant-evidence-workbook.xlsx', import.meta.url);

describe('the workbook the native reader reads back', () => {
  it('is the final workbook of the reviewed claim', async () => {
    const bytes = await buildDocumentWorkbookBytes(buildExportContext(reviewedClaim(), NOW), { mode: 'final', generatedAt: '2026-07-21T09:30:40.000Z' });
    if (process.env.LEDVIK_UPDATE_WORKBOOK_FIXTURE === '1' || !existsSync(FILE)) writeFileSync(FILE, bytes);
    expect(Buffer.from(readFileSync(FILE)).equals(Buffer.from(bytes))).toBe(true);
  });
});
