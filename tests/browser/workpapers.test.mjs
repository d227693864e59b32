// The workpapers program in Chromium: which paper a window serves for each
// value of LEDVIK_STATEMENT_KIND (window title, document title, the notice
// on standard error), the refused test session, the routing commands and the
// command gate, the crash section after a drawing failure, and the close
// guard in the real app window.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { clickToClose, runToExit, startProgram } from './harness.mjs';

const program = 'ledvik_workpapers';
// The routed screen's heading: the placeholder's, or a mounted screen's own.
const placeholderHeading = 'main h1';
// A statement paper's window opens on its chooser's welcome.
const welcomeHeading = 'Hello, ready for some assurance?';
const statementTitles = new Set(['Workpapers', 'Cost of Sales WP', 'Other Income WP', 'Investment Income WP', 'Operating Gains WP', 'Finance Cost WP', 'Operating Expenses WP', 'PPE WP']);
// The file papers with a screen of their own open on their engagement: without
// one on the machine the window says why in an alert.
const noEngagement = 'This client has no engagement yet. Create it in the Engagement Setup first.';
const noSavedPaper = 'No saved paper was found for this client and year end on this machine.';
const fileScreens = new Set(['analytical-review', 'cash-and-bank', 'capital-and-reserves', 'borrowings-and-loans']);

/** Starts the program for `value` (undefined: the variable unset) and waits for the routed page. */
async function openPaper(value, extra = {}) {
  const env = value === undefined ? { ...extra } : { LEDVIK_STATEMENT_KIND: value, ...extra };
  const app = await startProgram({ program, env });
  // A paper window that cannot open its paper shows why in place of the heading.
  await app.page.locator(`${placeholderHeading}, [role="alert"]`).first().waitFor();
  return app;
}

/**
 * The window title the shell gave the page and the document title the router
 * set, read on a fresh load of the window's page.
 */
async function titlesOf(app) {
  // Every title the document takes, in order: its own from the page's head,
  // the window's as the shell sets it once the document is loaded, then the
  // page's. Read as they change, not from a load listener of the test's own,
  // which may run before or after the shell's as the two attach to the page.
  await app.page.addInitScript(() => {
    const titles = [];
    window.__titles = titles;
    new MutationObserver(() => {
      if (document.title !== '' && titles.at(-1) !== document.title) titles.push(document.title);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await app.page.reload();
  await app.page.locator(placeholderHeading).waitFor();
  return app.page.evaluate(() => ({
    window: window.__titles[1],
    document: document.title,
    heading: document.querySelector('main h1').textContent,
  }));
}

/** Runs `work` over the items, at most `width` at a time. */
async function inBatches(items, width, work) {
  const queue = [...items];
  await Promise.all(
    Array.from({ length: width }, async () => {
      while (queue.length > 0) await work(queue.shift());
    }),
  );
}

const unknownLine = (value) => `Ledvik: '${value}' is not a statement item this paper knows; opening Revenue.\n`;

describe('workpapers start-up', () => {
  const cases = [
    { value: undefined, window: 'Ledvik Workpapers', document: 'Workpapers', stderr: '' },
    { value: '', window: 'Ledvik Workpapers', document: 'Workpapers', stderr: '' },
    { value: '  ', window: 'Ledvik Workpapers', document: 'Workpapers', stderr: '' },
    { value: ' costOfSales ', window: 'Ledvik Cost of Sales WP', document: 'Cost of Sales WP', stderr: '' },
    { value: 'Revenue', window: 'Ledvik Workpapers', document: 'Workpapers', stderr: unknownLine('Revenue') },
    { value: 'other_income', window: 'Ledvik Workpapers', document: 'Workpapers', stderr: unknownLine('other_income') },
    { value: 'OPERATING-GAINS', window: 'Ledvik Workpapers', document: 'Workpapers', stderr: unknownLine('OPERATING-GAINS') },
    { value: 'gl-analyser', window: 'GL Analyser', document: 'GL Analyser', stderr: '' },
    // The trade window's own heading names the paper without the WP suffix.
    { value: 'debtors', window: 'Ledvik Trade Debtors WP', document: 'Trade debtors WP', heading: 'Trade debtors', stderr: '' },
    { value: 'creditors', window: 'Ledvik Trade Creditors WP', document: 'Trade creditors WP', heading: 'Trade creditors', stderr: '' },
    { value: 'loans-from-group', window: 'Loans from Group Companies', document: 'Loans from Group Companies', stderr: '' },
  ];

  it('opens the paper the variable names, with its titles, and reports an unknown value once', async () => {
    await inBatches(cases, 3, async (c) => {
      const label = JSON.stringify(c.value ?? '(unset)');
      const app = await openPaper(c.value);
      try {
        const titles = await titlesOf(app);
        const heading = statementTitles.has(c.document) ? welcomeHeading : (c.heading ?? c.document);
        assert.deepEqual(titles, { window: c.window, document: c.document, heading }, label);
        // Read later by the routing commands, the variable gives no second line.
        await app.invoke('statement_kind', {});
        assert.equal(app.stderr(), c.stderr, label);
      } finally {
        await app.stop();
      }
    });
  });

  it('refuses a test session, whatever its value, before any window', async () => {
    for (const value of ['', '/tmp/session']) {
      const run = await runToExit({ program, env: { LEDVIK_TEST_SESSION_ROOT: value, LEDVIK_STATEMENT_KIND: 'debtors' } });
      assert.equal(run.code, 101, value);
      assert.equal(
        run.stderr,
        'native test isolation refused before startup: Requested test isolation requires a debug Windows native-test-isolation candidate build.\n',
        value,
      );
      assert.equal(run.browserStarted, false, value);
    }
  });
});

describe('workpapers routing', () => {
  // The 21 papers the engagement set-up program starts, with the document
  // title and heading each shows.
  const launched = [
    ['revenue', 'Workpapers', 'statement'],
    ['otherIncome', 'Other Income WP', 'statement'],
    ['investmentIncome', 'Investment Income WP', 'statement'],
    ['operatingGains', 'Operating Gains WP', 'statement'],
    ['financeCost', 'Finance Cost WP', 'statement'],
    ['costOfSales', 'Cost of Sales WP', 'statement'],
    ['operatingExpenses', 'Operating Expenses WP', 'statement'],
    ['ppe', 'PPE WP', 'statement'],
    ['loans-to-group', 'Loans to Group Companies', 'balance'],
    ['loans-from-group', 'Loans from Group Companies', 'balance'],
    ['financial-liabilities', 'Financial Liabilities', 'balance'],
    ['other-financial-assets', 'Other Financial Assets', 'balance'],
    ['prepayments', 'Prepayments', 'balance'],
    ['debtors', 'Trade debtors WP', 'trade'],
    ['creditors', 'Trade creditors WP', 'trade'],
    ['gl-analyser', 'GL Analyser', 'tool'],
    ['disclosure-checklist', 'Disclosure Checklist WP', 'tool'],
    ['analytical-review', 'Analytical Review WP', 'tool'],
    ['cash-and-bank', 'Cash and Bank WP', 'tool'],
    ['capital-and-reserves', 'Capital and Reserves WP', 'tool'],
    ['borrowings-and-loans', 'Borrowings and Loans WP', 'tool'],
  ];

  it('routes each of the 21 papers to its family, with its titles and the launch engagement', async () => {
    await inBatches(launched, 4, async ([value, title, family]) => {
      const app = await openPaper(value, { LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading (Pty) Ltd', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' });
      try {
        const { page } = app;
        assert.equal(await page.title(), title, value);
        if (fileScreens.has(value)) {
          await page.getByRole('alert').filter({ hasText: noEngagement }).first().waitFor();
        } else if (family === 'statement') {
          // A statement window opens on its chooser's welcome.
          assert.equal(await page.locator(placeholderHeading).textContent(), welcomeHeading, value);
        } else if (family === 'trade') {
          assert.equal(await page.locator('main').getAttribute('data-family'), family, value);
          // The trade window's opening card holds the launch engagement in its fields.
          assert.equal(await page.locator(placeholderHeading).textContent(), title.replace(/ WP$/, ''), value);
          await page.getByText('This paper opens on the engagement that launched it.').waitFor();
          assert.equal(await page.getByLabel('Client name').inputValue(), 'Acme Trading (Pty) Ltd', value);
          assert.equal(await page.getByLabel('Year end').inputValue(), '28/02/2025', value);
        } else if (family === 'balance') {
          // The balance window's welcome form holds the launch engagement in its fields.
          assert.equal(await page.locator(placeholderHeading).textContent(), title, value);
          assert.equal(await page.locator('main').getAttribute('data-family'), family, value);
          await page.getByLabel('Client', { exact: true }).and(page.locator('[value="Acme Trading (Pty) Ltd"]')).waitFor();
          assert.equal(await page.getByLabel('Year end').inputValue(), '28/02/2025', value);
        } else {
          assert.equal(await page.locator(placeholderHeading).textContent(), title, value);
          assert.equal(await page.locator('main').getAttribute('data-family'), family, value);
          if (value === 'disclosure-checklist') {
            // The launch engagement is not stored here, so its checklist is refused in words.
            await page.getByRole('alert').filter({ hasText: noSavedPaper }).first().waitFor();
          } else {
            // These screens write the year end day first.
            const yearEnd = '28/02/2025';
            await page.getByText(`Acme Trading (Pty) Ltd · year end ${yearEnd}`).waitFor();
          }
        }
        const kind = await app.invoke('statement_kind', {});
        assert.deepEqual(kind, { ok: true, value }, value);
      } finally {
        await app.stop();
      }
    });
  });

  it('answers the routing commands and gates the 95 names', async () => {
    const app = await openPaper('debtors', { LEDVIK_ENGAGEMENT_CLIENT: ' Acme ' });
    try {
      assert.deepEqual(await app.invoke('tool_route', {}), { ok: true, value: null });
      assert.deepEqual(await app.invoke('statement_kind', {}), { ok: true, value: 'debtors' });
      assert.deepEqual(await app.invoke('trade_kind', {}), { ok: true, value: { kind: 'debtors', client: 'Acme', yearEnd: null } });
      assert.deepEqual(await app.invoke('save_paper', { yearEnd: '2025-02-28', paper: {} }), {
        ok: false,
        error: 'command save_paper missing required key clientName',
      });
      // A paper that does not read is refused as an argument, before any file is looked at.
      assert.deepEqual(await app.invoke('save_paper', { clientName: 'Acme', yearEnd: '2025-02-28', paper: {} }), {
        ok: false,
        error: 'invalid args `paper` for command `save_paper`: missing field `reference`',
      });
      for (const name of ['Save_paper', 'save_paper ', 'save-paper', 'open_audit_engagement_file']) {
        assert.deepEqual(await app.invoke(name, {}), { ok: false, error: `Command ${name} not found` }, name);
      }
      assert.deepEqual(await app.invoke('plugin:dialog|ask', {}), { ok: false, error: 'Command plugin:dialog|ask not allowed by ACL' });
    } finally {
      await app.stop();
    }
  });
});

/** The name of the command a bridge request carries, or null. */
function commandNameOf(route) {
  try {
    return JSON.parse(route.request().postData() ?? '').name ?? null;
  } catch {
    return null;
  }
}

describe('workpapers page shell', () => {
  it('replaces the paper with the crash section when drawing fails, and keeps it', async () => {
    // A balance window whose engagement list cannot be drawn.
    const app = await openPaper('prepayments');
    const { page } = app;
    try {
      const errors = [];
      page.on('console', (m) => {
        if (m.type() === 'error') errors.push(m.text());
      });
      await page.addInitScript(() => {
        const join = Array.prototype.join;
        Array.prototype.join = function (separator) {
          if (separator === ' · ' && this[0] === 'Unreadable Ltd') throw new Error('drawing failed');
          return join.call(this, separator);
        };
      });
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          if (commandNameOf(route) !== 'list_engagements') return route.continue();
          const value = [{ clientName: 'Unreadable Ltd', yearEnd: '2025-02-28' }];
          await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
        },
      );
      await page.reload();
      await page.getByRole('heading', { name: 'This paper stopped unexpectedly.' }).waitFor();
      await page
        .getByText(
          'Nothing you have already saved has been affected. Close the window and open it again to carry on. Anything typed since the last save will need to be entered again.',
        )
        .waitFor();
      await page.unrouteAll({ behavior: 'wait' });
      assert.equal(await page.locator(placeholderHeading).count(), 0);
      assert.equal(await page.getByRole('button').count(), 0);
      assert.ok(errors.some((e) => e.startsWith('Workpapers stopped unexpectedly.')), errors.join('\n'));
    } finally {
      await app.stop();
    }
  });

  it('holds the close while a step runs, tells the page, and closes when the page says so', async () => {
    // A balance window whose opening step is held open: a step is running.
    const app = await openPaper('prepayments', { LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' });
    const { page } = app;
    try {
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          if (commandNameOf(route) !== 'balance_load') return route.continue();
          await new Promise(() => {});
        },
      );
      await page.getByLabel('Client', { exact: true }).and(page.locator('[value="Acme"]')).waitFor();
      await page.getByRole('button', { name: 'Open working paper' }).click();
      await page.getByRole('status').getByText('Working…').waitFor();
      const held = new Promise((resolve) =>
        page.once('dialog', async (dialog) => {
          const type = dialog.type();
          await dialog.dismiss(); // the close stays held
          resolve(type);
        }),
      );
      await page.close({ runBeforeUnload: true });
      assert.equal(await held, 'beforeunload');
      const prompt = page.getByRole('alertdialog', { name: 'Keep your working paper' });
      await prompt.getByText('An operation is still running. Saving stays unavailable until it finishes. Discard closes without waiting.').waitFor();
      assert.equal(await prompt.getByRole('button', { name: 'Save and close' }).isDisabled(), true);
      // Keeping the paper open leaves the window as it was.
      await prompt.getByRole('button', { name: 'Keep this paper open' }).click();
      assert.equal(await prompt.count(), 0);
      assert.equal(await page.getByLabel('Client', { exact: true }).inputValue(), 'Acme');
      assert.equal(await Promise.race([app.exited, new Promise((r) => setTimeout(() => r('running'), 1000))]), 'running');
      const again = new Promise((resolve) => page.once('dialog', async (dialog) => resolve(await dialog.dismiss())));
      await page.close({ runBeforeUnload: true });
      await again;
      await clickToClose(page, prompt.getByRole('button', { name: 'Discard unsaved changes' }));
      assert.equal(await app.exited, 0);
    } finally {
      await app.stop();
    }
  });

  it('closes at once when nothing would be lost', async () => {
    const app = await openPaper('ppe');
    const { page } = app;
    try {
      await page.getByRole('heading', { name: welcomeHeading }).waitFor();
      let dialogs = 0;
      page.on('dialog', (dialog) => {
        dialogs += 1;
        void dialog.dismiss();
      });
      await page.locator(placeholderHeading).click();
      await page.close({ runBeforeUnload: true });
      assert.equal(await app.exited, 0);
      assert.equal(dialogs, 0);
    } finally {
      await app.stop();
    }
  });
});
