// The audit page: the selected period's issue register, filtered and sorted
// by severity, with the reviewer's note and status for each row.

import { useState } from 'react';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { litresText } from '../../rules/ledger/units';
import { buildClaimSummary, type ClaimSummary } from '../../rules/refunds/claimSummary';
import { periodRegister } from '../../rules/register/periodRegister';
import { decisionText, reviewActivity } from '../../rules/review-items/reviewActivity';
import type { NavigateOptions, PageId } from '../../pieces/navigation/pages';
import { ISSUE_CATEGORY_TEXT, ISSUE_STATUS_TEXT, overridesOf, RELATED_RECORD_TEXT, sortBySeverity, storeOverride, type AuditIssue, type IssueStatus } from '../../rules/register/issueRegister';
import { stampText } from '../../rules/dates/stamps';

export const AUDIT_INTRO =
  'This screen shows missing information, unexplained litres and possible control weaknesses. Auditors can use this to show where diesel controls are strong or weak. Issues are generated from the records themselves. They cannot be deleted, only resolved by fixing the data or explicitly accepted as a risk (which stays on record). Tank variance and period-scoped checks use the selected claim period.';

type Filter = 'All' | 'Critical' | 'High' | 'Warning' | 'Open' | 'Resolved' | 'AcceptedRisk';
const FILTERS: Filter[] = ['All', 'Critical', 'High', 'Warning', 'Open', 'Resolved', 'AcceptedRisk'];
const filterText = (f: Filter) => (f === 'AcceptedRisk' ? 'Accepted risk' : f);
const matches = (issue: AuditIssue, f: Filter) => f === 'All' || issue.severity === f || issue.status === f;

const L = (ml: number) => litresText(ml, 3);

/** Where a row's related record opens: an exception on the exceptions page, a movement on the eligibility page, anything else here. */
export function relatedRecordTarget(issue: Pick<AuditIssue, 'relatedRecordType' | 'relatedRecordId'>): { page: PageId; options: NavigateOptions } {
  if (issue.relatedRecordType === 'ExceptionRecord') return { page: 'exceptions', options: { exceptionId: issue.relatedRecordId } };
  if (issue.relatedRecordType === 'LitreMovement') return { page: 'eligibility', options: { movementId: issue.relatedRecordId } };
  return { page: 'audit', options: {} };
}

/** The selected period's review events, newest first, each marked current, stale or superseded. */
export function ReviewActivity({ doc, summary }: { doc: DieselDocument; summary: ClaimSummary | null }) {
  const rows = summary ? reviewActivity(summary.eligibilityReview, doc.eligibilityReviewEvents ?? []) : [];
  return (
    <section className="fuel-review-activity" aria-labelledby="fuel-review-activity-title">
      <h2 id="fuel-review-activity-title">Eligibility review activity</h2>
      <p>Append-only item decisions for the selected period. Older events remain visible after a replacement or when current facts make the latest decision stale.</p>
      {!summary ? (
        <p>Select a period to view eligibility review history.</p>
      ) : rows.length === 0 ? (
        <p>No eligibility review events have been saved for this period.</p>
      ) : (
        <ol>
          {rows.map(({ event: e, mark, subject, litresMl, priorDecision }) => (
            <li key={e.id} data-review-event-id={e.id}>
              <p>
                <strong>{mark}</strong> {`${subject} · ${L(litresMl)}`}
              </p>
              <p>{`${decisionText(priorDecision)} → ${decisionText(e.decision)} · ${e.reviewerInitials} · ${stampText(e.reviewedAt)}`}</p>
              <p>{`${L(e.eligibleMl)} eligible + ${L(e.nonEligibleMl)} non-eligible + ${L(e.unresolvedMl)} unresolved`}</p>
              <p>{`Reason: ${e.note.trim() === '' ? 'Unchanged deterministic confirmation' : e.note}${e.source === 'batch' ? ` · Batch ${e.batchId ?? ''}` : ''}`}</p>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

export interface AuditPageProps {
  doc: DieselDocument;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
  onNavigate?: (page: PageId, options?: NavigateOptions) => void;
  now?: () => Date;
}

export function AuditPage({ doc, updateDoc, onNavigate, now = () => new Date() }: AuditPageProps) {
  const [filter, setFilter] = useState<Filter>('All');
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [message, setMessage] = useState<string | null>(null);
  const at = now();
  const summary = selectedPeriod(doc) ? buildClaimSummary(doc, { now: at }) : null;
  const rows = sortBySeverity(periodRegister(doc, at, summary));
  const stored = overridesOf(doc.auditOverrides);
  const shown = rows.filter((r) => matches(r, filter));
  const noteOf = (r: AuditIssue) => drafts[r.id] ?? stored.get(r.id)?.reviewerNote ?? '';
  const store = (r: AuditIssue, status: IssueStatus, accepting = false) => {
    const note = noteOf(r);
    const first = storeOverride(doc, r, status, note, now(), accepting);
    if (!first.ok) {
      setMessage(first.message);
      return;
    }
    setMessage(null);
    updateDoc((latest) => {
      const next = storeOverride(latest, r, status, note, now(), accepting);
      return next.ok ? next.doc : latest;
    });
  };
  return (
    <section className="fuel-audit" aria-labelledby="fuel-audit-title">
      <h2 id="fuel-audit-title">Audit log / control weaknesses</h2>
      <p>{AUDIT_INTRO}</p>
      {!selectedPeriod(doc) && <p role="note">No claim period selected. Create one via Manage periods so audits can filter purchases and usage into the right VAT window.</p>}
      <div role="group" aria-label="Filter issues">
        {FILTERS.map((f) => (
          <button key={f} type="button" aria-pressed={filter === f} onClick={() => setFilter(f)}>
            {`${filterText(f)} (${rows.filter((r) => matches(r, f)).length})`}
          </button>
        ))}
      </div>
      {message && <p role="alert">{message}</p>}
      {shown.length === 0 ? (
        <p>{rows.length === 0 ? 'No audit issues. The captured records look clean.' : 'No issues match this filter.'}</p>
      ) : (
        <ul className="fuel-audit-rows">
          {shown.map((r) => (
            <li key={r.id} data-issue-id={r.id}>
              <p>
                <strong>{r.severity}</strong> · {ISSUE_STATUS_TEXT[r.status]}
              </p>
              <h3>{r.title}</h3>
              <p>{`${ISSUE_CATEGORY_TEXT[r.category]} · ${RELATED_RECORD_TEXT[r.relatedRecordType]}`}</p>
              {relatedRecordTarget(r).page !== 'audit' && (
                <button
                  type="button"
                  onClick={() => {
                    const target = relatedRecordTarget(r);
                    onNavigate?.(target.page, target.options);
                  }}
                >
                  Open related record
                </button>
              )}
              <p>{`Why it matters: ${r.explanationPlainEnglish}`}</p>
              <p>{`Suggested action: ${r.suggestedAction}`}</p>
              <label>
                Reviewer note
                <input
                  type="text"
                  placeholder="e.g. investigated: once-off spillage, procedure updated"
                  value={noteOf(r)}
                  onChange={(e) => setDrafts((d) => ({ ...d, [r.id]: e.target.value }))}
                  onBlur={() => {
                    if (drafts[r.id] !== undefined) store(r, r.status);
                  }}
                />
              </label>
              {r.status !== 'Open' && (
                <button type="button" onClick={() => store(r, 'Open')}>
                  Reopen
                </button>
              )}
              {r.status !== 'Resolved' && (
                <button type="button" onClick={() => store(r, 'Resolved')}>
                  Mark resolved
                </button>
              )}
              {r.status !== 'AcceptedRisk' && (
                <button type="button" disabled={noteOf(r).trim() === ''} onClick={() => store(r, 'AcceptedRisk', true)}>
                  Accept risk
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      <ReviewActivity doc={doc} summary={summary} />
    </section>
  );
}
