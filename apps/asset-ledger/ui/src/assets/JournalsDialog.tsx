// The recommended journals for an acquisition or a disposal.

import { useEffect, useId } from 'react';
import { formatAmount, type JournalLine } from '../model';

interface Props {
  lines: readonly JournalLine[];
  title?: string;
  subtitle?: string;
  onClose: () => void;
}

export function JournalsDialog({ lines, title = 'Recommended Journals', subtitle, onClose }: Props) {
  const id = useId();
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.stopPropagation();
        onClose();
      }
    };
    window.addEventListener('keydown', key, true);
    return () => window.removeEventListener('keydown', key, true);
  }, [onClose]);
  const amount = (v: number | null) => (v === null ? '' : formatAmount(v));
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>{title}</h2>
        {subtitle && <p>{subtitle}</p>}
        {lines.length === 0 ? (
          <p>No journal lines to display.</p>
        ) : (
          <table>
            <thead>
              <tr>
                <th scope="col">Account</th>
                <th scope="col">Debit (Dr)</th>
                <th scope="col">Credit (Cr)</th>
              </tr>
            </thead>
            <tbody>
              {lines.map((l, i) => (
                <tr key={i}>
                  <td>{l.account}</td>
                  <td className="amount">{amount(l.debit)}</td>
                  <td className="amount">{amount(l.credit)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <p className="note">Illustrative journal entries for guidance only. Post to your general ledger per your chart of accounts.</p>
        <div className="modal-actions">
          <button type="button" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </div>
  );
}
