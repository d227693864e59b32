import { describe, expect, it } from 'vitest';
import type { LeaseCommands } from '../../leaseCall';
import { defaultLeaseInput } from '../../lease/form';
import type { LeaseRegisterView } from '../../records';
import { leaseRegisterActions } from './LeaseRegisterProvider';

const view = { schemaVersion: 1, registerName: 'Lease Register', leases: [], authoritativeSummariesAvailable: true, blockingLeaseIds: [] } as LeaseRegisterView;

function harness(answer: (name: string) => unknown) {
  const log: string[] = [];
  const calls: Array<[string, unknown]> = [];
  const commands = {
    available: true,
    call: async (name: string, args?: unknown) => {
      calls.push([name, args]);
      return answer(name);
    },
  } as unknown as LeaseCommands;
  const actions = leaseRegisterActions(commands, {
    keep: () => log.push('keep'),
    setSaving: (s) => log.push(`saving ${s}`),
    setSaveError: (e) => log.push(`error ${e}`),
    refresh: async () => void log.push('refresh'),
  });
  return { actions, log, calls };
}

describe('the register operations', () => {
  it('saves with the whole request and keeps the answered register', async () => {
    const { actions, log, calls } = harness(() => view);
    const input = defaultLeaseInput();
    await expect(actions.saveLease(input, 'c1', null, { followEntityPrime: true, primeSpreadPercent: 0 })).resolves.toBe(view);
    expect(calls).toEqual([['save_lease', { request: { id: null, activeCompanyId: 'c1', input, followEntityPrime: true, primeSpreadPercent: 0 } }]]);
    expect(log).toEqual(['saving true', 'error null', 'keep', 'saving false']);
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
