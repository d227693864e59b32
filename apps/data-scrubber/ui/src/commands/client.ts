// The scrubber's command client: one small function per native command.
// Every screen and engine calls the native core only through it.
//
// A command that fails with a text fails here with that text as the error's
// message, unchanged; any other failure value becomes "Operation failed: "
// and the value's text form. The screens show these messages as they are.

import { answerBytes, bytesArguments, currentBridge, type BytePieces, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { ScrubberCommandTable, ScrubberCommandTableName } from '../generated/commandTable';
import type { ScrubberClient } from '../nativeClient';
import type { DirEntryInfo, RecoveredText } from '../records';

export type { ScrubberClient } from '../nativeClient';

/** The version recorded when the program cannot say its own. */
export const FALLBACK_VERSION = '0.1.0';

function textForm(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'object' && value !== null) {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

/** The error a failed call rejects with. */
export function commandError(rejection: unknown): Error {
  if (typeof rejection === 'string') return new Error(rejection);
  return new Error(`Operation failed: ${textForm(rejection)}`);
}

/** A recoverable read's answer, its text's bytes checked to be there. */
function recovered(command: string, answer: RecoveredText): RecoveredText {
  return { ...answer, contents: answerBytes(command, answer.contents) };
}

export interface FileDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: { name: string; extensions: string[] }[];
}

/** The client over a bridge (the page's own, unless a test gives one). */
export function scrubberClient(bridge: LedvikBridge | undefined = currentBridge()): ScrubberClient {
  async function call<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
    if (!bridge) throw new Error('Operation failed: the desktop program is not available');
    try {
      return (await bridge.invoke(name, args)) as T;
    } catch (rejection) {
      throw commandError(rejection);
    }
  }
  function command<N extends ScrubberCommandTableName>(
    name: N,
    args: ScrubberCommandTable[N]['args'],
  ): Promise<ScrubberCommandTable[N]['reply']> {
    return call(name, args as Record<string, unknown>);
  }

  const vaultOpenBytes = async (passphrase: string, vaultJson: string | Uint8Array): Promise<Uint8Array> => {
    const sealed = typeof vaultJson === 'string' ? new TextEncoder().encode(vaultJson) : vaultJson;
    return answerBytes('vault_open', await command('vault_open', bytesArguments('vaultJson', sealed, { passphrase })));
  };

  return {
    // A file's bytes cross the bridge raw both ways, never as text to decode.
    readFileBytes: async (path: string): Promise<Uint8Array> => answerBytes('read_file_b64', await command('read_file_b64', { path })),
    writeFileBytes: async (path: string, bytes: Uint8Array, overwrite: boolean): Promise<void> => {
      await command('write_file_b64', bytesArguments('bytes', bytes, { path, overwrite }));
    },
    readTextFile: (path: string): Promise<string> => command('read_text_file', { path }),
    // A project file's text comes raw beside the record, never inside it.
    readTextFileRecoverable: async (path: string): Promise<RecoveredText> =>
      recovered('read_text_file_recoverable', await command('read_text_file_recoverable', { path })),
    restoreTextFileFromBackup: async (path: string): Promise<RecoveredText> =>
      recovered('restore_text_file_from_backup', await command('restore_text_file_from_backup', { path })),
    writeTextFile: async (path: string, contents: string, overwrite: boolean): Promise<void> => {
      await command('write_text_file', { path, contents, overwrite });
    },
    pathExists: (path: string): Promise<boolean> => command('path_exists', { path }),
    createDirAll: async (path: string): Promise<void> => {
      await command('create_dir_all', { path });
    },
    listDir: (path: string): Promise<DirEntryInfo[]> => command('list_dir', { path }),
    vaultSeal: async (passphrase: string, plaintext: string | BytePieces): Promise<Uint8Array> => {
      const bytes = typeof plaintext === 'string' ? new TextEncoder().encode(plaintext) : plaintext;
      return answerBytes('vault_seal', await command('vault_seal', bytesArguments('plaintext', bytes, { passphrase })));
    },
    vaultSealToFile: async (passphrase: string, plaintext: string | BytePieces, path: string, overwrite: boolean): Promise<void> => {
      const bytes = typeof plaintext === 'string' ? new TextEncoder().encode(plaintext) : plaintext;
      await command('vault_seal_to_file', bytesArguments('plaintext', bytes, { passphrase, path, overwrite }));
    },
    saveProjectFiles: async (passphrase: string, plaintext: BytePieces, folder: string, project: string, readRevision: number | null): Promise<number> => {
      const revision = await command('save_project_files', bytesArguments('plaintext', plaintext, { passphrase, folder, project, readRevision }));
      if (typeof revision !== 'number' || !Number.isSafeInteger(revision)) throw new Error('The program answered the save with no revision.');
      return revision;
    },
    vaultOpenBytes,
    vaultOpen: async (passphrase: string, vaultJson: string | Uint8Array): Promise<string> =>
      new TextDecoder('utf-8', { fatal: true }).decode(await vaultOpenBytes(passphrase, vaultJson)),
    showInFolder: async (path: string): Promise<void> => {
      await command('show_in_folder', { path });
    },
    /** The program's version, or "0.1.0" when it cannot be had. */
    appVersion: async (): Promise<string> => {
      try {
        const version = await command('app_version', {});
        return typeof version === 'string' ? version : FALLBACK_VERSION;
      } catch {
        return FALLBACK_VERSION;
      }
    },
    /** One folder, or null when the user cancels or the answer is not one path. */
    pickFolder: async (title: string): Promise<string | null> => {
      const chosen = await call<unknown>('plugin:dialog|open', { title, directory: true, multiple: false });
      return typeof chosen === 'string' && chosen !== '' ? chosen : null;
    },
    /** The chosen workbooks: one path becomes a list of one, a cancel an empty list. */
    pickWorkbooks: async (): Promise<string[]> => {
      const chosen = await call<unknown>('plugin:dialog|open', {
        title: 'Add Excel workbooks',
        multiple: true,
        filters: [{ name: 'Excel workbooks', extensions: ['xlsx'] }],
      });
      if (typeof chosen === 'string') return chosen === '' ? [] : [chosen];
      if (Array.isArray(chosen)) return chosen.filter((p): p is string => typeof p === 'string');
      return [];
    },
  };
}

/** True inside the desktop program: its command bridge is in the page. */
export function isDesktop(): boolean {
  return currentBridge() !== undefined;
}
