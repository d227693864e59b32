// Printing a sheet: inside the desktop program the native core renders a PDF
// and falls back to writing the HTML and opening it in the user's browser;
// outside it the page prints through a hidden frame (or a new window). The
// shell hands every printing screen its environment.

import { failureText } from '@ledvik/ui-shared/failure';

export type PrintMode = 'pdf' | 'desktop' | 'browser';
export type PrintResult = { ok: true; mode: PrintMode; path?: string; renderError?: string } | { ok: false; message: string };
export type PrintFallback = (html: string, name: string) => Promise<PrintResult>;

/** What printing reaches: the desktop program's commands, the page's document and window, and the clock. */
export interface PrintEnvironment {
  native: boolean;
  call: (name: string, args: Record<string, unknown>) => Promise<unknown>;
  document?: Document;
  window?: Pick<Window, 'open'>;
  later: (run: () => void, ms: number) => void;
}

export const PRINT_DIALOG_REFUSED = 'Could not open the print dialog. Allow pop-ups and try again.';

function printThroughPage(html: string, env: PrintEnvironment): PrintResult {
  const doc = env.document;
  const refused: PrintResult = { ok: false, message: PRINT_DIALOG_REFUSED };
  const frame = doc?.createElement('iframe');
  if (doc && frame) {
    frame.title = 'Print preview';
    frame.setAttribute(
      'style',
      'position:fixed;right:0;bottom:0;width:0;height:0;border:0;opacity:0;pointer-events:none',
    );
    doc.body.appendChild(frame);
    const frameWindow = frame.contentWindow;
    const frameDocument = frameWindow?.document ?? frame.contentDocument;
    if (frameWindow && frameDocument) {
      frameDocument.open();
      frameDocument.write(html);
      frameDocument.close();
      env.later(() => {
        try {
          frameWindow.focus();
          frameWindow.print();
        } finally {
          env.later(() => frame.remove(), 2000);
        }
      }, 250);
      return { ok: true, mode: 'browser' };
    }
    frame.remove();
  }
  const opened = env.window?.open('', '_blank', 'noopener,noreferrer');
  if (!opened) return refused;
  opened.document.open();
  opened.document.write(html);
  opened.document.close();
  return { ok: true, mode: 'browser' };
}

/** The desktop program writes the HTML and opens it; a page prints it through a hidden frame. */
export async function openPrintableHtml(html: string, name: string, env: PrintEnvironment): Promise<PrintResult> {
  if (env.native) {
    try {
      const path = (await env.call('open_sheet_print_html', { html, suggestedName: name })) as string;
      return { ok: true, mode: 'desktop', path };
    } catch (error) {
      return { ok: false, message: failureText(error) };
    }
  }
  return printThroughPage(html, env);
}

/** The PDF first (desktop only), then the fallback; a render error travels with the fallback's result. */
export async function printSheetDocument(
  html: string,
  name: string,
  fallback: PrintFallback,
  env: PrintEnvironment,
): Promise<PrintResult> {
  let renderError: string | undefined;
  if (env.native) {
    try {
      const path = (await env.call('render_sheet_pdf', { html, suggestedName: name })) as string;
      return { ok: true, path, mode: 'pdf' };
    } catch (error) {
      renderError = failureText(error);
    }
  }
  const result = await fallback(html, name);
  if (renderError === undefined) return result;
  if (result.ok) return { ...result, renderError };
  return { ok: false, message: `${result.message} (${renderError})` };
}

const BANNER_STYLE =
  'font-family:system-ui,-apple-system,Segoe UI,sans-serif;padding:12px 16px;background:#f4f3ec;border-bottom:1px solid #ccc;color:#0f1b2d;font-size:14px';
const KEYS_LINE = 'If the print dialog does not appear, press <kbd>⌘P</kbd> (Mac) or <kbd>Ctrl+P</kbd> (Windows).';

function banner(lines: string[]): string {
  return `<div class="no-print print-hint" style="${BANNER_STYLE}">${lines.join('<br>')}</div>`;
}

export const WEEKLY_SHEET_BANNER = banner([
  `<strong>Ledvik week sheet ready.</strong> ${KEYS_LINE}`,
  'Set <strong>Paper: A4</strong>, <strong>Layout: Landscape</strong> and <strong>Margins: None</strong>, and turn headers and footers off.',
  'On Windows choose <strong>Save as PDF</strong> as the destination. Do <strong>not</strong> use <em>Microsoft Print to PDF</em>: it prints the sheet sideways onto US Letter, and the app cannot read a sheet returned that way.',
]);

export const CHEAT_SHEET_BANNER = banner([`<strong>Ledvik codes cheat sheet ready.</strong> ${KEYS_LINE}`, 'Set Paper: A4 and Layout: Portrait.']);

const PRINT_ONLY_STYLE = '<style>@media print { .no-print { display: none !important; } }</style>';
const PRINT_SCRIPT =
  '<script>(function(){function go(){setTimeout(function(){try{window.focus();window.print();}catch(e){}},450);}' +
  "if(document.readyState==='complete'){go();}else{window.addEventListener('load',go);}})();</script>";

/** The document with the hint banner on top, hidden in print, and the print dialog opening by itself. */
export function withPrintHint(html: string, hint: string): string {
  const bodyEnd = html.search(/<\/body>/i);
  if (bodyEnd < 0) return PRINT_ONLY_STYLE + hint + html + PRINT_SCRIPT;
  let out = `${html.slice(0, bodyEnd)}${PRINT_SCRIPT}${html.slice(bodyEnd)}`;
  const bodyStart = /<body\b[^>]*>/i.exec(out);
  if (bodyStart) out = out.slice(0, bodyStart.index + bodyStart[0].length) + hint + out.slice(bodyStart.index + bodyStart[0].length);
  const headEnd = out.search(/<\/head>/i);
  if (headEnd >= 0) out = out.slice(0, headEnd) + PRINT_ONLY_STYLE + out.slice(headEnd);
  return out;
}

const MODE_MESSAGES: Record<PrintMode, string> = {
  pdf: 'Sheet PDF created and opened. Print it at Actual size (100%) — do not use Fit to page.',
  desktop: 'Opened in your browser. Print it A4, Landscape, margins None — the note at the top of the sheet has the settings.',
  browser: 'Print dialog opened. Print it A4, Landscape, margins None — the note at the top of the sheet has the settings.',
};

export const BLUE_PEN_SENTENCE =
  'Send a blue pen out with it. Black writing hides in the printed lines and the reader has to go digging; blue ink lifts straight off them.';

/** The sentence shown after a weekly sheet was printed. */
export function printResultMessage(mode: PrintMode, renderError?: string): string {
  const render = renderError ? ` The app could not render the PDF itself: ${renderError}` : '';
  return `${MODE_MESSAGES[mode]}${render} ${BLUE_PEN_SENTENCE}`;
}

/** The weekly sheet's whole road: PDF, else the HTML with its print hint. */
export function printWeeklySheet(html: string, name: string, env: PrintEnvironment): Promise<PrintResult> {
  return printSheetDocument(html, name, (h, n) => openPrintableHtml(withPrintHint(h, WEEKLY_SHEET_BANNER), n, env), env);
}

/** The codes cheat sheet's road: PDF, else the HTML with its portrait print hint. */
export function printCheatSheet(html: string, name: string, env: PrintEnvironment): Promise<PrintResult> {
  return printSheetDocument(html, name, (h, n) => openPrintableHtml(withPrintHint(h, CHEAT_SHEET_BANNER), n, env), env);
}
