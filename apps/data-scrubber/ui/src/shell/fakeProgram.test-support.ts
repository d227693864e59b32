// A stand-in for the scrubber program behind the page's command bridge: files
// in a map, writes that keep the last valid version as ".bak", recoverable
// reads, and a seal that only the same passphrase opens.

import type { LedvikBridge } from '@ledvik/ui-shared/commands';
import { base64ToBytes, scrubberClient, type ScrubberClient } from '../commands/client';

export const WRONG_PASSPHRASE = 'Incorrect passphrase or corrupted vault.';

export interface FakeProgram {
  files: Map<string, string | Uint8Array>;
  dirs: Set<string>;
  calls: string[];
  client: ScrubberClient;
  /** A command name that fails with this text from now on. */
  failing: Map<string, string>;
}

const isJson = (text: string) => {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
};

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

export function fakeProgram(version: string | null = '1.2.3'): FakeProgram {
  const files = new Map<string, string | Uint8Array>();
  const dirs = new Set<string>();
  const calls: string[] = [];
  const failing = new Map<string, string>();
  const text = (path: string): string => {
    const value = files.get(path);
    if (typeof value !== 'string') throw `File not found: ${path}`;
    return value;
  };
  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    app_version: () => {
      if (version === null) throw 'no version';
      return version;
    },
    path_exists: ({ path }) => files.has(path as string) || dirs.has(path as string),
    create_dir_all: ({ path }) => void dirs.add(path as string),
    write_text_file: ({ path, contents, overwrite }) => {
      const p = path as string;
      if (files.has(p) && !overwrite) throw 'exists';
      const previous = files.get(p);
      if (p.includes('.ledvik-scrubber') && typeof previous === 'string' && isJson(previous)) files.set(`${p}.bak`, previous);
      files.set(p, contents as string);
    },
    read_text_file: ({ path }) => text(path as string),
    read_text_file_recoverable: ({ path }) => {
      const p = path as string;
      const active = files.get(p);
      if (typeof active === 'string' && isJson(active)) return { contents: active, recoveredFromBackup: false, notice: null };
      const backup = text(`${p}.bak`);
      files.set(p, backup);
      return { contents: backup, recoveredFromBackup: true, notice: `Recovered ${baseName(p)} from its last valid backup after the active file was missing or corrupt.` };
    },
    restore_text_file_from_backup: ({ path }) => {
      const p = path as string;
      const backup = text(`${p}.bak`);
      files.set(p, backup);
      return { contents: backup, recoveredFromBackup: true, notice: `Recovered ${baseName(p)} from its last valid backup after content validation failed.` };
    },
    vault_seal: ({ passphrase, plaintext }) => JSON.stringify({ sealedWith: passphrase, body: plaintext }),
    vault_open: ({ passphrase, vaultJson }) => {
      try {
        const sealed = JSON.parse(vaultJson as string) as { sealedWith: string; body: string };
        if (sealed.sealedWith === passphrase && typeof sealed.body === 'string') return sealed.body;
      } catch {
        // falls through to the failure
      }
      throw WRONG_PASSPHRASE;
    },
    read_file_b64: ({ path }) => {
      const value = files.get(path as string);
      if (!(value instanceof Uint8Array)) throw `File not found: ${String(path)}`;
      return value.slice();
    },
    write_file_b64: ({ path, dataB64, overwrite }) => {
      if (files.has(path as string) && !overwrite) throw 'exists';
      files.set(path as string, base64ToBytes(dataB64 as string));
    },
  };
  const bridge: LedvikBridge = {
    invoke: async (name, args) => {
      calls.push(name);
      const failure = failing.get(name);
      if (failure !== undefined) throw failure;
      const command = commands[name];
      if (!command) throw `unknown command ${name}`;
      return command((args ?? {}) as Record<string, unknown>);
    },
  };
  return { files, dirs, calls, client: scrubberClient(bridge), failing };
}
