// A stand-in for the scrubber program behind the page's command bridge: files
// in a map (a ".json" file held as its text, whichever write made it), writes
// that keep the last valid version as ".bak", recoverable reads, and a seal
// that only the same passphrase opens. Bytes come and go raw, as the bridge
// carries them: a write's and a seal's arguments must be marked bytes.

import { markedBytesArgument, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { joinedBytes } from '@ledvik/ui-shared/zip/bytes';
import { scrubberClient, type ScrubberClient } from '../commands/client';

export const WRONG_PASSPHRASE = 'Incorrect passphrase or corrupted vault.';
export const STALE_PROJECT_SAVE =
  'Another window saved this project after this window opened it, so this save was refused and nothing was written. ' +
  "Your changes are kept in this window; the other window's work is in the project's files. Open the project again to see it.";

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

/** The raw bytes a call carries under `key`: one array or a list of arrays, joined. */
function rawBytes(args: Record<string, unknown>, key: string): Uint8Array {
  if (markedBytesArgument(args) !== key) throw `the ${key} argument is not sent as raw bytes`;
  const value = args[key];
  const pieces = value instanceof Uint8Array ? [value] : (value as Uint8Array[]);
  if (!Array.isArray(pieces) || !pieces.every((piece) => piece instanceof Uint8Array)) throw `the ${key} argument holds no bytes`;
  return joinedBytes(pieces);
}

const utf8 = (bytes: Uint8Array) => new TextDecoder('utf-8', { fatal: true }).decode(bytes);
const encoded = (text: string) => new TextEncoder().encode(text);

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
  const write = (p: string, contents: string | Uint8Array, overwrite: boolean) => {
    if (files.has(p) && !overwrite) throw 'exists';
    const previous = files.get(p);
    if (p.includes('.ledvik-scrubber') && typeof previous === 'string' && isJson(previous)) files.set(`${p}.bak`, previous);
    files.set(p, contents);
  };
  // As the program does before a backup is written over a damaged file: the
  // file kept beside it under the first free ".corrupt" name.
  const keepAside = (p: string): string => {
    const damaged = files.get(p);
    if (damaged === undefined) return '';
    let aside = `${p}.corrupt`;
    for (let n = 2; files.has(aside); n += 1) aside = `${p}.corrupt.${n}`;
    files.set(aside, damaged);
    return ` The damaged file was kept as ${baseName(aside)}.`;
  };
  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    app_version: () => {
      if (version === null) throw 'no version';
      return version;
    },
    path_exists: ({ path }) => files.has(path as string) || dirs.has(path as string),
    create_dir_all: ({ path }) => void dirs.add(path as string),
    write_text_file: ({ path, contents, overwrite }) => write(path as string, contents as string, overwrite === true),
    read_text_file: ({ path }) => text(path as string),
    read_text_file_recoverable: ({ path }) => {
      const p = path as string;
      const active = files.get(p);
      if (typeof active === 'string' && isJson(active)) return { contents: encoded(active), recoveredFromBackup: false, notice: null };
      const backup = text(`${p}.bak`);
      const kept = keepAside(p);
      files.set(p, backup);
      return {
        contents: encoded(backup),
        recoveredFromBackup: true,
        notice: `Recovered ${baseName(p)} from its last valid backup after the active file was missing or corrupt.${kept}`,
      };
    },
    restore_text_file_from_backup: ({ path }) => {
      const p = path as string;
      const backup = text(`${p}.bak`);
      const kept = keepAside(p);
      files.set(p, backup);
      return { contents: encoded(backup), recoveredFromBackup: true, notice: `Recovered ${baseName(p)} from its last valid backup after content validation failed.${kept}` };
    },
    vault_seal: (args) => new TextEncoder().encode(JSON.stringify({ sealedWith: args.passphrase, body: utf8(rawBytes(args, 'plaintext')) })),
    vault_seal_to_file: (args) => {
      const p = args.path as string;
      if (!p.includes('.ledvik-scrubber') && !p.includes('sanitized-output')) throw 'Refusing to write a file outside the project/sanitized-output folders.';
      write(p, JSON.stringify({ sealedWith: args.passphrase, body: utf8(rawBytes(args, 'plaintext')) }), args.overwrite === true);
      return null;
    },
    // The project file and the sealed vault saved as one, as the program
    // saves them: refused, nothing written, when the project file's revision
    // is not the one the window read (none: it read no project).
    save_project_files: (args) => {
      const folder = args.folder as string;
      if (baseName(folder) !== '.ledvik-scrubber') throw 'Refusing to write a file outside the project/sanitized-output folders.';
      const separator = folder.includes('\\') ? '\\' : '/';
      const metaPath = `${folder}${separator}project.json`;
      const vaultPath = `${folder}${separator}vault.enc.json`;
      const stored = files.get(metaPath);
      const storedRevision = typeof stored === 'string' ? ((JSON.parse(stored) as { revision?: number }).revision ?? 0) : null;
      const readRevision = (args.readRevision ?? null) as number | null;
      if (storedRevision !== readRevision) throw STALE_PROJECT_SAVE;
      const project = args.project as string;
      write(metaPath, project, true);
      write(vaultPath, JSON.stringify({ sealedWith: args.passphrase, body: utf8(rawBytes(args, 'plaintext')) }), true);
      return (JSON.parse(project) as { revision?: number }).revision ?? 0;
    },
    vault_open: (args) => {
      const vaultJson = utf8(rawBytes(args, 'vaultJson'));
      try {
        const sealed = JSON.parse(vaultJson) as { sealedWith: string; body: string };
        if (sealed.sealedWith === args.passphrase && typeof sealed.body === 'string') return encoded(sealed.body);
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
    write_file_b64: (args) => {
      const bytes = rawBytes(args, 'bytes');
      const p = args.path as string;
      write(p, p.endsWith('.json') ? utf8(bytes) : bytes, args.overwrite === true);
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
