// The tax program's workbook pages through the real program in Chromium,
// on a fixture workbook saved through the program's own command: the
// Current Tax page's tables and tax rules, the figures flowing to the
// deferred tax schedule, the reconciliation, journals and disclosures.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startOnFixture } from './tax-return-builder-fixture.mjs';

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

/** Every money figure of a page's text in whole rand, in the screen format. */
function assertWholeRand(text) {
  const figures = text.match(/-?R[\u00a0 ]?\d(?:[\d\u00a0 ,.]*\d)?/g) ?? [];
  assert.ok(figures.length > 5, figures.join(' | '));
  for (const figure of figures) assert.match(figure, /^-?R\u00a0\d{1,3}(\u00a0\d{3})*$/, 'whole rand in the screen format');
}

describe('the tax program pages', () => {
  let app;
  let page;

  before(async () => {
    app = await startOnFixture('Fixture Farming (Pty) Ltd');
    page = app.page;
  });
  after(async () => {
    await app?.stop();
  });

  const permanent = () => page.getByRole('region', { name: 'Permanent differences' });
  const temporary = () => page.getByRole('region', { name: 'Temporary differences' });
  const tab = (name) => page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name });
  const commitAmount = async (field, text) => {
    await field.click();
    await field.fill(text);
    await field.press('Enter');
  };
  const figure = (name) =>
    page.getByLabel('Reconciliation figures').locator('div').filter({ has: page.getByRole('term').getByText(name, { exact: true }) }).getByRole('definition').textContent();
  const pick = async (table, rowIndex, item) => {
    await table.getByRole('combobox', { name: 'Item' }).nth(rowIndex).click();
    await page.getByRole('textbox', { name: 'Filter item options' }).fill(item);
    await page.getByRole('option', { name: item, exact: true }).click();
  };

  it('shows a new workbook with both tables empty, the suggested counts and a search without a hit', async () => {
    for (const [table, count] of [
      [permanent(), 3],
      [temporary(), 20],
    ]) {
      await table.getByText('No amounts entered yet. Use Add below, or show suggested items.').waitFor();
      await table.getByRole('button', { name: `Show suggested items (${count})` }).waitFor();
    }
    await permanent().getByRole('searchbox').fill('x');
    await permanent().getByText('No items match “x”.').waitFor();
    await permanent().getByRole('searchbox').fill('');
  });

  it('computes tax 275,400 and deferred −2,700 from profit, a fine and the leave-pay pair, and the reconciliation agrees', async () => {
    await commitAmount(page.getByLabel('Net profit before tax'), '1000000');
    await permanent().getByRole('button', { name: '+ Add permanent difference' }).click();
    await pick(permanent(), 0, 'Fines and penalties');
    await commitAmount(permanent().getByLabel('Amount').first(), '10000');

    await temporary().getByRole('button', { name: '+ Add temporary difference' }).click();
    await pick(temporary(), 0, 'Provision for leave pay');
    const amounts = temporary().getByLabel('Amount');
    await until(async () => (await amounts.count()) === 2, 'the leave-pay pair');
    await commitAmount(amounts.nth(0), '-20000');
    await commitAmount(amounts.nth(1), '30000');

    const bar = page.getByRole('status', { name: 'Current tax totals' });
    await until(async () => (await bar.getByTestId('bar-current-tax').textContent()) === nbsp('R 275 400'), 'the current tax of 275,400');

    await tab('Deferred Tax').click();
    const schedule = page.getByRole('region', { name: 'Deferred tax schedule' });
    await schedule.getByText(nbsp('Total DTA: R 8 100')).waitFor();
    const pulled = schedule.getByRole('row').filter({ has: page.getByRole('textbox', { name: 'Description' }) });
    assert.equal(await pulled.count(), 1);

    await tab('Reconciliation / Review').click();
    await page.getByText('✓ Reconciliation agrees to total tax expense').waitFor();
    assert.equal(await figure('Current tax charge'), nbsp('R 275 400'));
    assert.equal(await figure('Deferred tax movement'), nbsp('-R 2 700'));
    assert.equal(await figure('Total tax expense / charge'), nbsp('R 272 700'));

    await tab('Journals').click();
    await page.getByRole('heading', { name: 'Tax journals' }).waitFor();
    assert.ok((await page.getByRole('cell', { name: '—', exact: true }).count()) > 0, 'a zero side shows a dash');
    await tab('Disclosures').click();
    await page.getByText('Disclosure total tax expense agrees to the reconciliation.').waitFor();
    await page.getByText(nbsp('Accounting profit before tax R 1 000 000 at the statutory rate of 27.00%'), { exact: false }).waitFor();
    assertWholeRand(await page.getByRole('region', { name: 'Income tax expense', exact: true }).innerText());
    await page.getByRole('region', { name: 'Deferred tax', exact: true }).getByText(nbsp('Closing deferred tax assets R 8 100; closing deferred tax liabilities R 0; net R 8 100.')).waitFor();
  });

  it('a capital gain of 100,000 opens the reconciliation by 21,600 until a preparer item with label and reason closes it', async () => {
    await tab('Current Tax').click();
    await page.getByText('Capital gains tax', { exact: true }).click();
    await page.getByRole('button', { name: 'Work out capital gains tax' }).click();
    const worksheet = page.getByRole('dialog', { name: 'Capital Gains Tax' });
    await worksheet.waitFor();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Net capital gain per user CGT working paper' }), '100000');
    // 100,000 at the 80% inclusion rate, taxed at 27%
    const taxableGain = (100000 * 80) / 100;
    const extraTax = (taxableGain * 27) / 100;
    assert.equal(extraTax, 21600);
    const included = worksheet.locator('dl > div').filter({ has: page.getByRole('term').getByText('Taxable capital gain included in taxable income', { exact: true }) }).getByRole('definition');
    await until(async () => (await included.textContent()) === nbsp(`R ${taxableGain / 1000} 000`), 'the taxable capital gain of 80,000');
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
    await until(async () => (await page.getByTestId('bar-current-tax').textContent()) === nbsp('R 297 000'), 'the current tax with the gain');

    await tab('Reconciliation / Review').click();
    await page.getByText(nbsp('Reconciliation open by R 21 600— review the items below')).waitFor();
    await page.getByRole('button', { name: '+ Add preparer recon item' }).click();
    await page.getByLabel('Preparer item description').fill('Taxable capital gain');
    await commitAmount(page.getByRole('textbox', { name: 'Preparer item tax effect' }), '21600');
    // without a reason the item does not apply
    await page.getByText(nbsp('Reconciliation open by R 21 600— review the items below')).waitFor();
    await page.getByLabel('Preparer item reason').selectOption('Other');
    await page.getByText('✓ Reconciliation agrees to total tax expense').waitFor();
    const statement = nbsp('This item equals the open reconciliation difference of R 21 600. It closes the recon; it does not explain the cause.');
    assert.ok((await page.getByText(statement).count()) >= 1, 'the preparer item carries its statement');
    // One money format on the page: every figure, the field and the statement in whole rand.
    assert.equal(await page.getByRole('textbox', { name: 'Preparer item tax effect' }).inputValue(), nbsp('R 21 600'));
    assertWholeRand(await page.locator('body').innerText());
  });

  it('refuses a negative provisional payment at its field, keeping the payment before it and the closing balance', async () => {
    await tab('Current Tax').click();
    const presentation = page.getByRole('region', { name: 'Current tax presentation' });
    const payment = presentation.getByRole('textbox', { name: 'Less: first provisional tax payment' });
    const closing = () => presentation.locator('.tax-line').filter({ hasText: 'Closing tax payable / (refundable)' }).innerText();
    await commitAmount(payment, '100000');
    await until(async () => (await payment.inputValue()) === 'R 100,000.00', 'the payment taken');
    const before = await closing();
    await commitAmount(payment, '-280000');
    await presentation.getByRole('alert').getByText('Enter as a positive amount — the app deducts it. The previous value has not changed.').waitFor();
    assert.equal(await payment.getAttribute('aria-invalid'), 'true');
    assert.equal(await payment.inputValue(), 'R 100,000.00');
    assert.equal(await closing(), before);
    await commitAmount(payment, '0');
    await until(async () => (await presentation.getByRole('alert').count()) === 0, 'the refusal cleared by a valid payment');
  });

  it('the tax rules: 28 asks for the declaration; unticked keeps 27; ticked applies it; back to 27 needs none', async () => {
    await tab('Current Tax').click();
    await page.getByText('Tax rules', { exact: true }).click();
    const rate = page.getByRole('textbox', { name: 'Tax rate (%)', exact: true });
    // Enter commits the figure; the dialog it opens must not take the same key as a press of Cancel.
    await commitAmount(rate, '28');
    const dialog = page.getByRole('alertdialog', { name: 'Change Tax rate (%) away from the default?' });
    await dialog.waitFor();
    await dialog.getByText('New value: 28% (default 27%).').waitFor();
    await dialog.getByRole('button', { name: 'Apply with declaration' }).click();
    await dialog.getByText('Tick the declaration to apply the change, or cancel to keep the default.').waitFor();
    await dialog.getByRole('checkbox', { name: 'Preparer declaration' }).check();
    await dialog.getByRole('button', { name: 'Apply with declaration' }).click();
    await until(async () => (await dialog.count()) === 0, 'the dialog to close');
    await page.getByText('Default: 27% — non-default value in effect').waitFor();
    await commitAmount(rate, '27');
    await page.getByText('Default: 27%', { exact: true }).waitFor();
    assert.equal(await page.getByRole('alertdialog').count(), 0);
  });

  it('the deferred tax schedule: a new measured row is incomplete, "click if zero" stores 0, a negative balance-only entry is refused', async () => {
    await tab('Deferred Tax').click();
    const schedule = page.getByRole('region', { name: 'Deferred tax schedule' });
    await schedule.getByRole('button', { name: '+ Add IAS 12 measured row' }).click();
    const row = schedule.getByRole('row').filter({ has: page.getByRole('textbox', { name: 'Description' }) }).last();
    await row.getByText('Incomplete inputs', { exact: true }).waitFor();
    await schedule.getByText('Closing carrying amount and closing tax base are not entered. Blank values are not treated as zero.').waitFor();
    await row.getByRole('button', { name: 'Set Closing carrying amount to nil' }).click();
    await schedule.getByText('Closing tax base is not entered. Blank values are not treated as zero.').waitFor();
    assert.equal(await row.getByRole('textbox', { name: 'Closing carrying amount' }).inputValue(), '0');

    await schedule.getByRole('button', { name: '+ Add row: I only have the deferred tax balance' }).click();
    const manual = schedule.getByRole('row').filter({ has: page.getByRole('textbox', { name: 'Closing balance' }) }).last();
    const closing = manual.getByRole('textbox', { name: 'Closing balance' });
    await commitAmount(closing, '250');
    await until(async () => (await closing.inputValue()) === '250', 'the stored balance');
    await commitAmount(closing, '-100');
    await manual
      .getByText('Manual DTA/DTL opening and closing balances must be zero or positive. Choose the position separately; the entered amount was not changed.')
      .waitFor();
    assert.equal(await closing.inputValue(), '250');
  });

  it('the first "Profit or loss on sale of assets" shows the disposal explainer once', async () => {
    await tab('Current Tax').click();
    for (const first of [true, false]) {
      await temporary().getByRole('button', { name: '+ Add temporary difference' }).click();
      const index = (await temporary().getByRole('combobox', { name: 'Item' }).count()) - 1;
      await pick(temporary(), index, 'Profit or loss on sale of assets');
      const explainer = page.getByRole('alertdialog', { name: 'Capital gains on this disposal' });
      if (first) {
        await explainer.getByText('the same figure appears in both places and is only applied once', { exact: false }).waitFor();
        await explainer.getByRole('button', { name: 'Enter it here instead' }).click();
      }
      await sleep(300);
      assert.equal(await explainer.count(), 0, first ? 'the explainer closes' : 'the explainer shows only once');
    }
  });

  it('the assessed loss worksheet: "partial" on a nil recognised amount takes the whole loss carried forward', async () => {
    await tab('Current Tax').click();
    await page.getByRole('button', { name: "Let's talk about that assessed loss" }).click();
    const worksheet = page.getByRole('dialog', { name: 'Assessed loss' });
    await worksheet.getByRole('heading', { name: 'Assessed loss calculation' }).waitFor();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Assessed loss brought forward' }), '5000000');
    // taxable income of 1,100,000 before the loss: the set-off is the greater of R1m and 80% of it
    const setOff = Math.max(1000000, 0.8 * 1100000);
    const carried = 5000000 - setOff;
    const question = worksheet.getByLabel(`Recognise a deferred tax asset on the ${nbsp(`R ${carried / 1000000} 000 000`)} carried forward?`);
    await question.waitFor();
    await question.selectOption('partial');
    const recognised = worksheet.getByRole('textbox', { name: 'Recognised assessed loss amount' });
    await until(async () => (await recognised.inputValue()) === 'R 4,000,000.00', 'the whole loss as the recognised amount');
    assert.equal(await recognised.isDisabled(), false);
    await worksheet.getByText('Deferred tax asset — closing').waitFor();
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
    // 4,000,000 recognised at 27%
    assert.equal(carried * 0.27, 1080000);
    const section = page.getByRole('region', { name: 'Assessed Loss' });
    await until(async () => (await section.textContent()).includes(`· deferred tax asset ${nbsp('R 1 080 000')}`), 'the recognised asset on the page');
  });

  it('the farming worksheet: an allowed deduction switches it on, it stays off once unticked, and the deferred tax button gives its reason', async () => {
    await tab('Current Tax').click();
    await page.getByText(/^First Schedule paragraph 12 — closing/).click();
    await page.getByRole('button', { name: 'Work out paragraph 12 capital development' }).click();
    const worksheet = page.getByRole('dialog', { name: 'Farming — Paragraph 12 capital development' });
    await worksheet.waitFor();
    const use = worksheet.getByRole('checkbox', { name: 'Use allowed deduction in tax calculation' });
    assert.equal(await use.isChecked(), false);
    await worksheet.getByText('Unavailable until you answer how the accounts treated this expenditure — the answer decides the carrying amount.').waitFor();
    assert.equal(await worksheet.getByRole('button', { name: 'Add to deferred tax schedule' }).isDisabled(), true);
    await commitAmount(worksheet.getByRole('textbox', { name: 'Capital development — opening balance' }), '900000');
    await until(() => use.isChecked(), 'the deduction switched on by itself');
    await use.uncheck();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Capital development — additions this year' }), '10000');
    await worksheet.getByText(nbsp('R 910 000')).first().waitFor();
    assert.equal(await use.isChecked(), false, 'the deduction stays off after the preparer switched it off');
    await worksheet.getByRole('radio', { name: /^Expensed/ }).check();
    // the whole balance fits under farming taxable income, so nothing is carried forward
    await worksheet.getByText('Unavailable because there is no qualifying balance carried forward to carry into deferred tax.').waitFor();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Non-farming taxable income' }), '1000000');
    await until(async () => !(await worksheet.getByRole('button', { name: 'Add to deferred tax schedule' }).isDisabled()), 'the button enabled');
    await worksheet.getByRole('button', { name: 'Add to deferred tax schedule' }).click();
    await worksheet.getByText('A capital-development deferred tax row is already on the schedule.').waitFor();
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
  });

  it('the 11(j) worksheet: the first active change adds the automatic deferred tax row, a later change refreshes it', async () => {
    const descriptions = async () => {
      await tab('Deferred Tax').click();
      const boxes = page.getByRole('region', { name: 'Deferred tax schedule' }).getByRole('textbox', { name: 'Description' });
      await boxes.first().waitFor();
      const values = [];
      for (let i = 0; i < (await boxes.count()); i += 1) values.push(await boxes.nth(i).inputValue());
      return values.filter((v) => v === 'Doubtful debts allowance (section 11(j))');
    };
    const openWorksheet = async () => {
      await tab('Current Tax').click();
      await page.getByText('Section 11(j) doubtful debts', { exact: true }).click();
      await page.getByRole('button', { name: 'Work out the doubtful debts allowance' }).click();
      const worksheet = page.getByRole('dialog', { name: 'Section 11(j) doubtful debts allowance' });
      await worksheet.waitFor();
      return worksheet;
    };
    assert.deepEqual(await descriptions(), []);
    let worksheet = await openWorksheet();
    await worksheet.getByRole('radio', { name: /Path B/ }).check();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Debts 120 days or more in arrears' }), '100000');
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
    assert.equal((await descriptions()).length, 1);
    worksheet = await openWorksheet();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Debts 60 to 119 days in arrears' }), '40000');
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
    assert.equal((await descriptions()).length, 1);
  });

  it('the donations worksheet: an expensed donation puts its add-back among the temporary lines, read only', async () => {
    await tab('Current Tax').click();
    await page.getByText('Section 18A donations', { exact: true }).click();
    await page.getByRole('button', { name: 'Work out the section 18A limit' }).click();
    const worksheet = page.getByRole('dialog', { name: 'Section 18A donations' });
    await worksheet.waitFor();
    await commitAmount(worksheet.getByRole('textbox', { name: 'Section 18A donations paid this year' }), '50000');
    await worksheet.getByRole('radio', { name: /^Yes — it was expensed/ }).check();
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
    const owned = temporary().getByRole('row', { name: /Donations expensed in the accounts — added back/ });
    await owned.waitFor();
    await owned.getByText('From the donations worksheet. Not edited here.').waitFor();
    assert.equal(await owned.getByRole('textbox').count(), 0, 'a worksheet line is not edited on the page');
    const taxable = page.getByRole('region', { name: 'Taxable income' });
    await taxable.getByText('Donations expensed in the accounts — added back').waitFor();
    await taxable.getByRole('button', { name: 'Open donations worksheet' }).click();
    await worksheet.getByRole('textbox', { name: 'Section 18A donations paid this year' }).waitFor();
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
  });

  it('the schedule workspace opens full screen with its footer chip, Escape closes it and the focus returns', async () => {
    await tab('Deferred Tax').click();
    const expand = page.getByRole('button', { name: 'Expand schedule' });
    await expand.click();
    const workspace = page.getByRole('dialog', { name: 'Deferred tax schedule' });
    await workspace.waitFor();
    await page.getByText('Schedule is open in the focused workspace. Close that view to edit it here again.').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Close schedule');
    await workspace.getByText(/^Consistency check (No linked rows|Agrees|Review)$/).waitFor();
    await workspace.getByRole('button', { name: '+ Add IAS 12 measured row' }).waitFor();
    await page.keyboard.press('Escape');
    await until(async () => (await workspace.count()) === 0, 'the workspace to close');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Expand schedule');
  });

  it('the link control: a leave-pay line shows the group it feeds, and Escape closes the panel', async () => {
    await tab('Current Tax').click();
    const links = temporary().getByRole('button', { name: /^Linked into / });
    await links.first().waitFor();
    // the picked pair and the two suggested leave-pay rows of a new workbook form one group of four
    await links.first().click();
    const panel = temporary().getByRole('group', { name: 'Linked difference' });
    await panel.getByText(/^This line is grouped with 3 other lines feeding .+, and they reconcile as one\. It pulls through to that line in the deferred tax note\.$/).waitFor();
    await panel.getByText('Breaking out reviews this line on its own. No tax figure changes.').waitFor();
    await panel.getByRole('button', { name: 'Break out' }).focus();
    await page.keyboard.press('Escape');
    await until(async () => (await panel.count()) === 0, 'the panel to close');
  });

  it('the section 20 election: captioned "Section 20", its three answers in the footer, "Before the donation" records that base', async () => {
    await tab('Current Tax').click();
    // a profit of 3,000,000 puts 80% of taxable income above R1m, so the
    // donation deducted earlier gives the two readings different limits
    await commitAmount(page.getByRole('textbox', { name: 'Net profit before tax' }), '3000000');
    await page.getByRole('button', { name: "Let's talk about that assessed loss" }).click();
    const election = page.getByRole('alertdialog', { name: 'How the 80% limit is read' });
    await election.waitFor();
    await election.locator('header').getByText('Section 20', { exact: true }).waitFor();
    assert.equal(await election.getByText('Workbook control').count(), 0);
    assert.deepEqual(await election.locator('footer').getByRole('button').allTextContents(), [
      "I'll choose on this page",
      'Before the donation',
      "After the donation — Ledvik's reading",
    ]);
    assert.equal(await election.locator('.tax-dialog__body').getByRole('button').count(), 0);
    await election.locator('footer').getByRole('button', { name: 'Before the donation' }).click();
    await until(async () => (await election.count()) === 0, 'the election dialog to close');
    const worksheet = page.getByRole('dialog', { name: 'Assessed loss' });
    assert.equal(await worksheet.getByRole('radio', { name: /^Before the donation/ }).isChecked(), true);
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
  });
});
