// The command bridge refuses a call whose arguments it cannot read with a
// text written for developers: "invalid args `details` for command
// `update_audit_engagement_details`: invalid value: string "abc", expected a
// Decimal type", or "command save_paper missing required key paper". Those
// texts stay as they are in the native layer and its logs; the page the
// bridge is handed to receives plain words instead, whatever program wrapper
// then shows the failure.

import type { LedvikBridge } from './invoke';

/** What the screens show for a call whose arguments could not be read. */
export const unreadValueMessage =
  'A value entered could not be read, so nothing was changed. Check what was typed in this form and try again.';

// The bridge's three argument refusals: a value its reader refused (the text
// may stand inside a longer one), a missing key, and a key sent as raw bytes.
const refusedValue = /invalid args `[^`]*` for command `[^`]*`:/;
const refusedKey = /^command \S+ (?:missing required key |expected a value for key )/;

/** Whether a text is one of the bridge's argument refusals. */
export function isArgumentRefusal(text: unknown): boolean {
  return typeof text === 'string' && (refusedValue.test(text) || refusedKey.test(text.trim()));
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The rejection as the page receives it: an argument refusal, bare or as the
 * message of a record or error (or of one of a record's issues), becomes the
 * plain sentence; every other rejection is passed on untouched.
 */
export function plainRejection(rejection: unknown): unknown {
  if (isArgumentRefusal(rejection)) return unreadValueMessage;
  if (rejection instanceof Error) return isArgumentRefusal(rejection.message) ? new Error(unreadValueMessage) : rejection;
  if (!isObject(rejection)) return rejection;
  const issues = Array.isArray(rejection.issues) ? rejection.issues : null;
  const refusedIssue = issues?.some((issue) => isObject(issue) && isArgumentRefusal(issue.message)) ?? false;
  if (!isArgumentRefusal(rejection.message) && !refusedIssue) return rejection;
  const plain: Record<string, unknown> = { ...rejection };
  if (isArgumentRefusal(rejection.message)) plain.message = unreadValueMessage;
  if (issues && refusedIssue) {
    plain.issues = issues.map((issue) => (isObject(issue) && isArgumentRefusal(issue.message) ? { ...issue, message: unreadValueMessage } : issue));
  }
  return plain;
}

const plainBridges = new WeakMap<LedvikBridge, LedvikBridge>();

/** The bridge whose rejections reach the page through `plainRejection`; the same object for the same bridge. */
export function plainWordsBridge(raw: LedvikBridge): LedvikBridge {
  let plain = plainBridges.get(raw);
  if (!plain) {
    const invoke = raw.invoke.bind(raw) as (...call: unknown[]) => Promise<unknown>;
    plain = Object.freeze({
      invoke: ((...call: unknown[]) =>
        invoke(...call).catch((rejection: unknown) => {
          throw plainRejection(rejection);
        })) as LedvikBridge['invoke'],
    });
    plainBridges.set(raw, plain);
  }
  return plain;
}
