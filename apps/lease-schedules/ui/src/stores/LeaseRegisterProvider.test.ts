import { describe, expect, it } from 'vitest';
import type { LeaseCommands } from '../leaseCall';
import { defaultLeaseInput } from '../model/form';
import type { LeaseRegisterEntry, LeaseRegisterView, ResultReadiness } from '../records';
import { leaseRegisterActions, withSavedLease } from './LeaseRegisterProvider';

const view = { schemaVersion: 1, registerName: 'Lease Register', leases: [], authoritativeSummariesAvailable: true, blockingLeaseIds: [] } as LeaseRegisterView;

const current: ResultReadiness = { code: 'verifiedCurrent', severity: 'info', blocking: false, explanation: '', correctiveAction: '' };
const missing: ResultReadiness = { code: 'missingResult', severity: 'warning', blocking: true, explanation: '', correctiveAction: '' };
const row = (id: string, readiness: ResultReadiness, provider = 'Lessor') =>
  ({ id, companyId: 'c1', input: { ...defaultLeaseInput(), contract: { ...defaultLeaseInput().contract, provider } }, result: null, updatedAt: '', followEntityPrime: false, primeSpreadPercent: 0, resultReadiness: readiness }) as LeaseRegisterEntry;

function harness(answer: (name: string) => unknown, held: LeaseRegisterView | null = view) {
  const log: string[] = [];
  const calls: Array<[string, unknown]> = [];
  let kept = held;
  const commands = {
    available: true,
    call: async (name: string, args?: unknown) => {
      calls.push([name, args]);
      return answer(name);
    },
  } as unknown as LeaseCommands;
  const actions = leaseRegisterActions(commands, {
    keep: (v) => {
      kept = v;
      log.push('keep');
    },
    held: () => kept,
    reload: async () => {
      log.push('reload');
      kept = (await commands.call('get_leases')) as LeaseRegisterView;
      return kept;
    },
    setSaving: (s) => log.push(`saving ${s}`),
    setSaveError: (e) => log.push(`error ${e}`),
    refresh: async () => void log.push('refresh'),
  });
  return { actions, log, calls };
}

describe('the register operations', () => {
  it('saves with the whole request and keeps the held register with the answered row put in', async () => {
    const held = withSavedLease(withSavedLease(view, row('a', current)), row('b', missing));
    const { actions, log, calls } = harness(() => row('c', current), held);
    const input = defaultLeaseInput();
    const saved = await actions.saveLease(input, 'c1', null, { followEntityPrime: true, primeSpreadPercent: 0 });
    expect(calls).toEqual([['save_lease', { request: { id: null, activeCompanyId: 'c1', input, followEntityPrime: true, primeSpreadPercent: 0 } }]]);
    expect(log).toEqual(['saving true', 'error null', 'keep', 'saving false']);
    expect(saved.leases.map((l) => l.id)).toEqual(['a', 'b', 'c']);
    expect(saved.leases[0]).toBe(held.leases[0]);
  });

  it('reads the register afresh when a save ends before the first reading', async () => {
    const listed = withSavedLease(view, row('a', current));
    const { actions, log, calls } = harness((name) => (name === 'get_leases' ? listed : row('a', current)), null);
    await expect(actions.saveLease(defaultLeaseInput(), 'c1', null, { followEntityPrime: false, primeSpreadPercent: 0 })).resolves.toBe(listed);
    expect(calls.map(([name]) => name)).toEqual(['save_lease', 'get_leases']);
    expect(log).toEqual(['saving true', 'error null', 'reload', 'saving false']);
  });

  // What get_leases would answer after the save, built from the held rows and the one answered.
  it.each([
    ['a new lease goes last', ['a', 'b'], row('n', current), ['a', 'b', 'n'], ['b'], false],
    ['a saved lease keeps its place', ['a', 'b', 'x'], row('a', current, 'Edited'), ['a', 'b', 'x'], ['b'], false],
    ['a lease saved current no longer blocks', ['a', 'b'], row('b', current), ['a', 'b'], [], true],
    ['a lease saved blocking blocks in register order', ['a', 'b', 'x'], row('a', missing), ['a', 'b', 'x'], ['a', 'b'], false],
  ] as const)('%s', (_name, ids, saved, order, blocking, authoritative) => {
    const held = ids.reduce((v, id) => withSavedLease(v, row(id, id === 'b' ? missing : current)), view);
    const after = withSavedLease(held, saved);
    expect(after.leases.map((l) => l.id)).toEqual(order);
    expect(after.leases.find((l) => l.id === saved.id)).toBe(saved);
    expect(after.blockingLeaseIds).toEqual(blocking);
    expect(after.authoritativeSummariesAvailable).toBe(authoritative);
    expect(held.leases.map((l) => l.id)).toEqual(ids);
  });

  it('refuses at once without an active company', async () => {
    const { actions, log, calls } = harness(() => view);
    const cases: Array<[() => Promise<unknown>, string]> = [
      [() => actions.saveLease(defaultLeaseInput(), null, null, { followEntityPrime: false, primeSpreadPercent: 0 }), 'Select an active company before saving a lease.'],
      [() => actions.deleteLeaseWithArchive('l1', ''), 'Select an active company before deleting a lease.'],
      [() => actions.modifyLease('l1', null, { modificationType: 'floatingRateChange', effectiveDate: '2026-01-01', newPaymentAmount: '1', description: '' }), 'Select an active company before modifying a lease.'],
    ];
    for (const [run, text] of cases) await expect(run()).rejects.toThrow(text);
    expect([calls, log]).toEqual([[], []]);
  });

  it('keeps a failure as the save error, passes it on, and reloads after an archived deletion', async () => {
    const refusal = { code: 'LEASE_COMMAND_FAILED', message: 'Deletion aborted: Archive not saved.' };
    const failing = harness(() => Promise.reject(refusal));
    await expect(failing.actions.deleteLeaseWithArchive('l1', 'c1')).rejects.toBe(refusal);
    expect(failing.log).toEqual(['saving true', 'error null', 'error Deletion aborted: Archive not saved.', 'saving false']);
    const fine = harness(() => null);
    await fine.actions.deleteLeaseWithArchive('l1', 'c1');
    expect(fine.calls).toEqual([['delete_lease_with_archive', { leaseId: 'l1', activeCompanyId: 'c1' }]]);
    expect(fine.log).toEqual(['saving true', 'error null', 'refresh', 'saving false']);
  });
});
