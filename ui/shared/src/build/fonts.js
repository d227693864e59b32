// A Vite plugin that ships the suite's fonts with a page under /fonts/, taken
// from the font packages in node_modules, so nothing is loaded from the
// network and no font binary is kept in the repository. It also gives the
// page the suite's mark as its icon, so that the window's first look for an
// icon finds one. Plain JavaScript: Node loads it as it is when Vite reads a
// page's configuration.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

/** The fonts every Ledvik page ships, under the names its style sheet uses. */
export const suiteFonts = [
  { name: 'SourceSerif4-ExtraBold.woff2', from: '@fontsource/source-serif-4/files/source-serif-4-latin-800-normal.woff2' },
  { name: 'SourceSans3-Variable.woff2', from: '@fontsource-variable/source-sans-3/files/source-sans-3-latin-wght-normal.woff2' },
  { name: 'IBMPlexMono-Regular.woff2', from: '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2' },
  { name: 'IBMPlexMono-SemiBold.woff2', from: '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-600-normal.woff2' },
  { name: 'Outfit-Regular.woff2', from: '@fontsource/outfit/files/outfit-latin-400-normal.woff2' },
  { name: 'Outfit-Bold.woff2', from: '@fontsource/outfit/files/outfit-latin-700-normal.woff2' },
  { name: 'Outfit-ExtraBold.woff2', from: '@fontsource/outfit/files/outfit-latin-800-normal.woff2' },
];

/** The suite's mark (a ledger sheet with a tick), the icon of every page. */
export const suiteIconName = 'ledvik-mark.svg';
export const suiteIcon =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">' +
  '<rect x="2" y="2" width="28" height="28" rx="7" fill="#0f1b2d"/>' +
  '<path d="M9 9h9M9 14h14M9 19h6" stroke="#fdfcf8" stroke-width="2.2" stroke-linecap="round"/>' +
  '<path d="M17 21.5l3 3 6-7" fill="none" stroke="#1ba47e" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>' +
  '</svg>\n';

export function embedFonts(files = suiteFonts) {
  const require = createRequire(import.meta.url);
  const load = (file) => readFileSync(require.resolve(file.from));
  return {
    name: 'ledvik-embed-fonts',
    // Every page ships inside its program and is read from the program's own
    // memory, never over a network: a chunk of a few megabytes costs it
    // nothing, so the bundler's advice to split chunks past 500 kB is not
    // shown. A page past 16 MB still is.
    config() {
      return { build: { chunkSizeWarningLimit: 16384 } };
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        if (req.url === `/${suiteIconName}`) {
          res.setHeader('Content-Type', 'image/svg+xml');
          res.end(suiteIcon);
          return;
        }
        const file = files.find((f) => req.url === `/fonts/${f.name}`);
        if (!file) return next();
        res.setHeader('Content-Type', 'font/woff2');
        res.end(load(file));
      });
    },
    // A page that names its own icon keeps it; every other page gets the mark.
    transformIndexHtml(html) {
      if (/<link[^>]+rel=["']?(?:shortcut )?icon/i.test(html)) return html;
      return [{ tag: 'link', attrs: { rel: 'icon', type: 'image/svg+xml', href: `/${suiteIconName}` }, injectTo: 'head' }];
    },
    generateBundle() {
      for (const file of files) {
        this.emitFile({ type: 'asset', fileName: `fonts/${file.name}`, source: load(file) });
      }
      this.emitFile({ type: 'asset', fileName: suiteIconName, source: suiteIcon });
    },
  };
}
