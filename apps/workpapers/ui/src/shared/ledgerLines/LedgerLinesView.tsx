// ledger_lines_view: an account's ledger lines, in its grouped form (a
// heading, a note, and one closed section per group with its own search,
// pages of 25 rows, a jump to the next unusual row and a highlighted focus)
// and in its item form (one closed section of the account's lines with
// their running balance, opened when a line is linked to).

import { useEffect, useMemo, useState } from 'react';

export interface LedgerLine {
  id: string;
  date: string;
  reference: string;
  description: string;
  debit: string;
  credit: string;
  balance: string;
  sourceType: string;
  unusual: boolean;
}

export interface LedgerLineGroup {
  key: string;
  label: string;
  lines: readonly LedgerLine[];
}

interface Props {
  heading: string;
  note: string;
  groups: readonly LedgerLineGroup[];
  /** The line to land on: its group opens, pages to it and highlights it. */
  focusedId?: string | null;
  /** Opens every group at the start. */
  openAll?: boolean;
  onOpenLine?: (id: string) => void;
  /** How a figure is shown. */
  showAmount?: (text: string) => string;
  showDate?: (text: string) => string;
}

export const pageRows = 25;
const searchFrom = 20;
const onlyGroupOpenUpTo = 80;
const highlightMs = 2200;

function lineMatches(line: LedgerLine, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  if (wanted === '') return true;
  return [line.date, line.reference, line.description, line.debit, line.credit, line.sourceType, line.id].some((text) =>
    text.toLowerCase().includes(wanted),
  );
}

function Group(props: {
  group: LedgerLineGroup;
  open: boolean;
  focusedId: string | null;
  onOpenLine?: (id: string) => void;
  showAmount: (text: string) => string;
  showDate: (text: string) => string;
}) {
  const { group, focusedId, onOpenLine, showAmount, showDate } = props;
  const [query, setQuery] = useState('');
  const shown = useMemo(() => group.lines.filter((line) => lineMatches(line, query)), [group.lines, query]);
  const focusedAt = focusedId ? shown.findIndex((line) => line.id === focusedId) : -1;
  const [page, setPage] = useState(focusedAt >= 0 ? Math.floor(focusedAt / pageRows) : 0);
  const [lit, setLit] = useState<string | null>(focusedAt >= 0 ? focusedId : null);
  useEffect(() => {
    if (focusedAt >= 0) {
      setPage(Math.floor(focusedAt / pageRows));
      setLit(focusedId);
    }
  }, [focusedId, focusedAt]);
  useEffect(() => {
    if (lit === null) return;
    const timer = setTimeout(() => setLit(null), highlightMs);
    return () => clearTimeout(timer);
  }, [lit]);
  const pages = Math.max(1, Math.ceil(shown.length / pageRows));
  const current = Math.min(page, pages - 1);
  const rows = shown.slice(current * pageRows, current * pageRows + pageRows);
  const withSource = group.lines.some((line) => line.sourceType.trim() !== '');
  const nextUnusualPage = (() => {
    for (let at = (current + 1) * pageRows; at < shown.length; at += 1) if (shown[at]!.unusual) return Math.floor(at / pageRows);
    return -1;
  })();

  return (
    <details open={props.open} className="ledger-lines-group">
      <summary>{group.label}</summary>
      {group.lines.length > searchFrom && (
        <label>
          Search in this group
          <input
            type="search"
            placeholder="Date, reference, words, source or amount"
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setPage(0);
            }}
          />
        </label>
      )}
      <table>
        <thead>
          <tr>
            <th>Date</th>
            <th>Reference</th>
            <th>Description</th>
            <th className="num">Debit</th>
            <th className="num">Credit</th>
            <th className="num">Balance</th>
            {withSource && <th>Source</th>}
          </tr>
        </thead>
        <tbody>
          {rows.map((line) => (
            <tr
              key={line.id}
              data-posting={line.id}
              className={[line.unusual ? 'unusual' : '', lit === line.id ? 'focused' : ''].join(' ').trim() || undefined}
              onClick={line.id && onOpenLine ? () => onOpenLine(line.id) : undefined}
            >
              <td>{showDate(line.date)}</td>
              <td>{line.reference}</td>
              <td>{line.description}</td>
              <td className="num">{line.debit ? showAmount(line.debit) : ''}</td>
              <td className="num">{line.credit ? showAmount(line.credit) : ''}</td>
              <td className="num">{line.balance ? showAmount(line.balance) : ''}</td>
              {withSource && <td>{line.sourceType}</td>}
            </tr>
          ))}
        </tbody>
      </table>
      {shown.length > pageRows && (
        <div className="pager">
          <button type="button" disabled={current === 0} onClick={() => setPage(current - 1)}>
            Previous rows
          </button>
          <span>{`Rows ${current * pageRows + 1}–${Math.min(shown.length, (current + 1) * pageRows)} of ${shown.length}`}</span>
          <button type="button" disabled={current >= pages - 1} onClick={() => setPage(current + 1)}>
            Next rows
          </button>
          {group.lines.some((line) => line.unusual) && (
            <button type="button" disabled={nextUnusualPage < 0} onClick={() => setPage(nextUnusualPage)}>
              Jump to next unusual row
            </button>
          )}
        </div>
      )}
    </details>
  );
}

/** The item form: the account's lines as one closed section; a linked line opens it, pages to it and is highlighted. */
export function ItemLedgerLines({
  lines,
  focusedId = null,
  showAmount = (t) => t,
  showDate = (t) => t,
}: {
  lines: readonly LedgerLine[];
  focusedId?: string | null;
  showAmount?: (text: string) => string;
  showDate?: (text: string) => string;
}) {
  const group = useMemo(() => ({ key: 'item', label: 'General ledger lines for this account', lines }), [lines]);
  return (
    <section className="ledger-lines">
      <Group
        key={focusedId ?? 'closed'}
        group={group}
        open={focusedId !== null}
        focusedId={focusedId}
        showAmount={showAmount}
        showDate={showDate}
      />
    </section>
  );
}

export function LedgerLinesView({ heading, note, groups, focusedId = null, openAll = false, onOpenLine, showAmount = (t) => t, showDate = (t) => t }: Props) {
  const anyUnusual = groups.some((group) => group.lines.some((line) => line.unusual));
  const onlyOpens = groups.length === 1 && groups[0]!.lines.length <= onlyGroupOpenUpTo;
  return (
    <section className="ledger-lines">
      <h3>{heading}</h3>
      {note && <p>{note}</p>}
      <p>{`Open a group to see the postings.${anyUnusual ? ' A tinted posting is a source that is not the usual one on this account.' : ''}`}</p>
      {groups.map((group) => (
        <Group
          key={group.key}
          group={group}
          open={openAll || onlyOpens || (focusedId !== null && group.lines.some((line) => line.id === focusedId))}
          focusedId={focusedId}
          onOpenLine={onOpenLine}
          showAmount={showAmount}
          showDate={showDate}
        />
      ))}
    </section>
  );
}
