import { renderToStaticMarkup } from 'react-dom/server';
import type { ReactElement } from 'react';
import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import type { TaxWorkbookDocument } from '../document/document';
import { TaxWorkbookProvider } from '../store/TaxWorkbookProvider';
import { TaxWorkbookStore, type TaxCall } from '../store/workbookStore';
import { AssessedLossWorksheet } from './AssessedLossWorksheet';
import { CurrentTaxPage } from './CurrentTaxPage';
import { FarmingWorksheet } from './FarmingWorksheet';
import type { WorksheetName } from './worksheets';
import { ControlDialog } from '../controls/ControlDialog';
import { DeferredTaxPage } from './DeferredTaxPage';
import { DisclosuresPage } from './DisclosuresPage';
import { JournalsPage } from './JournalsPage';
import { PriorYearReviewDialog } from './PriorYearReviewDialog';
import { ReconciliationPage } from './ReconciliationPage';
import { ScheduleWorkspace } from './ScheduleWorkspace';
import { limitNilAsNonFarming, looksAfterDeduction } from './farming';

const call = (() => Promise.reject(new Error('no command in this test'))) as unknown as TaxCall;

/** The markup of a page over a store holding the document, compiled. */
function markupOf(document: TaxWorkbookDocument, page: ReactElement): string {
  const store = new TaxWorkbookStore({ call });
  store.updateWorkbook(() => document);
  store.compileWorkbook();
  return renderToStaticMarkup(
    <TaxWorkbookProvider call={call} store={store}>
      {page}
    </TaxWorkbookProvider>,
  );
}

const base = createDefaultDocument();
const electionNeeded: TaxWorkbookDocument = {
  ...base,
  currentTax: {
    ...base.currentTax,
    accountingProfit: 3000000,
    assessedLossBroughtForward: 5000000,
    donations: { currentYearDonations: 200000, addBackChoice: 'expensed' },
  },
};

describe('the section 20 election dialog', () => {
  it('is captioned "Section 20" and has its three answers in the footer, dismissal first', () => {
    const html = markupOf(electionNeeded, <AssessedLossWorksheet />);
    const dialog = html.slice(html.indexOf('role="alertdialog"'));
    expect(dialog).toContain('<p class="tax-dialog__eyebrow">Section 20</p>');
    expect(dialog).not.toContain('Workbook control');
    const body = dialog.slice(dialog.indexOf('tax-dialog__body'), dialog.indexOf('tax-dialog__footer'));
    expect(body).not.toContain('<button');
    const footer = dialog.slice(dialog.indexOf('tax-dialog__footer'));
    const buttons = [...footer.matchAll(/<button[^>]*>([^<]*)<\/button>/g)].map((m) => m[1]);
    expect(buttons).toEqual(["I&#x27;ll choose on this page", 'Before the donation', 'After the donation — Ledvik&#x27;s reading']);
  });
});

/** The markup of the element carrying a guide target, up to the next sibling section. */
const sectionOf = (html: string, target: string) => {
  const start = html.indexOf(`data-guide-target="${target}"`);
  if (start < 0) throw new Error(`no element carries ${target}`);
  return html.slice(start, html.indexOf('data-guide-target=', start + target.length + 20));
};

const donationExpensed: TaxWorkbookDocument = {
  ...base,
  currentTax: { ...base.currentTax, accountingProfit: 1000000, donations: { currentYearDonations: 50000, accountingTreatment: 'expensed' } },
};

describe('the taxable income section', () => {
  it('shows the section 18A add-back with the link to the donations worksheet', () => {
    const html = markupOf(donationExpensed, <CurrentTaxPage />);
    const lines = sectionOf(html, 'tax-donations-generated-lines');
    expect(lines).toContain('Donations expensed in the accounts — added back');
    expect(lines).toContain('R\u00a050\u00a0000');
    expect(lines).toContain('>Open donations worksheet</button>');
  });

  it('shows no link to the donations worksheet without section 18A lines', () => {
    expect(sectionOf(markupOf(base, <CurrentTaxPage />), 'tax-donations-generated-lines')).not.toContain('Open donations worksheet');
  });
});

const farmingTopDown = (fields: Record<string, unknown>): TaxWorkbookDocument => ({
  ...base,
  currentTax: {
    ...base.currentTax,
    accountingProfit: 500000,
    capitalDevelopment: {
      ...base.currentTax.capitalDevelopment,
      farmingLimit: { path: 'top_down', broughtForwardQualifyingBalance: 100000, useAllowedDeduction: true, ...fields },
    },
  },
});

describe('the farming worksheet on the top-down path', () => {
  it.each([
    ['taxable income after the deduction typed', { taxableIncomeBeforeLimitedCapitalDevelopment: 400000 }, looksAfterDeduction],
    ['taxable income before the deduction equal to non-farming', { taxableIncomeBeforeLimitedCapitalDevelopment: 300000, nonFarmingTaxableIncome: 300000 }, limitNilAsNonFarming],
  ])('shows its status line when %s, between the two fields', (_case, fields, line) => {
    const html = markupOf(farmingTopDown(fields), <FarmingWorksheet onOptOut={() => undefined} />);
    const at = html.indexOf(line);
    expect(at).toBeGreaterThan(html.indexOf('Use compiled figure'));
    expect(at).toBeLessThan(html.indexOf('Non-farming taxable income'));
    const other = line === looksAfterDeduction ? limitNilAsNonFarming : looksAfterDeduction;
    expect(html).not.toContain(other);
  });

  it('shows neither status line for the figure before the deduction', () => {
    const html = markupOf(farmingTopDown({ taxableIncomeBeforeLimitedCapitalDevelopment: 500000 }), <FarmingWorksheet onOptOut={() => undefined} />);
    expect(html).not.toContain(looksAfterDeduction);
    expect(html).not.toContain(limitNilAsNonFarming);
    expect(html).toContain('Capital development — utilised this year');
  });
});

const targetsOf = (html: string) => new Set([...html.matchAll(/data-guide-target="([^"]+)"/g)].map((m) => m[1]));

// A workbook in which every conditional anchor of the computation page shows:
// a farming deduction driving capital development, a donation over its limit
// (so an owned line, a carry-forward and its recognition panel), a loss
// brought forward whose limit needs the election.
const everything: TaxWorkbookDocument = {
  ...base,
  currentTax: {
    ...base.currentTax,
    accountingProfit: 3000000,
    assessedLossBroughtForward: 5000000,
    donations: { currentYearDonations: 900000, accountingTreatment: 'expensed' },
    capitalDevelopment: {
      ...base.currentTax.capitalDevelopment,
      farmingLimit: { path: 'bottom_up', farmingIncome: 200000, broughtForwardQualifyingBalance: 100000, useAllowedDeduction: true },
    },
  },
};

describe('the guide anchors of the computation page and its worksheets', () => {
  const page = [
    'tax-current-summary',
    'tax-accounting-profit',
    'tax-current-profit',
    'tax-capital-development-disclosure',
    'tax-farming-disclosure',
    'tax-farming-open',
    'tax-rules-settings',
    'tax-permanent-differences',
    'tax-permanent-differences-suggested-toggle',
    'tax-temporary-differences',
    'tax-temporary-differences-suggested-toggle',
    'tax-temporary-differences-owned-generated',
    'tax-cgt-disclosure',
    'tax-cgt-open',
    'tax-donations-disclosure',
    'tax-donations-open',
    'tax-doubtful-debts-disclosure',
    'tax-doubtful-debts-open',
    'tax-current-balance',
    'tax-cgt-generated-lines',
    'tax-farming-generated-lines',
    'tax-doubtful-debts-generated-lines',
    'tax-donations-generated-lines',
    'tax-s6quat-disclosure',
    'tax-s6quat-open',
    'tax-current-presentation',
    'tax-assessed-loss-open',
    'tax-current-sticky-total',
  ];
  const worksheets: [WorksheetName, string[]][] = [
    ['assessed-loss', ['tax-assessed-loss-opening', 'tax-assessed-loss-recognition', 'tax-assessed-loss-results', 'tax-s20-limit-wizard', 'tax-s20-election']],
    ['cgt', ['tax-cgt-workpaper', 'tax-cgt-workpaper-content', 'tax-cgt-warnings']],
    ['donations', ['tax-donations-workpaper', 'tax-donations-workpaper-content', 'tax-donations-result', 'tax-donations-recognition']],
    ['doubtful-debts', ['tax-doubtful-debts-workpaper', 'tax-doubtful-debts-workpaper-content']],
    ['farming', ['tax-farming-workpaper', 'tax-farming-workpaper-content', 'capdev-deferred-blocked']],
    ['s6quat', ['tax-s6quat-workpaper', 'tax-s6quat-workpaper-content', 'tax-s6quat-warnings']],
  ];

  it.each(worksheets)('with the %s worksheet open, every anchor of the page and of the worksheet is on the screen', (worksheet, own) => {
    const targets = targetsOf(markupOf(everything, <CurrentTaxPage initialWorksheet={worksheet} />));
    expect([...page, ...own].filter((target) => !targets.has(target))).toEqual([]);
  });

  it('the frame of the assessed loss worksheet carries the opening anchor as well as its first panel', () => {
    const html = markupOf(everything, <CurrentTaxPage initialWorksheet="assessed-loss" />);
    expect(html.match(/data-guide-target="tax-assessed-loss-opening"/g)).toHaveLength(2);
  });

  it('the control dialog carries its target, and names its title and body after it', () => {
    const html = renderToStaticMarkup(
      <ControlDialog title="Change it?" target="tax-rules-declaration" confirmLabel="Apply" onCancel={() => undefined} onConfirm={() => undefined}>
        <p>Body</p>
      </ControlDialog>,
    );
    expect(html).toContain('data-guide-target="tax-rules-declaration"');
    expect(html).toContain('<h2 id="tax-rules-declaration-title">Change it?</h2>');
    expect(html).toContain('id="tax-rules-declaration-description"');
    expect(html).toContain('<p class="tax-dialog__eyebrow">Workbook control</p>');
  });
});

// Profit, a permanent difference and a deferred tax schedule with an
// incomplete measured row, a complete one and a balance-only one; a prior-year
// review with a row to investigate and an incomplete one.
const results: TaxWorkbookDocument = {
  ...base,
  currentTax: { ...base.currentTax, accountingProfit: 1000000 },
  deferredTax: {
    ...base.deferredTax,
    schedule: [
      { id: 'r1', description: 'Wear and tear', inputMode: 'measured', openingBalance: 0, closingBalance: 0 },
      { id: 'r2', description: 'Leave pay', inputMode: 'measured', itemKind: 'liability', openingCarryingAmount: 0, openingTaxBase: 0, closingCarryingAmount: 30000, closingTaxBase: 0 },
      { id: 'r3', description: 'Prepaid', inputMode: 'manual', position: 'liability', openingBalance: 100, closingBalance: 200 },
    ],
    priorYearReview: [
      { id: 'p1', item: 'Leave pay', priorPerSchedule: 100, priorPerFS: 90 },
      { id: 'p2', item: '', priorPerSchedule: 0 },
    ],
  },
};

describe('the guide anchors of the deferred tax and results pages', () => {
  it.each([
    ['the deferred tax page', <DeferredTaxPage />, ['tax-deferred-overview', 'tax-deferred-expand', 'tax-deferred-consistency', 'tax-linked-difference', 'tax-measured-row', 'tax-manual-row', 'tax-incomplete-row', 'tax-incomplete-warning']],
    ['the prior-year review', <PriorYearReviewDialog onClose={() => undefined} />, ['tax-prior-year-review', 'tax-prior-year-investigate', 'tax-prior-year-incomplete']],
    ['the reconciliation page', <ReconciliationPage />, ['tax-reconciliation-summary', 'tax-reconciliation-detail', 'tax-reconciliation-warnings']],
    ['the journals page', <JournalsPage />, ['tax-journals', 'tax-current-journal', 'tax-deferred-journal']],
    ['the disclosures page', <DisclosuresPage />, ['tax-disclosures', 'tax-disclosure-note', 'tax-disclosure-deferred', 'tax-disclosure-effective-rate']],
    [
      'the schedule workspace',
      <ScheduleWorkspace chip="No linked rows" actions={null} onClose={() => undefined}>
        <p>rows</p>
      </ScheduleWorkspace>,
      ['tax-deferred-workspace'],
    ],
  ] as const)('%s carries its anchors', (_page, element, anchors) => {
    const targets = targetsOf(markupOf(results, element));
    expect(anchors.filter((target) => !targets.has(target))).toEqual([]);
  });

  it('puts each schedule row anchor on the right row, and the missing-inputs anchor on that row\'s line', () => {
    const html = markupOf(results, <DeferredTaxPage />);
    expect(html).toMatch(/data-row-id="r1" data-guide-target="tax-incomplete-row"/);
    expect(html).toMatch(/data-row-id="r2" data-guide-target="tax-measured-row"/);
    expect(html).toMatch(/data-row-id="r3" data-guide-target="tax-manual-row"/);
    const warning = html.slice(html.indexOf('data-guide-target="tax-incomplete-warning"'));
    expect(warning.slice(0, 300)).toContain('Closing carrying amount and closing tax base are not entered.');
  });
});

describe('the pages’ guide buttons', () => {
  const guideButtons = (html: string) => [...html.matchAll(/<button type="button" data-guide-target="(tax-guide-entry-[a-z-]+)"[^>]*>Guide<\/button>/g)].map((m) => m[1]);

  it.each([
    ['assessed-loss', ['tax-guide-entry-assessed-loss-section', 'tax-guide-entry-assessed-loss']],
    ['cgt', ['tax-guide-entry-assessed-loss-section', 'tax-guide-entry-cgt']],
    ['farming', ['tax-guide-entry-assessed-loss-section', 'tax-guide-entry-farming']],
    ['s6quat', ['tax-guide-entry-assessed-loss-section']],
    ['donations', ['tax-guide-entry-assessed-loss-section']],
  ] as const)('the Current Tax page with the %s worksheet open offers Guide on %j', (worksheet, buttons) => {
    expect(guideButtons(markupOf(results, <CurrentTaxPage initialWorksheet={worksheet} onGuide={() => undefined} />))).toEqual(buttons);
  });

  it('offers no Guide on the Current Tax page when the shell gives no guide', () => {
    expect(guideButtons(markupOf(results, <CurrentTaxPage initialWorksheet="cgt" />))).toEqual([]);
  });

  it('the Deferred Tax page offers Guide and marks every schedule row with its id for the guide', () => {
    const html = markupOf(results, <DeferredTaxPage onGuide={() => undefined} />);
    expect(guideButtons(html)).toEqual(['tax-guide-entry-deferred']);
    expect([...html.matchAll(/data-guide-deferred-row-id="([^"]+)"/g)].map((m) => m[1])).toEqual(['r1', 'r2', 'r3']);
    expect(guideButtons(markupOf(results, <DeferredTaxPage />))).toEqual([]);
  });
});
