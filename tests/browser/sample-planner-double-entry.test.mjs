// A clean double-entry ledger through the real programs: the set-up
// program's client paper, the ledger tidy exporting a G/L of 236 postings in
// which every posting shares its document reference with its contra line,
// and the planner started for that client adopting it. The lines of one
// entry share their reference by design, so the ledger card says every row is
// ready; a ledger whose reference is used again on another day still has
// those rows flagged for review.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { tidyExportsToClientFolder } from './planner-ledger-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

const yearEnd = '2026-02-28';
const jobs = [
  ['A', 'Date'],
  ['B', 'Account code'],
  ['C', 'Account name'],
  ['D', 'Description'],
  ['E', 'Reference'],
  ['F', 'Debit'],
  ['G', 'Credit'],
];
const entries = 118;

/**
 * A flat G/L of `entries` sales, each an invoice credited to Sales and
 * debited to Debtors on one day under one reference; `reused` gives an
 * invoice number a second sale, on another day.
 */
function writeLedger(path, { reused = false } = {}) {
  const rows = [['Date', 'Account', 'Account name', 'Description', 'Reference', 'Debit', 'Credit']];
  for (let i = 0; i < entries; i++) {
    const date = `${String((i % 28) + 1).padStart(2, '0')}/${String((i % 7) + 3).padStart(2, '0')}/2025`;
    const reference = reused && i === entries - 1 ? 'INV-1001' : `INV-${1001 + i}`;
    const amount = 100 + i * 7.25;
    rows.push([date, '40000', 'Sales', `Invoice ${i + 1}`, reference, null, amount]);
    rows.push([date, '11000', 'Debtors', `Invoice ${i + 1}`, reference, amount, null]);
  }
  return writeWorkbook(path, [{ name: 'GL', rows }]);
}

/** A client folder with the set-up program's paper, its ledger exported there by the ledger tidy. */
async function clientWithLedger(iso, client, options) {
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client.replace(/ /g, '-')}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, 'engagement.json'),
    JSON.stringify({ clientName: client, yearEnd, materiality: { overall: '100000', performance: '75000' }, preparer: { fullName: 'Ana Botha' } }),
  );
  const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
  await tidyExportsToClientFolder(iso, env, writeLedger(join(iso.root, `${client}.xlsx`), options), { yearEnd: '28/02/2026', jobs });
  return { folder, env };
}

/** The planner opened for the client, its ledger adopted: the ledger card's row sentence. */
async function ledgerCardOf(iso, env) {
  const app = await startProgram({ program: 'ledvik_sample_planner', isolation: iso, env, dialogAnswers: [] });
  try {
    const { page } = app;
    page.setDefaultTimeout(20000);
    await page.getByRole('status').filter({ hasText: `Ledger Tidy interchange automatically imported: ${entries * 2} postings across 2 accounts.` }).waitFor();
    const card = page.getByLabel('Imported ledger');
    await card.getByText(/^cleaned-gl\.interchange\.json — 236 rows · 2 accounts/).waitFor();
    return await card.getByText(/transaction rows? ready\.|can be sampled/).innerText();
  } finally {
    await app.stop();
  }
}

describe('a double-entry ledger adopted from the ledger tidy', () => {
  const iso = isolatedEnvironment();
  after(() => iso.cleanup());

  it('says every row of a clean ledger is ready: the lines of one entry share their reference', async () => {
    const { env } = await clientWithLedger(iso, 'Clean Trading');
    assert.equal(await ledgerCardOf(iso, env), '236 transaction rows ready.');
  });

  it('still flags the rows of a reference used again on another day', async () => {
    const { env } = await clientWithLedger(iso, 'Reused Trading', { reused: true });
    assert.equal(await ledgerCardOf(iso, env), '236 rows can be sampled (232 clean; 4 flagged for review — they still go into the sample).');
  });
});
