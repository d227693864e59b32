// The current comparison's items on the stage: the count sentence, the
// category filter and table, and the review of one chosen item with its
// source rows and identity trail.

import { useState } from 'react';
import { displayDate } from '@ledvik/ui-shared/display';

import type { AgeingReport, ComparisonReview, ProcedureResponse, RetainedSource, TradePaper } from '../rules/document';
import { changeAndPercent, comparisonCategories, type ComparisonCategory, type ComparisonRow } from '../rules/priorComparison';
import { canonicalText } from '../../paper/canonicalText';
import { changeItemReview, comparisonCountSentence, moneyFigure } from './comparisonActions';
import { flagCaptions } from './comparisonSheets';

const dot = ' · ';
const isUnresolvedEntry = (row: ComparisonRow): boolean => row.id.startsWith('unresolved:');

function yearCell(row: ComparisonRow, side: 'current' | 'prior', currency: unknown): string {
  const missing = side === 'current' ? row.category === 'Absent from current report' : row.category === 'New to current report';
  if (missing) return 'Not in supplied report';
  const amount = row[side];
  return amount === null ? '—' : moneyFigure(currency, amount);
}

export function ComparisonItems({ paper, rows, onChange, onOpenParty }: { paper: TradePaper; rows: ComparisonRow[]; onChange(p: TradePaper): void; onOpenParty?(id: string): void }) {
  const [category, setCategory] = useState<'' | ComparisonCategory>('');
  const [chosen, setChosen] = useState('');
  const currency = paper.source?.report.currency;
  const shown = category === '' ? rows : rows.filter((r) => r.category === category);
  const item = rows.find((r) => r.id === chosen) ?? null;
  return (
    <section aria-label="Comparison items">
      <p>{comparisonCountSentence(rows)}</p>
      <ul aria-label="Comparison counts">
        {(['New', 'Gone', 'Big movements', 'Sign flips'] as const).map((g) => (
          <li key={g}>{`${g}: ${rows.filter((r) => r.lookAt.includes(g)).length}`}</li>
        ))}
        {comparisonCategories.map((c) => (
          <li key={c}>{`${c}: ${rows.filter((r) => r.category === c).length}`}</li>
        ))}
      </ul>
      <label className="tp-field">
        Show comparison category
        <select value={category} onChange={(e) => setCategory(e.target.value as '' | ComparisonCategory)}>
          <option value="">All comparison items</option>
          {comparisonCategories.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </label>
      <table aria-label="Comparison table">
        <thead>
          <tr>
            {['Code / name', 'Outcome', 'This year', 'Prior year', 'Change', 'Percent', 'Age shift', 'Review'].map((h) => (
              <th key={h}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {shown.map((r) => {
            const { change, percent } = isUnresolvedEntry(r) ? { change: null, percent: '' } : changeAndPercent(r.current, r.prior);
            return (
              <tr key={r.id}>
                <td>{`${r.code} ${r.name}`}</td>
                <td>{r.category}</td>
                <td>{yearCell(r, 'current', currency)}</td>
                <td>{yearCell(r, 'prior', currency)}</td>
                <td>{change === null ? '—' : moneyFigure(currency, change)}</td>
                <td>{percent === '' ? '—' : percent}</td>
                <td>{r.ageShift === '' ? '—' : r.ageShift}</td>
                <td>
                  <button type="button" onClick={() => setChosen(r.id)}>{`Review comparison ${r.code}`}</button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <label className="tp-field">
        Comparison item
        <select value={item === null ? '' : item.id} onChange={(e) => setChosen(e.target.value)}>
          <option value="">Choose an item</option>
          {rows.map((r) => (
            <option key={r.id} value={r.id}>
              {[r.code, r.name, r.category].join(dot)}
            </option>
          ))}
        </select>
      </label>
      {item !== null && <ItemReview key={item.id} paper={paper} row={item} onChange={onChange} onOpenParty={onOpenParty} />}
    </section>
  );
}

function SourceTrail({ label, source, ids }: { label: string; source: RetainedSource | null; ids: readonly string[] }) {
  const report: AgeingReport | undefined = source?.report;
  const records = (report?.records ?? []).filter((r) => ids.includes(r.id));
  const text = (v: unknown, none: string) => (typeof v === 'string' && v.trim() !== '' ? v : none);
  const group = (v: unknown) => (v === undefined || v === null || v === '' ? 'No source group' : typeof v === 'string' ? v : canonicalText(v, 'codeUnits'));
  return (
    <div>
      <h5>{label}</h5>
      <p>{[source?.name ?? 'No source', typeof report?.as_of === 'string' && report.as_of.trim() !== '' ? displayDate(report.as_of) : 'No date'].join(dot)}</p>
      {records.length === 0 ? (
        <p>Absent from this report, or not resolved. No zero balance is filled in.</p>
      ) : (
        <ul>
          {records.map((r) => (
            <li key={r.id}>
              {[
                `${text(r.sheet, '')}, row ${r.row}`,
                text(r.account_id, 'Missing code'),
                text(r.name, 'Missing name'),
                group(r.group),
                moneyFigure(r.currency ?? report?.currency, typeof r.total === 'string' ? r.total : null),
              ].join(dot)}
            </li>
          ))}
        </ul>
      )}
      <p>{`Exact retained record IDs: ${ids.length === 0 ? 'None' : ids.join(', ')}`}</p>
    </div>
  );
}

function ItemReview({ paper, row, onChange, onOpenParty }: { paper: TradePaper; row: ComparisonRow; onChange(p: TradePaper): void; onOpenParty?(id: string): void }) {
  const review = paper.comparison.reviews[row.id];
  const exact = row.sourceOutcome === 'exact_code_match';
  const captions = row.flags.map((f) => flagCaptions[f] ?? f.replace(/_/g, ' '));
  const change = (c: Parameters<typeof changeItemReview>[2]) => onChange(changeItemReview(paper, row.id, c));
  return (
    <section aria-label={`Comparison item ${row.code}`}>
      <h4>{[row.code, row.category].join(dot)}</h4>
      <p>
        {captions.length > 0
          ? captions.join(dot)
          : exact
            ? 'Exact code candidate; inspect supporting identity evidence.'
            : 'Review whether this party is in the files supplied. Absence is not proof of settlement.'}
      </p>
      {row.ageShift !== '' && <p>{row.ageShift}</p>}
      {row.inCurrentTest && <p>Already in this year's test. This comparison does not start a second sample.</p>}
      <details open={row.category === 'Identity review' || row.category === 'Reused code' || row.category === 'Unresolved'}>
        <summary>Source rows and identity trail</summary>
        <SourceTrail label="Current source rows" source={paper.source} ids={row.currentRecords} />
        <SourceTrail label="Prior source rows" source={paper.comparison.prior} ids={row.priorRecords} />
      </details>
      {exact && (
        <>
          <label className="tp-field">
            Comparison identity assessment
            <select value={review?.identity ?? 'unreviewed'} onChange={(e) => change({ identity: e.target.value as ComparisonReview['identity'] })}>
              <option value="unreviewed">Not assessed</option>
              <option value="same_party">Same party — evidence required</option>
              <option value="different_party">Different party / reused code — evidence required</option>
            </select>
          </label>
          <label className="tp-field">
            Comparison identity evidence
            <textarea value={review?.identityEvidence ?? ''} onChange={(e) => change({ identityEvidence: e.target.value })} />
          </label>
        </>
      )}
      <label className="tp-field">
        Comparison review status
        <select value={review?.response.status ?? 'not_started'} onChange={(e) => change({ status: e.target.value as ProcedureResponse['status'] })}>
          <option value="not_started">Not started</option>
          <option value="in_progress">In progress</option>
          <option value="completed">Completed — evidence and finding required</option>
          <option value="not_applicable">Not applicable — reason required</option>
        </select>
      </label>
      <label className="tp-field">
        Comparison review evidence
        <textarea value={review?.response.evidence ?? ''} onChange={(e) => change({ evidence: e.target.value })} />
      </label>
      <label className="tp-field">
        Comparison finding / unresolved matter
        <textarea value={review?.response.finding ?? ''} onChange={(e) => change({ finding: e.target.value })} />
      </label>
      {row.currentRecords.length > 0 && !isUnresolvedEntry(row) && onOpenParty && (
        <button type="button" onClick={() => onOpenParty(`account:${row.code}`)}>{`Open current-year testing for ${row.code}`}</button>
      )}
    </section>
  );
}
