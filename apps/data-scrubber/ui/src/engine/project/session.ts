// Creating, opening and saving a project, and the list of its workbooks.
// Every file and every seal goes through the command client, in the order
// each operation gives.

import type { ScrubberClient } from '../../nativeClient';
import { meta_json, new_project_id, now_stamp, read_meta, read_vault_bytes, UNSUPPORTED_VAULT_FORMAT, vault_bytes } from './files';
import { display_name, project_paths } from './paths';
import type { MappingVault, ScrubProjectMeta, ScrubSession, WorkbookEntry } from './records';
import { new_vault } from './vault';

/** The commands a project operation uses. */
export type ProjectClient = Pick<
  ScrubberClient,
  'pathExists' | 'createDirAll' | 'writeTextFile' | 'writeFileBytes' | 'readTextFile' | 'readTextFileRecoverable' | 'restoreTextFileFromBackup' | 'saveProjectFiles' | 'vaultOpenBytes' | 'appVersion'
>;

export const MIN_PASSPHRASE = 8;
export const RELINK_MESSAGE = 'Source location is not stored for privacy. Add this workbook again to relink it.';

export async function create_project(client: ProjectClient, root: string, name: string, passphrase: string): Promise<ScrubSession> {
  if ([...passphrase].length < MIN_PASSPHRASE) throw new Error('Choose a passphrase of at least 8 characters. It protects the mapping vault.');
  const paths = project_paths(root);
  if (await client.pathExists(paths.metaFile)) throw new Error('This folder already contains a scrubber project. Use "Open project" instead.');
  const appVersion = await client.appVersion();
  const stamp = now_stamp();
  const meta: ScrubProjectMeta = {
    projectId: new_project_id(),
    projectName: name.trim() || 'Untitled project',
    createdAt: stamp,
    updatedAt: stamp,
    appVersion,
    sourceFiles: [],
  };
  const vault = new_vault(meta.projectId, meta.projectName, appVersion);
  await client.createDirAll(paths.projectDir);
  await client.createDirAll(paths.runsDir);
  await client.saveProjectFiles(passphrase, vault_bytes(vault), paths.projectDir, meta_json(meta), null);
  return { root, paths, meta, vault, passphrase, appVersion, files: [], dirty: false, recoveryNotices: [] };
}

/**
 * A vault that opens under the passphrase but does not hold a mapping vault
 * (null, a list, an object of another shape), while its backup does not
 * read either. It is left as it is.
 */
export class DamagedVaultFile extends Error {
  constructor(readonly path: string) {
    super(
      `The vault ${path} opened but does not hold this project's mapping vault (${UNSUPPORTED_VAULT_FORMAT}) It was left as it is, ` +
        'and no readable backup of it was found: put back a copy of the file from a backup of this folder, or create a new project in another folder.',
    );
  }
}

/**
 * The vault file's sealed bytes opened and read, with the notice of its
 * recovery, from its read or from its restore. A vault that no longer opens,
 * or opens to something that is not a mapping vault, while its backup opens
 * and reads, is restored from the backup (the damaged file kept beside it);
 * a wrong passphrase, which opens neither, reports the first failure.
 */
async function openSealedVault(
  client: ProjectClient,
  vaultFile: string,
  passphrase: string,
  read: { sealed: Uint8Array; notice: string | null },
  onEntries?: (read: number) => void,
): Promise<{ vault: MappingVault; notice: string | null }> {
  let first: unknown;
  let opened = false;
  try {
    const plaintext = await client.vaultOpenBytes(passphrase, read.sealed);
    opened = true;
    // The sealed bytes are let go before the text is read, and the text is
    // read in pieces from its bytes: a large vault's text is never held whole.
    read.sealed = new Uint8Array(0);
    return { vault: await read_vault_bytes(plaintext, onEntries), notice: read.notice };
  } catch (error) {
    first = error;
  }
  let kept: MappingVault;
  try {
    const backup = await client.readTextFile(`${vaultFile}.bak`);
    kept = await read_vault_bytes(await client.vaultOpenBytes(passphrase, backup), onEntries);
  } catch {
    if (opened) throw new DamagedVaultFile(vaultFile);
    throw first;
  }
  return { vault: kept, notice: (await client.restoreTextFileFromBackup(vaultFile)).notice };
}

/**
 * A project file that reads but is no scrubber project (a member missing or
 * of the wrong kind, null, a list, another program's file). It is left as
 * it is; when its backup reads as a project, the backup is offered.
 */
export class DamagedProjectFile extends Error {
  constructor(
    readonly path: string,
    readonly backupReadable: boolean,
  ) {
    super(
      `The project file ${path} could not be read as a scrubber project. It was left as it is. ` +
        (backupReadable
          ? `Its backup ${path}.bak reads: restore the backup to open the project (the damaged file is kept beside it as project.json.corrupt).`
          : 'No readable backup of it was found: put back a copy of the file from a backup of this folder, or create a new project in another folder.'),
    );
  }
}

async function readProjectMeta(client: ProjectClient, path: string, text: string): Promise<ScrubProjectMeta> {
  try {
    return read_meta(text);
  } catch {
    let backupReadable = false;
    try {
      read_meta(await client.readTextFile(`${path}.bak`));
      backupReadable = true;
    } catch {
      // No backup, or one no better than the file.
    }
    throw new DamagedProjectFile(path, backupReadable);
  }
}

/** Puts the project file's readable backup in its place, the damaged file kept beside it; gives the restore's notice. */
export async function restore_project_backup(client: ProjectClient, root: string): Promise<string | null> {
  const paths = project_paths(root);
  read_meta(await client.readTextFile(`${paths.metaFile}.bak`));
  return (await client.restoreTextFileFromBackup(paths.metaFile)).notice ?? null;
}

/** Opens the project; `onEntries` hears how many of the vault's entries are read so far. */
export async function open_project(client: ProjectClient, root: string, passphrase: string, onEntries?: (read: number) => void): Promise<ScrubSession> {
  const paths = project_paths(root);
  if (!(await client.pathExists(paths.metaFile))) {
    throw new Error('No scrubber project found in this folder. Choose the folder that contains ".ledvik-scrubber".');
  }
  const metaRead = await client.readTextFileRecoverable(paths.metaFile);
  const vaultRead = await client.readTextFileRecoverable(paths.vaultFile);
  const meta = await readProjectMeta(client, paths.metaFile, new TextDecoder().decode(metaRead.contents));
  const read = { sealed: vaultRead.contents, notice: vaultRead.notice };
  vaultRead.contents = new Uint8Array(0);
  const opened = await openSealedVault(client, paths.vaultFile, passphrase, read, onEntries);
  const vault = opened.vault;
  const appVersion = await client.appVersion();
  const recoveryNotices = [metaRead.notice, opened.notice].filter((notice): notice is string => typeof notice === 'string' && notice !== '');
  return { root, paths, meta, vault, passphrase, appVersion, files: workbooks_from_meta(meta), dirty: false, recoveryNotices };
}

// Every change of an open project is counted, so that a save marks saved
// only the state it carried: a change made while a save is on its way stays
// unsaved, and the next save carries it.
const changeCounts = new WeakMap<ScrubSession, number>();

const changes_of = (session: ScrubSession) => changeCounts.get(session) ?? 0;

/** Marks the project changed since its last save. */
export function mark_unsaved(session: ScrubSession): void {
  changeCounts.set(session, changes_of(session) + 1);
  session.dirty = true;
}

/** Makes the vault's text as `vault_bytes` does, elsewhere; null when it cannot be. */
export type VaultTextMaker = (vault: MappingVault) => Promise<Uint8Array[] | null>;

export interface SaveOptions {
  /** The vault's text as its bytes in pieces, made already (as `vault_bytes` makes them). */
  plaintext?: Uint8Array[];
  /** Where the vault's text is made when none is given; on the page without it. */
  vaultText?: VaultTextMaker;
}

/** A text made elsewhere is tried this often while the project changes under it. */
const TEXT_TRIES = 3;

/**
 * The vault's text, with the count of changes it holds. One made elsewhere
 * is taken only when the project did not change while it was made (its
 * entries go a slice at a time, so a change meanwhile could leave one half
 * in it); the page makes it at once otherwise.
 */
async function vault_text_of(session: ScrubSession, options: SaveOptions): Promise<{ plaintext: Uint8Array[]; changes: number }> {
  if (options.plaintext) return { plaintext: options.plaintext, changes: changes_of(session) };
  for (let tries = 0; options.vaultText && tries < TEXT_TRIES; tries += 1) {
    const changes = changes_of(session);
    const plaintext = await options.vaultText(session.vault);
    if (plaintext === null) break;
    if (changes_of(session) === changes) return { plaintext, changes };
  }
  return { plaintext: vault_bytes(session.vault), changes: changes_of(session) };
}

/**
 * Seals the vault and saves it with the project record, as one and as they
 * stood when the vault's text was made; the program refuses the save when
 * another window saved since this one read the project. A failure leaves the
 * session unsaved, and so does a change made meanwhile.
 */
export async function save_project(client: ProjectClient, session: ScrubSession, options: SaveOptions = {}): Promise<void> {
  const { plaintext, changes } = await vault_text_of(session, options);
  const revision = session.meta.revision ?? 0;
  const meta: ScrubProjectMeta = { ...session.meta, updatedAt: now_stamp(), sourceFiles: session.files.map((file) => file.fileName), revision: revision + 1 };
  const metaText = meta_json(meta);
  await client.saveProjectFiles(session.passphrase, plaintext, session.paths.projectDir, metaText, revision);
  session.meta = meta;
  if (changes_of(session) === changes) session.dirty = false;
}

/** The program's words for a save refused because another window saved since. */
export const STALE_SAVE =
  'Another window saved this project after this window opened it, so this save was refused and nothing was written. ' +
  "Your changes are kept in this window; the other window's work is in the project's files. Open the project again to see it.";

export function workbooks_from_meta(meta: ScrubProjectMeta): WorkbookEntry[] {
  return meta.sourceFiles
    .filter((item): item is string => typeof item === 'string')
    .map((item) =>
      /[\\/]/u.test(item)
        ? { path: item, fileName: display_name(item), status: 'imported', warnings: [], detections: 0 }
        : { path: item, fileName: item, status: 'error', warnings: [], detections: 0, error: RELINK_MESSAGE },
    );
}

export function add_workbooks(session: ScrubSession, paths: readonly string[]): { added: string[]; duplicates: string[]; rejected: string[] } {
  const added: string[] = [];
  const duplicates: string[] = [];
  const rejected: string[] = [];
  for (const path of paths) {
    if (!path.toLowerCase().endsWith('.xlsx')) {
      rejected.push(path);
      continue;
    }
    const lower = path.toLowerCase();
    if (session.files.some((file) => file.path.toLowerCase() === lower)) {
      duplicates.push(path);
      continue;
    }
    const fileName = display_name(path);
    const relinked = session.files.findIndex((file) => file.status === 'error' && file.fileName.toLowerCase() === fileName.toLowerCase());
    if (relinked >= 0) session.files.splice(relinked, 1);
    session.files.push({ path, fileName, status: 'imported', warnings: [], detections: 0 });
    added.push(path);
  }
  if (added.length > 0) mark_unsaved(session);
  return { added, duplicates, rejected };
}

export function remove_workbook(session: ScrubSession, path: string): void {
  session.files = session.files.filter((file) => file.path !== path);
  mark_unsaved(session);
}
