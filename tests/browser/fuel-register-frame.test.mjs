// The fuel register's frame through the real program in Chromium over its
// workspace store: the side menu and its stored preference, the header's
// company and claim-period context, navigation with checked selections,
// the guide session, the claim-period help, the shared controls, the
// set-up gate, the sample demo's way back, the crash screen and the footer.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { routeCommands } from './command-routes.mjs';
import { buildUi, isolatedEnvironment, launchChromium, serveFolder, startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const entity = (id, name, kind = 'client') => ({ id, name, createdAt: '2026-07-01T08:00:00.000Z', updatedAt: '2026-07-01T08:00:00.000Z', kind });

const setUp = (name, extra = {}) => ({
  schemaVersion: 5,
  onboardingComplete: true,
  business: { id: 'biz-1', name, vatNumber: '4123456789', sector: 'Farming' },
  tanks: [{ id: 'tank-1', code: 'T1', name: 'Main tank', active: true }],
  ...extra,
});

const periods = [
  { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'InReview', reviewerNotes: '' },
  { id: 'p-aug', periodType: 'BiMonthly', startDate: '2026-08-01', endDate: '2026-09-30', label: '2026-08 to 2026-09', status: 'Draft', reviewerNotes: '' },
];

// The records of a page that still has its stand-in chooser.
const exceptions = [
  { id: 'sheet-w30', name: 'Week 30 main tank', status: 'Draft' },
  { id: 'sheet-w31', name: 'Week 31 main tank', status: 'Draft' },
  { id: 'sheet-west', name: 'West tank week 30', status: 'Posted' },
  { id: 'sheet-north', name: 'North tank week 30', status: 'Posted' },
];

function dataFolder(iso) {
  return join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
}

function writeWorkspace(iso, workspace, documents, backups = {}) {
  const folder = dataFolder(iso);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'workspace.json'), JSON.stringify({ schemaVersion: 2, revision: 1, demoSession: null, ...workspace }));
  for (const [id, doc] of Object.entries(documents)) writeDocument(iso, id, doc);
  for (const [id, doc] of Object.entries(backups)) {
    mkdirSync(join(folder, 'entities', id), { recursive: true });
    writeFileSync(join(folder, 'entities', id, 'document.json.bak'), JSON.stringify(doc));
  }
}

function writeDocument(iso, id, doc) {
  const folder = join(dataFolder(iso), 'entities', id);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'document.json'), JSON.stringify(doc));
}

const title = (page) => page.locator('.fuel-page-title');
const menu = (page) => page.getByRole('navigation', { name: 'Fuel register pages' });
const menuButton = (page, label) => menu(page).getByRole('button', { name: label, exact: true });

// Sets a company up through the four steps of the first-run set-up.
async function throughFirstRun(page, { name, vatNumber }) {
  await page.getByLabel('What should we call you?').fill('Anna Smit');
  await page.getByLabel('Company or farm name').fill(name);
  await page.getByLabel('VAT number').fill(vatNumber);
  await page.getByLabel('Yes, registered').check();
  await page.getByRole('button', { name: 'Next', exact: true }).click();
  await page.getByRole('heading', { name: 'Nice to meet you, Anna. Where is the diesel stored?' }).waitFor();
  await page.getByLabel('Tank name').fill('Main tank');
  await page.getByLabel('Capacity (L)').fill('5000');
  await page.getByLabel('Current dip (L)').fill('1000');
  await page.getByRole('button', { name: 'Save this tank' }).click();
  await page.getByText('Dip 1,000 L').waitFor();
  await page.getByRole('button', { name: 'Next', exact: true }).click();
  await page.getByRole('button', { name: 'Skip for now' }).click();
  await page.getByRole('heading', { name: 'You are set, Anna.' }).waitFor();
  await page.getByRole('button', { name: 'Open my logbook' }).click();
}
const selection = (page) => page.locator('[data-selection]');

async function open(page, label) {
  await menuButton(page, label).click();
  await title(page).filter({ hasText: /./ }).waitFor();
}

async function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    return e ? `${e.tagName.toLowerCase()}:${e.getAttribute('data-guide-button') ?? ''}` : '';
  });
}

describe('the fuel register frame', () => {
  let app;
  let iso;
  let page;

  before(async () => {
    iso = isolatedEnvironment();
    writeWorkspace(
      iso,
      { activeEntityId: 'ent-karoo', entities: [entity('ent-karoo', 'Karoo Farms'), entity('ent-new', ''), entity('ent-broken', 'Swartland Citrus')] },
      { 'ent-broken': setUp('Swartland Citrus', { periods: [periods[0]], selectedPeriodId: 'p-jul' }) },
      // Only the backup: the load restores it and says so once.
      {
        'ent-karoo': setUp('Karoo Farms', {
          periods,
          selectedPeriodId: 'p-jul',
          exceptions,
          assets: [{ id: 'asset-tractor', name: 'Tractor' }],
        }),
      },
    );
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('shows the recovery notice over the working screens until dismissed', async () => {
    const notice = page.getByRole('status').filter({ hasText: 'Ledvik restored the last valid backup.' });
    await notice.waitFor();
    await notice.getByRole('button', { name: 'Dismiss' }).click();
    await notice.waitFor({ state: 'detached' });
  });

  it('lists the side menu in its groups and order, and says where it runs', async () => {
    const groups = await menu(page).locator('.fuel-menu-group').evaluateAll((nodes) =>
      nodes.map((n) => [n.querySelector('h2').textContent, [...n.querySelectorAll('.fuel-menu-label')].map((l) => l.textContent)]),
    );
    assert.deepEqual(groups, [
      ['Start here', ['How it works', 'Dashboard']],
      ['Set up', ['Company', 'Tanks', 'Assets', 'Activities', 'Claim periods', 'Purchases']],
      ['Weekly work', ['Weekly sheets', 'Sheet capture', 'Exceptions / close']],
      ['Review & claim', ['Eligibility review', 'Eligible litres', 'VAT201 summary', 'Exports']],
      ['Advanced', ['Audit log']],
    ]);
    // The company is not marked registered for diesel refunds and has no purchase in July:
    // two open findings, counted beside the audit log only.
    const counts = menu(page).locator('.fuel-menu-count');
    assert.equal(await counts.count(), 1);
    assert.equal(await counts.textContent(), '2');
    assert.equal(await counts.evaluate((c) => c.closest('button').querySelector('.fuel-menu-label').textContent), 'Audit log');
    assert.deepEqual(await menu(page).locator('.fuel-menu-foot').innerText().then((t) => t.split('\n').filter(Boolean)), [
      'Local-only',
      'All diesel records stay on this computer unless you export them.',
      'v1.1.1',
    ]);
    assert.equal(
      (await page.locator('.fuel-footer').innerText()).split('\n')[0],
      'SARS-ready support pack tool, subject to accountant/tax practitioner review. · Desktop (local files)',
    );
    await open(page, 'Tanks');
    assert.equal(await title(page).textContent(), 'Diesel tanks');
    assert.equal(await menuButton(page, 'Tanks').getAttribute('aria-current'), 'page');
  });

  it('hides and shows the side menu with the toggle and stores the choice', async () => {
    const toggle = page.getByRole('button', { name: 'Menu' });
    assert.equal(await toggle.getAttribute('title'), 'Menu, hide side menu');
    await toggle.click();
    await menu(page).waitFor({ state: 'detached' });
    assert.equal(await toggle.getAttribute('title'), 'Menu, show side menu');
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik.diesel.sidebar.collapsed.v1')), '1');
    await toggle.click();
    await menu(page).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik.diesel.sidebar.collapsed.v1')), '0');
  });

  it('reads a stored "true" and "1" as hidden and "yes" as shown', async () => {
    for (const [stored, hidden] of [
      ['true', true],
      ['1', true],
      ['yes', false],
    ]) {
      await page.evaluate((v) => localStorage.setItem('ledvik.diesel.sidebar.collapsed.v1', v), stored);
      await page.reload();
      await title(page).filter({ hasText: 'Dashboard' }).waitFor();
      assert.equal(await menu(page).count(), hidden ? 0 : 1, `stored ${stored}`);
      assert.equal(await page.getByRole('button', { name: 'Menu' }).getAttribute('title'), hidden ? 'Menu, show side menu' : 'Menu, hide side menu');
    }
  });

  it('shows the next busy animation at each start: 13 wraps to the first, a negative or non-number gives the first', async () => {
    for (const [stored, variant, kept] of [
      ['13', 'spinner', '0'],
      ['2', 'dot-matrix', '3'],
      ['-4', 'spinner', '0'],
      ['many', 'spinner', '0'],
    ]) {
      await page.evaluate((v) => localStorage.setItem('ledvik-fuel-register-loader-variant', v), stored);
      await page.reload();
      const loader = page.getByRole('status', { name: 'Fuel register ready' });
      await loader.waitFor();
      assert.equal(await loader.getAttribute('data-variant'), variant, `stored ${stored}`);
      assert.equal(await page.evaluate(() => localStorage.getItem('ledvik-fuel-register-loader-variant')), kept);
    }
  });

  it('shows the company switcher in workspace order and the selected period, and changes the period', async () => {
    const switcher = page.getByRole('button', { name: 'Switch company' });
    assert.equal(await switcher.innerText(), 'Karoo Farms\n▾');
    await switcher.click();
    assert.deepEqual(await page.getByRole('option').allTextContents(), ['Karoo Farms', 'Untitled company', 'Swartland Citrus']);
    await page.keyboard.press('Escape');
    await page.getByRole('listbox').waitFor({ state: 'detached' });
    const line = page.locator('.fuel-header-period');
    assert.equal(await line.textContent(), 'Claim period: July 2026 · Monthly · In review');
    const periodList = page.getByRole('button', { name: 'Select claim period' });
    await periodList.click();
    assert.deepEqual(await page.getByRole('option').allTextContents(), ['July 2026 (In review)', 'August to September 2026 (Draft)']);
    await page.getByRole('option', { name: 'August to September 2026 (Draft)' }).click();
    await line.filter({ hasText: 'Claim period: August to September 2026 · BiMonthly · Draft' }).waitFor();
    // The choice is the document's: it is saved with the company.
    const file = join(dataFolder(iso), 'entities', 'ent-karoo', 'document.json');
    for (let i = 0; i < 50; i++) {
      if (JSON.parse(readFileSync(file, 'utf8')).selectedPeriodId === 'p-aug') break;
      await sleep(100);
    }
    assert.equal(JSON.parse(readFileSync(file, 'utf8')).selectedPeriodId, 'p-aug');
    await page.getByRole('button', { name: 'Manage periods' }).click();
    await title(page).filter({ hasText: 'Claim periods' }).waitFor();
  });

  it('drives a selection list with the keyboard, type-ahead and an outside press', async () => {
    await open(page, 'Exceptions / close');
    const list = page.getByRole('button', { name: 'Exception', exact: true });
    assert.equal(await list.innerText(), '— Select —\n▾');
    await list.focus();
    const highlighted = () => page.locator('[role="option"][data-highlighted]').textContent();
    await page.keyboard.press('ArrowDown');
    assert.equal(await highlighted(), 'Week 30 main tank');
    await page.keyboard.press('ArrowDown');
    assert.equal(await highlighted(), 'Week 31 main tank');
    await page.keyboard.press('End');
    assert.equal(await highlighted(), 'North tank week 30');
    await page.keyboard.press('ArrowUp');
    assert.equal(await highlighted(), 'West tank week 30');
    await page.keyboard.press('Home');
    assert.equal(await highlighted(), 'Week 30 main tank');
    // Group headings where the status changes, with a divider above the second group.
    assert.deepEqual(await page.locator('.select-list-group').allTextContents(), ['Draft', 'Posted']);
    assert.equal(await page.locator('.select-list-options hr').count(), 1);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.getByRole('listbox').waitFor({ state: 'detached' });
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-w31');
    assert.equal(await selection(page).textContent(), 'Selected: Week 31 main tank', 'the record by its name, not its key');
    await page.keyboard.press(' ');
    await page.getByRole('listbox').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('listbox').waitFor({ state: 'detached' });
    await page.keyboard.press('Enter');
    await page.getByRole('listbox').waitFor();
    await page.keyboard.press('Tab');
    await page.getByRole('listbox').waitFor({ state: 'detached' });
    await list.click();
    await page.getByRole('listbox').waitFor();
    await page.locator('.fuel-footer').click();
    await page.getByRole('listbox').waitFor({ state: 'detached' });
    // Closed: two letters typed quickly choose the first label starting with both.
    await list.focus();
    await page.keyboard.type('we');
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-w30');
    await page.keyboard.type('s');
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-west');
    // After a pause over 600 ms a letter starts a new search.
    await sleep(700);
    await page.keyboard.type('n');
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-north');
    await page.keyboard.type('w');
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-north', '"nw" starts no label');
    await sleep(700);
    await page.keyboard.type('w');
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-w30');
    // Leave the page on Week 31 for the guide.
    await list.click();
    await page.getByRole('option', { name: 'Week 31 main tank' }).click();
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-w31');
  });

  it('parks the guide on a working page, resumes it at the same place and returns to the exceptions page and its selection', async () => {
    await menuButton(page, 'How it works').click();
    const guide = page.getByRole('dialog', { name: 'Guide Centre' });
    await guide.waitFor();
    assert.equal(await page.locator('.fuel-working').getAttribute('aria-hidden'), 'true');
    // The exceptions page's own slide is offered on the landing.
    await guide.getByText('Open “Keep shortage separate from issue eligibility” for the page you came from.').waitFor();
    await guide.getByRole('button', { name: /Complete Walkthrough/ }).click();
    await guide.getByRole('heading', { name: 'Start safely in the Guide Centre' }).waitFor();
    await guide.getByRole('navigation', { name: 'Chapters' }).getByRole('button', { name: '04 Assets and activities' }).click();
    await guide.getByRole('heading', { name: 'Example: set up a dedicated-use asset' }).waitFor();
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('ledvik.diesel.guide.state.v2'))), {
      view: 'complete',
      lastSlideId: 'asset-dedicated',
    });
    await guide.getByRole('button', { name: 'Open this page in the app' }).click();
    await guide.waitFor({ state: 'detached' });
    await title(page).filter({ hasText: 'Assets' }).waitFor();
    // The slide names an asset this company does not have: nothing is selected, so the register shows and no machine's page.
    await page.getByRole('heading', { name: 'Add asset' }).waitFor();
    assert.equal(await page.locator('.asset-detail').count(), 0);
    const paused = page.getByRole('status').filter({ hasText: 'Guide paused while you inspect this working page.' });
    await paused.waitFor();
    await paused.getByRole('button', { name: 'Back to guide' }).click();
    await guide.getByRole('heading', { name: 'Example: set up a dedicated-use asset' }).waitFor();
    assert.equal(await guide.getByText('Slide 12 of 60').count(), 1);
    await guide.getByRole('button', { name: 'Close guide' }).click();
    await guide.waitFor({ state: 'detached' });
    await title(page).filter({ hasText: 'Exceptions and period close' }).waitFor();
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-w31');
    assert.equal(await focused(page), 'button:side-menu');
    assert.equal(await paused.count(), 0);
  });

  it('opens the guide at its landing page from the header and the welcome page, and falls back to the first guide button for the focus', async () => {
    await page.getByRole('button', { name: 'Guide', exact: true }).click();
    const guide = page.getByRole('dialog', { name: 'Guide Centre' });
    // The landing comes first; the walkthrough starts at its first slide.
    await guide.getByRole('button', { name: /Complete Walkthrough/ }).click();
    await guide.getByRole('heading', { name: 'Start safely in the Guide Centre' }).waitFor();
    await guide.getByRole('button', { name: 'Open this page in the app' }).click();
    await title(page).filter({ hasText: 'How the diesel refund claim works' }).waitFor();
    await page.getByRole('heading', { name: 'How diesel refunds work' }).waitFor();
    assert.equal(
      await page.getByText('Selected claim period: 01/08/2026 to 30/09/2026. Work through the steps below in order.', { exact: false }).count(),
      1,
    );
    // The welcome page's button opens the parked guide at its landing page; that button
    // goes when the guide opens another page.
    await page.getByRole('button', { name: 'Open Guide Centre' }).click();
    await guide.getByRole('heading', { name: 'Guide Centre', level: 1 }).waitFor();
    await guide.getByRole('button', { name: /Complete Walkthrough/ }).click();
    await guide.getByRole('heading', { name: 'Start safely in the Guide Centre' }).waitFor();
    await guide.getByRole('navigation', { name: 'Chapters' }).getByRole('button', { name: '13 Dashboard, reports and troubleshooting' }).click();
    await guide.getByRole('heading', { name: 'Use the live Dashboard next action' }).waitFor();
    await guide.getByRole('button', { name: 'Open this page in the app' }).click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await page.getByRole('button', { name: 'Back to guide' }).click();
    await guide.getByRole('heading', { name: 'Use the live Dashboard next action' }).waitFor();
    await guide.getByRole('button', { name: 'Close guide' }).click();
    // Back where the guide was first opened from.
    await title(page).filter({ hasText: 'Exceptions and period close' }).waitFor();
    assert.equal(await selection(page).getAttribute('data-selection'), 'sheet-w31');
    assert.equal(await focused(page), 'button:header');
  });

  it('shows the claim-period help: six slides, dots, Close and Done, Escape and an outside press, from slide 1 each time', async () => {
    await open(page, 'Claim periods');
    const help = page.getByRole('button', { name: 'How does this work?' });
    const dialog = page.getByRole('dialog');
    const heading = dialog.locator('.help-dialog-kicker');
    await help.click();
    assert.equal(await heading.textContent(), 'How does this work? Step 1 of 6');
    assert.equal(await dialog.getByRole('heading').textContent(), 'What a claim period is');
    assert.equal(await dialog.locator('.period-help-dot').count(), 6);
    assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden');
    await dialog.getByRole('button', { name: 'Close' }).waitFor();
    for (let i = 2; i <= 6; i++) {
      await dialog.getByRole('button', { name: 'Next' }).click();
      assert.equal(await heading.textContent(), `How does this work? Step ${i} of 6`);
    }
    assert.equal(await dialog.getByRole('heading').textContent(), 'A quick example');
    assert.equal(await dialog.getByRole('button', { name: 'Next' }).count(), 0);
    await dialog.getByRole('button', { name: 'Step 4: How the litres flow' }).click();
    assert.equal(await heading.textContent(), 'How does this work? Step 4 of 6');
    await dialog.getByRole('button', { name: 'Back' }).click();
    assert.equal(await heading.textContent(), 'How does this work? Step 3 of 6');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.body.style.overflow), '');
    await help.click();
    assert.equal(await heading.textContent(), 'How does this work? Step 1 of 6');
    await dialog.getByRole('button', { name: 'Next' }).click();
    await page.mouse.click(5, 5);
    await dialog.waitFor({ state: 'detached' });
    await help.click();
    assert.equal(await heading.textContent(), 'How does this work? Step 1 of 6');
    for (let i = 2; i <= 6; i++) await dialog.getByRole('button', { name: 'Next' }).click();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  it('takes typed dates, keeps the previous date for an impossible one, and limits the calendar to the maximum', async () => {
    // The start date may not lie after the selected period's end (30 September 2026).
    const field = page.getByLabel('Start date');
    const stored = page.locator('[data-start-date]');
    const calendarButton = page.locator('.date-field').filter({ has: field }).getByRole('button', { name: 'Open calendar' });
    await field.fill('3/7/2026');
    await page.keyboard.press('Enter');
    assert.equal(await stored.getAttribute('data-start-date'), '2026-07-03');
    await field.fill('31/02/2026');
    await page.keyboard.press('Enter');
    assert.equal(await stored.getAttribute('data-start-date'), '2026-07-03');
    assert.equal(await field.inputValue(), '03/07/2026');
    await page.getByRole('alert').filter({ hasText: 'Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.' }).waitFor();
    // Any edit clears the message; while typing nothing is said.
    await page.keyboard.press('End');
    await page.keyboard.press('Backspace');
    assert.equal(await page.getByRole('alert').count(), 0);
    await page.keyboard.type('6/');
    assert.equal(await page.getByRole('alert').count(), 0);
    await field.fill('1/1/1899');
    await field.blur();
    assert.equal(await stored.getAttribute('data-start-date'), '2026-07-03');
    await page.getByRole('alert').filter({ hasText: 'The previous date was kept.' }).waitFor();
    await field.fill('2026-09-28');
    await page.keyboard.press('Enter');
    assert.equal(await stored.getAttribute('data-start-date'), '2026-09-28');
    // The calendar opened with the focus; Escape closes it and the button opens it again.
    const calendar = page.getByRole('dialog', { name: 'Choose date' });
    await page.keyboard.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    await calendarButton.click();
    await calendar.waitFor();
    assert.equal(await calendar.locator('.calendar-title').textContent(), 'September 2026');
    assert.equal(await calendar.getByRole('button', { name: 'Choose 30 September 2026' }).isDisabled(), false);
    assert.equal(await calendar.getByRole('button', { name: 'Choose 1 October 2026' }).isDisabled(), true);
    assert.equal(await calendar.getByRole('button', { name: 'Next month' }).isDisabled(), true);
    assert.equal(await calendar.getByRole('button', { name: 'Previous month' }).isDisabled(), false);
    // Picking the date already set just closes.
    await calendar.getByRole('button', { name: 'Choose 28 September 2026' }).click();
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await stored.getAttribute('data-start-date'), '2026-09-28');
    // The keys move the highlight by a day and a week, never past the maximum.
    await calendarButton.click();
    const highlight = () => calendar.locator('[data-focused]').getAttribute('aria-label');
    assert.equal(await highlight(), 'Choose 28 September 2026');
    const steps = [
      ['ArrowUp', 'Choose 21 September 2026'],
      ['ArrowLeft', 'Choose 20 September 2026'],
      ['ArrowDown', 'Choose 27 September 2026'],
      ['ArrowDown', 'Choose 30 September 2026'],
      ['ArrowRight', 'Choose 30 September 2026'],
      ['ArrowLeft', 'Choose 29 September 2026'],
    ];
    for (const [key, day] of steps) {
      await page.keyboard.press(key);
      assert.equal(await highlight(), day, key);
    }
    await page.keyboard.press('Enter');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await stored.getAttribute('data-start-date'), '2026-09-29');
    // Escape closes the calendar and keeps the previous date.
    await calendarButton.click();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await stored.getAttribute('data-start-date'), '2026-09-29');
    await calendar.getByRole('button', { name: 'Choose 2 September 2026' }).waitFor({ state: 'detached' });
  });

  it('shows the first-run set-up with the switcher bar for an incomplete company, then the dashboard', async () => {
    await page.getByRole('button', { name: 'Switch company' }).click();
    await page.getByRole('option', { name: 'Untitled company' }).click();
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    await page.getByText('Setting up a new company. Switch back to another company any time.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Switch company' }).innerText(), 'Untitled company\n▾');
    assert.equal(await menu(page).count(), 0);
    await throughFirstRun(page, { name: 'Overberg Grain', vatNumber: '4987654321' });
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    assert.equal(await page.locator('.fuel-header-period').textContent(), 'Claim period: not set');
    assert.equal(await page.getByRole('button', { name: 'Select claim period' }).count(), 0);
  });

  it('shows the crash screen for a failing page, and "Back to Diesel home" starts the screens afresh', async () => {
    // The program refuses a document it cannot read to its leaves, so the
    // page is handed one on the way, once: a claim period that is null.
    let handed = false;
    await routeCommands(page, async (route, name) => {
      const args = name === 'load_diesel_document' ? JSON.parse(route.request().postData() ?? '{}').args : null;
      if (handed || args?.entityId !== 'ent-broken') return route.continue();
      handed = true;
      const response = await route.fetch();
      const body = await response.json();
      const reply = body && typeof body === 'object' && 'value' in body ? body.value : body;
      reply.document.periods = [null];
      reply.document.selectedPeriodId = '';
      return route.fulfill({ response, json: body });
    });
    await page.getByRole('button', { name: 'Switch company' }).click();
    await page.getByRole('option', { name: 'Swartland Citrus' }).click();
    await page.getByRole('heading', { name: 'Something went wrong' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Reload Ledvik Tools' }).count(), 1);
    assert.match(await page.getByLabel('Error details').textContent(), /^Ledvik Tools error details\nTool: Ledvik Fuel Register\n/);
    // The damaged period is mended on disk; the screens start again from the store.
    writeDocument(iso, 'ent-broken', setUp('Swartland Citrus', { periods: [periods[0]], selectedPeriodId: 'p-jul' }));
    await page.getByRole('button', { name: 'Back to Diesel home' }).click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Switch company' }).innerText(), 'Swartland Citrus\n▾');
    assert.equal(await page.locator('.fuel-header-period').textContent(), 'Claim period: July 2026 · Monthly · In review');
  });
});

describe("the fuel register's sample demo", () => {
  let app;
  let iso;

  before(async () => {
    iso = isolatedEnvironment();
    writeWorkspace(
      iso,
      {
        activeEntityId: 'sample-demo',
        entities: [entity('ent-karoo', 'Karoo Farms'), entity('sample-demo', 'Sample farm demo', 'sample_demo')],
        demoSession: { demoEntityId: 'sample-demo', returnEntityId: 'ent-karoo' },
      },
      { 'sample-demo': setUp('Sample Farm (Pty) Ltd') },
    );
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('shows the demo in the header and returns to client data, showing a failure in red under the header', async () => {
    const { page } = app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    assert.equal(await page.locator('.sample-demo-badge').textContent(), 'Sample farm demo');
    assert.equal(await page.locator('.fuel-header-company').textContent(), 'Sample farm demo · Sample Farm (Pty) Ltd');
    await open(page, 'Tanks');
    const back = page.getByRole('button', { name: 'Return to client data' });
    await back.click();
    const failure = page.locator('.fuel-header').getByRole('alert');
    await failure.waitFor();
    assert.equal(await failure.textContent(), 'The saved client document is unavailable. The sample demo remains open.');
    assert.equal(await failure.evaluate((e) => getComputedStyle(e).color), 'rgb(155, 55, 39)');
    assert.equal(await title(page).textContent(), 'Diesel tanks');
    writeDocument(iso, 'ent-karoo', setUp('Karoo Farms'));
    await back.click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    // One client company: its name as text, no switcher.
    await page.locator('.fuel-header-company .company-name').filter({ hasText: /^Karoo Farms$/ }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Switch company' }).count(), 0);
    assert.equal(await page.locator('.sample-demo-badge').count(), 0);
    assert.equal(await back.count(), 0);
    assert.equal(await failure.count(), 0);
  });
});

describe('the fuel register page in a plain browser', () => {
  let served;
  let browser;

  before(async () => {
    served = await serveFolder(await buildUi('apps/fuel-register/ui'));
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await served?.close();
  });

  it('keeps its documents in the page and says it is a web preview', async () => {
    const page = await browser.newPage();
    await page.goto(`${served.origin}/`);
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    await throughFirstRun(page, { name: 'Preview Farm', vatNumber: '4000000000' });
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    assert.equal(
      (await page.locator('.fuel-footer').innerText()).split('\n')[0],
      'SARS-ready support pack tool, subject to accountant/tax practitioner review. · Web preview',
    );
    assert.equal(await page.locator('.fuel-header-company').textContent(), 'Preview Farm');
  });
});
