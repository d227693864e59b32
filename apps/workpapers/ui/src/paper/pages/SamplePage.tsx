// A sample page (credits, debits or cut-off): the lines in their material
// and non-material bands, a tick per per-transaction procedure of the page,
// the identified difference, and the line's note.

import { displayAmount } from '../amounts';
import type { Paper, SampleTransaction } from '../records';
import { addNoteFromLine, bandDescription, linkLineToNote, paperTickMarks, unlinkLine, type Schedule } from '../work';
import { ppePageName } from '../ppe';
import { PaperAmountField } from './PaperAmountField';
import { TickMark } from './TickMark';
import { usePendingEdits, type PageProps } from './pageProps';
import { displayDate } from '@ledvik/ui-shared/display';

const destinations = { credits: 'credits', debits: 'debits', cutoff: 'cutOff' } as const;
const titles: Record<Schedule, string> = { credits: 'Credits', debits: 'Debits', cutoff: 'Cut-off' };

interface Props extends PageProps {
  schedule: Schedule;
  /** Told whenever an amount edit on the page starts or stops being pending. */
  onPendingChange?: (pending: boolean) => void;
  /** The page's own title, lede and band captions, for a paper that shows its samples here under its own words. */
  words?: { title: string; lede: string; material: string; other: string };
}

export function SamplePage({ paper, kind, onChange, schedule, onPendingChange, words }: Props) {
  const { pending, report } = usePendingEdits();
  const procedures = paper.procedures.filter((p) => p.applicable && p.answerMode === 'perTransaction' && p.destination === destinations[schedule]);
  const marks = paperTickMarks(paper, kind.id);
  const title = words?.title ?? (kind.id === 'ppe' ? ppePageName(destinations[schedule], titles[schedule]) : titles[schedule]);
  const lines = paper[schedule];
  const setLine = (next: SampleTransaction) => onChange({ ...paper, [schedule]: lines.map((l) => (l.id === next.id ? next : l)) } as Paper);
  const reportPending = (field: string, now: boolean) => {
    report(field, now);
    onPendingChange?.(now || [...pending].some((f) => f !== field));
  };

  const band = (material: boolean) => {
    const inBand = lines.filter((l) => l.material === material);
    const caption = words ? (material ? words.material : words.other) : material ? 'Material entries' : 'Non-material entries';
    return (
      <section aria-label={caption}>
        <h3>{caption}</h3>
        {schedule !== 'cutoff' && !words && <p className="wp-band">{bandDescription(paper, schedule, material, kind.id)}</p>}
        <table className="wp-table">
          <thead>
            <tr>
              <th>Date</th>
              <th>Reference</th>
              <th>Description</th>
              <th>Amount</th>
              {procedures.map((p) => (
                <th key={p.id} title={p.wording}>
                  <TickMark name={marks.get(p.id) ?? 'agreed'} /> {p.number}
                </th>
              ))}
              <th>Difference</th>
              <th>Note</th>
            </tr>
          </thead>
          <tbody>
            {inBand.map((l) => (
              <tr key={l.id}>
                <td>{displayDate(l.date)}</td>
                <td>{l.reference === '' ? l.id : l.reference}</td>
                <td>{l.description}</td>
                <td>{displayAmount(l.amount)}</td>
                {procedures.map((p) => (
                  <td key={p.id}>
                    <input
                      type="checkbox"
                      aria-label={`Procedure ${p.number} on ${l.reference === '' ? l.id : l.reference}`}
                      checked={l.ticks.includes(p.id)}
                      onChange={(e) => setLine({ ...l, ticks: e.target.checked ? [...l.ticks.filter((t) => t !== p.id), p.id] : l.ticks.filter((t) => t !== p.id) })}
                    />
                  </td>
                ))}
                <td>
                  <PaperAmountField label="Difference" value={l.difference} onPending={(now) => reportPending(l.id, now)} onStore={(difference) => setLine({ ...l, difference })} />
                </td>
                <td>
                  <select
                    aria-label="Note"
                    value={l.noteRef}
                    onChange={(e) => {
                      const value = e.target.value;
                      if (value === '') return onChange(unlinkLine(paper, schedule, l.id));
                      if (value === '+') return onChange(addNoteFromLine(paper, schedule, l.id));
                      // Only notes on the paper are offered; a note gone meanwhile links nothing.
                      const linked = linkLineToNote(paper, schedule, l.id, value);
                      if (linked !== null) onChange(linked);
                    }}
                  >
                    <option value="">No note</option>
                    {paper.notes.map((n) => (
                      <option key={n.id} value={n.label}>
                        {n.label}
                      </option>
                    ))}
                    <option value="+">New note</option>
                  </select>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </section>
    );
  };

  return (
    <section className="wp-page" aria-label={title}>
      <h2>{title}</h2>
      {words && <p>{words.lede}</p>}
      {band(true)}
      {band(false)}
    </section>
  );
}
