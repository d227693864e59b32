import { describe, expect, it } from 'vitest';
import type { DieselWorkspace, WorkspaceEntityMeta } from '../../records';
import {
  addCompanyToWorkspace,
  companyDisplayName,
  createEmptyWorkspace,
  enterSampleDemo,
  errorText,
  isStaleWorkspaceError,
  leaveSampleDemo,
  MAX_WORKSPACE_REVISION,
  normaliseWorkspace,
  renameCompany,
  setActiveCompany,
} from './workspace';

const NOW = new Date('2027-01-02T08:00:00.000Z');
const T = '2026-12-01T00:00:00.000Z';

const client = (id: string, name = id): WorkspaceEntityMeta => ({ id, name, createdAt: T, updatedAt: T, kind: 'client' });
const demo = (id = 'demo'): WorkspaceEntityMeta => ({ id, name: 'Sample farm demo', createdAt: T, updatedAt: T, kind: 'sample_demo' });
const ws = (entities: WorkspaceEntityMeta[], extra: Partial<DieselWorkspace> = {}): DieselWorkspace => ({
  schemaVersion: 2,
  revision: 3,
  activeEntityId: entities[0]!.id,
  entities,
  demoSession: null,
  ...extra,
});

describe('normaliseWorkspace', () => {
  const invalid: { name: string; value: unknown }[] = [
    { name: 'not an object', value: [] },
    { name: 'schema 3', value: { ...ws([client('a')]), schemaVersion: 3 } },
    { name: 'no entities', value: { ...ws([client('a')]), entities: [] } },
    { name: 'a blank id', value: ws([client('a'), client('  ')]) },
    { name: 'a duplicate id', value: ws([client('a'), client('a')]) },
    { name: 'a bad kind', value: ws([client('a'), { ...client('b'), kind: 'vendor' as never }]) },
    { name: 'two demos', value: ws([client('a'), demo('d1'), demo('d2')]) },
    { name: 'an unsafe revision', value: ws([client('a')], { revision: MAX_WORKSPACE_REVISION + 1 }) },
    { name: 'a fractional revision', value: ws([client('a')], { revision: 1.5 }) },
    { name: 'a negative revision', value: ws([client('a')], { revision: -1 }) },
    { name: 'an active id naming nothing', value: ws([client('a')], { activeEntityId: 'b' }) },
    { name: 'an active demo without its session', value: ws([client('a'), demo()], { activeEntityId: 'demo' }) },
  ];
  it.each(invalid)('refuses $name', ({ value }) => expect(normaliseWorkspace(value, NOW)).toBeNull());

  it('drops the broken session of an inactive demo, fills defaults and keeps a good session', () => {
    const broken = ws([client('a'), demo()], { demoSession: { demoEntityId: 'demo', returnEntityId: 'a' } });
    expect(normaliseWorkspace(broken, NOW)!.demoSession).toBeNull();
    const good = ws([client('a'), demo()], { activeEntityId: 'demo', demoSession: { demoEntityId: 'demo', returnEntityId: 'a' } });
    expect(normaliseWorkspace(good, NOW)).toEqual(good);
    const v1 = { schemaVersion: 1, activeEntityId: 'a', entities: [{ id: 'a', kind: 'sample_demo', name: 7 }] };
    expect(normaliseWorkspace(v1, NOW)).toEqual({
      schemaVersion: 2,
      revision: 0,
      activeEntityId: 'a',
      entities: [{ id: 'a', name: '', createdAt: NOW.toISOString(), updatedAt: NOW.toISOString(), kind: 'client' }],
      demoSession: null,
    });
  });
});

describe('workspace changes', () => {
  const five = ws(['a', 'b', 'c', 'd', 'e'].map((id) => client(id)));
  const cases: { name: string; run: () => unknown; expected: unknown }[] = [
    {
      name: 'five clients refuse a sixth',
      run: () => addCompanyToWorkspace(five, 'F', NOW),
      expected: { ok: false, error: 'You already have 5 companies. Remove one before adding another.' },
    },
    {
      name: 'the demo does not count towards five',
      run: () => {
        const r = addCompanyToWorkspace(ws([...five.entities.slice(0, 4), demo()]), '  New co ', NOW);
        return r.ok && { name: r.workspace.entities.at(-1)!.name, active: r.workspace.activeEntityId === r.workspace.entities.at(-1)!.id };
      },
      expected: { name: 'New co', active: true },
    },
    {
      name: 'switching to a company not in the workspace',
      run: () => setActiveCompany(five, 'zz'),
      expected: { ok: false, error: 'That company is not in this workspace.' },
    },
    {
      name: 'entering the demo from the demo',
      run: () => enterSampleDemo(ws([client('a'), demo()], { activeEntityId: 'demo' }), NOW),
      expected: { ok: false, error: 'Return to client data before opening another sample demo session.' },
    },
    {
      name: 'entering with two demo entries',
      run: () => enterSampleDemo(ws([client('a'), demo('d1'), demo('d2')]), NOW),
      expected: { ok: false, error: 'More than one sample demo entry was found. Client data was not changed.' },
    },
    {
      name: 'entering reuses the demo entry',
      run: () => enterSampleDemo(ws([client('a'), demo()]), NOW),
      expected: { ok: true, workspace: ws([client('a'), demo()], { activeEntityId: 'demo', demoSession: { demoEntityId: 'demo', returnEntityId: 'a' } }) },
    },
    {
      name: 'leaving without a session',
      run: () => leaveSampleDemo(ws([client('a'), demo()], { activeEntityId: 'demo' })),
      expected: { ok: false, error: 'The saved sample-demo return link is unavailable. Client data was not changed.' },
    },
    {
      name: 'leaving to a client that is gone',
      run: () => leaveSampleDemo(ws([client('a'), demo()], { activeEntityId: 'demo', demoSession: { demoEntityId: 'demo', returnEntityId: 'b' } })),
      expected: { ok: false, error: 'The client that opened this demo is unavailable. Client data was not changed.' },
    },
    {
      name: 'leaving returns to the client',
      run: () => leaveSampleDemo(ws([client('a'), demo()], { activeEntityId: 'demo', demoSession: { demoEntityId: 'demo', returnEntityId: 'a' } })),
      expected: { ok: true, workspace: ws([client('a'), demo()]) },
    },
    { name: 'a blank name shows as untitled', run: () => companyDisplayName(client('a', '   ')), expected: 'Untitled company' },
    { name: 'a name shows trimmed', run: () => companyDisplayName(client('a', ' Karoo ')), expected: 'Karoo' },
    {
      name: 'renaming touches only a client',
      run: () => renameCompany(ws([client('a'), demo()]), 'demo', 'X', NOW).entities.map((e) => e.name),
      expected: ['a', 'Sample farm demo'],
    },
    { name: 'errorText trims an error message', run: () => errorText(new Error('  gone  ')), expected: 'gone' },
    { name: 'errorText of a blank text', run: () => errorText('   '), expected: null },
    { name: 'a stale text is recognised', run: () => isStaleWorkspaceError({ message: 'The Diesel workspace changed in another open Ledvik window.' }), expected: true },
  ];
  it.each(cases)('$name', ({ run, expected }) => expect(run()).toEqual(expected));

  it('entering the demo the first time appends one demo entry; an empty workspace has one unnamed client', () => {
    const r = enterSampleDemo(ws([client('a')]), NOW);
    expect(r.ok && r.workspace.entities.map((e) => [e.kind, e.name])).toEqual([['client', 'a'], ['sample_demo', 'Sample farm demo']]);
    const empty = createEmptyWorkspace(NOW);
    expect(empty).toMatchObject({ schemaVersion: 2, revision: 0, demoSession: null, activeEntityId: empty.entities[0]!.id });
    expect(empty.entities[0]).toMatchObject({ name: '', kind: 'client', createdAt: NOW.toISOString() });
  });
});
