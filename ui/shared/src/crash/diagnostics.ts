// The crash screen's diagnostic text and its copying to the clipboard.

// A thrown value's text form; one that cannot give one (an object without a
// prototype, a throwing toString) reads as having no message.
function textOf(value: unknown): string {
  try {
    return String(value);
  } catch {
    return '';
  }
}

/** The two stack headings of a diagnostic text. */
interface StackHeadings {
  script: string;
  components: string;
}

function diagnosticLines(toolName: string, error: unknown, componentStack: string, headings: StackHeadings): string {
  const isError = error instanceof Error;
  const name = isError && error.name ? error.name : 'Error';
  const raw = isError ? error.message : textOf(error);
  const stack = isError && error.stack ? error.stack : '(not available)';
  const components = componentStack.trim() || '(not available)';
  return [
    'Ledvik Tools error details',
    `Tool: ${toolName}`,
    `Error name: ${name}`,
    `Message: ${raw || '(no message)'}`,
    '',
    headings.script,
    stack,
    '',
    headings.components,
    components,
  ].join('\n');
}

/** The crash guard's diagnostic text. */
export function crashDiagnosticText(toolName: string, error: unknown, componentStack: string): string {
  return diagnosticLines(toolName, error, componentStack, { script: 'Script stack trace:', components: 'Component stack:' });
}

/** The crash boundary's report: the same facts under the names of the page's languages. */
export function buildCrashReport(toolName: string, error: unknown, componentStack: string): string {
  return diagnosticLines(toolName, error, componentStack, {
    script: 'JavaScript stack:',
    components: 'React component stack:',
  });
}

/** What copying needs of the page; tests stand in for both. */
export interface CopyHost {
  clipboard?: { writeText(text: string): Promise<void> } | undefined;
  document?: Pick<Document, 'createElement' | 'body' | 'execCommand'> | undefined;
}

export const copyFailedText = 'The browser did not copy the diagnostic text.';

/** Copies `text`; rejects when neither the clipboard nor the copy request takes it. */
export async function copyDiagnosticText(text: string, host: CopyHost): Promise<void> {
  if (host.clipboard && typeof host.clipboard.writeText === 'function') {
    await host.clipboard.writeText(text);
    return;
  }
  const doc = host.document;
  if (!doc || typeof doc.execCommand !== 'function') throw new Error(copyFailedText);
  const area = doc.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.setAttribute('aria-hidden', 'true');
  Object.assign(area.style, { position: 'fixed', top: '0', left: '0', opacity: '0' });
  doc.body.appendChild(area);
  let copied = false;
  try {
    area.select();
    copied = doc.execCommand('copy');
  } finally {
    area.remove();
  }
  if (!copied) throw new Error(copyFailedText);
}

/** Copies `text` and says how it went: "copied", or "failed" for any refusal. */
export async function copyOutcome(text: string, host: CopyHost): Promise<'copied' | 'failed'> {
  try {
    await copyDiagnosticText(text, host);
    return 'copied';
  } catch {
    return 'failed';
  }
}
