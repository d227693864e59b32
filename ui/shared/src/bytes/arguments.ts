// A call's named arguments of which one is a file's raw bytes. Building them
// touches no bridge, so a screen may shape its own call; the commands module
// reads the mark when it sends the call.

/** Raw bytes made in pieces: sent as the pieces' bytes in order, never joined first. */
export type BytePieces = readonly (Uint8Array | Blob)[];

/**
 * The mark the bridge reads on a call's arguments: the name of the one
 * argument whose value goes as raw bytes, the others beside it as JSON.
 */
export const bytesArgumentMark: unique symbol = Symbol.for('ledvik.bytesArgument') as never;

/** Named arguments of which one, marked, is a file's bytes. */
export type BytesArgumentsPayload = Record<string, unknown> & { readonly [bytesArgumentMark]: string };

/**
 * Named arguments whose `key` holds raw bytes: the bridge sends those bytes
 * as they are (in parts when long) and the other arguments beside them, so
 * that a file never crosses as a list of numbers. The native command reads
 * `key` as it reads any list of bytes.
 */
export function bytesArguments<A = BytesArgumentsPayload>(
  key: string,
  bytes: Uint8Array | Blob | BytePieces,
  rest: Record<string, unknown> = {},
): A {
  if (key === '') throw new Error('A bytes argument needs a name.');
  // Typed as the command's own arguments (a generated table names a file's
  // bytes as a list of numbers, the form they had as JSON).
  return { ...rest, [key]: bytes, [bytesArgumentMark]: key } as unknown as A;
}

/** The argument marked as raw bytes, or null. */
export function markedBytesArgument(args: unknown): string | null {
  if (typeof args !== 'object' || args === null) return null;
  const key = (args as { [bytesArgumentMark]?: unknown })[bytesArgumentMark];
  return typeof key === 'string' && key !== '' ? key : null;
}
