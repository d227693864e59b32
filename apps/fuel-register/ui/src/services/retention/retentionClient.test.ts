import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoopbackWorker } from '@ledvik/ui-shared/background/loopback';
import type { DieselDocument } from '../../document/claimDocument';
import { retentionClaimFigures } from './retentionClaim';
import { RetentionWorkbookClient } from './retentionClient';
import { answerRetentionRequest, retentionProgressText, type RetentionProgress, type RetentionReply, type RetentionRequest } from './retentionJob';
import {
  buildDocumentRetentionWorkbook,
  exportDocumentExcelForRetention,
  proveRetentionWorkbook,
  writeRetentionSheets,
  documentJsonText,
  sha256Hex,
  UNLINKED_EVIDENCE_ID,
  type RetentionFile,
} from './retentionWorkbook';
import { yearCompany } from './yearCompany.test-support';

const NOW = new Date('2027-01-02T06:30:00.000Z');

/** A worker in this thread with the worker's own answers. */
const loopback = (stopOn: RetentionRequest['kind'] | null = null) =>
  new LoopbackWorker<RetentionRequest, RetentionReply, RetentionProgress>(answerRetentionRequest, stopOn);

/** Two tanks over three weeks of six issues each: every sheet of the backup has rows. */
const company = (): DieselDocument => yearCompany({ tanks: 2, weeks: 3, issuesPerSheet: 6, machines: 5 });

async function storedFile(storedPath: string, bytes: Uint8Array): Promise<RetentionFile> {
  return { storedPath, evidenceId: UNLINKED_EVIDENCE_ID, originalFilename: storedPath.split('/').pop()!, mimeType: 'application/pdf', sha256: await sha256Hex(bytes), bytes };
}

const files = async () => [
  await storedFile('evidence/week-01.pdf', new TextEncoder().encode('%PDF-1.4\n% returned weekly sheet\n%%EOF\n')),
  await storedFile('evidence/scan.pdf', Uint8Array.from({ length: 40_000 }, (_, i) => (i * 131) % 256)),
];

/** The workbook as the page builds it without the worker: the same sheets written, then checked. */
async function asThePageBuiltIt(document: DieselDocument, retained: readonly RetentionFile[]): Promise<Uint8Array> {
  const sheets = buildDocumentRetentionWorkbook(document, retained, retentionClaimFigures(document, NOW), NOW);
  const bytes = writeRetentionSheets(sheets);
  await proveRetentionWorkbook(bytes, documentJsonText(document), retained);
  return bytes;
}

describe('the company backup built in the worker', () => {
  beforeEach(() => {
    // The writer dates the package's properties and its entries by the clock.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  it('gives the bytes the page built, byte for byte, with and without stored files, and hands them over', async () => {
    for (const retained of [[], await files()]) {
      const expected = await asThePageBuiltIt(company(), retained);
      const worker = loopback();
      const bytes = await new RetentionWorkbookClient(() => worker).build(company(), retained, NOW);
      expect(bytes.length).toBe(expected.length);
      expect(Buffer.from(bytes).equals(Buffer.from(expected))).toBe(true);
      expect(worker.received.map((r) => r.kind)).toEqual(['retention']);
      expect(worker.transferred).toHaveLength(1);
      expect(worker.transferred[0]).toHaveLength(1);
      expect(worker.transferred[0][0]).toBeInstanceOf(ArrayBuffer);
    }
  });

  it('tells each stage as it begins, in order, in words', async () => {
    const seen: RetentionProgress[] = [];
    await new RetentionWorkbookClient(() => loopback()).build(company(), [], NOW, (p) => seen.push(p));
    expect(seen.map(retentionProgressText)).toEqual([
      'Working out the claim figures…',
      'Laying out the backup sheets…',
      'Writing the Excel workbook…',
      'Reopening the workbook to check it…',
    ]);
  });

  it('builds the same bytes on the page when no worker is offered, its creation throws or the worker stops', async () => {
    const expected = await asThePageBuiltIt(company(), []);
    const stopping = loopback('retention');
    const cases: Array<[string, () => ReturnType<typeof loopback> | null]> = [
      ['no worker', () => null],
      ['creation throws', () => {
        throw new Error('no workers here');
      }],
      ['the worker stops', () => stopping],
    ];
    for (const [label, factory] of cases) {
      const seen: RetentionProgress[] = [];
      const bytes = await new RetentionWorkbookClient(factory).build(company(), [], NOW, (p) => seen.push(p));
      expect(Buffer.from(bytes).equals(Buffer.from(expected)), label).toBe(true);
      expect(seen.map((p) => p.step), label).toEqual(['figures', 'sheets', 'workbook', 'checking']);
    }
    expect(stopping.terminated).toBe(true);
  });

  it("fails with the worker's own words when the build is refused there, and nothing is saved", async () => {
    const repeated = await files();
    const twice = [repeated[0], { ...repeated[1], storedPath: repeated[0].storedPath }];
    const save = vi.fn(async () => '/saved.xlsx');
    const client = new RetentionWorkbookClient(() => loopback());
    await expect(
      exportDocumentExcelForRetention(company(), save, async () => twice, { now: NOW, build: (d, f, now) => client.build(d, f, now) }),
    ).rejects.toThrow('The complete company retention input repeats a stored file path.');
    expect(save).not.toHaveBeenCalled();
  });

  it('saves what the worker built under the backup name with its length and SHA-256', async () => {
    const expected = await asThePageBuiltIt(company(), []);
    const saved: Array<[Uint8Array, string]> = [];
    const client = new RetentionWorkbookClient(() => loopback());
    const result = await exportDocumentExcelForRetention(
      company(),
      async (bytes, filename) => {
        saved.push([bytes, filename]);
        return '/backups/karoo.xlsx';
      },
      async () => [],
      { now: NOW, build: (d, f, now) => client.build(d, f, now) },
    );
    expect(saved).toHaveLength(1);
    expect(Buffer.from(saved[0][0]).equals(Buffer.from(expected))).toBe(true);
    expect(result).toEqual({
      filename: 'Diesel-Company-Retention-Karoo-Farms-2027-01-02.xlsx',
      byteLength: expected.length,
      sha256: await sha256Hex(expected),
      savedPath: '/backups/karoo.xlsx',
    });
  });
});
