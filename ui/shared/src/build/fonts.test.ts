import { describe, expect, it } from 'vitest';
import { embedFonts, suiteFonts, suiteIcon, suiteIconName } from './fonts.js';

type Hook = (...args: unknown[]) => unknown;
const hook = (name: string) => (embedFonts(suiteFonts) as unknown as Record<string, Hook>)[name]!;

describe('the page plugin', () => {
  it('gives a page without an icon the suite mark, and leaves a page that names its own', () => {
    const transform = hook('transformIndexHtml');
    expect(transform('<html><head><title>x</title></head></html>')).toEqual([
      { tag: 'link', attrs: { rel: 'icon', type: 'image/svg+xml', href: '/ledvik-mark.svg' }, injectTo: 'head' },
    ]);
    const own = '<html><head><link rel="icon" href="./favicon.svg" /></head></html>';
    expect(transform(own)).toBe(own);
  });

  it('ships every font and the mark with the page', () => {
    const emitted: { fileName: string; source: unknown }[] = [];
    hook('generateBundle').call({ emitFile: (f: { fileName: string; source: unknown }) => emitted.push(f) });
    expect(emitted.map((f) => f.fileName)).toEqual([...suiteFonts.map((f) => `fonts/${f.name}`), suiteIconName]);
    expect(emitted.at(-1)!.source).toBe(suiteIcon);
    expect(suiteIcon).toMatch(/^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 32 32">/);
    for (const f of emitted.slice(0, -1)) expect((f.source as Uint8Array).length).toBeGreaterThan(1000);
  });
});
