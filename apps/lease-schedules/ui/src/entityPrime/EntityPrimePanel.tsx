// The "Entity prime" panel: confirm the dated prime history (saved, read
// from a bank's page, pasted or typed), review every lease that follows
// entity prime, and apply the ticked ones. Answers that arrive after the
// panel closed, or after a newer read started, are dropped.

import { ModalLayer } from '@ledvik/ui-shared/modal';
import { useEffect, useMemo, useRef, useState } from 'react';
import type { LeaseCommands } from '../leaseCall';
import { formatMoney } from '../model/amounts';
import { failureText } from '../failure';
import { displayDate } from '@ledvik/ui-shared/display';
import type { CompanyProfile } from '../records';
import {
  openAbsaPrimePage,
  openFnbPrimePage,
  readPastedPrimeHistory,
  readPublishedAbsaPrime,
  readPublishedFnbPrime,
  type PublishedPrimeQuote,
} from '../primeRates/published';
import { PrimeHistoryLineError } from '../primeRates/readers';
import {
  changesOf,
  groupsOf,
  invalidPercentText,
  openOnEntry,
  overridesOf,
  percentText,
  rowPercent,
  savedRows,
  spreadText,
  summaryLines,
  ticksOf,
  undatedGroup,
  validDate,
  withArrivingRows,
  type EntityPrimeApplyResult,
  type EntityPrimeChange,
  type EntityPrimePreviewRow,
  type HistoryRow,
  type LeaseSpan,
} from './panel';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { InstalmentCell } from './InstalmentCell';

type Step = 'prime' | 'followers' | 'summary';

const stepNames: Array<[Step, string]> = [
  // The list numbers them.
  ['prime', 'Confirm dated history'],
  ['followers', 'Review leases'],
  ['summary', 'Done'],
];

export interface EntityPrimePanelProps {
  commands: LeaseCommands;
  company: CompanyProfile | null;
  activeCompanyId: string;
  leaseSpans: readonly LeaseSpan[];
  onClose: () => void;
  /** Reloads the companies and the leases after a successful apply. */
  onApplied: () => Promise<void> | void;
}

interface Quote extends PublishedPrimeQuote {
  bank: 'fnb' | 'absa';
}

let manualKeys = 0;

export function EntityPrimePanel(props: EntityPrimePanelProps) {
  const { commands, company } = props;
  const deps = useMemo(() => ({ commands }), [commands]);
  const alive = useRef(true);
  const readGeneration = useRef(0);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const [step, setStep] = useState<Step>('prime');
  const [rows, setRows] = useState<HistoryRow[]>(() => savedRows(company));
  const [open, setOpen] = useState<Set<string>>(() => openOnEntry(savedRows(company), props.leaseSpans));
  const [quote, setQuote] = useState<Quote | null>(null);
  const [historyRead, setHistoryRead] = useState(false);
  const [reading, setReading] = useState<'fnb' | 'absa' | null>(null);
  const [primeError, setPrimeError] = useState<string | null>(null);
  const [pasteText, setPasteText] = useState('');
  const [pasteError, setPasteError] = useState<{ message: string; reason: string | null } | null>(null);
  const [previewing, setPreviewing] = useState(false);
  const [previewRows, setPreviewRows] = useState<EntityPrimePreviewRow[]>([]);
  const [ticks, setTicks] = useState<Record<string, boolean>>({});
  const [instalments, setInstalments] = useState<Record<string, string>>({});
  // The followers whose instalment cell shows a refusal: the review and the confirmation wait for them.
  const [refusedInstalments, setRefusedInstalments] = useState<readonly string[]>([]);
  const [instalmentReporters] = useState(() => new Map<string, (problem: string | null) => void>());
  const reportInstalment = (leaseId: string) => {
    let reporter = instalmentReporters.get(leaseId);
    if (!reporter) {
      reporter = (problem) => setRefusedInstalments((now) => (problem === null ? now.filter((id) => id !== leaseId) : now.includes(leaseId) ? now : [...now, leaseId]));
      instalmentReporters.set(leaseId, reporter);
    }
    return reporter;
  };
  const instalmentHeld = refusedInstalments.length > 0;
  const [applying, setApplying] = useState(false);
  const [applyError, setApplyError] = useState<string | null>(null);
  const [result, setResult] = useState<{ outcome: EntityPrimeApplyResult; latest: EntityPrimeChange | undefined } | null>(null);

  const changes = changesOf(rows);
  const close = () => {
    if (!applying) props.onClose();
  };

  const arrive = (next: HistoryRow[]) => {
    setRows(next);
    setOpen((was) => new Set([...was, ...openOnEntry(next, props.leaseSpans)]));
  };

  const readBank = async (bank: 'fnb' | 'absa') => {
    const generation = ++readGeneration.current;
    setReading(bank);
    setPrimeError(null);
    try {
      const reading = bank === 'fnb' ? await readPublishedFnbPrime(deps) : await readPublishedAbsaPrime(deps);
      if (!alive.current || generation !== readGeneration.current) return;
      setQuote({ bank, ...reading.current });
      if (bank === 'fnb') {
        arrive(withArrivingRows(company, reading.history, 'published'));
        setHistoryRead(true);
      }
    } catch (failure) {
      if (alive.current && generation === readGeneration.current) setPrimeError(failureText(failure));
    } finally {
      if (alive.current && generation === readGeneration.current) setReading(null);
    }
  };

  const usePaste = () => {
    setPasteError(null);
    try {
      arrive(withArrivingRows(company, readPastedPrimeHistory(pasteText), 'paste'));
    } catch (failure) {
      setPasteError({ message: failureText(failure), reason: failure instanceof PrimeHistoryLineError ? failure.reason : null });
    }
  };

  const openBank = (bank: 'fnb' | 'absa') => {
    setPrimeError(null);
    (bank === 'fnb' ? openFnbPrimePage(deps) : openAbsaPrimePage(deps)).catch((failure: unknown) => {
      if (alive.current) setPrimeError(failureText(failure));
    });
  };

  const preview = async (then: Step) => {
    setPreviewing(true);
    setPrimeError(null);
    setApplyError(null);
    try {
      const answer = (await commands.call('preview_entity_prime', {
        request: { changes, paymentOverrides: overridesOf(instalments) },
      })) as EntityPrimePreviewRow[];
      if (!alive.current) return;
      setPreviewRows(answer);
      setTicks(ticksOf(answer));
      setStep(then);
    } catch (failure) {
      if (!alive.current) return;
      if (step === 'followers') setApplyError(failureText(failure));
      else setPrimeError(failureText(failure));
    } finally {
      if (alive.current) setPreviewing(false);
    }
  };

  const confirm = async () => {
    setApplying(true);
    setApplyError(null);
    const sent = changes;
    try {
      const outcome = (await commands.call('apply_entity_prime', {
        request: {
          activeCompanyId: props.activeCompanyId,
          changes: sent,
          includedLeaseIds: previewRows.filter((row) => ticks[row.leaseId]).map((row) => row.leaseId),
          paymentOverrides: overridesOf(instalments),
        },
      })) as EntityPrimeApplyResult;
      if (!alive.current) return;
      setResult({ outcome, latest: sent.at(-1) });
      setStep('summary');
      await props.onApplied();
    } catch (failure) {
      if (alive.current) setApplyError(failureText(failure));
    } finally {
      if (alive.current) setApplying(false);
    }
  };

  const updateRow = (key: string, change: Partial<HistoryRow>) => {
    setRows((was) => was.map((row) => (row.key === key ? { ...row, ...change } : row)));
    if (change.date && validDate(change.date)) setOpen((was) => new Set([...was, change.date!.slice(0, 4)]));
  };

  const saved = company?.entityPrimePercent;
  const busy = reading !== null || previewing;

  return (
    <ModalLayer onCancel={close}>
    <div className="lease-modal-backdrop" onClick={(event) => event.target === event.currentTarget && close()}>
      <section className="lease-modal lease-prime-panel" role="dialog" aria-modal="true" aria-labelledby="entity-prime-title">
        <header className="lease-modal__header">
          <p className="lease-kicker">{company?.name ?? ''} · Interest rates</p>
          <h2 id="entity-prime-title">Entity prime</h2>
          <button type="button" disabled={applying} onClick={close}>
            Close
          </button>
        </header>
        <ol className="lease-prime-steps">
          {stepNames.map(([name, label]) => (
            <li key={name} aria-current={step === name ? 'step' : undefined}>
              {label}
            </li>
          ))}
        </ol>

        {step === 'prime' ? (
          <>
            <p>Confirm the dated prime history, then review each follower. Each in-force change is applied in date order.</p>
            <section aria-label="Published prime">
              <h3>{quote?.bank === 'absa' ? 'Absa current prime' : 'FNB published prime'}</h3>
              <div className="lease-prime-actions">
                <button type="button" disabled={busy} onClick={() => void readBank('fnb')}>
                  {reading === 'fnb' ? 'Reading published prime…' : historyRead ? 'Refresh history' : 'Get published prime'}
                </button>
                <button type="button" disabled={busy} onClick={() => void readBank('absa')}>
                  {reading === 'absa' ? 'Reading Absa quote…' : 'Get Absa current quote'}
                </button>
                <button type="button" onClick={() => openBank('fnb')}>
                  Open bank prime page
                </button>
                <button type="button" onClick={() => openBank('absa')}>
                  Open Absa prime page
                </button>
              </div>
              {quote ? (
                <p>
                  <strong>{percentText(quote.percent)}%</strong> current quote{' '}
                  {quote.bank === 'fnb'
                    ? `Published ${displayDate(quote.publishedAt)} — not an effective date`
                    : `Absa effective ${displayDate(quote.publishedAt)} — not a remesure date`}
                </p>
              ) : (
                <p>Fetch the Historical Prime Rates table, or paste dated rows. Absa’s current quote cannot drive remesurement dates.</p>
              )}
              {primeError ? <p role="alert">{primeError}</p> : null}
            </section>

            <section aria-label="Dated prime history">
              <h3>Dated prime history</h3>
              <p>
                {saved !== undefined
                  ? `Currently saved: ${percentText(saved)}%${company?.entityPrimeAsAt ? ` from ${displayDate(company.entityPrimeAsAt)}` : ''}. Identical saved dates stay visible but unticked.`
                  : 'No entity prime has been saved yet. Tick the dates that should remesure followers.'}
              </p>
              {rows.length === 0 ? <p>No dated rows yet. Fetch the FNB table, paste history, or add a row.</p> : null}
              {groupsOf(rows).map((group) => {
                const expanded = open.has(group.name);
                return (
                  <div key={group.name} className="lease-prime-group">
                    <button
                      type="button"
                      aria-expanded={expanded}
                      onClick={() =>
                        setOpen((was) => {
                          const next = new Set(was);
                          if (expanded) next.delete(group.name);
                          else next.add(group.name);
                          return next;
                        })
                      }
                    >
                      {group.name === undatedGroup ? `${undatedGroup} (${group.rows.length})` : `${group.name} (${group.rows.length})`}
                    </button>
                    {expanded ? (
                      <table aria-label={group.name} className="lease-prime-table">
                        <thead>
                          <tr>
                            <th>Include</th>
                            <th>Effective date</th>
                            <th>Prime %</th>
                            <th>Source</th>
                          </tr>
                        </thead>
                        <tbody>
                          {group.rows.map((row) => (
                            <tr key={row.key}>
                              <td>
                                <input
                                  type="checkbox"
                                  aria-label={`Include ${row.date ? displayDate(row.date) : 'undated row'}`}
                                  checked={row.ticked}
                                  onChange={(event) => updateRow(row.key, { ticked: event.target.checked })}
                                />
                              </td>
                              <td>
                                <DateField label="Effective date" value={row.date} onChange={(date) => updateRow(row.key, { date })} />
                              </td>
                              <td>
                                <input
                                  type="text"
                                  aria-label="Prime %"
                                  maxLength={8}
                                  value={row.percent}
                                  onChange={(event) => updateRow(row.key, { percent: event.target.value })}
                                />
                                {row.ticked && rowPercent(row.percent) === null ? <span role="alert">{invalidPercentText}</span> : null}
                              </td>
                              <td>{row.source}</td>
                            </tr>
                          ))}
                        </tbody>
                      </table>
                    ) : null}
                  </div>
                );
              })}
              <div className="lease-prime-actions lease-prime-history-actions">
                <button
                  type="button"
                  onClick={() => {
                    manualKeys += 1;
                    setRows((was) => [...was, { key: `manual-${manualKeys}`, date: '', percent: '', ticked: true, source: 'manual' }]);
                    setOpen((was) => new Set([...was, undatedGroup]));
                  }}
                >
                  Add a prime date
                </button>
                <label className="lease-prime-paste">
                  Paste dated history
                  <textarea value={pasteText} placeholder={'31/01/2026 10.50%\n21/11/2025 10.75%'} onChange={(event) => setPasteText(event.target.value)} />
                </label>
                <button type="button" onClick={usePaste}>
                  Use pasted history
                </button>
              </div>
              {pasteError ? (
                <div role="alert" className="entity-prime__paste-error">
                  <p>{pasteError.message}</p>
                  {pasteError.reason ? <p>{pasteError.reason}</p> : null}
                </div>
              ) : null}
            </section>
            <p>Publication date is not an effective date. Each lease keeps its signed spread. Bank instalment overrides apply to the last selected date only.</p>
            <p>
              Only leases set to follow entity prime are included in the next review. Dates before commencement or after the contract end are skipped for that lease. Nothing
              changes until you confirm.
            </p>
            <footer>
              <button type="button" onClick={close}>
                Cancel
              </button>
              <button type="button" disabled={changes.length === 0 || busy} onClick={() => void preview('followers')}>
                {previewing ? 'Preparing review…' : 'Review followers'}
              </button>
            </footer>
          </>
        ) : null}

        {step === 'followers' ? (
          <>
            <p>Review the rate and instalment changes for each lease.</p>
            <p>Review each follower before confirming. Untick a lease to skip it. Selected primes are applied oldest first.</p>
            {previewRows.length === 0 ? <p>No leases currently follow entity prime.</p> : null}
            {previewRows.length > 0 ? (
              <table aria-label="Followers" className="lease-prime-table lease-prime-followers">
                <thead>
                  <tr>
                    <th>Include</th>
                    <th>Lease</th>
                    <th>Spread</th>
                    <th>Rate</th>
                    <th>Instalment</th>
                    <th>Remasure</th>
                    <th>Bank instalment</th>
                  </tr>
                </thead>
                <tbody>
                  {previewRows.map((row) => {
                    const name = row.leaseNumber || row.leaseId;
                    const blocked = row.blockReason !== undefined;
                    return (
                      <tr key={row.leaseId}>
                        <td>
                          <input
                            type="checkbox"
                            aria-label={`Include ${name}`}
                            disabled={blocked}
                            checked={ticks[row.leaseId] ?? false}
                            onChange={(event) => setTicks((was) => ({ ...was, [row.leaseId]: event.target.checked }))}
                          />
                        </td>
                        <td>
                          {name}
                          {row.appliedDates?.length ? <div>Applied {row.appliedDates.map((date) => displayDate(date)).join(', ')}</div> : null}
                          {row.blockReason ? <div className="lease-prime-block">{row.blockReason}</div> : null}
                          {row.warning ? <div className="lease-prime-warning">{row.warning}</div> : null}
                        </td>
                        <td>{spreadText(row.primeSpreadPercent)}</td>
                        <td>{`${percentText(row.oldRatePercent)}% → ${percentText(row.newRatePercent)}%`}</td>
                        <td>{`${formatMoney(row.oldPaymentAmount)} → ${blocked ? '—' : formatMoney(row.derivedPaymentAmount)}`}</td>
                        <td>{blocked ? '—' : formatMoney(row.remeasurementAdjustment)}</td>
                        <td>
                          <InstalmentCell
                            label={`Bank instalment for ${name}`}
                            disabled={blocked}
                            value={instalments[row.leaseId] ?? ''}
                            onChange={(plain) => setInstalments((was) => ({ ...was, [row.leaseId]: plain }))}
                            onProblemChange={reportInstalment(row.leaseId)}
                          />
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            ) : null}
            {applyError ? <p role="alert">{applyError}</p> : null}
            {instalmentHeld ? <p role="alert">Correct the bank instalments marked above first: nothing is applied while one shows an amount it refused.</p> : null}
            <footer>
              <button type="button" disabled={applying || previewing} onClick={() => setStep('prime')}>
                Back
              </button>
              <button type="button" disabled={applying || previewing || instalmentHeld} onClick={() => void preview('followers')}>
                Update preview
              </button>
              <button type="button" disabled={applying || previewing || instalmentHeld} onClick={() => void confirm()}>
                {applying ? 'Applying…' : 'Confirm'}
              </button>
            </footer>
          </>
        ) : null}

        {step === 'summary' && result ? (
          <>
            <p>Your update summary</p>
            {summaryLines(result.outcome, result.latest).map((line) => (
              <p key={line}>{line}</p>
            ))}
            {result.outcome.failed.length > 0 ? (
              <ul>
                {result.outcome.failed.map((f) => (
                  <li key={f.leaseId}>{`${f.leaseId}: ${f.reason}`}</li>
                ))}
              </ul>
            ) : null}
            <footer>
              <button type="button" onClick={props.onClose}>
                Done
              </button>
            </footer>
          </>
        ) : null}
      </section>
    </div>
    </ModalLayer>
  );
}
