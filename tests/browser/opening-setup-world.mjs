// A scratch papers root holding the engagement Acme (year end 28 February
// 2025) for the opening-balance page's browser tests, and the program opened
// on its opening-balance page.

import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram } from './harness.mjs';

export const ACME = { clientName: 'Acme', yearEnd: '2025-02-28' };

/**
 * The root, with `paper` stored when given (a record as JSON, a text as it
 * is), `backup` beside it as its `.bak`, and `engagement` as the engagement's
 * own file (Acme's by default).
 */
export function setupPapersRoot(paper = null, { backup = null, engagement = JSON.stringify(ACME) } = {}) {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-opening-')));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), engagement);
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify(ACME));
  const paperFile = join(folder, 'opening-balance.v1.json');
  const text = (value) => (typeof value === 'string' ? value : JSON.stringify(value, null, 2));
  if (paper !== null) writeFileSync(paperFile, text(paper));
  if (backup !== null) writeFileSync(`${paperFile}.bak`, text(backup));
  return { papers, folder, paperFile, cleanup: () => rmSync(papers, { recursive: true, force: true }) };
}

/** The program on the root, its opening-balance page open. */
export async function openOpeningBalance(papers) {
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers } });
  await app.page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await app.page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  return app;
}
