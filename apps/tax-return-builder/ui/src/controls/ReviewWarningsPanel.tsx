// The review warnings of some sources (none: all), with the acceptance of
// advisory items and the list of accepted ones.

import { useState } from 'react';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import {
  acceptedLine,
  acceptedToggleText,
  cannotBeAccepted,
  everyWarningAccepted,
  noReviewWarnings,
  reasonPlaceholder,
  reviewCountLine,
  reviewPanelView,
} from './reviewPanelRules';

export function ReviewWarningsPanel({ source, title = 'Review warnings' }: { source?: string | readonly string[]; title?: string }) {
  const { reviewRegister, acceptReviewItem, reopenReviewItem } = useTaxWorkbook();
  const [reasons, setReasons] = useState<Record<string, string>>({});
  const [showAccepted, setShowAccepted] = useState(false);
  const view = reviewPanelView(reviewRegister, source);
  const hasOpen = view.open.length > 0;

  if (!hasOpen && view.accepted.length === 0) {
    return (
      <section className="tax-review-panel" aria-label={title}>
        <h3>{title}</h3>
        <p>{noReviewWarnings}</p>
      </section>
    );
  }
  return (
    <section className={hasOpen ? 'tax-review-panel tax-review-panel--open' : 'tax-review-panel'} aria-label={title}>
      <h3>{title}</h3>
      <p className="tax-review-panel__count">{reviewCountLine(view)}</p>
      {!hasOpen && <p>{everyWarningAccepted}</p>}
      <ul className="tax-review-panel__items">
        {view.open.map((item) => (
          <li key={item.id} className="tax-review-panel__item">
            <p className="tax-review-panel__source">
              {item.sourceLabel}
              {item.severity === 'blocking' && <span className="tax-review-panel__badge">Must be fixed</span>}
            </p>
            <p>{item.message}</p>
            <p>How to fix it: {item.howToFix}</p>
            {item.severity === 'blocking' ? (
              <p className="tax-review-panel__blocked">{cannotBeAccepted}</p>
            ) : (
              <div className="tax-review-panel__accept">
                <input
                  type="text"
                  placeholder={reasonPlaceholder}
                  aria-label={`Reason for accepting: ${item.message}`}
                  value={reasons[item.id] ?? ''}
                  onChange={(event) => setReasons((r) => ({ ...r, [item.id]: event.target.value }))}
                />
                <button
                  type="button"
                  onClick={() => {
                    acceptReviewItem(item, reasons[item.id]);
                    setReasons((r) => ({ ...r, [item.id]: '' }));
                  }}
                >
                  Accept
                </button>
              </div>
            )}
          </li>
        ))}
      </ul>
      {view.accepted.length > 0 && (
        <>
          <button type="button" className="tax-review-panel__toggle" aria-expanded={showAccepted} onClick={() => setShowAccepted((s) => !s)}>
            {acceptedToggleText(showAccepted, view.accepted.length)}
          </button>
          {showAccepted && (
            <ul className="tax-review-panel__accepted">
              {view.accepted.map((item) => (
                <li key={item.id}>
                  <p>{item.message}</p>
                  <p className="tax-review-panel__meta">{acceptedLine(item)}</p>
                  <button type="button" onClick={() => reopenReviewItem(item.id)}>
                    Reopen
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
