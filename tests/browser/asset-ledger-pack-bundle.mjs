// The asset ledger's audit-pack test page bundled with the program's own
// build settings: a module entry with the pack's module worker beside it,
// served to the program's window under /__pack/ by routing, so that the
// worker is the one the page's own build makes.

import { resolve } from 'node:path';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'asset-ledger', 'ui');

/** The bundle's files by path ("/__pack/entry.js" and the worker's). */
export async function packPageFiles() {
  return bundleTestPage({ appFolder, entry: resolve(import.meta.dirname, 'asset-ledger-pack-page.ts'), base: '/__pack/' });
}

/** Serves the bundle in the program's page and loads its entry. */
export async function loadPackPage(page, files) {
  await loadTestPage(page, files, '/__pack/', '__assetPack');
}
