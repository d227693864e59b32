// The Journals tab: the compiled journals, read only.

import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import { journalSide } from './results';
import './pages.css';

export function JournalsPage() {
  const { journals } = useTaxWorkbook().compiledOutput;
  // The guide points at the current tax journal and at the first deferred tax journal.
  const anchors = new Map<number, string>();
  const current = journals.findIndex((j) => j.title === 'Current tax expense');
  const deferred = journals.findIndex((j) => j.title.startsWith('Deferred tax'));
  if (current >= 0) anchors.set(current, 'tax-current-journal');
  if (deferred >= 0) anchors.set(deferred, 'tax-deferred-journal');
  return (
    <section className="tax-panel" aria-label="Tax journals" data-guide-target="tax-journals">
      <h3>Tax journals</h3>
      <p className="tax-meta">
        Derived, read-only journals from the compiled current and deferred tax results. They are not editable — change the computation inputs and recompile to refresh.
      </p>
      {journals.length === 0 && <p>No tax journals for the current computation.</p>}
      {journals.map((journal, index) => (
        <table key={`${journal.title}-${index}`} className="tax-table" aria-label={journal.title} data-guide-target={anchors.get(index)}>
          <caption>
            <strong>{journal.title}</strong>
            {journal.periodLabel && <span className="tax-meta"> Period: {journal.periodLabel}</span>}
          </caption>
          <thead>
            <tr>
              <th>Account</th>
              <th>Debit</th>
              <th>Credit</th>
              <th>Narration</th>
            </tr>
          </thead>
          <tbody>
            {journal.lines.map((line, i) => (
              <tr key={`${line.account}-${i}`}>
                <td>{line.account}</td>
                <td className="tax-amount">{journalSide(line.debit)}</td>
                <td className="tax-amount">{journalSide(line.credit)}</td>
                <td>{line.narration}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ))}
    </section>
  );
}
