// Saves a stop cut short, and names that are not names, through the real
// programs: the asset ledger refuses a backup name holding a NUL at once and
// answers every later command; the fuel register and the asset ledger clear,
// as they start, the temporary files killed writes left; the lease program,
// started after a stop that fell between a new lease's register write and its
// audit entry, adds the entry and says so on the screen.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';

// The id of a process that has ended.
const endedProcess = () => spawnSync('true').pid;

describe('asset ledger backup names', () => {
  const isolation = isolatedEnvironment();
  const backups = join(isolation.env.LOCALAPPDATA, 'com.ledvik.assetledger', 'backups');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('refuses a name holding a NUL at once and answers afterwards', async () => {
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation });
    const { page } = app;
    const first = await invokeFrom(page, 'backup_active_register', { filename: 'acme.json', data: { assets: [] } });
    assert.equal(first.ok, true, JSON.stringify(first.error));
    for (const filename of ['acme.json\u0000', 'acme.json\u0000x', '../acme.json', 'a/b.json', '..']) {
      const refused = await invokeFrom(page, 'backup_active_register', { filename, data: { assets: [1] } });
      assert.equal(refused.ok, false, filename);
      assert.match(JSON.stringify(refused.error), /Cannot determine filename\./);
    }
    const config = await invokeFrom(page, 'get_app_config', {});
    assert.equal(config.ok, true, JSON.stringify(config.error));
    assert.deepEqual(readdirSync(backups), ['acme.json']);
    assert.deepEqual(JSON.parse(readFileSync(join(backups, 'acme.json'), 'utf8')), { assets: [] });
  });
});

describe('lease save stopped before its audit entry', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const workspaceFile = join(data, 'ledvik_workspace.json');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('adds the entry at the next start and says so', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    let { page } = app;
    await page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    const entity = JSON.parse(readFileSync(workspaceFile, 'utf8')).activeCompanyId;
    const input = {
      framework: 'fullIfrs',
      contract: { leaseNumber: 'L-3', provider: 'Acme Leasing', startDate: '2026-01-01', contractEndDate: '2026-12-31', assetValue: 0 },
      financial: { borrowingRatePercent: 12, paymentFrequency: 'arrears', paymentInterval: 'monthly', paymentAmount: 1000 },
      modifications: [],
    };
    const saved = await invokeFrom(page, 'save_lease', { request: { activeCompanyId: entity, input } });
    assert.equal(saved.ok, true, JSON.stringify(saved.error));
    assert.equal((await invokeFrom(page, 'get_start_up_notice', {})).value, null);
    await app.stop();
    app = undefined;

    // What a stop after the register's write leaves: the lease stored, its
    // event put down beside it by a process now gone, the log without it.
    const workspace = JSON.parse(readFileSync(workspaceFile, 'utf8'));
    const event = workspace.auditLog.find((e) => e.actionType === 'createLease');
    assert.ok(event);
    workspace.auditLog = workspace.auditLog.filter((e) => e !== event);
    writeFileSync(workspaceFile, JSON.stringify(workspace, null, 2));
    const pending = join(data, `lease-event-pending.${endedProcess()}-0.json`);
    writeFileSync(pending, JSON.stringify(event));

    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    ({ page } = app);
    const notice = page.getByRole('alert').filter({ hasText: 'The entry has now been added' });
    await notice.waitFor();
    assert.match(await notice.innerText(), /Created new lease L-3 for entity Default Entity/);
    const restored = JSON.parse(readFileSync(workspaceFile, 'utf8')).auditLog.filter((e) => e.actionType === 'createLease');
    assert.deepEqual(restored, [event]);
    assert.equal(existsSync(pending), false);
    await notice.getByRole('button', { name: 'Close' }).click();
    assert.equal(await page.getByRole('alert').filter({ hasText: 'The entry has now been added' }).count(), 0);
    await page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
  });
});

describe('the next start clears what killed writes left', () => {
  const isolation = isolatedEnvironment();
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('in the fuel register: a store\'s temporary copy and a write\'s temporary file', async () => {
    const data = join(isolation.env.APPDATA ?? isolation.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
    const evidence = join(data, 'entities', 'ent-1', 'evidence');
    mkdirSync(evidence, { recursive: true });
    const ended = endedProcess();
    const left = [join(evidence, `.incoming-${ended}-1767312000000000000-0.tmp`), join(data, `workspace.json.${ended}-0.tmp`)];
    for (const file of left) writeFileSync(file, 'half');
    writeFileSync(join(evidence, 'kept.pdf'), '%PDF-1.7\n');
    app = await startProgram({ program: 'ledvik_fuel_register', isolation });
    for (const file of left) assert.equal(existsSync(file), false, file);
    assert.deepEqual(readdirSync(evidence), ['kept.pdf']);
    await app.stop();
    app = undefined;
  });

  it('in the asset ledger: a register write\'s temporary file', async () => {
    const clients = join(isolation.env.LOCALAPPDATA, 'com.ledvik.assetledger', 'clients');
    mkdirSync(clients, { recursive: true });
    const left = join(clients, `acme.json.${endedProcess()}-0.tmp`);
    writeFileSync(left, 'half');
    writeFileSync(join(clients, 'acme.json'), '{"assets":[]}');
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation });
    assert.equal(existsSync(left), false);
    assert.deepEqual(readdirSync(clients), ['acme.json']);
  });
});
