// Every program's date field, through the real program in Chromium, walked
// the way a user with a keyboard and a mouse walks it: a date typed and Tab
// leave no calendar behind, and a click where the calendar stood reaches the
// control that lies there; Enter on a typed date closes the calendar; a press
// outside an open calendar closes it, chooses no day and reaches the control
// pressed; Escape drops a refused text and shows the date the field holds.
// Then the set-up's Confirmation date: an impossible date typed holds the
// save, and the date saved before stays in the paper.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, LEDGER_COLUMN_JOBS, openAndAssignColumns, startProgram } from './harness.mjs';
import { addClientFromOpeningTile, importSide, openClientWizard, TB_HEADER, typeDate, WALK_AUDITED, WALK_CLIENT } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

const twoDigits = (n) => String(n).padStart(2, '0');
const now = new Date();
const TODAY = `${twoDigits(now.getDate())}/${twoDigits(now.getMonth() + 1)}/${now.getFullYear()}`;

/** The same day as the field may show it. */
const shownAs = (ddmmyyyy) => {
  const [d, m, y] = ddmmyyyy.split('/');
  return [ddmmyyyy, `${y}-${m}-${d}`];
};

// ---- How each program is reached, down to the screen with the date field.

function engagementSetup(papers) {
  return startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [] });
}

/** A client with both trial balances imported, on the detailed bridge and AFS check. */
async function closingReview(page) {
  await addClientFromOpeningTile(page, { name: 'Acme', yearEnd: '28/02/2025', preparer: { name: 'Thandi Mokoena', initials: 'TM' } });
  await importSide(page, 'Import audited source', 'Import audited CaseWare TB', 'Audited balances at 29 February 2024 added: 5 accounts from audited-tb.xlsx.');
  await importSide(page, 'Import client source', 'Import client opening balances', 'Client balances at 29 February 2024 added: 6 accounts from client-tb.xlsx.');
  await page.getByRole('tab', { name: '3 Retained earnings' }).click();
  const bridge = page.getByRole('region', { name: 'Profit and retained earnings' });
  await bridge.getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
  return page.getByRole('region', { name: 'Detailed bridge and AFS check' });
}

function setupPapers() {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-dates-')));
  mkdirSync(join(papers, 'engagements'), { recursive: true });
  const prior = writeWorkbook(join(papers, 'audited-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...WALK_AUDITED] }]);
  const client = writeWorkbook(join(papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...WALK_CLIENT] }]);
  return { papers, prior, client, folder: join(papers, 'engagements', 'Acme-2025-02-28') };
}

// One row per date field: the program, the screen, the field; how the
// program is started and the screen reached; the date typed (inside the
// field's bounds); whether the calendar opens only by its button.
const fields = [
  {
    program: 'engagement set-up',
    screen: 'new client',
    field: 'Year end',
    start: async () => {
      const app = await engagementSetup(setupPapers().papers);
      await openClientWizard(app.page);
      return app;
    },
  },
  {
    program: 'engagement set-up',
    screen: 'detailed bridge and AFS check',
    field: 'Confirmation date',
    start: async () => {
      const { papers, prior, client } = setupPapers();
      const app = await engagementSetup(papers);
      app.answerDialogs([prior, client]);
      await closingReview(app.page);
      return app;
    },
  },
  {
    program: 'sample planner',
    screen: 'new engagement',
    field: 'Financial year end',
    start: async () => {
      const app = await startProgram({ program: 'ledvik_sample_planner', dialogAnswers: [] });
      await app.page.getByRole('button', { name: 'Create a new engagement' }).click();
      return app;
    },
  },
  {
    program: 'journal picker',
    screen: 'first step',
    field: 'Financial year end',
    calendar: 'Choose a date',
    byButton: true,
    start: async () => {
      const app = await startProgram({ program: 'ledvik_journal_picker', dialogAnswers: [] });
      await app.page.getByRole('button', { name: 'New engagement' }).click();
      return app;
    },
  },
  {
    program: 'records review',
    screen: 'client',
    field: 'Year end',
    start: async () => {
      const app = await startProgram({ program: 'ledvik_records_review', dialogAnswers: [] });
      const { page } = app;
      await page.getByLabel('Initials').fill('AB');
      await page.getByLabel('Full name').fill('Ann Bee');
      await page.getByRole('button', { name: 'Continue' }).click();
      return app;
    },
  },
  {
    program: 'workpapers',
    screen: 'who the paper is for',
    field: 'Year end',
    start: async () => {
      const app = await startProgram({ program: 'ledvik_workpapers', dialogAnswers: [] });
      const { page } = app;
      await page.getByRole('button', { name: "Let's begin" }).click();
      await page.getByRole('button', { name: 'New engagement' }).click();
      await page.getByRole('button', { name: 'No, I will import a template' }).click();
      await page.getByRole('heading', { name: 'Who is this paper for?' }).waitFor();
      return app;
    },
  },
  {
    program: 'tax return builder',
    screen: 'set up the workbook',
    field: 'Financial year end',
    start: async () => {
      const app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
      const { page } = app;
      await page.getByLabel('I understand that this is a calculation aid').check();
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByRole('button', { name: 'Create new entity' }).click();
      await page.getByRole('heading', { name: 'Set up the workbook' }).waitFor();
      return app;
    },
  },
  {
    program: 'fuel register',
    screen: 'where the diesel is stored',
    field: 'Dip taken on',
    typed: TODAY,
    start: async () => {
      const iso = isolatedEnvironment();
      const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
      const { page } = app;
      await page.getByLabel('What should we call you?').fill('Anna Smit');
      await page.getByLabel('Company or farm name').fill('Overberg Grain');
      await page.getByLabel('VAT number').fill('4987654321');
      await page.getByLabel('Yes, registered').check();
      await page.getByRole('button', { name: 'Next', exact: true }).click();
      await page.getByRole('heading', { name: 'Nice to meet you, Anna. Where is the diesel stored?' }).waitFor();
      return app;
    },
  },
  {
    program: 'lease schedules',
    screen: 'lease input',
    field: 'Start date',
    start: async () => {
      const app = await startProgram({ program: 'ledvik_lease_schedules' });
      const { page } = app;
      await page.getByRole('button', { name: /^01 Default Entity/ }).click();
      await page.getByRole('button', { name: 'Add lease' }).click();
      await page.getByRole('button', { name: 'Start capturing' }).click();
      await page.getByRole('form', { name: 'Lease input' }).waitFor();
      return app;
    },
  },
  {
    program: 'loan book',
    screen: 'home',
    field: 'As-at / year-end date',
    start: async () => {
      const app = await startProgram({ program: 'ledvik_loan_book', dialogAnswers: [] });
      const { page } = app;
      await page.getByLabel('Entity name').fill('Journey Trading (Pty) Ltd');
      await page.getByLabel('What is this entity?').selectOption('company');
      await page.getByRole('button', { name: 'Save entity' }).click();
      await page.getByRole('heading', { name: 'Loans, clearly accounted for' }).waitFor();
      return app;
    },
  },
  {
    program: 'asset ledger',
    screen: 'add asset',
    field: 'Purchase date',
    typed: TODAY,
    start: async () => {
      const app = await startProgram({ program: 'ledvik_asset_ledger', dialogAnswers: [] });
      const { page } = app;
      await page.getByRole('button', { name: 'I accept these terms' }).click();
      await page.getByRole('heading', { name: 'Your registers' }).waitFor();
      assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
      await page.getByRole('button', { name: 'Refresh register list' }).click();
      await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
      await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
      await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets', exact: true }).click();
      await page.getByRole('button', { name: 'Add Asset', exact: true }).click();
      await page.getByRole('button', { name: '2 Dates', exact: true }).click();
      return app;
    },
  },
  {
    program: 'ledger tidy',
    screen: 'layout',
    field: 'Year end',
    start: async () => {
      const iso = isolatedEnvironment();
      const workbook = writeWorkbook(join(iso.root, 'ledger.xlsx'), [
        {
          name: 'GL',
          rows: [
            ['Date', 'Account', 'Account name', 'Description', 'Debit', 'Credit'],
            ['15/01/2025', '1200', 'Bank', 'Invoice 1', 100, null],
            ['15/01/2025', '4000', 'Sales', 'Invoice 1', null, 100],
          ],
        },
      ]);
      const app = await startProgram({ program: 'ledvik_ledger_tidy', isolation: iso, env: iso.env, dialogAnswers: [workbook] });
      await openAndAssignColumns(app.page, LEDGER_COLUMN_JOBS);
      return app;
    },
  },
];

// ---- The walk of one field.

/**
 * The first control found at a point of the box (a grid of points across it,
 * from its top row down) that lies outside `apart` and is not part of the
 * date field; it is marked so that a click reaching it is recorded (and,
 * when `held`, goes no further, so the screen stays as it is). Gives the
 * point to click, or null.
 */
function markControlWithin(page, box, fieldId, { held = false, apart = null } = {}) {
  return page.evaluate(
    ({ box, fieldId, held, apart }) => {
      const own = document.getElementById(fieldId)?.closest('.date-field');
      const kinds = 'button, input, select, textarea, a[href], summary, label';
      const inside = (x, y) => apart && x >= apart.x && x <= apart.x + apart.width && y >= apart.y && y <= apart.y + apart.height;
      for (let y = Math.max(0, box.y) + 6; y < Math.min(box.y + box.height, window.innerHeight); y += 12) {
        for (let x = box.x + 6; x < Math.min(box.x + box.width, window.innerWidth); x += 12) {
          if (inside(x, y)) continue;
          const control = document.elementFromPoint(x, y)?.closest(kinds);
          if (!control || own?.contains(control) || control.disabled) continue;
          window.clicksReaching = [];
          const reached = (event) => {
            window.clicksReaching.push(control.outerHTML.slice(0, 80));
            if (!held) return;
            event.preventDefault();
            event.stopImmediatePropagation();
          };
          control.addEventListener('click', reached, { once: true });
          return { x, y, control: control.outerHTML.slice(0, 80) };
        }
      }
      return null;
    },
    { box, fieldId, held, apart },
  );
}

async function walkField(page, row) {
  // Tall enough that what follows the calendar is on screen with it.
  await page.setViewportSize({ width: 1280, height: 1400 });
  const field = page.getByLabel(row.field, { exact: true });
  await field.waitFor().catch(async (error) => {
    await page.screenshot({ path: `/tmp/dates-probe/missing-${row.field.replace(/\W/g, '')}.png` });
    throw error;
  });
  const fieldId = await field.getAttribute('id');
  const calendar = page.getByRole('dialog', { name: row.calendar ?? 'Choose date' });
  const toggle = page.locator('.date-field', { has: field }).locator('.calendar-toggle');
  const open = async () => {
    await field.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    if (row.byButton) await toggle.click();
    else await field.click();
    await calendar.waitFor();
    // What follows the calendar in view with it.
    await calendar.evaluate((el) => el.scrollIntoView({ block: 'center' }));
  };
  const typed = row.typed ?? '15/04/2025';
  const label = `${row.program}, ${row.field}`;

  // Escape drops a refused text: the date the field holds shows again.
  await open();
  const held = await field.inputValue();
  await field.fill('31/02/2025');
  await field.press('Escape');
  await calendar.waitFor({ state: 'detached' });
  assert.equal(await field.inputValue(), held, `${label}: Escape shows the date held`);
  assert.notEqual(await field.getAttribute('aria-invalid'), 'true', `${label}: no refusal after Escape`);

  // Enter on a typed date takes it and closes the calendar.
  await open();
  await field.fill(typed);
  await field.press('Enter');
  await calendar.waitFor({ state: 'detached' });
  assert.ok(shownAs(typed).includes(await field.inputValue()), `${label}: Enter takes ${typed}`);

  // A press outside an open calendar closes it, chooses no day, and reaches
  // the control pressed below it (held there, so the screen stays).
  await open();
  const shown = await field.inputValue();
  const box = await calendar.boundingBox();
  // The first control below the calendar, or, for a calendar laid over the
  // page, anywhere in the window outside it.
  const below =
    (await markControlWithin(page, { x: 0, y: box.y + box.height + 2, width: 1280, height: 1400 }, fieldId, { held: true })) ??
    (await markControlWithin(page, { x: 0, y: 0, width: 1280, height: 1400 }, fieldId, { held: true, apart: box }));
  assert.ok(below, `${label}: a control outside the calendar`);
  await page.mouse.click(below.x, below.y);
  await calendar.waitFor({ state: 'detached' });
  assert.deepEqual(await page.evaluate(() => window.clicksReaching), [below.control], `${label}: the press reached ${below.control}`);
  assert.equal(await field.inputValue(), shown, `${label}: no day chosen`);

  // A date typed, then Tab: no calendar; a click where it stood reaches the control there, and the date holds.
  await open();
  const stood = await calendar.boundingBox();
  const other = row.otherTyped ?? (typed === TODAY ? TODAY : '16/04/2025');
  await field.fill(other);
  await field.press('Tab');
  await calendar.waitFor({ state: 'detached' });
  assert.equal(await calendar.count(), 0, `${label}: Tab closes the calendar`);
  assert.ok(shownAs(other).includes(await field.inputValue()), `${label}: the date typed holds`);
  const there = await markControlWithin(page, stood, fieldId);
  assert.ok(there, `${label}: a control where the calendar stood`);
  await page.mouse.click(there.x, there.y);
  // The click reached that control, whatever it then did (a step on, a dialog), and no calendar.
  assert.deepEqual(await page.evaluate(() => window.clicksReaching), [there.control], `${label}: the click reached ${there.control}`);
  assert.equal(await calendar.count(), 0, `${label}: no calendar after the click`);
}

describe('every date field of the suite', () => {
  for (const row of fields) {
    it(`${row.program}: ${row.screen}: ${row.field}`, async () => {
      const app = await row.start();
      try {
        await walkField(app.page, row);
      } finally {
        await app.stop();
      }
    });
  }
});

describe('a refused date holds the save', () => {
  it('keeps 31/02/2025 in the Confirmation date from the paper: the save is disabled and says which field to correct', async () => {
    const { papers, prior, client, folder } = setupPapers();
    const app = await engagementSetup(papers);
    const { page } = app;
    try {
      app.answerDialogs([prior, client]);
      const detail = await closingReview(page);
      const save = detail.getByRole('button', { name: 'Save closing-basis review' });
      const confirmedOn = () => JSON.parse(readFileSync(join(folder, 'opening-balance.v1.json'), 'utf8')).closing?.confirmedOn;
      const date = detail.getByLabel('Confirmation date');
      await detail.getByLabel('Confirmed by').fill('Thandi Mokoena');
      await typeDate(date, '09/04/2025');
      await save.click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      assert.equal(confirmedOn(), '2025-04-09');

      const hold = 'Correct "Confirmation date" first: nothing is saved while a date field shows a date it refused.';
      await date.fill('31/02/2025');
      await detail.getByText('There is no 31/02 in 2025.').waitFor();
      await date.press('Tab');
      await detail.getByText(hold).waitFor();
      assert.equal(await save.isDisabled(), true);
      assert.equal(await detail.getByRole('button', { name: 'Confirm bridge checks' }).isDisabled(), true);
      await save.click({ force: true });
      assert.equal(confirmedOn(), '2025-04-09');
      await page.screenshot({ path: '/work/wt/shots/dates/setup-refused-date-holds-save.png' });

      // Corrected, the save is open again and stores the date on screen.
      await typeDate(date, '15/04/2025');
      assert.equal(await detail.getByText(hold).count(), 0);
      await save.click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      assert.equal(confirmedOn(), '2025-04-15');
    } finally {
      await app.stop();
    }
  });
});

describe('a refused date holds the save in the other programs', () => {
  // The row of the table above, what else the screen needs before its save, and the save.
  const holds = [
    { program: 'lease schedules', before: async () => {}, save: 'Save Lease' },
    { program: 'workpapers', before: async (page) => page.getByLabel('Client', { exact: true }).fill('Acme'), save: 'Create this paper' },
    { program: 'ledger tidy', before: async (page) => page.getByLabel('Client name').fill('Acme'), save: 'Review this reading' },
  ];
  for (const hold of holds) {
    it(`${hold.program}: the save is disabled while its date field shows a date it refused, and open again once it does not`, async () => {
      const row = fields.find((f) => f.program === hold.program);
      const app = await row.start();
      const { page } = app;
      try {
        await hold.before(page);
        const field = page.getByLabel(row.field, { exact: true });
        const save = page.getByRole('button', { name: hold.save, exact: true });
        const held = page.getByText(`Correct "${row.field}" first: nothing is saved while a date field shows a date it refused.`);
        await typeDate(field, '15/04/2025');
        await page.waitForFunction((el) => !el.disabled, await save.elementHandle());
        await field.fill('31/02/2025');
        await field.press('Tab');
        await held.first().waitFor();
        assert.equal(await save.isDisabled(), true);
        // Escape gives the field its date back, and the save with it.
        await field.click();
        await field.press('Escape');
        await held.first().waitFor({ state: 'detached' });
        assert.equal(await save.isDisabled(), false);
      } finally {
        await app.stop();
      }
    });
  }
});
