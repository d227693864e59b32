// The asset ledger's screens as a user reads them, through the real program
// in Chromium with a scratch register taken on from an older system: every
// main screen with its fonts, without a request refused, raw codes or text
// run together; the Register Health panel and the IAS 8 warning as modal
// dialogs; a take-on asset disposed of and the deferred-tax gate opened by the
// election to a figure; and the audit pack's logs written in words.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { openTakeOnRegister } from './asset-ledger-take-on.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { assertApart } from './layout-checks.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
// Where the screens' pictures go when asked for (LEDVIK_SHOTS names a folder).
const shots = process.env.LEDVIK_SHOTS ?? null;

// What a user should never read on a screen: a field or state name written in
// code (camelCase), a JSON record, a label run into its figure, or words
// that name nothing in the program.
function unreadable(text) {
  const found = [];
  for (const [what, pattern] of [
    ['a code name', /\b[a-z]+[A-Z][A-Za-z]*\b/g],
    ['a JSON record', /[{}]|"[a-zA-Z]+":/g],
    ['text run together', /[a-z]{2}[A-Z][a-z]|[a-z]{3}\d+[A-Z]|[a-z]R\s?\d/g],
    ['words that name nothing', /Duzor|Arazir|Ararevu|rededer|Rodiv|Ezadevo/gi],
  ]) {
    for (const m of text.matchAll(pattern)) found.push(`${what}: ${JSON.stringify(text.slice(Math.max(0, m.index - 20), m.index + m[0].length + 20))}`);
  }
  return found;
}

describe('the asset ledger screens as a user reads them', () => {
  let app;
  let page;
  let path;
  let packPath;
  const refused = [];
  let year;
  let today;
  let disposalDay;

  before(async () => {
    const iso = isolatedEnvironment();
    packPath = join(iso.root, 'audit pack.xlsx');
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [packPath] });
    page = app.page;
    page.on('response', (r) => r.status() >= 400 && refused.push(`${r.status()} ${r.url()}`));
    // From the first request on: the page is loaded again with the listener in place (the
    // reload itself cuts off the first page's calls, so failures count from then on).
    await page.reload();
    await page.waitForLoadState('load');
    page.on('requestfailed', (r) => refused.push(`failed ${r.url()} ${r.failure()?.errorText ?? ''}`));
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    ({ path, year, today, disposalDay } = await openTakeOnRegister(app));
    await page.setViewportSize({ width: 1200, height: 860 });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const main = () => page.getByRole('main');
  const nav = (name) => page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name, exact: true }).click();
  const tab = (name) => main().getByRole('tab', { name }).click();
  // The page's text as it reads: text in one block runs on, while separate
  // boxes (blocks, table cells, buttons, badges) stand apart.
  const shownText = () =>
    page.evaluate(() => {
      const boxOf = (node) => {
        for (let el = node.parentElement; el; el = el.parentElement) if (getComputedStyle(el).display !== 'inline') return el;
        return document.body;
      };
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      let out = '';
      let box = null;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (node.parentElement.closest('script, style, [hidden]') || node.parentElement.getClientRects().length === 0) continue;
        const here = boxOf(node);
        out += (box !== null && here !== box ? ' | ' : '') + node.textContent;
        box = here;
      }
      return out;
    });
  const readsWell = async (where) => {
    const text = await shownText();
    assert.deepEqual(unreadable(text), [], where);
  };

  it('opens every main screen with the suite fonts, no request refused, and nothing a user cannot read', async () => {
    const screens = [
      ['Dashboard', 'Year activity'],
      ['Assets', 'Toyota Hilux 2.8 GD-6 double cab'],
      ['Depreciation', 'Depreciation Schedule'],
      ['Reports', 'Property, Plant & Equipment — Carrying Value Reconciliation'],
      ['Import', 'Drop your completed workbook here'],
    ];
    for (const [screen, text] of screens) {
      await nav(screen);
      await main().getByText(text).first().waitFor();
      await readsWell(screen);
      if (screen === 'Dashboard' && shots !== null) {
        mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: join(shots, 'asset-dashboard.png'), fullPage: true });
      }
      if (screen === 'Reports') {
        for (const name of ['Tax Rundown', 'Deferred Tax', 'Leased Assets', 'IAS 8 Disclosure', 'Disposed Assets', 'PPE Note']) {
          await tab(name);
          await readsWell(`Reports › ${name}`);
        }
      }
    }
    await page.getByRole('button', { name: 'WIP 0' }).click();
    await main().getByText('Work in Progress').first().waitFor();
    await readsWell('Work in Progress');

    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      const faces = [...document.fonts].map((f) => `${f.family}:${f.status}`);
      return { faces, body: getComputedStyle(document.body).fontFamily, sans: document.fonts.check('16px "Source Sans 3"'), serif: document.fonts.check('800 16px "Source Serif 4"') };
    });
    assert.ok(fonts.faces.includes('Source Sans 3:loaded'), fonts.faces.join(', '));
    assert.ok(fonts.faces.includes('Source Serif 4:loaded'), fonts.faces.join(', '));
    assert.match(fonts.body, /Source Sans 3/);
    assert.equal(fonts.sans && fonts.serif, true);
    const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]')?.getAttribute('href'));
    assert.equal(icon, '/ledvik-mark.svg');
    assert.deepEqual(refused, []);
  });

  it('lists the assets at 1 200 pixels without scrolling sideways', async () => {
    await nav('Assets');
    await page.getByRole('table', { name: 'Assets' }).waitFor();
    const widths = await page.evaluate(() => {
      const table = document.querySelector('table.asset-table');
      const area = document.querySelector('main.page-area');
      return { page: [document.documentElement.scrollWidth, document.documentElement.clientWidth], area: [area.scrollWidth, area.clientWidth], table: table.getBoundingClientRect().right, areaRight: area.getBoundingClientRect().right };
    });
    assert.ok(widths.page[0] <= widths.page[1], `the page is ${widths.page[0]} wide in ${widths.page[1]}`);
    assert.ok(widths.area[0] <= widths.area[1], `the list area is ${widths.area[0]} wide in ${widths.area[1]}`);
    assert.ok(widths.table <= widths.areaRight, `the table ends at ${widths.table}, the area at ${widths.areaRight}`);
  });

  it('heads the carrying amounts at 1 200 pixels on two lines, the date whole on the second', async () => {
    await nav('Assets');
    const heading = page.getByRole('table', { name: 'Assets' }).getByRole('columnheader', { name: /^Carrying amount at / });
    const lines = await heading.evaluate((th) => {
      // The heading's words grouped by the line they stand on.
      const words = [];
      const walker = document.createTreeWalker(th, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const match of node.textContent.matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          words.push({ word: match[0], top: Math.round(range.getBoundingClientRect().top) });
        }
      }
      const tops = [...new Set(words.map((w) => w.top))].sort((a, b) => a - b);
      return tops.map((top) => words.filter((w) => w.top === top).map((w) => w.word).join(' '));
    });
    assert.equal(lines.length, 2, `the heading reads ${JSON.stringify(lines)}`);
    assert.equal(lines[0], 'Carrying amount');
    assert.match(lines[1], /^at \d{1,2} [A-Z][a-z]+ \d{4}$/);
  });

  it('shows the depreciation schedule at 1 200 pixels with each figure on one line, right-aligned, the page not scrolling sideways', async () => {
    await nav('Depreciation');
    await page.getByRole('table', { name: 'Depreciation schedule' }).waitFor();
    const seen = await page.evaluate(() => {
      const table = document.querySelector('table.schedule-table');
      const lines = (cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      };
      const figures = [...table.querySelectorAll('tbody tr.asset-row td, tbody tr.total-row td')].filter((td) => /^R[\d\s]+\.\d\d$/.test(td.textContent));
      const heads = [...table.querySelectorAll('thead th')];
      return {
        page: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
        figures: figures.length,
        broken: figures.filter((td) => lines(td) !== 1).map((td) => td.textContent),
        notRight: figures.filter((td) => getComputedStyle(td).textAlign !== 'right').map((td) => td.textContent),
        headAlign: heads.map((th) => `${th.textContent}:${getComputedStyle(th).textAlign}`),
        classHeading: getComputedStyle(table.querySelector('tr.class-heading th')).textAlign,
      };
    });
    assert.ok(seen.page[0] <= seen.page[1], `the page is ${seen.page[0]} wide in ${seen.page[1]}`);
    // Five assets and their class and grand totals: every rand figure of them.
    assert.ok(seen.figures >= 5 * 5, `only ${seen.figures} figures found`);
    assert.deepEqual(seen.broken, [], 'figures broken over lines');
    assert.deepEqual(seen.notRight, [], 'figures not right-aligned');
    const amountHeads = ['Cost', 'Residual', 'Opening CA', 'Additions', 'Disposals', 'Depreciation', 'Closing CA'];
    assert.deepEqual(
      seen.headAlign,
      ['Code', 'Description', 'Purchase date', 'Method / life', ...amountHeads, 'Calculation'].map((h) => `${h}:${amountHeads.includes(h) ? 'right' : 'left'}`),
    );
    assert.equal(seen.classHeading, 'left');
  });

  it('opens Register Health as a modal: focus inside, the page inert, styled, closed by Escape', async () => {
    const badge = page.getByRole('button', { name: /^Register Health:/ });
    await badge.click();
    const panel = page.getByRole('dialog', { name: 'Register Health' });
    await panel.waitFor();
    const state = await page.evaluate(() => {
      const dialog = document.querySelector('[role="dialog"]');
      const card = document.querySelector('.health-card');
      return {
        focusInside: dialog.contains(document.activeElement),
        rootInert: document.getElementById('root').inert,
        backdrop: getComputedStyle(document.querySelector('.health-backdrop')).position,
        cardEdge: card ? getComputedStyle(card).borderLeftWidth : null,
        panelBackground: getComputedStyle(document.querySelector('.health-panel')).backgroundColor,
      };
    });
    assert.deepEqual([state.focusInside, state.rootInert, state.backdrop, state.cardEdge], [true, true, 'fixed', '4px']);
    assert.notEqual(state.panelBackground, 'rgba(0, 0, 0, 0)');
    for (let i = 0; i < 12; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.querySelector('[role="dialog"]').contains(document.activeElement)), true);
    await readsWell('Register Health');
    // At 1,200 wide the carrying-amount heading keeps "Carrying amount" and its date each on one line.
    const size = page.viewportSize();
    await page.setViewportSize({ width: 1200, height: 800 });
    try {
      await panel.getByRole('button', { name: /^Show \d+ affected asset/ }).first().click();
      const heading = panel.locator('.health-affected th', { hasText: 'Carrying amount' }).first();
      const pieces = await heading.locator('.heading-piece').evaluateAll((spans) => spans.map((s) => [s.textContent, s.getClientRects().length]));
      assert.deepEqual(pieces.map(([, lines]) => lines), [1, 1], `${JSON.stringify(pieces)}`);
      assert.equal(pieces[0][0], 'Carrying amount');
      assert.match(pieces[1][0], /^at \d{1,2} [A-Z][a-z]+ \d{4}$/);
    } finally {
      await page.setViewportSize(size);
    }
    // A card's affected assets show in place: Escape from their open toggle closes the panel.
    const toggle = panel.getByRole('button', { name: /^Hide \d+ affected asset/ }).first();
    assert.deepEqual(await toggle.evaluate((b) => [b === document.activeElement, b.getAttribute('aria-expanded')]), [true, 'true']);
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.getElementById('root').inert), false);
    assert.equal(await badge.evaluate((b) => b === document.activeElement), true);
  });

  it('bounds the IAS 8 effective date to the working year, says so, and closes on Escape without saving', async () => {
    const before = readFileSync(path, 'utf8');
    await nav('Assets');
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /COMP0002/ }).getByRole('button', { name: 'Edit' }).click();
    const form = page.getByRole('dialog', { name: 'Edit Asset' });
    await form.getByRole('button', { name: /^\d+ Financials$/ }).click();
    await form.getByLabel('Useful life (years)').fill('7');
    await form.getByRole('button', { name: /^\d+ Change Reason$/ }).click();
    await form.getByRole('button', { name: 'Save Changes' }).click();
    const warning = page.getByRole('alertdialog', { name: 'WARNING: Accounting estimate change' });
    await warning.waitFor();
    assert.equal(await page.evaluate(() => document.getElementById('root').inert), true);
    assert.equal(await warning.evaluate((w) => w.contains(document.activeElement)), true);
    await warning.getByLabel('Reason for change').fill('Reviewed useful life');
    const confirm = warning.getByRole('button', { name: 'Confirm change' });
    assert.equal(await confirm.isDisabled(), false);
    const date = warning.getByLabel('Effective date', { exact: true });
    const shown = await date.inputValue();
    // A day after the working year is refused: the box gives the date the change will take back, with the reason.
    await date.fill(`01/03/${year}`);
    await date.press('Tab');
    await warning.getByText(`The date cannot be after 28/02/${year}.`).waitFor();
    assert.equal(await date.inputValue(), shown);
    const bounds = `Choose an effective date from 01/03/${year - 1} to 28/02/${year}, in the current financial year.`;
    await date.fill('');
    await date.press('Tab');
    await warning.getByText(bounds).waitFor();
    assert.equal(await confirm.isDisabled(), true);
    assert.equal(await warning.evaluate((w) => getComputedStyle(w).borderTopWidth), '4px');
    // Escape in the date field first closes its calendar, and only then the dialog.
    await date.click();
    const calendar = page.getByRole('dialog', { name: 'Choose date' });
    await calendar.waitFor();
    await page.keyboard.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await warning.isVisible(), true);
    await warning.getByLabel('Reason for change').focus();
    await page.keyboard.press('Escape');
    await warning.waitFor({ state: 'detached' });
    assert.equal(readFileSync(path, 'utf8'), before);
    await form.getByRole('button', { name: 'Cancel' }).first().click();
    await form.waitFor({ state: 'detached' });
  });

  it('disposes of a take-on asset whose tax position is unknown, without showing its allowances as nil', async () => {
    await nav('Assets');
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MOTO0001/ }).getByRole('button', { name: 'Dispose' }).click();
    const wizard = page.getByRole('dialog', { name: 'Dispose Asset' });
    await wizard.getByRole('button', { name: 'Next: Disposal Details' }).click();
    const date = wizard.getByLabel('Disposal Date', { exact: true });
    await date.fill(disposalDay.split('-').reverse().join('/'));
    await date.press('Tab');
    await wizard.getByLabel('Disposal Proceeds (enter 0 if there were none)').fill('250000');
    await wizard.getByRole('button', { name: 'Next: Financial Impact' }).click();
    const tax = wizard.getByRole('table', { name: 'Tax' });
    await tax.waitFor();
    const taxText = await tax.innerText();
    assert.match(taxText, /Tax Cost\s+R412 000\.00/);
    assert.match(taxText, /Tax Value Before Disposal[^\n]*\n?[^\n]*Not known until the tax position is confirmed/);
    assert.doesNotMatch(taxText, /Tax Value Before Disposal[^\n]*R0\.00/);
    await wizard.getByRole('button', { name: 'Next: Confirmation' }).click();
    await wizard.getByRole('checkbox').check();
    await wizard.getByRole('button', { name: 'Confirm Disposal' }).click();
    await wizard.waitFor({ state: 'detached' });
    const hilux = readJson(path).assets.find((a) => a.code === 'MOTO0001');
    assert.deepEqual([hilux.disposed, hilux.disposalDate, hilux.proceeds], [true, disposalDay, 250000]);
    // The year's disposals say the same: the tax cost, then allowances and tax value not known.
    await nav('Reports');
    await tab('Disposed Assets');
    const cells = await main().getByRole('row', { name: /MOTO0001/ }).locator('td').allInnerTexts();
    const cost = cells.indexOf('R412 000.00', 10);
    assert.ok(cost > 0, cells.join(' | '));
    assert.deepEqual(cells.slice(cost + 1, cost + 7), Array(6).fill('Not known'));
    // The report's wide table scrolls in its own box: neither the window nor the page area beside the menu scrolls sideways.
    const sideways = await page.evaluate(() => {
      const area = document.querySelector('main.page-area');
      return [document.documentElement.scrollWidth - document.documentElement.clientWidth, area.scrollWidth - area.clientWidth];
    });
    assert.deepEqual(sideways, [0, 0]);
  });

  it('opens the deferred-tax gate with the take-on election, the disposed take-on asset covered, to a figure', async () => {
    await nav('Reports');
    await tab('Deferred Tax');
    await main().getByText('Deferred tax is not available yet — 5 assets to resolve').waitFor();
    // The class's treatment choice, its two buttons and an asset's own choice and button stand apart.
    const gate = main().locator('.gate-class').filter({ hasText: 'Motor vehicles' });
    const hilux = gate.getByRole('row', { name: /MOTO0001/ });
    await assertApart(
      [gate.getByRole('combobox', { name: 'Tax treatment for Motor vehicles' }), gate.getByRole('button', { name: /^Apply to all/ }), gate.getByRole('button', { name: /^Declare no allowance for all/ })],
      ['the class choice', 'Apply to all', 'Declare no allowance for all'],
    );
    await assertApart([hilux.getByRole('combobox'), hilux.getByRole('button', { name: 'No allowance' })], ["MOTO0001's choice", 'its No allowance']);
    // A disposed asset's own tax position is set from the gate: it is not refused as a locked asset.
    await main().getByRole('row', { name: /MOTO0002/ }).getByRole('button', { name: 'No allowance' }).click();
    await main().getByText('Deferred tax is not available yet — 4 assets to resolve').waitFor();
    assert.equal(await main().getByRole('alert').count(), 0);
    const isuzu = readJson(path).assets.find((a) => a.code === 'MOTO0002');
    assert.deepEqual([isuzu.noAllowanceDeclared, isuzu.taxUnconfirmed, isuzu.disposed, isuzu.proceeds], [true, undefined, true, 150000]);
    // The election then covers the take-on assets left, the one disposed of in the asset list among them.
    await main().getByRole('button', { name: 'Exclude take-on assets by election…' }).click();
    await main().getByText('4 take-on assets will be excluded from deferred tax.').waitFor();
    await main().getByLabel('I have read the consequences above and I am recording this election for this register.').check();
    await main().getByRole('button', { name: 'Record this election' }).click();
    await main().getByText('Total Deferred Tax Liability').first().waitFor();
    // The bookkeeper's laptop: carrying 18 000 against a tax value of 10 000 at 27%.
    const note = await main().locator('.deferred-note').innerText();
    assert.match(note, /Total\s+R?\s?[\d ]+\.\d\d\s+[+−-]?R?\s?[\d ]+\.\d\d\s+R?\s?2 160\.00/);
    await assert.rejects(main().getByText('Disposed assets are locked').waitFor({ timeout: 500 }));
    const saved = readJson(path);
    assert.equal(saved.assets.find((a) => a.code === 'MOTO0001').taxDeferralExcluded, true);
    await readsWell('Reports › Deferred Tax after the election');
  });

  it('writes the register audit log and the asset change log of the audit pack in words', async () => {
    await main().getByRole('button', { name: 'Export the full register to Excel for the auditors' }).click();
    await main().getByText(`Full register export saved to ${packPath}.`).waitFor({ timeout: 60000 });
    assert.ok(existsSync(packPath));
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(packPath);
    const cells = (name) => {
      const out = [];
      book.getWorksheet(name).eachRow((row) => row.eachCell((c) => typeof c.value === 'string' && out.push(c.value)));
      return out;
    };
    const audit = cells('Register Audit Log');
    assert.ok(audit.includes(`Elected on: ${today}; Assets covered: 4`), audit.join(' | '));
    const changes = cells('Asset Change Log');
    const disposal = changes.find((t) => t.startsWith(`Disposal date: ${disposalDay}`));
    assert.ok(disposal, changes.join(' | '));
    assert.match(disposal, /Proceeds: 250000/);
    for (const text of [...audit, ...changes]) assert.doesNotMatch(text, /^\s*[{[]|"[a-zA-Z]+":/, text);
  });
});

describe('the plain import screen as a user reads it', () => {
  let app;
  let page;
  let path;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    // A class of the register's own, kept from an earlier Smart Import.
    register.assets = [{ code: 'UNKN0001', name: 'Harbour skiff', assetClass: 'Boats', customAssetClass: true, cost: 80000, usefulLife: 10, purchaseDate: '2020-03-01', origin: 'imported', isImported: true, noAllowanceDeclared: true }];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import', exact: true }).click();
    await page.getByText('Drop your completed workbook here').waitFor();
    const csv = [
      'Code,Name,Class,Purchase date,Cost,Useful life (years),Residual value',
      'C-1,Server rack,Computer,2020-06-01,1000,60,900',
      'C-2,,Computer,2020-06-01,500,3,0',
      'C-3,Delivery van,Motor vehicles,2020-06-01,200000,5,0',
    ].join('\n');
    await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], 'old register.csv', { type: 'text/csv' }));
      const area = document.querySelector('.import-drop');
      area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, csv);
    await page.getByText('3 rows parsed').waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const row = (name) => page.getByRole('table', { name: 'Staged rows' }).locator('tbody tr.staged').filter({ hasText: name });

  it('shows each field warning beside its value after the warning mark, and names fields in words', async () => {
    const rack = row('Server rack');
    const cells = await rack.locator('td').allInnerTexts();
    const life = cells.find((c) => c.startsWith('60 yrs'));
    assert.match(life, /^60 yrs\n⚠ This value deviates from industry norms derived from SARS interpretations\.\n⚠ Useful life of 60 years is unusually long for Computer\./);
    await rack.getByRole('button', { name: /warning/ }).click();
    assert.match(await page.locator('tr.staged-issues').innerText(), /Useful Life: Useful life of 60 years/);
    const van = row('Delivery van');
    assert.ok((await van.locator('td').allInnerTexts()).some((c) => /^R0\.00\n⚠ This value deviates from industry norms/.test(c)));
    await van.getByRole('button', { name: /warning/ }).click();
    const issues = await page.locator('tr.staged-issues').allInnerTexts();
    assert.ok(issues.some((t) => t.includes('Residual Value: This value deviates from industry norms')), issues.join(' | '));
    assert.doesNotMatch(issues.join(' '), /residualValue|usefulLife/);
  });

  it('shows a row\'s Edit row and Discard row while the pointer is on it', async () => {
    const broken = row('missing');
    const edit = broken.getByRole('button', { name: 'Edit row' });
    const opacity = () => edit.evaluate((b) => getComputedStyle(b).opacity);
    await page.mouse.move(5, 5);
    assert.equal(await opacity(), '0');
    await broken.locator('td').first().hover();
    assert.equal(await opacity(), '1');
    assert.equal(await broken.getByRole('button', { name: 'Discard row' }).evaluate((b) => getComputedStyle(b).opacity), '1');
  });

  it('edits a row with the register\'s own classes in the list and the take-on date explained', async () => {
    await row('missing').getByRole('button', { name: 'Edit row' }).click();
    const editor = page.getByRole('dialog', { name: /^Edit Row \d+$/ });
    await editor.waitFor();
    const classes = await editor.getByLabel('Asset Category').locator('option').allInnerTexts();
    assert.ok(classes.includes('Boats'), classes.join(', '));
    assert.ok(classes.includes('Computer'));
    const takeOn = editor.getByLabel('Take-on Date', { exact: true });
    assert.equal(
      await takeOn.evaluate((input) => document.getElementById(input.getAttribute('aria-describedby'))?.textContent),
      'The date at which the historical balances below were recorded (typically year-end of the migration period).',
    );
    await editor.getByLabel('Asset Name').fill('Tender dinghy');
    await editor.getByLabel('Asset Category').selectOption('Boats');
    await editor.getByRole('button', { name: 'Save & Re-validate' }).click();
    await editor.waitFor({ state: 'detached' });
    await row('Tender dinghy').waitFor();
    assert.match(await row('Tender dinghy').innerText(), /Boats/);
  });
});

describe('the Smart Import summary of a register with one tab per class', () => {
  let app;
  let page;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    const path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import', exact: true }).click();
    await page.getByRole('button', { name: 'Open Smart Import Assistant' }).click();
    await page.getByText('Smart Import is a year-end take-on assistant. It never commits assets directly to the live register.').waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('calls no unread slash date later than the take-on date, and names the left-out tab of vehicles with its total', async () => {
    const book = new ExcelJS.Workbook();
    const heads = ['Code', 'Description', 'Purchase date', 'Cost', 'Accumulated depreciation', 'Carrying amount', 'Useful life (years)'];
    const kitchen = book.addWorksheet('Office Equipment');
    kitchen.addRow(['Fixed asset register as at 28 February 2025']);
    kitchen.addRow([]);
    kitchen.addRow(heads);
    kitchen.addRow(['OE-1', 'Fridge Defy 300L', '25/12/2021', 7499, 3000, 4499, 5]);
    kitchen.addRow(['OE-2', 'Microwave Samsung', '12/25/2021', 2400, 960, 1440, 5]);
    kitchen.addRow(['OE-3', 'Dishwasher Bosch', '2022-01-10', 9500, 3800, 5700, 5]);
    const furniture = book.addWorksheet('Furniture');
    furniture.addRow(['Fixed asset register as at 28 February 2025']);
    furniture.addRow([]);
    furniture.addRow(heads);
    furniture.addRow(['FF-1', 'Boardroom table', '2021-06-01', 18000, 7200, 10800, 5]);
    // The vehicles' tab has no heading row Ledvik can read: only names, years and amounts.
    const vehicles = book.addWorksheet('Motor Vehicles');
    for (const [i, cost] of [180000, 220000, 195000.5, 210000, 240000, 205000, 209999.5].entries()) vehicles.addRow([`Bakkie ${i + 1}`, 2021, cost]);
    const bytes = Array.from(new Uint8Array(await book.xlsx.writeBuffer()));
    await page.evaluate(
      ([data, fileName]) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(data)], fileName));
        const area = document.querySelector('.smart-drop');
        area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      },
      [bytes, 'Client register.xlsx'],
    );
    const wizard = () => page.getByRole('dialog').filter({ hasText: 'Smart Import Assistant · Step' });
    await wizard().getByRole('heading', { name: 'Every asset ledger is different — Ledvik will guide you through yours.' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('heading', { name: 'How is this asset register structured?' }).waitFor();
    await wizard().getByRole('radio', { name: 'Multiple sheets contain different asset classes' }).check();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('heading', { name: 'Which sheets contain assets?' }).waitFor();
    assert.equal(await wizard().getByRole('checkbox', { name: /Motor Vehicles/ }).isChecked(), false, 'the suggestions leave the vehicles unticked');
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('radio', { name: 'Yes, the same columns are used on each selected sheet' }).check();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('heading', { name: 'Confirm the take-on date' }).waitFor();
    // The detected date is shown as every date on screen is.
    assert.equal(await wizard().getByLabel('Take-on date').inputValue(), '28/02/2025');
    await wizard().getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard().getByText('Confirmed: 28/02/2025').waitFor();
    await wizard().getByRole('button', { name: 'Continue to mapping review' }).click();
    await page.getByRole('dialog', { name: /Column check$/ }).getByRole('button', { name: 'Confirm columns and scan' }).click();

    const summary = page.getByRole('region', { name: 'Scan summary' });
    await summary.getByRole('heading', { name: 'Ledvik did the first pass' }).waitFor();
    const left = summary.getByRole('group', { name: 'Sheets left out that hold amounts' });
    await left.getByText('1 sheet with amounts is left out of the import').waitFor();
    assert.deepEqual(await left.locator('li').allInnerTexts(), ['Motor Vehicles — 7 rows with amounts, R1 460 000.00']);
    const text = await summary.innerText();
    assert.doesNotMatch(text, /purchased after the take-on date/);
    assert.doesNotMatch(text, /Fridge Defy 300L — purchased/);
  });
});
