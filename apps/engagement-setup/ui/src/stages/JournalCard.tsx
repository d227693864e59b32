// One proposed opening journal's card: its review of currency, units and the
// prior journal's processed portions, the split across explanations, the
// destination of each proposed line, the lines and the client balances
// before and after, and the narrative once the journal is ready. The card
// reports each edit; the stage writes it into its working copy.

import { useState, type ReactNode } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { reportAmount } from '@ledvik/ui-shared/opening-balance';
import type { ComparisonRow } from '../comparison/comparison';
import type { SourceRow } from '../paper/sourceRecords';
import { chipDate } from '../paper/paperParts';
import type { ExplanationDecision, JournalReview } from '../sections/records';
import { RETAINED_LINE_KEY, type JournalResult } from '../journals/results';
import { adjustmentIn, destinationIn, type CardEdit } from '../journals/reviewEdits';

interface Props {
  decision: ExplanationDecision;
  result: JournalResult;
  review: JournalReview;
  rows: ReadonlyMap<string, ComparisonRow>;
  clientRows: readonly SourceRow[];
  onEdit(decision: ExplanationDecision, edit: CardEdit): void;
}

const shown = (amount: string | null | undefined) => (amount === null || amount === undefined || amount === '' ? 'No amount' : reportAmount(amount));
const codeText = (code: string | null | undefined) => (code === null || code === undefined || code === '' ? 'No code supplied' : code);

/** A panel whose body is made only while it is open. */
function Panel({ title, children }: { title: string; children: () => ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <details className="journal-card__panel" onToggle={(e) => setOpen(e.currentTarget.open)}>
      <summary>{title}</summary>
      {open ? children() : null}
    </details>
  );
}

function Text({ label, aria, value, onChange, multiline }: { label: string; aria: string; value: string; onChange(v: string): void; multiline?: boolean }) {
  return (
    <label className="journal-card__field">
      <span>{label}</span>
      {multiline ? (
        <textarea aria-label={aria} value={value} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <input type="text" aria-label={aria} value={value} onChange={(e) => onChange(e.target.value)} />
      )}
    </label>
  );
}

const UNIT_CHOICES: [string, string][] = [
  ['unknown', 'Not established'],
  ['whole', 'Whole currency units'],
  ['thousands', 'Thousands — conversion review required'],
];

export function JournalCard({ decision, result, review, rows, clientRows, onEdit }: Props) {
  const id = decision.id;
  const edit = (change: CardEdit) => onEdit(decision, change);
  const adjustment = adjustmentIn(review, decision);
  const split = adjustment.split;
  const description = (key: string) => rows.get(key)?.description ?? key;

  return (
    <article className="journal-card" aria-label={`Prior adjustment ${decision.reference}`}>
      <h4>Prior adjustment {decision.reference}</h4>
      <p className="journal-card__state">
        {result.readyForReview ? 'Ready for auditor review' : 'Draft — posting is blocked'} · Proposed opening journal dated{' '}
        {result.date === '' ? 'unknown' : chipDate(result.date)} · never posted by this tool
      </p>

      <Panel title="Review currency, units and prior processing evidence">
        {() => (
          <div className="journal-card__review">
            <Text label="Currency" aria={`${id} currency`} value={review.currency} onChange={(v) => edit({ kind: 'review', field: 'currency', value: v })} />
            <label className="journal-card__field">
              <span>Source units</span>
              <select aria-label={`${id} units`} value={review.units} onChange={(e) => edit({ kind: 'review', field: 'units', value: e.target.value })}>
                {UNIT_CHOICES.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            <Text
              label="Currency and unit evidence"
              aria={`${id} basisEvidence`}
              value={review.basisEvidence}
              onChange={(v) => edit({ kind: 'review', field: 'basisEvidence', value: v })}
            />
            <Text
              label="Prior journal identity"
              aria={`${id} adjustment priorJournalId`}
              value={adjustment.priorJournalId}
              onChange={(v) => edit({ kind: 'adjustment', field: 'priorJournalId', value: v })}
            />
            <Text
              label="Prior journal evidence"
              aria={`${id} adjustment evidence`}
              value={adjustment.evidence}
              onChange={(v) => edit({ kind: 'adjustment', field: 'evidence', value: v })}
            />
            <Text
              label="Reviewed by"
              aria={`${id} adjustment reviewedBy`}
              value={adjustment.reviewedBy}
              onChange={(v) => edit({ kind: 'adjustment', field: 'reviewedBy', value: v })}
            />
            <DateField label="Review date" value={adjustment.reviewedOn} onChange={(v) => edit({ kind: 'adjustment', field: 'reviewedOn', value: v })} />

            <Panel title="Split prior journal across explanations">
              {() => (
                <div>
                  <p>A shared split identity and unique part identity keep one supported prior origin from being proposed twice.</p>
                  <Text label="Shared split identity" aria={`${id} split id`} value={split?.id ?? ''} onChange={(v) => edit({ kind: 'split', field: 'id', value: v })} />
                  <Text
                    label="This part identity"
                    aria={`${id} split partId`}
                    value={split?.partId ?? ''}
                    onChange={(v) => edit({ kind: 'split', field: 'partId', value: v })}
                  />
                  <Text
                    label="Split evidence"
                    aria={`${id} split evidence`}
                    value={split?.evidence ?? ''}
                    onChange={(v) => edit({ kind: 'split', field: 'evidence', value: v })}
                  />
                  {decision.members.map((member) => (
                    <Text
                      key={member.key}
                      label={`Total supported origin for ${description(member.key)}`}
                      aria={`${id} supportedTotal ${member.key}`}
                      value={split?.supportedTotals[member.key] ?? ''}
                      onChange={(v) => edit({ kind: 'supportedTotal', member: member.key, value: v })}
                    />
                  ))}
                </div>
              )}
            </Panel>

            {decision.members.map((member) => {
              const portion = Object.prototype.hasOwnProperty.call(adjustment.portions, member.key) ? adjustment.portions[member.key] : null;
              return (
                <section key={member.key} className="journal-card__member" aria-label={`Member ${description(member.key)}`}>
                  <h5>{description(member.key)}</h5>
                  <p>
                    Original difference {shown(member.difference)} · Allocated {shown(member.allocated ?? member.difference)}
                  </p>
                  <Text
                    label="Supported signed prior effect"
                    aria={`${id} supported ${member.key}`}
                    value={portion?.supported ?? ''}
                    onChange={(v) => edit({ kind: 'portion', member: member.key, field: 'supported', value: v })}
                  />
                  <Text
                    label="Net unprocessed signed portion"
                    aria={`${id} remaining ${member.key}`}
                    value={portion?.remaining ?? ''}
                    onChange={(v) => edit({ kind: 'portion', member: member.key, field: 'remaining', value: v })}
                  />
                  {(portion?.processed ?? []).map((entry, index) => (
                    <div key={index} className="journal-card__processed">
                      {(['id', 'amount', 'evidence'] as const).map((field) => (
                        <Text
                          key={field}
                          label={`Processed ${field}`}
                          aria={`${id} processed ${member.key} ${index} ${field}`}
                          value={entry[field]}
                          onChange={(v) => edit({ kind: 'processed', member: member.key, index, field, value: v })}
                        />
                      ))}
                      <button type="button" onClick={() => edit({ kind: 'removeProcessed', member: member.key, index })}>
                        Remove processed portion
                      </button>
                    </div>
                  ))}
                  <button type="button" onClick={() => edit({ kind: 'addProcessed', member: member.key })}>
                    Add processed or reversed portion
                  </button>
                </section>
              );
            })}
          </div>
        )}
      </Panel>

      {result.lines.map((line) => {
        const retained = line.key === RETAINED_LINE_KEY;
        const title = retained ? 'Retained-earnings destination' : `Destination for ${rows.get(line.key)?.description ?? line.key}`;
        const destination = destinationIn(review, line.key);
        const setDestination = (field: 'rowId' | 'evidence' | 'reviewedBy' | 'reviewedOn', value: string) =>
          edit({ kind: 'destination', line: line.key, field, value });
        return (
          <Panel key={line.key} title={title}>
            {() => (
              <div className="journal-card__destination">
                <label className="journal-card__field">
                  <span>Client account</span>
                  <select aria-label={`${id} destination ${line.key}`} value={destination?.rowId ?? ''} onChange={(e) => setDestination('rowId', e.target.value)}>
                    <option value="">Choose destination account</option>
                    {clientRows.map((row) => (
                      <option key={row.id} value={row.id}>
                        {codeText(row.accountCode)} {row.description} · source row {row.sourceRowNumber}
                      </option>
                    ))}
                  </select>
                </label>
                <Text
                  label="Mapping evidence"
                  aria={`${id} destination ${line.key} evidence`}
                  value={destination?.evidence ?? ''}
                  onChange={(v) => setDestination('evidence', v)}
                />
                <Text
                  label="Reviewed by"
                  aria={`${id} destination ${line.key} reviewedBy`}
                  value={destination?.reviewedBy ?? ''}
                  onChange={(v) => setDestination('reviewedBy', v)}
                />
                <DateField label="Review date" value={destination?.reviewedOn ?? ''} onChange={(v) => setDestination('reviewedOn', v)} />
              </div>
            )}
          </Panel>
        );
      })}

      <table className="journal-card__table" aria-label="Proposed journal lines">
        <caption>Proposed lines · debit positive, credit shown as magnitude</caption>
        <thead>
          <tr>
            <th>Actual client destination</th>
            <th>Nominal origin</th>
            <th>Debit</th>
            <th>Credit</th>
          </tr>
        </thead>
        <tbody>
          {result.lines.map((line) => (
            <tr key={line.key}>
              <td>
                {codeText(line.code)} {line.description}
              </td>
              <td>{line.originKeys.map(description).join('; ')}</td>
              <td>{shown(line.debit)}</td>
              <td>{shown(line.credit)}</td>
            </tr>
          ))}
        </tbody>
      </table>

      <table className="journal-card__table" aria-label="Client balances before and after">
        <caption>Actual client balances before and after this proposed journal</caption>
        <thead>
          <tr>
            <th>Account</th>
            <th>Before</th>
            <th>Effect</th>
            <th>After</th>
          </tr>
        </thead>
        <tbody>
          {result.balances.length === 0 ? (
            <tr>
              <td colSpan={4}>Choose the client destinations above to show their balances.</td>
            </tr>
          ) : (
            result.balances.map((balance) => (
              <tr key={balance.rowId}>
                <td>
                  {codeText(balance.code)} {balance.description}
                </td>
                <td>{shown(balance.before)}</td>
                <td>{shown(balance.effect)}</td>
                <td>{shown(balance.after)}</td>
              </tr>
            ))
          )}
        </tbody>
      </table>

      {result.readyForReview && result.explanation !== null ? (
        <p className="journal-card__narrative">{result.explanation}</p>
      ) : (
        <div className="journal-card__messages">
          <h5>Before this journal is ready</h5>
          <ul>
            {result.blockers.map((message) => (
              <li key={message}>{message}</li>
            ))}
          </ul>
        </div>
      )}
    </article>
  );
}
