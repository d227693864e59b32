// A company file the fuel register cannot read, through the real program in
// Chromium: a claim document cut short with no backup, one of 1 GB, and a
// workspace file of 1 GB, claim documents that read as JSON but hold
// another shape (its tanks an object, `null`, `[]`, its tanks renamed, its
// company details a list, another program's file, a wrong type deep inside),
// and a cut document beside a backup of the wrong shape. Each start says which file could not be read,
// names it, keeps it byte for byte and offers no first use over the company
// that exists; nothing is written in the data folder.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { closeSync, openSync, readSync, readdirSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { dataFolder, documentPath, programForSuite, seedCompany, setUpCompany, workspacePath } from './fuel-register-fixtures.mjs';

const GB = 1024 ** 3;

function sha256(path) {
  const hash = createHash('sha256');
  const chunk = Buffer.alloc(8 << 20);
  const fd = openSync(path, 'r');
  try {
    for (let n; (n = readSync(fd, chunk, 0, chunk.length, null)) > 0; ) hash.update(chunk.subarray(0, n));
  } finally {
    closeSync(fd);
  }
  return hash.digest('hex');
}

/** Every file under the data folder with its size, to see that nothing was added or changed. */
function listing(folder) {
  const out = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      // The locks the program's loads and saves take hold nothing.
      else if (!(entry.name.startsWith('.') && entry.name.endsWith('.lock'))) out.push(`${path.slice(folder.length)} ${statSync(path).size}`);
    }
  };
  walk(folder);
  return out.sort();
}

/** The set-up company's document as text, changed by `change`. */
const wrongShape = (change) => (iso) => {
  const path = documentPath(iso, 'ent-farm');
  writeFileSync(path, change(setUpCompany('Karoo Farms')));
  return path;
};
const notAClaimDocument = /^Reason: Fuel Register could not open the saved file and no valid backup is available\. The file '.+document\.json' is not a company's claim document: /;

const cases = [
  {
    name: 'a claim document cut by 40 bytes, with no backup',
    damage: (iso) => {
      const path = documentPath(iso, 'ent-farm');
      const text = JSON.stringify(setUpCompany('Karoo Farms'));
      writeFileSync(path, text.slice(0, text.length - 40));
      return path;
    },
    heading: 'The file of Karoo Farms could not be read.',
    reason: /^Reason: Fuel Register could not open the saved file and no valid backup is available\. Fuel Register state JSON is invalid in '.+document\.json'/,
  },
  {
    name: 'a claim document of 1 GB',
    damage: (iso) => {
      const path = documentPath(iso, 'ent-farm');
      truncateSync(path, GB);
      return path;
    },
    heading: 'The file of Karoo Farms could not be read.',
    reason: /^Reason: Fuel Register could not open the saved file and no valid backup is available\. Failed to read Fuel Register state '.+document\.json': larger than \d+ bytes/,
  },
  {
    name: 'a workspace file of 1 GB',
    damage: (iso) => {
      const path = workspacePath(iso);
      truncateSync(path, GB);
      return path;
    },
    heading: "The Fuel Register's list of companies could not be read.",
    reason: /^Reason: .*Failed to read Fuel Register state '.+workspace\.json': larger than \d+ bytes/,
  },
  ...[
    ['its tanks an object', (doc) => JSON.stringify({ ...doc, tanks: doc.tanks[0] })],
    ['null', () => 'null'],
    ['an empty list', () => '[]'],
    ['its tanks renamed', ({ tanks, ...doc }) => JSON.stringify({ ...doc, tanksOld: tanks })],
    ['its company details a list', (doc) => JSON.stringify({ ...doc, business: [doc.business] })],
    ['another program\'s file', () => JSON.stringify({ revision: 3, loans: [{ id: 'L1', lender: 'Land Bank' }] })],
  ].map(([what, change]) => ({
    name: `a claim document that is ${what}`,
    damage: wrongShape(change),
    heading: 'The file of Karoo Farms could not be read.',
    reason: notAClaimDocument,
  })),
  // Deep inside: each member named in the user's words.
  ...[
    ['a tank capacity as an object', (doc) => JSON.stringify({ ...doc, tanks: [{ ...doc.tanks[0], capacityLitres: { litres: 5000 } }, ...doc.tanks.slice(1)] }), /its tank 1 \("[^"]+"\) holds its capacity in litres \(capacityLitres\) as a group of values where a number belongs\.$/],
    ['a purchase date as a number', (doc) => JSON.stringify({ ...doc, purchases: [{ id: 'p1', supplier: 'Fuel Co', date: 20260301 }] }), /its purchase 1 \("p1"\) holds its date \(date\) as a number where a text belongs\.$/],
    ['its company name as a list', (doc) => JSON.stringify({ ...doc, business: { ...doc.business, name: ['Karoo Farms'] } }), /its company details holds its name \(name\) as a list where a text belongs\.$/],
  ].map(([what, change, detail]) => ({
    name: `a claim document with ${what}`,
    damage: wrongShape(change),
    heading: 'The file of Karoo Farms could not be read.',
    reason: new RegExp(`${notAClaimDocument.source}${detail.source}`),
  })),
  {
    name: 'a claim document cut short beside a backup of the wrong shape',
    damage: (iso) => {
      const path = documentPath(iso, 'ent-farm');
      const text = JSON.stringify(setUpCompany('Karoo Farms'));
      writeFileSync(path, text.slice(0, text.length - 40));
      writeFileSync(`${path}.bak`, JSON.stringify({ ...setUpCompany('Karoo Farms'), tanks: { main: 1 } }));
      return path;
    },
    heading: 'The file of Karoo Farms could not be read.',
    reason: /^Reason: Fuel Register could not open the saved file or its backup\. Active error: Fuel Register state JSON is invalid in '.+document\.json'.* Backup error: The file '.+document\.json\.bak' is not a company's claim document: its tanks are not in the form the register keeps them\.$/,
  },
];

for (const c of cases) {
  describe(`the fuel register opening ${c.name}`, () => {
    let file;
    let digest;
    let before;
    const held = programForSuite({
      seedWith: (iso) => {
        seedCompany(iso, setUpCompany('Karoo Farms'));
        file = c.damage(iso);
        digest = sha256(file);
        before = listing(dataFolder(iso));
      },
    });

    it('names the file, keeps it byte for byte and offers no first use', async () => {
      const { page, iso } = held;
      const notice = page.getByRole('alert').filter({ has: page.getByRole('heading', { name: c.heading }) });
      await notice.waitFor();
      assert.equal(await notice.locator('.fuel-unreadable-file').textContent(), file);
      await notice.getByText('The file was kept exactly as it is: nothing was saved over it, and no new company was started in its place.').waitFor();
      assert.match(await notice.locator('.fuel-unreadable-reason').textContent(), c.reason);
      // No set-up screen, no pages: nothing to type over the company with.
      for (const heading of ['Hello. We would love to know more about you.', 'Dashboard']) assert.equal(await page.getByRole('heading', { name: heading }).count(), 0, heading);
      // No first use's "Next" to save over the company with.
      assert.equal(await page.getByRole('button', { name: 'Next' }).count(), 0);
      assert.equal(await page.getByRole('navigation', { name: 'Fuel register pages' }).count(), 0);

      // Trying again reads the file again and says the same; nothing is written.
      await notice.getByRole('button', { name: 'Try again' }).click();
      await page.getByRole('heading', { name: c.heading }).waitFor();
      await page.waitForTimeout(500);
      assert.deepEqual(listing(dataFolder(iso)), before);
      assert.equal(sha256(file), digest);
    });
  });
}
