// The plain JSON backup of the open company's claim document: the file the
// page downloads, and the checks a chosen backup passes before it replaces
// the open document. The file holds the document alone (no workspace, no
// company id, no stored files).

import { findRepeatedKey } from '@ledvik/ui-shared/json';
import { CLAIM_SCHEMA_VERSION, migrateClaimDocument, type DieselDocument } from '../../document/claimDocument';

export const JSON_BACKUP_TYPE = 'application/json';
export const JSON_BACKUP_ACCEPT = 'application/json,.json';

export const NOT_JSON = 'The selected file is not valid JSON.';
export const NOT_A_DOCUMENT = 'The backup file does not contain a diesel document.';
export const OLDER_FORMAT =
  'This looks like an older LogbookFile backup. Export a DieselDocument backup from Exports, or restore via the legacy path if you still have one.';
export const NO_BUSINESS = 'The backup is missing company (business) details.';
export const NOT_MIGRATED = 'Could not migrate the backup into the current document format.';
export const UNREADABLE = 'Could not read the backup file.';

/** "Diesel-Refund-Document-Backup-<name>-<YYYY-MM-DD>.json", the name's runs of other than ASCII letters and digits one "-". */
export function jsonBackupFileName(businessName: string, now: Date): string {
  const name = businessName.replace(/[^A-Za-z0-9]+/g, '-') || 'client';
  return `Diesel-Refund-Document-Backup-${name}-${now.toISOString().slice(0, 10)}.json`;
}

/** The document as the backup's text: two-space indent, non-finite numbers as null. */
export function jsonBackupText(doc: DieselDocument): string {
  return JSON.stringify(doc, null, 2);
}

export type BackupRead = { ok: true; doc: DieselDocument } | { ok: false; error: string };

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A chosen backup's text as a current-schema document, or the reason it is refused. */
export function readJsonBackup(text: string, now: Date): BackupRead {
  let value: unknown;
  try {
    if (findRepeatedKey(text) !== null) return { ok: false, error: NOT_JSON };
    value = JSON.parse(text);
  } catch {
    return { ok: false, error: NOT_JSON };
  }
  if (!isObject(value)) return { ok: false, error: NOT_A_DOCUMENT };
  if ('client' in value && 'usage' in value && !('business' in value)) return { ok: false, error: OLDER_FORMAT };
  if (!isObject(value.business)) return { ok: false, error: NO_BUSINESS };
  const doc = migrateClaimDocument(value, now);
  if (doc.schemaVersion !== CLAIM_SCHEMA_VERSION) return { ok: false, error: NOT_MIGRATED };
  return { ok: true, doc };
}

/** The question asked before a backup replaces the open document. */
export function backupReplaceQuestion(doc: DieselDocument): string {
  const stored = typeof doc.business.name === 'string' ? doc.business.name : '';
  const name = stored.trim() === '' ? 'unnamed company' : `"${stored}"`;
  return `Replace the current diesel document with the backup for ${name}? The current data will be overwritten.`;
}

export interface BackupImportSteps {
  readText: () => Promise<string>;
  confirm: (question: string) => boolean | Promise<boolean>;
  replace: (doc: DieselDocument) => void;
  now: () => Date;
}

/** How an import ended: replaced (the section's error is cleared), declined (nothing changes) or refused with its message. */
export type BackupImport = { outcome: 'replaced' } | { outcome: 'declined' } | { outcome: 'refused'; error: string };

/** Reads, checks and, once the user confirms, hands over a chosen backup; the open document changes only on "replaced". */
export async function importJsonBackup(steps: BackupImportSteps): Promise<BackupImport> {
  try {
    const read = readJsonBackup(await steps.readText(), steps.now());
    if (!read.ok) return { outcome: 'refused', error: read.error };
    if (!(await steps.confirm(backupReplaceQuestion(read.doc)))) return { outcome: 'declined' };
    steps.replace(read.doc);
    return { outcome: 'replaced' };
  } catch (error) {
    const message = error instanceof Error ? error.message : '';
    return { outcome: 'refused', error: message.trim() === '' ? UNREADABLE : message };
  }
}
