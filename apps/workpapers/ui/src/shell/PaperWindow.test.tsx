import type { ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { crashHeading, crashText } from './PaperWindow';

describe("the paper's crash boundary", () => {
  it('shows the crash section once drawing failed, and keeps it when the data is corrected', () => {
    const texts = { heading: crashHeading, text: crashText, consoleLabel: 'Cost of Sales WP stopped unexpectedly.' };
    const guard = new CrashGuard({ toolName: 'Ledvik Workpapers', texts, children: <p>drawn</p> });
    expect(renderToStaticMarkup(guard.render() as ReactElement)).toBe('<p>drawn</p>');

    const error = new Error('cannot draw');
    Object.assign(guard.state, CrashGuard.getDerivedStateFromError(error));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(guard, 'setState').mockImplementation(() => {});
    guard.componentDidCatch(error, { componentStack: '\n    in PaperPlaceholder' });
    expect(errors.mock.calls[0]).toEqual([
      'Cost of Sales WP stopped unexpectedly.',
      error,
      { componentStack: '\n    in PaperPlaceholder' },
    ]);
    errors.mockRestore();

    const crashed = renderToStaticMarkup(guard.render() as ReactElement);
    expect(crashed).toContain('<h1 id="crash-heading">This paper stopped unexpectedly.</h1>');
    expect(crashed).toContain(
      'Nothing you have already saved has been affected. Close the window and open it again to carry on. Anything typed since the last save will need to be entered again.',
    );
    expect(crashed).not.toContain('<button');
    // The corrected screen is never drawn again.
    (guard as unknown as { props: unknown }).props = { toolName: 'Ledvik Workpapers', texts, children: <p>corrected</p> };
    expect(renderToStaticMarkup(guard.render() as ReactElement)).toBe(crashed);
  });
});
