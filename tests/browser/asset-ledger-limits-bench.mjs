// Benchmark (run by hand, not a test): the asset ledger restoring a damaged
// register from its automatic backup when the backup is valid JSON at the
// stored-file limit (128 MiB), one byte past it and 1 GB. For each size, in a
// fresh program: the register is listed, then its file is damaged and the
// backup written beside it; first `restore_register_from_backup` alone from
// the page, then the window's own road (the register clicked in the list,
// the restore dialog's "Restore" when a backup is offered, or the open
// error). The peaks of the program and of its browser are read from /proc
// every 50 ms while each works (the shared `measured`).
//
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/asset-ledger-limits-bench.mjs

import { closeSync, mkdirSync, openSync, writeFileSync, writeSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { measured } from './process-memory.mjs';

const MiB = 1 << 20;
const limit = 128 * MiB;
const manualRecovery = 'This register file is corrupted and no valid auto-backup was found. The file may need manual recovery.';

/**
 * A valid register document of exactly `size` bytes laid out as the program
 * writes its documents (two-space indents, a value a line), so that a restore
 * writes back what it read: the register and a list of numbers beside it,
 * the last item a text that makes up the size.
 */
function writeDocument(file, size) {
  const shape = JSON.stringify({ schemaVersion: 1, fyEndMonth: 2, registerSettings: { companyName: 'Acme Ltd', financialYearEnd: 2 }, assets: [], pad: ['@'] }, null, 2);
  const [head, tail] = shape.split('    "@"');
  const fd = openSync(file, 'w');
  let written = writeSync(fd, head);
  const block = Buffer.from('    1234567,\n'.repeat(131072));
  const last = (length) => `    "${'a'.repeat(length)}"`;
  while (written + block.length + last(64).length + tail.length <= size) written += writeSync(fd, block);
  written += writeSync(fd, last(size - written - tail.length - last(0).length));
  writeSync(fd, tail);
  closeSync(fd);
}

async function restoreRows(label, size) {
  const iso = isolatedEnvironment();
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.assetledger');
  mkdirSync(join(folder, 'clients'), { recursive: true });
  mkdirSync(join(folder, 'backups'), { recursive: true });
  writeFileSync(
    join(folder, 'app_config.json'),
    JSON.stringify({ defaultCurrency: 'ZAR', eulaAccepted: true, eulaVersionAccepted: '2027.1', storageDirectory: null, theme: 'light', totalRegistersCreated: 1 }),
  );
  const register = join(folder, 'clients', 'acme_ltd.json');
  const damage = () => writeFileSync(register, '{"schemaVersion":1,"assets":[');
  writeFileSync(register, JSON.stringify({ schemaVersion: 1, fyEndMonth: 2, registerSettings: { companyName: 'Acme Ltd', financialYearEnd: 2 }, assets: [] }));
  writeDocument(join(folder, 'backups', 'acme_ltd.json'), size);
  const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
  const rows = [];
  try {
    const { page } = app;
    page.setDefaultTimeout(600000);
    const row = page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ });
    await row.waitFor();
    damage();
    rows.push({
      label: `restore_register_from_backup, backup ${label}`, size,
      ...(await measured(app, () =>
        page.evaluate((path) => window.__LEDVIK__.invoke('restore_register_from_backup', { registerPath: path }).then(
          (doc) => ({ outcome: `restored (${doc.pad.length.toLocaleString('en-ZA')} listed values)` }),
          (e) => ({ outcome: `refused: ${e?.message ?? e}` }),
        ), register),
      )),
    });
    damage();
    rows.push({
      label: `the window's restore, backup ${label}`, size,
      ...(await measured(app, async () => {
        await row.click();
        const dialog = page.getByRole('alertdialog', { name: 'Register file corrupted' });
        const refused = page.getByText(manualRecovery);
        await dialog.or(refused).first().waitFor();
        if (await refused.isVisible()) return { outcome: `refused: ${manualRecovery}` };
        await dialog.getByRole('button', { name: 'Restore' }).click();
        const opened = page.getByRole('heading', { name: 'Dashboard' });
        const failed = dialog.getByRole('alert');
        await opened.or(failed).first().waitFor();
        return { outcome: (await opened.isVisible()) ? 'restored: the register opens' : `refused in the dialog: ${await failed.innerText()}` };
      })),
    });
  } finally {
    await app.stop();
    iso.cleanup();
  }
  return rows;
}

console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log('| case | file bytes | program peak MiB | browser peak MiB | seconds | window alive | outcome |');
console.log('| --- | ---: | ---: | ---: | ---: | --- | --- |');
for (const [label, size] of [['at the limit', limit], ['one byte past', limit + 1], ['of 1 GB', 1_000_000_000]]) {
  for (const row of await restoreRows(label, size)) {
    console.log(`| ${row.label} | ${row.size.toLocaleString('en-ZA')} | ${row.programMiB} | ${row.browserMiB} | ${row.seconds} | ${row.alive ? 'yes' : 'NO'} | ${row.outcome} |`);
  }
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
