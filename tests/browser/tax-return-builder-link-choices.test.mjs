// The deferred tax schedule's "Linked difference" drop-down through the real
// program in Chromium: closed, it holds only the empty choice and the chosen
// one; pressed or focused, every group and line is offered; a choice made
// then links the row, and the closed drop-down shows it.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startOnFixture, until } from './tax-return-builder-fixture.mjs';

const line = (id, description, amount) => ({ id, description, amount, actReference: '', treatment: '', deferredLinkKey: '' });

describe('the deferred tax link drop-down', () => {
  let app;
  let page;

  before(async () => {
    app = await startOnFixture('Fixture Links (Pty) Ltd', {
      currentTax: {
        accountingProfit: 500000,
        temporaryDifferences: [line('t-1', 'Leave pay provision', 8000), line('t-2', 'Prepaid rent', -3000), line('t-3', 'Warranty accrual', 1200)],
      },
      deferredTax: {
        schedule: [
          { id: 'row-1', description: 'Leave pay', deferredLinkKey: 't-2', inputMode: 'measured', itemKind: 'liability', closingCarryingAmount: 8000, closingTaxBase: 0 },
          { id: 'row-2', description: 'Rent', deferredLinkKey: '', inputMode: 'measured', itemKind: 'asset', closingCarryingAmount: 3000, closingTaxBase: 0 },
        ],
        priorYearReview: [],
      },
    });
    page = app.page;
    await page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name: 'Deferred Tax' }).click();
  });
  after(async () => {
    await app?.stop();
  });

  const schedule = () => page.getByRole('region', { name: 'Deferred tax schedule' });
  const select = (rowId) => schedule().locator(`[data-row-id="${rowId}"]`).getByRole('combobox', { name: 'Linked difference' });
  /** The drop-down's options (optgroup label first where grouped) and the text it shows. */
  const read = (rowId) =>
    select(rowId).evaluate((element) => ({
      options: [...element.options].map((option) => (option.parentElement.tagName === 'OPTGROUP' ? `${option.parentElement.label}: ${option.text}` : option.text)),
      shown: element.selectedOptions[0]?.text ?? null,
    }));
  const every = [
    '— unlinked —',
    'Groups (all lines net together): Provision for leave pay — 1 line',
    'Single lines: Leave pay provision',
    'Single lines: Prepaid rent',
    'Single lines: Warranty accrual',
  ];

  it('closed, holds the empty choice and the chosen line, showing the chosen one', async () => {
    await select('row-1').waitFor();
    assert.deepEqual(await read('row-1'), { options: ['— unlinked —', 'Prepaid rent'], shown: 'Prepaid rent' });
    assert.deepEqual(await read('row-2'), { options: ['— unlinked —'], shown: '— unlinked —' });
  });

  it('pressed, offers every group and line with the chosen one still chosen, and closes back', async () => {
    await select('row-1').click();
    assert.deepEqual(await read('row-1'), { options: every, shown: 'Prepaid rent' });
    await page.keyboard.press('Escape');
    await schedule().getByRole('heading', { name: 'Deferred tax schedule' }).click();
    await until(async () => (await read('row-1')).options.length === 2, 'the drop-down to hold two options again');
    assert.deepEqual(await read('row-1'), { options: ['— unlinked —', 'Prepaid rent'], shown: 'Prepaid rent' });
  });

  it('focused, offers every choice; a line chosen links the row and the closed drop-down shows it', async () => {
    await select('row-2').focus();
    assert.deepEqual((await read('row-2')).options, every);
    await select('row-2').selectOption({ label: 'Warranty accrual' });
    const check = page.getByRole('region', { name: 'Consistency check' });
    await check.getByRole('row').filter({ hasText: 'Rent' }).filter({ hasText: 'Warranty accrual' }).waitFor();
    await schedule().getByRole('heading', { name: 'Deferred tax schedule' }).click();
    await until(async () => (await read('row-2')).options.length === 2, 'the drop-down to hold two options again');
    assert.deepEqual(await read('row-2'), { options: ['— unlinked —', 'Warranty accrual'], shown: 'Warranty accrual' });
  });
});
