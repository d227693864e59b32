import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { NOW } from '../../rules/capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import { DRAFT_NOTE, ExportsPage } from './ExportsPage';
import { draftClaim, reviewedClaim } from '../../services/workbooks/testWorkbookClaim';

const now = () => NOW;
const render = (doc: DieselDocument) => renderToStaticMarkup(createElement(ExportsPage, { doc, updateDoc: () => undefined, now }));
const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');

describe('the exports page', () => {
  it('offers the final workbook once the gate is open, with the lock and the backup', () => {
    const html = render(reviewedClaim());
    expect(text(html)).toContain(
      'Final accountant workbook is ready Eligibility sign-off and VAT201 support review are current. The final workbook will use the shared reviewed snapshot; generating it will not change period status.',
    );
    expect(html).toMatch(/<button type="button">Export accountant evidence workbook<\/button><button type="button">Export draft workbook<\/button>/);
    expect(text(html)).toContain('Selected period: 2026-07 (2026-07-01 to 2026-07-31)');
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
});
