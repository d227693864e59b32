// The caller a program's command module builds its typed operations on.
// Every failure arrives as a Problem: the command's own error record, issues
// included, or one of the two failure records.

import { problemOf, runtimeUnavailable, type Problem } from '../failure/problem';
import { invokeCommand, type CommandPayload, type LedvikBridge } from './invoke';

/** Named arguments, or raw bytes sent as they are. */
export type CommandCaller = <T>(name: string, args?: CommandPayload, unavailable?: Problem) => Promise<T>;

/**
 * Builds the caller over the bridge the page found at start. Without a
 * bridge every call rejects at once and sends nothing: with the
 * runtime-unavailable record, or with the record the call names for that
 * case (a program whose operations say differently what the browser
 * cannot do).
 */
export function commandCaller(bridge: LedvikBridge | undefined): CommandCaller {
  return async <T>(name: string, args: CommandPayload = {}, unavailable?: Problem): Promise<T> => {
    if (!bridge) throw { ...(unavailable ?? runtimeUnavailable) } satisfies Problem;
    // invokeCommand keeps only the code and message of a command's error;
    // the page keeps the whole record, so it reads the rejection as sent.
    let rejection: unknown;
    const watched: LedvikBridge = {
      invoke: (command, commandArgs) =>
        bridge.invoke(command, commandArgs).catch((reason: unknown) => {
          rejection = reason;
          throw reason;
        }),
    };
    try {
      return await invokeCommand<T>(name, args, watched);
    } catch {
      throw problemOf(rejection);
    }
  };
}

/**
 * The bridge of a program whose commands refuse with one plain text: each
 * such text becomes a failure record with the given code and that text as
 * its message, so it reaches the page whole.
 */
export function textKeepingBridge(bridge: LedvikBridge, code: string): LedvikBridge {
  return {
    invoke: (name, args) =>
      bridge.invoke(name, args).catch((reason: unknown) => {
        if (typeof reason === 'string') throw { code, message: reason } satisfies Problem;
        throw reason;
      }),
  };
}
