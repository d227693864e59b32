import { describe, expect, it } from 'vitest';
import type { LeaseCommands } from '../leaseCall';
import { defaultLeaseInput } from '../model/form';
import type { LeaseRegisterEntry, LeaseRegisterView, ResultReadiness } from '../records';
import { leaseRegisterActions, listedLease, withSavedLease, withoutLease } from './LeaseRegisterProvider';

const view = { schemaVersion: 1, registerName: 'Lease Register', leases: [], authoritativeSummariesAvailable: true, blockingLeaseIds: [] } as LeaseRegisterView;

const current: ResultReadiness = { code: 'verifiedCurrent', severity: 'info', blocking: false, explanation: '', correctiveAction: '' };
const missing: ResultReadiness = { code: 'missingResult', severity: 'warning', blocking: true, explanation: '', correctiveAction: '' };
const row = (id: string, readiness: ResultReadiness, provider = 'Lessor') =>
  ({ id, companyId: 'c1', input: { ...defaultLeaseInput(), contract: { ...defaultLeaseInput().contract, provider } }, result: null, updatedAt: '', followEntityPrime: false, primeSpreadPercent: 0, resultReadiness: readiness }) as LeaseRegisterEntry;

function harness(answer: (name: string) => unknown, held: LeaseRegisterView | null = view) {
  const log: string[] = [];
  const calls: Array<[string, unknown]> = [];
  const whole: LeaseRegisterEntry[] = [];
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
    keepWhole: (entry) => whole.push(entry),
  });
  return { actions, log, calls, kept: () => kept, whole };
}

describe('the register operations', () => {
  it('saves with the whole request and keeps the held register with the answered row put in', async () => {
    const held = withSavedLease(withSavedLease(view, row('a', current)), row('b', missing));
    const { actions, log, calls } = harness(() => row('c', current), held);
    const input = defaultLeaseInput();
    const saved = await actions.saveLease(input, 'c1', null, { followEntityPrime: true, primeSpreadPercent: 0 });
    expect(calls).toEqual([['save_lease', { request: { id: null, activeCompanyId: 'c1', input, followEntityPrime: true, primeSpreadPercent: 0 }, readRevision: null }]]);
    expect(log).toEqual(['saving true', 'error null', 'keep', 'saving false']);
    expect(saved.leases.map((l) => l.id)).toEqual(['a', 'b', 'c']);
    expect(saved.leases[0]).toBe(held.leases[0]);
  });

  it('names the revision of the saved lease as the store holds it when it is saved again or modified', async () => {
    const held = withSavedLease(view, { ...row('a', current), updatedAt: '2027-01-03T09:00:00.5+00:00' });
    const { actions, calls } = harness(() => ({ ...row('a', current), updatedAt: '2027-01-03T09:05:00+00:00' }), held);
    const input = defaultLeaseInput();
    await actions.saveLease(input, 'c1', 'a', { followEntityPrime: false, primeSpreadPercent: 0 });
    // The next change names the revision the save answered.
    const modification = { modificationType: 'floatingRateChange', effectiveDate: '2026-06-01' } as never;
    await actions.modifyLease('a', 'c1', modification);
    expect(calls.map(([, args]) => (args as { readRevision: unknown }).readRevision)).toEqual([
      '2027-01-03T09:00:00.5+00:00',
      '2027-01-03T09:05:00+00:00',
    ]);
  });

  it('names the revision it read when the held register lacks the lease', async () => {
    const listed = withSavedLease(view, { ...row('a', current), updatedAt: '2027-01-03T09:00:00+00:00' });
    // Before the first reading: the register read now names it.
    const fresh = harness((name) => (name === 'get_leases' ? listed : row('a', current)), null);
    await fresh.actions.saveLease(defaultLeaseInput(), 'c1', 'a', { followEntityPrime: false, primeSpreadPercent: 0 });
    expect(fresh.calls.map(([name]) => name)).toEqual(['get_leases', 'save_lease']);
    expect((fresh.calls[1][1] as { readRevision: unknown }).readRevision).toBe('2027-01-03T09:00:00+00:00');
    // A lease read whole and not listed: the revision it was read at.
    const whole = harness(() => row('b', current), view);
    const withRead = leaseRegisterActions(
      { available: true, call: async (name: string, args?: unknown) => (whole.calls.push([name, args]), row('b', current)) } as unknown as LeaseCommands,
      { keep: () => undefined, held: () => view, reload: async () => view, setSaving: () => undefined, setSaveError: () => undefined, readRevisionOf: (id) => (id === 'b' ? '2027-01-02T08:00:00+00:00' : undefined) },
    );
    await withRead.modifyLease('b', 'c1', { modificationType: 'floatingRateChange', effectiveDate: '2026-06-01' } as never);
    expect((whole.calls[0][1] as { readRevision: unknown }).readRevision).toBe('2027-01-02T08:00:00+00:00');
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
    expect(after.leases.find((l) => l.id === saved.id)).toEqual(listedLease(saved));
    expect(after.blockingLeaseIds).toEqual(blocking);
    expect(after.authoritativeSummariesAvailable).toBe(authoritative);
    expect(held.leases.map((l) => l.id)).toEqual(ids);
  });

  it('holds the register without result rows and keeps the answered lease whole', async () => {
    const result = {
      classification: { treatment: 'capitalize' },
      amortization: [{ period: 1 }, { period: 2 }, { period: 3 }],
      journals: [{ title: 'j' }],
    } as unknown as NonNullable<LeaseRegisterEntry['result']>;
    const answered = { ...row('a', current), result };
    const { actions, kept, whole } = harness(() => answered, view);
    await actions.saveLease(defaultLeaseInput(), 'c1', null, { followEntityPrime: false, primeSpreadPercent: 0 });
    await actions.modifyLease('a', 'c1', { modificationType: 'floatingRateChange', effectiveDate: '2026-06-01' } as never);
    expect(whole).toEqual([answered, answered]);
    const held = kept()?.leases[0];
    expect(held && 'result' in held).toBe(false);
    expect(held?.resultSummary).toEqual({ treatment: 'capitalize', scheduleRowCount: 3 });
    expect(listedLease(row('b', missing)).resultSummary).toBeNull();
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

  it('keeps a failure as the save error, passes it on, and keeps the held register', async () => {
    const refusal = { code: 'LEASE_COMMAND_FAILED', message: 'Deletion aborted: Archive not saved.' };
    const held = withSavedLease(view, row('l1', current));
    const failing = harness(() => Promise.reject(refusal), held);
    await expect(failing.actions.deleteLeaseWithArchive('l1', 'c1')).rejects.toBe(refusal);
    expect(failing.log).toEqual(['saving true', 'error null', 'error Deletion aborted: Archive not saved.', 'saving false']);
  });

  // Each per-lease change sends its command once and changes the held
  // register by that lease alone: never a reading of the whole register.
  const modification = { modificationType: 'floatingRateChange', effectiveDate: '2026-06-01', newPaymentAmount: '1100', newBorrowingRatePercent: 13, description: '' } as const;
  it.each([
    ['a modification puts the answered row in its place', 'modify_lease', (a: ReturnType<typeof leaseRegisterActions>) => a.modifyLease('b', 'c1', modification), { request: { leaseId: 'b', activeCompanyId: 'c1', modification }, readRevision: '' }, ['a', 'b', 'x'], [], true],
    ['an archived deletion takes the lease out', 'delete_lease_with_archive', (a: ReturnType<typeof leaseRegisterActions>) => a.deleteLeaseWithArchive('b', 'c1'), { leaseId: 'b', activeCompanyId: 'c1' }, ['a', 'x'], [], true],
    ['a deletion takes the lease out', 'delete_lease', (a: ReturnType<typeof leaseRegisterActions>) => a.deleteLease('x', 'c1'), { request: { id: 'x', activeCompanyId: 'c1' } }, ['a', 'b'], ['b'], false],
  ] as const)('%s', async (_name, command, act, args, order, blocking, authoritative) => {
    const held = ['a', 'b', 'x'].reduce((v, id) => withSavedLease(v, row(id, id === 'b' ? missing : current)), view);
    const modified = row('b', current, 'Modified');
    // The answers as the program gives them: the row, or null for the archived deletion (delete_lease's own answer is not read).
    const { actions, log, calls, kept } = harness((name) => (name === 'modify_lease' ? modified : name === 'delete_lease' ? { leases: [] } : null), held);
    await act(actions);
    expect(calls).toEqual([[command, args]]);
    expect(log).toEqual(['saving true', 'error null', 'keep', 'saving false']);
    const after = kept();
    expect(after?.leases.map((l) => l.id)).toEqual(order);
    expect(after?.blockingLeaseIds).toEqual(blocking);
    expect(after?.authoritativeSummariesAvailable).toBe(authoritative);
    if (command === 'modify_lease') expect(after?.leases[1]).toEqual(listedLease(modified));
    expect(held.leases.map((l) => l.id)).toEqual(['a', 'b', 'x']);
  });

  it('reads the register afresh when a modification or deletion ends before the first reading', async () => {
    const listed = withSavedLease(view, row('a', current));
    const { actions, calls } = harness((name) => (name === 'get_leases' ? listed : name === 'modify_lease' ? row('a', current) : null), null);
    // The lease's revision is read first, with the register it is listed in.
    await expect(actions.modifyLease('a', 'c1', modification)).resolves.toEqual(withSavedLease(listed, row('a', current)));
    await actions.deleteLeaseWithArchive('a', 'c1');
    expect(calls.map(([name]) => name)).toEqual(['get_leases', 'modify_lease', 'delete_lease_with_archive']);
    expect(withoutLease(listed, 'a').leases).toEqual([]);
  });
});
