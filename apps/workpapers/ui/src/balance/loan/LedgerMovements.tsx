// "Movements from the general ledger": the candidate read from the paper's
// ledger for the item's account, its review by the loan engine, the row
// decisions, the interest the ledger already carries, the transactions to
// test, the three review checks, and the retained sources.

import { useEffect, useMemo, useState } from 'react';
import { applyDispositions, importTotalsText, proposeMappings, type ImportMapping, type ImportReview } from '@ledvik/ui-shared/loan-model';

import { Choice, TextField, Tick } from '../../paper/controls';
import { newSeed } from '../../paper/randomSeed';
import { calculationBasis, glReviewBasis } from '../rules/working';
import { addRetainedSource, reviewLedgerReading, seededTransactionDraw } from '../rules/loan';
import { ledgerCandidate, ledgerInterestLines, otherRowsText, readingCountsText, retainedSourceText, transactionSample, type LedgerCandidate } from '../rules/loanLedger';
import { randAmount } from '../rules/items';
import { exactCents } from '../../paper/trialBalanceLines';
import type { LoanWork, RetainedGlSource } from '../rules/document';
import type { LoanPanelProps } from './LoanPanel';
import { dayMonthYear } from './loanWords';

const listedRows = 20;
const cannotApplyText = 'The reading cannot be applied yet. Correct the period or the rows named above, then review it again.';

/** Why the ledger is not read yet while the terms are incomplete, else the engine's message. */
function unreadReason(work: LoanWork, message: string): string {
  if (work.draft.bearsInterest === '') return 'Choose the contractual interest above. The ledger is read after that.';
  if (work.draft.repaymentChoice === '') return 'Choose how the loan is repaid. The ledger is read after that.';
  return message;
}

export function LedgerMovements(props: LoanPanelProps & { work: LoanWork; newId(): string }) {
  const { paper, item, work, onLoanChange, disabled, newId, readWorkbook } = props;
  const ledger = paper.ledger;
  const [found, setFound] = useState<LedgerCandidate | null>(null);
  const [candidate, setCandidate] = useState<RetainedGlSource | null>(null);
  const [reading, setReading] = useState<ImportReview | null>(null);
  const [problem, setProblem] = useState('');
  const [interestAccount, setInterestAccount] = useState('');
  const [interestAgreed, setInterestAgreed] = useState(false);
  const [chosen, setChosen] = useState<number[]>([]);
  const [seed, setSeed] = useState<string | null>(null);
  const [drawn, setDrawn] = useState(0);
  const [howMany, setHowMany] = useState('');
  const [notice, setNotice] = useState('');
  const reviewBasis = glReviewBasis(item);

  const read = async (source: RetainedGlSource) => {
    const out = await reviewLedgerReading(paper, item, work, source, readWorkbook);
    setReading(out.ok ? out.value : null);
    setProblem(out.ok ? '' : unreadReason(work, out.message));
  };
  const startOver = (source: RetainedGlSource | null) => {
    setCandidate(source);
    setReading(null);
    setChosen([]);
    setSeed(null);
    setInterestAgreed(false);
    if (source) void read(source);
  };

  // A new candidate whenever the terms, the ledger, the account or the period change.
  useEffect(() => {
    const next = ledgerCandidate(paper, item, newId);
    setFound(next);
    setProblem(next?.problem ?? '');
    startOver(next?.source ?? null);
  }, [reviewBasis, ledger?.fingerprint, item.accountCode, paper.periodStart, paper.yearEnd]);

  const mappings = useMemo(
    () => (candidate ? proposeMappings({ sheetName: ledger?.grid.sheetName ?? '', rows: candidate.grid.rows }, paper.kind === 'loans-from-group' || paper.kind === 'financial-liabilities' ? 'payable' : 'receivable').mappings : []),
    [candidate?.id],
  );
  const revise = (patch: Partial<RetainedGlSource>, again = false) => {
    if (!candidate) return;
    const next = { ...candidate, ...patch };
    setCandidate(next);
    if (again) void read(next);
  };

  if (!ledger) {
    return (
      <section className="bp-ledger-movements">
        <h4>Movements from the general ledger</h4>
        <p>The general ledger is chosen before this paper starts. Use Change beside the sources at the top.</p>
        <RetainedSources work={work} onLoanChange={onLoanChange} onReview={(s) => startOver({ ...s, id: newId(), mappingConfirmed: false, interestConfirmed: false, overlapReviewed: false, dispositions: {}, basis: '' })} />
      </section>
    );
  }

  const interest = reading && candidate ? ledgerInterestLines(paper, reading, candidate.dispositions, interestAccount === '' ? null : interestAccount) : null;
  const applying = reading && candidate ? applyDispositions(reading, candidate.dispositions as Record<number, 'include' | 'exclude'>) : null;
  const totals = importTotalsText(reading);
  const hasInterest = (interest?.entries.length ?? 0) > 0;
  const canUse = reading !== null && reading.canApply && (!hasInterest || interestAgreed);
  const mappingLabel = (candidate?.mapping as unknown as ImportMapping | undefined)?.label ?? '';
  const sourceRows = Math.max(0, (candidate?.grid.rows.length ?? 1) - 1);

  const draw = () => {
    const count = /^\d+$/.test(howMany) ? Number(howMany) : 0;
    if (count < 1 || !reading) {
      setNotice('Enter how many transactions to draw.');
      return;
    }
    const s = newSeed();
    const out = seededTransactionDraw(reading.rows.map((r) => r.sourceRowIndex), count, s);
    if (!out.ok) {
      setNotice(out.message);
      return;
    }
    setChosen(out.value);
    setSeed(s);
    setDrawn(count);
    setNotice(`Random draw of ${out.value.length} from ${reading.rows.length} movements. Seed ${s}`);
  };

  const use = async () => {
    if (!candidate || !reading) return;
    if (!reading.canApply) {
      setNotice(cannotApplyText);
      return;
    }
    const before = calculationBasis(paper, item);
    const source: RetainedGlSource = {
      ...candidate,
      ...(interest && hasInterest ? { glInterest: { agreed: true, total: interest.total, entries: interest.entries } } : {}),
      ...(chosen.length > 0 ? { txSample: transactionSample(reading, chosen, seed, drawn) } : {}),
    };
    const out = await addRetainedSource(paper, item, work, source, readWorkbook);
    if (!out.ok) {
      setNotice(out.message);
      return;
    }
    const now = props.latest();
    if (!now || calculationBasis(now.paper, now.item) !== before) return;
    onLoanChange((l) => (l ? { ...l, imports: out.value.imports, confirmed: out.value.confirmed } : l));
    startOver(null);
    setNotice('');
  };

  return (
    <section className="bp-ledger-movements">
      <h4>Movements from the general ledger</h4>
      <p>{`These movements are read from ${ledger.label}, chosen when the paper was opened. Interest lines stay out of principal unless you include them. Review the reading before it is applied. Amounts are rand.`}</p>
      {found && found.otherRows.count > 0 && (
        <details>
          <summary>{otherRowsText(found.otherRows.count)}</summary>
          <ul>
            {found.otherRows.lines.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
        </details>
      )}
      {problem !== '' && <p className="tp-note" role="status">{problem}</p>}
      {candidate && (
        <fieldset disabled={disabled}>
          <p>{`${candidate.fileName} \u00b7 ${sourceRows} retained source row${sourceRows === 1 ? '' : 's'} \u00b7 mapping ${mappingLabel}`}</p>
          <Choice
            label="GL monetary reading"
            value={String(Math.max(0, mappings.findIndex((m) => m.label === mappingLabel)))}
            options={mappings.map((m, i) => [String(i), m.label] as const)}
            onChange={(v) =>
              revise({ mapping: mappings[Number(v)] as unknown as Record<string, unknown>, mappingConfirmed: false, interestConfirmed: false, overlapReviewed: false, dispositions: {} })
            }
          />
          <TextField label="GL period start" type="date" value={candidate.periodStart} onChange={(v) => revise({ periodStart: v, mappingConfirmed: false, overlapReviewed: false })} />
          <TextField label="GL period end" type="date" value={candidate.periodEnd} onChange={(v) => revise({ periodEnd: v, mappingConfirmed: false, overlapReviewed: false })} />
          <button type="button" onClick={() => void read(candidate)}>
            Review GL reading
          </button>

          {reading && (
            <div className="bp-reading">
              <p>{readingCountsText(reading, found?.otherRows.count ?? 0)}</p>
              <p>{`Debits ${totals.debits} \u00b7 Credits ${totals.credits} \u00b7 Increases ${totals.increases} \u00b7 Reductions ${totals.reductions} \u00b7 Closing ${totals.closing}`}</p>
              <p>{`Will apply ${applying?.included.length ?? 0} principal movements`}</p>
              {reading.warnings.map((w) => (
                <p key={w.code + w.message} className="tp-note">
                  {w.message}
                </p>
              ))}
              {reading.skippedRows.slice(0, listedRows).map((s) => (
                <p key={s.sourceRowIndex}>{`Row ${s.sourceRowIndex}: ${s.reason}`}</p>
              ))}
              {reading.rows
                .filter((r) => r.possibleInterestReasons.length > 0)
                .map((r) => (
                  <div key={r.sourceRowIndex} className="bp-row">
                    <span>{`Source row ${r.sourceRowIndex}: ${r.description ?? ''} \u2014 possible interest`}</span>
                    <Choice
                      label={`Row ${r.sourceRowIndex} decision`}
                      value={candidate.dispositions[String(r.sourceRowIndex)] ?? ''}
                      options={[['', 'Review this row'], ['exclude', 'Exclude from principal calculation'], ['include', 'Include as supported principal']]}
                      onChange={(v) => {
                        const next = { ...candidate.dispositions };
                        if (v === '') delete next[String(r.sourceRowIndex)];
                        else next[String(r.sourceRowIndex)] = v as 'include' | 'exclude';
                        revise({ dispositions: next });
                        setInterestAgreed(false);
                      }}
                    />
                  </div>
                ))}

              {found && found.otherAccounts.length > 0 && (
                <Choice
                  label="Where is this loan's interest booked?"
                  value={interestAccount}
                  options={[['', 'In this loan\u2019s own account'], ...found.otherAccounts.map((a) => [a, a] as const)]}
                  onChange={(v) => {
                    setInterestAccount(v);
                    setInterestAgreed(false);
                  }}
                />
              )}
              {hasInterest ? (
                <div>
                  <table>
                    <caption>Interest the ledger carries for this loan</caption>
                    <thead>
                      <tr>
                        <th>Row</th>
                        <th>Date</th>
                        <th>Description</th>
                        <th>Account</th>
                        <th>Amount</th>
                      </tr>
                    </thead>
                    <tbody>
                      {interest!.entries.map((e) => (
                        <tr key={`${e.account ?? ''}-${e.sourceRow}`}>
                          <td>{e.sourceRow}</td>
                          <td>{dayMonthYear(e.date)}</td>
                          <td>{e.description}</td>
                          <td>{e.account ?? item.accountCode}</td>
                          <td className="num">{randAmount(exactCents(e.amount))}</td>
                        </tr>
                      ))}
                      <tr>
                        <td colSpan={4}>Total in this period</td>
                        <td className="num">{randAmount(exactCents(interest!.total))}</td>
                      </tr>
                    </tbody>
                  </table>
                  <p>Lines in the loan's own account stay out of the principal. Ledvik works the interest out from the terms.</p>
                  <Tick label="I agree these lines are the interest the ledger carries for this loan." checked={interestAgreed} onChange={setInterestAgreed} />
                </div>
              ) : (
                <p>
                  {found && found.otherAccounts.length > 0
                    ? 'No lines that look like interest were found in this loan\u2019s own account. If the interest is booked to another account, choose it above.'
                    : 'No lines that look like interest were found in this loan\u2019s ledger lines. If the interest is booked to another account, type it in the book roll-forward (Interest) and it will be compared with the recalculation.'}
                </p>
              )}

              <details>
                <summary>{`Transactions to test (optional) \u00b7 ${chosen.length} chosen`}</summary>
                <p>
                  Choose ledger lines by hand, or draw a random sample. A random draw records its seed, so a reviewer can repeat it. Choosing a line by hand after a
                  draw makes the choice a hand pick.
                </p>
                <TextField label="How many to draw" value={howMany} onChange={(v) => setHowMany(v.replace(/\D/g, ''))} />
                <button type="button" onClick={draw}>
                  Draw a random sample
                </button>
                {reading.rows.map((r) => (
                  <Tick
                    key={r.sourceRowIndex}
                    label={`Test row ${r.sourceRowIndex}: ${dayMonthYear(r.date)} \u00b7 ${r.description?.trim() ? r.description : 'No description'} \u00b7 ${randAmount(r.deltaCents)}`}
                    checked={chosen.includes(r.sourceRowIndex)}
                    onChange={(on) => {
                      setChosen((c) => (on ? [...c, r.sourceRowIndex].sort((a, b) => a - b) : c.filter((x) => x !== r.sourceRowIndex)));
                      setSeed(null);
                    }}
                  />
                ))}
              </details>

              <Tick label="I confirmed the selected columns, loan identity and ZAR amounts." checked={candidate.mappingConfirmed} onChange={(v) => revise({ mappingConfirmed: v })} />
              <Tick label="I checked that interest is not double counted." checked={candidate.interestConfirmed} onChange={(v) => revise({ interestConfirmed: v })} />
              <Tick label="I reviewed any overlapping period and its retained source rows." checked={candidate.overlapReviewed} onChange={(v) => revise({ overlapReviewed: v })} />
              <button type="button" disabled={!canUse} onClick={() => void use()}>
                Use reviewed GL movements
              </button>
              {!reading.canApply && <p className="tp-note">{cannotApplyText}</p>}
            </div>
          )}
          <button type="button" onClick={() => startOver(null)}>
            Cancel GL import
          </button>
        </fieldset>
      )}
      {notice !== '' && <p role="status">{notice}</p>}
      <RetainedSources work={work} onLoanChange={onLoanChange} onReview={(s) => startOver({ ...s, id: newId(), mappingConfirmed: false, interestConfirmed: false, overlapReviewed: false, dispositions: {}, basis: '' })} />
    </section>
  );
}

function RetainedSources({ work, onLoanChange, onReview }: { work: LoanWork; onLoanChange: LoanPanelProps['onLoanChange']; onReview(s: RetainedGlSource): void }) {
  if (work.imports.length === 0 && work.retiredImports.length === 0) return null;
  return (
    <ul className="bp-retained">
      {work.imports.map((s) => (
        <li key={s.id}>
          {retainedSourceText(s)}{' '}
          <button
            type="button"
            onClick={() =>
              onLoanChange((l) => (l ? { ...l, confirmed: false, imports: l.imports.filter((x) => x.id !== s.id), retiredImports: [...l.retiredImports, s] } : l))
            }
          >
            {`Archive ${s.fileName} for re-review`}
          </button>
        </li>
      ))}
      {work.retiredImports.map((s) => (
        <li key={s.id}>
          {`${s.fileName} (archived)`}{' '}
          <button type="button" onClick={() => onReview(s)}>
            {`Review retained ${s.fileName}`}
          </button>
        </li>
      ))}
    </ul>
  );
}
