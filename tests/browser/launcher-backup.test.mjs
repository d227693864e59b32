// The launcher's backup and restore through the real program in Chromium,
// with scripted save and open dialogs: six tool folders and audit papers
// backed up plain and sealed, altered, restored byte for byte with their
// previous data set aside, and the safety copy restored in turn.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';

const tools = [
  'com.ledvik.assetledger',
  'com.ledvik.leaseschedules',
  'com.ledvik.taxreturnbuilder',
  'com.ledvik.vatdesk',
  'com.ledvik.fuelregister',
  'com.ledvik.loanbook',
];

function put(path, text) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

/** Every regular file under `folder` by its relative path, with its bytes as hex. */
function tree(folder, prefix = '', out = {}) {
  if (!existsSync(folder)) return out;
  for (const name of readdirSync(folder).sort()) {
    const path = join(folder, name);
    const stat = lstatSync(path);
    if (stat.isDirectory()) tree(path, `${prefix}${name}/`, out);
    else if (stat.isFile()) out[`${prefix}${name}`] = readFileSync(path).toString('hex');
  }
  return out;
}

function state(local, papers) {
  const out = {};
  for (const id of tools) out[id] = tree(join(local, id));
  out.engagements = tree(join(papers, 'engagements'));
  out.preparer = existsSync(join(papers, 'preparer.json')) ? readFileSync(join(papers, 'preparer.json'), 'hex') : null;
  return out;
}

describe('the launcher backup and restore', () => {
  it('backs up plain and sealed, restores both and the safety copy', async () => {
    const data = mkdtempSync(join(tmpdir(), 'ledvik-backup-'));
    const local = join(data, 'local');
    const papers = join(data, 'papers');
    const out = join(data, 'out');
    mkdirSync(out, { recursive: true });
    put(join(local, 'com.ledvik.assetledger', 'registers', 'deep', 'main.json'), '{"assets":[1,2,3]}');
    put(join(local, 'com.ledvik.leaseschedules', 'empty.txt'), '');
    put(join(local, 'com.ledvik.taxreturnbuilder', 'Réturns', 'ñame é.json'), 'accented');
    put(join(local, 'com.ledvik.vatdesk', 'vat.json'), 'vat');
    put(join(local, 'com.ledvik.fuelregister', 'fuel.json'), Buffer.from([0, 1, 2, 255]));
    put(join(local, 'com.ledvik.loanbook', 'loans.json'), 'loans');
    symlinkSync(join(local, 'com.ledvik.vatdesk', 'vat.json'), join(local, 'com.ledvik.loanbook', 'link.json'));
    put(join(papers, 'engagements', 'Acme-2025-02-28', 'engagement.json'), '{"client":"Acme"}');
    put(join(papers, 'preparer.json'), '{"name":"Ana"}');
    // A page's remembered choices, kept beside its browser profiles.
    const taxStore = join(local, 'Ledvik', 'tax-return-builder', 'page-store.json');
    put(taxStore, '{"ledvik-tax-return-builder.disclaimerAccepted.v1":"true"}');
    const original = state(local, papers);
    delete original['com.ledvik.loanbook']['link.json'];

    const plain = join(out, 'suite.zip');
    const sealed = join(out, 'suite.ledvikbackup');
    const program = await startProgram({
      program: 'ledvik_launcher',
      env: { LOCALAPPDATA: local, LEDVIK_PAPERS_ROOT: papers, LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
      dialogAnswers: [plain, sealed, sealed, plain],
    });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'Close' }).click();
      const backUp = page.getByRole('button', { name: 'Back up' });

      await backUp.click();
      const popover = page.getByRole('dialog', { name: 'Back up toolkit' });
      await popover.getByRole('button', { name: 'Create backup' }).click();
      await page.getByRole('status').getByText(`Backed up to ${plain}`).waitFor();
      assert.equal(await popover.count(), 0);

      await backUp.click();
      await popover.getByLabel('Passphrase (optional)').fill('pässwörd ');
      await popover.getByRole('button', { name: 'Create backup' }).click();
      await page.getByRole('status').getByText(`Backed up to ${sealed}`).waitFor();
      assert.equal(readFileSync(plain).subarray(0, 2).toString(), 'PK');
      assert.match(readFileSync(sealed, 'utf8'), /^\{"format":"ledvik-toolkit-backup-encrypted","version":1,"kdf":"argon2id"/);
      assert.deepEqual(readdirSync(out).sort(), ['suite.ledvikbackup', 'suite.zip'], 'no staging file stays');
      const saves = program.dialogRequests().filter((r) => r.kind === 'save');
      assert.deepEqual(
        saves.map((r) => r.filters),
        [[{ name: 'Zip archive', extensions: ['zip'] }], [{ name: 'Ledvik encrypted backup', extensions: ['ledvikbackup'] }]],
      );
      assert.ok(!program.stderr().includes('pässwörd'), 'the passphrase is never logged');

      // The data changes after the backups.
      put(join(local, 'com.ledvik.vatdesk', 'vat.json'), 'changed');
      put(join(local, 'com.ledvik.vatdesk', 'new.json'), 'new');
      rmSync(join(local, 'com.ledvik.taxreturnbuilder', 'Réturns'), { recursive: true });
      put(join(papers, 'preparer.json'), '{}');
      put(taxStore, '{}');
      const altered = state(local, papers);
      delete altered['com.ledvik.loanbook']['link.json'];

      // Sealed: the prompt first, then a wrong passphrase, then the right one.
      await page.getByRole('button', { name: 'Restore', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Restore toolkit' });
      await dialog.getByText('This backup is encrypted. Enter the passphrase to continue.').waitFor();
      assert.equal(await dialog.getByRole('alert').count(), 0);
      await dialog.getByLabel('Passphrase', { exact: true }).fill('pässwörd');
      await dialog.getByRole('button', { name: 'Unlock' }).click();
      await dialog.getByRole('alert').getByText('Wrong passphrase, or the backup file is damaged.').waitFor();
      assert.equal(await dialog.getByLabel('Passphrase', { exact: true }).inputValue(), 'pässwörd');
      assert.equal(existsSync(join(local, 'com.ledvik.tools', 'restore-snapshots')), false);
      await dialog.getByLabel('Passphrase', { exact: true }).fill('pässwörd ');
      await dialog.getByRole('button', { name: 'Unlock' }).click();
      await dialog.getByText(/^Backed up \d{4}-\d\d-\d\d on .+ · Ledvik Tools v1\.1\.1$/).waitFor();
      await dialog.getByText('Tax Return Builder — 1 files · 0.0 KB').waitFor();
      await dialog.getByText('Ledvik Audit papers — 2 files · 0.0 KB').waitFor();
      await dialog.getByText("The tools' remembered screen choices — 1 files · 0.1 KB").waitFor();
      await dialog.getByText('Asset Ledger data returns to the storage folder Asset Ledger is set to use on this computer; that setting itself is not part of the backup.').waitFor();
      await dialog.getByRole('button', { name: "Replace this computer's data" }).click();
      await dialog.getByText('VAT Desk — 1 files restored').waitFor();
      await dialog.getByText("The tools' remembered screen choices — 1 files restored").waitFor();
      assert.equal(readFileSync(taxStore, 'utf8'), '{"ledvik-tax-return-builder.disclaimerAccepted.v1":"true"}');
      await dialog.getByText('Ledvik Audit papers — 2 files restored').waitFor();
      const safety = (await dialog.getByText(/^Safety copy: /).textContent()).slice('Safety copy: '.length);
      assert.equal(dirname(safety), join(local, 'com.ledvik.tools', 'restore-snapshots'));
      assert.deepEqual(state(local, papers), original);
      const beside = readdirSync(local).filter((n) => n.startsWith('com.ledvik.vatdesk.pre-restore-'));
      assert.equal(beside.length, 1);
      assert.deepEqual(tree(join(local, beside[0])), altered['com.ledvik.vatdesk']);
      await dialog.getByRole('button', { name: 'Close' }).click();

      // Plain: straight to the preview.
      put(join(local, 'com.ledvik.vatdesk', 'vat.json'), 'changed again');
      await page.getByRole('button', { name: 'Restore', exact: true }).click();
      await dialog.getByRole('button', { name: "Replace this computer's data" }).click();
      await dialog.getByText('Fuel Register — 1 files restored').waitFor();
      assert.deepEqual(state(local, papers), original);
      await dialog.getByRole('button', { name: 'Close' }).click();

      // The first safety copy brings the altered data back.
      writeFileSync(program.env.LEDVIK_DIALOG_SCRIPT, JSON.stringify([plain, sealed, sealed, plain, safety]));
      await page.getByRole('button', { name: 'Restore', exact: true }).click();
      await dialog.getByRole('button', { name: "Replace this computer's data" }).click();
      await dialog.getByText('VAT Desk — 2 files restored').waitFor();
      const back = state(local, papers);
      assert.deepEqual(back['com.ledvik.vatdesk'], altered['com.ledvik.vatdesk']);
      assert.equal(back.preparer, altered.preparer);
      await dialog.getByRole('button', { name: 'Close' }).click();
      assert.equal(await dialog.count(), 0);
    } finally {
      await program.stop();
      rmSync(data, { recursive: true, force: true });
    }
  });

  it('names in the preview and in the result each entry it skips and each tool it leaves as it is', async () => {
    const data = mkdtempSync(join(tmpdir(), 'ledvik-backup-some-'));
    const local = join(data, 'local');
    const papers = join(data, 'papers');
    const backup = join(data, 'some.zip');
    put(join(local, 'com.ledvik.fuelregister', 'fuel.json'), 'fuel');
    const program = await startProgram({
      program: 'ledvik_launcher',
      env: { LOCALAPPDATA: local, LEDVIK_PAPERS_ROOT: papers, LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
      dialogAnswers: [backup, backup],
    });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'Close' }).click();
      await page.getByRole('button', { name: 'Back up' }).click();
      await page.getByRole('dialog', { name: 'Back up toolkit' }).getByRole('button', { name: 'Create backup' }).click();
      await page.getByRole('status').getByText(`Backed up to ${backup}`).waitFor();
      // Entries no tool takes, added to the backup after it was made.
      execFileSync('/usr/bin/python3', ['-c', [
        'import sys, zipfile',
        "z = zipfile.ZipFile(sys.argv[1], 'a')",
        "z.writestr('notes/outside.txt', 'x')",
        "z.writestr('data/com.example.unknown/a.json', 'x')",
        'z.close()',
      ].join('\n'), backup]);
      // The VAT desk has data now; the backup holds none of it.
      put(join(local, 'com.ledvik.vatdesk', 'vat.json'), 'vat');
      put(join(local, 'com.ledvik.fuelregister', 'fuel.json'), 'changed');

      await page.getByRole('button', { name: 'Restore', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Restore toolkit' });
      const lines = [
        "Skipped “notes/outside.txt”: It lies outside the tools' folders of the backup.",
        'Skipped “data/com.example.unknown/a.json”: It belongs to a tool this Ledvik does not know (com.example.unknown).',
        'VAT Desk left as it is: The backup holds no data for this tool, so its data on this computer stays as it is.',
      ];
      for (const line of lines) await dialog.getByText(line, { exact: true }).waitFor();
      await dialog.getByText("Restoring replaces this computer's data of the tools the backup holds; the tools named below keep their data as it is.", { exact: false }).waitFor();
      assert.equal(await dialog.getByText("Restoring replaces this computer's Ledvik data with the backup.").count(), 0);
      await dialog.getByRole('button', { name: "Replace this computer's data" }).click();
      await dialog.getByText('Fuel Register — 1 files restored').waitFor();
      for (const line of lines) await dialog.getByText(line, { exact: true }).waitFor();
      assert.equal(readFileSync(join(local, 'com.ledvik.vatdesk', 'vat.json'), 'utf8'), 'vat');
      assert.equal(readFileSync(join(local, 'com.ledvik.fuelregister', 'fuel.json'), 'utf8'), 'fuel');
      assert.equal(existsSync(join(local, 'notes')), false);
      await dialog.getByRole('button', { name: 'Close' }).click();
    } finally {
      await program.stop();
      rmSync(data, { recursive: true, force: true });
    }
  });

  it('names, before and after, each file made since the backup that the restore takes out of its folder', async () => {
    const data = mkdtempSync(join(tmpdir(), 'ledvik-backup-after-'));
    const local = join(data, 'local');
    const papers = join(data, 'papers');
    const backup = join(data, 'b1.zip');
    put(join(local, 'com.ledvik.leaseschedules', 'ledvik_workspace.json'), 'workspace at B1');
    put(join(papers, 'engagements', 'Acme-2025-02-28', 'engagement.json'), '{"clientName":"Acme","yearEnd":"2025-02-28"}');
    put(join(papers, 'preparer.json'), '{"name":"Ana"}');
    const program = await startProgram({
      program: 'ledvik_launcher',
      env: { LOCALAPPDATA: local, LEDVIK_PAPERS_ROOT: papers, LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
      dialogAnswers: [backup, backup],
    });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'Close' }).click();
      await page.getByRole('button', { name: 'Back up' }).click();
      await page.getByRole('dialog', { name: 'Back up toolkit' }).getByRole('button', { name: 'Create backup' }).click();
      await page.getByRole('status').getByText(`Backed up to ${backup}`).waitFor();
      // Work made after B1.
      put(join(local, 'com.ledvik.leaseschedules', 'new-after.json'), 'a lease made after');
      put(join(papers, 'engagements', 'Beta-2025-06-30', 'engagement.json'), '{"clientName":"Beta","yearEnd":"2025-06-30"}');
      put(join(papers, 'notes.txt'), 'not an audit item');

      await page.getByRole('button', { name: 'Restore', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Restore toolkit' });
      const lines = ['Lease Schedules: new-after.json', 'Ledvik Audit papers: engagements/Beta-2025-06-30/engagement.json'];
      const before = dialog.getByRole('list', { name: 'Set aside by restoring' });
      await before.waitFor();
      assert.deepEqual(await before.getByRole('listitem').allTextContents(), lines);
      await dialog.getByText('These files are on this computer but not in the backup. Restoring takes them out of their folders', { exact: false }).waitFor();
      await dialog.getByRole('button', { name: "Replace this computer's data" }).click();
      const after = dialog.getByRole('list', { name: 'Set aside by the restore' });
      await after.waitFor();
      assert.deepEqual(await after.getByRole('listitem').allTextContents(), lines);
      await dialog.getByText('These files were on this computer but not in the backup. They were taken out of their folders', { exact: false }).waitFor();
      assert.equal(existsSync(join(local, 'com.ledvik.leaseschedules', 'new-after.json')), false);
      assert.equal(existsSync(join(papers, 'engagements', 'Beta-2025-06-30')), false);
      // Kept where the words say, and the other files of the audit folder stay in place.
      const leaseAside = readdirSync(local).filter((name) => name.startsWith('com.ledvik.leaseschedules.pre-restore-'));
      assert.equal(leaseAside.length, 1);
      assert.equal(readFileSync(join(local, leaseAside[0], 'new-after.json'), 'utf8'), 'a lease made after');
      const auditAside = readdirSync(papers).filter((name) => name.startsWith('.audit-pre-restore-'));
      assert.equal(auditAside.length, 1);
      assert.ok(existsSync(join(papers, auditAside[0], 'engagements', 'Beta-2025-06-30', 'engagement.json')));
      assert.equal(readFileSync(join(papers, 'notes.txt'), 'utf8'), 'not an audit item');
      await dialog.getByRole('button', { name: 'Close' }).click();
    } finally {
      await program.stop();
      rmSync(data, { recursive: true, force: true });
    }
  });

  it('rolls back a restore stopped part way before the window opens, and says so', async () => {
    const data = mkdtempSync(join(tmpdir(), 'ledvik-restore-start-'));
    const local = join(data, 'local');
    const papers = join(data, 'papers');
    // A restore stopped after it had swapped the VAT desk's folder in (its
    // previous data set aside) and before it reached the loan book.
    const vat = join(local, 'com.ledvik.vatdesk');
    const vatAside = join(local, 'com.ledvik.vatdesk.pre-restore-2025-02-28-16-05-09');
    const loans = join(local, 'com.ledvik.loanbook');
    const loansAside = join(local, 'com.ledvik.loanbook.pre-restore-2025-02-28-16-05-09');
    put(join(vat, 'vat.json'), 'restored');
    put(join(vatAside, 'vat.json'), 'before');
    put(join(loans, 'loans.json'), 'before');
    put(join(papers, 'preparer.json'), '{"name":"Ana"}');
    const journal = join(local, 'com.ledvik.tools', 'restore-journal');
    put(
      join(journal, 'run.json'),
      JSON.stringify({
        swaps: [
          { target: vat, aside: vatAside, hadTarget: true },
          { target: loans, aside: loansAside, hadTarget: true },
        ],
        complete: false,
      }),
    );
    const program = await startProgram({
      program: 'ledvik_launcher',
      env: { LOCALAPPDATA: local, LEDVIK_PAPERS_ROOT: papers, LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
    });
    const { page } = program;
    try {
      // Settled before the window opened: the page only reports it.
      assert.equal(readFileSync(join(vat, 'vat.json'), 'utf8'), 'before');
      assert.equal(readFileSync(join(loans, 'loans.json'), 'utf8'), 'before');
      assert.equal(existsSync(vatAside), false);
      assert.equal(existsSync(join(journal, 'run.json')), false);
      await page.getByRole('button', { name: 'Close' }).click();
      await page
        .getByRole('status', { name: 'Interrupted restore' })
        .getByText('A restore that was interrupted has been rolled back: every tool has its data from before that restore.')
        .waitFor();
    } finally {
      await program.stop();
      rmSync(data, { recursive: true, force: true });
    }
  });
});
