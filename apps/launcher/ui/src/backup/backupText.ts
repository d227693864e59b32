// The words of the backup and restore dialogs: tool names, sizes, failure
// texts and the rows of a restore's result.

export interface ManifestTool {
  identifier: string;
  fileCount: number;
  totalBytes: number;
}

/** An entry of the backup no tool's restore takes, as stored, with why. */
export interface SkippedEntry {
  entry: string;
  reason: string;
}

/** A tool whose data on this computer the restore leaves as it is, with why. */
export interface LeftTool {
  identifier: string;
  reason: string;
}

/** A file on this computer that the restore sets aside because the backup does not hold it. */
export interface RemovedFile {
  identifier: string;
  path: string;
}

/** A backup's manifest as the preview answers it, with what the restore would pass over. */
export interface BackupManifest {
  format: string;
  version: number;
  createdAtUtc: string;
  machine: string;
  launcherVersion: string;
  tools: ManifestTool[];
  skipped: SkippedEntry[];
  left: LeftTool[];
  removed: RemovedFile[];
}

export interface ToolRestoreResult {
  identifier: string;
  filesRestored: number;
  error: string | null;
}

export interface RestoreOutcome {
  tools: ToolRestoreResult[];
  snapshotPath: string | null;
  skipped: SkippedEntry[];
  left: LeftTool[];
  removed: RemovedFile[];
}

/**
 * The words naming each file on this computer that the backup does not hold,
 * which a restore sets aside: before it runs ("will be"), or after ("were").
 */
export function removedLines(removed: readonly RemovedFile[], done: boolean): { heading: string; lines: string[] } | null {
  if (removed.length === 0) return null;
  return {
    heading: done
      ? 'These files were on this computer but not in the backup. They were taken out of their folders and kept in the safety copy and in the folder set aside beside each one:'
      : 'These files are on this computer but not in the backup. Restoring takes them out of their folders; they are kept only in the safety copy and in the folder set aside beside each one:',
    lines: removed.map((file) => `${displayName(file.identifier)}: ${file.path}`),
  };
}

/** The lines naming what a restore passes over: each skipped entry, then each tool left as it is. */
export function passedOverLines(notes: { skipped: readonly SkippedEntry[]; left: readonly LeftTool[] }): { skipped: string[]; left: string[] } {
  return {
    skipped: notes.skipped.map((s) => `Skipped “${s.entry}”: ${s.reason}`),
    left: notes.left.map((l) => `${displayName(l.identifier)} left as it is: ${l.reason}`),
  };
}

/** What the preview's warning says of the data on this computer: all of it, or only the tools the backup holds. */
export function replacesLine(notes: { left: readonly LeftTool[] }): string {
  return notes.left.length === 0
    ? "Restoring replaces this computer's Ledvik data with the backup."
    : "Restoring replaces this computer's data of the tools the backup holds; the tools named below keep their data as it is.";
}

const displayNames: Record<string, string> = {
  'com.ledvik.assetledger': 'Asset Ledger',
  'com.ledvik.leaseschedules': 'Lease Schedules',
  'com.ledvik.taxreturnbuilder': 'Tax Return Builder',
  'com.ledvik.vatdesk': 'VAT Desk',
  'com.ledvik.fuelregister': 'Fuel Register',
  'com.ledvik.loanbook': 'Loans',
  'ledvik.audit-papers': 'Ledvik Audit papers',
  'ledvik.page-stores': "The tools' remembered screen choices",
};

/** The tool's name, or the identifier itself when it is not a known tool. */
export function displayName(identifier: string): string {
  return Object.prototype.hasOwnProperty.call(displayNames, identifier) ? displayNames[identifier]! : identifier;
}

/** "1.5 MB" from a mebibyte up, else kibibytes: "20 KB" from 10 KiB, "0.5 KB" below. */
export function sizeText(bytes: number): string {
  if (bytes >= 1048576) return `${(bytes / 1048576).toFixed(1)} MB`;
  const kib = bytes / 1024;
  return bytes >= 10240 ? `${kib.toFixed(0)} KB` : `${kib.toFixed(1)} KB`;
}

/** A failure's text: a text as it is, an error's message, else the fallback. */
export function failureText(failure: unknown, fallback: string): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return fallback;
}

/** Whether a failure asks for the backup's passphrase. */
export function asksForPassphrase(text: string): boolean {
  return text.toLowerCase().includes('passphrase');
}

/** The manifest's line: the UTC date of the backup, the machine and the version. */
export function backupLine(manifest: BackupManifest): string {
  const date = manifest.createdAtUtc.split('T')[0];
  return `Backed up ${date} on ${manifest.machine} · Ledvik Tools v${manifest.launcherVersion}`;
}

export function previewRow(tool: ManifestTool): string {
  return `${displayName(tool.identifier)} — ${tool.fileCount} files · ${sizeText(tool.totalBytes)}`;
}

/** A restore's rows: restored, nothing to restore, and failed, in reply order. */
export function outcomeRows(outcome: RestoreOutcome): { restored: string[]; empty: string[]; failed: string[] } {
  const restored: string[] = [];
  const empty: string[] = [];
  const failed: string[] = [];
  for (const tool of outcome.tools) {
    const name = displayName(tool.identifier);
    if (tool.error !== null) failed.push(`${name}: ${tool.error}`);
    else if (tool.filesRestored > 0) restored.push(`${name} — ${tool.filesRestored} files restored`);
    else empty.push(`${name} — nothing to restore`);
  }
  return { restored, empty, failed };
}
