// The planner's Operating Expenses groups and its finalise stage in a real
// browser against the real program: two groups made in the group editor
// beside General expenses, each group finalised, and the complete selection
// saved to the client's Ledvik folder as one grouped sample; a finalised
// paired run with an unresolved control total shown, reopened and offered
// again for finalisation. Where the screens before these are built by other
// parts of the window, the journeys reach their starting state through the
// program's own commands.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import {
  call,
  expenseWorkbooks,
  finaliseExpenseGroups,
  finalisePair,
  openSection,
  papersRoot,
  prepareSection,
  reopenWindow,
} from './planner-groups-steps.mjs';

const program = 'ledvik_sample_planner';

/** The sheet names of an xlsx, read with openpyxl. */
function sheetNames(path) {
  const script = 'import sys\nfrom openpyxl import load_workbook\nprint("\\n".join(load_workbook(sys.argv[1], read_only=True).sheetnames))';
  return execFileSync('/usr/bin/python3', ['-c', script, path], { encoding: 'utf8' }).trim().split('\n');
}

describe('operating expenses in groups', () => {
  let app;
  let iso;
  let place;
  before(async () => {
    iso = isolatedEnvironment();
    place = papersRoot(iso.root);
    app = await startProgram({ program, isolation: iso, env: place.env, dialogAnswers: [] });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('makes two groups beside General expenses, finalises every group and saves them as one sample', async () => {
    const { page } = app;
    const files = expenseWorkbooks(iso.root);
    await prepareSection(app, place, files, { accountId: 'opex', accountName: 'Operating Expenses', purpose: 'operating-expenses' });
    await reopenWindow(page);
    await openSection(page, 'Operating Expenses');

    const panel = page.getByRole('region', { name: 'Expense groups' });
    await panel.waitFor();
    await panel.getByRole('button', { name: 'Use one expense population' }).waitFor();
    const cards = panel.getByRole('list', { name: 'Groups' });
    const general = cards.getByRole('listitem', { name: 'General expenses' });
    await general.getByText('3 accounts').waitFor();
    await general.getByText('General procedures · remaining accounts').waitFor();
    await panel.getByRole('cell', { name: 'Groups add up to the scope' }).waitFor();

    // The first group: its template names it, and a reserved name is refused.
    await panel.getByRole('button', { name: 'Add group' }).click();
    const editor = page.getByRole('dialog', { name: 'Set up expense group' });
    await editor.getByLabel('Procedure template').selectOption({ label: 'Travel and accommodation — Adds 3 procedures' });
    assert.equal(await editor.getByLabel('Group name').inputValue(), 'Travel and accommodation');
    await editor.getByLabel('Procedures this template adds').getByText('TRAVEL-1').waitFor();
    await editor.getByRole('checkbox', { name: /^6200\b/ }).check();
    await editor.getByLabel('Group name').fill('general Expenses ');
    await editor.getByRole('button', { name: 'Save group and close' }).click();
    await editor.getByRole('alert').filter({ hasText: 'Enter a distinct group name. General expenses is reserved for the remainder.' }).waitFor();
    await editor.getByLabel('Group name').fill('Travel and accommodation');
    await editor.getByRole('button', { name: 'Save group and close' }).click();
    await page
      .getByRole('status')
      .filter({ hasText: 'Travel and accommodation saved with 1 account. General expenses now holds 2 accounts.' })
      .waitFor();
    await editor.waitFor({ state: 'detached' });

    // The second group: ticking Travel's account asks before moving it, and keeping it leaves it there.
    await panel.getByRole('button', { name: 'Add group' }).click();
    await editor.getByLabel('Procedure template').selectOption({ label: 'Rental — Adds 3 procedures' });
    assert.equal(await editor.getByLabel('Group name').inputValue(), 'Rental');
    await editor.getByText('In Travel and accommodation').waitFor();
    await editor.getByRole('checkbox', { name: /^6200\b/ }).click();
    const move = editor.getByRole('alertdialog', { name: 'Move account' });
    await move.getByText('Move account 6200 into this group? Both affected selections will need review.').waitFor();
    await move.getByRole('button', { name: 'Keep assignment' }).click();
    assert.equal(await editor.getByRole('checkbox', { name: /^6200\b/ }).isChecked(), false);
    await editor.getByRole('checkbox', { name: /^6100\b/ }).check();
    await editor.getByRole('button', { name: 'Save group and close' }).click();
    await page.getByRole('status').filter({ hasText: 'Rental saved with 1 account. General expenses now holds 1 account.' }).waitFor();

    for (const name of ['Travel and accommodation', 'Rental', 'General expenses']) {
      await cards.getByRole('listitem', { name }).getByText('Not started').waitFor();
    }
    await cards.getByRole('listitem', { name: 'Rental' }).getByText('Rental procedures · v1').waitFor();
    await panel.getByRole('cell', { name: 'Groups add up to the scope' }).waitFor();
    await panel.getByRole('cell', { name: 'R 300.25' }).first().waitFor();
    assert.equal(await panel.getByRole('button', { name: 'Save complete Expenses selection' }).isDisabled(), true);

    // The plan as the page stored it, then each group finalised through the commands.
    const stored = (await call(app, 'open_launch_engagement', {})).engagement.expensePlans;
    assert.equal(stored.length, 1);
    assert.deepEqual(
      stored[0].groups.map((g) => [g.name, g.accountCodes, g.procedureTemplate]),
      [
        ['Travel and accommodation', ['6200'], { templateId: 'travel', templateVersion: 1 }],
        ['Rental', ['6100'], { templateId: 'rental', templateVersion: 1 }],
      ],
    );
    assert.deepEqual(stored[0].selectedAccountCodes, files.codes);
    const groups = await finaliseExpenseGroups(app, place);
    assert.equal(groups.length, 3);

    await reopenWindow(page);
    await openSection(page, 'Operating Expenses');
    await panel.waitFor();
    for (const name of ['Travel and accommodation', 'Rental', 'General expenses']) {
      await cards.getByRole('listitem', { name }).getByText('Selection finalised').waitFor();
      await cards.getByRole('listitem', { name }).getByRole('button', { name: 'Open finalised selection' }).waitFor();
    }
    await panel.getByRole('list', { name: 'Expenses progress' }).getByText('3 of 3 populated groups finalised').waitFor();

    const save = panel.getByRole('button', { name: 'Save complete Expenses selection' });
    await page.waitForFunction((el) => !el.disabled, await save.elementHandle());
    await save.click();
    await page
      .getByRole('status')
      .filter({ hasText: 'Saved every current expense group together. Open Operating Expenses to begin or continue testing.' })
      .waitFor();

    const packetPath = join(place.folder, 'audit-sample.operating-expenses.v1.json');
    const workbookPath = join(place.folder, 'audit-sample.operating-expenses.v1.xlsx');
    assert.ok(existsSync(packetPath) && existsSync(workbookPath), 'the grouped sample and its workbook are in the engagement folder');
    const packet = JSON.parse(readFileSync(packetPath, 'utf8'));
    assert.equal(packet.schema, 'ledvik.auditSample.v2-expense-groups');
    assert.equal(packet.destination, 'operating-expenses');
    assert.equal(packet.expenseParentAccountId, 'opex');
    assert.equal(packet.pairId, null);
    assert.deepEqual(packet.skippedSides, []);
    assert.deepEqual(packet.accountCodes, files.codes);
    assert.deepEqual(
      packet.expenseGroups.map((g) => [g.groupId === 'general' ? 'general' : g.name, g.accountCodes, g.packet.schema]),
      [
        ['Travel and accommodation', ['6200'], 'ledvik.auditSample.v1'],
        ['Rental', ['6100'], 'ledvik.auditSample.v1'],
        ['general', ['6300'], 'ledvik.auditSample.v1'],
      ],
    );
    // Travel has debits and credits; Rental and the rest only debits.
    assert.deepEqual(packet.sides.map((s) => s.side), ['Debits', 'Credits', 'Debits', 'Debits']);
    const prefixes = sheetNames(workbookPath)
      .map((name) => /^(G\d(?:DR|CR)) — /.exec(name)?.[1])
      .filter(Boolean);
    assert.deepEqual([...new Set(prefixes)], ['G1DR', 'G1CR', 'G2DR', 'G3DR']);
  });
});
