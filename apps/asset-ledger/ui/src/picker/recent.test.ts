import { describe, expect, it } from 'vitest';
import type { RegisterSummary } from '../records';
import { olderRecentKey, orderRegisters, readRecent, recentKey, recordOpened, registerDisplayName, rowMeta, type RecentStorage } from './recent';

const memory = (initial: Record<string, string> = {}): RecentStorage & { values: Record<string, string> } => {
  const values = { ...initial };
  return { values, getItem: (k) => values[k] ?? null, setItem: (k, v) => void (values[k] = v) };
};

const summary = (name: string, over: Partial<RegisterSummary> = {}): RegisterSummary => ({
  path: `/c/${name.toLowerCase().replace(/ /g, '_')}.json`,
  filename: `${name.toLowerCase().replace(/ /g, '_')}.json`,
  companyName: name,
  displayName: name,
  assetCount: 2,
  fyEndMonth: 2,
  lastModified: '',
  ...over,
});

describe('the recent list', () => {
  it('reads the older list of paths and rewrites it in the current form', () => {
    const storage = memory({ [olderRecentKey]: JSON.stringify(['/c/a.json', '  ', '/c/b.json', '/c/a.json', 7]) });
    const expected = [
      { path: '/c/a.json', openedAt: null },
      { path: '/c/b.json', openedAt: null },
    ];
    expect(readRecent(storage)).toEqual(expected);
    expect(JSON.parse(storage.values[recentKey]!)).toEqual(expected);
  });

  it.each([
    ['a key twice', '[{"path":"/c/a.json","path":"/c/b.json","openedAt":null}]'],
    ['text that is not JSON', '[{"path":'],
  ])('reads %s as an empty list, without falling back to the older list', (_, text) => {
    const storage = memory({ [recentKey]: text, [olderRecentKey]: '["/c/old.json"]' });
    expect(readRecent(storage)).toEqual([]);
  });

  it('keeps valid entries, times in ISO form, the first of a repeated path', () => {
    const storage = memory({
      [recentKey]: JSON.stringify([
        { path: '/c/a.json', openedAt: '2025-06-01T10:00:00+02:00' },
        { path: '/c/b.json', openedAt: 'yesterday' },
        { path: '/c/a.json', openedAt: null },
        { path: ' ' },
        'x',
      ]),
    });
    expect(readRecent(storage)).toEqual([
      { path: '/c/a.json', openedAt: '2025-06-01T08:00:00.000Z' },
      { path: '/c/b.json', openedAt: null },
    ]);
  });

  it('puts an opened path first with the time', () => {
    const storage = memory({ [recentKey]: JSON.stringify([{ path: '/c/a.json', openedAt: null }, { path: '/c/b.json', openedAt: null }]) });
    expect(recordOpened(storage, '/c/b.json', new Date('2025-06-10T09:00:00Z')).map((e) => e.path)).toEqual(['/c/b.json', '/c/a.json']);
  });
});

describe('the picker list', () => {
  it('lists yesterday above last week, listed-without-time next, never opened last by name with numbers by value', () => {
    const registers = ['Client 10', 'Client 2', 'Last week', 'Yesterday', 'Listed'].map((n) => summary(n));
    const recent = [
      { path: '/c/listed.json', openedAt: null },
      { path: '/c/last_week.json', openedAt: '2025-06-03T09:00:00.000Z' },
      { path: '/c/yesterday.json', openedAt: '2025-06-09T09:00:00.000Z' },
    ];
    expect(orderRegisters(registers, recent).map((r) => r.register.displayName)).toEqual(['Yesterday', 'Last week', 'Listed', 'Client 2', 'Client 10']);
  });

  it('writes each row’s meta line', () => {
    const opened = { register: summary('A', { assetCount: 1, fyEndMonth: null }), openedAt: '2025-06-09T09:00:00.000Z' };
    expect(rowMeta(opened)).toMatch(/^1 asset · FY end not set · opened 09 Jun/);
    expect(rowMeta({ register: summary('B', { assetCount: 3, fyEndMonth: 13 }), openedAt: null })).toBe('3 assets · FY end 13 · opened date unavailable');
    expect(rowMeta({ register: summary('C', { fyEndMonth: 6 }), openedAt: null })).toBe('2 assets · FY end June · opened date unavailable');
  });

  it('names a register by display name, company name, then file stem', () => {
    expect(registerDisplayName({ displayName: ' ', companyName: ' Acme ', filename: 'acme.json' })).toBe('Acme');
    expect(registerDisplayName({ displayName: '', companyName: '', filename: 'acme.JSON' })).toBe('acme');
  });
});
