// The planner's engagement screens in the real program: the launch client,
// creating an engagement with its details and year-end check, the sections
// list over an imported ledger, and a PPE section's working paper, accounts
// and roles. Inputs are written by the journeys; starting states the page
// cannot reach on its own yet are made through the program's commands.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fieldDescription, isolatedEnvironment, startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';
import {
  addSections,
  engagementOnDisk,
  importLedger,
  recordCommands,
  savedEngagement,
  writeLedgerWorkbook,
} from './planner-engagement-steps.mjs';

const program = 'ledvik_sample_planner';

describe('the launch client', () => {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const env = {
    LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading (Pty) Ltd',
    LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28',
    LEDVIK_PAPERS_ROOT: papers,
  };
  // The engagement set-up program's client paper, naming no preparer.
  const folder = join(papers, 'engagements', 'Acme-Trading-(Pty)-Ltd-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, 'engagement.json'),
    JSON.stringify({ clientName: 'Acme Trading (Pty) Ltd', yearEnd: '2025-02-28', materiality: { overall: '1000000', performance: '750000' } }),
  );
  const planner = join(folder, 'audit-engagement.json');
  after(() => iso.cleanup());

  it('opens the client’s engagement from its folder, asks for the preparer it lacks, and keeps the details', async () => {
    let app = await startProgram({ program, env, isolation: iso, dialogAnswers: [] });
    try {
      const { page } = app;
      // The start-up open makes the engagement from the client paper.
      await page.getByText('Opened this client from the Ledvik folder.').waitFor();
      await page.getByRole('heading', { name: 'Acme Trading (Pty) Ltd', level: 1 }).waitFor();
      const preparer = page.getByLabel('Preparer');
      assert.equal(await preparer.inputValue(), '', 'an unrecorded preparer is an empty field');
      await page.getByText('No preparer is recorded yet. Enter the name that should appear on the working papers and as the actor on finalised runs.').waitFor();
      assert.equal(await page.getByLabel('Performance materiality').inputValue(), 'R 750,000.00');
      assert.equal(await page.getByLabel('Financial year end').inputValue(), '28/02/2025');
      // Without a preparer "Add account" is off, the reason beside it, and no refusal comes back from the program.
      const reason = 'Enter the preparer in the engagement details above first: every account records who prepared it.';
      const addAccount = page.getByRole('button', { name: 'Add account' });
      await page.getByLabel('Audit objective').fill('Occurrence of revenue');
      assert.equal(await addAccount.isDisabled(), true);
      await page.getByText(reason, { exact: true }).waitFor();
      assert.equal(await page.getByText('Please check', { exact: true }).count(), 0);
      await preparer.fill(' Thandi Mokoena ');
      assert.equal(await addAccount.isDisabled(), false);
      assert.equal(await page.getByText(reason, { exact: true }).count(), 0);
      await page.getByLabel('Audit objective').fill('');
      const update = page.getByRole('button', { name: 'Update engagement details' });
      await update.click();
      await page.getByText('Engagement updated.', { exact: true }).waitFor();
      assert.deepEqual(app.dialogRequests(), [], 'the launch client’s engagement is saved in its folder without asking');
      assert.equal(engagementOnDisk(planner).details.preparer, 'Thandi Mokoena');
    } finally {
      await app.stop();
    }

    app = await startProgram({ program, env, isolation: iso, dialogAnswers: [] });
    try {
      const { page } = app;
      await page.getByText('Opened this client from the Ledvik folder.').waitFor();
      assert.equal(await page.getByLabel('Preparer').inputValue(), 'Thandi Mokoena');
      await page.getByText('No sections yet. Add the first one you intend to test — Revenue, say.').waitFor();
    } finally {
      await app.stop();
    }
  });
});

describe('creating an engagement', () => {
  const work = mkdtempSync(join(tmpdir(), 'ledvik-planner-engagement-'));
  const path = join(work, 'audit-engagement.json');
  let app;
  before(async () => {
    app = await startProgram({ program, dialogAnswers: [path] });
  });
  after(async () => {
    await app?.stop();
    rmSync(work, { recursive: true, force: true });
  });

  it('reads the amounts, sends the entity name for an empty reference, checks the year end and saves', async () => {
    const { page } = app;
    const sent = await recordCommands(page);
    await page.getByRole('button', { name: 'Create a new engagement' }).click();
    await page.getByRole('heading', { name: 'Start a new engagement', level: 1 }).waitFor();
    await page.getByLabel('Entity name').fill('Acme Trading (Pty) Ltd');
    await page.getByLabel('Preparer').fill('Thandi Mokoena');
    const overall = page.getByLabel('Overall materiality');
    // A refused amount describes the field and leaves its name alone.
    await overall.fill('lots');
    await overall.press('Tab');
    const refusal = 'Overall materiality must be an amount in rand, written with digits, for example 250000 or R 250,000.00. “lots” is not one.';
    await page.getByRole('alert').getByText(refusal, { exact: true }).waitFor();
    const named = page.getByRole('textbox', { name: 'Overall materiality', exact: true });
    assert.equal(await named.inputValue(), 'lots');
    assert.equal(await named.getAttribute('aria-invalid'), 'true');
    assert.equal(await fieldDescription(named), refusal);
    await overall.fill('R 1 250 000,5');
    await overall.press('Tab');
    assert.equal(await overall.inputValue(), 'R 1,250,000.50');
    // Focusing the field changes nothing in it; it is formatted only on leaving.
    await overall.focus();
    assert.equal(await overall.inputValue(), 'R 1,250,000.50');
    const performance = page.getByLabel('Performance materiality');
    await performance.fill('(1,000.00)');
    await performance.press('Enter');
    await performance.press('Tab');
    assert.equal(await performance.inputValue(), '-R 1,000.00');
    await performance.focus();
    await performance.fill('750,000');
    await performance.press('Tab');
    const yearEnd = page.getByLabel('Financial year end');
    await yearEnd.fill('28/02/2024');
    await yearEnd.press('Enter');

    // An empty reference: the entity name is the id, and the command's refusal shows.
    await page.getByRole('button', { name: 'Create engagement' }).click();
    const check = page.getByRole('dialog', { name: 'Please check the financial year-end' });
    await check.waitFor();
    await check.getByText(
      "28 February 2024 is not a month-end date. This may be correct, but it is unusual. Confirm that it is the entity's actual financial year-end before continuing.",
    ).waitFor();
    assert.equal(await check.getByLabel('Why this year end (optional)').count(), 0);
    await check.getByRole('button', { name: 'Change date' }).click();
    await check.waitFor({ state: 'detached' });
    // The focus goes back into the year end.
    await page.waitForFunction((el) => el === document.activeElement, await yearEnd.elementHandle());
    await page.getByRole('button', { name: 'Create engagement' }).click();
    await check.getByRole('button', { name: 'Confirm this year-end' }).click();
    const problems = page.getByRole('alert');
    await problems.getByText('A nonblank engagement reference is required.').waitFor();
    const created = sent.filter((c) => c.name === 'create_audit_engagement');
    assert.equal(created.length, 1);
    assert.equal(created[0].args.engagementId, 'Acme Trading (Pty) Ltd');
    assert.deepEqual(created[0].args.details, {
      entityName: 'Acme Trading (Pty) Ltd',
      financialYearEnd: '2024-02-28',
      engagementReference: '',
      preparer: 'Thandi Mokoena',
      reviewer: null,
      overallMateriality: '1250000.5',
      performanceMateriality: '750000',
      clearlyTrivial: null,
    });

    // The confirmed date is not asked about again; the reference becomes the id.
    await page.getByLabel('Engagement reference').fill('AC-24');
    await page.getByRole('button', { name: 'Create engagement' }).click();
    await page.getByText('Engagement created. Add the accounts you intend to test.').waitFor();
    assert.equal(await check.count(), 0);
    assert.equal(sent.filter((c) => c.name === 'create_audit_engagement').at(-1).args.engagementId, 'AC-24');
    assert.ok(existsSync(path));
    const stored = engagementOnDisk(path);
    assert.equal(stored.engagementId, 'AC-24');
    assert.equal(stored.details.overallMateriality, '1250000.5');
    await page.getByRole('heading', { name: 'Acme Trading (Pty) Ltd', level: 1 }).waitFor();
    await page.getByRole('button', { name: 'Update engagement details' }).waitFor();

    // Adding a section saves it to the file.
    await page.getByLabel('New account name').fill('Revenue');
    await page.getByLabel('Audit objective').fill('Occurrence of recorded sales');
    await page.getByRole('button', { name: 'Add account' }).click();
    await page.getByText('Revenue added. Open it to import and sample.').waitFor();
    const row = page.getByRole('table', { name: 'Sections' }).getByRole('row', { name: /Revenue/ });
    assert.deepEqual(await row.locator('td').allInnerTexts().then((cells) => cells.slice(0, 2)), ['R 750,000.00 inherited', '0']);
    assert.deepEqual(engagementOnDisk(path).accounts.map((a) => a.accountId), ['acc-revenue']);
    assert.deepEqual(app.dialogRequests().map((r) => r.kind), ['save'], JSON.stringify(app.dialogRequests()));
  });
});

describe('the sections of an engagement with its ledger', () => {
  const work = mkdtempSync(join(tmpdir(), 'ledvik-planner-sections-'));
  const path = join(work, 'audit-engagement.json');
  const gl = join(work, 'gl.xlsx');
  const codes = join(work, 'codes.xlsx');
  let app;
  before(async () => {
    writeLedgerWorkbook(gl, { blocked: 120 });
    // A number in the first column is not read as a code.
    writeWorkbook(codes, [{ name: 'Codes', rows: [['MV-1020'], ['1000']] }]);
    // The dialogs in the order the journeys below open them: two engagement opens, then the code sheet.
    app = await startProgram({ program, dialogAnswers: [path, path, codes] });
    // The ledger panel belongs to the ledger screens: the ledger is imported through the commands.
    const engagement = await savedEngagement(app, path);
    const imported = await importLedger(app, engagement, path, gl);
    assert.equal(imported.view.blockedRows, 120);
    assert.equal(imported.view.blocked.length, 50);
    await addSections(app, imported.engagement, path, [
      ['Property, plant and equipment', 'Existence of additions'],
      ['Revenue', 'Occurrence of recorded sales'],
      ['Cash and bank', 'Existence of balances'],
    ]);
  });
  after(async () => {
    await app?.stop();
    rmSync(work, { recursive: true, force: true });
  });

  it('lists the sections, refuses to remove one with finalised evidence and removes another', async () => {
    const { page } = app;
    // A finalised snapshot in the Revenue section, as the page receives it.
    const withSnapshot = (opened) => ({
      ...opened,
      engagement: {
        ...opened.engagement,
        accounts: opened.engagement.accounts.map((a) =>
          a.accountId === 'acc-revenue' ? { ...a, project: { finalisedSnapshots: [{ snapshotId: 's-1' }] } } : a,
        ),
      },
    });
    await recordCommands(page, { open_audit_engagement: withSnapshot });
    await page.getByRole('button', { name: 'Open an existing engagement' }).click();
    await page.getByText('Engagement opened.').waitFor();
    const sections = page.getByRole('table', { name: 'Sections' });
    assert.deepEqual(await sections.locator('thead th').allInnerTexts(), ['Section', 'Specific materiality', 'Assertions graded', 'Actions']);
    assert.deepEqual(await sections.locator('tbody th').allInnerTexts(), ['Property, plant and equipment', 'Revenue', 'Cash and bank']);

    await page.getByRole('button', { name: 'Remove Revenue' }).click();
    const refused = page.getByRole('dialog', { name: 'Revenue cannot be removed' });
    await refused.getByText('Revenue carries a finalised selection. Removing it would delete that evidence. The section stays.').waitFor();
    await refused.getByRole('button', { name: 'Close' }).click();
    await refused.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Remove Property, plant and equipment' }).click();
    const asked = page.getByRole('dialog', { name: 'Remove Property, plant and equipment?' });
    await asked.getByText(
      'This takes Property, plant and equipment off this engagement. A finalised selection, or a sample already written for its working paper, will be refused and left in place.',
    ).waitFor();
    await asked.getByRole('button', { name: 'Cancel' }).click();
    await asked.waitFor({ state: 'detached' });
    assert.equal(await sections.locator('tbody th').count(), 3);

    await page.getByRole('button', { name: 'Remove Cash and bank' }).click();
    await page.getByRole('dialog', { name: 'Remove Cash and bank?' }).getByRole('button', { name: 'Remove this section' }).click();
    await page.getByText('Cash and bank was removed. A working paper file already in the folder, if there is one, was left as it is.').waitFor();
    assert.deepEqual(await sections.locator('tbody th').allInnerTexts(), ['Property, plant and equipment', 'Revenue']);
    assert.deepEqual(engagementOnDisk(path).accounts.map((a) => a.accountId), ['acc-property-plant-and-equipment', 'acc-revenue']);
    await page.unrouteAll({ behavior: 'wait' });
  });

  it('edits a section, and works a PPE section: choose, cancel, treatment, tick and confirm roles; and a cash section', async () => {
    const { page } = app;
    await page.reload();
    await page.getByRole('button', { name: 'Open an existing engagement' }).click();
    await page.getByText('Engagement opened.').waitFor();
    // The working paper details: an override of the specific materiality, read as an amount.
    await page.getByRole('button', { name: 'Edit Revenue' }).click();
    const editor = page.getByRole('dialog', { name: 'Revenue — working paper details' });
    await editor.getByLabel('What one sampling unit is').fill(' One invoice line. ');
    await editor.getByRole('radio', { name: 'Use a different figure for this section' }).check();
    const save = editor.getByRole('button', { name: 'Save working paper details' });
    assert.equal(await save.isDisabled(), true, 'an override needs its amount and reason');
    await editor.getByLabel('Amount').fill('R 50 000');
    await editor.getByLabel('Why this section differs').fill('Lower risk of overstatement');
    await editor.getByText('None yet. They can also be ticked off the import on the population stage.').waitFor();
    await save.click();
    await page.getByText('Working paper details saved for Revenue.').waitFor();
    assert.equal(
      await page.getByRole('table', { name: 'Sections' }).getByRole('row', { name: /Revenue/ }).locator('td').first().innerText(),
      'R 50,000.00 override — Lower risk of overstatement',
    );
    const revenue = engagementOnDisk(path).accounts.find((a) => a.accountId === 'acc-revenue');
    assert.equal(revenue.samplingUnitDescription, 'One invoice line.');
    assert.deepEqual(revenue.specificMateriality, { source: 'override', amount: '50000', reason: 'Lower risk of overstatement' });

    await page.getByRole('button', { name: 'Open Property, plant and equipment' }).click();
    const paper = page.getByLabel('Which working paper is this sample for?');
    await paper.waitFor();
    const state = page.getByTestId('working-paper-state');
    assert.equal(await state.textContent(), 'Please select the section before continuing.');
    assert.equal(await page.getByRole('region', { name: 'This section’s accounts' }).count(), 0);

    // Any other paper saves at once.
    await paper.selectOption('revenue');
    await page.waitForFunction(
      () => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for Revenue'),
    );
    assert.equal(await state.textContent(), 'Saved for Revenue. Save the judgement and details before continuing.');

    // Choosing PPE and cancelling restores the previous paper and its saved state.
    await paper.selectOption('ppe');
    const treatment = page.getByRole('dialog', { name: 'Property, plant and equipment' });
    await treatment.getByText('This sample works a little differently').waitFor();
    assert.equal(await treatment.getByRole('button', { name: 'Continue' }).isDisabled(), true);
    await treatment.getByRole('button', { name: 'Cancel' }).click();
    await treatment.waitFor({ state: 'detached' });
    assert.equal(await paper.inputValue(), 'revenue');
    assert.equal(await state.textContent(), 'Saved for Revenue. Save the judgement and details before continuing.');

    // The treatment saves the paper with the plan.
    await paper.selectOption('ppe');
    await treatment.getByRole('radio', { name: 'Exclude accumulated depreciation from the sample' }).check();
    await treatment.getByRole('button', { name: 'Continue' }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for Property'),
    );
    let stored = engagementOnDisk(path).accounts.find((a) => a.accountId === 'acc-property-plant-and-equipment');
    assert.equal(stored.project.details.purpose, 'ppe');
    assert.equal(stored.ppePlan.treatment, 'exclude-accumulated-depreciation');

    // The accounts: filter, tick all shown, add codes with a repeat and a code the ledger lacks.
    const accounts = page.getByRole('region', { name: 'This section’s accounts' });
    const table = accounts.getByRole('table', { name: 'Ledger accounts' });
    const codes = table.locator('tbody tr td:nth-child(2)');
    await codes.filter({ hasText: '4000' }).waitFor();
    assert.deepEqual(await codes.allInnerTexts(), ['1000', '1010', 'MV-1020', '4000']);
    await accounts.getByLabel('Filter accounts').fill('10-1');
    await codes.filter({ hasText: '4000' }).waitFor({ state: 'detached' });
    assert.deepEqual(await codes.allInnerTexts(), ['1010']);
    await accounts.getByRole('button', { name: 'Tick all shown' }).click();
    await accounts.getByRole('button', { name: 'Clear filter' }).click();
    await accounts.getByLabel('Account codes to tick').fill('1000; 1010, 1000 7777');
    await accounts.getByRole('button', { name: 'Add codes' }).click();
    await accounts.getByTestId('code-report').getByText('4 codes given; 1 newly ticked: 1000.').waitFor();
    assert.deepEqual(await accounts.getByTestId('code-report').locator('p').allInnerTexts(), [
      '4 codes given; 1 newly ticked: 1000.',
      'Already ticked: 1010.',
      'Repeated (repeats ignored): 1000.',
      'Not in the imported ledger (not ticked): 7777. They have no GL postings. They may still be in the trial balance; review that coverage separately.',
    ]);
    await accounts.getByText('The imported ledger carries no account code 7777. Check the code against the table below.').waitFor();
    assert.equal(await accounts.getByTestId('ticked-summary').textContent(), '2 of 4 accounts ticked.');
    // A sheet of codes, read by the program.
    await accounts.getByRole('button', { name: 'Read codes from a sheet' }).click();
    await accounts.getByTestId('code-report').getByText('1 code given; 1 newly ticked: MV-1020.').waitFor();
    assert.equal(await accounts.getByTestId('ticked-summary').textContent(), '3 of 4 accounts ticked.');
    await accounts.getByLabel('Tick MV-1020').uncheck();

    // Roles: suggested from the movement, confirmed together and stored with the section.
    const roles = page.getByRole('region', { name: 'Cost and accumulated depreciation' });
    assert.equal(await roles.getByLabel('Role of 1000').inputValue(), 'cost');
    assert.equal(await roles.getByLabel('Role of 1010').inputValue(), 'accumulated-depreciation');
    await roles.getByTestId('ppe-readiness').getByText('Confirm which accounts are cost and which are accumulated depreciation before continuing.').waitFor();
    await roles.getByRole('button', { name: 'Confirm cost and accumulated depreciation' }).click();
    await page.getByText('Cost and accumulated depreciation accounts confirmed.').waitFor();
    assert.equal(await roles.getByTestId('ppe-readiness').count(), 0);
    stored = engagementOnDisk(path).accounts.find((a) => a.accountId === 'acc-property-plant-and-equipment');
    assert.deepEqual(stored.glAccountCodes, ['1010', '1000']);
    assert.deepEqual(
      stored.ppePlan.accounts.map((a) => [a.accountCode, a.role, a.suggestedRole, a.confirmed]),
      [
        ['1010', 'accumulated-depreciation', 'accumulated-depreciation', true],
        ['1000', 'cost', 'cost', true],
      ],
    );
    // A changed role asks for confirmation again.
    await roles.getByLabel('Role of 1000').selectOption('accumulated-depreciation');
    await roles.getByTestId('ppe-readiness').getByText('Confirm which accounts are cost and which are accumulated depreciation before continuing.').waitFor();
    // A row without a role cannot be confirmed.
    await roles.getByLabel('Role of 1010').selectOption('');
    assert.equal(await roles.getByLabel('Role of 1010').inputValue(), '');
    assert.equal(await roles.getByRole('button', { name: 'Confirm cost and accumulated depreciation' }).isDisabled(), true);

    // Cash and bank: the approach is chosen before the paper is saved.
    await page.getByRole('button', { name: 'Engagement', exact: true }).click();
    await page.getByRole('button', { name: 'Open Revenue' }).click();
    const summary = page.getByRole('region', { name: 'This section’s accounts' }).getByTestId('ticked-summary');
    // Operating Expenses with nothing ticked has no population: it asks for the expense accounts.
    await paper.selectOption('operating-expenses');
    await page.getByRole('dialog', { name: 'How would you like to test Operating Expenses?' }).getByRole('button', { name: 'Use one expense population' }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for Operating Expenses'),
    );
    assert.equal(await summary.textContent(), 'Select the expense accounts first.');
    assert.equal(engagementOnDisk(path).accounts.find((a) => a.accountId === 'acc-revenue').project.details.purpose, 'operating-expenses');
    await paper.selectOption('cash-and-bank');
    const cash = page.getByRole('dialog', { name: 'How should the receipts and payments be selected?' });
    await cash.getByText('Every entry at or above R 750,000.00 is selected in either case.', { exact: false }).waitFor();
    assert.equal(await cash.getByRole('button', { name: 'Continue' }).isDisabled(), true);
    await cash.getByRole('radio', { name: /Only transactions above performance materiality/ }).check();
    await cash.getByRole('button', { name: 'Continue' }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for Cash and bank'),
    );
    const cashSection = engagementOnDisk(path).accounts.find((a) => a.accountId === 'acc-revenue');
    assert.equal(cashSection.project.details.purpose, 'cash-and-bank');
    assert.equal(cashSection.ppePlan, undefined);
    assert.equal(await summary.textContent(), 'No accounts ticked: this section covers the whole ledger.');
  });
});
