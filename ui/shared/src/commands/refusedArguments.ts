// The command bridge refuses a call whose arguments it cannot read with a
// text written for developers: "invalid args `details.overallMateriality`
// for command `update_audit_engagement_details`: invalid value: string
// "abc", expected a Decimal type", or "command save_paper missing required
// key paper". Those texts stay as they are in the native layer and its logs;
// the page the bridge is handed to receives plain words instead, whatever
// program wrapper then shows the failure: the member refused in the form's
// words where the page has named the command's fields, else the value typed,
// and never the command, the member's own name or the reader's words.

import type { LedvikBridge } from './invoke';

/** What the screens show for a call whose arguments could not be read, when neither the field nor the value can be told. */
export const unreadValueMessage =
  'A value entered could not be read, so nothing was changed. Check what was typed in this form and try again.';

// The bridge's three argument refusals: a value its reader refused (the text
// may stand inside a longer one), a missing key, and a key sent as raw bytes.
// A refused value names the member path: the key, then ".name", "[2]" or
// '["a name"]' down to the member refused.
const refusedValue = /invalid args `([^`]*)` for command `[^`]*`: ?([\s\S]*)$/;
const refusedKey = /^command \S+ (?:missing required key |expected a value for key )(\S+)/;
// The text the reader names first in its reason, as it was sent. A number
// is not quoted: a page may send another number than the one typed (a
// column letter's place, a count less one).
const refusedFound = /^invalid (?:value|type): string "((?:[^"\\]|\\.)*)"/;

/** Whether a text is one of the bridge's argument refusals. */
export function isArgumentRefusal(text: unknown): boolean {
  return typeof text === 'string' && (refusedValue.test(text) || refusedKey.test(text.trim()));
}

/** What an argument refusal tells of the member refused. */
export interface RefusedMember {
  /** The argument's key and the steps below it to the member refused: "details.overallMateriality", "lines[2].amount". */
  path: string;
  /** The text refused, as it was sent; null when the refusal names none. */
  typed: string | null;
}

/** The member an argument refusal names, or null for any other text. */
export function refusedMember(text: string): RefusedMember | null {
  const value = refusedValue.exec(text);
  if (value) {
    const found = refusedFound.exec(value[2]!);
    const typed = found ? found[1]!.replace(/\\(["\\])/g, '$1') : null;
    return { path: value[1]!, typed };
  }
  const key = refusedKey.exec(text.trim());
  return key ? { path: key[1]!, typed: null } : null;
}

/**
 * The words a form uses for the members of a command's arguments, by member
 * path ("details.overallMateriality"). A list's elements take one label as
 * "lines[].amount"; a label for a member stands for the members below it.
 */
export type FieldLabels = Readonly<Record<string, string>>;

const labelsByCommand = new Map<string, FieldLabels>();

/** Names the fields of a command's arguments in the words of the form that fills them. */
export function labelArgumentFields(command: string, labels: FieldLabels): void {
  labelsByCommand.set(command, { ...labelsByCommand.get(command), ...labels });
}

/** The fields named for a command, or none. */
export function argumentFieldLabels(command: string): FieldLabels | undefined {
  return labelsByCommand.get(command);
}

// The last step of a path: ".name", "[2]" or '["a name"]'.
const lastStep = /(?:\.[^.[]+|\[\d+\]|\["(?:[^"\\]|\\.)*"\])$/;

function labelOf(path: string, labels: FieldLabels | undefined): string | null {
  if (!labels) return null;
  for (let at = path; at !== ''; ) {
    for (const key of [at, at.replace(/\[\d+\]/g, '[]')]) {
      const label = labels[key]?.trim();
      if (label) return label;
    }
    const step = lastStep.exec(at);
    if (!step || step.index === 0) break;
    at = at.slice(0, step.index);
  }
  return null;
}

const longest = 40;

/** The value as a quotation: “abc”, cut short past forty characters. */
function quoted(typed: string): string {
  const chars = [...typed];
  return `“${chars.length > longest ? `${chars.slice(0, longest).join('')}…` : typed}”`;
}

/**
 * The sentence for an argument refusal: the field in the form's words where
 * it is labelled, the value typed where the refusal gives one, or else the
 * general sentence.
 */
export function unreadValueSentence(refusal: string, labels?: FieldLabels): string {
  const member = refusedMember(refusal);
  if (!member) return unreadValueMessage;
  const label = labelOf(member.path, labels);
  const typed = member.typed !== null && member.typed.trim() !== '' ? quoted(member.typed) : null;
  if (label && typed) return `${label}: ${typed} could not be read, so nothing was changed. Check what was typed there and try again.`;
  if (label) return `${label} could not be read, so nothing was changed. Check what was typed there and try again.`;
  if (typed) return `The value ${typed} could not be read, so nothing was changed. Check what was typed in this form and try again.`;
  return unreadValueMessage;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The rejection as the page receives it: an argument refusal, bare or as the
 * message of a record or error (or of one of a record's issues), becomes the
 * plain sentence, naming the field by `labels` where they name it; every
 * other rejection is passed on untouched.
 */
export function plainRejection(rejection: unknown, labels?: FieldLabels): unknown {
  const plainText = (text: string) => unreadValueSentence(text, labels);
  if (isArgumentRefusal(rejection)) return plainText(rejection as string);
  if (rejection instanceof Error) return isArgumentRefusal(rejection.message) ? new Error(plainText(rejection.message)) : rejection;
  if (!isObject(rejection)) return rejection;
  const issues = Array.isArray(rejection.issues) ? rejection.issues : null;
  const refusedIssue = issues?.some((issue) => isObject(issue) && isArgumentRefusal(issue.message)) ?? false;
  if (!isArgumentRefusal(rejection.message) && !refusedIssue) return rejection;
  const plain: Record<string, unknown> = { ...rejection };
  if (isArgumentRefusal(rejection.message)) plain.message = plainText(rejection.message as string);
  if (issues && refusedIssue) {
    plain.issues = issues.map((issue) =>
      isObject(issue) && isArgumentRefusal(issue.message) ? { ...issue, message: plainText(issue.message as string) } : issue,
    );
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
          throw plainRejection(rejection, typeof call[0] === 'string' ? argumentFieldLabels(call[0]) : undefined);
        })) as LedvikBridge['invoke'],
    });
    plainBridges.set(raw, plain);
  }
  return plain;
}
