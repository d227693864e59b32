import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { NOW, testDocument } from '../../rules/capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import { EligibleLitresPage } from '../eligible-litres/EligibleLitresPage';
import { Vat201Page } from '../vat201/Vat201Page';
import { ClosePage } from './ClosePage';
import { ExportLockSection } from '../exports/ExportLockSection';
import { lockSelectedPeriod } from '../../rules/close/periodClose';

const now = () => NOW;
const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');
const noPeriod = (): DieselDocument => ({ ...testDocument(), periods: [], selectedPeriodId: '' });

describe('close and claim screens', () => {
  it('shows a locked period with its stamp, the unlock field enabled and clean-week closing disabled', () => {
    const doc = lockSelectedPeriod(testDocument(), '2026-08-01T09:00:00.000Z', 'AB');
    const html = renderToStaticMarkup(createElement(ClosePage, { doc, updateDoc: () => undefined, now }));
    // The lock time as a date and time in this computer's zone, not its stored stamp.
    expect(text(html)).toContain(`The selected period is locked. Locked at ${new Intl.DateTimeFormat('en-ZA', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date('2026-08-01T09:00:00.000Z'))} by AB.`);
    expect(html).toMatch(/<button type="button" disabled="">Close all clean weeks<\/button>/);
    expect(html).toMatch(/<button type="button" disabled="">Lock period<\/button>/);
    expect(html).toMatch(/placeholder="e.g. Correct supplier invoice allocation" value=""\/>/);
    expect(text(html)).toContain('Nothing open. Dip differences from week check-in will show up here.');
  });

  it('shows resolved exceptions with their status words and last stamp', () => {
    const base = testDocument();
    const resolution = (by: string, action: string, toStatus: string) => ({ id: 'res-1', at: 't', by, action, reason: 'Reviewed', toStatus });
    const exceptions = [
      { id: 'ex-a', kind: 'tank_variance', status: 'Explained', title: 'W27 short', detail: '', createdAt: 't', updatedAt: 't', resolutions: [resolution('AB', 'Record tank variance review', 'Explained')] },
      { id: 'ex-b', kind: 'tank_variance', status: 'Approved', title: 'W28 short', detail: '', createdAt: 't', updatedAt: 't', resolutions: [resolution('CD', 'Accept tank variance adjustment control', 'Approved')] },
      { id: 'ex-c', kind: 'missing_sheet', status: 'Approved', title: 'Sheet lost', detail: '', createdAt: 't', updatedAt: 't', resolutions: [] },
    ];
    const html = renderToStaticMarkup(createElement(ClosePage, { doc: { ...base, exceptions } as DieselDocument, updateDoc: () => undefined, now }));
    const resolved = html.slice(html.indexOf('aria-label="Resolved exceptions"'));
    expect([...resolved.matchAll(/<tr><td>([^<]*)<\/td><td>([^<]*)<\/td><td>([^<]*)<\/td><\/tr>/g)].map((m) => m.slice(1))).toEqual([
      ['W27 short', 'Reviewed', 'AB, Record tank variance review'],
      ['W28 short', 'Adjustment accepted', 'CD, Accept tank variance adjustment control'],
      ['Sheet lost', 'Approved', 'n/a'],
    ]);
  });

  it('asks for initials and names the weeks without a sheet', () => {
    const base = testDocument();
    const doc = { ...base, business: { ...base.business, reviewerInitials: '', contactName: '' } };
    const html = text(renderToStaticMarkup(createElement(ClosePage, { doc, updateDoc: () => undefined, now })));
    expect(html).toContain('Set your initials under Company setup so resolutions and lock actions are stamped.');
    expect(html).toContain('Nothing open. 5 weeks of this period still need a sheet before it can be locked.');
    expect(html).toContain('5 weeks of this period still have no issue sheet: 2026-W27, 2026-W28, 2026-W29, 2026-W30, 2026-W31. Generate them before locking.');
  });

  it.each([
    [Vat201Page, 'Select a claim period before reviewing VAT201 diesel-refund support. Period-specific figures and review history are not created without a selected period.'],
    [EligibleLitresPage, 'Select a claim period before reviewing eligible litres. Totals stay empty until a period is selected.'],
  ])('%o without a period says so', (page, message) => {
    const html = renderToStaticMarkup(createElement(page as typeof Vat201Page, { doc: noPeriod(), updateDoc: () => undefined, now }));
    expect(text(html)).toContain(message);
  });

  it('disables the evidence download and the exports lock without a current VAT201 review', () => {
    const doc = testDocument();
    const html = renderToStaticMarkup(createElement(EligibleLitresPage, { doc, now }));
    expect(html).toMatch(/<button type="button" disabled="">Download evidence extract<\/button>/);
    expect(text(html)).toContain('Complete a current VAT201 review before downloading claim evidence. Complete the period eligibility sign-off before reviewing VAT201 support.');
    const lock = text(renderToStaticMarkup(createElement(ExportLockSection, { doc, updateDoc: () => undefined, now })));
    expect(lock).toContain('Locking marks July as closed for controlled review actions. It is separate from workbook generation. Status is currently Draft.');
    expect(renderToStaticMarkup(createElement(ExportLockSection, { doc, updateDoc: () => undefined, now }))).toMatch(/<button type="button" disabled="">Lock selected period<\/button>/);
  });
});
