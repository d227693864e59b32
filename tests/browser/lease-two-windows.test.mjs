// Two copies of the lease program on one data folder, as a tile opened twice:
// entities, new leases and their audit events made in both windows all stay,
// whichever saves first, and a third window lists them; a lease changed in
// one window after the other read it is refused in the other, in words, and
// the file keeps the change that was taken; each window keeps its own active
// company, and both save into their own.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';

const leaseInput = JSON.parse(readFileSync(new URL('./fixtures/lease-guide/ho-2026-01-input.json', import.meta.url), 'utf8'));

const staleWords =
  "Another window saved this lease after this window read it, so this change was not saved. Reload the register to see that window's change; your changes are kept here.";

describe('two windows of the lease program on one data folder', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  const workspace = () => JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));
  const register = () => JSON.parse(readFileSync(join(data, 'lease_register.json'), 'utf8'));
  const events = (type) => workspace().auditLog.filter((event) => event.actionType === type).length;
  const windows = [];
  after(async () => {
    for (const app of windows) await app.stop();
    isolation.cleanup();
  });

  const open = async () => {
    const app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    windows.push(app);
    await app.page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    return app.page;
  };
  const answer = async (page, command, args) => {
    const got = await invokeFrom(page, command, args);
    assert.equal(got.ok, true, `${command}: ${JSON.stringify(got.error)}`);
    return got.value;
  };

  let first;
  let second;

  it('keeps the entities and the new leases each window made, with every event, in both orders', async () => {
    first = await open();
    second = await open();
    const defaultId = workspace().companies[0].id;
    // The first window makes its entity, then the second; then the other way.
    await answer(first, 'create_company', { name: 'Alpha', framework: 'fullIfrs', financialYearEndMonth: 2 });
    await answer(second, 'create_company', { name: 'Beta', framework: 'fullIfrs', financialYearEndMonth: 2 });
    await answer(second, 'create_company', { name: 'Gamma', framework: 'fullIfrs', financialYearEndMonth: 2 });
    await answer(first, 'create_company', { name: 'Delta', framework: 'ifrsSme', financialYearEndMonth: 6 });
    assert.deepEqual(workspace().companies.map((c) => c.name).sort(), ['Alpha', 'Beta', 'Default Entity', 'Delta', 'Gamma']);
    assert.equal(events('createEntity'), 4);

    // Both on the default entity, each saves a new lease, in both orders.
    await answer(first, 'set_active_company', { id: defaultId });
    await answer(second, 'set_active_company', { id: defaultId });
    const save = (page, number) =>
      answer(page, 'save_lease', {
        request: { id: null, activeCompanyId: defaultId, input: { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber: number } } },
        readRevision: null,
      });
    await save(first, 'L-A');
    await save(second, 'L-B');
    await save(second, 'L-C');
    await save(first, 'L-D');
    assert.deepEqual(register().leases.map((l) => l.input.contract.leaseNumber).sort(), ['L-A', 'L-B', 'L-C', 'L-D']);
    assert.equal(events('createLease'), 4);
    assert.deepEqual(workspace().companies.map((c) => c.name).sort(), ['Alpha', 'Beta', 'Default Entity', 'Delta', 'Gamma']);

    // Each window lists what the other made.
    for (const page of [first, second]) {
      const listed = await answer(page, 'get_companies', {});
      assert.deepEqual(listed.companies.map((c) => c.name).sort(), ['Alpha', 'Beta', 'Default Entity', 'Delta', 'Gamma']);
    }
  });

  it('refuses in words the change of a lease the other window saved since it was read, in both orders', async () => {
    const defaultId = workspace().companies.find((c) => c.name === 'Default Entity').id;
    const lease = () => register().leases.find((l) => l.input.contract.leaseNumber === 'L-A');
    const change = (page, payment, readRevision) =>
      invokeFrom(page, 'save_lease', {
        request: {
          id: lease().id,
          activeCompanyId: defaultId,
          input: { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber: 'L-A' }, financial: { ...leaseInput.financial, paymentAmount: payment } },
        },
        readRevision,
      });
    for (const [taker, refused, payment, other] of [
      [first, second, 11111, 22222],
      [second, first, 33333, 44444],
    ]) {
      // Both windows read the lease at this revision.
      const readAt = lease().updatedAt;
      const took = await change(taker, payment, readAt);
      assert.equal(took.ok, true, JSON.stringify(took.error));
      const stale = await change(refused, other, readAt);
      assert.equal(stale.ok, false);
      assert.equal(String(stale.error), staleWords);
      assert.equal(Number(lease().input.financial.paymentAmount), payment);
    }
  });

  it('shows a third window everything both saved', async () => {
    const third = await open();
    const listed = await answer(third, 'get_companies', {});
    assert.deepEqual(listed.companies.map((c) => c.name).sort(), ['Alpha', 'Beta', 'Default Entity', 'Delta', 'Gamma']);
    const leases = await answer(third, 'get_leases', {});
    assert.deepEqual(leases.leases.map((l) => l.input.contract.leaseNumber).sort(), ['L-A', 'L-B', 'L-C', 'L-D']);
  });

  it('keeps each window on its own company: both save, and a new window opens on the last chosen', async () => {
    const idOf = (name) => workspace().companies.find((c) => c.name === name).id;
    const [alpha, beta] = [idOf('Alpha'), idOf('Beta')];
    await answer(first, 'set_active_company', { id: alpha });
    await answer(second, 'set_active_company', { id: beta });
    // The first window's next listing shows its own company still active.
    assert.equal((await answer(first, 'get_companies', {})).activeCompanyId, alpha);
    const save = (page, companyId, number) =>
      invokeFrom(page, 'save_lease', {
        request: { id: null, activeCompanyId: companyId, input: { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber: number } } },
        readRevision: null,
      });
    const inAlpha = await save(first, alpha, 'ALPHA-1');
    assert.equal(inAlpha.ok, true, JSON.stringify(inAlpha.error));
    const inBeta = await save(second, beta, 'BETA-1');
    assert.equal(inBeta.ok, true, JSON.stringify(inBeta.error));
    const companyOf = (number) => register().leases.find((l) => l.input.contract.leaseNumber === number).companyId;
    assert.equal(companyOf('ALPHA-1'), alpha);
    assert.equal(companyOf('BETA-1'), beta);
    assert.equal((await answer(first, 'get_companies', {})).activeCompanyId, alpha);
    assert.equal((await answer(second, 'get_companies', {})).activeCompanyId, beta);
    assert.equal(workspace().activeCompanyId, beta);
  });
});
