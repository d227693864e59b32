// A damaged lease register through the real program: the file cut to 20
// bytes, or grown to 1 GB, is never shown as an empty register. The page says
// the register could not be read and names the file; the notice above names
// the latest backup that reads; the file stays byte for byte as it was, and a
// save is refused. A damaged workspace file opens the window all the same,
// with words naming the file and the way on, and nothing is saved over it.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, renameSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';

const workspaceOf = (data) => JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));

const leaseInput = JSON.parse(readFileSync(new URL('./fixtures/lease-guide/ho-2026-01-input.json', import.meta.url), 'utf8'));

// The file's digest, read in pieces (the 1 GB one too).
const digest = (path) => {
  const hash = createHash('sha256');
  hash.update(readFileSync(path));
  return hash.digest('hex');
};

describe('lease register that cannot be read', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const registerFile = join(data, 'lease_register.json');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  // The program started, its notice read (when `noticeSays`) and closed, and the register opened.
  const openRegister = async (noticeSays) => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    const { page } = app;
    await page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    if (noticeSays) {
      const notice = page.locator('.lease-start-up-notice');
      for (const words of noticeSays) await notice.getByText(words, { exact: false }).waitFor();
      await notice.getByRole('button', { name: 'Close' }).click();
    }
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    await page.getByRole('heading', { name: 'Lease Register', exact: true }).waitFor();
    return page;
  };

  it('says a register cut to 20 bytes could not be read, names it and its readable backup, and keeps it', async () => {
    // A register with a lease, and a start that backs it up.
    let page = await openRegister();
    const company = workspaceOf(data).companies[0];
    const saved = await invokeFrom(page, 'save_lease', { request: { activeCompanyId: company.id, input: leaseInput } });
    assert.equal(saved.ok, true, JSON.stringify(saved.error));
    assert.equal(await app.stop(), 0);
    // Backups are named by the second: the next start's copy must not replace this one.
    await new Promise((done) => setTimeout(done, 1100));
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    await app.page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    assert.equal(await app.stop(), 0);
    const [goodBackup] = readdirSync(join(data, 'backups'));
    await new Promise((done) => setTimeout(done, 1100));

    truncateSync(registerFile, 20);
    const cut = readFileSync(registerFile);
    page = await openRegister([
      'The lease register could not be read',
      `The file ${registerFile} is kept exactly as it is`,
      `Its latest backup that can be read is ${join(data, 'backups', goodBackup)}`,
    ]);
    const panel = page.getByRole('alert').filter({ has: page.getByRole('heading', { name: 'The lease register could not be read' }) });
    await panel.waitFor();
    await panel.getByText(/^Lease portfolio contains invalid JSON: /).waitFor();
    await panel.getByText(`The file ${registerFile} is kept exactly as it is`, { exact: false }).waitFor();
    assert.equal(await page.getByText('Total active leases').count(), 0);
    assert.equal(await page.getByRole('tab', { name: 'Portfolio overview' }).count(), 0);
    assert.equal(await page.getByLabel('Lease register ready').count(), 0);
    await page.getByText('Lease register could not be read', { exact: true }).waitFor();

    // A save is refused, and the file is as it was.
    const refused = await invokeFrom(page, 'save_lease', { request: { activeCompanyId: workspaceOf(data).companies[0].id, input: leaseInput } });
    assert.equal(refused.ok, false);
    assert.deepEqual(readFileSync(registerFile), cut);
    assert.equal(await app.stop(), 0);
    app = null;
    assert.deepEqual(readFileSync(registerFile), cut);
  });

  it('says the same of a 1 GB register, and neither copies nor changes it', async () => {
    writeFileSync(registerFile, '');
    truncateSync(registerFile, 1 << 30);
    const before = digest(registerFile);
    const backups = readdirSync(join(data, 'backups')).length;
    const page = await openRegister(['Cannot read lease portfolio: ', 'Its latest backup that can be read is ']);
    const panel = page.getByRole('alert').filter({ has: page.getByRole('heading', { name: 'The lease register could not be read' }) });
    await panel.getByText(/^Cannot read lease portfolio: /).waitFor();
    await panel.getByText(registerFile, { exact: false }).waitFor();
    assert.equal(await page.getByText('Total active leases').count(), 0);
    assert.equal(await app.stop(), 0);
    app = null;
    assert.equal(statSync(registerFile).size, 1 << 30);
    assert.equal(digest(registerFile), before);
    // Too large to read is too large to be a backup.
    assert.equal(readdirSync(join(data, 'backups')).length, backups);
  });
});

describe('workspace file that cannot be read', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const workspaceFile = join(data, 'ledvik_workspace.json');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  const cases = [
    ['cut to 20 bytes', () => truncateSync(workspaceFile, 20), 'Company profiles contain invalid JSON: '],
    ['with its entities under another name', () => writeFileSync(workspaceFile, readFileSync(workspaceFile, 'utf8').replace('"companies"', '"entities"')), 'unknown field `entities`'],
    ['grown to 1 GB', () => truncateSync(workspaceFile, 1 << 30), 'Cannot read company profiles: '],
  ];
  for (const [name, damage, reason] of cases) {
    it(`opens the window on a workspace ${name}, says so with the file and the way on, and saves nothing over it`, async () => {
      // A first start makes the workspace; then it is damaged.
      app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
      await app.page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
      assert.equal(await app.stop(), 0);
      damage();
      const before = digest(workspaceFile);

      app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
      const notice = app.page.locator('.lease-start-up-notice');
      for (const words of [
        'The workspace, which holds the reporting entities and the audit trail, could not be read',
        reason,
        `The file ${workspaceFile} is kept exactly as it is`,
        'To go on, close the program and either put back a copy of that file you trust, or rename it',
      ]) {
        await notice.getByText(words, { exact: false }).waitFor();
      }
      const refused = await invokeFrom(app.page, 'create_company', { name: 'Beta', framework: 'fullIfrs', financialYearEndMonth: 2 });
      assert.equal(refused.ok, false);
      assert.match(String(refused.error), /^Nothing was saved: the workspace file /);
      assert.equal(await app.stop(), 0);
      app = null;
      assert.equal(digest(workspaceFile), before);
      // Put aside, as the notice says: the next start makes a new workspace beside it.
      renameSync(workspaceFile, join(data, `damaged-${cases.findIndex(([n]) => n === name)}.json`));
    });
  }
});
