// The tool catalogue and the status each tile shows.

export const launchCommands = [
  'launch_ldg', 'launch_lease', 'launch_tax', 'launch_scrubber', 'launch_loans', 'launch_vat', 'launch_diesel',
] as const;
export type LaunchCommand = (typeof launchCommands)[number];

export type Status = 'checking' | 'available' | 'unavailable' | 'unknown';
export interface Availability {
  status: Status;
  reason: string | null;
}
export type AvailabilityMap = Record<LaunchCommand, Availability>;

export interface Tile {
  key: string;
  /** The tile's own command; the VAT tile opens the chooser instead. */
  command: LaunchCommand | 'vat_chooser';
  title: string;
  description: string;
  detail?: string;
}

export const tiles: readonly Tile[] = [
  { key: 'ldg', command: 'launch_ldg', title: 'Asset Ledger', description: 'Asset depreciation, tax and deferred tax' },
  { key: 'lease', command: 'launch_lease', title: 'Lease Schedules', description: 'Lease accounting schedules' },
  { key: 'tax', command: 'launch_tax', title: 'Tax Return Builder', description: 'Company income tax computations' },
  { key: 'scrubber', command: 'launch_scrubber', title: 'Data Scrubber', description: 'Clean Excel files before AI use · Excel only' },
  { key: 'loans', command: 'launch_loans', title: 'Loan Book', description: 'Loan balances and repayments' },
  {
    key: 'vat',
    command: 'vat_chooser',
    title: 'VAT Desk',
    description: 'VAT reconciliations and diesel refund support',
    detail: 'Opens a chooser: Normal VAT or Fuel Register.',
  },
];

export function initialAvailability(status: Status = 'checking'): AvailabilityMap {
  const out = {} as AvailabilityMap;
  for (const command of launchCommands) out[command] = { status, reason: null };
  return out;
}

export interface AvailabilityRecord {
  command: string;
  available: boolean;
  reason: string | null;
}

/** The map after the availability reply: listed launch commands only. */
export function applyAvailability(current: AvailabilityMap, records: readonly AvailabilityRecord[]): AvailabilityMap {
  const next = { ...current };
  for (const record of records) {
    if (!(launchCommands as readonly string[]).includes(record.command)) continue;
    next[record.command as LaunchCommand] = record.available
      ? { status: 'available', reason: null }
      : { status: 'unavailable', reason: record.reason ?? null };
  }
  return next;
}

/** What the VAT tile shows for its two tools. */
export function vatTileAvailability(map: AvailabilityMap): Availability {
  const vat = map.launch_vat;
  const diesel = map.launch_diesel;
  if (vat.status === 'available' || diesel.status === 'available') return { status: 'available', reason: null };
  if (vat.status === 'checking' || diesel.status === 'checking') return { status: 'checking', reason: null };
  if (vat.status === 'unavailable' && diesel.status === 'unavailable') {
    return { status: 'unavailable', reason: vat.reason ?? diesel.reason ?? 'VAT Desk tools are not installed.' };
  }
  return { status: 'unknown', reason: null };
}

export function tileAvailability(tile: Tile, map: AvailabilityMap): Availability {
  return tile.command === 'vat_chooser' ? vatTileAvailability(map) : map[tile.command];
}

export const browserOnlyText =
  'Open the Ledvik Launcher desktop app. This page is running in a browser, which cannot start the tools or reach your files.';

/** The alert text of a failed launch. */
export function launchErrorText(failure: unknown, fallback: string, bridgePresent: boolean): string {
  if (!bridgePresent && failure instanceof TypeError) return browserOnlyText;
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return fallback;
}
