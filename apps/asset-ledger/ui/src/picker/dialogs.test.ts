import { describe, expect, it } from 'vitest';
import type { SaveTarget } from '../exports';
import type { LedgerCall } from '../ledgerCall';
import type { RegisterSummary } from '../records';
import { RegisterCorruptedError } from '../store/registerStore';
import { deleteAllowed, exportThenRemove, RegisterRemovalCancelled } from './RemoveDialog';
import { checkSetup, initialSetupFields } from './SetupForm';

const summary: RegisterSummary = { path: '/c/acme.json', filename: 'acme.json', companyName: 'Acme', displayName: 'Acme', assetCount: 0, fyEndMonth: 2, lastModified: '' };

function fakes(load: unknown, chosen: string | null) {
  const calls: string[] = [];
  const written: Array<[string, number]> = [];
  const call = (async (name: string) => {
    calls.push(name);
    return name === 'load_register' ? load : null;
  }) as LedgerCall;
  const save: SaveTarget = {
    choosePath: async (defaultPath, title) => (calls.push(`choose ${defaultPath} / ${title}`), chosen),
    write: async (path, bytes) => void written.push([path, bytes.length]),
  };
  return { call, save, calls, written };
}

describe('removing a register', () => {
  const ok = { status: 'ok', data: { registerSettings: { companyName: 'Acme', financialYearEnd: 2 }, assets: [] }, backupAvailable: false };
  const now = new Date('2025-06-10T09:00:00Z');

  it('writes the export, then deletes the file', async () => {
    const f = fakes(ok, '/out/acme.xlsx');
    expect(await exportThenRemove(f.call, f.save, summary, now)).toBe('/out/acme.xlsx');
    expect(f.calls).toEqual(['load_register', 'choose Acme_Feb_2025-06-10.xlsx / Save register export before removal', 'delete_register']);
    expect(f.written[0]![0]).toBe('/out/acme.xlsx');
    expect(f.written[0]![1]).toBeGreaterThan(0);
  });

  it('deletes nothing when the save dialog is cancelled', async () => {
    const f = fakes(ok, null);
    await expect(exportThenRemove(f.call, f.save, summary, now)).rejects.toBeInstanceOf(RegisterRemovalCancelled);
    expect(f.calls).not.toContain('delete_register');
    expect(f.written).toEqual([]);
  });

  it('refuses a damaged file with the corrupted-register message', async () => {
    const f = fakes({ status: 'corrupted', backupAvailable: false }, '/out/x.xlsx');
    await expect(exportThenRemove(f.call, f.save, summary, now)).rejects.toThrow(new RegisterCorruptedError('/c/acme.json', false, null).message);
    expect(f.calls).toEqual(['load_register']);
  });

  it.each([
    [true, 'Acme', 'Ann', true],
    [true, 'acme', 'Ann', false],
    [true, ' Acme ', ' A ', false],
    [false, 'Acme', 'Ann', false],
  ])('deletes without backup only when ticked, named exactly and signed (%s %j %j)', (ticked, name, sign, allowed) => {
    expect(deleteAllowed(ticked, name, sign, 'Acme')).toBe(allowed);
  });
});

describe('the set-up form', () => {
  const today = '2025-06-10';
  it('checks every field at once', () => {
    const got = checkSetup({ ...initialSetupFields(today), method: 'DiminishingBalance', rate: '0', taxRate: '0', workingYear: '2030' }, today);
    expect(got.input).toBeNull();
    expect(got.errors).toEqual({
      companyName: 'Company name is required.',
      workingYear:
        'The working year cannot be later than the financial year in progress. Future years are available on reports as projections, but nothing can be captured into them.',
      rate: 'Enter an annual percentage greater than 0 and at most 100.',
      confirmed: 'Confirm that this pattern reflects expected consumption.',
      taxRate: 'Enter a valid tax rate between 0 and 100.',
    });
  });

  it('reads the tax rate from the start of its text and trims the name', () => {
    const got = checkSetup({ ...initialSetupFields(today), companyName: '  Acme  ', taxRate: '28.5%' }, today);
    expect(got.input).toEqual({
      companyName: 'Acme',
      fyEndMonth: 2,
      workingFyYear: 2026,
      taxRate: 28.5,
      isFarmingEntity: false,
      depreciationConvention: 'Monthly',
      depreciationMethod: 'StraightLine',
    });
  });
});
