// By-hand tool: opens the screens of the suite's programs in the real
// programs and saves each as a PNG at 1,200 × 800 and 1,920 × 1,080, for a
// person to look at one by one.
//
//   node tests/browser/screen-shots.mjs <folder> [program…]
//
// Programs are named as in the list below (e.g. "launcher", "fuel"); with
// none named, every program is walked. Files are named
// "<program>-<screen>-<width>.png". A screen that could not be reached is
// told on the console with the reason, and the walk goes on with the next.
// LEDVIK_BIN picks the programs' folder, as for the browser tests.
//
// Each screen is also measured at each size (screen-findings.mjs): no date
// or time stamp as stored and no internal key on it, one form for each kind
// of number, no two controls closer than 4 px, no control cut and no page
// that scrolls sideways. What is found is told under the shot's file name,
// gathered in findings.txt in the folder, and the walk ends with a failure.

import { appendFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';
import ExcelJS from 'exceljs';
import { newProjectWithWorkbook } from './data-scrubber-bench-steps.mjs';
import { reviewedLoan } from './loan-book-helpers.mjs';
import { binDir, fillYearEndAndClient, isolatedEnvironment, openAndAssignColumns, openReview, startProgram } from './harness.mjs';
import { createClient, drawPdf, header as vatHeader, sars, sarsLine, scriptedAnswers } from './vat-desk-helpers.mjs';
import { leaseData, leaseInput, openPrimePanel, saveLeases, typeNewLease, writePrimeWorld } from './lease-helpers.mjs';
import { pickerPacket, paper as recordsPaper, scratch as recordsScratch } from './records-review-helpers.mjs';
import { launchedClient } from './planner-engagement-steps.mjs';
import { answerDialogs, openPopulations, prepareSection, writeTrialBalance } from './planner-tb-steps.mjs';
import { openPaper, world as balanceWorld } from './balance-window.mjs';
import { differenceLine, openFixture as openTaxFixture } from './tax-return-builder-fixture.mjs';
import { dropFile, openTakeOnRegister, takeOnDates } from './asset-ledger-take-on.mjs';
import { clientAsCompleteLedger, openClientReading, openWithBothSides, TB_HEADER, UNBALANCED_AUDITED, UNBALANCED_CLIENT } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';
import { screenFindings } from './screen-findings.mjs';
import { answerAboutYou, julyClaim, menuButton, movement, openImportReview, returnedDraft, saveWizardTank, seedCompany, setUpCompany, title, weeklySheet } from './fuel-register-fixtures.mjs';

const SIZES = [
  { width: 1200, height: 800 },
  { width: 1920, height: 1080 },
];

const folder = process.argv[2];
if (!folder) {
  console.error('Usage: node tests/browser/screen-shots.mjs <folder> [program…]');
  process.exit(2);
}
const out = resolve(folder);
mkdirSync(out, { recursive: true });

const findingsFile = join(out, 'findings.txt');
writeFileSync(findingsFile, '');
let findingCount = 0;

/** Saves the window as it stands at both sizes, and tells what is found on it; `prepare` runs after each resize (e.g. to scroll a part into view). */
async function shoot(page, program, screen, prepare, allow, allowText) {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    if (prepare) await prepare(page);
    const path = join(out, `${program}-${screen}-${size.width}.png`);
    await page.screenshot({ path });
    console.log(`  saved ${path}`);
    const findings = await screenFindings(page, { allow, allowText });
    for (const finding of findings) console.log(`    ${finding}`);
    if (findings.length > 0) appendFileSync(findingsFile, `${program}-${screen}-${size.width}.png\n${findings.map((f) => `  ${f}\n`).join('')}`);
    findingCount += findings.length;
  }
}

// Karoo Farms' July 2026: a tractor and a mixed-use bakkie on orchard work,
// a delivery, two posted issues and a sheet still out, July selected.
const FUEL_COMPANY = (() => {
  const base = setUpCompany('Karoo Farms');
  return {
    ...base,
    business: { ...base.business, reviewerInitials: 'AB', dieselRefundRegistered: true },
    accounts: [
      ...(base.accounts ?? []),
      { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
      { id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' },
      { id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' },
    ].filter((a, i, all) => all.findIndex((b) => b.id === a.id) === i),
    movements: [
      ...(base.movements ?? []),
      movement('mv-del', 'delivery', '2026-07-02', 2_000_000, 'acc-supplier', base.tanks?.[0]?.accountId ?? 'acc-tank1', 'Delivery'),
      movement('mv-tr1', 'issue', '2026-07-07', 40_000, base.tanks?.[0]?.accountId ?? 'acc-tank1', 'acc-tr01', ''),
      movement('mv-bk1', 'issue', '2026-07-08', 12_345, base.tanks?.[0]?.accountId ?? 'acc-tank1', 'acc-bk01', ''),
    ],
    sheets: [
      weeklySheet('sh-2026-W27', '2026-W27', '2026-06-29', '2026-07-05', 'Posted'),
      weeklySheet('sh-2026-W28', '2026-W28', '2026-07-06', '2026-07-12', 'InField'),
    ],
    periods: [
      { id: 'p-jun', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: '2026-06', status: 'Locked', reviewerNotes: '', lockMetadata: { lockedAt: '2026-07-02T09:00:00.000Z', lockedBy: 'AB' } },
      { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' },
    ],
    selectedPeriodId: 'p-jul',
  };
})();

const button = (page, name) => page.getByRole('button', { name, exact: true });

// Each program: its executable, and the walk of its screens. A walk calls
// shot(screen, prepare?) at each screen it reaches.
const PROGRAMS = {
  launcher: {
    exe: 'ledvik_launcher',
    async walk(page, shot) {
      const welcome = page.getByRole('dialog').filter({ hasText: 'Welcome to Ledvik Tools' });
      await welcome.waitFor({ timeout: 5000 }).catch(() => {});
      if (await welcome.isVisible()) {
        await shot('welcome');
        await welcome.getByRole('button').first().click();
        await welcome.waitFor({ state: 'hidden' });
      }
      await page.getByText('Ledvik Audit', { exact: false }).first().waitFor();
      await shot('home');
    },
  },
  'data-scrubber': {
    exe: 'ledvik_data_scrubber',
    async start() {
      const isolation = isolatedEnvironment();
      const project = join(isolation.root, 'Scrubber project');
      mkdirSync(project, { recursive: true });
      const workbook = join(isolation.root, 'Creditors.xlsx');
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet('Creditors');
      sheet.addRow(['Supplier', 'Contact person', 'Email', 'Amount']);
      sheet.addRow(['Mokoena Logistics (Pty) Ltd', 'Sipho Mokoena', 'sipho.mokoena@mokoenalogistics.co.za', 1200.5]);
      sheet.addRow(['Karoo Traders CC', 'Johan van der Merwe', 'johan@karootraders.co.za', 300]);
      writeFileSync(workbook, Buffer.from(await book.xlsx.writeBuffer()));
      this.project = project;
      return { isolation, env: isolation.env, dialogAnswers: [project, [workbook]] };
    },
    async walk(page, shot) {
      await page.locator('h1, h2').first().waitFor();
      await shot('home');
      await newProjectWithWorkbook(page, this.project, 'Creditors.xlsx', 'correct horse battery');
      await shot('workbooks');
      await button(page, 'Scan workbooks').click();
      await page.getByRole('heading', { name: 'Review what Ledvik found' }).waitFor();
      await shot('review');
      await shot('review-e-mail', (p) => p.locator('tbody tr .value', { hasText: 'mokoenalogistics' }).first().scrollIntoViewIfNeeded());
    },
  },
  'loan-book': {
    exe: 'ledvik_loan_book',
    async walk(page, shot) {
      await page.getByRole('heading', { name: 'Set up the entity' }).waitFor();
      await shot('entity-form-empty');
      const wizard = await reviewedLoan(page, 'Karoo Transport Services and Logistics (Pty) Ltd', (step) => shot(step));
      await shot('wizard-review');
      // Each date box refusing 31/02/2025: the wizard's first capitalisation date, the correction's inception date, the reports' as-at date.
      const refuse = async (box) => {
        await box.fill('31/02/2025');
        await box.press('Tab');
      };
      await wizard.locator('section', { has: page.getByRole('heading', { name: 'Interest', exact: true }) }).getByRole('button', { name: 'Edit' }).click();
      await button(wizard, 'Continue').click();
      await wizard.getByRole('radio', { name: /^A named date/ }).check();
      const first = wizard.getByLabel('First date interest is added to the balance');
      await refuse(first);
      await shot('wizard-first-date-refused', () => first.scrollIntoViewIfNeeded());
      await first.fill('28/02/2025');
      await first.press('Tab');
      await button(wizard, 'Continue').click();
      await button(wizard, 'Continue').click();
      await button(wizard, 'Create loan').click();
      await page.getByRole('heading', { name: 'Term loan 2024' }).waitFor();
      await button(page, 'Correct').click();
      const correction = page.getByRole('dialog', { name: 'Correct loan details' });
      await refuse(correction.getByLabel('Inception date'));
      await shot('correct-inception-refused');
      await button(correction, 'Cancel').click();
      await correction.waitFor({ state: 'detached' });
      await button(page, 'Export reports').click();
      const reports = page.getByRole('dialog');
      await refuse(reports.getByLabel('As-at / year-end date'));
      await shot('reports-date-refused');
      await page.keyboard.press('Escape');
      await reports.waitFor({ state: 'detached' });
      // The workspace's other dated dialogs, each with its date box.
      for (const [opener, title, screen] of [
        ['Restate', 'Restate the trusted balance', 'restate'],
        ['Review terms', 'Review recorded terms', 'review-terms'],
        ['Add rate change', 'Add rate change', 'rate-change'],
        ['Change repayment', 'Change repayment terms', 'change-repayment'],
      ]) {
        await button(page, opener).click();
        const dialog = page.getByRole('dialog', { name: title });
        await dialog.waitFor();
        await shot(screen);
        await button(dialog, 'Cancel').click();
        await dialog.waitFor({ state: 'detached' });
      }
      await page.getByRole('tab', { name: 'Movements' }).click();
      await button(page, 'Add movement').click();
      await shot('add-movement');
      await button(page.getByRole('dialog', { name: 'Add a capital movement' }), 'Cancel').click();
      await page.getByRole('tab', { name: 'Interest' }).click();
      await shot('interest-through', (p) => p.getByLabel('Through', { exact: true }).scrollIntoViewIfNeeded());
    },
  },
  fuel: {
    exe: 'ledvik_fuel_register',
    start() {
      const isolation = isolatedEnvironment();
      seedCompany(isolation, FUEL_COMPANY);
      return { isolation, env: isolation.env };
    },
    async walk(page, shot) {
      await title(page).filter({ hasText: 'Dashboard' }).waitFor();
      await shot('dashboard');
      for (const [label, screen] of [
        ['Purchases', 'purchases'],
        ['Tanks', 'tanks'],
        ['Assets', 'assets'],
        ['Activities', 'activities'],
        ['Claim periods', 'claim-periods'],
        ['Weekly sheets', 'weekly-sheets'],
        ['Sheet capture', 'capture'],
        ['Eligibility review', 'eligibility'],
        ['Exports', 'exports'],
      ]) {
        await menuButton(page, label).click();
        await title(page).filter({ hasText: new RegExp(`^${label}|${screen}`, 'i') }).or(title(page)).first().waitFor();
        await page.waitForLoadState('networkidle').catch(() => {});
        await shot(screen);
        if (screen === 'assets') await shot('assets-register', (p) => p.locator('main table').first().scrollIntoViewIfNeeded());
        if (screen === 'claim-periods') await shot('claim-periods-foot', (p) => p.locator('.claim-periods').evaluate((el) => el.scrollIntoView({ block: 'end' })));
        if (screen === 'eligibility') await shot('eligibility-batch', (p) => p.locator('#fuel-elig-batch').scrollIntoViewIfNeeded());
      }
      // A week's issue sheet generated: the notice naming it.
      await menuButton(page, 'Weekly sheets').click();
      await page.getByLabel('ISO week').fill('2026-W29');
      await button(page, 'Generate week sheet').click();
      await page.locator('.sheets-message').filter({ hasText: 'Generated sheet' }).waitFor();
      await shot('sheet-generated', (p) => p.locator('.sheets-message').scrollIntoViewIfNeeded());
    },
  },
  // A diesel purchase into the tank, entered through the Purchases page, then
  // the bakkie's road trip typed into a week's sheet with the farm's common
  // activities, and that sheet posted: the receipt's next steps.
  'fuel-purchase': {
    exe: 'ledvik_fuel_register',
    start() {
      const isolation = isolatedEnvironment();
      seedCompany(
        isolation,
        julyClaim({
          reviewerInitials: 'KF',
          accounts: [{ id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' }],
          assets: [{ id: 'asset-bk01', code: 'BK01', name: 'Bakkie 1', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'review', tankCapacityLitres: 80, active: true }],
          activities: [],
        }),
      );
      return { isolation, env: isolation.env };
    },
    async walk(page, shot) {
      await title(page).filter({ hasText: 'Dashboard' }).waitFor();
      await menuButton(page, 'Activities').click();
      await button(page, 'Add common farming activities').click();
      await page.getByRole('cell', { name: 'ROAD', exact: true }).first().waitFor();
      await menuButton(page, 'Purchases').click();
      await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
      await page.getByLabel('Supplier').fill('Karoo Fuels');
      await page.getByLabel('Invoice number').fill('INV-2041');
      await page.getByLabel('Litres', { exact: true }).fill('2000');
      await page.getByLabel('Amount incl. VAT').fill('46000.00');
      await page.getByLabel('Amount incl. VAT').press('Tab');
      await page.getByLabel('Destination', { exact: true }).selectOption({ index: 1 });
      await shot('purchase-form', (p) => p.getByLabel('Destination', { exact: true }).scrollIntoViewIfNeeded());
      await button(page, 'Save purchase').click();
      await page.locator('.purchase-list tbody tr', { hasText: 'INV-2041' }).waitFor();
      await shot('purchase-saved', (p) => p.locator('.purchase-list').scrollIntoViewIfNeeded());
      await menuButton(page, 'Weekly sheets').click();
      await page.getByLabel('ISO week').fill('2026-W29');
      await button(page, 'Generate week sheet').click();
      await page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W29' }).getByRole('button', { name: 'Fill in manually' }).click();
      await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
      await page.getByLabel('Row 1 date').fill('14/07/2026');
      await page.getByLabel('Row 1 asset').fill('BK01');
      await page.getByLabel('Row 1 litres').fill('60');
      await page.getByLabel('Row 1 activity').selectOption('ROAD');
      await shot('capture-road', (p) => p.getByLabel('Row 1 activity').scrollIntoViewIfNeeded());
      const bar = page.locator('.capture-post-bar');
      await bar.getByRole('button', { name: 'Validate sheet' }).click();
      const post = bar.getByRole('button', { name: 'Confirm and post to ledger' });
      await page.waitForFunction((el) => !el.disabled, await post.elementHandle());
      await post.click();
      const receipt = page.getByRole('region', { name: 'Posting receipt' });
      await receipt.waitFor();
      await shot('posting-receipt', () => receipt.scrollIntoViewIfNeeded());
      // The week's closing dip 30 L short of what the ledger expects: previewed, then accepted.
      const checkIn = page.locator('.week-check-in');
      const dip = checkIn.getByLabel('Physical closing dip (L)');
      await dip.fill('1');
      const expected = checkIn.locator('.week-check-in-preview dt', { hasText: 'Expected closing' });
      await expected.waitFor();
      const litres = Number((await expected.evaluate((dt) => dt.nextElementSibling.textContent)).replace(/[^0-9.-]/g, ''));
      await dip.fill(String(litres - 30));
      await checkIn.locator('.week-check-in-preview dt', { hasText: 'Stock adjustment if accepted' }).waitFor();
      await shot('week-check-in-variance', () => checkIn.scrollIntoViewIfNeeded());
      await checkIn.getByLabel('I reviewed this exact variance and accept the adjustment shown above.').check();
      await checkIn.getByRole('button', { name: 'Accept closing dip' }).click();
      const accepted = checkIn.locator('.week-check-in-accepted');
      await accepted.waitFor();
      await shot('week-check-in-accepted', () => accepted.scrollIntoViewIfNeeded());
    },
  },
  // A returned sheet read into a review draft: its rows, one date refused.
  'fuel-import': {
    exe: 'ledvik_fuel_register',
    start() {
      const isolation = isolatedEnvironment();
      seedCompany(isolation, returnedDraft());
      return { isolation, env: isolation.env };
    },
    async walk(page, shot) {
      await title(page).filter({ hasText: 'Dashboard' }).waitFor();
      const wizard = await openImportReview(page);
      await shot('import-rows');
      const cell = wizard.getByLabel('Row 1 date');
      await cell.fill('31/02/2025');
      await cell.press('Tab');
      await shot('import-row-date-refused', () => cell.scrollIntoViewIfNeeded());
    },
  },
  'vat-desk': {
    exe: 'ledvik_vat_desk',
    start() {
      const isolation = isolatedEnvironment();
      this.scratch = mkdtempSync(join(isolation.root, 'pdfs-'));
      return { isolation, dialogAnswers: [] };
    },
    async walk(page, shot, app) {
      const answer = scriptedAnswers(app);
      await page.locator('h1, h2').first().waitFor();
      await shot('home');
      await createClient(page, { name: 'Karoo Traders' });
      await vatHeader(page).getByText(/^Saved locally/).waitFor();
      await shot('client-saved');
      // June's return imported: the working paper with its declaration details.
      answer(drawPdf(this.scratch, 'vat201', 'return-declared', 'Jun 2025.pdf'));
      await button(page, 'Upload VAT201 PDF').click();
      await vatHeader(page).getByText('Parsed VAT201 for period 202506. Confirm import below.').waitFor();
      await shot('vat201-preview');
      await button(page, 'Import VAT201 for 202506').click();
      await vatHeader(page).getByText('VAT201 for 202506 imported.').waitFor();
      const monthly = page.locator('.vat-monthly');
      await shot('declaration', (p) => p.locator('.vat-monthly dt', { hasText: 'Declaration date' }).scrollIntoViewIfNeeded());
      await monthly.getByRole('button', { name: 'Save and close' }).click();
      await page.locator('.vat-periods').waitFor();
      // A statement with one movement no rule word knows: in use, waiting for review.
      await button(page, 'Open SARS Account').click();
      await sars(page).getByLabel('Prepared or reviewed by').fill('Thandi Mokoena');
      answer(drawPdf(this.scratch, 'statement', 'misc-adj', 'VATSA misc-adj.pdf'));
      await sars(page).getByRole('button', { name: 'Import VATSA PDF' }).click();
      await sarsLine(page).getByText(/imported locally/).waitFor();
      await shot('statement-in-use', (p) => sars(p).locator('dt', { hasText: 'Review status' }).scrollIntoViewIfNeeded());
      await shot('statement-unknown-row', (p) => sars(p).locator('tr', { hasText: 'MISC ADJ' }).scrollIntoViewIfNeeded());
      await shot('year-end-control', (p) => sars(p).getByLabel('Books VAT control balance').scrollIntoViewIfNeeded());
      // Dated inside the statement's March: the control waits for the statement's review.
      const reportingDate = sars(page).getByRole('textbox', { name: 'Reporting date' });
      await reportingDate.fill('31/03/2025');
      await reportingDate.press('Tab');
      await sars(page).locator('.vat-badge', { hasText: 'Review Required' }).first().waitFor();
      await shot('year-end-control-in-review', (p) => sars(p).getByLabel('Books VAT control balance').scrollIntoViewIfNeeded());
      // The start screen lists the client with its last save.
      await button(page, 'Switch client').click();
      await page.getByText(/Last saved /).waitFor();
      await shot('start-last-saved');
    },
  },
  lease: {
    exe: 'ledvik_lease_schedules',
    // Acme on a saved prime history with three leases following it.
    start() {
      const isolation = isolatedEnvironment();
      writePrimeWorld(leaseData(isolation));
      return { isolation };
    },
    async walk(page, shot) {
      await page.locator('h1, h2, [role="heading"]').first().waitFor();
      await shot('home');
      await page.getByRole('button', { name: /^01 Acme/ }).click();
      await page.getByRole('heading', { name: 'Lease register' }).waitFor();
      await page.getByRole('cell', { name: 'A-1', exact: true }).waitFor();
      await shot('register');
      const panel = await openPrimePanel(page);
      await shot('prime');
      await shot('prime-buttons', (p) => p.getByRole('dialog', { name: 'Entity prime' }).getByRole('button', { name: 'Get published prime' }).scrollIntoViewIfNeeded());
      await page.keyboard.press('Escape');
      await panel.waitFor({ state: 'hidden' });
      // A new lease compiled from the button at the form's foot.
      await typeNewLease(page, { number: 'N-1', start: '01/03/2025' });
      const compile = button(page, 'Compile');
      await compile.scrollIntoViewIfNeeded();
      await compile.click();
      await page.getByRole('status').filter({ hasText: 'Calculations updated · N-1' }).waitFor();
      await shot('form-compiled');
    },
  },
  'records-review': {
    exe: 'ledvik_records_review',
    start() {
      const world = recordsScratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: recordsPaper() }] });
      const env = { LEDVIK_PAPERS_ROOT: world.papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
      Object.assign(world.iso.env, env);
      return { isolation: world.iso, env };
    },
    async walk(page, shot) {
      await page.getByRole('heading', { name: 'What are the materiality figures?', level: 1 }).waitFor();
      await shot('materiality');
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /System/ }).click();
      await page.getByLabel('Discussed with').fill('Ann Bee');
      await shot('system');
      // A close with unsaved changes: the window's own question is held and the page asks.
      page.once('dialog', (dialog) => dialog.dismiss());
      await page.close({ runBeforeUnload: true });
      await page.getByRole('dialog', { name: 'Save this paper before closing?' }).waitFor();
      await shot('close-prompt');
      await button(page, 'Keep this paper open').click();
      await button(page, 'Lost your work?').click();
      await page.getByText('Each save keeps the one before it beside it, as paper.json.bak.').waitFor();
      await shot('lost-work');
    },
  },
  'journal-picker': {
    exe: 'ledvik_journal_picker',
    start() {
      const isolation = isolatedEnvironment();
      const papers = join(isolation.root, 'papers');
      const folder = join(papers, 'engagements', 'Acme-(Pty)-Ltd-2025-02-28');
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme (Pty) Ltd', yearEnd: '2025-02-28', materiality: { performance: 250000 } }));
      const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme (Pty) Ltd', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
      Object.assign(isolation.env, env);
      return { isolation, env };
    },
    async walk(page, shot) {
      // The launch client's steps, taken as they come.
      await page.getByText('Step 1 of 4', { exact: true }).waitFor();
      await shot('step-1');
      for (const next of ['Step 2 of 4', 'Step 3 of 4', 'Step 4 of 4']) {
        await button(page, 'Next').click();
        await page.getByText(next, { exact: true }).waitFor();
      }
      await button(page, 'Import the journal report').click();
      await page.getByRole('heading', { name: 'Bring in the journal report', exact: true }).waitFor();
      await shot('bring-in');
      // A G/L detail export: refused, with what it is and what to export instead.
      const ledgerExport = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'audit-road', 'general-ledger.csv');
      await page.getByLabel('Journal report workbook').setInputFiles(ledgerExport);
      await page.getByRole('heading', { name: 'This report is not readable as a journal listing.', exact: true }).waitFor();
      await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
      await shot('csv-refused');
      // A trial balance whose title is merged across its columns: refused, the title said once in what the sheet begins with.
      const book = new ExcelJS.Workbook();
      const sheet = book.addWorksheet('TB');
      sheet.addRow(['Acme (Pty) Ltd trial balance at 28 February 2025']);
      sheet.mergeCells('A1:H1');
      sheet.addRow(['Account', 'Description', 'Opening', 'Debit', 'Credit', 'Closing', 'Prior year', 'Notes']);
      sheet.addRow(['1000', 'Bank', 100, 50, 20, 130, 90, '']);
      const merged = join(mkdtempSync(join(tmpdir(), 'ledvik-walk-')), 'Merged title.xlsx');
      writeFileSync(merged, Buffer.from(await book.xlsx.writeBuffer()));
      await page.getByLabel('Journal report workbook').setInputFiles(merged);
      await page.getByText('File: Merged title.xlsx').waitFor();
      await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
      await shot('merged-title-refused', (p) => p.getByText(/^The sheet begins/).scrollIntoViewIfNeeded());
      console.log(`    ${await page.getByText(/^The sheet begins/).textContent()}`);
      // A batch listing whose one entry sits in an open batch: refused, counting the one entry left out.
      const openBatch = join(dirname(merged), 'Open batch.csv');
      writeFileSync(openBatch, [
        'Company A', 'G/L Batch Listing', 'From Batch Number,1', 'Status,Posted', 'Batch Number,1,Status,Open',
        'Entry Number,1,Posting Date,2025-02-03,Document Date,2025-02-03', 'Account Number,Account Description,Debit,Credit,Srce.',
        '1000,Bank,100.00,,GL', '6100,Rent,,100.00,GL', 'Entry Total,,100.00,100.00', 'Batch Total,,100.00,100.00', '',
      ].join('\r\n'));
      await page.getByLabel('Journal report workbook').setInputFiles(openBatch);
      await page.getByText('File: Open batch.csv').waitFor();
      await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
      await shot('one-entry-excluded');
      console.log(`    ${await page.getByText(/^Excluded \d+ entr/).textContent()}`);
    },
  },
  'planner-materiality': {
    exe: 'ledvik_sample_planner',
    start() {
      const world = launchedClient('Acme', '2025-02-28', { overall: '1000000.00', performance: '750000.00', clearlyTrivial: '50000.00' });
      return { isolation: world.iso, env: world.launch, dialogAnswers: [] };
    },
    async walk(page, shot) {
      await page.getByText('Opened this client from the Ledvik folder.').waitFor();
      await shot('figures');
      // Letters in an amount: refused at the field in words.
      const overall = page.getByLabel('Overall materiality');
      await overall.fill('abc');
      await overall.press('Tab');
      await page.getByRole('alert').filter({ hasText: 'Overall materiality must be an amount in rand' }).waitFor();
      await shot('refusal', (p) => p.getByLabel('Overall materiality').scrollIntoViewIfNeeded());
    },
  },
  'planner-measures': {
    exe: 'ledvik_sample_planner',
    start() {
      const isolation = isolatedEnvironment();
      this.papers = join(isolation.root, 'papers');
      mkdirSync(this.papers, { recursive: true });
      return { isolation, env: { LEDVIK_PAPERS_ROOT: this.papers }, dialogAnswers: [] };
    },
    async walk(page, shot, app) {
      // A revenue section whose trial balance has an undated closing column.
      const postings = [
        ['2024-03-15', '4000', 'Sales', 'Invoice 1', '', '100.00'],
        ['2024-03-16', '4000', 'Sales', 'Invoice 2', '', '50.00'],
      ];
      const options = { papers: this.papers, clientName: 'Road Ltd', yearEnd: '2024-12-31', purpose: 'revenue', codes: ['4000'], postings, clearlyTrivial: '10' };
      const { path, folder } = await prepareSection(app, options);
      const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Trial balance as at 2024-12-31'], [[], ['Code', 'Account name', 'Closing balance'], ['4000', 'Sales', -150]]);
      await openPopulations(app, path);
      await shot('populations');
      answerDialogs(app, tb);
      await button(page, 'Choose trial balance').click();
      await page.getByRole('dialog', { name: 'Choose the trial-balance measures' }).waitFor();
      await shot('measure-chooser');
    },
  },
  tax: {
    exe: 'tax_return_builder',
    // Its figures are whole rand with space groups, its amount fields rand and
    // cents with comma groups: both forms are the program's own by design.
    allow: ['money: comma+space'],
    start: () => ({ dialogAnswers: [] }),
    async walk(page, shot, app) {
      await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
      await shot('home');
      // A company with a long name open: the header names it.
      await openTaxFixture(app, 'Karoo Transport Services and Logistics (Pty) Ltd');
      await page.locator('.tax-topbar__identity').waitFor();
      await shot('company-open');
    },
  },
  // The Current Tax page with rows in both differences tables: three stored,
  // one added from the page and described by hand.
  'tax-differences': {
    exe: 'tax_return_builder',
    allow: ['money: comma+space'],
    start: () => ({ dialogAnswers: [] }),
    async walk(page, shot, app) {
      const amounts = [12500, -48000, 1195000];
      await openTaxFixture(app, 'Karoo Transport Services and Logistics (Pty) Ltd', {
        currentTax: {
          accountingProfit: 2450000,
          permanentDifferences: amounts.map((a, i) => differenceLine('p', i, a)),
          temporaryDifferences: amounts.map((a, i) => differenceLine('t', i, -a)),
        },
      });
      await page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name: 'Current Tax' }).click();
      const permanent = page.getByRole('region', { name: 'Permanent differences' });
      await permanent.getByRole('button', { name: '+ Add permanent difference' }).click();
      await permanent.getByRole('row').nth(4).waitFor();
      await shot('permanent-rows', () => permanent.scrollIntoViewIfNeeded());
      const temporary = page.getByRole('region', { name: 'Temporary differences' });
      await shot('temporary-rows', () => temporary.scrollIntoViewIfNeeded());
    },
  },
  'set-up': {
    exe: 'ledvik_engagement_setup',
    async walk(page, shot) {
      const guide = page.getByRole('dialog', { name: 'One folder for the whole file' });
      await guide.waitFor();
      await shot('guide');
      await page.keyboard.press('Escape');
      await guide.waitFor({ state: 'detached' });
      await shot('workspace');
      await button(page, 'Add a new client').click();
      await page.getByText('1 of 3').waitFor();
      await shot('add-client');
    },
  },
};

// The workpapers' prepayments paper, opened for a client from its welcome
// form, and the cash, borrowings and capital papers, started for the client.
PROGRAMS['workpapers-prepayments'] = {
  exe: 'ledvik_workpapers',
  start() {
    const w = balanceWorld();
    return { isolation: w.iso, dialogAnswers: [], env: { LEDVIK_PAPERS_ROOT: w.papers, LEDVIK_STATEMENT_KIND: 'prepayments' } };
  },
  async walk(page, shot) {
    await page.getByRole('button', { name: 'Open working paper' }).waitFor();
    await shot('welcome');
    await openPaper(page, page.locator('main h1, main h2').first());
    await shot('paper');
  },
};
for (const kind of ['cash-and-bank', 'borrowings-and-loans', 'capital-and-reserves']) {
  PROGRAMS[`workpapers-${kind}`] = {
    exe: 'ledvik_workpapers',
    start() {
      const w = balanceWorld();
      // A saved trial balance, so that the source panel says where it was read from and when.
      const lines = [
        { accountCode: '5000', accountName: 'Share capital', balance: '-150000.00', priorBalance: '-150000.00' },
        { accountCode: '7100', accountName: 'Loan from bank', balance: '-90000.00', priorBalance: '-100000.00' },
        { accountCode: '8400', accountName: 'Bank', balance: '240000.00', priorBalance: '250000.00' },
      ];
      writeFileSync(join(w.folder, 'trial-balance.v1.json'), JSON.stringify({ schema: 'ledvik.trialBalance.v1', sourcePath: '', sheetName: 'TB', skippedRows: [], sectionAccountCodes: [], lines }));
      const env = { LEDVIK_PAPERS_ROOT: w.papers, LEDVIK_STATEMENT_KIND: kind, LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
      return { isolation: w.iso, dialogAnswers: [], env };
    },
    async walk(page, shot) {
      await page.locator('h1, h2').first().waitFor();
      await page.waitForLoadState('networkidle').catch(() => {});
      await shot('paper');
      const search = page.locator('.file-paper-picker > label').first();
      await search.waitFor();
      await shot('account-search', () => search.scrollIntoViewIfNeeded());
    },
  };
}

// The set-up's opening balances, the fuel register's first-run set-up, the
// records review's journals, the ledger tidy's review and the asset ledger's
// take-on register: each is walked with its program's name (see ALSO below).
const openingBalancePapers = (yearEnd) => {
  const isolation = isolatedEnvironment();
  const papers = join(isolation.root, 'papers');
  const folder = join(papers, 'engagements', `Acme-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  const engagement = JSON.stringify({ clientName: 'Acme', yearEnd });
  writeFileSync(join(folder, 'engagement.json'), engagement);
  writeFileSync(join(papers, 'current-client.json'), engagement);
  return { isolation, papers };
};

PROGRAMS['set-up-results'] = {
  exe: 'ledvik_engagement_setup',
  start() {
    const { isolation, papers } = openingBalancePapers('2025-02-28');
    // The client's receivables differ and its file, read as a complete ledger, does not balance.
    const prior = writeWorkbook(join(papers, 'audited-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...UNBALANCED_AUDITED] }]);
    const client = writeWorkbook(join(papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...UNBALANCED_CLIENT] }]);
    return { isolation, env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [prior, client] };
  },
  async walk(page, shot) {
    await openWithBothSides(page, 3, 3);
    await clientAsCompleteLedger(page);
    await page.getByRole('tab', { name: '4 Journals and results' }).click();
    const stage = page.getByRole('region', { name: 'Journals and results' });
    await stage.locator('summary', { hasText: /^Unresolved items · / }).click();
    const items = stage.getByRole('list', { name: 'Unresolved item details' });
    await items.getByText(/^Needs explanation: /).first().waitFor();
    await shot('results-findings', () => items.scrollIntoViewIfNeeded());
  },
};

PROGRAMS['set-up-dated-column'] = {
  exe: 'ledvik_engagement_setup',
  start() {
    const { isolation, papers } = openingBalancePapers('2025-02-28');
    const header = ['Account', 'Description', 'Type', 'Balance 29 Feb 2024', 'Balance', 'Movement', 'Closing balance 28 Feb 2025'];
    const file = writeWorkbook(join(papers, 'client-tb.xlsx'), [
      { name: 'TB', rows: [header, ['1000', 'Cash', 'Bank', 100, 100, 20, 120], ['2000', 'Loan', 'Liabilities', -100, -100, -20, -120]] },
    ]);
    return { isolation, env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [file] };
  },
  async walk(page, shot) {
    const overlay = await openClientReading(page, 'client-tb.xlsx');
    // The year-end column chosen: refused at the field.
    await overlay.getByLabel('Balance column', { exact: true }).fill('7');
    const column = overlay.locator('.opening-import__column').filter({ hasText: /^Balance column/ });
    await column.getByRole('alert').waitFor();
    await shot('dated-column-refused', () => column.scrollIntoViewIfNeeded());
  },
};

PROGRAMS['fuel-set-up'] = {
  exe: 'ledvik_fuel_register',
  async walk(page, shot) {
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    await answerAboutYou(page);
    // Two tanks, one with a dip in the thousands and one with a part litre.
    for (const [name, capacity, dip] of [
      ['Bulk tank', '10000', '8400'],
      ['Workshop tank', '2000', '1200.5'],
    ]) {
      await saveWizardTank(page, name, capacity, dip);
      if (name === 'Bulk tank') await button(page, 'Add another tank').click();
    }
    await shot('tank-dips', (p) => p.getByText('Dip 8,400 L').scrollIntoViewIfNeeded());
  },
};

PROGRAMS['records-review-journals'] = {
  exe: 'ledvik_records_review',
  start() {
    const world = recordsScratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: recordsPaper() }] });
    writeFileSync(join(world.folders.Acme, 'journal-sample.v1.json'), pickerPacket('Acme'));
    const env = { LEDVIK_PAPERS_ROOT: world.papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
    Object.assign(world.iso.env, env);
    return { isolation: world.iso, env };
  },
  async walk(page, shot) {
    await page.getByRole('heading', { name: 'What are the materiality figures?', level: 1 }).waitFor();
    await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /Journals/ }).click();
    await button(page, 'Use the journal sample for this client').click();
    await page.getByText(/^Imported from journal-sample\.v1\.json on /).waitFor();
    await shot('journals');
    await button(page, 'Replace with another file').click();
    const replace = page.getByText('Importing another file will replace them.', { exact: false });
    await replace.waitFor();
    await shot('replace', () => replace.scrollIntoViewIfNeeded());
  },
};

PROGRAMS['ledger-tidy-review'] = {
  exe: 'ledvik_ledger_tidy',
  // The journal layout's example heading shows a Pastel audit trail's own writing of its date.
  allowText: ['2026-06-25'],
  start() {
    const isolation = isolatedEnvironment();
    const ledger = join(isolation.root, 'ledger.csv');
    writeFileSync(
      ledger,
      [
        'Date,Account,Reference,Description,Debit,Credit,Balance',
        ',10100 - Bank,,,,,',
        ',,,Balance brought forward,,,100.00',
        '2025-03-05,,R1,Receipt,50.00,,150.00',
        '2025-03-06,,P1,Payment,,20.00,130.00',
        ',40000 - Sales,,,,,',
        '2025-03-05,,R1,Sale,,50.00,-50.00',
        '',
      ].join('\n'),
    );
    return { isolation, env: isolation.env, dialogAnswers: [ledger] };
  },
  async walk(page, shot) {
    await openAndAssignColumns(page, [
      ['A', 'Date'],
      ['B', 'Account code'],
      ['C', 'Reference'],
      ['D', 'Description'],
      ['E', 'Debit'],
      ['F', 'Credit'],
      ['G', 'Cumulative'],
    ]);
    await page.getByRole('radio', { name: /Account sits in a heading/ }).check();
    await fillYearEndAndClient(page, '31/03/2025', 'Acme');
    const preview = page.locator('aside', { has: page.getByRole('heading', { name: 'How the first postings will look' }) });
    await preview.getByRole('row', { name: /Receipt/ }).waitFor();
    await shot('first-postings', () => preview.scrollIntoViewIfNeeded());
    await openReview(page);
    const reason = page.getByText(/^This line is labelled as a balance/).first();
    await reason.waitFor();
    await shot('brought-forward', () => reason.scrollIntoViewIfNeeded());
    const kept = page.locator('section[aria-labelledby="kept-heading"]');
    await shot('kept-postings', () => kept.scrollIntoViewIfNeeded());
  },
};

PROGRAMS['asset-ledger-take-on'] = {
  exe: 'ledvik_asset_ledger',
  async walk(page, shot, app) {
    await button(page, 'I accept these terms').click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    await openTakeOnRegister(app);
    const main = page.getByRole('main');
    const nav = (name) => page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name, exact: true }).click();
    await nav('Assets');
    await page.getByRole('table', { name: 'Assets' }).waitFor();
    await shot('register');
    // Register Health with its first card's affected assets open.
    await page.getByRole('button', { name: /^Register Health:/ }).click();
    const health = page.getByRole('dialog', { name: 'Register Health' });
    await health.getByRole('button', { name: /^Show \d+ affected asset/ }).first().click();
    const affected = health.locator('table').first();
    await shot('health', () => affected.scrollIntoViewIfNeeded());
    await health.focus();
    await page.keyboard.press('Escape');
    await health.waitFor({ state: 'detached' });
    // The add form names the window a new asset's dates must fall in.
    await button(page, 'Add Asset').click();
    const wizard = page.getByRole('dialog', { name: 'Add New Asset' });
    await wizard.getByLabel('Asset name').fill('Printer');
    await wizard.getByLabel('Asset category').selectOption('Computer');
    await wizard.getByRole('button', { name: 'Next: Dates' }).click();
    const window = page.getByText(/^Booking into /).first();
    await window.waitFor();
    await shot('capture-window', () => window.scrollIntoViewIfNeeded());
    await wizard.getByRole('button', { name: 'Cancel' }).click();
    await wizard.waitFor({ state: 'detached' });
    // The take-on election recorded on the deferred-tax report.
    await nav('Reports');
    await main.getByRole('tab', { name: 'Deferred Tax' }).click();
    await main.getByRole('button', { name: 'Exclude take-on assets by election…' }).click();
    await main.getByLabel('I have read the consequences above and I am recording this election for this register.').check();
    await button(page, 'Record this election').click();
    const election = main.getByText(/election on /).first();
    await election.waitFor();
    await shot('election', () => election.scrollIntoViewIfNeeded());
  },
};

// The take-on register after a Smart Import of a client's old register: the
// assistant's scan, its clean template downloaded, and that template brought
// in through the plain import. How far the page scrolls sideways is told.
PROGRAMS['asset-ledger-smart-import'] = {
  exe: 'ledvik_asset_ledger',
  start() {
    const isolation = isolatedEnvironment();
    this.template = join(isolation.root, 'clean template.xlsx');
    return { isolation, env: isolation.env, dialogAnswers: [this.template] };
  },
  async walk(page, shot, app) {
    await button(page, 'I accept these terms').click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    await openTakeOnRegister(app);
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Computer Equipment');
    sheet.addRow(['Fixed asset register as at 28 February 2025']);
    sheet.addRow([]);
    sheet.addRow(['Code', 'Description', 'Purchase date', 'Cost', 'Accumulated depreciation', 'Carrying amount', 'Useful life (years)']);
    const kit = ['Dell Latitude 5440 laptop for the financial manager', 'HP LaserJet Enterprise M611dn printer', 'Cisco Catalyst 24-port network switch', 'Lenovo ThinkCentre workstation'];
    for (let i = 0; i < 12; i++) {
      const cost = 12000 + i * 3500;
      sheet.addRow([`CE-${i + 1}`, `${kit[i % kit.length]} ${i + 1}`, `202${2 + (i % 2)}-0${1 + (i % 9)}-15`, cost, cost / 4, (cost * 3) / 4, 3]);
    }
    const nav = (name) => page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name, exact: true }).click();
    await nav('Import');
    await button(page, 'Open Smart Import Assistant').click();
    await page.getByText('Smart Import is a year-end take-on assistant.', { exact: false }).waitFor();
    await dropFile(page, '.smart-drop', 'Old register.xlsx', new Uint8Array(await book.xlsx.writeBuffer()));
    const wizard = page.getByRole('dialog').filter({ hasText: 'Smart Import Assistant · Step' });
    for (const step of ['Step 1 of 5', 'Step 2 of 5', 'Step 3 of 5']) {
      await wizard.locator('.eyebrow').filter({ hasText: step }).waitFor();
      await wizard.getByRole('button', { name: 'Continue' }).click();
    }
    await wizard.getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard.getByText(/^Confirmed: /).waitFor();
    await wizard.getByRole('button', { name: 'Continue to mapping review' }).click();
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Scan with detected columns' }).click();
    await page.getByRole('region', { name: 'Scan summary' }).waitFor();
    await shot('smart-import-scanned');
    await shot('smart-import-summary', (p) => p.getByRole('region', { name: 'Import summary' }).scrollIntoViewIfNeeded());
    // The download asks a second click when assets stay off the class sheets.
    const download = page.locator('.download button.primary');
    await download.click();
    if ((await download.textContent()).startsWith('Download now')) await download.click();
    await page.waitForFunction(() => !document.body.innerText.includes('Saving...'));
    await button(page, 'Back to Historical Import').click();
    await page.getByText('Drop your completed workbook here').waitFor();
    await dropFile(page, '.import-drop', 'clean template.xlsx', readFileSync(this.template));
    await page.getByRole('region', { name: 'Staging summary' }).waitFor();
    await page.getByRole('button', { name: /^Commit Valid Assets/ }).click();
    await page.getByRole('region', { name: 'Confirm import' }).getByRole('button', { name: 'Confirm & Commit to Ledger' }).click();
    const result = page.getByRole('status', { name: 'Import result' });
    await shot('import-result', () => result.scrollIntoViewIfNeeded());
    await result.getByRole('button', { name: 'Return to register' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
    await shot('register-after-smart-import', async (p) => {
      const sideways = await p.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth);
      console.log(`  the page scrolls ${sideways} px sideways at ${p.viewportSize().width}`);
      await p.getByRole('cell', { name: 'CE-1', exact: true }).scrollIntoViewIfNeeded();
    });
    // One of the imported assets disposed of, and the register shown again.
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /CE-1\b/ }).first().getByRole('button', { name: 'Dispose' }).click();
    const dispose = page.getByRole('dialog', { name: 'Dispose Asset' });
    await shot('dispose-wizard');
    await page.setViewportSize({ width: 1200, height: 800 });
    await dispose.getByRole('button', { name: 'Next: Disposal Details' }).click();
    const date = dispose.getByLabel('Disposal Date', { exact: true });
    await date.fill(takeOnDates().disposalDay.split('-').reverse().join('/'));
    await date.press('Tab');
    await dispose.getByLabel('Disposal Proceeds (enter 0 if there were none)').fill('5000');
    await dispose.getByRole('button', { name: 'Next: Financial Impact' }).click();
    await dispose.getByRole('button', { name: 'Next: Confirmation' }).click();
    await dispose.getByRole('checkbox').check();
    await dispose.getByRole('button', { name: 'Confirm Disposal' }).click();
    await dispose.waitFor({ state: 'detached' });
    await shot('register-disposed');
    await nav('Dashboard');
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await nav('Assets');
    await page.getByRole('table', { name: 'Assets' }).waitFor();
    await shot('register-after-disposal');
    await button(page, 'Got it').click();
    await shot('register-after-disposal-note-closed');
    await page.getByRole('button', { name: /^\d+ disposed$/ }).click();
    await page.getByRole('main').getByRole('row', { name: /CE-1\b/ }).first().waitFor();
    await shot('disposed-assets');
    // The year's other reports with the disposal in them.
    for (const [name, screen] of [
      ['PPE Note', 'ppe-note'],
      ['Tax Rundown', 'tax-rundown'],
      ['Deferred Tax', 'deferred-tax'],
      ['Leased Assets', 'leased-assets'],
      ['IAS 8 Disclosure', 'ias-8'],
    ]) {
      await page.getByRole('main').getByRole('tab', { name }).click();
      await page.getByRole('main').getByRole('tab', { name, selected: true }).waitFor();
      await page.waitForFunction(() => !document.querySelector('main')?.innerText.includes('Loading…'));
      await shot(screen);
    }
  },
};

// Acme's two leases saved through the program following its prime, each with
// its sealed calculation: the register's totals "As at" the year end, the combined
// disclosure, the prime panel's follower review and one saved lease read in
// each of its views.
PROGRAMS['lease-saved'] = {
  exe: 'ledvik_lease_schedules',
  start() {
    const isolation = isolatedEnvironment();
    writePrimeWorld(leaseData(isolation), []);
    // The lease's Excel export is saved in a folder of a long name, as a user's folders are.
    const folder = join(isolation.root, 'Documents', 'Lease audit packs for the year ended 28 February 2026');
    mkdirSync(folder, { recursive: true });
    return { isolation, dialogAnswers: [join(folder, 'lease-V-1-2026-02-28.xlsx')] };
  },
  async walk(page, shot) {
    const acme = page.getByRole('button', { name: /^01 Acme/ });
    await acme.waitFor();
    const following = { followEntityPrime: true, primeSpreadPercent: 0.5 };
    await saveLeases(page, [leaseInput('V-1', { kind: 'level' }), leaseInput('V-2', { kind: 'fixedAnnualEscalation', annualPercent: 6 })], following);
    await page.reload();
    await acme.click();
    await page.getByRole('cell', { name: 'V-1', exact: true }).waitFor();
    await page.getByText(/^As at /).waitFor();
    await shot('register-as-at');
    await page.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
    await page.getByRole('heading', { name: 'Combined lease disclosure' }).waitFor();
    await shot('disclosures');
    await shot('disclosures-tables', (p) => p.getByRole('heading', { name: 'Capitalised leases' }).evaluate((el) => el.scrollIntoView({ block: 'start' })));
    await page.getByRole('tab', { name: 'Portfolio overview' }).click();
    const panel = await openPrimePanel(page);
    await panel.getByRole('button', { name: 'Add a prime date' }).click();
    const added = panel.getByLabel('Effective date', { exact: true }).last();
    await added.fill('01/11/2026');
    await added.press('Enter');
    await panel.getByRole('textbox', { name: 'Prime %' }).last().fill('11.50');
    await panel.getByRole('button', { name: 'Review followers' }).click();
    await panel.getByText('Review the rate and instalment changes for each lease.').waitFor();
    await shot('prime-followers');
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'hidden' });
    await page.getByRole('row', { name: /V-1/ }).getByRole('button', { name: 'Open', exact: true }).click();
    const results = page.getByRole('region', { name: 'Lease calculations' });
    await results.getByRole('tab', { name: 'Summary', exact: true }).waitFor();
    await shot('summary');
    for (const [tab, screen] of [
      ['Amortisation', 'amortisation'],
      ['Journals', 'journals'],
      ['Disclosure note', 'disclosure-note'],
      ['VAT guidance', 'vat-guidance'],
    ]) {
      await results.getByRole('tab', { name: tab, exact: true }).click();
      await results.getByRole('tab', { name: tab, exact: true, selected: true }).waitFor();
      await shot(screen);
    }
    await results.getByRole('button', { name: 'Export Excel' }).click();
    await results.getByText(/^Excel saved to /).waitFor({ timeout: 60000 });
    await shot('excel-saved');
  },
};

// Named with a program, these walks are taken after its own.
const ALSO = {
  lease: ['lease-saved'],
  fuel: ['fuel-purchase', 'fuel-import'],
  tax: ['tax-differences'],
  'set-up': ['set-up-results', 'set-up-dated-column', 'fuel-set-up'],
  'records-review': ['records-review-journals'],
  'ledger-tidy': ['ledger-tidy-review'],
  'asset-ledger': ['asset-ledger-take-on', 'asset-ledger-smart-import'],
};

// Programs walked from their first screen through the plain steps a new
// user takes: each step ticks a box or presses a button, then shoots.
const FIRST_SCREENS = {
  'asset-ledger': { exe: 'ledvik_asset_ledger', steps: [[{ button: 'I accept these terms' }, 'after-terms']] },
  workpapers: { exe: 'ledvik_workpapers', steps: [[{ button: "Let's begin" }, 'paper']] },
  planner: { exe: 'ledvik_sample_planner', steps: [[{ button: 'Create a new engagement' }, 'new-engagement']] },
  'ledger-tidy': { exe: 'ledvik_ledger_tidy', steps: [] },
};
for (const [name, { exe, steps }] of Object.entries(FIRST_SCREENS)) {
  PROGRAMS[name] ??= {
    exe,
    async walk(page, shot) {
      await page.locator('h1, h2, [role="heading"]').first().waitFor();
      await shot('home');
      for (const [step, screen] of steps) {
        if (step.escape) await page.keyboard.press('Escape');
        if (step.check) await page.getByLabel(step.check).check();
        if (step.button) await button(page, step.button).click();
        await page.locator('h1, h2, [role="heading"]').first().waitFor();
        await page.waitForLoadState('networkidle').catch(() => {});
        await shot(screen);
      }
    },
  };
}

const chosen = process.argv.slice(3);
const names = chosen.length ? chosen.flatMap((name) => [name, ...(ALSO[name] ?? [])]) : Object.keys(PROGRAMS);
let failures = 0;
for (const name of names) {
  const program = PROGRAMS[name];
  if (!program) {
    console.error(`No such program: ${name} (known: ${Object.keys(PROGRAMS).join(', ')})`);
    failures += 1;
    continue;
  }
  console.log(`${name}:`);
  if (!existsSync(join(binDir, program.exe))) {
    console.error(`  not built: ${join(binDir, program.exe)}`);
    failures += 1;
    continue;
  }
  let app;
  let reached = 'start';
  try {
    app = await startProgram({ program: program.exe, ...(program.start ? await program.start() : {}) });
    const shot = async (screen, prepare) => {
      reached = screen;
      await shoot(app.page, name, screen, prepare, program.allow, program.allowText);
    };
    // A walk that stalls (a screen that never comes) is given up after two minutes.
    let timer;
    await Promise.race([
      program.walk.call(program, app.page, shot, app),
      new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('the walk stalled for two minutes')), 120_000);
      }),
    ]).finally(() => clearTimeout(timer));
  } catch (error) {
    failures += 1;
    console.error(`  not reached after "${reached}": ${error.message.split('\n')[0]}`);
  } finally {
    await app?.stop();
    app?.isolation?.cleanup();
  }
}
if (findingCount > 0) console.error(`${findingCount} findings on the screens walked, listed in ${findingsFile}`);
process.exit(failures || findingCount ? 1 : 0);
