// The Disclosures tab: the income tax note's wording and tables, checked
// against the reconciliation.

import { useMemo } from 'react';
import { wholeRand } from '../controls/amountRules';
import { buildTaxDisclosure } from '../disclosure/disclosure';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { disclosureStatus, percentText } from './results';
import './pages.css';

/** The guide's anchors on the notes, by title. */
const noteAnchors: Partial<Record<string, string>> = {
  'Income tax expense': 'tax-disclosure-note',
  'Deferred tax': 'tax-disclosure-deferred',
  'Effective tax rate': 'tax-disclosure-effective-rate',
};

export function DisclosuresPage() {
  const { currentWorkbook, compiledOutput } = useTaxWorkbook();
  // The wording's amounts in whole rand, as every figure of the page.
  const disclosure = useMemo(
    () => buildTaxDisclosure(currentWorkbook, compiledOutput.deferredTax, compiledOutput.reconciliation, wholeRand),
    [currentWorkbook, compiledOutput],
  );
  const status = disclosureStatus(disclosure);
  return (
    <div className="tax-results">
      <section className="tax-panel" aria-label="Tax disclosures" data-guide-target="tax-disclosures">
        <h3>Tax disclosures</h3>
        <p className="tax-meta">Derived note wording and tables. Totals are checked against the tax rate reconciliation.</p>
        <p className={status.agrees ? 'tax-status--good' : 'tax-status--review'} data-testid="disclosure-status">
          {status.text}
        </p>
      </section>
      {disclosure.notes.map((note, index) => (
        <section key={`${note.title}-${index}`} className="tax-panel" aria-label={note.title} data-guide-target={noteAnchors[note.title]}>
          <h3>{note.title}</h3>
          {note.paragraphs.map((paragraph, i) => (
            <p key={i}>{paragraph}</p>
          ))}
          {note.rows.length > 0 && (
            <table className="tax-table">
              <thead>
                <tr>
                  <th>Description</th>
                  <th>Amount</th>
                </tr>
              </thead>
              <tbody>
                {note.rows.map((row, i) => (
                  <tr key={`${row.label}-${i}`}>
                    <td>{row.preparerEntered ? `${row.label} (preparer-entered)` : row.label}</td>
                    <td className="tax-amount">{row.unit === 'percent' ? percentText(row.amount) : wholeRand(row.amount)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      ))}
    </div>
  );
}
