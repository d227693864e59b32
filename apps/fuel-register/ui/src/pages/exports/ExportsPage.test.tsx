import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { NOW } from '../../rules/capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import { DRAFT_NOTE, ExportsPage } from './ExportsPage';
import { draftClaim, reviewedClaim } from '../../services/workbooks/testWorkbookClaim';
import { exported, reviewed, signedClaim } from '../../rules/workflow/testWorkflow';
import { DashboardPage } from '../dashboard/DashboardPage';
import { claimInsight } from '../../shell/claimInsight';
import { periodWorkflowOf } from '../../rules/workflow/periodWorkflow';
import { readinessText } from '../../rules/status/badges';

const now = () => NOW;
const render = (doc: DieselDocument) => renderToStaticMarkup(createElement(ExportsPage, { doc, updateDoc: () => undefined, now }));
const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');

describe('the exports page', () => {
  it('offers the final workbook once the gate is open, with the lock and the backup', () => {
    const html = render(reviewedClaim());
    // Four weeks of the period still have no sheet: the workbook can be made, but the period is not ready.
    expect(text(html)).toContain(
      'Not ready for filing yet The final workbook can be generated, but the period still needs: Generate remaining weekly sheets 4 weeks of this period have no issue sheet yet: 2026-W27, 2026-W29, 2026-W30, 2026-W31.',
    );
    expect(text(html)).not.toContain('Final accountant workbook is ready');
    expect(html).toMatch(/<button type="button">Export accountant evidence workbook<\/button><button type="button">Export draft workbook<\/button>/);
    expect(text(html)).toContain('Selected period: July 2026 (01/07/2026 to 31/07/2026)');
    expect(text(html)).toContain('Eligibility sign-off Current VAT201 review reviewed current');
    expect(text(html)).toContain('Estimated refund R 175.00');
    expect(text(html)).toContain('Cover Claim Summary VAT201 Support Purchases Tank Reconciliation Tank Movements Weekly Sheets Issue Register Eligibility History Period Sign-offs Exceptions &amp; Risks Evidence Index Registers');
    expect(text(html)).toContain('After review: lock this period?');
    expect(text(html)).toContain('Full JSON backup');
  });

  it.each([
    ['without a VAT201 review', () => draftClaim(), 'Complete the current VAT201 review first.', 'Go to VAT201', true],
    ['without a period', () => ({ ...draftClaim(), periods: [], selectedPeriodId: '' }), 'Select a claim period before exporting final claim support.', 'Manage claim periods', false],
  ] as const)('blocks the final workbook %s', (_what, make, summary, action, draftOpen) => {
    const html = render(make());
    expect(text(html)).toContain('Final accountant workbook is blocked');
    expect(text(html)).toContain(summary);
    expect(text(html)).toContain(action);
    expect(text(html)).toContain(DRAFT_NOTE);
    expect(html).toContain('<button type="button" disabled="">Export accountant evidence workbook</button>');
    expect(html).toContain(draftOpen ? '<button type="button">Export draft workbook</button>' : '<button type="button" disabled="">Export draft workbook</button>');
  });

  // One readiness: the header's badge, the dashboard and the exports page
  // say the same of the period.
  const complete = () => exported(reviewed(signedClaim()), 'final');
  const withoutSheets = () => {
    const done = complete();
    return { ...done, sheets: done.sheets.filter((s) => s.status === 'Posted') };
  };
  it.each([
    // what, the document, the badge, whether the exports page says it is not ready, what the dashboard says
    ['a finished period', complete, 'Ready', false, 'ready for filing / retained evidence'],
    ['a reviewed period whose final workbook is still to make', () => reviewed(signedClaim()), 'Ready', false, 'Ready to export the final period-scoped evidence workbook'],
    ['a finished period with weeks still without a sheet', withoutSheets, 'Needs review', true, 'Not ready for filing yet'],
    ['a reviewed claim with weeks without a sheet', () => reviewedClaim(), 'Needs review', true, 'Generate remaining weekly sheets'],
  ] as const)('says the same of %s on every screen', (_what, make, badge, notReady, dashboardSays) => {
    const doc = make();
    expect(readinessText[claimInsight.readiness(doc)!]).toBe(badge);
    const exportsText = text(render(doc));
    expect(exportsText.includes('Final accountant workbook is ready')).toBe(!notReady);
    expect(exportsText.includes('Not ready for filing yet')).toBe(notReady);
    const dashboard = text(
      renderToStaticMarkup(createElement(DashboardPage, { doc, workflow: periodWorkflowOf(doc), isSampleDemo: false, onNavigate: () => undefined, timeZone: 'UTC' })),
    );
    expect(dashboard).toContain(dashboardSays);
    expect(dashboard.includes('ready for filing / retained evidence')).toBe(dashboardSays === 'ready for filing / retained evidence');
  });
});
