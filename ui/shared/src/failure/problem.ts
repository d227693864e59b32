// The one failure record the screens handle. A command rejects with its own
// error record {code, message, issues?}, or the shell rejects with a plain
// text (an unknown command, arguments it could not decode); whatever the
// rejection, the page turns it into a Problem here. Two records stand for
// failures that never reach a command: the page running without the
// desktop shell, and anything the page did not expect.

/** One detail of a command's error, tied to a field where it has one. */
export interface ProblemIssue {
  code: string;
  message: string;
  field?: string | null;
}

/** How a failed command reaches the screens. */
export interface Problem {
  code: string;
  message: string;
  issues?: ProblemIssue[];
}

export const runtimeUnavailable: Problem = {
  code: 'RUNTIME_UNAVAILABLE',
  message: 'This page is running in a browser, so nothing can be saved to disk. Open the desktop app to save.',
};

export const unexpectedFailure: Problem = {
  code: 'UNEXPECTED_FAILURE',
  message: 'Something went wrong that this app did not expect. Your saved work is untouched.',
};

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function isProblem(value: unknown): value is Problem {
  return isObject(value) && typeof value.code === 'string' && typeof value.message === 'string';
}

function issueOf(value: unknown): ProblemIssue | null {
  if (!isProblem(value)) return null;
  const field = (value as { field?: unknown }).field;
  const issue: ProblemIssue = { code: value.code, message: value.message };
  if (typeof field === 'string' || field === null) issue.field = field;
  return issue;
}

/**
 * The Problem for any rejection. A command's error record keeps its code and
 * message, and its issues when it sends a list of them (entries that are not
 * issues are left out). A plain text from the shell, or any other value, is
 * the unexpected failure: those texts are written for developers, not users.
 */
export function problemOf(rejection: unknown): Problem {
  if (!isProblem(rejection)) return { ...unexpectedFailure };
  const problem: Problem = { code: rejection.code, message: rejection.message };
  const issues = (rejection as { issues?: unknown }).issues;
  if (Array.isArray(issues)) {
    problem.issues = issues.map(issueOf).filter((i): i is ProblemIssue => i !== null);
  }
  return problem;
}

/** The message of a failure, or the screen's own fallback sentence. */
export function messageOf(error: unknown, fallback: string): string {
  return isProblem(error) && error.message ? error.message : fallback;
}

/** The code of a failure, when it is a Problem. */
export function codeOf(error: unknown): string | undefined {
  return isProblem(error) ? error.code : undefined;
}

/** What a failure that brings nothing readable says instead: what happened and what to do. */
export const unfinishedStep =
  'That step did not finish. Try it again. If a file was open, note which one and retry from this screen.';

/**
 * The text of any failure as a program whose commands refuse in plain
 * sentences shows it: the text itself, or the message of a record or error.
 * A failure with no words in it (an object without a message, an empty
 * message, nothing at all) reads as `wordless` (the unfinished step unless
 * the caller words its own), never as the object's default text form.
 */
export function failureText(failure: unknown, wordless: string = unfinishedStep): string {
  if (typeof failure === 'string') return failure.trim() === '' ? wordless : failure;
  if (typeof failure === 'object' && failure !== null) {
    const message = (failure as { message?: unknown }).message;
    return typeof message === 'string' && message.trim() !== '' ? message : wordless;
  }
  if (failure === null || failure === undefined) return wordless;
  return String(failure);
}
