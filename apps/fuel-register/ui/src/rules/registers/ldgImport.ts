// Pulling machines from the asset ledger's registers: the rows that are
// machines, the type guessed from a row's name and class, and the machines
// made from the chosen rows, all or none.

import type { DieselDocument } from '../../document/claimDocument';
import type { LdgAsset, LdgRegisterList, LdgRegisterRead } from '../../records';
import { createAsset, type Asset, type AssetType } from './registers';

export const LDG_STATUS_TEXT = {
  looking: 'Looking for Asset Ledger registers…',
  ldgNotFound: "Couldn't find Ledvik Asset Ledger data on this computer. If your registers live somewhere else, browse for the register file.",
  noRegisters: "No registers found in the Asset Ledger's clients folder. If your registers live somewhere else, browse for the register file.",
  browseFailed: "Couldn't open that file. Try again or pick a listed register above.",
  reading: 'Reading register…',
  unreadable: "That file doesn't look like a Ledvik Asset Ledger register. Pick another register or browse for a different file.",
  noSearchMatch: 'No assets match your search.',
  noRows: 'No matching assets. Land, buildings and disposed assets are not shown.',
} as const;

/** The shell's link to the asset ledger's registers and the file browser. */
export interface LdgLink {
  listRegisters: () => Promise<LdgRegisterList>;
  readRegister: (path: string) => Promise<LdgRegisterRead>;
  /** A chosen register file's path, null when cancelled; a failed dialog rejects. */
  browseRegister: () => Promise<string | null>;
}

/** The link outside the desktop program: every call fails, so the list reads as no asset-ledger data. */
export const noLdgLink: LdgLink = {
  listRegisters: () => Promise.reject(new Error('not in the desktop program')),
  readRegister: () => Promise.reject(new Error('not in the desktop program')),
  browseRegister: () => Promise.reject(new Error('not in the desktop program')),
};

/** The register list, a failed or impossible call counting as no asset-ledger data. */
export async function listRegisters(call: () => Promise<LdgRegisterList>): Promise<LdgRegisterList> {
  try {
    const reply = await call();
    return reply && Array.isArray(reply.registers) ? reply : { status: 'ldgNotFound', registers: [] };
  } catch {
    return { status: 'ldgNotFound', registers: [] };
  }
}

/** One register's rows, a failed call counting as unreadable. */
export async function readRegister(call: () => Promise<LdgRegisterRead>): Promise<LdgRegisterRead> {
  try {
    const reply = await call();
    return reply && reply.status === 'ok' && Array.isArray(reply.assets) ? reply : { status: 'unreadable', assets: [] };
  } catch {
    return { status: 'unreadable', assets: [] };
  }
}

/** A browsed file's register name: the file name less folders and a final ".json" in any case. */
export function registerNameOfPath(path: string): string {
  const file = path.split(/[\\/]/).pop() ?? path;
  return file.replace(/\.json$/i, '');
}

const NOT_MACHINES = new Set(['land', 'buildings']);

/** The rows offered: not disposed, not land or buildings, the first row of each upper-cased code. */
export function machineRows(rows: readonly LdgAsset[]): LdgAsset[] {
  const seen = new Set<string>();
  const kept: LdgAsset[] = [];
  for (const row of rows) {
    if (row.disposed || NOT_MACHINES.has(row.assetClass.trim().toLowerCase())) continue;
    const code = row.code.toUpperCase();
    if (seen.has(code)) continue;
    seen.add(code);
    kept.push(row);
  }
  return kept;
}

const TYPE_KEYWORDS: readonly [AssetType, readonly string[]][] = [
  ['Tractor', ['tractor', 'trekker']],
  ['Harvester', ['harvester', 'combine', 'stroper']],
  ['Truck', ['truck', 'lorry', 'vragmotor', 'tipper']],
  ['Bakkie', ['bakkie', 'hilux', 'ranger', 'land cruiser', 'landcruiser', 'isuzu', 'd-max', 'd max', 'amarok', 'navara']],
  ['Pump', ['pump', 'pomp']],
  ['Generator', ['generator', 'genset']],
];

const escape = (text: string): string => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const wholeWord = (name: string, keyword: string): boolean => new RegExp(`(?<![\\p{L}\\p{N}])${escape(keyword)}(?![\\p{L}\\p{N}])`, 'iu').test(name);

/** The type a row most likely is, from keywords in its name, else its class. */
export function guessAssetType(name: string, assetClass: string): AssetType {
  for (const [type, keywords] of TYPE_KEYWORDS) if (keywords.some((k) => wholeWord(name, k))) return type;
  return /vehicle/i.test(assetClass) ? 'Bakkie' : 'Other';
}

/** Whether a row's code is already a machine of the fuel register. */
export function alreadyAdded(assets: readonly { code?: unknown }[], row: Pick<LdgAsset, 'code'>): boolean {
  const code = row.code.toUpperCase();
  return assets.some((a) => typeof a.code === 'string' && a.code.toUpperCase() === code);
}

/** The rows whose name or code holds the search text, ignoring case. */
export function searchRows(rows: readonly LdgAsset[], search: string): LdgAsset[] {
  const text = search.trim().toLowerCase();
  if (text === '') return [...rows];
  return rows.filter((r) => r.name.toLowerCase().includes(text) || r.code.toLowerCase().includes(text));
}

export const addButtonText = (n: number): string => (n === 1 ? 'Add 1 machine' : `Add ${n} machines`);
export const hiddenSelectionText = (n: number): string => `${n} selected machine${n === 1 ? '' : 's'} hidden by your search.`;

export type ImportResult = { ok: true; doc: DieselDocument; added: Asset[] } | { ok: false; errors: string[] };

/** Machines for the chosen rows in register order, each counting those before it; any failure adds nothing. */
export function importMachines(doc: DieselDocument, rows: readonly LdgAsset[], types: ReadonlyMap<string, AssetType>, now: Date): ImportResult {
  let assets = doc.assets as Asset[];
  let accounts = doc.accounts;
  const added: Asset[] = [];
  const errors: string[] = [];
  for (const row of rows) {
    const type = types.get(row.code.toUpperCase()) ?? guessAssetType(row.name, row.assetClass);
    const made = createAsset(assets, accounts, { name: row.name || row.code, assetType: type, code: row.code, linkedFixedAssetId: row.code }, now.getTime());
    if (!made.ok) {
      errors.push(...made.errors);
      continue;
    }
    assets = [...assets, made.value.asset];
    accounts = [...accounts, made.value.account];
    added.push(made.value.asset);
  }
  if (errors.length > 0) return { ok: false, errors };
  return { ok: true, added, doc: { ...doc, assets, accounts, updatedAt: now.toISOString() } };
}
