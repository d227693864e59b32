// The fuel register's set-up screens through the real program in Chromium:
// a purchase routed into a tank and reversed, the tank's reconciliation, a
// machine import from the asset ledger's register in the local data folder,
// the sample demo opened, reset and left from the purchase screen, and a
// second window's change that makes the first one's save stale.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { documentPath, enterDate, menuButton, readJson, seed, setUpCompany, storedWhen, title, workspacePath } from './fuel-register-fixtures.mjs';

// For a block of tests: the program started on Karoo Farms set up before
// them and stopped after them; `run.app` and `run.iso` while they run.
function startedOnKaroo() {
  const run = {};
  before(async () => {
    run.iso = isolatedEnvironment();
    seed(run.iso, [['ent-karoo', setUpCompany('Karoo Farms')]]);
    run.app = await startProgram({ program: 'ledvik_fuel_register', isolation: run.iso, env: run.iso.env });
  });
  after(async () => {
    await run.app?.stop();
    run.app?.isolation.cleanup();
  });
  return run;
}

describe('purchases, the tank reconciliation and the asset-ledger import', () => {
  let app;
  let iso;
  const dialogs = [];

  before(async () => {
    iso = isolatedEnvironment();
    seed(iso, [['ent-karoo', setUpCompany('Karoo Farms')]]);
    // Two registers of the asset ledger, one of them damaged, in its data folder under the scratch local data folder.
    const clients = join(iso.env.LOCALAPPDATA, 'com.ledvik.assetledger', 'clients');
    mkdirSync(clients, { recursive: true });
    writeFileSync(join(clients, 'broken.JSON'), '{ not json');
    writeFileSync(join(clients, 'notes.txt'), 'not a register');
    writeFileSync(
      join(clients, 'Main farm.json'),
      JSON.stringify({
        assets: [
          { code: 'TR01', name: 'John Deere trekker', assetClass: 'Plant', disposed: false },
          { code: 'tr01', name: 'Duplicate of the first', assetClass: 'Plant', disposed: false },
          { code: 'HX1', name: 'Hilux double cab', assetClass: 'Motor vehicles', disposed: false },
          { code: 'LND', name: 'Farm land', assetClass: ' Land ', disposed: false },
          { code: 'OLD', name: 'Old tractor', assetClass: 'Plant', disposed: true },
          { code: 'pu01', name: 'Water pomp', assetClass: 'Plant', disposed: false },
        ],
      }),
    );
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    app.page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('records a purchase into the tank, lists it posted, and reverses it after asking on the page', async () => {
    const { page } = app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Purchases').click();
    await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
    // Every missing entry at once, and nothing stored.
    await page.getByRole('button', { name: 'Save purchase' }).click();
    assert.deepEqual(await page.locator('.purchase-form [role="alert"] li').allTextContents(), [
      'Supplier name is required.',
      'Invoice number is required.',
      'Litres must be greater than zero.',
      'Choose a destination, or register a new tank, machine, or batch first.',
    ]);
    await enterDate(page, 'Purchase date', '2026-07-08');
    await page.getByLabel('Supplier').fill('Total');
    await page.getByLabel('Invoice number').fill('INV-77');
    await page.getByLabel('Litres').fill('2000');
    // Typed amounts are read the local ways; a new VAT amount moves the total.
    await page.getByLabel('Amount excl. VAT').fill('R 20 000,00');
    await page.getByLabel('VAT', { exact: true }).fill('3 000');
    await page.getByLabel('VAT', { exact: true }).press('Tab');
    await page.getByLabel('Destination', { exact: true }).selectOption({ label: 'TA1: Bulk tank' });
    assert.deepEqual(
      [await page.getByLabel('Amount excl. VAT').inputValue(), await page.getByLabel('Amount incl. VAT').inputValue()],
      ['20000.00', '23000.00'],
    );
    await page.getByRole('button', { name: 'Save purchase' }).click();
    await page.getByRole('status').filter({ hasText: 'Saved invoice INV-77: 2,000 L routed to the litre ledger.' }).waitFor();
    const saved = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.purchases?.length === 1);
    const [purchase] = saved.purchases;
    assert.deepEqual(
      [purchase.date, purchase.supplier, purchase.invoiceNumber, purchase.litresMl, purchase.amountExVat, purchase.vatAmount, purchase.amountInclVat, purchase.destinationKind],
      ['2026-07-08', 'Total', 'INV-77', 2000000, '20000.00', '3000.00', '23000.00', 'tank'],
    );
    const line = saved.movements.find((m) => m.purchaseId === purchase.id);
    assert.match(line.id, /^pm-1-\d+$/);
    assert.deepEqual([line.type, line.litresMl, line.sourceAccountId, line.destinationAccountId, line.memo], ['purchase', 2000000, 'acc-supplier', 'acc-tank-ta1', 'Total INV-77']);
    const row = page.locator('tr[data-invoice="INV-77"]');
    assert.deepEqual((await row.locator('td').allTextContents()).slice(0, 7), ['08/07/2026', 'Total', 'INV-77', '2,000 L', 'R 23,000.00', 'Into a bulk tank', 'Posted']);

    await row.getByRole('button', { name: 'Reverse' }).click();
    const ask = page.getByRole('alertdialog');
    assert.equal(await ask.locator('p').textContent(), 'Reverse invoice INV-77? Ledger lines stay on file as voided. Nothing is hard-deleted.');
    await ask.getByRole('button', { name: 'Reverse invoice' }).click();
    await page.getByRole('status').filter({ hasText: 'Reversed invoice INV-77. Original lines are voided with matching reversals.' }).waitFor();
    const reversed = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.movements.some((m) => m.type === 'reversal'));
    const original = reversed.movements.find((m) => m.id === line.id);
    const reversal = reversed.movements.find((m) => m.type === 'reversal');
    assert.deepEqual([original.status, original.voidedByMovementId], ['voided', reversal.id]);
    assert.match(reversal.id, /^rev-/);
    assert.deepEqual([reversal.sourceAccountId, reversal.destinationAccountId, reversal.memo], ['acc-tank-ta1', 'acc-supplier', 'Void purchase INV-77']);
    assert.match(reversed.purchases[0].notes, /^Reversed \d{4}-\d{2}-\d{2}$/);
    assert.equal(await row.locator('td').nth(6).textContent(), 'Reversed');
    assert.equal(await row.getByRole('button', { name: 'Reverse' }).count(), 0);
    assert.deepEqual(dialogs, []);
  });

  it("shows the tank's reconciliation with the history of its litres", async () => {
    const { page } = app;
    await menuButton(page, 'Tanks').click();
    await page.locator('tr[data-tank="TA1"]').getByRole('button', { name: 'Tank recon' }).click();
    await page.getByRole('heading', { name: 'Current tank position' }).waitFor();
    const history = await page.locator('.tank-history tbody tr').evaluateAll((rows) => rows.map((r) => [1, 2, 3, 4, 8].map((i) => r.cells[i].textContent)));
    assert.deepEqual(
      history.map((cells) => cells.slice(0, 4)),
      [
        ['Opening dip', 'In', '1,000 L', '1,000 L'],
        ['Purchase in', 'In', '2,000 L', '3,000 L'],
        ['Reversal', 'Out', '2,000 L', '1,000 L'],
      ],
    );
    assert.equal(history[0][4], 'Posted');
    assert.match(history[1][4], /^Voided original · reversed by rev-/);
    assert.match(history[2][4], /^Posted reversal of pm-1-/);
    assert.equal(await page.locator('.tank-warning').textContent(), 'No current reconciliation warning.');
    await page.getByText('No weekly reconciliation has been created for this tank yet.').waitFor();
  });

  it('pulls machines from the register in the local data folder, keeping their codes', async () => {
    const { page } = app;
    await menuButton(page, 'Assets').click();
    await page.getByRole('button', { name: 'Pull from Asset Ledger' }).click();
    const dialog = page.getByRole('dialog', { name: 'Pull machines from the Ledvik Asset Ledger' });
    // The registers by name; a damaged one says so and another can be chosen.
    await dialog.getByRole('button', { name: 'Main farm', exact: true }).waitFor();
    assert.deepEqual(await dialog.locator('.ldg-registers button').allTextContents(), ['broken', 'Main farm', 'Browse for a register file']);
    await dialog.getByRole('button', { name: 'broken', exact: true }).click();
    await dialog.getByText('Register: broken').waitFor();
    await dialog.getByText("That file doesn't look like a Ledvik Asset Ledger register. Pick another register or browse for a different file.").waitFor();
    await dialog.getByRole('button', { name: 'Change register' }).click();
    await dialog.getByRole('button', { name: 'Main farm', exact: true }).click();
    // Land, disposed rows and a repeated code are not offered.
    await dialog.getByText('Register: Main farm').waitFor();
    await dialog.locator('tr[data-code="TR01"]').waitFor();
    assert.deepEqual(await dialog.locator('.ldg-rows tr').evaluateAll((rows) => rows.map((r) => r.dataset.code)), ['TR01', 'HX1', 'pu01']);
    assert.equal(await dialog.locator('tr[data-code="pu01"] td').nth(4).textContent(), 'Already added');
    assert.equal(await dialog.getByRole('checkbox', { name: 'Select pu01' }).isDisabled(), true);
    assert.equal(await dialog.locator('tr[data-code="TR01"]').getByLabel('Type in diesel').inputValue(), 'Tractor');
    assert.equal(await dialog.locator('tr[data-code="HX1"]').getByLabel('Type in diesel').inputValue(), 'Bakkie');
    assert.equal(await dialog.getByRole('button', { name: 'Add 0 machines' }).isDisabled(), true);
    await dialog.getByRole('checkbox', { name: 'Select TR01' }).check();
    await dialog.getByRole('checkbox', { name: 'Select HX1' }).check();
    await dialog.getByLabel('Search by name or code').fill('hilux');
    await dialog.getByText('1 selected machine hidden by your search.').waitFor();
    await dialog.getByLabel('Search by name or code').fill('');
    await dialog.getByRole('button', { name: 'Add 2 machines' }).click();
    await dialog.waitFor({ state: 'detached' });
    const doc = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.assets.length === 3);
    assert.deepEqual(
      doc.assets.map((a) => [a.code, a.name, a.assetType, a.defaultUsage, a.linkedFixedAssetId ?? null, a.active]),
      [
        ['PU01', 'Borehole pump', 'Pump', 'eligible', null, true],
        ['TR01', 'John Deere trekker', 'Tractor', 'eligible', 'TR01', true],
        ['HX1', 'Hilux double cab', 'Bakkie', 'mixed', 'HX1', true],
      ],
    );
    assert.ok(doc.assets.slice(1).every((a) => doc.accounts.some((acc) => acc.id === a.accountId && acc.kind === 'asset')));
    assert.deepEqual(
      await page.locator('.asset-list tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.asset)),
      ['HX1', 'PU01', 'TR01'],
    );
  });
});

describe('the sample demo from the purchase screen', () => {
  const run = startedOnKaroo();

  it('opens the demo, resets it after asking on the page, and returns to the client, whose document is unchanged', async () => {
    const { page } = run.app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Purchases').click();
    await page.getByRole('button', { name: 'Open sample farm demo' }).click();
    await page.locator('.fuel-header-company').filter({ hasText: 'Sample farm demo · Ledvik (Pty) Ltd' }).waitFor();
    const demoId = readJson(workspacePath(run.iso)).demoSession.demoEntityId;
    // The client's document as its file held it on leaving it (unchanged, so not sent again): the demo leaves it as it is.
    const client = readFileSync(documentPath(run.iso, 'ent-karoo'));
    assert.deepEqual([JSON.parse(client.toString('utf8')).business.name, JSON.parse(client.toString('utf8')).purchases ?? []], ['Karoo Farms', []]);
    // An edit inside the demo: a purchase into its tank.
    await menuButton(page, 'Purchases').click();
    await enterDate(page, 'Purchase date', '2026-07-08');
    await page.getByLabel('Supplier').fill('Sasol');
    await page.getByLabel('Invoice number').fill('D-1');
    await page.getByLabel('Litres').fill('500');
    await page.getByLabel('Destination', { exact: true }).selectOption({ label: 'TA1: Bulk Tank 1' });
    await page.getByRole('button', { name: 'Save purchase' }).click();
    await storedWhen(page, documentPath(run.iso, demoId), (d) => d.purchases.length === 1);
    await page.getByRole('button', { name: 'Reset sample demo' }).click();
    const ask = page.getByRole('alertdialog');
    assert.equal(await ask.locator('p').textContent(), 'Reset only the sample farm demo to its original sample data?');
    await ask.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    assert.equal(readJson(documentPath(run.iso, demoId)).purchases.length, 1);
    await page.getByRole('button', { name: 'Reset sample demo' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Reset', exact: true }).click();
    await page.getByRole('status').filter({ hasText: 'Sample farm demo reset.' }).waitFor();
    const reset = await storedWhen(page, documentPath(run.iso, demoId), (d) => d.purchases.length === 0);
    assert.deepEqual([reset.business.id, reset.movements.length, reset.tankWeeks.map((w) => w.id)], ['biz-ledvik-demo', 0, ['tw-w28']]);
    await page.getByRole('main').getByRole('button', { name: 'Return to client data' }).click();
    await page.locator('.fuel-header-company').filter({ hasText: 'Karoo Farms' }).waitFor();
    assert.equal(readJson(workspacePath(run.iso)).activeEntityId, 'ent-karoo');
    assert.deepEqual(readFileSync(documentPath(run.iso, 'ent-karoo')), client);
  });
});

describe('two windows of the fuel register', () => {
  let first;
  let second;
  let iso;

  before(async () => {
    iso = isolatedEnvironment();
    seed(iso, [['ent-karoo', setUpCompany('Karoo Farms')]]);
    first = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
    second = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  });
  after(async () => {
    await second?.stop();
    await first?.stop();
    iso?.cleanup();
  });

  it("refuses the first window's save after the second changed the workspace, says so, and reloads", async () => {
    for (const app of [first, second]) await title(app.page).filter({ hasText: 'Dashboard' }).waitFor();
    // The second window adds a company: the workspace moves on.
    await menuButton(second.page, 'Company').click();
    await second.page.getByLabel('Name for a new company (optional)').fill('Swartland');
    await second.page.getByRole('button', { name: 'Add company' }).click();
    await second.page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    assert.equal(readJson(workspacePath(iso)).entities.length, 2);
    const before = readFileSync(documentPath(iso, 'ent-karoo'));
    // The first window still shows the old workspace; its edit is refused.
    await menuButton(first.page, 'Company').click();
    await first.page.getByLabel('Notes').fill('Edited in the first window');
    const reloaded = first.page.waitForEvent('load');
    await first.page.getByRole('button', { name: 'Save company' }).click();
    await reloaded;
    const messages = first.dialogRequests().filter((r) => r.kind === 'message');
    assert.deepEqual(messages.map((r) => r.message), [
      'The Diesel workspace changed in another open Ledvik window. No stale data was saved. Reload Ledvik before continuing.\n\nYour latest edit was not saved in this window. Ledvik will now reload the current durable company.',
    ]);
    assert.deepEqual(readFileSync(documentPath(iso, 'ent-karoo')), before);
    // After the reload the first window shows the workspace as stored: the company the second window added and opened.
    await first.page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
  });
});

describe("the first-run set-up's asset-ledger link", () => {
  let app;
  let iso;
  let register;

  before(async () => {
    iso = isolatedEnvironment();
    // No asset-ledger data folder: the register is browsed for.
    register = join(iso.root, 'Farm Register.JSON');
    writeFileSync(register, JSON.stringify({ assets: [{ code: 'GE01', name: 'Standby genset', assetClass: 'Plant', disposed: false }] }));
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [register] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('skips machines, or pulls them from a browsed register file, on the machine step', async () => {
    const { page } = app;
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    await page.getByLabel('What should we call you?').fill('Piet');
    await page.getByLabel('Company or farm name').fill('Koue Bokkeveld');
    await page.getByLabel('VAT number').fill('4111111111');
    await page.getByLabel('No, not yet').check();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByLabel('Tank name').fill('Bulk');
    await page.getByLabel('Capacity (L)').fill('2000');
    await page.getByRole('button', { name: 'Save this tank' }).click();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByRole('heading', { name: 'What uses the diesel?' }).waitFor();
    // Without machines the step offers to skip; skipping moves on and comes back.
    await page.getByRole('button', { name: 'Skip for now' }).click();
    await page.getByText('Machines: add later on registers').waitFor();
    await page.getByRole('button', { name: 'Back' }).click();
    await page.getByRole('button', { name: 'Connect Asset Ledger' }).click();
    const dialog = page.getByRole('dialog', { name: 'Pull machines from the Ledvik Asset Ledger' });
    await dialog
      .getByText("Couldn't find Ledvik Asset Ledger data on this computer. If your registers live somewhere else, browse for the register file.")
      .waitFor();
    await dialog.getByRole('button', { name: 'Browse for a register file' }).click();
    await dialog.getByText('Register: Farm Register').waitFor();
    await dialog.locator('tr[data-code="GE01"]').waitFor();
    const [open] = app.dialogRequests().filter((r) => r.kind === 'open');
    assert.deepEqual(open.filters, [{ name: 'Ledvik Asset Ledger register', extensions: ['json'] }]);
    assert.equal(await dialog.locator('tr[data-code="GE01"]').getByLabel('Type in diesel').inputValue(), 'Generator');
    await dialog.getByRole('checkbox', { name: 'Select GE01' }).check();
    await dialog.getByRole('button', { name: 'Add 1 machine' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText('GE01: Standby genset (Generator)').waitFor();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByText('Machines: GE01').waitFor();
    const id = readJson(workspacePath(iso)).activeEntityId;
    const doc = await storedWhen(page, documentPath(iso, id), (d) => d.assets.length === 1);
    assert.deepEqual(
      doc.assets.map((a) => [a.code, a.assetType, a.defaultUsage, a.linkedFixedAssetId]),
      [['GE01', 'Generator', 'pending_review', 'GE01']],
    );
    // The register file was only read.
    assert.equal(readJson(register).assets.length, 1);
  });
});

describe('the company profile and the registers', () => {
  const run = startedOnKaroo();

  it('lists every failed rule of the profile and saves it trimmed, initials in capitals', async () => {
    const { page } = run.app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Company').click();
    await page.getByRole('heading', { name: 'Your companies' }).waitFor();
    assert.equal(await page.getByText('1 of 5 used').count(), 1);
    await page.getByLabel('Company name').fill(' ');
    await page.getByLabel('VAT number').fill('12-34');
    assert.equal(await page.getByLabel('VAT number').inputValue(), '1234');
    await page.getByRole('button', { name: 'Save company' }).click();
    assert.deepEqual(await page.locator('.company-profile [role="alert"] li').allTextContents(), ['Company name is required.', 'VAT number must be exactly 10 digits.']);
    await page.getByLabel('Company name').fill(' Karoo Farms (Pty) Ltd ');
    await page.getByLabel('VAT number').fill('4123 456 789');
    await page.getByLabel('Your initials').fill('asmitxyz');
    assert.equal(await page.getByLabel('Your initials').inputValue(), 'ASMITX');
    await page.getByRole('button', { name: 'Save company' }).click();
    await page.getByRole('status').filter({ hasText: /^Saved at / }).waitFor();
    const doc = await storedWhen(page, documentPath(run.iso, 'ent-karoo'), (d) => d.business.reviewerInitials === 'ASMITX');
    assert.deepEqual([doc.business.name, doc.business.vatNumber], ['Karoo Farms (Pty) Ltd', '4123456789']);
  });

  it('adds the common activities only while the register is empty, refuses a repeated code, and keeps operators', async () => {
    const { page } = run.app;
    await menuButton(page, 'Activities').click();
    await page.getByText('No activities yet. Add common farming activities or create the first code.').waitFor();
    await page.getByRole('button', { name: 'Add common farming activities' }).click();
    await page.getByRole('status').filter({ hasText: 'Added common farming activities. Review the configured classifications with your accountant.' }).waitFor();
    assert.deepEqual(await page.locator('.activity-list tbody tr').evaluateAll((rows) => rows.map((r) => r.dataset.activity)), ['FIELD', 'ORCH', 'PUMP', 'ROAD']);
    assert.equal(await page.getByRole('button', { name: 'Add common farming activities' }).count(), 0);
    await page.locator('.activity-form').getByLabel('Code').fill(' orch ');
    await page.locator('.activity-form').getByLabel('Name').fill('More orchards');
    await page.getByRole('button', { name: 'Add activity' }).click();
    assert.deepEqual(await page.locator('.activity-form [role="alert"] li').allTextContents(), ['Activity code ORCH is already in use.']);
    await page.getByLabel('Operator code').fill(' yh ');
    await page.getByLabel('Operator name').fill('Yard hand');
    await page.getByRole('button', { name: 'Add operator' }).click();
    await page.getByRole('status').filter({ hasText: 'Added operator YH.' }).waitFor();
    await page.locator('li[data-operator="YH"]').getByRole('button', { name: 'Deactivate' }).click();
    await page.getByRole('status').filter({ hasText: 'YH deactivated. Retained history was preserved.' }).waitFor();
    await page.getByText('0 active · 1 inactive').waitFor();
    const doc = await storedWhen(page, documentPath(run.iso, 'ent-karoo'), (d) => d.operators.some((o) => o.active === false));
    assert.deepEqual(
      [doc.activities.map((a) => [a.code, a.defaultEligibility]), doc.operators.map((o) => [o.code, o.name, o.active])],
      [
        [
          ['FIELD', 'qualifying'],
          ['ORCH', 'qualifying'],
          ['PUMP', 'qualifying'],
          ['ROAD', 'non_qualifying'],
        ],
        [['YH', 'Yard hand', false]],
      ],
    );
  });

  it("adds a machine with its type's treatment, opens its page, and refuses an estimate above its tank", async () => {
    const { page } = run.app;
    await menuButton(page, 'Assets').click();
    await page.locator('.asset-form').getByLabel('Name').fill('Farm bakkie');
    await page.locator('.asset-form').getByLabel('Type').selectOption('Bakkie');
    assert.equal(await page.locator('.asset-form').getByLabel('Usual diesel treatment').inputValue(), 'mixed');
    await page.locator('.asset-form').getByLabel('Tank capacity (optional)').fill('80');
    await page.getByRole('button', { name: 'Add asset' }).click();
    await page.getByRole('status').filter({ hasText: 'Added BK01 with Mixed use — accountant must apportion or confirm as its register default.' }).waitFor();
    await page.getByRole('heading', { name: 'BK01 · Farm bakkie' }).waitFor();
    await page.getByLabel('Observation').selectOption('manual_estimate');
    await page.getByLabel('Estimated litres').fill('90');
    await page.getByRole('button', { name: 'Record observation' }).click();
    assert.deepEqual(await page.locator('.observation-panel [role="alert"] li').allTextContents(), ['A note is required for a manual estimate.', 'Estimate cannot exceed the known 80 L capacity.']);
    await page.getByLabel('Estimated litres').fill('60');
    await page.getByLabel('Note', { exact: true }).fill('Gauge at three quarters');
    await page.getByRole('button', { name: 'Record observation' }).click();
    await page.getByRole('status').filter({ hasText: 'Management observation recorded. Ledger, review and claim figures were unchanged.' }).waitFor();
    const doc = await storedWhen(page, documentPath(run.iso, 'ent-karoo'), (d) => d.assetFuelObservations.length === 1);
    const bakkie = doc.assets.find((a) => a.code === 'BK01');
    assert.deepEqual([bakkie.assetType, bakkie.defaultUsage, bakkie.tankCapacityLitres], ['Bakkie', 'mixed', 80]);
    const [observation] = doc.assetFuelObservations;
    assert.deepEqual(
      [observation.assetId, observation.kind, observation.estimatedLitresMl, observation.recordedBy, observation.note],
      [bakkie.id, 'manual_estimate', 60000, 'ASMITX', 'Gauge at three quarters'],
    );
  });

  it('registers a batch from the purchase form, selects it, and routes the invoice to it', async () => {
    const { page } = run.app;
    await menuButton(page, 'Purchases').click();
    await page.getByRole('button', { name: 'Register a batch' }).click();
    await page.getByRole('button', { name: 'Register', exact: true }).click();
    assert.deepEqual(await page.locator('.purchase-register-inline [role="alert"] li').allTextContents(), ['Batch name is required.']);
    await page.getByLabel('Batch name').fill('Drums');
    await page.getByRole('button', { name: 'Register', exact: true }).click();
    await page.getByRole('status').filter({ hasText: 'Registered batch PB01. It is selected as the destination.' }).waitFor();
    assert.equal(await page.getByLabel('Destination', { exact: true }).locator('option:checked').textContent(), 'PB01: Drums');
    await enterDate(page, 'Purchase date', '2026-07-09');
    await page.getByLabel('Supplier').fill('Engen');
    await page.getByLabel('Invoice number').fill('E-5');
    await page.getByLabel('Litres').fill('12.3456');
    await page.getByRole('button', { name: 'Save purchase' }).click();
    await page.getByRole('status').filter({ hasText: 'Saved invoice E-5: 12.346 L routed to the litre ledger.' }).waitFor();
    const doc = await storedWhen(page, documentPath(run.iso, 'ent-karoo'), (d) => d.purchases.length === 1);
    const batch = doc.portableBatches[0];
    assert.deepEqual([batch.code, batch.name, batch.active], ['PB01', 'Drums', true]);
    assert.deepEqual(
      [doc.purchases[0].destinationKind, doc.purchases[0].litresMl, doc.movements.find((m) => m.purchaseId === doc.purchases[0].id).destinationAccountId],
      ['portable_batch', 12346, batch.accountId],
    );
  });
});
