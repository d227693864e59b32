import { describe, expect, it } from 'vitest';
import {
  BLUE_PEN_SENTENCE,
  PRINT_DIALOG_REFUSED,
  WEEKLY_SHEET_BANNER,
  openPrintableHtml,
  printResultMessage,
  printSheetDocument,
  printWeeklySheet,
  withPrintHint,
  type PrintEnvironment,
} from './printSheet';

const RENDER_ERROR = 'No browser on this machine could render the sheet to PDF. Tried: chromium: produced no readable PDF';

function desktop(answers: Record<string, () => unknown>): PrintEnvironment & { calls: [string, Record<string, unknown>][] } {
  const calls: [string, Record<string, unknown>][] = [];
  return {
    native: true,
    calls,
    call: async (name, args) => {
      calls.push([name, args]);
      return answers[name]();
    },
    later: () => undefined,
  };
}

interface FakeFrame {
  title: string;
  removed: boolean;
  contentWindow: unknown;
  contentDocument: unknown;
  setAttribute: () => void;
  remove: () => void;
}

// A page whose frame may offer no window and whose pop-ups may be blocked.
function page(frameUsable: boolean, popUpOpens: boolean) {
  const written: string[] = [];
  const writable = { open: () => undefined, write: (h: string) => written.push(h), close: () => undefined };
  const printed: string[] = [];
  const frames: FakeFrame[] = [];
  const timers: (() => void)[] = [];
  const env: PrintEnvironment = {
    native: false,
    call: async () => {
      throw new Error('no desktop program');
    },
    document: {
      createElement: () => {
        const frame: FakeFrame = {
          title: '',
          removed: false,
          contentWindow: frameUsable ? { document: writable, focus: () => undefined, print: () => printed.push('print') } : null,
          contentDocument: null,
          setAttribute: () => undefined,
          remove: () => {
            frame.removed = true;
          },
        };
        frames.push(frame);
        return frame;
      },
      body: { appendChild: () => undefined },
    } as unknown as Document,
    window: { open: () => (popUpOpens ? ({ document: writable } as unknown as Window) : null) },
    later: (run) => void timers.push(run),
  };
  const runTimers = () => {
    while (timers.length > 0) (timers.shift() as () => void)();
  };
  return { env, written, printed, frames, runTimers };
}

describe('printing a sheet', () => {
  it('a failed render then the HTML route tells both, in order', async () => {
    const env = desktop({
      render_sheet_pdf: () => {
        throw RENDER_ERROR;
      },
      open_sheet_print_html: () => '/data/prints/BOER-TA1-2026-W28.html',
    });
    const result = await printWeeklySheet('<html><head></head><body><p>x</p></body></html>', 'BOER-TA1-2026-W28', env);
    expect(result).toEqual({ ok: true, mode: 'desktop', path: '/data/prints/BOER-TA1-2026-W28.html', renderError: RENDER_ERROR });
    expect(env.calls.map(([name, args]) => [name, args.suggestedName])).toEqual([
      ['render_sheet_pdf', 'BOER-TA1-2026-W28'],
      ['open_sheet_print_html', 'BOER-TA1-2026-W28'],
    ]);
    expect(env.calls[0][1].html).toBe('<html><head></head><body><p>x</p></body></html>');
    expect(String(env.calls[1][1].html)).toContain('Ledvik week sheet ready.');
    if (!result.ok) throw new Error('printed');
    expect(printResultMessage(result.mode, result.renderError)).toBe(
      `Opened in your browser. Print it A4, Landscape, margins None — the note at the top of the sheet has the settings. The app could not render the PDF itself: ${RENDER_ERROR} ${BLUE_PEN_SENTENCE}`,
    );
  });

  it('a rendered PDF is the answer and nothing else is tried', async () => {
    const env = desktop({ render_sheet_pdf: () => '/data/prints/w.pdf' });
    const result = await printSheetDocument('<p>x</p>', 'w', async () => ({ ok: false, message: 'not called' }), env);
    expect(result).toEqual({ ok: true, mode: 'pdf', path: '/data/prints/w.pdf' });
    expect(printResultMessage('pdf')).toBe(
      `Sheet PDF created and opened. Print it at Actual size (100%) — do not use Fit to page. ${BLUE_PEN_SENTENCE}`,
    );
  });

  it('both routes failing gives the fallback message with the render error in brackets', async () => {
    const env = desktop({
      render_sheet_pdf: () => {
        throw RENDER_ERROR;
      },
      open_sheet_print_html: () => {
        throw { code: 'FUEL_COMMAND_FAILED', message: 'Cannot write print file: No space left on device' };
      },
    });
    expect(await printWeeklySheet('<p>x</p>', 'w', env)).toEqual({
      ok: false,
      message: `Cannot write print file: No space left on device (${RENDER_ERROR})`,
    });
  });

  it('outside the desktop program: no frame and a blocked pop-up are refused', async () => {
    const blocked = page(false, false);
    expect(await openPrintableHtml('<p>x</p>', 'w', blocked.env)).toEqual({ ok: false, message: PRINT_DIALOG_REFUSED });
    expect(blocked.frames.map((f) => f.removed)).toEqual([true]);
    const result = await printWeeklySheet('<p>x</p>', 'w', blocked.env);
    expect(result).toEqual({ ok: false, message: 'Could not open the print dialog. Allow pop-ups and try again.' });
  });

  it('outside the desktop program: the hidden frame prints, then goes', async () => {
    const usable = page(true, false);
    expect(await openPrintableHtml('<p>x</p>', 'w', usable.env)).toEqual({ ok: true, mode: 'browser' });
    expect(usable.written).toEqual(['<p>x</p>']);
    expect(usable.frames[0].title).toBe('Print preview');
    expect(usable.printed).toEqual([]);
    usable.runTimers();
    expect(usable.printed).toEqual(['print']);
    expect(usable.frames[0].removed).toBe(true);
    const popUp = page(false, true);
    expect(await openPrintableHtml('<p>y</p>', 'w', popUp.env)).toEqual({ ok: true, mode: 'browser' });
    expect(popUp.written).toEqual(['<p>y</p>']);
  });

  it('the print hint goes inside the document, or around it', () => {
    const html = '<!doctype html><html><head><title>S</title></head><body class="b"><p>x</p></body></html>';
    const hinted = withPrintHint(html, WEEKLY_SHEET_BANNER);
    const style = hinted.indexOf('.no-print { display: none !important; }');
    expect(style).toBeGreaterThan(hinted.indexOf('<title>'));
    expect(style).toBeLessThan(hinted.indexOf('</head>'));
    expect(hinted.indexOf('<body class="b"><div class="no-print print-hint"')).toBeGreaterThan(0);
    expect(hinted.indexOf('window.print()')).toBeGreaterThan(hinted.indexOf('<p>x</p>'));
    expect(hinted.indexOf('window.print()')).toBeLessThan(hinted.indexOf('</body>'));
    const bare = withPrintHint('<p>x</p>', 'HINT');
    expect(bare.startsWith('<style>')).toBe(true);
    expect(bare.indexOf('HINT<p>x</p><script>')).toBeGreaterThan(0);
    expect(WEEKLY_SHEET_BANNER).toContain('<kbd>⌘P</kbd>');
    expect(WEEKLY_SHEET_BANNER).toContain('<em>Microsoft Print to PDF</em>');
  });
});
