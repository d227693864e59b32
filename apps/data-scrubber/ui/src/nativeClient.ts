// What the page asks of the native core, as the engine and the window use
// it. The command client (commands/client.ts) is the one implementation;
// the engine names only this face of it.

import type { BytePieces } from '@ledvik/ui-shared/bytes';
import type { DirEntryInfo, RecoveredText } from './records';

export interface ScrubberClient {
  readFileBytes(path: string): Promise<Uint8Array>;
  writeFileBytes(path: string, bytes: Uint8Array, overwrite: boolean): Promise<void>;
  readTextFile(path: string): Promise<string>;
  readTextFileRecoverable(path: string): Promise<RecoveredText>;
  restoreTextFileFromBackup(path: string): Promise<RecoveredText>;
  writeTextFile(path: string, contents: string, overwrite: boolean): Promise<void>;
  pathExists(path: string): Promise<boolean>;
  createDirAll(path: string): Promise<void>;
  listDir(path: string): Promise<DirEntryInfo[]>;
  /** Seals a text (or its UTF-8 bytes in pieces); the sealed file's bytes, to be written as they are. */
  vaultSeal(passphrase: string, plaintext: string | BytePieces): Promise<Uint8Array>;
  /** Seals the text and writes the sealed file at `path`, as `writeFileBytes` writes: the text crosses once, nothing comes back. */
  vaultSealToFile(passphrase: string, plaintext: string | BytePieces, path: string, overwrite: boolean): Promise<void>;
  /**
   * Seals the vault's text and saves it with the project file as one, in the
   * project folder: refused in words when another window saved since the
   * revision this one read (null: it read no project); the new revision.
   */
  saveProjectFiles(passphrase: string, plaintext: BytePieces, folder: string, project: string, readRevision: number | null): Promise<number>;
  /** Opens a sealed file (its text or its bytes as read); the text it holds. */
  vaultOpen(passphrase: string, vaultJson: string | Uint8Array): Promise<string>;
  /** Opens a sealed file; the UTF-8 bytes of the text it holds, not decoded. */
  vaultOpenBytes(passphrase: string, vaultJson: string | Uint8Array): Promise<Uint8Array>;
  showInFolder(path: string): Promise<void>;
  /** The program's version, or "0.1.0" when it cannot be had. */
  appVersion(): Promise<string>;
  /** One folder, or null when the user cancels or the answer is not one path. */
  pickFolder(title: string): Promise<string | null>;
  /** The chosen workbooks: one path becomes a list of one, a cancel an empty list. */
  pickWorkbooks(): Promise<string[]>;
}
