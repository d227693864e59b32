import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import { AuditPage, relatedRecordTarget } from './AuditPage';
import { claimInsight } from '../../shell/claimInsight';

const now = new Date('2027-04-02T08:00:00.000Z');

describe('audit page', () => {
  it('shows the Critical rows first with their counts, the stored status and note, and the no-period notice', () => {
    const base = newClaimDocument(now);
    const doc = { ...base, business: { ...base.business, id: 'biz' }, auditOverrides: [{ issueId: 'client-vat-missing:biz', status: 'AcceptedRisk', reviewerNote: 'VAT number applied for', updatedAt: now.toISOString() }] };
    const html = renderToStaticMarkup(createElement(AuditPage, { doc, updateDoc: () => undefined, now: () => now }));
    expect(html).toContain('No claim period selected. Create one via Manage periods so audits can filter purchases and usage into the right VAT window.');
    expect(html).toContain('All (3)');
    expect(html).toContain('Critical (3)');
    expect(html).toContain('Accepted risk (1)');
    expect(html).toContain('Open (2)');
    const titles = [...html.matchAll(/<h3>([^<]*)<\/h3>/g)].map((m) => m[1]);
    expect(titles).toEqual(['No VAT claim period selected', 'VAT number missing', 'Not registered for diesel refunds']);
    expect(html).toContain('value="VAT number applied for"');
    expect(html).toContain('Why it matters: Diesel refunds run through the VAT system.');
    // Category and record kind in words, never their keys.
    expect(html).toContain('<p>Missing data · Company</p>');
    expect(html).toContain('<p>Claim risk · Company</p>');
    expect(html).not.toMatch(/ClaimRisk|MissingData|BusinessEntity/);
  });

  it('gives the frame the open findings and no readiness badge without a period', () => {
    const base = newClaimDocument(now);
    const doc = { ...base, auditOverrides: [{ issueId: `client-vat-missing:${base.business.id}`, status: 'Resolved', reviewerNote: '', updatedAt: '' }] };
    expect([claimInsight.openFindings(doc), claimInsight.readiness(doc)]).toEqual([2, null]);
  });
});

describe("a row's related record", () => {
  it.each([
    [{ relatedRecordType: 'ExceptionRecord', relatedRecordId: 'ex-tv-tw-28' }, { page: 'exceptions', options: { exceptionId: 'ex-tv-tw-28' } }],
    [{ relatedRecordType: 'LitreMovement', relatedRecordId: 'mv-1' }, { page: 'eligibility', options: { movementId: 'mv-1' } }],
    [{ relatedRecordType: 'TankWeek', relatedRecordId: 'tw-28' }, { page: 'audit', options: {} }],
    [{ relatedRecordType: 'BusinessEntity', relatedRecordId: 'biz' }, { page: 'audit', options: {} }],
  ] as const)('%o opens %o', (issue, target) => {
    expect(relatedRecordTarget(issue)).toEqual(target);
  });
});
