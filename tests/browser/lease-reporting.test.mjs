// The lease register's reporting tabs through the real program: two saved
// capitalised leases of a February year-end entity give the portfolio totals
// and the combined disclosure; "Export Excel" saves the audit pack through
// the scripted save dialog, and a row's "Delete" and "Delete entity" open
// "Archive & Delete"; a row deleted once its archive is saved leaves the
// register without reading the whole register again, and choosing the
// active entity again keeps the register the page holds.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { routeCommands } from './command-routes.mjs';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';

const workspaceOf = (data) => JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));

const leaseInput = (leaseNumber, startDate, contractEndDate) => ({
  framework: 'fullIfrs',
  contract: { leaseNumber, provider: 'Acme Leasing', startDate, contractEndDate, assetValue: 0 },
  financial: {
    borrowingRatePercent: 10.5,
    paymentFrequency: 'arrears',
    paymentInterval: 'monthly',
    paymentAmount: 10000,
    rateSource: 'incrementalBorrowing',
  },
  modifications: [],
});

describe('lease reporting tabs', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const pack = join(isolation.root, 'out', 'audit-pack.xlsx');
  const archive = join(isolation.root, 'out', 'lse-2.csv');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('shows the totals and the disclosure of the saved leases', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation, dialogAnswers: [pack] });
    const { page } = app;
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByLabel('Entity name').fill('Acme');
    await page.getByLabel('Financial year-end').selectOption({ label: 'February' });
    await page.getByRole('button', { name: 'Create entity' }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    const acme = workspaceOf(data).companies.find((c) => c.name === 'Acme');
    for (const [number, start, end] of [
      ['LSE-1', '2024-03-01', '2027-02-28'],
      ['LSE-2', '2025-03-01', '2028-02-29'],
    ]) {
      const saved = await invokeFrom(page, 'save_lease', { request: { activeCompanyId: acme.id, input: leaseInput(number, start, end) } });
      assert.equal(saved.ok, true, JSON.stringify(saved.error));
    }
    await page.reload();
    await page.getByRole('button', { name: /^0\d Acme/ }).click();
    await page.getByRole('heading', { name: 'Lease Register' }).waitFor();

    // The overview: the register's leases and the snapshot's two totals.
    await page.getByRole('cell', { name: 'LSE-1', exact: true }).waitFor();
    await page.getByText('Lease liability (included)').waitFor();
    await page.getByText('As at 28/02/2027').waitFor();
    const yearEnd = page.getByLabel('Financial year-end');
    assert.deepEqual(await yearEnd.locator('option').allTextContents(), ['29/02/2028', '28/02/2027', '28/02/2026', '28/02/2025', '29/02/2024']);
    assert.equal(await yearEnd.inputValue(), '2027-02-28');

    // The disclosure: two capitalised leases, a Total row that reconciles.
    await page.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
    await page.getByRole('heading', { name: 'Combined lease disclosure' }).waitFor();
    await page.getByText('Selected 2 · Included 2 · Excluded 0 · Scope complete for the approved product set').waitFor();
    const reconcile = await page.getByTestId('rou-assets-total-reconcile').textContent();
    const [, section, aggregate] = /^Section total closing (.+) · Snapshot aggregate closing (.+)$/.exec(reconcile);
    assert.equal(section, aggregate);
    const total = page.getByRole('row', { name: /^Total/ });
    assert.equal(await total.locator('td').last().textContent(), section);
    await page.getByText('Controls clear for the included scope.').waitFor();
    assert.equal(await page.getByText('Leases expensed in profit or loss').count(), 0);
  });

  it('keeps the reporting date chosen on the overview on every tab until it is changed', async () => {
    const { page } = app;
    await page.getByRole('tab', { name: 'Portfolio overview' }).click();
    await page.getByLabel('Financial year-end').selectOption('2025-02-28');
    await page.getByText('As at 28/02/2025').waitFor();
    await page.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
    const onDisclosures = page.getByLabel('Financial year-end');
    // From the tab's first drawing on, not after a moment on another date.
    assert.equal(await onDisclosures.inputValue(), '2025-02-28');
    // Its words stand clear of the box.
    const wordsToBox = await onDisclosures.evaluate((select) => {
      const words = document.createRange();
      words.setStartBefore(select.parentElement.firstChild);
      words.setEndBefore(select);
      return select.getBoundingClientRect().left - words.getBoundingClientRect().right;
    });
    assert.ok(wordsToBox >= 4, `"Financial year-end" is ${wordsToBox}px from its box`);
    await page.getByText('01/03/2024 – 28/02/2025').waitFor();
    await page.getByRole('tab', { name: 'Portfolio overview' }).click();
    assert.equal(await page.getByLabel('Financial year-end').inputValue(), '2025-02-28');
    await page.getByText('As at 28/02/2025').waitFor();
    // Changed on the disclosure tab, the overview follows.
    await page.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
    await page.getByLabel('Financial year-end').selectOption('2027-02-28');
    await page.getByText('01/03/2026 – 28/02/2027').waitFor();
    await page.getByRole('tab', { name: 'Portfolio overview' }).click();
    assert.equal(await page.getByLabel('Financial year-end').inputValue(), '2027-02-28');
    await page.getByText('As at 28/02/2027').waitFor();
  });

  it('saves the audit pack through the dialog and opens the deletion modal', async () => {
    const { page } = app;
    await page.getByRole('tab', { name: 'Portfolio overview' }).click();
    const exportButton = page.getByRole('button', { name: 'Export Excel' });
    await exportButton.click();
    await page.getByRole('button', { name: 'Export Excel' }).and(page.locator(':enabled')).waitFor();
    const request = app.dialogRequests().at(-1);
    assert.equal(request.title, 'Export Lease Schedules audit pack');
    assert.match(String(request.defaultPath), /Acme-Lease-Audit-Pack-2027-02-28\.xlsx$/);
    assert.equal(existsSync(pack), true);
    assert.equal(readFileSync(pack).subarray(0, 2).toString(), 'PK');

    await page.getByRole('row', { name: /LSE-2/ }).getByRole('button', { name: 'Delete', exact: true }).click();
    const modal = page.getByRole('alertdialog', { name: 'Archive & Delete' });
    await modal.getByText('LSE-2 · Acme Leasing', { exact: true }).waitFor();
    await modal.getByRole('button', { name: 'Cancel' }).click();
    await modal.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Delete entity', exact: true }).click();
    await modal.getByText('Acme', { exact: true }).waitFor();
    await modal.getByRole('button', { name: 'Cancel' }).click();
    await modal.waitFor({ state: 'detached' });
    assert.equal(workspaceOf(data).companies.length, 2);
  });

  it('deletes a row once its archive is saved, the page taking it out of the register it holds', async () => {
    const { page } = app;
    // The script's answers count from the program's first dialog, the audit pack's.
    app.answerDialogs([pack, archive]);
    const sent = [];
    await routeCommands(page, (route, name) => {
      sent.push(name);
      return route.continue();
    });
    await page.getByRole('row', { name: /LSE-2/ }).getByRole('button', { name: 'Delete', exact: true }).click();
    const modal = page.getByRole('alertdialog', { name: 'Archive & Delete' });
    await modal.getByRole('button', { name: 'Save Archive & Delete' }).click();
    await modal.waitFor({ state: 'detached' });
    await page.getByRole('row', { name: /LSE-2/ }).waitFor({ state: 'detached' });
    const table = page.locator('table.lease-register__table tbody tr td:first-child');
    assert.deepEqual(await table.allTextContents(), ['LSE-1']);
    const stored = JSON.parse(readFileSync(join(data, 'lease_register.json'), 'utf8'));
    assert.deepEqual(stored.leases.map((l) => l.input.contract.leaseNumber), ['LSE-1']);
    assert.match(readFileSync(archive, 'utf8'), /LSE-2/);
    assert.equal(sent.includes('delete_lease_with_archive'), true);
    assert.equal(sent.includes('get_leases'), false, sent.join(', '));
    await page.unrouteAll();
  });

  it('keeps the register it holds when the active entity is chosen again, and reads another entity\'s', async () => {
    const { page } = app;
    const sent = [];
    await routeCommands(page, (route, name) => {
      sent.push(name);
      return route.continue();
    });
    // The overview asks for its totals once drawn: by then a reading of the register would have been sent.
    await page.getByRole('button', { name: 'Switch entity' }).click();
    const totalsAsked = page.waitForRequest((r) => r.postData()?.includes('"generate_consolidated_disclosure"') ?? false);
    await page.getByRole('button', { name: /^0\d Acme/ }).click();
    await totalsAsked;
    await page.getByRole('cell', { name: 'LSE-1', exact: true }).waitFor();
    assert.deepEqual(sent.filter((name) => name === 'set_active_company' || name === 'get_leases'), ['set_active_company']);

    await page.getByRole('button', { name: 'Switch entity' }).click();
    const registerRead = page.waitForRequest((r) => r.postData()?.includes('"get_leases"') ?? false);
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    await registerRead;
    await page.getByRole('heading', { name: 'Lease Register' }).waitFor();
    await page.getByRole('cell', { name: 'LSE-1', exact: true }).waitFor({ state: 'detached' });
    assert.deepEqual(sent.filter((name) => name === 'set_active_company' || name === 'get_leases'), ['set_active_company', 'set_active_company', 'get_leases']);
    await page.unrouteAll();
  });
});
