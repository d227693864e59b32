// The crash screen's diagnostic text and its copying to the clipboard.

export function crashDiagnosticText(toolName: string, error: unknown, componentStack: string): string {
  const isError = error instanceof Error;
  const name = isError && error.name ? error.name : 'Error';
  const raw = isError ? error.message : String(error);
  const stack = isError && error.stack ? error.stack : '(not available)';
  const components = componentStack.trim() || '(not available)';
  return [
    'Ledvik Tools error details',
    `Tool: ${toolName}`,
    `Error name: ${name}`,
    `Message: ${raw || '(no message)'}`,
    '',
    'Script stack trace:',
    stack,
    '',
    'Component stack:',
    components,
  ].join('\n');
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
