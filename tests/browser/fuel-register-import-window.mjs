// The returned-sheet import's test page (a filled-in printed sheet, and the
// import benchmark) bundled with the program's own build settings and loaded
// into a running fuel register window under the window's own content
// policy; shared by the import browser test and its benchmark.

import { resolve } from 'node:path';
import { bundleTestPage } from './page-bundle.mjs';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'fuel-register', 'ui');
const entry = resolve(appFolder, 'src', 'services', 'intake', 'wizard', 'importPage.test-support.ts');
const base = '/__import/';
const types = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

export async function loadImportPage(page) {
  const policy = await page.evaluate(() => fetch(location.href).then((r) => r.headers.get('content-security-policy')));
  const files = await bundleTestPage({ appFolder, entry, base });
  await page.context().route(/\/__import\//, (route) => {
    const path = new URL(route.request().url()).pathname;
    const body = files.get(path);
    if (body === undefined) return route.fulfill({ status: 404, body: 'missing' });
    const ext = path.slice(path.lastIndexOf('.'));
    return route.fulfill({
      status: 200,
      headers: { 'content-type': types[ext] ?? 'application/octet-stream', 'content-security-policy': policy },
      body: typeof body === 'string' ? body : Buffer.from(body),
    });
  });
  await page.addScriptTag({ url: `${base}entry.js`, type: 'module' });
  await page.waitForFunction(() => window.__fuelImport !== undefined);
}
