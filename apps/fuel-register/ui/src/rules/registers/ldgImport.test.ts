import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import type { LdgAsset } from '../../records';
import { alreadyAdded, guessAssetType, importMachines, listRegisters, machineRows, readRegister, registerNameOfPath } from './ldgImport';

const row = (code: string, name = code, assetClass = 'Plant', disposed = false): LdgAsset => ({ code, name, assetClass, disposed });
const now = new Date('2026-07-10T08:00:00.000Z');

describe('asset-ledger rows', () => {
  it('keeps the first of TR01 and tr01 and hides land, buildings and disposed rows', () => {
    const rows = [row('TR01', 'First'), row('tr01', 'Second'), row('L1', 'Farm', 'Land '), row('B1', 'Shed', ' BUILDINGS'), row('X1', 'Sold', 'Plant', true), row('P1')];
    expect(machineRows(rows).map((r) => r.name)).toEqual(['First', 'P1']);
  });

  it.each([
    ['Hilux double cab', 'Motor vehicles', 'Bakkie'],
    ['Water pomp', 'Plant', 'Pump'],
    ['Compressor', 'Plant', 'Other'],
    ['Service vehicle 2', 'Vehicles', 'Bakkie'],
    ['John Deere trekker', '', 'Tractor'],
    ['Pumpkin cart', 'Plant', 'Other'],
    ['Isuzu D-Max', '', 'Bakkie'],
    ['Combine harvester tractor', '', 'Tractor'],
  ])('%s of class %j is guessed %s', (name, assetClass, type) => {
    expect(guessAssetType(name, assetClass)).toBe(type);
  });

  it('marks a code already on the register in another case', () => {
    expect(alreadyAdded([{ code: 'TR01' }], row('tr01'))).toBe(true);
    expect(alreadyAdded([{ code: 'TR01' }], row('TR02'))).toBe(false);
  });

  it('names a browsed file by its stem', () => {
    expect(registerNameOfPath('C:\\Data\\clients\\Boer Farm.JSON')).toBe('Boer Farm');
    expect(registerNameOfPath('/home/a/clients/x.json.json')).toBe('x.json');
  });

  it('counts failed calls as no asset-ledger data and an unreadable register', async () => {
    expect(await listRegisters(() => Promise.reject(new Error('no bridge')))).toEqual({ status: 'ldgNotFound', registers: [] });
    expect(await readRegister(() => Promise.reject(new Error('no bridge')))).toEqual({ status: 'unreadable', assets: [] });
  });
});

describe('importing machines', () => {
  it('adds every chosen row with its code kept and linked', () => {
    const r = importMachines(newClaimDocument(now), [row('tr-01', 'Main tractor'), row('P7', '')], new Map([['P7', 'Pump']]), now);
    expect(r.ok).toBe(true);
    if (!r.ok) return;
    expect(r.added.map((a) => [a.code, a.name, a.assetType, a.defaultUsage, a.linkedFixedAssetId])).toEqual([
      ['TR-01', 'Main tractor', 'Tractor', 'eligible', 'tr-01'],
      ['P7', 'P7', 'Pump', 'eligible', 'P7'],
    ]);
    expect(r.doc.accounts.filter((a) => a.kind === 'asset')).toHaveLength(2);
  });

  it('adds nothing when one row fails', () => {
    const doc = { ...newClaimDocument(now), assets: [{ id: 'a', code: 'TR01', name: 'Old', active: true }] };
    expect(importMachines(doc, [row('P1'), row('TR-01', 'Tractor again')], new Map(), now)).toEqual({ ok: false, errors: ['Asset code TR01 is already in use.'] });
  });
});
