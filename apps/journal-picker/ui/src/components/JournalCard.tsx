// One journal as a card: its identity, flags as badges, and its lines.

import { formatCents } from '../report/journalValues';
import type { FlaggedJournal } from '../selection/selection';
import { cardDateLine, cardIdentity } from './messages';

export type JournalCardTick = { label: string; checked: boolean; onChange: (journalId: string, ticked: boolean) => void };

interface Props {
  item: FlaggedJournal;
  position?: number;
  count?: number;
  tick?: JournalCardTick;
  hint?: string;
}

const amount = (cents: number) => (cents === 0 ? '' : formatCents(cents));

/** The one wash a card shows: posted after year end over weekend over an unusual keyword hit. */
export function cardWash({ flags }: FlaggedJournal): 'posted-after' | 'weekend' | 'unusual' | undefined {
  if (flags.postedAfterYearEnd) return 'posted-after';
  if (flags.weekend) return 'weekend';
  if (flags.unusualKeywordHits.length > 0) return 'unusual';
  return undefined;
}

export function badgesOf({ flags }: FlaggedJournal): string[] {
  const badges: string[] = [];
  if (flags.material) badges.push('Material');
  if (flags.yearEnd) badges.push('Year end');
  if (flags.weekend) badges.push('Weekend');
  if (flags.postedAfterYearEnd) badges.push('Posted after year end');
  if (flags.unusualKeywordHits.length > 0) badges.push(`Unusual: ${flags.unusualKeywordHits.join(', ')}`);
  if (flags.routineKeywordHits.length > 0) badges.push(`Routine: ${flags.routineKeywordHits.join(', ')}`);
  return badges;
}

export function JournalCard({ item, position, count, tick, hint }: Props) {
  const { journal, flags } = item;
  const identity = cardIdentity(journal);
  const title = journal.description ?? 'No description';
  const badges = badgesOf(item);
  const material = new Set(flags.materialLineIndexes);
  const tableName = `Lines for journal ${journal.journalId}`;
  const tickId = `tick-${journal.journalId}`;
  return (
    <article
      className="journal-card"
      data-journal-id={journal.journalId}
      data-weekend={flags.weekend || undefined}
      data-posted-after={flags.postedAfterYearEnd || undefined}
      data-unusual-words={flags.unusualKeywordHits.length > 0 || undefined}
      data-tone={cardWash(item)}
    >
      <header className="card-head">
        <div className="card-heading">
          <p className="card-identity" title={identity}>
            {identity}
            {position !== undefined && count !== undefined && (
              <span className="card-position">
                {' '}
                {position} of {count}
              </span>
            )}
          </p>
          <h3 className="card-title" title={title}>
            {title}
          </h3>
          <p className="card-meta">{cardDateLine(journal)}</p>
        </div>
        {tick && (
          <label className="card-tick" htmlFor={tickId}>
            <input id={tickId} type="checkbox" checked={tick.checked} onChange={(event) => tick.onChange(journal.journalId, event.target.checked)} />{' '}
            {tick.label}
          </label>
        )}
      </header>
      {badges.length > 0 && (
        <ul className="badges">
          {badges.map((badge) => (
            <li key={badge}>{badge}</li>
          ))}
        </ul>
      )}
      {hint && <p className="card-hint">{hint}</p>}
      <div className="card-lines" role="region" aria-label={tableName} tabIndex={0}>
        <table>
          <caption className="visually-hidden">{tableName}</caption>
          <thead>
            <tr>
              <th scope="col">Account</th>
              <th scope="col">Description</th>
              <th scope="col" className="money">
                Debit
              </th>
              <th scope="col" className="money">
                Credit
              </th>
            </tr>
          </thead>
          <tbody>
            {journal.lines.map((line, index) => {
              const account = line.accountName ?? line.accountCode ?? '';
              return (
                <tr key={index} className={material.has(index) ? 'is-material-line' : undefined}>
                  <td title={account}>{account}</td>
                  <td title={line.description ?? ''}>{line.description ?? ''}</td>
                  <td className="money">{amount(line.debitCents)}</td>
                  <td className="money">{amount(line.creditCents)}</td>
                </tr>
              );
            })}
          </tbody>
          <tfoot>
            <tr>
              <td colSpan={2}>{journal.balances ? 'Balances' : 'Does not balance'}</td>
              <td className="money">{formatCents(journal.debitTotalCents)}</td>
              <td className="money">{formatCents(journal.creditTotalCents)}</td>
            </tr>
          </tfoot>
        </table>
      </div>
    </article>
  );
}
