// Amounts on four workpapers in Chromium through the real program: a
// prepayment item shows its book closing and external balance in one form;
// cash and bank and borrowings show the suite's money form ("R 1,234.56",
// "-R 5,000.00") in tables, sentences and left fields; capital and reserves
// keeps its bracketed form. With LEDVIK_SHOTS set, each paper is also shot
// at 1,200 x 800 and 1,920 x 1,080 into that folder.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { itemOf, paperOf } from './balance-papers.mjs';
import { openPaper, openWindow, statusReads, world } from './balance-window.mjs';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

const program = 'ledvik_workpapers';
const client = 'Acme';
const yearEnd = '2026-02-28';
const shots = process.env.LEDVIK_SHOTS ?? null;

async function shoot(page, name) {
  if (shots === null) return;
  mkdirSync(shots, { recursive: true });
  for (const [width, height] of [[1200, 800], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: join(shots, `${name}-${width}.png`) });
  }
}

/** A scratch papers root with the engagement and a trial balance of these lines. */
function scratch(lines) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd, { overall: '150000', performance: '-5000', clearlyTrivial: '7500' })));
  writeFileSync(join(folder, 'trial-balance.v1.json'), JSON.stringify({ schema: 'ledvik.trialBalance.v1', sourcePath: '', sheetName: 'TB', skippedRows: [], sectionAccountCodes: [], lines }));
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  return iso;
}

const launched = (kind) => ({ LEDVIK_STATEMENT_KIND: kind, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd });
const rowText = async (table, name) => (await table.getByRole('row', { name }).innerText()).replace(/\s+/g, ' ');

/** Types into a field and leaves it, so it shows its stored form. */
async function leave(field, text) {
  await field.fill(text);
  await field.blur();
}

describe('amounts on the workpapers', () => {
  it('a prepayment item shows its book closing and its external balance in one form', async () => {
    const w = world();
    const paper = paperOf('prepayments', [{ accountCode: '8400', accountName: 'Prepaid insurance', current: '-5000', prior: '0' }], ['8400'], {
      items: [itemOf('item-a', '8400', 'Insurer', '-5000', { externalBalance: '-5000.00' })],
    });
    writeFileSync(join(w.folder, 'balance-prepayments-paper.json'), `${JSON.stringify(paper, null, 2)}\n`);
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      await page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: 'Item testing' }).click();
      const stage = page.getByRole('region', { name: 'One item, one audit story' });
      await stage.getByLabel('Item', { exact: true }).selectOption({ label: '1. Insurer' });
      assert.equal(await stage.getByLabel('Book closing', { exact: true }).inputValue(), '-5,000');
      assert.equal(await stage.getByLabel('External balance', { exact: true }).inputValue(), '-5,000');
      // Typed with its cents and left, the external balance still reads as the book closing does.
      await leave(stage.getByLabel('External balance', { exact: true }), '-4999.50');
      assert.equal(await stage.getByLabel('External balance', { exact: true }).inputValue(), '-4,999.50');
      await leave(stage.getByLabel('External balance', { exact: true }), '-5000.00');
      await shoot(page, 'prepayments');
    } finally {
      await app.stop();
    }
  });

  it('cash and bank shows the money form in its lead, its threshold sentence and a left statement field', async () => {
    const iso = scratch([
      { accountCode: '8400', accountName: 'FNB cheque', balance: '1234.56', priorBalance: '900' },
      { accountCode: '8410', accountName: 'Overdraft', balance: '-5000', priorBalance: '-4000' },
    ]);
    const app = await startProgram({ program, env: launched('cash-and-bank'), isolation: iso });
    try {
      const { page } = app;
      const wizard = page.getByRole('dialog', { name: 'Choose your cash and bank accounts' });
      await wizard.waitFor();
      assert.match(await rowText(wizard, /8400 FNB cheque/), /R 1,234\.56 R 900\.00/);
      await wizard.getByLabel('Select 8400 FNB cheque').check();
      await wizard.getByLabel('Select 8410 Overdraft').check();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByLabel('Kind of 8400').selectOption('bank');
      await wizard.getByLabel('Kind of 8410').selectOption('bank');
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      const lead = page.getByRole('table', { name: 'Cash and cash equivalents lead' });
      await lead.getByText('8410 Overdraft').waitFor();
      assert.match(await rowText(lead, /8400 FNB cheque/), /R 1,234\.56 R 900\.00 R 334\.56/);
      assert.match(await rowText(lead, /8410 Overdraft/), /-R 5,000\.00 -R 4,000\.00 -R 1,000\.00/);
      await page.getByText('of performance materiality (-R 5,000.00).', { exact: false }).waitFor();
      await shoot(page, 'cash');

      await page.getByRole('navigation', { name: 'Steps' }).getByRole('button', { name: /^\d+ Bank reconciliation/ }).click();
      const statement = page.getByLabel('Statement for FNB cheque', { exact: true });
      await leave(statement, '1234.56');
      assert.equal(await statement.inputValue(), 'R 1,234.56');
      await leave(page.getByLabel('Statement for Overdraft', { exact: true }), '-5,000.00');
      assert.equal(await page.getByLabel('Statement for Overdraft', { exact: true }).inputValue(), '-R 5,000.00');
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  it('borrowings shows the money form in its register and the terms sentence', async () => {
    const iso = scratch([{ accountCode: '2100', accountName: 'Bank term loan', balance: '-5000', priorBalance: '-6000' }]);
    const app = await startProgram({ program, env: launched('borrowings-and-loans'), isolation: iso });
    try {
      const { page } = app;
      const wizard = page.getByRole('region', { name: 'Which accounts are borrowings and loans?' });
      await wizard.getByLabel('Select 2100 Bank term loan').check();
      await wizard.getByRole('button', { name: 'Continue' }).click();
      await wizard.getByLabel('2100 Bank term loan').selectOption('external');
      await wizard.getByRole('button', { name: 'Use these accounts' }).click();
      const register = page.getByRole('table', { name: 'Loan register' });
      await register.getByText('Bank term loan').first().waitFor();
      assert.match(await rowText(register, /2100/), /-R 5,000\.00 R 5,000\.00/);
      assert.doesNotMatch(await register.innerText(), /R \(|\(R/);
      await shoot(page, 'borrowings');
      await page.getByRole('button', { name: /Terms and interest/ }).click();
      await page.getByText('Amount owed on the trial balance: R 5,000.00. Agree interest to lender documents first.').waitFor();
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  it('capital and reserves keeps its own form, negatives in brackets after the R', async () => {
    const iso = scratch([{ accountCode: '5000', accountName: 'Share capital', balance: '-5000', priorBalance: '-5000' }]);
    const app = await startProgram({ program, env: launched('capital-and-reserves'), isolation: iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Which accounts are capital and reserves?' }).waitFor();
      // The shared account picker takes the capital paper's form.
      await page.getByRole('row', { name: /5000 Share capital/ }).getByText('R (5,000.00)').first().waitFor();
      await page.getByLabel('Select 5000 Share capital').check();
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByRole('group', { name: '5000 Share capital' }).getByRole('radio', { name: 'Share capital' }).check();
      await page.getByRole('button', { name: 'Use these accounts' }).click();
      const selected = page.getByRole('table', { name: 'Selected equity accounts' });
      await selected.getByRole('cell', { name: 'R 5,000.00' }).first().waitFor();
      await page.getByText('of performance materiality (R (5,000.00)).', { exact: false }).waitFor();
      await shoot(page, 'capital');
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
