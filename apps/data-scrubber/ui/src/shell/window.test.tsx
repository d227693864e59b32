import type { ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { fakeProgram } from './fakeProgram.test-support';
import { ScrubberFrame } from '../frame/frame';
import { SANITIZE_HIDDEN_MS, SANITIZE_SHOWN_MS, run_sanitize_cycle, sanitize_phase, type Clock } from './sanitizeCycle';
import { ScrubberApp } from './ScrubberApp';
import { FOOTER, FrameView } from './ScrubberWindow';

const unused = { exportProject: async () => Promise.reject(new Error('unused')), reidentifyWorkbooks: async () => [] };
const textOf = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');

describe('the crash guard round the window', () => {
  function crashed(error: unknown) {
    const app = ScrubberApp({ client: fakeProgram().client, engine: unused, desktop: true }) as ReactElement<ConstructorParameters<typeof CrashGuard>[0]>;
    expect(app.type).toBe(CrashGuard);
    const guard = new CrashGuard(app.props);
    guard.state = { ...guard.state, ...CrashGuard.getDerivedStateFromError(error) };
    return guard;
  }

  it('reports an error with an empty message as "(no message)" under the program name', () => {
    const html = renderToStaticMarkup(crashed(new Error('')).render() as ReactElement);
    const text = textOf(html);
    expect(text).toContain('Tool: Ledvik Data Scrubber');
    expect(text).toContain('Error name: Error');
    expect(text).toContain('Message: (no message)');
    expect(text).toContain('Back to project picker');
    expect(text).toContain('Reload Ledvik Tools');
  });

  it('writes the failure to the console under the program prefix', () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    const guard = crashed(new TypeError('x is undefined'));
    guard.setState = () => {};
    guard.componentDidCatch(new TypeError('x is undefined'), { componentStack: '\n  at ReviewScreen' });
    expect(spy.mock.calls[0]?.[0]).toBe('[Ledvik Data Scrubber] application render failed');
    spy.mockRestore();
  });
});

describe('the frame', () => {
  it('marks earlier steps done with a check, the current one current, and shows the open project', async () => {
    const program = fakeProgram();
    const frame = new ScrubberFrame(program.client, unused);
    await frame.createProject('/clients/acme', 'ACME-27', 'correct horse');
    frame.goTo('review');
    frame.setError('Value is too short to map.');
    const html = renderToStaticMarkup(<FrameView frame={frame} state={frame.getState()} desktop sanitizeShown />);
    const steps = [...html.matchAll(/<li class="(\w*)"( aria-current="step")?><span class="step-number">([^<]+)<\/span> ([^<]+)<\/li>/g)].map((m) => [m[1], !!m[2], m[3], m[4]]);
    expect(steps).toEqual([
      ['done', false, '✓', 'Project'],
      ['done', false, '✓', 'Workbooks &amp; scan'],
      ['current', true, '3', 'Review'],
      ['', false, '4', 'Export'],
      ['', false, '5', 'Summary'],
    ]);
    const text = textOf(html);
    expect(text).toContain('Ledvik Tools Excel only · Local only ACME-27 Sanitize Vault encrypted on disk');
    expect(text).toContain('Value is too short to map. Dismiss');
    expect(text).toContain(FOOTER);
    expect(html).toContain('aria-label="Scrubber progress"');
  });

  it('shows no project pill and disables the picker actions outside the desktop program', () => {
    const frame = new ScrubberFrame(fakeProgram().client, unused);
    const html = renderToStaticMarkup(<FrameView frame={frame} state={frame.getState()} desktop={false} sanitizeShown={false} />);
    expect(textOf(html)).toContain('The desktop backend is not available.');
    expect(html).toMatch(/<button type="button" class="choice" disabled="">\s*<strong>Choose Excel files<\/strong>/);
    expect(html).not.toContain('project-pill');
    expect(html).not.toContain('sanitize-label');
  });
});

describe('the Sanitize label', () => {
  it.each([
    [0, true, SANITIZE_SHOWN_MS],
    [9_999, true, 1],
    [10_000, false, SANITIZE_HIDDEN_MS],
    [SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS - 1, false, 1],
    [SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS, true, SANITIZE_SHOWN_MS],
    [3 * (SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS) + 5_000, true, 5_000],
  ])('at %i ms is shown %s, changing in %i ms', (elapsed, shown, changesInMs) => {
    expect(sanitize_phase(elapsed)).toEqual({ shown, changesInMs });
  });
});

describe('the Sanitize cycle on a clock', () => {
  it('shows the label for 10 seconds, hides it for 5 minutes, and again, until stopped', () => {
    let now = 1_000_000;
    const timers: { at: number; run: () => void; cancelled: boolean }[] = [];
    const clock: Clock = {
      now: () => now,
      after: (ms, run) => {
        const timer = { at: now + ms, run, cancelled: false };
        timers.push(timer);
        return () => {
          timer.cancelled = true;
        };
      },
    };
    const seen: [number, boolean][] = [];
    const stop = run_sanitize_cycle(clock, now, (shown) => seen.push([now - 1_000_000, shown]));
    for (let i = 0; i < 4; i += 1) {
      const next = timers[timers.length - 1]!;
      now = next.at;
      next.run();
    }
    expect(seen).toEqual([
      [0, true],
      [10_000, false],
      [310_000, true],
      [320_000, false],
      [620_000, true],
    ]);
    stop();
    expect(timers[timers.length - 1]!.cancelled).toBe(true);
  });
});
