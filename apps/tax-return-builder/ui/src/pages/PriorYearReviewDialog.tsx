// The prior-year deferred tax balance review: a full-screen dialog over the
// deferred tax page comparing each schedule row's opening balance with the
// signed prior-year statements. It records only; the tax figures ignore it.

import { useEffect, useRef } from 'react';
import { AmountField } from '../controls/AmountField';
import { wholeRand } from '../controls/amountRules';
import { priorYearReviewStatus, priorYearStatusLabels } from '../deferred/priorYearReview';
import { readAmount } from '../document/amounts';
import type { PriorYearReviewRow } from '../document/document';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { reviewTotals } from './deferredPage';

export function PriorYearReviewDialog({ onClose }: { onClose: () => void }) {
  const { currentWorkbook: document, updateWorkbook } = useTaxWorkbook();
  const close = useRef<HTMLButtonElement>(null);
  const rows = document.deferredTax.priorYearReview;
  const hasSchedule = document.deferredTax.schedule.length > 0;
  useEffect(() => {
    const before = window.document.activeElement as HTMLElement | null;
    const overflow = window.document.body.style.overflow;
    window.document.body.style.overflow = 'hidden';
    close.current?.focus();
    return () => {
      window.document.body.style.overflow = overflow;
      if (before && window.document.contains(before)) before.focus();
    };
  }, []);
  const update = (id: string, fields: Partial<PriorYearReviewRow>) =>
    updateWorkbook((current) => ({
      ...current,
      deferredTax: { ...current.deferredTax, priorYearReview: current.deferredTax.priorYearReview.map((row) => (row.id === id ? { ...row, ...fields } : row)) },
    }));
  const totals = reviewTotals(rows);

  return (
    <div
      className="tax-worksheet-frame"
      role="dialog"
      aria-modal="true"
      aria-labelledby="tax-prior-year-title"
      data-guide-target="tax-prior-year-review"
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <header className="tax-panel__heading tax-topbar">
        <div>
          <h2 id="tax-prior-year-title">Prior-year deferred tax balance review</h2>
          <p className="tax-meta">Compare schedule opening balances with the signed prior-year AFS. This optional comparison does not feed the tax calculation.</p>
        </div>
        <button ref={close} type="button" onClick={onClose}>
          Close review
        </button>
      </header>
      <div className="tax-worksheet-frame__body">
        {!hasSchedule ? (
          <p>Add deferred-tax schedule rows first. This review mirrors those rows and does not create separate calculation items.</p>
        ) : (
          <table className="tax-table">
            <thead>
              <tr>
                <th>Deferred item</th>
                <th>Opening per schedule (R)</th>
                <th>Signed prior-year AFS (R)</th>
                <th>Difference (R)</th>
                <th>Status</th>
                <th>Reference / explanation</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => {
                const status = priorYearReviewStatus(row);
                const firstOfStatus = rows.findIndex((r) => priorYearReviewStatus(r) === status) === index;
                return (
                  <tr key={row.id}>
                    <td>{row.item}</td>
                    <td className="tax-amount">{wholeRand(readAmount(row.priorPerSchedule))}</td>
                    <td>
                      <AmountField label={`${row.item ?? ''} signed prior-year AFS balance`} kind="plain" value={readAmount(row.priorPerFS)} onCommit={(value) => update(row.id, { priorPerFS: value })} />
                    </td>
                    <td className="tax-amount">{wholeRand(readAmount(row.priorPerSchedule) - readAmount(row.priorPerFS))}</td>
                    <td>
                      <span
                        className={status === 'agrees' ? 'tax-chip tax-chip--good' : 'tax-chip tax-chip--review'}
                        data-guide-target={firstOfStatus && status !== 'agrees' ? `tax-prior-year-${status}` : undefined}
                      >{priorYearStatusLabels[status]}</span>
                    </td>
                    <td>
                      <input
                        type="text"
                        aria-label={`${row.item ?? ''} review reference`}
                        placeholder="e.g. signed AFS note 8"
                        value={typeof row.source === 'string' ? row.source : ''}
                        onChange={(event) => update(row.id, { source: event.target.value })}
                      />
                    </td>
                  </tr>
                );
              })}
            </tbody>
            <tfoot>
              <tr>
                <th>Total</th>
                <td className="tax-amount">{wholeRand(totals.schedule)}</td>
                <td className="tax-amount">{wholeRand(totals.statements)}</td>
                <td className="tax-amount">{wholeRand(totals.difference)}</td>
                <td colSpan={2} />
              </tr>
            </tfoot>
          </table>
        )}
      </div>
    </div>
  );
}
