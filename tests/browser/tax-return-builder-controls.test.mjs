// The tax program's entry screens and shared controls through the real
// program in Chromium: the setup form's responsible-person prefill and the
// carry question on a rename, the year-end date field and its calendar, the
// amount field's reading of typed figures, the item picker, the review
// warnings panel and "Save as PDF". Yes/no prompts are answered from the
// dialog script.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { fieldDescription, startProgram } from './harness.mjs';
import { toolbarShows } from './tax-return-builder-fixture.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const nbsp = (text) => text.replace(/ /g, '\u00a0');

async function until(check, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const carried = {
  s6quat: { unusedRebateBroughtForward: 500, foreignIncomeIncluded: 100, foreignTaxPaid: 30 },
  taxBalance: { openingTaxBalance: 900 },
};

describe('the tax program entry screens and controls', () => {
  let app;
  let page;
  let fixtureId;
  const saved = async () => (await app.invoke('get_tax_workbooks', {})).value.workbooks;
  const stored = async (id) => (await app.invoke('load_tax_workbook', { id })).value.workbook;
  const prompts = () => app.dialogRequests().filter((r) => r.kind !== 'message');
  // The script's answers count from the program's first prompt: the prompts
  // already asked keep theirs, the next ones take these.
  const answerNext = (...answers) => app.answerDialogs([...prompts().map(() => null), ...answers]);
  const tab = (name) => page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name });
  const commitAmount = async (field, text) => {
    await field.click();
    await field.fill(text);
    await field.press('Enter');
  };
  const openSaved = async (name) => {
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Open ▾' }).click();
    await page.getByRole('heading', { name: 'Saved workbooks' }).waitFor();
    await page.locator('.tax-menu__row').filter({ hasText: name }).getByRole('button').first().click();
    await toolbarShows(page, name);
  };
  const editSetup = async () => {
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Edit setup' }).click();
    await page.getByRole('heading', { name: 'Set up the workbook' }).waitFor();
  };

  before(async () => {
    app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
    page = app.page;
    await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    const fixture = await app.invoke('create_tax_workbook', {
      request: {
        entityName: 'Old Name (Pty) Ltd',
        workbook: {
          disclaimerAccepted: true,
          setupComplete: true,
          companyName: 'Old Name (Pty) Ltd',
          responsiblePerson: 'T. Preparer',
          financialYearEnd: '2026-02-28',
          taxRate: 27,
          currentTax: { s6quat: { ...carried.s6quat, foreignIncomeTaxRate: 12 }, taxBalance: { ...carried.taxBalance, provisionalPayments: 40 } },
        },
      },
    });
    fixtureId = fixture.value.id;
    assert.ok(fixtureId, 'the fixture workbook is stored');
    await page.evaluate(() => {
      localStorage.setItem('ledvik-tax-return-builder.disclaimerAccepted.v1', 'true');
      localStorage.setItem('ledvik.tax.responsiblePerson', '  R. Stored  ');
    });
    await page.reload();
    await page.getByRole('list', { name: 'Saved entities' }).waitFor();
  });
  after(async () => {
    await app?.stop();
  });

  it('prefills a new entity with the stored responsible person and stores a different name typed over it, asking nothing', async () => {
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByRole('heading', { name: 'Set up the workbook' }).waitFor();
    const person = page.getByLabel('Responsible person');
    assert.equal(await person.inputValue(), 'R. Stored');
    await page.getByLabel('Company name').fill('Prefill Co');
    await person.fill('  N. Other ');
    const yearEnd = page.getByLabel('Financial year end');
    await yearEnd.fill('2026-02-28');
    await yearEnd.press('Enter');
    const rate = page.getByLabel('Tax rate (%)');
    const open = page.getByRole('button', { name: 'Open workbook' });
    const rateMessage = page.getByText('Tax rate must be between 1% and 100%');
    for (const [typed, accepted, message] of [
      ['0', false, true],
      ['', false, false],
      ['100.01', false, true],
      ['0.5', true, false],
      ['100', true, false],
      ['27', true, false],
    ]) {
      await rate.fill(typed);
      await until(async () => (await open.isDisabled()) === !accepted, `Open workbook ${accepted ? 'enabled' : 'disabled'} at ${JSON.stringify(typed)}`);
      assert.equal(await rateMessage.count(), message ? 1 : 0, `the rate message at ${JSON.stringify(typed)}`);
      // The refusal describes the field; the field's name stays its label.
      const named = page.getByRole('spinbutton', { name: 'Tax rate (%)', exact: true });
      assert.equal(await named.getAttribute('aria-invalid'), message ? 'true' : null, `invalid at ${JSON.stringify(typed)}`);
      assert.equal(await fieldDescription(named), message ? await rateMessage.textContent() : null, `described at ${JSON.stringify(typed)}`);
    }
    const asked = prompts().length;
    await page.getByRole('button', { name: 'Open workbook' }).click();
    await toolbarShows(page, 'Prefill Co', 'FYE 28 Feb 2026');
    await page.getByRole('status').getByText(/^Saved \d\d:\d\d$/).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik.tax.responsiblePerson')), 'N. Other');
    assert.equal(prompts().length, asked, 'a first setup asks no carry question');
    const row = (await saved()).find((w) => w.entityName === 'Prefill Co');
    assert.equal((await stored(row.id)).responsiblePerson, 'N. Other');
  });

  it('asks the carry question on a rename: "yes" keeps the brought-forward figures, "no" zeroes them, blanks alone ask nothing', async () => {
    await openSaved('Old Name (Pty) Ltd');
    const steps = [
      { name: 'Mid Name (Pty) Ltd', previous: 'Old Name (Pty) Ltd', answer: true, s6quat: carried.s6quat, opening: 900 },
      { name: '  Mid Name (Pty) Ltd  ', previous: null, answer: null, s6quat: carried.s6quat, opening: 900 },
      { name: 'New Name (Pty) Ltd', previous: 'Mid Name (Pty) Ltd', answer: false, s6quat: { unusedRebateBroughtForward: 0, foreignIncomeIncluded: 0, foreignTaxPaid: 0 }, opening: 0 },
    ];
    for (const step of steps) {
      await editSetup();
      const asked = prompts().length;
      if (step.answer !== null) answerNext(step.answer);
      await page.getByLabel('Company name').fill(step.name);
      await page.getByRole('button', { name: 'Open workbook' }).click();
      const shown = step.name.trim();
      await toolbarShows(page, shown, 'FYE 28 Feb 2026');
      if (step.previous === null) {
        assert.equal(prompts().length, asked, `no question for ${JSON.stringify(step.name)}`);
      } else {
        await until(() => prompts().length === asked + 1, 'the carry question');
        assert.equal(prompts().at(-1).message, `Carry opening SARS and s6quat b/f from ${step.previous}?`);
      }
      const file = await until(async () => {
        const workbook = await stored(fixtureId);
        return workbook.companyName === shown ? workbook : null;
      }, `the saved ${shown}`);
      assert.deepEqual(
        {
          unusedRebateBroughtForward: file.currentTax.s6quat.unusedRebateBroughtForward,
          foreignIncomeIncluded: file.currentTax.s6quat.foreignIncomeIncluded,
          foreignTaxPaid: file.currentTax.s6quat.foreignTaxPaid,
        },
        step.s6quat,
        shown,
      );
      assert.equal(file.currentTax.taxBalance.openingTaxBalance, step.opening, shown);
      // the figures the question is not about are carried whatever the answer
      assert.equal(file.currentTax.s6quat.foreignIncomeTaxRate, 12);
      assert.equal(file.currentTax.taxBalance.provisionalPayments, 40);
    }
    assert.equal((await saved()).filter((w) => w.entityName.includes('Name')).length, 1, 'every rename updates the same workbook');
  });

  it('the year-end field: typed forms accepted and refused, and Escape restores the value', async () => {
    await editSetup();
    const yearEnd = page.getByLabel('Financial year end');
    const message = page.getByText('Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.');
    const commit = async (text) => {
      await yearEnd.fill(text);
      await yearEnd.press('Enter');
    };
    await commit('1/3/2026');
    assert.equal(await message.count(), 0);
    const kept = await yearEnd.inputValue();
    for (const refused of ['31/02/2026', '2026-2-28', '28-02-2026', '1899-12-31', '2101-01-01']) {
      await commit(refused);
      await message.waitFor();
      assert.equal(await yearEnd.inputValue(), kept, `${refused} keeps the previous date`);
      assert.equal(await yearEnd.getAttribute('aria-invalid'), 'true', refused);
    }
    await commit('  2026-02-28  ');
    await until(async () => (await message.count()) === 0, 'the message to clear');
    assert.notEqual(await yearEnd.inputValue(), kept, 'the padded date is taken');
    const taken = await yearEnd.inputValue();
    // Escape drops a refused text, saying what it gave back, and keeps the focus in the field
    await yearEnd.click();
    await yearEnd.fill('31/02/2026');
    await yearEnd.press('Escape');
    assert.equal(await yearEnd.inputValue(), taken);
    await page.getByText(`"31/02/2026" is not a date; the field shows ${taken} again.`).waitFor();
    assert.equal(await yearEnd.evaluate((el) => el === document.activeElement), true);
    assert.equal(await page.getByRole('dialog', { name: 'Choose date' }).count(), 0);
    // Tab moves on and takes the calendar with it: nothing stands over "Open workbook"
    await yearEnd.click();
    await page.getByRole('dialog', { name: 'Choose date' }).waitFor();
    await yearEnd.press('Tab');
    assert.equal(await page.getByRole('dialog', { name: 'Choose date' }).count(), 0);
    assert.equal(await yearEnd.evaluate((el) => el === document.activeElement), false);
    const openWorkbook = page.getByRole('button', { name: 'Open workbook' });
    const uncovered = (button) => {
      const r = button.getBoundingClientRect();
      return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === button;
    };
    assert.equal(await openWorkbook.evaluate(uncovered), true);
    // the form opens the workbook on the date the field took
    await openWorkbook.click();
    await toolbarShows(page, 'New Name (Pty) Ltd', 'FYE 28 Feb 2026');
  });

  it('the calendar: "›" on 31 January gives 28 February (29 in a leap year), and the year buttons stop at 1900 and 2100', async () => {
    await editSetup();
    const yearEnd = page.getByLabel('Financial year end');
    const calendar = page.getByRole('dialog', { name: 'Choose date' });
    const focusedDay = () => calendar.locator('[data-focused]').getAttribute('aria-label');
    for (const [january, januaryWords, februaryWords] of [
      ['2026-01-31', '31 January 2026', '28 February 2026'],
      ['2028-01-31', '31 January 2028', '29 February 2028'],
    ]) {
      await page.getByRole('heading', { name: 'Set up the workbook' }).click();
      await yearEnd.fill(january);
      await yearEnd.press('Tab');
      await yearEnd.click();
      await calendar.waitFor();
      assert.equal(await focusedDay(), `Choose ${januaryWords}`);
      await calendar.getByRole('button', { name: 'Next month' }).click();
      await calendar.getByText(`February ${january.slice(0, 4)}`).waitFor();
      assert.equal(await focusedDay(), `Choose ${februaryWords}`);
      await calendar.getByRole('button', { name: `Choose ${februaryWords}` }).click();
      await until(async () => (await yearEnd.inputValue()) !== '' && (await calendar.count()) === 0, 'the chosen day');
    }
    for (const [date, title, disabled, enabled] of [
      ['1900-01-15', 'January 1900', ['Previous year', 'Previous month'], ['Next month', 'Next year']],
      ['1900-06-15', 'June 1900', ['Previous year'], ['Previous month', 'Next month', 'Next year']],
      ['2100-12-15', 'December 2100', ['Next year', 'Next month'], ['Previous month', 'Previous year']],
    ]) {
      await page.getByRole('heading', { name: 'Set up the workbook' }).click();
      await yearEnd.fill(date);
      await yearEnd.press('Tab');
      await yearEnd.click();
      await calendar.getByText(title).waitFor();
      for (const name of disabled) assert.equal(await calendar.getByRole('button', { name }).isDisabled(), true, `${name} in ${title}`);
      for (const name of enabled) assert.equal(await calendar.getByRole('button', { name }).isDisabled(), false, `${name} in ${title}`);
      await yearEnd.press('Escape');
    }
    // Enter that takes a new date closes the calendar, the focus kept in the field for Tab to move on
    await yearEnd.click();
    await calendar.waitFor();
    await yearEnd.fill('2026-02-28');
    await yearEnd.press('Enter');
    await until(async () => (await calendar.count()) === 0, 'the calendar to close');
    assert.equal(await yearEnd.evaluate((el) => el === document.activeElement), true);
    assert.equal(await yearEnd.inputValue(), '28/02/2026');
    await page.getByRole('button', { name: 'Open workbook' }).click();
    await toolbarShows(page, 'New Name (Pty) Ltd', 'FYE 28 Feb 2026');
  });

  it('the amount field reads typed figures case for case and refuses the unreadable', async () => {
    await tab('Current Tax').click();
    const profit = page.getByLabel('Net profit before tax');
    const problem = page.getByText('Enter a valid number. The previous value has not changed.');
    for (const [typed, raw, shown] of [
      ['1 234,56', '1234.56', 'R 1,234.56'],
      ['1,234', '1234', 'R 1,234.00'],
      ['1.234.567', '1234567', 'R 1,234,567.00'],
      ['(R500)', '-500', '-R 500.00'],
      ['R-500', '-500', '-R 500.00'],
      ['12.5.6', '125.6', 'R 125.60'],
      ['1,5', '1.5', 'R 1.50'],
      ['-0', '', 'R 0.00'],
    ]) {
      await commitAmount(profit, '7');
      await commitAmount(profit, typed);
      await until(async () => (await profit.inputValue()) === shown, `${typed} shown as ${shown}`);
      assert.equal(await problem.count(), 0, typed);
      await profit.focus();
      assert.equal(await profit.inputValue(), raw, `${typed} is held as ${raw || 'zero'}`);
      await profit.press('Enter');
    }
    await commitAmount(profit, '-1234.5');
    await commitAmount(profit, '-R-5');
    await problem.waitFor();
    assert.equal(await profit.inputValue(), '-R 1,234.50', 'a refused text keeps the figure');
    assert.equal(await profit.getAttribute('aria-invalid'), 'true');
    // whole rand, the accounting loss in parentheses on the taxable income lines
    const line = (label) => page.locator('.tax-line').filter({ has: page.getByText(label, { exact: true }) }).locator('.tax-amount').first();
    await until(async () => (await line('Taxable income / (assessed loss)').textContent()) === nbsp('(R 1 234)'), 'the bracketed taxable loss');
    assert.equal(await line('Accounting profit').textContent(), nbsp('(R 1 234)'));
    await tab('Reconciliation / Review').click();
    const figure = page.getByLabel('Reconciliation figures').locator('div').filter({ has: page.getByRole('term').getByText('Accounting profit before tax', { exact: true }) }).getByRole('definition');
    await until(async () => (await figure.textContent()) === nbsp('-R 1 234'), 'the whole-rand loss with its minus sign');
    await tab('Current Tax').click();

    const opening = page.getByRole('textbox', { name: 'Opening assessed loss (prior year closing)' });
    await commitAmount(opening, '-1234.5');
    await page.getByText('Entered as \u22121,234.50; used as 0.00.').waitFor();
    await commitAmount(opening, '0');
    await until(async () => (await page.getByText(/^Entered as /).count()) === 0, 'the statement to go');
    await commitAmount(profit, '0');
  });

  it('the item picker: label and group hits before keyword hits, one heading per group, Escape returns the focus, and it opens above a button near the window bottom', async () => {
    const permanent = page.getByRole('region', { name: 'Permanent differences' });
    await permanent.getByRole('button', { name: '+ Add permanent difference' }).click();
    const picker = permanent.getByRole('combobox', { name: 'Item' }).first();
    await picker.click();
    const filter = page.getByRole('textbox', { name: 'Filter item options' });
    await filter.waitFor();
    const options = page.getByRole('listbox').getByRole('option');
    const all = await options.allTextContents();
    assert.ok(all.length > 5, 'the catalogue is listed');
    const headings = await page.locator('.tax-item-picker__group').allTextContents();
    assert.equal(new Set(headings).size, headings.length, 'each group heading once where the group changes');

    // "section 12" is in one item's label and in other items' act references only
    await filter.fill('  SECTION 12 ');
    const hits = await options.allTextContents();
    const byLabel = hits.filter((text) => text.toLowerCase().includes('section 12'));
    assert.ok(byLabel.length > 0 && hits.length > byLabel.length, `label and act-reference hits: ${hits.join(', ')}`);
    assert.deepEqual(hits.slice(0, byLabel.length), byLabel, 'label hits come before act-reference hits');
    const inListOrder = (list) => [...list].sort((a, b) => all.indexOf(a) - all.indexOf(b));
    assert.deepEqual(byLabel, inListOrder(byLabel));
    assert.deepEqual(hits.slice(byLabel.length), inListOrder(hits.slice(byLabel.length)));
    await filter.fill('zzqq');
    await page.getByText('No items match “zzqq”.').waitFor();
    await filter.press('Escape');
    await until(async () => (await filter.count()) === 0, 'the panel to close');
    assert.equal(await picker.evaluate((el) => el === document.activeElement), true, 'Escape returns the focus to the button');

    const box = async (locator) => locator.evaluate((el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom };
    });
    const panel = page.locator('.tax-item-picker__panel');
    await picker.scrollIntoViewIfNeeded();
    const roomy = await box(picker);
    const size = page.viewportSize() ?? (await page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight })));
    if (size.height - roomy.bottom < 200) await page.setViewportSize({ width: size.width, height: Math.ceil(roomy.bottom + 400) });
    await picker.click();
    await panel.waitFor();
    const below = await box(picker);
    assert.equal(Math.round((await box(panel)).top), Math.round(below.bottom + 4), 'below the button, 4 pixels from it');
    await picker.click();
    await until(async () => (await panel.count()) === 0, 'the panel to close');

    await page.setViewportSize({ width: size.width, height: Math.ceil(below.bottom + 60) });
    await picker.scrollIntoViewIfNeeded();
    const low = await box(picker);
    assert.ok(await page.evaluate(() => window.innerHeight) - low.bottom < 120, 'the button sits near the bottom edge');
    await picker.click();
    await panel.waitFor();
    const placed = await box(panel);
    assert.equal(Math.round(placed.bottom), Math.round(low.top - 4), 'above the button, 4 pixels from it');
    assert.ok(placed.top >= 8, '8 pixels from the window edge');
    await picker.click();
    await page.setViewportSize({ width: size.width, height: size.height });
  });

  it('a year end such as 2026-13-01 gives no label in the toolbar, and the roll dialog names "this workbook"', async () => {
    const workbook = await app.invoke('create_tax_workbook', {
      request: {
        entityName: 'Odd Date Co',
        workbook: { disclaimerAccepted: true, setupComplete: true, companyName: 'Odd Date Co', responsiblePerson: 'T. Preparer', financialYearEnd: '2026-13-01', taxRate: 27 },
      },
    });
    assert.ok(workbook.value.id, JSON.stringify(workbook));
    answerNext(true);
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Open ▾' }).click();
    await page.locator('.tax-menu__row').filter({ hasText: 'Odd Date Co' }).getByRole('button').first().click();
    await toolbarShows(page, 'Odd Date Co');
    assert.doesNotMatch(await page.locator('.tax-topbar').textContent(), /FYE/);
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Roll to next year' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Roll this workbook into the next financial year?' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await until(async () => (await dialog.count()) === 0, 'the roll dialog to close');
    assert.equal((await saved()).filter((w) => w.entityName === 'Odd Date Co').length, 1, 'nothing rolled');
    // a cancelled roll leaves the menu open
    await page.getByRole('button', { name: 'Close workbook actions' }).click();
    await until(async () => (await page.getByRole('region', { name: 'Workbook actions' }).count()) === 0, 'the menu to close');
  });

  it('the review panel: counts, no reason field on a blocking item, and an accepted item listed with its date, name and reason', async () => {
    answerNext(true);
    const workbook = await app.invoke('create_tax_workbook', {
      request: {
        entityName: 'Review Co',
        workbook: {
          disclaimerAccepted: true,
          setupComplete: true,
          companyName: 'Review Co',
          responsiblePerson: 'T. Preparer',
          financialYearEnd: '2026-02-28',
          taxRate: 27,
          currentTax: { cgt: { netCapitalGain: -500, netCapitalLoss: -1 } },
          deferredTax: { schedule: [{ id: 'row-1', description: 'Plant', inputMode: 'measured', itemKind: 'asset', closingCarryingAmount: null, closingTaxBase: null }] },
        },
      },
    });
    assert.ok(workbook.value.id, JSON.stringify(workbook));
    await openSaved('Review Co');
    await tab('Reconciliation / Review').click();
    const panel = page.getByRole('region', { name: 'Final review' });
    await panel.getByText('3 open · 1 must be fixed', { exact: true }).waitFor();
    // the export asks first, with the count and the blocking sentence
    await page.getByRole('button', { name: 'Export workbook' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Export workbook with review warnings?' });
    await ask.getByText('This workbook has 3 open review warnings. The Warnings sheet will be included.').waitFor();
    await ask
      .getByText('1 of them cannot be accepted away: a figure is missing or the computation does not tie. Fix those at their worksheet before relying on this export.')
      .waitFor();
    await ask.getByRole('button', { name: 'Cancel' }).click();
    await until(async () => (await ask.count()) === 0, 'the export dialog to close');
    const items = panel.locator('.tax-review-panel__item');
    const blocking = items.filter({ hasText: 'Must be fixed' });
    const advisory = items.filter({ hasText: 'Net capital gain was negative' });
    assert.equal(await blocking.count(), 1);
    await blocking.getByText('This one cannot be accepted — a figure is missing or the computation does not tie.').waitFor();
    assert.equal(await blocking.getByRole('textbox').count(), 0, 'no reason field on a blocking item');
    assert.equal(await blocking.getByRole('button', { name: 'Accept' }).count(), 0, 'no Accept on a blocking item');
    await advisory.getByText('How to fix it: Check the figure you entered.', { exact: false }).waitFor();

    const message = 'Net capital gain was negative and was treated as zero. Enter the amount as a net capital loss if that is the intended figure.';
    const reason = advisory.getByRole('textbox', { name: `Reason for accepting: ${message}` });
    assert.equal(await reason.getAttribute('placeholder'), 'Reason (optional) — kept with the workbook and exported');
    await reason.fill('  Loss per the CGT working paper  ');
    await advisory.getByRole('button', { name: 'Accept' }).click();
    await panel.getByText('2 open · 1 must be fixed · 1 accepted', { exact: true }).waitFor();
    await panel.getByRole('button', { name: 'Show 1 accepted item' }).click();
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}/${String(d.getMonth() + 1).padStart(2, '0')}/${String(d.getDate()).padStart(2, '0')}`;
    });
    await panel.getByText(`Accepted ${today} by T. Preparer — Loss per the CGT working paper`, { exact: true }).waitFor();
    await page.getByRole('status').getByText('Unsaved changes').waitFor();
    await panel.getByRole('button', { name: 'Hide 1 accepted item' }).click();
    await panel.getByRole('button', { name: 'Show 1 accepted item' }).click();
    await panel.getByRole('button', { name: 'Reopen' }).click();
    await panel.getByText('3 open · 1 must be fixed', { exact: true }).waitFor();
  });

  it('"Save as PDF" with stale figures compiles first and prints without the stale banner', async () => {
    // The reopened acceptance above left the figures stale; the Reconciliation page does not compile for it.
    const banner = page.getByText('Totals may be stale — recompile to refresh journals, disclosures, and reconciliation figures.');
    await banner.waitFor();
    await page.evaluate(() => {
      window.__printed = [];
      window.print = () => {
        window.__printed.push({ stale: document.body.innerText.includes('Totals may be stale'), updating: document.body.innerText.includes('Compiled figures updating') });
      };
    });
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('button', { name: 'Save as PDF' }).click();
    const printed = await until(async () => {
      const list = await page.evaluate(() => window.__printed);
      return list.length > 0 ? list : null;
    }, 'the print dialog');
    assert.deepEqual(printed, [{ stale: false, updating: false }]);
    assert.equal(await page.getByRole('region', { name: 'Workbook actions' }).count(), 0, 'the menu closes');
  });

  it('the start screen greeting: the stored index steps round (4 gives 0, unreadable or negative gives 0), and the part of the day changes at 05:00', async () => {
    const headline = page.locator('#tax-startup-title');
    const start = async (stored) => {
      await page.evaluate((value) => localStorage.setItem('ledvik.tax.startupWelcome.index', value), stored);
      // the unsaved workbook asks before the page goes
      page.once('dialog', (dialog) => void dialog.accept());
      await page.reload();
      await page.getByRole('list', { name: 'Saved entities' }).waitFor();
    };
    // The clock runs while the page reloads, which takes a while on a busy
    // machine: it starts well before five and is held half a minute short of
    // it once the reloads are done.
    await page.clock.install({ time: new Date(2027, 0, 2, 4, 0, 0) });
    for (const [stored, text, next] of [
      ['4', 'That time of the year again?', '0'],
      ['-2', 'That time of the year again?', '0'],
      ['x7', 'That time of the year again?', '0'],
      ['3', 'Death, love and taxes.', '4'],
      ['0', 'A fine night for deferred tax clarity', '1'],
    ]) {
      await start(stored);
      assert.equal(await headline.textContent(), text, `stored ${stored}`);
      assert.equal(await page.evaluate(() => localStorage.getItem('ledvik.tax.startupWelcome.index')), next, `stored ${stored}`);
    }
    // A busy machine can let a second of real time into the held clock, so
    // the last look before five is ten seconds short of it (the minute's
    // edge itself is the rules' own test).
    await page.clock.pauseAt(new Date(2027, 0, 2, 4, 59, 30));
    await page.clock.runFor(20_000);
    assert.equal(await headline.textContent(), 'A fine night for deferred tax clarity', 'still night at 04:59:50');
    await page.clock.runFor(11_000);
    await until(async () => (await headline.textContent()) === 'A fine morning for deferred tax clarity', 'morning at 05:00');
  });
});

describe("the setup form's limited texts", () => {
  let app;
  let page;
  before(async () => {
    app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
    page = app.page;
    await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    await page.evaluate(() => localStorage.setItem('ledvik-tax-return-builder.disclaimerAccepted.v1', 'true'));
    await page.reload();
  });
  after(async () => {
    await app?.stop();
  });

  it('cuts a company name or responsible person past 50 characters and says so at the field', async () => {
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByRole('heading', { name: 'Set up the workbook' }).waitFor();
    for (const [label, length, cut] of [
      ['Company name', 300, 'The last 250 were cut.'],
      ['Responsible person', 51, 'The last one was cut.'],
    ]) {
      const field = page.getByLabel(label);
      await field.fill('x'.repeat(length));
      assert.equal(await field.inputValue(), 'x'.repeat(50));
      const said = `Only the first 50 characters are kept. ${cut}`;
      await page.getByRole('status').getByText(said, { exact: true }).waitFor();
      const describedBy = await field.getAttribute('aria-describedby');
      assert.equal(await page.locator(`[id="${describedBy}"]`).textContent(), said);
      await field.fill('Short name');
      assert.equal(await page.getByText(said).count(), 0);
    }
  });
});
