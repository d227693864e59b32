// A workpapers window the Engagement Setup starts for a saved engagement
// opens on that engagement: Trade Debtors and Prepayments open its paper by
// themselves, Revenue and PPE open its saved paper by themselves and, with no
// paper saved yet, go from their welcome straight to starting it. A paper
// opened so that the user has not changed (the engagement's trial balance it
// took in by itself included) closes without a question; once changed, the
// close is held. A launch whose engagement is not saved keeps it in the
// fields and opens nothing.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram } from './harness.mjs';
import { answerCommand, client, program, retainedReading, world, yearEnd } from './balance-window.mjs';

const launchedText = 'This paper opens on the engagement that launched it.';
// The year end as the paper's header shows it, in the suite's date form.
const shownYearEnd = yearEnd.split('-').reverse().join('/');

const launch = (w, kind) =>
  startProgram({
    program,
    isolation: w.iso,
    env: { LEDVIK_PAPERS_ROOT: w.papers, LEDVIK_STATEMENT_KIND: kind, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
  });

/** A reader of every heading and button the page has shown from now on. */
async function shownFromNow(page) {
  await page.evaluate(() => {
    const seen = [];
    window.__headings = seen;
    const look = () => {
      for (const h of document.querySelectorAll('h1, h2, button')) if (!seen.includes(h.textContent)) seen.push(h.textContent);
    };
    look();
    new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
  });
  return () => page.evaluate(() => window.__headings);
}

const never = () => new Promise(() => {});

/** Closes the page and tells whether it asked first (the close then stays held). */
async function closeAsks(page) {
  const outcome = Promise.race([
    page.waitForEvent('dialog').then(async (dialog) => (await dialog.dismiss(), true), never),
    page.waitForEvent('close').then(() => false, never),
  ]);
  await page.close({ runBeforeUnload: true });
  return outcome;
}

const cases = [
  {
    kind: 'debtors',
    chooser: 'Open or start paper',
    // Opens by itself: the header names the engagement and the stages show.
    opened: async (page) => {
      await page.getByRole('navigation', { name: 'Stages' }).waitFor();
      await page.getByText(`LEDVIK AUDIT / ${client} / ${shownYearEnd}`).waitFor();
      await page.getByText('This engagement has no closing trial balance for this year yet.').waitFor();
    },
    edit: (page) => page.getByLabel('Working-paper reference').fill('D1'),
    prompt: 'Save this paper before closing?',
  },
  {
    kind: 'prepayments',
    chooser: 'Open working paper',
    opened: async (page) => {
      await page.locator('.bp-identity').waitFor();
      assert.equal(await page.locator('.bp-identity').textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Unsaved changes`);
      await page.getByText('New paper. Save when you are ready.').waitFor();
    },
    // Without the engagement's trial balance the paper waits on its set-up step, which a user changes only through files.
    edit: null,
    prompt: 'Keep your working paper',
  },
  ...['revenue', 'ppe'].flatMap((kind) => [
    {
      kind,
      chooser: 'Continue an existing one',
      // No paper saved yet: the welcome names the engagement; "Let's begin" starts its paper on the engagement's terms.
      opened: async (page, w) => {
        await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
        await page.getByText(`${client} · ${shownYearEnd} ${launchedText}`).waitFor();
        await page.getByRole('button', { name: "Let's begin" }).click();
        assert.equal((await statementPaper(page, w, kind)).revision, 1);
      },
      edit: null,
      prompt: null,
    },
    {
      kind,
      saved: true,
      // Its paper saved: the paper opens by itself, read as saved and not written again.
      chooser: "Let's begin",
      opened: async (page, w) => {
        const before = readFileSync(join(w.folder, `${kind}-paper.json`), 'utf8');
        await statementPaper(page, w, kind);
        assert.equal(readFileSync(join(w.folder, `${kind}-paper.json`), 'utf8'), before);
      },
      edit: null,
      prompt: 'Close this window?',
    },
  ]),
];

/** The statement paper open on the engagement, as saved. */
async function statementPaper(page, w, kind) {
  await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
  await page.getByText(`${client} · ${shownYearEnd}`, { exact: true }).first().waitFor();
  return JSON.parse(readFileSync(join(w.folder, `${kind}-paper.json`), 'utf8'));
}

/** A world whose engagement has the case's paper saved, by a first launch that started it, when the case asks for one. */
async function worldFor(c) {
  const w = world();
  if (c.saved) {
    const first = await launch(w, c.kind);
    try {
      await cases.find((x) => x.kind === c.kind && !x.saved).opened(first.page, w);
    } finally {
      await first.stop();
    }
  }
  return w;
}

describe('a window launched for a saved engagement', () => {
  it('opens on that engagement without asking for it, in each of the four papers', async () => {
    for (const c of cases) {
      const w = await worldFor(c);
      const app = await launch(w, c.kind);
      try {
        const { page } = app;
        const seen = await shownFromNow(page);
        await c.opened(page, w);
        const shown = await seen();
        assert.equal(shown.includes(c.chooser), false, `${c.kind}${c.saved ? ' saved' : ''} showed ${shown.join(' | ')}`);
        assert.equal(shown.includes('Which paper should we open?'), false, c.kind);
      } finally {
        await app.stop();
        w.iso.cleanup();
      }
    }
  });

  it('closes a launched paper the user has not changed without asking, and holds a changed trade paper', async () => {
    for (const c of cases.filter((x) => x.prompt !== null)) {
      for (const changed of c.edit === null ? [false] : [false, true]) {
        const w = await worldFor(c);
        const app = await launch(w, c.kind);
        try {
          const { page } = app;
          await c.opened(page, w);
          if (changed) await c.edit(page);
          assert.equal(await closeAsks(page), changed, `${c.kind}, changed ${changed}`);
          if (changed) await page.getByRole('alertdialog', { name: c.prompt }).waitFor();
          else assert.equal(await app.exited, 0, c.kind);
        } finally {
          await app.stop();
          w.iso.cleanup();
        }
      }
    }
  });

  it("does not count the engagement's trial balance, taken in by the launched trade paper itself, as the user's change", async () => {
    const w = world();
    const app = await launch(w, 'debtors');
    try {
      const { page } = app;
      await cases[0].opened(page, w);
      // Loaded again with the engagement's trial balance answered: the untouched paper lets the reload go, and the paper
      // opens again by itself and takes that trial balance in.
      await answerCommand(page, 'trade_adopt_tb', [retainedReading('b'.repeat(64))]);
      await page.reload();
      await page
        .getByText('The closing trial balance on this engagement is used. Search for the customer accounts. The rest of the trial balance stays with the paper and is not listed here.')
        .waitFor();
      assert.equal(await closeAsks(page), false);
      assert.equal(await app.exited, 0);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('keeps the engagement in the fields when the launched one is not saved', async () => {
    const unsaved = [
      {
        kind: 'debtors',
        // The window asked for the engagement and found none: nothing opened; asked for, the paper starts as before.
        shown: async (page) => {
          await page.getByText(launchedText).waitFor();
          await page.locator('main[aria-busy="false"]').waitFor();
          assert.equal(await page.getByLabel('Client name').inputValue(), 'Beta Stores');
          assert.equal(await page.getByRole('navigation', { name: 'Stages' }).count(), 0);
        },
        start: async (page) => {
          await page.getByRole('button', { name: 'Open or start paper' }).click();
          await page.getByRole('navigation', { name: 'Stages' }).waitFor();
        },
      },
      ...['revenue', 'ppe'].map((kind) => ({
        kind,
        // The welcome, then the new paper's step with the launched client and year end in the details.
        shown: async (page) => {
          await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
          assert.equal(await page.getByText(launchedText).count(), 0);
          await page.getByRole('button', { name: "Let's begin" }).click();
          await page.getByRole('heading', { name: 'Did you sample through the Ledvik Sample Planner?' }).waitFor();
          await page.getByRole('button', { name: 'No, I will import a template' }).click();
          await page.getByRole('heading', { name: 'Who is this paper for?' }).waitFor();
          assert.equal(await page.getByLabel('Client', { exact: true }).inputValue(), 'Beta Stores');
          assert.equal(await page.getByLabel('Year end').inputValue(), '28/02/2025');
        },
        start: null,
      })),
    ];
    for (const c of unsaved) {
      const w = world();
      const app = await startProgram({
        program,
        isolation: w.iso,
        env: { LEDVIK_PAPERS_ROOT: w.papers, LEDVIK_STATEMENT_KIND: c.kind, LEDVIK_ENGAGEMENT_CLIENT: 'Beta Stores', LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
      });
      try {
        const { page } = app;
        await c.shown(page);
        assert.equal(existsSync(join(w.papers, 'engagements', 'Beta-Stores-2025-02-28')), false, c.kind);
        if (c.start) await c.start(page);
      } finally {
        await app.stop();
        w.iso.cleanup();
      }
    }
  });
});
