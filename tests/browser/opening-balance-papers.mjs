// Scratch papers roots for the opening-balance page's journeys and
// benchmarks: the engagement Acme (year end 28 February 2025) picked as the
// current client, with a setup paper written where the page opens it, and
// the two accepted fixture sources the comparison journeys start from.

import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** The audited and client sources of the comparison journeys (built by the import screens' own builders). */
export const compareSources = JSON.parse(readFileSync(join(here, 'fixtures', 'opening-balance-compare-sources.json'), 'utf8'));

/** A setup paper of the engagement with the given parts. */
export const paperWith = (parts) => ({
  clientName: 'Acme',
  comparativeBasis: '',
  engagementType: '',
  priorAuditStatus: 'audited',
  priorClosingDate: '2024-02-29',
  provider: 'caseware',
  revision: 1,
  schemaVersion: 3,
  yearEnd: '2025-02-28',
  yearEndConfirmed: true,
  ...parts,
});

/** A papers root holding the engagement and its setup paper (none when `paper` is null). */
export function engagementRoot(paper, prefix = 'ledvik-opening-') {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), prefix)));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' }));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' }));
  const paperFile = join(folder, 'opening-balance.v1.json');
  if (paper !== null) writeFileSync(paperFile, JSON.stringify(paper));
  return { papers, paperFile, cleanup: () => rmSync(papers, { recursive: true, force: true }) };
}
