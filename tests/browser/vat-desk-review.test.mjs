// The VAT desk through the real program in Chromium, on what a preparer
// meets while reviewing: a VAT201 whose box lines are drawn label last, a
// return chosen again for a period that already holds it, the reconciling
// item's component filling in its amount, and VATSA statements whose checks
// must run (no unallocated-payments line, a tax period of month 13) with a
// refused acceptance said beside its button, and one with a movement no rule
// word knows, confirmed and accepted.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { drawPdf, header, sars, sarsLine, startWithClient } from './vat-desk-helpers.mjs';
import { assertApart, cutHints } from './layout-checks.mjs';

const stored = (iso) => JSON.parse(readFileSync(join(iso.env.LOCALAPPDATA, 'com.ledvik.vatdesk', 'vat-desk-workbook.json'), 'utf8'));

describe('the VAT desk reviewing returns and statements', () => {
  let app;
  let iso;
  let answer;
  let stop;
  const pdfs = {};
  before(async () => {
    let scratch;
    ({ app, iso, scratch, answer, stop } = await startWithClient('ledvik-vat-review-'));
    const draw = (what, kind, name) => {
      pdfs[kind] = drawPdf(scratch, what, kind, name);
    };
    draw('vat201', 'label-last', 'Jun 2025 label last.pdf');
    draw('vat201', 'label-last-r-left', 'Jun 2025 R left.pdf');
    draw('vat201', 'return', 'Jun 2025.pdf');
    for (const kind of ['short', 'no-unallocated', 'month-13', 'misc-adj']) draw('statement', kind, `VATSA ${kind}.pdf`);
  });
  after(async () => {
    await stop?.();
  });

  const preview = (page) => page.getByRole('region', { name: 'Review before importing' });
  const fact = (page, name) => preview(page).locator('dt', { hasText: name }).locator('xpath=following-sibling::dd[1]');
  const paper = (page) => page.locator('.vat-monthly');

  it('reads a return whose "R" is drawn after its amount but stands to its left, with high confidence and every box', async () => {
    const { page } = app;
    answer(pdfs['label-last-r-left']);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await header(page).getByText('Parsed VAT201 for period 202506. Confirm import below.').waitFor();
    assert.equal(await fact(page, 'Parser confidence').innerText(), 'high');
    assert.equal(await preview(page).getByText(/Could not parse/).count(), 0);
    for (const amount of ['R 1,587,000.00', 'R 207,000.00', 'R 140,000.00', 'R 67,000.00']) {
      assert.ok((await preview(page).getByText(amount, { exact: true }).count()) > 0, amount);
    }
    await preview(page).getByRole('button', { name: 'Cancel', exact: true }).click();
    await preview(page).waitFor({ state: 'detached' });
  });

  it('reads a return drawn label last with high confidence and every box', async () => {
    const { page } = app;
    answer(pdfs['label-last']);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await header(page).getByText('Parsed VAT201 for period 202506. Confirm import below.').waitFor();
    assert.equal(await fact(page, 'Parser confidence').innerText(), 'high');
    assert.equal(await preview(page).getByText(/Could not parse/).count(), 0);
    await preview(page).getByRole('button', { name: 'Import VAT201 for 202506' }).click();
    await header(page).getByText('VAT201 for 202506 imported.').waitFor();
    // Beside the return, the source history and the correction evidence stand apart as two boxes.
    const side = paper(page).locator('.vat-panel', { has: page.getByRole('heading', { name: 'Source history' }) });
    const corrections = paper(page).locator('.vat-panel', { has: page.getByRole('heading', { name: 'Manual correction evidence' }) });
    await assertApart([side, corrections], ['Source history', 'Manual correction evidence']);
    await page.waitForTimeout(1200);
    const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
    assert.deepEqual(june.vat201ImportWarnings, []);
    assert.equal(june.vat201Sources[0].parserConfidence, 'high');
    assert.deepEqual(
      [june.vat201.standardRateSuppliesBox1, june.vat201.standardRateOutputTaxBox4, june.vat201.totalOutputTaxBox13, june.vat201.totalInputTaxBox19, june.vat201.vatPayableRefundableBox20],
      [1587000, 207000, 207000, 140000, 67000],
    );
  });

  it('fills in the clearing amount when a reconciling item gets its component', async () => {
    const { page } = app;
    const commit = async (label, text) => {
      const field = paper(page).getByLabel(label, { exact: true });
      await field.click();
      await field.fill(text);
      await field.press('Enter');
    };
    // Books input VAT of 150,000.00 against Box 19 of 140,000.00 leaves 10,000.00 of the input component to explain.
    await commit('Input VAT per books', '150000');
    await paper(page).getByRole('button', { name: 'Add reconciling item' }).click();
    const item = paper(page).getByRole('article', { name: 'Reconciling item 1' });
    assert.equal(await item.getByLabel('Signed amount').inputValue(), '');
    await item.getByLabel('Component / category').selectOption('input');
    assert.equal(await item.getByLabel('Signed amount').inputValue(), 'R 10,000.00');
    await item.getByText('Input component: R 10,000.00 is added to the input component difference.', { exact: false }).waitFor();
    await paper(page).getByRole('button', { name: 'Save and close' }).click();
    await page.locator('.vat-periods').waitFor();
  });

  it('refuses in words a return chosen again for a period that holds it, and keeps the period as it was', async () => {
    const { page } = app;
    answer(pdfs.return);
    await page.getByRole('button', { name: 'Upload VAT201 202505' }).click();
    await header(page).getByText('This PDF appears to be for period 202506, but you selected period 202505.').waitFor();
    await preview(page).getByRole('button', { name: 'Import into detected period 202506' }).click();
    await header(page).getByText('Period 202506 already has a VAT201. Review the preview and choose replace or cancel.').waitFor();
    assert.equal(await page.getByText('A replacement reason is required before replacing an imported VAT201.').count(), 0);
    await preview(page).getByRole('button', { name: 'Cancel', exact: true }).click();
    await page.waitForTimeout(1200);
    const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
    assert.deepEqual(june.vat201Sources.map((s) => s.sourceFileName), ['Jun 2025 label last.pdf']);
  });

  it('runs the checks of a statement without an unallocated-payments line, and of one closed under month 13', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Open SARS Account' }).click();
    await sars(page).getByLabel('Prepared or reviewed by').fill('Thandi Mokoena');
    const failed = 'The statement was extracted but failed evidence validation. It was retained as rejected, non-active evidence and the current active statement was not changed.';
    for (const kind of ['no-unallocated', 'month-13']) {
      answer(pdfs[kind]);
      await sars(page).getByRole('button', { name: 'Import VATSA PDF' }).click();
      await sarsLine(page).getByText(failed).waitFor();
      assert.equal(await sars(page).getByText('The PDF does not match a supported VATSA statement layout.').count(), 0);
    }
    await page.waitForTimeout(1200);
    const statements = stored(iso).clients[0].sarsAccountEvidence.statements;
    const failing = (s) => s.validation.checks.filter((c) => c.result === 'fail').map((c) => c.code);
    assert.deepEqual(statements.map((s) => [s.model.source.sourceFileName, s.reviewStatus, s.active]), [
      ['VATSA no-unallocated.pdf', 'rejected', false],
      ['VATSA month-13.pdf', 'rejected', false],
    ]);
    assert.deepEqual(failing(statements[0]), ['unallocated_payments']);
    assert.ok(failing(statements[1]).includes('classification_periods'), JSON.stringify(failing(statements[1])));
  });

  it('says beside "Accept evidence set" why an acceptance was refused', async () => {
    const { page } = app;
    const reason = sars(page).getByLabel('Review reason and evidence');
    await reason.fill('Statement for March');
    answer(pdfs.short);
    await sars(page).getByRole('button', { name: 'Import VATSA PDF' }).click();
    await sarsLine(page).getByText('Statement imported locally and opened for review.').waitFor();
    assert.equal(await sars(page).getByLabel('Prepared or reviewed by').inputValue(), 'Thandi Mokoena');
    const accept = sars(page).getByRole('group', { name: 'Accept evidence set' });
    await accept.getByRole('button', { name: 'Accept evidence set' }).click();
    await accept.getByRole('alert').getByText('Acceptance reason is required.').waitFor();
    await reason.fill('Agreed to the eFiling statement.');
    await accept.getByRole('button', { name: 'Accept evidence set' }).click();
    await sarsLine(page).getByText('Evidence set accepted with named preparer evidence.').waitFor();
    assert.equal(await accept.getByRole('alert').count(), 0);
    await page.waitForTimeout(1200);
    const active = stored(iso).clients[0].sarsAccountEvidence.statements.find((s) => s.active);
    assert.deepEqual([active.reviewStatus, active.acceptedBy], ['accepted', 'Thandi Mokoena']);
  });

  it('opens for review a statement with a movement no rule word knows, whose confirmation lets it be accepted', async () => {
    const { page } = app;
    const reason = sars(page).getByLabel('Review reason and evidence');
    await reason.fill('Amended statement from SARS');
    answer(pdfs['misc-adj']);
    await sars(page).getByRole('button', { name: 'Import VATSA PDF' }).click();
    await sarsLine(page)
      .getByText('Replacement imported locally. The prior statement was retained as superseded evidence. Its checks fail only on movements of a type no rule knows: confirm or correct those movements below and the checks run again.')
      .waitFor();
    const row = sars(page).locator('tr', { hasText: 'MISC ADJ' });
    assert.equal(await row.locator('td').nth(5).innerText(), 'Unknown');
    // At 1,200 wide the printed amounts keep their digit groups on one line, and the screen does not scroll sideways.
    await page.setViewportSize({ width: 1200, height: 800 });
    const lines = await row.getByLabel('Tax: 1 000.00').evaluate((cell) => {
      const range = document.createRange();
      range.selectNodeContents(cell);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    });
    assert.equal(lines, 1, 'the tax amount is split over lines');
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth), 0);
    // In use while its movement waits for confirmation: it waits for review, it is not rejected.
    const shownStatus = sars(page).locator('dt', { hasText: 'Review status' }).locator('xpath=following-sibling::dd[1]');
    assert.equal(await shownStatus.innerText(), 'Full Manual Review Required');
    assert.equal(await sars(page).getByLabel('Selected statement').locator('option:checked').innerText(), 'VATSA misc-adj.pdf · Full Manual Review Required');
    // Its year-end control at the June year end lies outside the statement's March: rejected, in red.
    const control = sars(page).getByRole('heading', { name: /^Year-end SARS account control/ });
    const rejected = control.locator('.vat-badge', { hasText: 'Rejected' });
    await rejected.waitFor();
    assert.notEqual(await rejected.evaluate((el) => getComputedStyle(el).backgroundColor), 'rgba(0, 0, 0, 0)', 'the rejection has its colour');
    // Dated inside the statement's March, it waits for the statement's review too: it is not rejected.
    const reportingDate = sars(page).getByRole('textbox', { name: 'Reporting date' });
    await reportingDate.fill('31/03/2025');
    await reportingDate.press('Tab');
    await control.locator('.vat-badge', { hasText: 'Review Required' }).waitFor();
    assert.equal(await sars(page).getByText('The VATSA source no longer passes evidence validation.').count(), 0);
    await sars(page).getByText('A named preparer must accept the VATSA evidence set first.').waitFor();
    // The books balance box shows its example whole at both window sizes.
    const books = sars(page).getByLabel('Books VAT control balance');
    for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      assert.deepEqual(await cutHints(books), [], `${size.width}: the example is cut`);
    }
    await page.setViewportSize({ width: 1200, height: 800 });
    await row.getByRole('button', { name: 'Select' }).click();
    const confirm = sars(page).getByRole('group', { name: 'Confirm classification' });
    await confirm.getByLabel('Confirmed transaction type').selectOption('journal_correction');
    assert.equal(await confirm.getByLabel('Confirmed tax period').inputValue(), '202502');
    await reason.fill('SARS journal correcting the March return, agreed to eFiling.');
    await confirm.getByRole('button', { name: 'Confirm classification' }).click();
    await row.locator('td', { hasText: 'Journal correction' }).waitFor();
    const accept = sars(page).getByRole('group', { name: 'Accept evidence set' });
    await reason.fill('Agreed to the eFiling statement.');
    await accept.getByRole('button', { name: 'Accept evidence set' }).click();
    await sarsLine(page).getByText('Evidence set accepted with named preparer evidence.').waitFor();
    await page.waitForTimeout(1200);
    const statements = stored(iso).clients[0].sarsAccountEvidence.statements;
    const misc = statements.find((s) => s.model.source.sourceFileName === 'VATSA misc-adj.pdf');
    assert.deepEqual([misc.reviewStatus, misc.active, misc.validation.outcome], ['accepted', true, 'ready_for_user_review']);
    assert.deepEqual(misc.reviewEvents.map((e) => e.action), ['classification_corrected', 'statement_accepted']);
    assert.equal(statements.find((s) => s.model.source.sourceFileName === 'VATSA short.pdf').reviewStatus, 'superseded');
  });
});
