// A test page bundled with a program's own build settings and served to the
// program's window by routing: a module entry (and any worker or chunk it
// makes) under a folder of its own, so the page runs the page's own code in
// the real program, with its command bridge.

import { resolve } from 'node:path';
import { build } from 'vite';

/** The bundle's files by path (`${base}entry.js` and its chunks), built with the program's Vite settings. */
export async function bundleTestPage({ appFolder, entry, base }) {
  const out = await build({
    configFile: resolve(appFolder, 'vite.config.ts'),
    logLevel: 'silent',
    root: appFolder,
    base,
    build: {
      write: false,
      minify: false,
      modulePreload: false,
      rollupOptions: {
        input: entry,
        output: { entryFileNames: 'entry.js', chunkFileNames: '[name]-[hash].js', assetFileNames: '[name]-[hash][extname]' },
      },
    },
  });
  const outputs = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output);
  return new Map(outputs.map((o) => [`${base}${o.fileName}`, o.type === 'chunk' ? o.code : o.source]));
}

/** Serves the bundle in the program's page, loads its entry and waits until it has set `global` on the window. */
export async function loadTestPage(page, files, base, global) {
  const escaped = base.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
  await page.context().route(new RegExp(escaped), (route) => {
    const path = new URL(route.request().url()).pathname;
    const body = files.get(path);
    if (body === undefined) return route.fulfill({ status: 404, body: 'missing' });
    return route.fulfill({ status: 200, contentType: 'text/javascript', body: typeof body === 'string' ? body : Buffer.from(body) });
  });
  await page.addScriptTag({ url: `${base}entry.js`, type: 'module' });
  await page.waitForFunction((name) => window[name] !== undefined, global);
}
