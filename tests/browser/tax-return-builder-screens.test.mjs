// The tax program's screens through the real program in Chromium: the
// disclaimer, a new entity set up and saved, Edit setup updating the same
// workbook, the roll into the next year, a delete from the menu with its
// prompt, and the leave-page guard while changes are unsaved. The yes/no
// prompts and message boxes are answered from the dialog script.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { routeCommands } from './command-routes.mjs';
import { startProgram } from './harness.mjs';
import { toolbarShows } from './tax-return-builder-fixture.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(check, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

describe('the tax program screens', () => {
  let app;
  let page;
  const saved = async () => (await app.invoke('get_tax_workbooks', {})).value.workbooks;
  // The script's answers count from the program's first prompt (message
  // boxes take none): the prompts already asked keep theirs, the next ones
  // take these.
  const answerNext = (...answers) =>
    app.answerDialogs([...app.dialogRequests().filter((r) => r.kind !== 'message').map(() => null), ...answers]);

  before(async () => {
    app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
    page = app.page;
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the disclaimer at every start until its key holds "true", and turns the loader on', async () => {
    await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    await page.evaluate(() => {
      localStorage.setItem('ledvik-tax-return-builder.disclaimerAccepted.v1', 'TRUE');
      localStorage.setItem('ledvik-income-tax-loader-variant', '13');
    });
    await page.reload();
    await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    const loader = page.getByRole('status', { name: 'Tax builder ready' });
    assert.equal(await loader.getAttribute('data-variant'), 'spinner');
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik-income-tax-loader-variant')), '0');
  });

  it('shows the start screen after Continue', async () => {
    const proceed = page.getByRole('button', { name: 'Continue' });
    assert.equal(await proceed.isDisabled(), true);
    await page.getByLabel('I understand that this is a calculation aid').check();
    await proceed.click();
    await page.getByText("No saved entities yet. Create one when you are ready for this year's return.").waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik-tax-return-builder.disclaimerAccepted.v1')), 'true');
  });

  it('sets up a new entity, opens its workbook and saves it in the list', async () => {
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByRole('heading', { name: 'Set up the workbook' }).waitFor();
    const open = page.getByRole('button', { name: 'Open workbook' });
    await page.getByLabel('Company name').fill('Acme (Pty) Ltd');
    await page.getByLabel('Responsible person').fill('T. Preparer');
    const yearEnd = page.getByLabel('Financial year end');
    await yearEnd.fill('31/02/2026');
    await yearEnd.press('Enter');
    await page.getByText('Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.').waitFor();
    assert.notEqual(await yearEnd.inputValue(), '31/02/2026');
    await yearEnd.fill('1/3/2026');
    await yearEnd.press('Enter');
    await until(async () => (await page.getByText('The previous date was kept.').count()) === 0, 'the date message to clear');
    const rate = page.getByLabel('Tax rate (%)');
    await rate.fill('0');
    await page.getByText('Tax rate must be between 1% and 100%').waitFor();
    assert.equal(await open.isDisabled(), true);
    await rate.fill('28');
    assert.equal(await open.isDisabled(), false);
    await open.click();
    await page.getByRole('navigation', { name: 'Tax workpapers' }).waitFor();
    await toolbarShows(page, 'Acme (Pty) Ltd', 'FYE 01 Mar 2026');
    await page.getByRole('status').getByText(/^Saved \d\d:\d\d$/).waitFor();
    const list = await until(async () => ((await saved()).length === 1 ? saved() : null), 'the saved workbook');
    assert.equal(list[0].entityName, 'Acme (Pty) Ltd');
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik.tax.responsiblePerson')), 'T. Preparer');
  });

  it('Edit setup shows the workbook values and updates the same saved row', async () => {
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Edit setup' }).click();
    await page.getByRole('heading', { name: 'Set up the workbook' }).waitFor();
    assert.equal(await page.getByLabel('Company name').inputValue(), 'Acme (Pty) Ltd');
    assert.equal(await page.getByLabel('Tax rate (%)').inputValue(), '28');
    await page.getByLabel('Tax rate (%)').fill('27');
    await page.getByRole('button', { name: 'Open workbook' }).click();
    await page.getByRole('navigation', { name: 'Tax workpapers' }).waitFor();
    const rows = await until(async () => {
      const list = await saved();
      const file = list.length === 1 ? await app.invoke('load_tax_workbook', { id: list[0].id }) : null;
      return file?.value.workbook.taxRate === 27 ? list : null;
    }, 'the updated workbook');
    assert.equal(rows.length, 1);
  });

  it('rolls into the next year and opens the new workbook', async () => {
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Roll to next year' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Roll FYE 01 Mar 2026 into the next financial year?' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Create next-year workbook' }).click();
    await toolbarShows(page, 'Acme (Pty) Ltd', 'FYE 01 Mar 2027');
    const message = await until(() => app.dialogRequests().find((r) => r.kind === 'message'), 'the rolled message');
    assert.equal(
      message.message,
      'Rolled forward. You are now in the new workbook for FYE 01 Mar 2027. Review the opening balances before capturing the year.',
    );
    assert.equal((await saved()).length, 2);
  });

  it('deletes a saved workbook from the menu after the prompt', async () => {
    const before = await saved();
    answerNext(true);
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Open ▾' }).click();
    await page.getByRole('heading', { name: 'Saved workbooks' }).waitFor();
    const rows = page.locator('.tax-menu__row');
    await until(async () => (await rows.count()) === 2, 'two saved rows');
    await rows.nth(1).getByRole('button', { name: 'Delete Acme (Pty) Ltd' }).click();
    await until(async () => (await rows.count()) === 1, 'one saved row');
    const confirm = app.dialogRequests().filter((r) => r.kind === 'confirm').at(-1);
    assert.equal(confirm.message, 'Delete "Acme (Pty) Ltd"? This cannot be undone.');
    const after = await saved();
    assert.equal(after.length, 1);
    assert.equal(after[0].id, before[0].id);
    // the workbook that stayed open is the rolled one
    await toolbarShows(page, 'Acme (Pty) Ltd', 'FYE 01 Mar 2027');
  });

  it('guards a reload while changes are unsaved', async () => {
    answerNext(true);
    await page.keyboard.press('Escape');
    if (await page.getByRole('region', { name: 'Workbook actions' }).isVisible()) await page.getByRole('button', { name: 'Close workbook actions' }).click();
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Reset workbook' }).click();
    await page.getByRole('status').getByText('Unsaved changes').waitFor();
    const asked = new Promise((done) => page.once('dialog', (dialog) => done(dialog)));
    await page.evaluate(() => setTimeout(() => location.reload(), 0));
    const dialog = await asked;
    assert.equal(dialog.type(), 'beforeunload');
    await dialog.dismiss();
    await page.getByRole('status').getByText('Unsaved changes').waitFor();
  });

  it('shows the crash screen for a failing screen, copies its report and goes back to the workbook list', async () => {
    // The program refuses to store or hand over a company name that is not a
    // text, so the page is handed one on the way: a workbook it cannot draw.
    const damaged = await app.invoke('save_tax_workbook', {
      request: { workbook: { companyName: 'Damaged Ltd', responsiblePerson: 'X', setupComplete: true, disclaimerAccepted: true } },
    });
    assert.equal(damaged.ok, true, JSON.stringify(damaged));
    await routeCommands(page, async (route, name) => {
      if (name !== 'load_tax_workbook') return route.continue();
      const response = await route.fetch();
      const body = await response.json();
      const file = body && typeof body === 'object' && 'value' in body ? body.value : body;
      if (file?.workbook?.companyName === 'Damaged Ltd') file.workbook.companyName = { damaged: true };
      return route.fulfill({ response, json: body });
    });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    answerNext(true);
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Open ▾' }).click();
    const row = page.locator('.tax-menu__row').filter({ hasNotText: 'Acme' });
    await row.getByRole('button').first().click();
    await page.getByRole('heading', { name: 'Something went wrong' }).waitFor();
    await page.getByText('Technical details').click();
    await page.getByRole('button', { name: 'Copy error details' }).click();
    await page.getByText('Error details copied.').waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /^Ledvik Tools error details\nTool: Ledvik Tax Return Builder\n/);
    await page.getByRole('button', { name: 'Back to workbook list' }).click();
    await page.getByRole('list', { name: 'Saved entities' }).waitFor();
    assert.equal(await page.getByRole('list', { name: 'Saved entities' }).getByRole('listitem').count(), 2);
  });
});
