// The retention workbook for 60 MiB of stored files against the work it
// cannot avoid, in one run: building it (the sheets, the streamed package
// and the self-check that reopens it) against Base64 of the
// same bytes alone. One run each.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/services/retention/retention.bench.ts`.
import { bench, describe } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import { base64OfBytes, buildDocumentRetentionWorkbookBytes, UNLINKED_EVIDENCE_ID, type RetentionFile } from './retentionWorkbook';

const NOW = new Date('2027-01-02T08:00:00.000Z');
const FILES = 30;
const PER_FILE = (60 * 1024 * 1024) / FILES;

function storedFiles(): RetentionFile[] {
  let seed = 7;
  return Array.from({ length: FILES }, (_, f) => {
    const bytes = new Uint8Array(PER_FILE);
    for (let i = 0; i < bytes.length; i += 1) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      bytes[i] = seed >>> 24;
    }
    return {
      storedPath: `evidence/sheet-${f}.pdf`,
      evidenceId: UNLINKED_EVIDENCE_ID,
      originalFilename: `sheet-${f}.pdf`,
      mimeType: 'application/pdf',
      // The self-check compares the digest text only with itself, so any 64 digits serve.
      sha256: f.toString(16).padStart(64, '0'),
      bytes,
    };
  });
}

const files = storedFiles();
const document = newClaimDocument(NOW);
const once = { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 };

describe('retention workbook, 60 MiB of files', () => {
  bench(
    'Base64 of the bytes alone',
    () => {
      for (const file of files) base64OfBytes(file.bytes);
    },
    once,
  );
  bench(
    'build and self-check the workbook',
    async () => {
      await buildDocumentRetentionWorkbookBytes(document, files, {}, NOW);
    },
    once,
  );
});
