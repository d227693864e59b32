// Benchmark (run by hand, not a test): the expense groups panel in the real
// program's window over an engagement ledger of 100,000 rows on 5,000
// accounts, all selected for Operating Expenses and split over ten groups.
// Up to 299,999 rows may be asked for (the import's row limit less the
// heading row), but the program's import of 300,000 rows peaks above 6 GiB,
// of 100,000 near 2.7 GiB; the panel works on the ledger's account summary,
// so the row count changes only the import. Times, in Chromium, keystrokes
// in the group editor's account search (the editor filters every selected
// account), closing the editor (the panel is drawn again with every group's
// exact totals and the review table) and the first stage drawn afresh with
// the panel, beside drawing the same 5,000 account rows as a plain list in
// the same page. Prints the median and the worst of each.
//
//   LEDVIK_BIN=build/bin node tests/browser/planner-groups-bench.mjs [rows] [accounts] [rounds]

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { call, openSection, papersRoot, preparer, reopenWindow } from './planner-groups-steps.mjs';

const rows = Number(process.argv[2] ?? 100000);
const accounts = Number(process.argv[3] ?? 5000);
const rounds = Number(process.argv[4] ?? 15);

const ledgerScript = `
import sys
from openpyxl import Workbook
path, rows, accounts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
wb = Workbook(write_only=True)
ws = wb.create_sheet("GL")
ws.append(["Date", "Account", "Account name", "Description", "Reference", "Debit", "Credit"])
for i in range(rows):
    a = i % accounts
    debit = (i * 37) % 100000 / 100 + 1
    ws.append(["2024-%02d-%02d" % (i % 12 + 1, i % 28 + 1), str(60000 + a), "Expense %d" % a, "Line %d" % i, "J%d" % i,
               debit if i % 5 else None, None if i % 5 else debit])
wb.save(path)
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const report = (label, values) =>
  console.log(`  ${label.padEnd(44)} median ${median(values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms`);

/** Runs `act` in the page and gives the time until the next frame is drawn after it. */
function timed(page, act, arg) {
  return page.evaluate(
    async ([source, value]) => {
      const action = new Function('value', source);
      const start = performance.now();
      action(value);
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      return performance.now() - start;
    },
    [act, arg],
  );
}

/** Runs `act` in the page and gives the time until the editor lists `count` accounts and a frame is drawn. */
function settled(page, act, arg, count) {
  return page.evaluate(
    async ([source, value, expected]) => {
      const action = new Function('value', source);
      const start = performance.now();
      action(value);
      const rows = () => document.querySelectorAll('.expense-editor__accounts li').length;
      while (rows() !== expected) await new Promise((done) => setTimeout(done, 1));
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      return performance.now() - start;
    },
    [act, arg, count],
  );
}

// Sets the editor's search field as a keystroke would.
const typeSearch = `
  const input = [...document.querySelectorAll('dialog label')].find((l) => l.textContent.startsWith('Search selected accounts')).querySelector('input');
  const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  set.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
`;
const clickButton = `[...document.querySelectorAll('button')].find((b) => b.textContent === value).click();`;
const clickStage = `[...document.querySelectorAll('.planner-rail__label')].find((l) => l.textContent === value).closest('button').click();`;
const plainList = `
  document.getElementById('bench-list')?.remove();
  const list = document.createElement('ul');
  list.id = 'bench-list';
  for (const row of window.__benchRows) {
    const item = document.createElement('li');
    item.textContent = row;
    list.append(item);
  }
  document.body.append(list);
`;

const iso = isolatedEnvironment();
const place = papersRoot(iso.root);
const gl = join(iso.root, 'gl.xlsx');
let started = Date.now();
execFileSync('/usr/bin/python3', ['-c', ledgerScript, gl, String(rows), String(accounts)]);
console.log(`ledger of ${rows.toLocaleString('en')} rows on ${accounts.toLocaleString('en')} accounts written in ${((Date.now() - started) / 1000).toFixed(1)} s`);

const app = await startProgram({ program: 'ledvik_sample_planner', isolation: iso, env: place.env, dialogAnswers: [] });
try {
  const details = {
    entityName: 'Acme',
    financialYearEnd: '2025-02-28',
    engagementReference: 'AC-25',
    preparer,
    reviewer: null,
    overallMateriality: '100000.00',
    performanceMateriality: '75000.00',
  };
  const save = (engagement) => call(app, 'save_audit_engagement', { engagement, currentPath: place.path, suggestedName: 'audit-engagement.json' });
  let engagement = await call(app, 'create_audit_engagement', { engagementId: 'AC-25', details });
  await save(engagement);
  started = Date.now();
  const imported = await call(app, 'import_engagement_ledger', { engagement, engagementPath: place.path, path: gl, actor: preparer, answers: {}, manual: null });
  console.log(`ledger imported in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  engagement = imported.engagement;
  const codes = imported.view.accounts.map((a) => a.accountCode);
  engagement = await call(app, 'upsert_audit_engagement_account', {
    engagement,
    account: {
      accountId: 'opex',
      accountName: 'Operating Expenses',
      auditObjective: 'Occurrence',
      samplingUnitDescription: 'Ledger line',
      completenessConsideration: 'Ledger agreed to the trial balance',
      misstatementDefinition: 'Overstatement',
      glAccountCodes: codes,
      specificMateriality: { source: 'inherited' },
      judgements: [{ assertion: 'existence_and_occurrence', rmm: 'high', assuranceObtained: 'none' }],
    },
  });
  const facts = await call(app, 'resolve_audit_account_facts', { engagement, accountId: 'opex' });
  let project = (
    await call(app, 'create_audit_project', {
      input: {
        projectId: 'opex',
        details: { glSourceDescription: 'GL', accountOrCycle: 'Operating Expenses', auditObjective: 'Occurrence', completenessPopulationDescription: null },
        engagement: facts,
        actor: preparer,
      },
    })
  ).project;
  project = (await call(app, 'set_audit_project_purpose', { project, purpose: 'operating-expenses', actor: preparer })).project;
  engagement = await call(app, 'set_audit_account_project', { engagement, accountId: 'opex', project });
  await save(engagement);
  // Ten groups over all but the last tenth of the accounts, which General expenses holds.
  const size = Math.floor(accounts / 11);
  const groups = Array.from({ length: 10 }, (_, g) => ({
    groupId: `g${g}`,
    name: `Group ${g + 1}`,
    accountCodes: codes.slice(g * size, (g + 1) * size),
    procedureTemplate: { templateId: 'custom', templateVersion: 1 },
  }));
  engagement = await call(app, 'configure_audit_expense_groups', {
    engagement,
    plan: { version: 1, parentAccountId: 'opex', selectedAccountCodes: codes, groups },
    reviewGroupId: null,
  });
  await save(engagement);

  const { page } = app;
  await reopenWindow(page);
  await openSection(page, 'Operating Expenses');
  const panel = page.getByRole('region', { name: 'Expense groups' });
  await panel.getByRole('cell', { name: 'Groups add up to the scope' }).waitFor({ timeout: 300000 });
  await page.evaluate((list) => (window.__benchRows = list), imported.view.accounts.map((a) => `${a.accountCode} ${a.accountName} ${a.debitTotal}`));

  const narrow = [];
  const further = [];
  const widen = [];
  const narrowList = [];
  const widenList = [];
  const closes = [];
  const mounts = [];
  const lists = [];
  for (let r = 0; r < rounds; r += 1) {
    await panel.getByRole('button', { name: 'Add group' }).click();
    await page.getByRole('dialog', { name: 'Set up expense group' }).waitFor();
    // Keystrokes that narrow the list to a fifth, then a fiftieth, and one that clears it.
    narrow.push(await timed(page, typeSearch, '61'));
    further.push(await timed(page, typeSearch, '612'));
    widen.push(await timed(page, typeSearch, ''));
    const fifth = imported.view.accounts.filter((a) => a.accountCode.includes('61')).length;
    narrowList.push(await settled(page, typeSearch, '61', fifth));
    widenList.push(await settled(page, typeSearch, '', accounts));
    closes.push(await timed(page, clickButton, 'Close'));
    // The panel drawn afresh with every group's totals: back to the first stage from the second.
    await timed(page, clickStage, 'Method & rules');
    mounts.push(await timed(page, clickStage, 'Scope & risk'));
    await panel.getByRole('cell', { name: 'Groups add up to the scope' }).waitFor();
    lists.push(await timed(page, plainList, null));
  }
  console.log(`Chromium, ${rounds} rounds, ${accounts.toLocaleString('en')} accounts selected, ${rows.toLocaleString('en')} ledger rows:`);
  report('search keystroke: all accounts -> a fifth', narrow);
  report('search keystroke: a fifth -> a fiftieth', further);
  report('search keystroke: cleared, all accounts shown', widen);
  report('  until the list shows the fifth', narrowList);
  report('  until the list shows every account again', widenList);
  report('closing the editor (panel and group totals)', closes);
  report('stage 01 drawn afresh (panel and group totals)', mounts);
  report(`baseline: ${accounts.toLocaleString('en')} rows drawn as a plain list`, lists);
} finally {
  await app.stop();
  iso.cleanup();
}
