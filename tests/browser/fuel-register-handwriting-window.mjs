// The fuel register's window with the handwriting test page loaded in it
// (bundled with the program's own build settings, so the recognition worker
// and the runtime's WebAssembly are the files the page's build makes, served
// under the window's own content policy), shared by the handwriting browser
// test and its benchmark.

import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { findChromium, invokeFrom, isolatedEnvironment, startProgram, stubOpener } from './harness.mjs';
import { bundleTestPage } from './page-bundle.mjs';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'fuel-register', 'ui');
const entry = resolve(appFolder, 'src', 'services', 'recognition', 'handwritingPage.test-support.ts');
const base = '/__handwriting/';
const types = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };

/** Prints the given sheet HTML through the program and reads the PDF back through its returned-sheet command. */
export async function printSheet(page, html) {
  const printed = await invokeFrom(page, 'render_sheet_pdf', { html, suggestedName: 'BOER-TA1-2026-W28' });
  assert.equal(printed.ok, true, JSON.stringify(printed.error));
  const read = await invokeFrom(page, 'read_returned_weekly_sheet_pdf', { sourcePath: printed.value });
  assert.equal(read.ok, true, JSON.stringify(read.error));
  return read.value;
}

export async function startHandwritingWindow() {
  const iso = isolatedEnvironment();
  const opener = stubOpener(iso.root);
  const env = { ...iso.env, LEDVIK_PDF_BROWSER: findChromium(), PATH: `${opener.bin}:${process.env.PATH}` };
  const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env });
  const refusals = [];
  const workers = [];
  const requests = [];
  const watch = (text) => {
    if (/Content Security Policy|Refused to|CompileError/i.test(text)) refusals.push(text);
  };
  app.page.on('console', (message) => watch(message.text()));
  app.page.on('worker', (worker) => {
    workers.push(worker.url());
    worker.on('console', (message) => watch(message.text()));
  });
  app.page.context().on('request', (request) => requests.push(request.url()));
  // The window's own policy, sent with every file of the test bundle as the program sends it with its own.
  const policy = await app.page.evaluate(() => fetch(location.href).then((r) => r.headers.get('content-security-policy')));
  assert.ok(policy, 'the program serves its page with a content policy');
  const files = await bundleTestPage({ appFolder, entry, base });
  await app.page.context().route(/\/__handwriting\//, (route) => {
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
  await app.page.addScriptTag({ url: `${base}entry.js`, type: 'module' });
  await app.page.waitForFunction(() => window.__fuelHandwriting !== undefined);
  return { app, iso, refusals, workers, requests, policy };
}
