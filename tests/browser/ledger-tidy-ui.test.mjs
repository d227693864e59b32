// The ledger-tidy page in real Chromium, with a scripted command bridge that
// answers from small fixtures: every stage of the wizard, the page without a
// bridge, a changed source during review, the client switch and the crash
// screen. Screenshots of each stage go to test-results/ledger-tidy-ui/.

import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { buildUi, installScriptedBridge, launchChromium, serveFolder } from './harness.mjs';

const shots = resolve(import.meta.dirname, '..', '..', 'test-results', 'ledger-tidy-ui');
const sizes = [
  { name: 'wide', width: 1280, height: 860 },
  { name: 'minimum', width: 880, height: 640 },
];

// ---- Fixtures: a flat ledger of five rows, one of them needing review.

const cell = (text) => ({ text, excelSerial: null });
const sheetRows = [
  ['Date', 'Account', 'Name', 'Description', 'Debit', 'Credit'],
  ['07/08/2025', '4000', 'Sales', 'Invoice 1', '', '1234.5'],
  ['07/08/2025', '1200', 'Bank', 'Invoice 1', '1234.5', ''],
  ['', '', '', 'Page 2', '', ''],
  ['08/09/2025', '6100', 'Fuel', 'Diesel', '100.01', ''],
  ['08/09/2025', '1200', 'Bank', 'Diesel', '', '100.00'],
].map((texts, i) => ({ number: i + 1, cells: texts.map(cell) }));

const proposal = {
  sheetName: 'GL',
  headerRow: 1,
  kind: 'flat',
  columns: [
    { column: 0, role: 'date' },
    { column: 1, role: 'accountCode' },
    { column: 2, role: 'accountName' },
    { column: 3, role: 'description' },
    { column: 4, role: 'debit' },
    { column: 5, role: 'credit' },
  ],
  dateOrder: 'source',
  wraps: false,
  yearEnd: '',
  clientName: '',
};

const opened = {
  path: '/data/acme/gl.xlsx',
  fileName: 'gl.xlsx',
  sheetNames: ['GL', 'Notes'],
  sheetCandidates: [
    { name: 'GL', visibility: 'visible', hasContent: true, firstRow: 1, lastRow: 6, columnCount: 6, proposal },
    { name: 'Notes', visibility: 'veryHidden', hasContent: false, firstRow: 0, lastRow: 0, columnCount: 0, proposal: { ...proposal, sheetName: 'Notes', columns: [] } },
  ],
  sourceFingerprint: '1f2e3d',
  sourceDigest: 'ab'.repeat(32),
  preview: { name: 'GL', columnCount: 6, rows: sheetRows },
  mapping: proposal,
};

const identity = (n) => ({ workbookFingerprint: '1f2e3d', sheetName: 'GL', originalRowNumber: n, continuationRows: [], normalizedRowId: `GL:${n}` });
const posting = (n) => {
  const [date, accountCode, accountName, description, debit, credit] = sheetRows[n - 1].cells.map((c) => c.text);
  return { identity: identity(n), fate: 'keep', blockReason: null, accountCode, accountName, accountCodeSynthesised: false, date, reference: null, description, debit, credit };
};
const pageRow = {
  identity: identity(4),
  fate: 'blocked',
  blockReason: 'The row has a description but no date, account or amount.',
  accountCode: '',
  accountName: '',
  accountCodeSynthesised: false,
  date: null,
  reference: null,
  description: 'Page 2',
  debit: '',
  credit: '',
};

function summary(kept, blocked, discarded) {
  return {
    interchangeVersion: '5',
    accounts: 4,
    transactions: kept,
    periodFrom: '2025-08-07',
    periodTo: '2025-09-08',
    debitTotal: '1334.51',
    creditTotal: '1334.50',
    balanced: false,
    zeroAmountTransactions: 0,
    accountsReconciled: 0,
    accountsDiverged: 0,
    accountsWithoutRunningBalance: 4,
    reconciliationComplete: false,
    discarded,
    discardedTotal: Object.values(discarded).reduce((a, b) => a + b, 0),
    blocked,
    synthesisedAccountCodes: 0,
  };
}

/** The reading of the fixture under a mapping and row decisions. */
function reading(mapping, overrides) {
  const stillNeeded = [];
  if (mapping.dateOrder === 'source') stillNeeded.push('Choose date order: 07/08/2025 reads both ways');
  if (!mapping.yearEnd) stillNeeded.push('Year end');
  const fate = overrides.find((o) => o.originalRowNumber === 4)?.fate ?? 'blocked';
  const blocked = fate === 'blocked' ? [pageRow] : [];
  const discarded = fate.startsWith('discard') ? { PAGE_HEADER: 1 } : {};
  return {
    summary: summary(4, blocked.length, discarded),
    stillNeeded,
    sampleKeeps: [2, 3, 5, 6].map(posting),
    keepsForReview: [2, 3, 5, 6].map(posting),
    blocked,
    rows: [],
    splitCodes: [{ accountCode: '1200', names: [{ name: 'Bank', postings: 1 }, { name: 'Bank account', postings: 1 }] }],
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A scripted native core for the fixture; records every call. */
function scriptedCore({ launch = { clientName: null, yearEnd: null }, overrides = {} } = {}) {
  const calls = [];
  const answers = {
    launch_target: () => launch,
    load_session: () => ({ session: null, revision: null, problem: null }),
    launcher_client_changed: () => null,
    save_session: () => 'a-revision',
    pick_source_workbook: () => opened,
    open_source_workbook: () => opened,
    clear_workbook: () => null,
    preview_source_window: (a) => ({ sourceDigest: a.sourceDigest, generation: 3, firstRow: 1, lastRow: 6, preview: opened.preview }),
    preview_layout: (a) => reading(a.mapping, []),
    apply_layout: (a) => reading(a.mapping, a.fateOverrides),
    review_source_rows: (a) =>
      a.kind === 'blocked' && !a.fateOverrides.length
        ? { offset: 0, total: 1, rows: [{ row: { ...pageRow, debit: '', credit: '' }, sourceRow: sheetRows[3], continuationCount: 0 }] }
        : { offset: 0, total: 0, rows: [] },
    export_cleaned: () => ({
      templatePath: '/home/a/Ledvik/engagements/Acme 2025-02-28/cleaned-gl.xlsx',
      interchangePath: '/home/a/Ledvik/engagements/Acme 2025-02-28/cleaned-gl.interchange.json',
      summary: summary(4, 0, {}),
    }),
    ...overrides,
  };
  return {
    calls,
    names: () => calls.map(([n]) => n),
    answer: async (name, args) => {
      calls.push([name, args]);
      const a = answers[name];
      if (!a) throw { code: 'NOT_AVAILABLE', message: 'Not in this fixture.' };
      return a(args);
    },
  };
}

describe('ledger tidy page with a scripted bridge', () => {
  let dist;
  let server;
  let browser;
  before(async () => {
    dist = await buildUi('apps/ledger-tidy/ui');
    server = await serveFolder(dist);
    browser = await launchChromium();
    mkdirSync(shots, { recursive: true });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (dist) rmSync(dist, { recursive: true, force: true });
  });

  async function openPage(core, size = sizes[0]) {
    const context = await browser.newContext({ viewport: { width: size.width, height: size.height } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && !m.text().startsWith('Failed to load resource') && errors.push(m.text()));
    page.on('response', (r) => r.status() >= 400 && !r.url().endsWith('/favicon.ico') && errors.push(`${r.status()} ${r.url()}`));
    if (core) await installScriptedBridge(page, core.answer);
    await page.goto(`${server.origin}/`);
    return { page, errors, close: () => context.close() };
  }

  /** Screenshots of the window at the top and scrolled to the end, and a check that nothing sticks out sideways. */
  async function snap(page, name) {
    await page.evaluate(() => document.fonts.ready);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(shots, `${name}.png`) });
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.screenshot({ path: join(shots, `${name}-end.png`) });
    await page.evaluate(() => window.scrollTo(0, 0));
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(overflow <= 0, `${name}: the page is ${overflow}px wider than the window`);
  }

  for (const size of sizes) {
    it(`walks Open, Layout, Review and Export to the Done card at ${size.width} x ${size.height}`, async () => {
      const core = scriptedCore();
      const { page, errors, close } = await openPage(core, size);
      try {
        const tag = (stage) => `${stage}-${size.name}`;
        // Open
        await page.getByRole('heading', { name: 'Open a general ledger' }).waitFor();
        assert.equal(await page.title(), 'Ledger Tidy');
        await snap(page, tag('1-open'));
        await page.getByRole('button', { name: 'Open workbook' }).click();

        // Layout
        await page.getByRole('heading', { name: 'How is this file laid out?' }).waitFor();
        await page.getByRole('button', { name: 'Column A, Date' }).waitFor();
        await page.getByText('Still needed: Choose date order: 07/08/2025 reads both ways, Year end.').waitFor();
        const review = page.getByRole('button', { name: 'Review this reading' });
        assert.equal(await review.isDisabled(), true);
        await page.getByText('Answer the items listed above, then review this reading.').waitFor();
        // The header row, a column job and the ledger kind.
        await page.getByRole('button', { name: 'Column D, Description' }).click();
        await page.getByRole('group', { name: 'Job for column D' }).waitFor();
        await page.getByRole('radio', { name: 'Account is on every posting row' }).check();
        // Date order, asked because 07/08/2025 reads both ways.
        await page.getByRole('radio', { name: 'Day, then month, then year' }).check();
        // Year end through the date field.
        const yearEnd = page.getByLabel('Year end');
        await yearEnd.fill('29/02/2023');
        await page.getByRole('alert').filter({ hasText: 'There is no 29/02 in 2023.' }).waitFor();
        await yearEnd.fill('28/02/2026');
        await yearEnd.press('Enter');
        await page.getByText('Still needed').waitFor({ state: 'detached' });
        await snap(page, tag('2-layout'));
        await review.click();

        // Review: the split-account dialog comes first.
        const dialog = page.getByRole('dialog', { name: 'Account 1200 is written with more than one name' });
        await dialog.waitFor();
        await snap(page, tag('3a-review-split'));
        await dialog.getByRole('button', { name: 'Continue' }).click();
        await page.getByRole('heading', { name: 'Review this reading' }).waitFor();
        await page.getByText('Debits exceed by R 0.01').waitFor();
        await page.getByText('R 1,334.51').waitFor();
        await page.getByRole('heading', { name: 'Rows needing review: 1' }).waitFor();
        await page.getByText('D4: Page 2').waitFor();
        await snap(page, tag('3b-review'));
        const exportButton = page.getByRole('button', { name: 'Export', exact: true });
        assert.equal(await exportButton.isDisabled(), true);
        await page.getByLabel('Fate for row 4').selectOption('discardPageHeader');
        await page.getByText('No source rows need review.').waitFor();
        await page.getByText('Named discards: 1').waitFor();
        await page.getByLabel('This is the full population I wanted').check();
        await exportButton.click();

        // Export
        await page.getByRole('heading', { name: 'Save the cleaned ledger' }).waitFor();
        await page.getByText('The debit and credit totals do not balance.', { exact: false }).waitFor();
        await snap(page, tag('4a-export'));
        await page.getByRole('button', { name: 'Save cleaned ledger' }).click();
        const done = page.getByTestId('done-card');
        await done.getByRole('heading', { name: "Saved in this client's Ledvik folder" }).waitFor();
        await done.getByText('cleaned-gl.interchange.json', { exact: true }).waitFor();
        await page.getByText('Cleaned ledger saved. The interchange is ready.').waitFor();
        await snap(page, tag('4b-done'));

        // What the page sent along the way.
        const applies = core.calls.filter(([n]) => n === 'apply_layout').map(([, a]) => a);
        assert.deepEqual(applies.at(-1).fateOverrides, [{ originalRowNumber: 4, fate: 'discardPageHeader' }]);
        assert.equal(applies.at(-1).mapping.dateOrder, 'dayMonthYear');
        assert.equal(applies.at(-1).mapping.yearEnd, '2026-02-28');
        assert.equal(applies.at(-1).sourceDigest, opened.sourceDigest);
        const [, exported] = core.calls.find(([n]) => n === 'export_cleaned');
        assert.deepEqual(Object.keys(exported), ['path', 'mapping', 'fateOverrides', 'sourceDigest']);
        const lastSave = core.calls.filter(([n]) => n === 'save_session').at(-1)[1].session;
        assert.equal(lastSave.populationConfirmed, true);
        assert.equal(lastSave.sourcePath, opened.path);
        assert.equal('coordinateVersion' in lastSave, false);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  it('names in every save the revision it read or last saved, and shows a stale save in words', async () => {
    const stale = {
      code: 'SESSION_REVISION_CONFLICT',
      message:
        "Another Ledger Tidy window saved this cleaning session since this window opened it, so nothing was saved here and the other window's work is kept.",
    };
    let saved = 0;
    const core = scriptedCore({
      overrides: {
        // A stored session that cannot be brought up to date: not offered, but read.
        load_session: () => ({
          session: null,
          revision: 'read-0',
          problem: { code: 'SOURCE_CHANGED', message: 'The source workbook changed or cannot be read.' },
        }),
        save_session: () => {
          saved += 1;
          if (saved >= 3) throw stale;
          return `saved-${saved}`;
        },
      },
    });
    const { page, errors, close } = await openPage(core);
    try {
      await page.getByRole('alert').filter({ hasText: 'The source workbook changed or cannot be read.' }).waitFor();
      await page.getByRole('button', { name: 'Open workbook' }).click();
      await page.getByRole('heading', { name: 'How is this file laid out?' }).waitFor();
      await page.getByRole('button', { name: 'Column A, Date' }).waitFor();
      const revisions = async () => core.calls.filter(([n]) => n === 'save_session').map(([, a]) => a.revision);
      // Each change is saved before the next is made.
      for (const name of ['Acme', 'Acme Trading', 'Acme Trading Ltd']) {
        const before = (await revisions()).length;
        await page.getByLabel('Client name').fill(name);
        for (let tries = 0; (await revisions()).length === before && tries < 100; tries += 1) await sleep(50);
      }
      await page.getByRole('alert').filter({ hasText: stale.message }).waitFor();
      // A refused save leaves the window on the revision it last saved.
      const named = await revisions();
      assert.ok(named.length >= 4, JSON.stringify(named));
      assert.deepEqual(named, ['read-0', 'saved-1', ...named.slice(2).map(() => 'saved-2')]);
      assert.ok(await page.getByRole('alert').filter({ hasText: stale.message }).isVisible());
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  it('says nothing can be opened when the page runs without the bridge', async () => {
    for (const size of sizes) {
      const { page, close } = await openPage(null, size);
      try {
        await page.getByText('This page is running in a browser, so nothing can be opened from disk. Open the desktop app to clean a ledger.').waitFor();
        await page
          .getByRole('alert')
          .filter({ hasText: 'This page is running in a browser, so nothing can be saved to disk. Open the desktop app to save.' })
          .waitFor();
        assert.equal(await page.getByRole('button', { name: 'Open workbook' }).isDisabled(), true);
        await snap(page, `0-no-bridge-${size.name}`);
      } finally {
        await close();
      }
    }
  });

  it('shows the fonts and colours of the theme', async () => {
    const { page, close } = await openPage(scriptedCore());
    try {
      await page.getByRole('heading', { name: 'Open a general ledger' }).waitFor();
      await page.evaluate(() => document.fonts.ready);
      const look = await page.evaluate(() => {
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        const loaded = [...document.fonts].filter((f) => f.status === 'loaded').map((f) => `${f.family} ${f.weight}`);
        return {
          page: getComputedStyle(document.body).backgroundColor,
          ink: getComputedStyle(document.body).color,
          heading: style('h1').fontFamily,
          rail: style('.stage-rail').fontFamily,
          body: style('.lede').fontFamily,
          loaded,
        };
      });
      assert.equal(look.page, 'rgb(244, 243, 236)');
      assert.equal(look.ink, 'rgb(15, 27, 45)');
      assert.match(look.heading, /^"Source Serif 4"/);
      assert.match(look.rail, /^"IBM Plex Mono"/);
      assert.match(look.body, /^"Source Sans 3"/);
      for (const font of ['"Source Serif 4" 800', '"Source Sans 3" 200 900', '"IBM Plex Mono" 400']) {
        assert.ok(look.loaded.some((l) => l.replaceAll("'", '"') === font || l === font.replaceAll('"', '')), `${font} in ${look.loaded}`);
      }
    } finally {
      await close();
    }
  });

  it('goes back to Layout with the review cleared when the source changed', async () => {
    const core = scriptedCore({
      overrides: {
        review_source_rows: () => {
          throw { code: 'SOURCE_CHANGED', message: 'The source workbook changed or cannot be read. Reopen it and review the layout and row decisions before saving. Your prior outputs are untouched.' };
        },
        preview_layout: (a) => ({ ...reading({ ...a.mapping, dateOrder: 'dayMonthYear', yearEnd: '2026-02-28' }, []), splitCodes: undefined }),
        apply_layout: (a) => ({ ...reading({ ...a.mapping, dateOrder: 'dayMonthYear', yearEnd: '2026-02-28' }, a.fateOverrides), splitCodes: undefined }),
      },
    });
    const { page, close } = await openPage(core);
    try {
      await page.getByRole('button', { name: 'Open workbook' }).click();
      await page.getByRole('button', { name: 'Review this reading' }).click();
      await page.getByRole('heading', { name: 'How is this file laid out?' }).waitFor();
      await page.getByTestId('problem').filter({ hasText: 'The source workbook changed or cannot be read.' }).waitFor();
      const rail = page.getByRole('navigation', { name: 'Cleaning stages' });
      assert.equal(await rail.getByRole('button', { name: /Review/ }).getAttribute('title'), 'Confirm the layout first');
    } finally {
      await close();
    }
  });

  it('offers the client switch, and switches only once the session is saved', async () => {
    const beta = { clientName: 'Beta Holdings', yearEnd: '2026-06-30' };
    const cases = [
      { label: 'stay', save: 'ok', press: 'Stay on this one', adopted: false, reloads: false },
      { label: 'save fails', save: 'fail', press: 'Switch this window', adopted: false, reloads: false },
      { label: 'slow save', save: 'slow', press: 'Switch this window', adopted: true, reloads: true },
    ];
    for (const c of cases) {
      let savesRunning = 0;
      let adoptedWhileSaving = null;
      const core = scriptedCore({
        overrides: {
          launcher_client_changed: () => beta,
          save_session: async () => {
            if (c.save === 'fail') throw { code: 'SESSION_WRITE_FAILED', message: 'The cleaning session could not be written.' };
            savesRunning += 1;
            await new Promise((r) => setTimeout(r, c.save === 'slow' ? 600 : 0));
            savesRunning -= 1;
            return 'a-revision';
          },
          adopt_launcher_client: () => {
            adoptedWhileSaving = savesRunning > 0;
            return null;
          },
        },
      });
      const { page, errors, close } = await openPage(core);
      try {
        const strip = page.getByRole('region', { name: 'Current client changed' });
        await strip.getByText('The Engagement Setup is now on Beta Holdings 30/06/2026.', { exact: false }).waitFor();
        await page.getByRole('button', { name: 'Open workbook' }).click();
        await page.getByRole('heading', { name: 'How is this file laid out?' }).waitFor();
        if (c.save === 'fail') await page.getByRole('alert').filter({ hasText: 'The cleaning session could not be written.' }).waitFor();
        const loadsBefore = core.names().filter((n) => n === 'launch_target').length;
        await strip.getByRole('button', { name: c.press }).click();
        if (c.reloads) {
          const deadline = Date.now() + 10000;
          while (core.names().filter((n) => n === 'launch_target').length === loadsBefore && Date.now() < deadline) {
            await new Promise((r) => setTimeout(r, 50));
          }
          assert.equal(core.names().filter((n) => n === 'launch_target').length, loadsBefore + 1, `${c.label}: the page reloads`);
          await page.getByRole('heading', { name: 'Open a general ledger' }).waitFor();
        } else if (c.label === 'stay') {
          await strip.waitFor({ state: 'detached' });
        } else {
          // The window stays on its client, with the switch offered again.
          await page.waitForFunction(
            () => [...document.querySelectorAll('.client-strip button')].every((b) => !b.disabled),
          );
          // Time for a wrongful switch to reach the bridge.
          await page.waitForTimeout(500);
          assert.equal(await strip.count(), 1, c.label);
        }
        const adopts = core.calls.filter(([n]) => n === 'adopt_launcher_client');
        assert.deepEqual(adopts.map(([, a]) => a), c.adopted ? [beta] : [], c.label);
        if (c.adopted) assert.equal(adoptedWhileSaving, false, `${c.label}: the switch waits for the save`);
        assert.deepEqual(errors, [], c.label);
      } finally {
        await close();
      }
    }
  });

  it('replaces the page with the crash screen when drawing fails', async () => {
    const core = scriptedCore({ overrides: { pick_source_workbook: () => ({ ...opened, preview: null, sheetCandidates: null }) } });
    const { page, errors, close } = await openPage(core);
    try {
      await page.getByRole('button', { name: 'Open workbook' }).click();
      await page.getByRole('heading', { name: 'This tidy stopped unexpectedly.' }).waitFor();
      await page.getByText('Nothing you have already saved has been affected.', { exact: false }).waitFor();
      assert.equal(await page.getByRole('button').count(), 0);
      assert.ok(errors.some((e) => e.startsWith('Ledger Tidy stopped unexpectedly.')), errors.join('\n'));
    } finally {
      await close();
    }
  });
});
