// The fuel register's guide scenes: the fictional capture company "Guide
// Sample Farm (Pty) Ltd" (built by the program's own document code, with
// the record ids the slides open and the week 30 figures: 2,275 L issued,
// a 12 L shortage), seeded into a fresh data folder, and how to reach each
// screen the guide pictures: through the guide itself, which opens the
// first slide of that picture on its live page, or by the screen's own
// buttons where the picture shows more than a page.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { isolatedEnvironment, startProgram } from '../../tests/browser/harness.mjs';
import { loadImportPage } from '../../tests/browser/fuel-register-import-window.mjs';

export const contentModule = 'apps/fuel-register/ui/src/pages/guide/content.ts';
export const outputFolder = 'apps/fuel-register/ui/public/guide/diesel';
export const alphabeticalMembers = true;
export const generatedAtWithMilliseconds = true;

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const stamp = '2026-07-28T08:00:00.000Z';
const companyId = 'guide-sample-farm';

/** The program's own TypeScript modules, loaded as the page's build would compile them. */
async function programModules() {
  const server = await createServer({ root: repoRoot, configFile: false, logLevel: 'error', appType: 'custom', server: { middlewareMode: true, hmr: false }, optimizeDeps: { noDiscovery: true, include: [] } });
  try {
    const company = await server.ssrLoadModule('/tools/guide-capture/fuel-register-company.ts');
    const content = await server.ssrLoadModule(`/${contentModule}`);
    return { document: company.guideCaptureCompany(stamp), name: company.companyName, slides: content.guideSlides };
  } finally {
    await server.close();
  }
}

const loaded = await programModules();

function seed(iso) {
  const folder = join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
  seededFolder = folder;
  mkdirSync(join(folder, 'entities', companyId), { recursive: true });
  const entity = { id: companyId, name: loaded.name, createdAt: stamp, updatedAt: stamp, kind: 'client' };
  writeFileSync(join(folder, 'workspace.json'), JSON.stringify({ schemaVersion: 2, revision: 1, activeEntityId: companyId, entities: [entity], demoSession: null }));
  writeFileSync(join(folder, 'entities', companyId, 'document.json'), JSON.stringify(loaded.document));
}

let seededFolder = null;

/** The capture company's document as seeded, written again: a picture that edits it leaves the next one as it was. */
function reseed() {
  writeFileSync(join(seededFolder, 'entities', companyId, 'document.json'), JSON.stringify(loaded.document));
}

/** Starts the program on a fresh data folder holding the capture company. */
export async function start() {
  const isolation = isolatedEnvironment();
  seed(isolation);
  const app = await startProgram({ program: 'ledvik_fuel_register', isolation, env: isolation.env, dialogAnswers: [] });
  await menu(app.page).waitFor();
  return {
    page: app.page,
    app,
    async stop() {
      await app.stop();
      isolation.cleanup();
    },
  };
}

const menu = (page) => page.getByRole('navigation', { name: 'Fuel register pages' });
const guide = (page) => page.getByRole('dialog', { name: 'Guide Centre' });

/** A fresh page load on the capture company, out of the sample demo, with no guide place remembered. */
async function fresh(session) {
  const { page } = session;
  await page.evaluate(() => localStorage.clear());
  reseed();
  await page.reload();
  await menu(page).waitFor();
  const back = page.getByRole('button', { name: 'Return to client data' }).first();
  if (await back.isVisible()) {
    await back.click();
    await page.getByRole('button', { name: 'Return to client data' }).first().waitFor({ state: 'detached' });
  }
  await choosePeriod(page, 'July 2026');
}

async function openGuide(page) {
  await page.getByRole('button', { name: 'Guide', exact: true }).click();
  await guide(page).getByRole('heading', { name: 'Guide Centre', level: 1 }).waitFor();
}

/** Opens a slide's page in the live program through the guide, as a user would, and keeps the paused bar out of the picture. */
async function throughGuide(session, slide) {
  const { page } = session;
  await fresh(session);
  await openGuide(page);
  await guide(page).getByRole('searchbox').fill(slide.title);
  await guide(page).getByRole('button', { name: new RegExp(`^${slide.title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`) }).first().click();
  await guide(page).getByRole('heading', { name: slide.title, level: 2 }).waitFor();
  await guide(page).getByRole('button', { name: 'Open this page in the app' }).first().click();
  await guide(page).waitFor({ state: 'detached' });
  await page.addStyleTag({ content: '.guide-paused{display:none !important}' });
  await page.waitForTimeout(300);
  if (after[slide.screenshotId]) await after[slide.screenshotId](page);
  await markTargets(page, slide.screenshotId);
}

/** Chooses a claim period in the header's selector, by the start of its label. */
async function choosePeriod(page, label) {
  const selector = page.locator('[data-guide-target="period-selector"]').first();
  if ((await selector.innerText()).startsWith(label)) return;
  await selector.click();
  await page.getByRole('option', { name: new RegExp(`^${label}`) }).click();
  await page.waitForTimeout(300);
}

/** What a picture shows beyond its slide's page as it opens. */
const after = {
  // The period before any evidence: August, which holds nothing yet.
  'dashboard-empty': (page) => choosePeriod(page, 'August 2026'),
  'tank-recon-balanced': (page) => page.getByRole('button', { name: 'Tank recon' }).first().click(),
  'tank-recon-shortage': (page) => page.getByRole('button', { name: 'Tank recon' }).first().click(),
  'weekly-lifecycle': (page) => page.getByRole('button', { name: 'Capture this sheet' }).first().scrollIntoViewIfNeeded(),
};


// Where each callout target sits on the live screens, for the screens that do
// not carry the target's mark themselves: found by role and name as a user
// would find it, then marked for the measurement. A section target is the
// nearest section, article, fieldset or form around its heading.
const marks = {
  'period-selector': { select: 'Select claim period' },
  'company-identity': { heading: /· profile$/ },
  'company-save': { button: 'Save company' },
  'company-vat-number': { label: 'VAT number' },
  'period-create': { heading: 'Add a period with other dates' },
  'period-list': { table: 0 },
  'tank-register': { table: 0 },
  'tank-opening-balance': { label: 'Current dip (L)' },
  'tank-current-position': { table: 0 },
  'tank-recon-open': { button: 'Tank recon' },
  'asset-register': { heading: /^TR01 · |^BK01 · |^GE01 · |^Add asset$/ },
  'asset-treatment': { text: /qualifying farming use|Mixed|non-qualifying|treatment/i },
  'asset-reporting-scope': { button: 'Selected period' },
  'asset-history': { heading: 'Volume summary' },
  'activity-register': { table: 0 },
  'activity-reporting-scope': { button: 'Selected period' },
  'operator-register': { heading: /^Operators/ },
  'activity-treatment-overview': { label: /^Default eligibility treatment/ },
  'purchase-form': { heading: 'Record a diesel purchase' },
  'purchase-form-destination': { label: /^Destination/ },
  'purchase-submit': { button: 'Save purchase' },
  'purchase-history': { table: 0 },
  'weekly-generate': { button: 'Generate week sheet' },
  'weekly-register': { table: 0 },
  'weekly-lifecycle': { table: 0 },
  'weekly-print': { button: 'Print / PDF' },
  'weekly-capture-link': { button: 'Capture this sheet' },
  'capture-import': { button: 'Import the returned weekly sheet' },
  'capture-manual': { heading: 'Manual capture rows' },
  'capture-grid-head': { css: 'main thead' },
  'capture-dip': { label: /^Physical closing dip/ },
  'capture-dip-preview': { heading: 'Week check-in' },
  'capture-void': { label: 'Void original' },
  'capture-dip-accept': { button: 'Accept closing dip' },
  'capture-identity': { css: '.import-pending p:has-text(".pdf · ")' },
  'capture-import-status': { css: '.import-status, .import-pending > p:first-child' },
  'capture-prefill': { css: 'table.import-rows' },
  'capture-confidence': { css: '.import-field' },
  'capture-review-progress': { css: '.import-field-review' },
  'capture-validate': { css: 'main.fuel-page .capture-post-bar' },
  'capture-validation-first-error': { css: 'main.fuel-page .capture-issue-error' },
  'eligibility-auto-section': { heading: 'Period review position' },
  'eligibility-auto-summary': { button: 'Show all figures' },
  'eligibility-attention': { heading: 'Needs accountant attention' },
  'eligibility-review-card': { heading: 'Mixed-use batch' },
  'eligibility-percentage': { label: 'Eligible percentage' },
  'eligibility-save': { button: 'Save review' },
  'eligibility-history': { button: /^Show review history/ },
  'eligibility-signoff': { heading: 'Period eligibility sign-off' },
  'eligible-summary': { heading: 'Eligible litres report' },
  'eligible-period-control': { heading: 'Period review control' },
  'eligible-drilldown-intro': { heading: 'Issue drill-down' },
  'exceptions-open': { heading: 'Open exceptions' },
  'exceptions-period-control': { heading: 'What is still open before you lock' },
  'exceptions-lock': { button: 'Lock period' },
  'vat201-blocker': { heading: /^Readiness warnings/ },
  'vat201-remedy': { button: 'Go to eligibility review' },
  'vat201-review': { heading: 'Controlled VAT201 review' },
  'vat201-current': { heading: 'Current claim support' },
  'vat201-history': { heading: /^VAT201 review history/ },
  'audit-issues': { table: 0 },
  'exports-blockers': { css: 'main.fuel-page .blocker-card' },
  'exports-final-button': { button: 'Export accountant evidence workbook' },
  'exports-draft-button': { button: 'Export draft workbook' },
  'exports-workbook-contents': { css: 'main.fuel-page ol.fuel-workbook-sheets' },
  'exports-evidence-index': { text: /^Evidence Index$/ },
  'dashboard-next-action': { css: 'main section.dashboard-action' },
  'dashboard-claim-position': { heading: 'Claim position' },
  'dashboard-workflow': { heading: 'Workflow' },
};

/** The targets the slides of each picture name. */
const targetsOf = new Map();
for (const slide of loaded.slides) {
  const ids = targetsOf.get(slide.screenshotId) ?? new Set();
  for (const callout of slide.callouts) ids.add(callout.targetId);
  targetsOf.set(slide.screenshotId, ids);
}

/** Marks the targets that a picture's slides name and that its screen does not mark itself. */
async function markTargets(page, screenshotId) {
  const wanted = targetsOf.get(screenshotId) ?? new Set();
  for (const [id, how] of Object.entries(marks)) {
    if (!wanted.has(id)) continue;
    if ((await page.locator(`[data-guide-target="${id}"]`).count()) > 0) continue;
    const main = page.locator('main.fuel-page');
    const found = how.select
      ? page.getByLabel(how.select, { exact: true })
      : how.heading
        ? main.getByRole('heading', { name: how.heading })
        : how.button
          ? main.getByRole('button', { name: how.button, exact: typeof how.button === 'string' })
          : how.label
            ? main.locator('label').filter({ hasText: how.label })
            : how.text
              ? main.getByText(how.text)
              : how.css
                ? page.locator(how.css)
                : main.locator('table').nth(how.table);
    if ((await found.count()) === 0) continue;
    await found.first().evaluate((element, [target, section]) => {
      const place = section ? element.closest('section, article, fieldset, form') ?? element.parentElement ?? element : element;
      if (!place.hasAttribute('data-guide-target')) place.setAttribute('data-guide-target', target);
    }, [id, Boolean(how.heading)]);
  }
}

const firstSlideOf = new Map();
for (const slide of loaded.slides) if (!firstSlideOf.has(slide.screenshotId)) firstSlideOf.set(slide.screenshotId, slide);

/**
 * A July claim whose review is through (the period-close journey's company,
 * under the sample farm's name): its VAT201 review saved through the exact
 * confirmation and, with `lock`, the period locked, as a user does it.
 */
async function completedPeriod(s, { lock }) {
  const { page } = s;
  await fresh(s);
  const claim = JSON.parse(readFileSync(join(repoRoot, 'tests', 'browser', 'fixtures', 'fuel-register-close-document.json'), 'utf8'));
  claim.business = { ...claim.business, name: loaded.name, contactName: 'Sample Contact' };
  writeFileSync(join(seededFolder, 'entities', companyId, 'document.json'), JSON.stringify(claim));
  await page.reload();
  await menu(page).waitFor();
  await choosePeriod(page, 'July 2026');
  await menu(page).getByRole('button', { name: 'VAT201 summary', exact: true }).click();
  await page.getByText('All current controls passed. Confirm the exact snapshot below.').waitFor();
  await page.getByRole('button', { name: 'Review exact snapshot' }).click();
  const confirmation = page.getByLabel('Exact confirmation');
  await confirmation.getByLabel('VAT201 review note').fill('Invoice, dips and sign-off checked');
  await confirmation.getByRole('button', { name: 'Confirm VAT201 review for 2026-07' }).click();
  await page.getByText('VAT201 review saved for the selected period. The exact snapshot and prior history were preserved.').waitFor();
  if (lock) {
    await menu(page).getByRole('button', { name: 'Exceptions / close', exact: true }).click();
    await page.getByRole('button', { name: 'Close all clean weeks' }).click();
    await page.getByText(/^Closed \d+ clean week/).waitFor();
    await page.getByRole('button', { name: 'Lock period' }).click();
    await page.getByText('The selected period is locked.').waitFor();
  }
}

/**
 * A filled week 31 sheet of the capture company returned as the program's
 * own printed PDF and chosen in the import wizard of its capture page: the
 * wizard reads each page's identity before any handwriting; with `prepare`,
 * the review draft is prepared and its line-by-line review opened on the
 * first suggestion.
 */
async function returnedSheetImport(s, { prepare }) {
  const { page, app } = s;
  await fresh(s);
  await menu(page).getByRole('button', { name: 'Weekly sheets', exact: true }).click();
  await page.getByLabel('ISO week').fill('2026-W31');
  await page.getByRole('button', { name: 'Generate week sheet' }).click();
  const week = page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W31' });
  await week.waitFor();
  const stored = () => JSON.parse(readFileSync(join(seededFolder, 'entities', companyId, 'document.json'), 'utf8'));
  let sheet;
  for (let i = 0; i < 100 && !sheet; i++) {
    sheet = stored().sheets?.find((x) => x.identity?.isoWeek === '2026-W31');
    if (!sheet) await page.waitForTimeout(100);
  }
  if (!sheet) throw new Error('the week 31 sheet was not saved');
  await loadImportPage(page);
  const doc = loaded.document;
  const tank = doc.tanks[0];
  const meta = {
    businessName: doc.business.name,
    vatNumber: doc.business.vatNumber,
    tankName: tank.name,
    tankLocation: tank.location,
    capacityLitres: tank.capacityLitres,
    assets: doc.assets.map((a) => ({ code: a.code, name: a.name })),
    activities: doc.activities.map((a) => ({ code: a.code, name: a.name })),
  };
  const html = await page.evaluate(
    ([x, m]) => window.__fuelImport.filledSheet(x, m, { date: '27/07', time: '07:30', assetCode: 'TR01', litres: '180', activityCode: 'ORCH' }, '180'),
    [sheet, meta],
  );
  const printed = await app.invoke('render_sheet_pdf', { html, suggestedName: sheet.identity.sheetId });
  if (!printed.ok) throw new Error(`the filled sheet was not printed: ${JSON.stringify(printed.error)}`);
  await week.getByRole('button', { name: 'Fill in manually' }).click();
  await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
  await page.getByRole('button', { name: 'Import the returned weekly sheet' }).click();
  const wizard = page.getByRole('dialog', { name: 'Weekly sheet import' });
  await wizard.waitFor();
  // The answers are counted from the program's first dialog.
  app.answerDialogs([...app.dialogRequests().map(() => null), [printed.value]]);
  await wizard.getByRole('button', { name: 'Choose returned PDFs' }).click();
  await wizard.getByText(/^Read as sheet \S+ — 3 of 3 pages\./).waitFor({ timeout: 120_000 });
  if (prepare) {
    await wizard.getByRole('button', { name: 'Continue — prepare the review draft' }).click();
    await wizard.getByRole('heading', { name: 'Check the rows' }).waitFor({ timeout: 120_000 });
    await wizard.getByRole('button', { name: 'Review line by line' }).click();
    await wizard.locator('.import-field').waitFor();
    // The grid from its head down to the first suggestion's confidence, in one view.
    s.arrange = (p) =>
      p.locator('table.import-rows').evaluate((table) => {
        const dialog = table.closest('[role="dialog"]');
        dialog.scrollTop += table.getBoundingClientRect().top - dialog.getBoundingClientRect().top - 8;
        dialog.scrollLeft = 0;
      });
  }
  await markTargets(page, prepare ? 'capture-prefill' : 'capture-identity');
}

const special = {
  // The import wizard once the returned pages are read: every page's identity, before any handwriting.
  'capture-identity': (s) => returnedSheetImport(s, { prepare: false }),
  // The review draft: the grid filled from the handwriting, the first suggestion's confidence and the review still to do.
  'capture-prefill': (s) => returnedSheetImport(s, { prepare: true }),
  // The exports page once the period's review is through: the final workbook ready.
  'exports-ready': async (s) => {
    const { page } = s;
    await completedPeriod(s, { lock: false });
    await menu(page).getByRole('button', { name: 'Exports', exact: true }).click();
    await page.getByRole('button', { name: 'Export accountant evidence workbook' }).waitFor();
    await markTargets(page, 'exports-ready');
    await page.getByText('Final accountant workbook is ready').evaluate((element) => element.scrollIntoView({ block: 'center' }));
    s.scroll = false;
  },
  // The dashboard after the period is reviewed and locked.
  'dashboard-complete': async (s) => {
    const { page } = s;
    await completedPeriod(s, { lock: true });
    await menu(page).getByRole('button', { name: 'Dashboard', exact: true }).click();
    await page.locator('main section.dashboard-action').first().waitFor();
    await markTargets(page, 'dashboard-complete');
    s.scroll = false;
  },
  // A week typed in by hand with a machine code the register does not hold,
  // validated: the first error under its row and in the summary.
  'capture-validation': async (s) => {
    const { page } = s;
    await fresh(s);
    await menu(page).getByRole('button', { name: 'Weekly sheets', exact: true }).click();
    await page.getByLabel('ISO week').fill('2026-W31');
    await page.getByRole('button', { name: 'Generate week sheet' }).click();
    await page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W31' }).getByRole('button', { name: 'Fill in manually' }).click();
    await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
    await page.getByLabel('Row 1 date').fill('27/07/2026');
    await page.getByLabel('Row 1 asset').fill('TR09');
    await page.getByLabel('Row 1 litres').fill('180');
    await page.getByLabel('Row 1 activity').selectOption('ORCH');
    await page.locator('.capture-post-bar').getByRole('button', { name: 'Validate sheet' }).click();
    await page.locator('.capture-issue-error').first().waitFor();
    await markTargets(page, 'capture-validation');
  },
  'sample-demo': async (s) => {
    const { page } = s;
    await fresh(s);
    await menu(page).getByRole('button', { name: 'Purchases', exact: true }).click();
    await page.getByRole('button', { name: 'Open sample farm demo' }).click();
    await page.locator('[data-guide-target="sample-demo-indicator"]').first().waitFor();
    await menu(page).getByRole('button', { name: 'Dashboard', exact: true }).click();
    await markTargets(page, 'sample-demo');
    s.scroll = false;
  },
  'guide-troubleshooting': async (s) => {
    const { page } = s;
    await fresh(s);
    await openGuide(page);
    await guide(page).getByRole('button', { name: /Troubleshooting & Controls/ }).click();
    await guide(page).getByRole('heading', { name: 'Troubleshooting & Controls', level: 1 }).waitFor();
    s.scroll = false;
  },
};

export const screens = Object.fromEntries(
  [...firstSlideOf.entries()].map(([screenshotId, slide]) => [screenshotId, special[screenshotId] ?? ((s) => throughGuide(s, slide))]),
);
