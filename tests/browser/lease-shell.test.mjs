// The lease program's shell through the real program: the first start makes
// the workspace and opens on the entity picker; an entity is created and
// opened, the user switches back to the first one; a restart after the
// register exists adds a register backup and records it in the audit log.
// The "Entity prime" dialog numbers its steps once and closes on Escape, and
// an entity with a 300-character name keeps the register page within the
// window's width at 1200 and 1920 pixels.

import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const longName = `Entity ${'Holdings'.repeat(37)}`.slice(0, 300);

const workspaceOf = (data) => JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));

describe('lease schedules shell', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('makes the workspace at the first start and opens on the entity picker', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    const { page } = app;
    await page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    await page.getByText('IFRS 16 · FY end December · last active').waitFor();
    assert.equal(await page.getByText('Empty entity slot').count(), 4);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    const workspace = workspaceOf(data);
    assert.equal(workspace.companies.length, 1);
    assert.equal(workspace.companies[0].name, 'Default Entity');
    assert.equal(workspace.activeCompanyId, workspace.companies[0].id);
    assert.deepEqual(workspace.auditLog, []);
    assert.equal(existsSync(join(data, 'backups')), false);
    assert.equal(existsSync(join(data, 'lease_register.json')), false);
  });

  it('creates an entity, enters its register, and switches back to the first', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Create new entity' }).click();
    const name = page.getByLabel('Entity name');
    await name.fill('   ');
    assert.equal(await page.getByRole('button', { name: 'Create entity' }).isDisabled(), true);
    await name.fill(' Acme Holdings ');
    await page.getByLabel('Financial year-end').selectOption({ label: 'February' });
    await page.getByLabel('Accounting framework').selectOption({ label: 'IFRS for SMEs' });
    await page.getByRole('button', { name: 'Create entity' }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await page.getByText('Acme Holdings', { exact: true }).waitFor();
    let workspace = workspaceOf(data);
    assert.deepEqual(
      workspace.companies.map((c) => [c.name, c.accountingFramework, c.financialYearEndMonth]),
      [
        ['Default Entity', 'fullIfrs', 12],
        ['Acme Holdings', 'ifrsSme', 2],
      ],
    );
    const acme = workspace.companies[1];
    assert.equal(workspace.activeCompanyId, acme.id);
    assert.deepEqual(workspace.auditLog.map((e) => [e.actionType, e.targetId, e.description]), [
      ['createEntity', acme.id, 'Created new entity Acme Holdings'],
    ]);

    // The compliance note closes on Escape.
    await page.getByRole('button', { name: 'Compliance' }).click();
    await page.getByRole('dialog', { name: 'Engine compliance' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Engine compliance' }).waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Switch entity' }).click();
    await page.getByText('IFRS for SMEs · FY end February · last active').waitFor();
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await page.getByText('Default Entity', { exact: true }).waitFor();
    workspace = workspaceOf(data);
    assert.equal(workspace.activeCompanyId, workspace.companies[0].id);
    assert.equal(workspace.auditLog.length, 1);
  });

  it('keeps an edited lease under the guide and gives the focus back', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Add lease' }).click();
    await page.getByRole('heading', { name: 'New lease' }).waitFor();
    await page.getByRole('button', { name: 'Start capturing' }).click();
    await page.getByLabel('Provider / lessor', { exact: true }).fill('Draft: Sandton office');
    await page.getByRole('button', { name: 'Guide' }).click();
    await page.getByRole('heading', { name: 'Guide Centre' }).waitFor();
    assert.equal(await page.getByLabel('Provider / lessor', { exact: true }).isVisible(), false);
    await page.getByRole('button', { name: 'Return to your work' }).click();
    await page.getByRole('heading', { name: 'New lease' }).waitFor();
    assert.equal(await page.getByLabel('Provider / lessor', { exact: true }).inputValue(), 'Draft: Sandton office');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Guide');
    await page.getByRole('button', { name: 'Back to register' }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await page.getByRole('button', { name: 'Switch entity' }).click();
  });

  it('backs up the register at the next start and records it', async () => {
    assert.equal(await app.stop(), 0);
    app = null;
    const register = '{"leases":[],"registerName":"Lease Register","schemaVersion":1}';
    writeFileSync(join(data, 'lease_register.json'), register);
    writeFileSync(join(data, 'app_config.json'), '{"theme":"dark"}');
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    const { page } = app;
    await page.getByRole('button', { name: /^02 Acme Holdings/ }).waitFor();
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    assert.equal(await page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem('ledvik-theme')].join(' ')), 'dark dark');
    const backups = readdirSync(join(data, 'backups'));
    assert.equal(backups.length, 1);
    assert.match(backups[0], /^register_backup_\d{8}_\d{6}\.json$/);
    assert.equal(readFileSync(join(data, 'backups', backups[0]), 'utf8'), register);
    const workspace = workspaceOf(data);
    assert.equal(workspace.companies.length, 2);
    assert.deepEqual(workspace.auditLog.at(-1).description, `Automatic register backup created: ${backups[0]}`);
    assert.equal(workspace.auditLog.at(-1).actionType, 'systemBackup');

    // The audit log page shows the entry, newest first, as the system's backup.
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    await page.getByRole('button', { name: 'System Audit Log' }).click();
    const newest = page.locator('.lease-audit__table tbody tr').first();
    await newest.getByText('SYSTEM_BACKUP', { exact: true }).waitFor();
    assert.deepEqual((await newest.locator('td').allTextContents()).slice(1), ['—', 'SYSTEM_BACKUP', 'System']);
    assert.equal(await page.locator('.lease-audit__table tbody tr').count(), workspace.auditLog.length);
  });

  it('opens the entity prime dialog with its steps numbered once, and Escape closes it', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Back to register' }).click();
    await page.getByRole('heading', { name: 'Lease Register', exact: true }).waitFor();
    await page.getByRole('button', { name: /^Prime / }).click();
    const dialog = page.getByRole('dialog', { name: 'Entity prime' });
    await dialog.waitFor();
    const steps = dialog.locator('ol.lease-prime-steps > li');
    assert.deepEqual(await steps.allTextContents(), ['Confirm dated history', 'Review leases', 'Done']);
    assert.equal(await steps.first().evaluate((li) => getComputedStyle(li.parentElement).listStyleType), 'decimal');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Lease Register', exact: true }).waitFor();
  });

  it('keeps the register page within the window with a 300-character entity name', async () => {
    // The form takes 200 characters; a longer name comes from the workspace file.
    let { page } = app;
    await page.getByRole('button', { name: 'Switch entity' }).click();
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByLabel('Entity name').fill('Long');
    await page.getByRole('button', { name: 'Create entity' }).click();
    await page.getByRole('heading', { name: 'Lease Register', exact: true }).waitFor();
    assert.equal(await app.stop(), 0);
    const workspace = workspaceOf(data);
    workspace.companies.find((c) => c.name === 'Long').name = longName;
    writeFileSync(join(data, 'ledvik_workspace.json'), JSON.stringify(workspace));
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    page = app.page;
    await page.getByRole('button', { name: /^03 Entity Holdings/ }).click();
    await page.getByRole('heading', { name: 'Lease Register', exact: true }).waitFor();
    assert.equal(longName.length, 300);
    for (const [width, height] of [
      [1200, 800],
      [1920, 1080],
    ]) {
      await page.setViewportSize({ width, height });
      await page.locator('.lease-register__active').filter({ hasText: longName }).waitFor();
      const sideways = await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
      assert.equal(sideways, 0, `${width}x${height} scrolls ${sideways}px sideways`);
    }
  });
});
