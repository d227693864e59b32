// The tax program's guide scenes: a fictional farming company's workbook with
// the schedule rows the slides name, a clean trading company's workbook, an
// unreadable file on the start screen, and how to reach each screen the
// guide pictures.

import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeFrom, isolatedEnvironment, startProgram } from '../../tests/browser/harness.mjs';

export const contentModule = 'apps/tax-return-builder/ui/src/guide/content.ts';
export const outputFolder = 'apps/tax-return-builder/ui/public/guide/tax';
export const alphabeticalMembers = true;
export const generatedAtWithMilliseconds = true;

export const readContent = (module) => ({
  slides: module.DEFAULT_TAX_GUIDE_CONTENT.slides,
  screenshots: module.DEFAULT_TAX_GUIDE_CONTENT.screenshots,
  contentVersion: module.guideContentVersion,
});

const program = 'tax_return_builder';
const farming = 'Ledvik Demo Farming (Pty) Ltd';
const trading = 'Ledvik Demo Trading (Pty) Ltd';

/** A difference line as the item picker fills it. */
function line(id, description, amount, item, extra = {}) {
  return {
    id,
    description,
    amount,
    group: item.group ?? '',
    subcategory: item.subcategory ?? '',
    actReference: item.actReference ?? '',
    treatment: item.treatment ?? '',
    direction: item.direction ?? '',
    reason: item.reason ?? '',
    notes: item.notes ?? '',
    isCustom: true,
    optionLabel: item.label,
    calcOutputType: item.calcOutputType ?? 'single_line_item',
    generatedCalcLines: item.lines ?? [description],
    amountSign: 1,
    movementGroupId: extra.movementGroupId ?? '',
    generatedIndex: extra.generatedIndex ?? 0,
    deferredLinkKey: item.linkKey ?? '',
  };
}

const fines = {
  label: 'Fines and penalties',
  group: 'Permanent',
  subcategory: 'Disallowable expenses',
  actReference: 'Income Tax Act, section 23(o)',
  treatment: 'Not deductible for tax.',
  reason: 'The expense is disallowed and will not reverse in future.',
  direction: 'Add-back',
};
const depreciation = {
  label: 'Fixed asset depreciation',
  group: 'Temporary',
  subcategory: 'Fixed assets',
  actReference: 'Income Tax Act sections 11(e), 12B, 12C, 12E or other applicable allowance section',
  treatment: 'Add back accounting depreciation and claim the tax allowances instead.',
  reason: 'Accounting depreciation is not deductible for tax.',
  direction: 'Add-back',
  lines: ['Fixed assets - Depreciation'],
  linkKey: 'fixed_assets',
};
const wearAndTear = {
  label: 'General wear and tear',
  group: 'Temporary',
  subcategory: 'Fixed assets',
  actReference: 'Income Tax Act, section 11(e); SARS Interpretation Note 47',
  treatment: 'Deduct the wear-and-tear allowance of the year.',
  reason: 'The tax allowance and the accounting depreciation differ in timing.',
  direction: 'Deduction',
  lines: ['General wear and tear'],
  linkKey: 'fixed_assets',
};
const leavePay = {
  label: 'Provision for leave pay',
  group: 'Temporary',
  subcategory: 'Provisions',
  actReference: 'Income Tax Act section 11(a)',
  treatment: 'Add back the current year leave pay provision and deduct or reverse the previous year provision where applicable.',
  reason: 'Leave pay is deductible only when paid or due within the period allowed.',
  direction: 'Add-back',
  calcOutputType: 'current_and_previous_year_movement',
  lines: ['Provision for leave pay - previous year', 'Provision for leave pay - current year'],
  linkKey: 'leave_pay',
};

/** The fictional farming company: every guide screen of a workbook is reached on it. */
const farmingWorkbook = {
  disclaimerAccepted: true,
  setupComplete: true,
  companyName: farming,
  responsiblePerson: 'A. Demo Reviewer',
  financialYearEnd: '2026-02-28',
  taxRate: 27,
  priorYearTaxRate: 27,
  currentTax: {
    accountingProfit: 1250000,
    assessedLossBroughtForward: 180000,
    assessedLossDeferredTax: {
      recognitionOption: 'full',
      openingRecognitionOption: 'full',
      recognisedAssessedLossAmount: 180000,
      recognisedDta: 48600,
      openingRecognisedAssessedLossAmount: 180000,
      openingRecognisedDta: 48600,
      preparerNote: 'Sample: budgets approved by the demo board show taxable profits for the next three years.',
    },
    permanentDifferences: [line('tax-guide-pd-fines', 'Fines and penalties', 12500, fines)],
    temporaryDifferences: [
      line('tax-guide-td-depreciation', 'Fixed assets - Depreciation', 185000, depreciation),
      line('tax-guide-td-wear', 'General wear and tear', -240000, wearAndTear),
      line('tax-guide-td-leave-prior', 'Provision for leave pay - previous year', -38000, leavePay, { movementGroupId: 'tax-guide-leave', generatedIndex: 0 }),
      line('tax-guide-td-leave-current', 'Provision for leave pay - current year', 44500, leavePay, { movementGroupId: 'tax-guide-leave', generatedIndex: 1 }),
    ],
    cgt: { accountingProfitOnDisposal: 65000, accountingLossOnDisposal: 0, netCapitalGain: 82000, netCapitalLoss: 0, inclusionRate: 80 },
    capitalDevelopment: {
      openingBalance: 0,
      currentYearAdditions: 0,
      utilisedCurrentYear: 0,
      farmingLimit: {
        farmingIncome: 2400000,
        farmingOperatingExpenses: 1850000,
        otherFarmingDeductionsBeforeLimitedCapitalDevelopment: 120000,
        unlimitedCapitalDevelopmentDeductions: 35000,
        currentYearLimitedCapitalDevelopmentIncurred: 510000,
        broughtForwardQualifyingBalance: 90000,
        useAllowedDeduction: true,
      },
    },
    taxBalance: { priorYearUnderProvision: 4200, provisional1: 110000, provisional2: 125000, withholdingTax: 0 },
  },
  deferredTax: {
    schedule: [
      {
        id: 'tax-guide-dt-measured-asset',
        description: 'Farm vehicles and equipment',
        deferredLinkKey: 'fixed_assets',
        inputMode: 'measured',
        itemKind: 'asset',
        openingCarryingAmount: 860000,
        openingTaxBase: 610000,
        closingCarryingAmount: 905000,
        closingTaxBase: 600000,
      },
      {
        id: 'tax-guide-dt-manual',
        description: 'Leave pay provision per payroll',
        deferredLinkKey: 'leave_pay',
        inputMode: 'manual',
        position: 'asset',
        openingBalance: 10260,
        closingBalance: 12015,
      },
      {
        id: 'tax-guide-dt-incomplete',
        description: 'Biological assets at fair value',
        inputMode: 'measured',
        itemKind: 'asset',
        openingCarryingAmount: 420000,
        openingTaxBase: 0,
        closingCarryingAmount: null,
        closingTaxBase: null,
      },
    ],
    priorYearReview: [
      { id: 'prior-year:tax-guide-dt-measured-asset', item: 'Farm vehicles and equipment', priorPerFS: -67500, source: 'Signed 2025 AFS, note 9' },
      { id: 'prior-year:tax-guide-dt-manual', item: 'Leave pay provision per payroll', priorPerFS: 9800, source: 'Signed 2025 AFS, note 9' },
      { id: 'prior-year:tax-guide-dt-incomplete', item: 'Biological assets at fair value', priorPerFS: -113400, source: 'Signed 2025 AFS, note 9' },
    ],
  },
  reconciliation: { preparerItems: [] },
};

/** A small company whose computation raises no review warning. */
const tradingWorkbook = {
  disclaimerAccepted: true,
  setupComplete: true,
  companyName: trading,
  responsiblePerson: 'A. Demo Reviewer',
  financialYearEnd: '2026-02-28',
  taxRate: 27,
  priorYearTaxRate: 27,
  currentTax: {
    accountingProfit: 640000,
    assessedLossBroughtForward: 0,
    permanentDifferences: [line('tax-guide-pd-trading-fines', 'Fines and penalties', 4000, fines)],
    temporaryDifferences: [],
    taxBalance: { priorYearUnderProvision: 0, provisional1: 80000, provisional2: 90000, withholdingTax: 0 },
  },
  deferredTax: { schedule: [], priorYearReview: [] },
  reconciliation: { preparerItems: [] },
};

async function call(page, name, args) {
  const reply = await invokeFrom(page, name, args);
  if (!reply.ok) throw new Error(`${name}: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

/** The folder the program keeps its workbooks in, found below the isolated home. */
function workbookFolder(root) {
  const walk = (folder) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) {
        if (entry.name === 'Workbooks') return path;
        const found = walk(path);
        if (found) return found;
      }
    }
    return null;
  };
  return walk(root);
}

/** Starts the program on a fresh data folder holding the two demo workbooks and one unreadable file. */
export async function start() {
  const isolation = isolatedEnvironment();
  const app = await startProgram({ program, isolation, dialogAnswers: [] });
  await app.page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
  await call(app.page, 'create_tax_workbook', { request: { entityName: farming, workbook: farmingWorkbook } });
  await call(app.page, 'create_tax_workbook', { request: { entityName: trading, workbook: tradingWorkbook } });
  const folder = workbookFolder(isolation.root);
  if (!folder) throw new Error('The program kept its workbooks in no folder named Workbooks');
  writeFileSync(join(folder, 'ledvik-demo-damaged.taxworkbook.json'), '{"workbook": {"companyName": "Ledvik Demo Damaged');
  return {
    page: app.page,
    async stop() {
      await app.stop();
      isolation.cleanup();
    },
  };
}

// ---- Reaching the screens: each starts from a fresh page load.

const disclaimerKey = 'ledvik-tax-return-builder.disclaimerAccepted.v1';

async function fresh(session, { accepted = true } = {}) {
  const { page } = session;
  await page.evaluate((key) => {
    localStorage.clear();
    if (key) localStorage.setItem(key, 'true');
  }, accepted ? disclaimerKey : null);
  await page.reload();
  if (accepted) await page.getByRole('list', { name: 'Saved entities' }).waitFor();
  else await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
}

const tabs = (page) => page.getByRole('navigation', { name: 'Tax workpapers' });

async function workbook(session, tab = 'Current Tax', company = farming) {
  await fresh(session);
  const { page } = session;
  await page.getByRole('list', { name: 'Saved entities' }).getByRole('button', { name: new RegExp(`^${company.replace(/[()]/g, '\\$&')}`) }).click();
  await tabs(page).waitFor();
  await tabs(page).getByRole('button', { name: tab, exact: true }).click();
  await page.waitForTimeout(300);
}

/** Clicks the element marked with a guide target, opening the section that folds it away. */
async function clickTarget(page, target) {
  await page.evaluate((t) => {
    const element = document.querySelector(`[data-guide-target="${t}"]`);
    const folded = element?.closest('details');
    if (folded) folded.open = true;
  }, target);
  await page.locator(`[data-guide-target="${target}"]`).first().click();
}

async function worksheet(session, opener, frame) {
  await workbook(session);
  await clickTarget(session.page, opener);
  await session.page.locator(`[data-guide-target="${frame}"]`).first().waitFor();
}

async function workspace(session) {
  await workbook(session, 'Deferred Tax');
  await session.page.getByTitle('Expand schedule to use the full work area').click();
  await session.page.getByRole('dialog', { name: 'Deferred tax schedule' }).waitFor();
}

async function priorYearReview(session) {
  await workbook(session, 'Deferred Tax');
  await session.page.getByRole('button', { name: 'Yes — open review' }).click();
  await session.page.locator('[data-guide-target="tax-prior-year-review"]').waitFor();
}

async function menu(session, tab = 'Current Tax') {
  await workbook(session, tab);
  await clickTarget(session.page, 'tax-menu-actions');
}

async function guide(session) {
  // The farming company has two saved years once it has been rolled forward.
  await workbook(session, 'Reconciliation / Review', trading);
  await session.page.locator('[data-guide-target="tax-guide-entry-topbar"]').click();
  await session.page.getByRole('heading', { name: 'Guide Centre', level: 1 }).waitFor();
}

/** Scrolls the page so that the marked elements, together, start near the top of the window. */
const showTogether = (...targets) => async (page) => {
  await page.evaluate((ids) => {
    const boxes = ids.map((id) => document.querySelector(`[data-guide-target="${id}"]`)?.getBoundingClientRect()).filter(Boolean);
    const top = Math.min(...boxes.map((b) => b.top));
    window.scrollBy(0, top - 24);
  }, targets);
};

export const screens = {
  disclaimer: (s) => fresh(s, { accepted: false }),
  'startup-saved': async (s) => {
    await fresh(s);
    s.scroll = false;
  },
  setup: async (s) => {
    await fresh(s);
    const { page } = s;
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByLabel('Company name').fill('Ledvik Demo Orchards (Pty) Ltd');
    await page.getByLabel('Responsible person').fill('A. Demo Reviewer');
    const yearEnd = page.getByLabel('Financial year end');
    await yearEnd.fill('28/02/2026');
    await yearEnd.press('Enter');
    await page.getByLabel('Tax rate (%)').fill('27');
    s.scroll = false;
  },
  'accounting-profit': (s) => workbook(s),
  'current-summary': (s) => workbook(s),
  'permanent-differences': (s) => workbook(s),
  'temporary-differences': (s) => workbook(s),
  'deferred-linked': async (s) => {
    await workbook(s, 'Deferred Tax');
    s.zoom = 0.7;
    s.arrange = showTogether('tax-linked-difference', 'tax-deferred-consistency');
  },
  'assessed-loss-calculation': (s) => worksheet(s, 'tax-assessed-loss-open', 'tax-assessed-loss-results'),
  'assessed-loss-recognition': (s) => worksheet(s, 'tax-assessed-loss-open', 'tax-assessed-loss-recognition'),
  'cgt-workpaper': (s) => worksheet(s, 'tax-cgt-open', 'tax-cgt-workpaper'),
  'cgt-warnings': (s) => worksheet(s, 'tax-cgt-open', 'tax-cgt-warnings'),
  'farming-workpaper': (s) => worksheet(s, 'tax-farming-open', 'tax-farming-workpaper'),
  'current-balance': (s) => workbook(s),
  'prior-year-agrees': async (s) => {
    await priorYearReview(s);
    // Every row typed to agree with its opening per schedule.
    const { page } = s;
    const dialog = page.locator('[data-guide-target="tax-prior-year-review"]');
    const rows = dialog.locator('tbody tr');
    for (let i = 0; i < (await rows.count()); i += 1) {
      const opening = (await rows.nth(i).locator('td').nth(1).innerText()).replace(/[^0-9-]/g, '');
      const field = rows.nth(i).locator('td').nth(2).getByRole('textbox');
      await field.click();
      await field.fill(opening);
      await field.press('Enter');
    }
    s.scroll = false;
  },
  'prior-year-investigate': async (s) => {
    await priorYearReview(s);
    s.scroll = false;
  },
  'deferred-overview': async (s) => {
    await workbook(s, 'Deferred Tax');
    s.scroll = false;
  },
  'deferred-measured': (s) => workspace(s),
  'deferred-manual': (s) => workspace(s),
  'deferred-incomplete': (s) => workspace(s),
  'reconciliation-summary': (s) => workbook(s, 'Reconciliation / Review'),
  'reconciliation-warning': (s) => workbook(s, 'Reconciliation / Review'),
  'current-journal': (s) => workbook(s, 'Journals'),
  'deferred-journal': (s) => workbook(s, 'Journals'),
  'disclosure-detail': (s) => workbook(s, 'Disclosures'),
  'disclosure-note': (s) => workbook(s, 'Disclosures'),
  'menu-actions': async (s) => {
    await menu(s);
    s.scroll = false;
  },
  'export-warning': async (s) => {
    await workbook(s, 'Reconciliation / Review');
    await s.page.locator('[data-guide-target="tax-menu-export"]').click();
    await s.page.locator('[data-guide-target="tax-export-confirmation"]').waitFor();
  },
  'export-ready': async (s) => {
    await workbook(s, 'Reconciliation / Review', trading);
    s.scroll = false;
  },
  'roll-confirmation': async (s) => {
    await menu(s);
    await s.page.locator('[data-guide-target="tax-roll-action"]').click();
    await s.page.locator('[data-guide-target="tax-roll-confirmation"]').waitFor();
  },
  'rolled-workbook': async (s) => {
    await menu(s);
    await s.page.locator('[data-guide-target="tax-roll-action"]').click();
    const dialog = s.page.locator('[data-guide-target="tax-roll-confirmation"]');
    await dialog.getByRole('button', { name: 'Create next-year workbook' }).click();
    await s.page.getByText('2027', { exact: false }).first().waitFor();
    await s.page.waitForTimeout(500);
    s.scroll = false;
  },
  'guide-troubleshooting': async (s) => {
    await guide(s);
    await s.page.getByRole('button', { name: /Troubleshooting & Controls/ }).click();
    await s.page.getByRole('heading', { name: 'Troubleshooting & Controls' }).waitFor();
    s.scroll = false;
  },
  'reconciliation-clean': async (s) => {
    await workbook(s, 'Reconciliation / Review', trading);
    s.arrange = showTogether('tax-reconciliation-detail', 'tax-reconciliation-warnings');
  },
};
