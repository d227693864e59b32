// The typed wrapper over the program's command bridge. This is the only
// module that touches `window.__LEDVIK__`; screens call commands through it.
//
// A command answers with a JSON value, or rejects. A rejection of the form
// {code, message} is the command's own error (CommandError) and becomes a
// CommandFailure; anything else (the shell's refusals, argument-decoding
// texts, a missing bridge) becomes an UnexpectedFailure.

export interface CommandErrorRecord {
  code: string;
  message: string;
}

import { type BytePieces } from '../bytes/arguments';
import { plainWordsBridge } from './refusedArguments';

export { labelArgumentFields, type FieldLabels } from './refusedArguments';

export {
  bytesArgumentMark,
  bytesArguments,
  markedBytesArgument,
  type BytePieces,
  type BytesArgumentsPayload,
} from '../bytes/arguments';

/**
 * A call's payload: named arguments (sent as JSON), or raw bytes sent as they
 * are, never turned into a list of numbers: one array, a Blob of them, or a
 * non-empty list of arrays and Blobs.
 */
export type CommandPayload = Record<string, unknown> | Uint8Array | Blob | BytePieces;

/**
 * The bytes of an answer that carries a file: the bridge gives them as a
 * Uint8Array. Anything else (an older program's list of numbers included)
 * is refused, so that no page builds a file from numbers again.
 */
export function answerBytes(command: string, value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  throw new UnexpectedFailure(command, 'The answer carries no bytes.');
}

export interface LedvikBridge {
  invoke(name: string, args?: CommandPayload): Promise<unknown>;
}

declare global {
  interface Window {
    readonly __LEDVIK__?: LedvikBridge;
  }
}

/** The command's own error, with its code in capitals. */
export class CommandFailure extends Error {
  readonly code: string;
  readonly command: string;
  constructor(command: string, record: CommandErrorRecord) {
    super(record.message);
    this.name = 'CommandFailure';
    this.code = record.code;
    this.command = command;
  }
}

/** Any other failure of a call: the page shows its own general sentence. */
export class UnexpectedFailure extends Error {
  readonly command: string;
  readonly detail: unknown;
  constructor(command: string, detail: unknown) {
    super(`The step ${command} failed unexpectedly.`);
    this.name = 'UnexpectedFailure';
    this.command = command;
    this.detail = detail;
  }
}

export function isCommandErrorRecord(value: unknown): value is CommandErrorRecord {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  return typeof record.code === 'string' && typeof record.message === 'string';
}

/** Turns a rejection value into the typed error the screens handle. */
export function toCommandError(command: string, rejection: unknown): CommandFailure | UnexpectedFailure {
  if (isCommandErrorRecord(rejection)) return new CommandFailure(command, rejection);
  return new UnexpectedFailure(command, rejection);
}

// Every page reaches the shell's bridge here and only here, so the bridge's
// argument refusals, written for developers, become plain words before any
// program's wrapper sees a rejection.
function bridge(): LedvikBridge | undefined {
  const raw = typeof window === 'undefined' ? undefined : window.__LEDVIK__;
  return raw && typeof raw.invoke === 'function' ? plainWordsBridge(raw) : raw;
}

/** Whether the desktop shell's command bridge is present (absent in a plain browser). */
export function bridgeAvailable(): boolean {
  return bridge() !== undefined;
}

/** The bridge as the page found it, for a wrapper that checks it once at start. */
export function currentBridge(): LedvikBridge | undefined {
  return bridge();
}

/**
 * Calls a native command with one argument object, or with raw bytes (a
 * Uint8Array, a Blob or a list of them, handed to the bridge as it is). Resolves with the command's
 * answer; rejects with CommandFailure or UnexpectedFailure.
 */
export async function invokeCommand<T>(
  command: string,
  args: CommandPayload = {},
  using: LedvikBridge | undefined = bridge(),
): Promise<T> {
  if (!using) throw new UnexpectedFailure(command, 'The command bridge is not available.');
  try {
    return (await using.invoke(command, args)) as T;
  } catch (rejection) {
    throw toCommandError(command, rejection);
  }
}
