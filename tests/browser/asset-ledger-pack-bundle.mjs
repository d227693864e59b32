// The asset ledger's audit-pack test page bundled with the program's own
// build settings: a module entry with the pack's module worker beside it,
// served to the program's window under /__pack/ by routing, so that the
// worker is the one the page's own build makes.

import { resolve } from 'node:path';
import { build } from 'vite';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'asset-ledger', 'ui');

/** The bundle's files by path ("/__pack/entry.js" and the worker's). */
export async function packPageFiles() {
  const out = await build({
    configFile: resolve(appFolder, 'vite.config.ts'),
    logLevel: 'silent',
    root: appFolder,
    base: '/__pack/',
    build: {
      write: false,
      minify: false,
      modulePreload: false,
      rollupOptions: {
        input: resolve(import.meta.dirname, 'asset-ledger-pack-page.ts'),
        output: { entryFileNames: 'entry.js', chunkFileNames: '[name]-[hash].js', assetFileNames: '[name]-[hash][extname]' },
      },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output);
  return new Map(outputs.map((o) => [`/__pack/${o.fileName}`, o.type === 'chunk' ? o.code : o.source]));
}

/** Serves the bundle in the program's page and loads its entry. */
export async function loadPackPage(page, files) {
  await page.context().route(/\/__pack\//, (route) => {
    const path = new URL(route.request().url()).pathname;
    const body = files.get(path);
    if (body === undefined) return route.fulfill({ status: 404, body: 'missing' });
    return route.fulfill({ status: 200, contentType: 'text/javascript', body: typeof body === 'string' ? body : Buffer.from(body) });
  });
  await page.addScriptTag({ url: '/__pack/entry.js', type: 'module' });
  await page.waitForFunction(() => window.__assetPack !== undefined);
}
