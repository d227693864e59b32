// A Vite plugin that ships the suite's fonts with a page under /fonts/, taken
// from the font packages in node_modules, so nothing is loaded from the
// network and no font binary is kept in the repository. Plain JavaScript:
// Node loads it as it is when Vite reads a page's configuration.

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

export function embedFonts(files = suiteFonts) {
  const require = createRequire(import.meta.url);
  const load = (file) => readFileSync(require.resolve(file.from));
  return {
    name: 'ledvik-embed-fonts',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const file = files.find((f) => req.url === `/fonts/${f.name}`);
        if (!file) return next();
        res.setHeader('Content-Type', 'font/woff2');
        res.end(load(file));
      });
    },
    generateBundle() {
      for (const file of files) {
        this.emitFile({ type: 'asset', fileName: `fonts/${file.name}`, source: load(file) });
      }
    },
  };
}
