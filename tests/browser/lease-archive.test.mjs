// The lease program's archived deletion and audit log through the real
// program, with scripted save dialogs: the entity picker's "Remove entity"
// opens "Archive & Delete", a dismissed dialog deletes nothing, a saved
// archive removes the entity; the audit screen saves its CSV.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { routeCommands } from './command-routes.mjs';

const workspaceOf = (data) => JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));

describe('lease archive and audit log', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const archive = join(isolation.env.HOME, 'archives', 'acme.csv');
  const auditCsv = join(isolation.env.HOME, 'audit.csv');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('removes an entity only after its archive is saved', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation, dialogAnswers: [null] });
    const { page } = app;
    await page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByLabel('Entity name').fill('Acme, Holdings');
    await page.getByRole('button', { name: 'Create entity' }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await page.getByRole('button', { name: 'Switch entity' }).click();

    const modal = page.getByRole('alertdialog', { name: 'Archive & Delete' });
    await page.getByRole('button', { name: 'Remove Acme, Holdings' }).click();
    await modal.waitFor();
    await modal.getByText('Acme, Holdings', { exact: true }).waitFor();
    await page.keyboard.press('Escape');
    await modal.waitFor({ state: 'detached' });

    // A dismissed dialog: nothing deleted, the modal says so.
    await page.getByRole('button', { name: 'Remove Acme, Holdings' }).click();
    await modal.getByRole('button', { name: 'Save Archive & Delete' }).click();
    await modal.getByRole('alert').filter({ hasText: 'Deletion aborted: Archive not saved.' }).waitFor();
    assert.equal(workspaceOf(data).companies.length, 2);
    const requests = app.dialogRequests();
    assert.equal(requests.length, 1);
    assert.equal(requests[0].title, 'Save entity archive before deletion');
    assert.match(String(requests[0].defaultPath), /Archive_Acme__Holdings\.csv$/);

    // While the command runs both actions are disabled.
    app.answerDialogs([null, archive]);
    let release;
    const held = new Promise((done) => (release = done));
    await routeCommands(page, async (route, name) => {
      if (name === 'delete_entity_with_archive') await held;
      return route.continue();
    });
    await modal.getByRole('button', { name: 'Save Archive & Delete' }).click();
    await modal.getByRole('button', { name: 'Saving archive…' }).waitFor();
    assert.equal(await modal.getByRole('button', { name: 'Saving archive…' }).isDisabled(), true);
    assert.equal(await modal.getByRole('button', { name: 'Cancel' }).isDisabled(), true);
    await page.keyboard.press('Escape');
    assert.equal(await modal.isVisible(), true);
    release();
    await modal.waitFor({ state: 'detached' });
    await page.unroute((url) => url.pathname === '/__ledvik/invoke');

    const workspace = workspaceOf(data);
    assert.deepEqual(workspace.companies.map((c) => c.name), ['Default Entity']);
    assert.equal(workspace.activeCompanyId, workspace.companies[0].id);
    assert.equal(workspace.auditLog.at(-1).actionType, 'deleteEntity');
    assert.equal(workspace.auditLog.at(-1).description, 'Deleted entity Acme, Holdings and all linked leases — CSV archive saved before removal');
    const bytes = readFileSync(archive);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const lines = bytes.subarray(3).toString('utf8').split('\r\n');
    assert.deepEqual(lines.slice(0, 7), ['LEASE EXPORT BUNDLE v1', 'ENTITY ARCHIVE', '', 'ENTITY DETAILS', 'Field,Value', `Entity ID,${workspace.auditLog.at(-1).targetId}`, 'Entity name,"Acme, Holdings"']);
    assert.deepEqual(lines.slice(-2), ['LEASES (0)', '—,No leases linked to this entity']);
    await page.getByRole('button', { name: 'Remove Acme, Holdings' }).waitFor({ state: 'detached' });
  });

  it('shows the audit log and saves it through the dialog', async () => {
    const { page } = app;
    app.answerDialogs([null, archive, auditCsv]);
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await page.getByRole('button', { name: 'Audit Trail' }).click();
    const panel = page.getByRole('dialog', { name: 'Audit trail' });
    await panel.getByText('2 events').waitFor();
    await panel.getByText(/\| — \| DELETE_ENTITY \| User$/).waitFor();
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'System Audit Log' }).click();
    await page.getByRole('heading', { name: 'System Audit Log', level: 2 }).waitFor();
    await page.getByText('Immutable record of entity, lease, and system events.').waitFor();
    const rows = page.locator('.lease-audit__table tbody tr');
    assert.equal(await rows.count(), 2);
    assert.deepEqual(await rows.nth(0).locator('td').allTextContents().then((t) => t.slice(1)), ['—', 'DELETE_ENTITY', 'User']);
    await page.getByRole('button', { name: 'Export CSV' }).click();
    await page.waitForFunction(() => !document.querySelector('.lease-audit button')?.textContent?.includes('Exporting'));
    for (let i = 0; i < 50 && !existsSync(auditCsv); i += 1) await new Promise((r) => setTimeout(r, 100));
    const request = app.dialogRequests().at(-1);
    assert.equal(request.title, 'Export audit trail');
    assert.match(String(request.defaultPath), /Audit_Trail_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.csv$/);
    const bytes = readFileSync(auditCsv);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const lines = bytes.subarray(3).toString('utf8').split('\r\n');
    assert.equal(lines.length, 3);
    assert.equal(lines[0], 'Date,Lease Reference,Event Type,Actor');
    assert.match(lines[1], /,—,DELETE_ENTITY,User$/);
    assert.match(lines[2], /,—,CREATE_ENTITY,User$/);
    assert.equal(await page.getByRole('alert').count(), 0);
  });
});
