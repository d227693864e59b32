import { describe, expect, it } from 'vitest';
import type { LeaseCommands } from '../leaseCall';
import { exportLeaseCaseCsv, exportLeaseToExcel } from './exportCalls';

function stub(answer: (name: string, args: unknown) => unknown, available = true) {
  const calls: Array<[string, unknown]> = [];
  const commands = {
    available,
    call: async (name: string, args?: unknown) => {
      calls.push([name, args]);
      return answer(name, args);
    },
  } as unknown as LeaseCommands;
  return { commands, calls };
}

const notAvailable = { code: 'LEASE_COMMAND_FAILED', message: 'This step is not available in this version yet. Nothing was changed.' };

describe('export wrappers', () => {
  it('turns every answer of the case CSV into an outcome', async () => {
    const cases: Array<[() => unknown, unknown]> = [
      [() => ({ status: 'saved', path: '/home/u/case.csv', blockReason: null, readinessCode: null, message: null }), { kind: 'saved', path: '/home/u/case.csv' }],
      [() => ({ status: 'cancelled', path: null }), { kind: 'cancelled' }],
      [
        () => ({ status: 'blocked', blockReason: 'resultNotVerified', readinessCode: 'inputChanged', message: 'Changed. Recalculate.' }),
        { kind: 'error', reason: 'resultNotVerified', readinessCode: 'inputChanged', message: 'Changed. Recalculate.' },
      ],
      [() => ({ status: 'blocked', blockReason: 'activeCompanyChanged', readinessCode: null, message: null }), { kind: 'error', reason: 'activeCompanyChanged', readinessCode: null, message: 'This saved result is not ready for export.' }],
      [() => Promise.reject(new Error('disk gone')), { kind: 'error', reason: null, readinessCode: null, message: 'disk gone' }],
    ];
    for (const [answer, outcome] of cases) {
      const { commands, calls } = stub(answer);
      await expect(exportLeaseCaseCsv(commands, 'c1', 'l1')).resolves.toEqual(outcome);
      expect(calls).toEqual([['export_lease_case_csv', { activeCompanyId: 'c1', leaseId: 'l1' }]]);
    }
  });

  it('calls the Excel export with one request and never throws', async () => {
    const cases: Array<[() => unknown, unknown]> = [
      [() => '/home/u/lease.xlsx', { kind: 'saved', path: '/home/u/lease.xlsx' }],
      [() => null, { kind: 'cancelled' }],
      [() => Promise.reject(notAvailable), { kind: 'error', reason: null, readinessCode: null, message: notAvailable.message }],
    ];
    for (const [answer, outcome] of cases) {
      const { commands, calls } = stub(answer);
      await expect(exportLeaseToExcel(commands, 'c1', 'l1', '2026-02-28')).resolves.toEqual(outcome);
      expect(calls).toEqual([['export_lease_to_excel', { request: { companyId: 'c1', leaseId: 'l1', reportingDate: '2026-02-28' } }]]);
    }
  });

  it('sends nothing outside the desktop application', async () => {
    const { commands, calls } = stub(() => null, false);
    const outside = { kind: 'error', reason: null, readinessCode: null, message: 'Verified saved-result export is available in the desktop application.' };
    await expect(exportLeaseCaseCsv(commands, 'c1', 'l1')).resolves.toEqual(outside);
    await expect(exportLeaseToExcel(commands, 'c1', 'l1', '2026-02-28')).resolves.toEqual(outside);
    expect(calls).toEqual([]);
  });
});
