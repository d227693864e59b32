// Setting a company up in the fuel register through the real program in
// Chromium: the first-run set-up writes the company, its tank with the
// opening dip and the finished flag to the company's own document, which
// exists only from the first edit; the sample demo opens from the set-up
// and returns without touching the client's document saved before it.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { dataFolder, documentPath, readJson, seed, storedWhen, title, workspacePath } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';


function storedDocuments(iso) {
  const entities = join(dataFolder(iso), 'entities');
  if (!existsSync(entities)) return [];
  return readdirSync(entities).filter((id) => existsSync(documentPath(iso, id)));
}

describe('the first-run set-up', () => {
  let app;
  let iso;

  before(async () => {
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('stores nothing until the first edit, then sets the company, its tank and its first run in its own document', async () => {
    const { page } = app;
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    assert.deepEqual(storedDocuments(iso), []);
    // Every message at once for an empty step.
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    assert.deepEqual(await page.getByRole('alert').locator('li').allTextContents(), [
      'Please tell us your name.',
      'Please enter the company or farm name.',
      'A VAT number is needed for diesel refund claims.',
      'Please confirm whether you are registered with SARS for diesel refunds.',
    ]);
    assert.deepEqual(storedDocuments(iso), []);
    await page.getByLabel('What should we call you?').fill('Anna Smit');
    await page.getByLabel('Company or farm name').fill('Overberg Grain');
    await page.getByLabel('VAT number').fill('49 8765-4321');
    assert.equal(await page.getByLabel('VAT number').inputValue(), '4987654321');
    await page.getByLabel('Yes, registered').check();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByRole('heading', { name: 'Nice to meet you, Anna. Where is the diesel stored?' }).waitFor();
    const workspace = readJson(workspacePath(iso));
    const id = workspace.activeEntityId;
    const afterStep1 = await storedWhen(page, documentPath(iso, id), (d) => d.business?.name === 'Overberg Grain');
    assert.deepEqual(storedDocuments(iso), [id]);
    assert.deepEqual(
      [afterStep1.business.contactName, afterStep1.business.vatNumber, afterStep1.business.sector, afterStep1.business.dieselRefundRegistered, afterStep1.onboardingComplete],
      ['Anna Smit', '4987654321', 'Farming', true, false],
    );
    // The tank step moves on only with an active tank; a bad draft keeps its errors on the form.
    const next = page.getByRole('button', { name: 'Next', exact: true });
    assert.equal(await next.isDisabled(), true);
    await page.getByRole('button', { name: 'Save this tank' }).click();
    assert.deepEqual(await page.getByRole('alert').locator('li').allTextContents(), [
      'Tank name is required.',
      'Capacity is required. Enter the tank size in litres (for example 5000).',
    ]);
    await page.getByLabel('Tank name').fill('Bulk tank');
    await page.getByLabel('Location').fill('Yard');
    await page.getByLabel('Capacity (L)').fill('5000');
    await page.getByLabel('Current dip (L)').fill('1200');
    await page.getByRole('button', { name: 'Save this tank' }).click();
    await page.getByText('TA1: Bulk tank · Yard').waitFor();
    assert.equal(await page.getByText('Dip 1,200 L').count(), 1);
    await next.click();
    await page.getByRole('heading', { name: 'What uses the diesel?' }).waitFor();
    await page.getByLabel('Name', { exact: true }).fill('Farm bakkie');
    await page.getByLabel('Type').selectOption('Bakkie');
    await page.getByRole('button', { name: 'Add machine' }).click();
    await page.getByText('BK01: Farm bakkie (Bakkie)').waitFor();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByRole('heading', { name: 'You are set, Anna.' }).waitFor();
    assert.deepEqual(await page.locator('.wizard-list li').allTextContents(), ['Company: Overberg Grain · Agriculture / farming', 'Tanks: TA1', 'Machines: BK01']);
    await page.getByRole('button', { name: 'Open my logbook' }).click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    const done = await storedWhen(page, documentPath(iso, id), (d) => d.onboardingComplete === true);
    const tank = done.tanks[0];
    assert.deepEqual([tank.code, tank.name, tank.location, tank.capacityLitres, tank.active], ['TA1', 'Bulk tank', 'Yard', 5000, true]);
    const opening = done.movements.find((m) => m.type === 'opening');
    assert.deepEqual(
      [opening.id, opening.litresMl, opening.sourceAccountId, opening.destinationAccountId, opening.status, opening.memo],
      [`m-open-${tank.id}`, 1200000, 'acc-unexplained', tank.accountId, 'posted', 'Opening dip for TA1'],
    );
    assert.deepEqual(
      done.assets.map((a) => [a.code, a.assetType, a.defaultUsage]),
      [['BK01', 'Bakkie', 'mixed']],
    );
  });

  it('lists the tanks by code and adds the next one without an opening dip', async () => {
    const { page } = app;
    await page.getByRole('navigation', { name: 'Fuel register pages' }).getByRole('button', { name: 'Tanks', exact: true }).click();
    await title(page).filter({ hasText: 'Diesel tanks' }).waitFor();
    await page.getByText('Code TA2 (assigned on save)').waitFor();
    await page.getByLabel('Tank name').fill('Field tank');
    await page.getByLabel('Capacity (L)').fill('1000');
    await page.getByRole('button', { name: 'Save tank' }).click();
    await page.locator('tr[data-tank="TA2"]').waitFor();
    assert.deepEqual(
      await page.locator('.tank-register tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].slice(0, 6).map((c) => c.textContent))),
      [
        ['TA1', 'Bulk tank', 'Yard', '5,000 L', '1,200 L', 'Active'],
        ['TA2', 'Field tank', 'n/a', '1,000 L', '0 L', 'Active'],
      ],
    );
    const id = readJson(workspacePath(iso)).activeEntityId;
    const doc = await storedWhen(page, documentPath(iso, id), (d) => d.tanks.length === 2);
    assert.deepEqual(doc.movements.filter((m) => m.type === 'opening').length, 1);
  });

  it("records a purchase into the set-up company's first tank", async () => {
    const { page } = app;
    await page.getByRole('navigation', { name: 'Fuel register pages' }).getByRole('button', { name: 'Purchases', exact: true }).click();
    await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
    await page.getByLabel('Supplier').fill('Total');
    await page.getByLabel('Invoice number').fill('T-100');
    await page.getByLabel('Litres').fill('3800');
    await page.getByLabel('Destination', { exact: true }).selectOption({ label: 'TA1: Bulk tank' });
    // 1,200 L in a 5,000 L tank: 3,800 L fits exactly, one litre more would not.
    await page.getByRole('button', { name: 'Save purchase' }).click();
    await page.getByRole('status').filter({ hasText: 'Saved invoice T-100: 3,800 L routed to the litre ledger.' }).waitFor();
    const id = readJson(workspacePath(iso)).activeEntityId;
    const doc = await storedWhen(page, documentPath(iso, id), (d) => d.purchases.length === 1);
    const tank = doc.tanks.find((t) => t.code === 'TA1');
    const line = doc.movements.find((m) => m.type === 'purchase');
    assert.deepEqual([line.litresMl, line.sourceAccountId, line.destinationAccountId, line.purchaseId], [3800000, 'acc-supplier', tank.accountId, doc.purchases[0].id]);
    await page.getByLabel('Invoice number').fill('T-101');
    await page.getByLabel('Supplier').fill('Total');
    await page.getByLabel('Litres').fill('1');
    await page.getByLabel('Destination', { exact: true }).selectOption({ label: 'TA1: Bulk tank' });
    await page.getByRole('button', { name: 'Save purchase' }).click();
    assert.deepEqual(await page.locator('.purchase-form [role="alert"] li').allTextContents(), [
      'Cannot add 1 L to Bulk tank: it already holds 5,000 L and its capacity is 5,000 L. Dip and reconcile the tank first, then record the fill.',
    ]);
  });
});

describe('the sample demo from the first-run set-up', () => {
  let app;
  let iso;
  const clientDoc = { schemaVersion: 5, onboardingComplete: false, business: { id: 'biz-1', name: 'Karoo Farms', vatNumber: '', sector: 'Farming' } };

  before(async () => {
    iso = isolatedEnvironment();
    seed(iso, [['ent-karoo', clientDoc]]);
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('opens the demo with its own document and returns to the client, whose stored document is unchanged', async () => {
    const { page } = app;
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    await page.getByRole('button', { name: 'Prefer a sample farm? Open the separate demo' }).click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    assert.equal(await page.locator('.fuel-header-company').textContent(), 'Sample farm demo · Ledvik (Pty) Ltd');
    // The client's document as saved before the switch: the demo leaves it as it is.
    const before = readFileSync(documentPath(iso, 'ent-karoo'));
    assert.equal(JSON.parse(before.toString('utf8')).business.name, 'Karoo Farms');
    const workspace = readJson(workspacePath(iso));
    const demoId = workspace.demoSession.demoEntityId;
    assert.notEqual(demoId, 'ent-karoo');
    const demo = readJson(documentPath(iso, demoId));
    assert.deepEqual(
      [demo.business.id, demo.tanks.map((t) => t.code), demo.assets.map((a) => a.code), demo.sheets.map((s) => s.id), demo.tankWeeks.map((w) => [w.id, w.openingMl])],
      ['biz-ledvik-demo', ['TA1'], ['TR01', 'BK01'], ['sheet-w28'], [['tw-w28', 1000000]]],
    );
    await page.getByRole('button', { name: 'Return to client data' }).click();
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    assert.equal(await page.getByLabel('Company or farm name').inputValue(), 'Karoo Farms');
    assert.deepEqual(readFileSync(documentPath(iso, 'ent-karoo')), before);
  });
});
