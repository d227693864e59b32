// The Interest rates screen: today's official rate and prime with their
// origin, the check for later published rates and its preview, the prime
// history editor, the saved histories and the two tax percentages. The
// screen's host gives it the rates, the save-rates action and the clock;
// the work itself is in ./updates.

import { useState, type DragEvent, type ReactNode } from 'react';
import {
  formatDateLong,
  formatRatePercent,
  officialRateStalenessNote,
  rateInForce,
  sortRateEntries,
  todayLocal,
  type PrimePeriodPreview,
  type RateEntry,
  type TaxRates,
} from '@ledvik/ui-shared/loan-model';
import type { Table3File } from './readers';
import {
  addTableRate,
  applyRateUpdates,
  checkPublishedSources,
  importSarsPdf,
  newPrimeDraft,
  officialRateHelp,
  pasteIntoDraft,
  primeDraftRowLimit,
  rateTableTitles,
  removeTableRate,
  reviewPrimeDraft,
  savePrimeDraft,
  saveTaxPercentage,
  todayOf,
  updatePreview,
  type PrimeDraft,
  type RateTableKind,
  type RatesScreenServices,
  type TaxKind,
  type UpdatePreview,
  type UpdateReadings,
} from './updates';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { DateRefusalScope, useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { failureText } from '@ledvik/ui-shared/failure';

export interface InterestRatesScreenProps {
  rates: TaxRates;
  saving: boolean;
  services: RatesScreenServices;
  /** The names of the workspace's loans, on the rates route only. */
  loanNames?: readonly string[] | null;
  /** Inside the loan set-up wizard: back to it. */
  onBack?: () => void;
}

const messageOf = (error: unknown): string => (failureText(error));
const cut = (text: string, limit: number): string => text.slice(0, limit);

function Collapsed({ summary, children }: { summary: string; children: ReactNode }) {
  return (
    <details>
      <summary>{summary}</summary>
      {children}
    </details>
  );
}

/** A rate's source as the screen shows it: the shipped tables' "trained <date>" reads "checked <date>", the day the source was last read. */
export function rateSourceText(source: string): string {
  return source.replace(/, trained (\d{1,2} [A-Z][a-z]+ \d{4})$/, ', checked $1');
}

export function InterestRatesScreen({ rates, saving, services, loanNames = null, onBack }: InterestRatesScreenProps) {
  const [reading, setReading] = useState(false);
  const [pageError, setPageError] = useState<string | null>(null);
  const open = (opener: () => Promise<void>) => () => {
    setPageError(null);
    opener().catch((error: unknown) => setPageError(messageOf(error)));
  };
  const today = todayOf(services);
  const official = rateInForce(rates.officialRates, today);
  const prime = rateInForce(rates.primeRates, today);
  const provenance = rates.officialRateProvenance;
  return (
    <section className="interest-rates" aria-label="Interest rates">
      {onBack && (
        <button type="button" onClick={onBack}>
          Back to loan setup
        </button>
      )}
      <p className="eyebrow">Shared across your workspace</p>
      <h1>Interest rates</h1>
      <p>Ledvik already includes the published SARS and prime history. Check sources only when a later rate may have been published.</p>
      <UpdatePanel rates={rates} saving={saving} services={services} loanNames={loanNames} reading={reading} setReading={setReading} />
      <fieldset disabled={reading} className="rates-body">
        {pageError && <p role="alert">{pageError}</p>}
        <div className="rate-cards">
          <article>
            <h2>01 · SARS official rate</h2>
            <p className="rate-figure">{official ? `${formatRatePercent(official.rateScaled)}% per year` : 'Not set'}</p>
            <p>For SARS comparisons and loans agreed at the official rate.</p>
            <p>{official ? `In force from ${formatDateLong(official.effectiveFrom)}.` : 'The shipped SARS Table 3 could not be read.'}</p>
            <p>{provenance.kind === 'legacy-unspecified' ? 'Unverified starting table — import the published history.' : provenance.documentLabel}</p>
            <p>
              {provenance.trainedThrough
                ? `Source checked through ${formatDateLong(provenance.trainedThrough)}.`
                : 'Latest issue not verified. Use Check published sources to see whether a later table exists.'}
              {provenance.importedAt ? ` Imported ${formatDateLong(provenance.importedAt.slice(0, 10))}.` : ''}
            </p>
            <button type="button" onClick={open(services.commands.openSarsTablesPage)}>
              Open SARS tables page
            </button>
          </article>
          <article>
            <h2>02 · Prime lending rate</h2>
            <p className="rate-figure">{prime ? `${formatRatePercent(prime.rateScaled)}% per year` : 'Not set'}</p>
            <p>For loans agreed at prime, plus or minus a margin.</p>
            <p>
              {prime
                ? `In force from ${formatDateLong(prime.effectiveFrom)}. Latest saved entry continues until another change.`
                : 'The shipped prime history could not be read.'}
            </p>
            <p>{prime?.source ? rateSourceText(prime.source) : 'Source not recorded'}</p>
            <button type="button" onClick={open(services.commands.openBankRatePage)}>
              Open bank prime history
            </button>
          </article>
        </div>
        <Collapsed summary="Correct a later prime change">
          <p>Past published prime rates are already in Ledvik. Use this only for a bank change after the shipped table, or to correct a saved date.</p>
          <PrimeHistoryEditor rates={rates} saving={saving} services={services} />
        </Collapsed>
        <Collapsed summary="View or correct saved rate history">
          <p>
            SARS and prime change on different dates. Prime is not calculated by adding a margin to SARS. Correcting a saved date affects linked
            calculations.
          </p>
          <HistoryTable kind="official" rates={rates} saving={saving} services={services} />
          <HistoryTable kind="prime" rates={rates} saving={saving} services={services} />
        </Collapsed>
        <Collapsed summary="Tax percentages for shortfall calculations">
          <p>
            Dividends tax is 20% of a deemed dividend in specie. Donations tax is 20% of the first R30 million of cumulative donations and 25% above
            that. Ledvik applies the single rate you record; it does not model the threshold.
          </p>
          <TaxField kind="dividends" label="Dividends tax" rates={rates} saving={saving} services={services} onError={setPageError} />
          <TaxField kind="donations" label="Donations tax" rates={rates} saving={saving} services={services} onError={setPageError} />
        </Collapsed>
      </fieldset>
    </section>
  );
}

// ---- The update panel ---------------------------------------------------------------------

interface UpdatePanelProps {
  rates: TaxRates;
  saving: boolean;
  services: RatesScreenServices;
  loanNames: readonly string[] | null;
  reading: boolean;
  setReading: (reading: boolean) => void;
}

const noReadings: UpdateReadings = { official: null, bank: null };

function UpdatePanel({ rates, saving, services, loanNames, reading, setReading }: UpdatePanelProps) {
  const [readings, setReadings] = useState<UpdateReadings>(noReadings);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [effectiveDate, setEffectiveDate] = useState('');
  const [confirmed, setConfirmed] = useState(false);
  const previewing = readings.official !== null || readings.bank !== null;
  const clear = () => {
    setReadings(noReadings);
    setError(null);
    setStatus(null);
    setEffectiveDate('');
    setConfirmed(false);
  };
  const importFile = async (file: Table3File | null) => {
    if (!file) return;
    clear();
    setReading(true);
    try {
      setReadings({ official: await importSarsPdf(file, services), bank: null });
    } catch (e) {
      setError(messageOf(e));
    } finally {
      setReading(false);
    }
  };
  const chooseFile = async () => {
    try {
      const picked = await services.commands.pickImportFile('pdf');
      await importFile(picked && { name: picked.name, size: picked.bytes.length, bytes: async () => Uint8Array.from(picked.bytes) });
    } catch (e) {
      setError(messageOf(e));
    }
  };
  const dropped = (event: DragEvent) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (!file || saving || reading || previewing) return;
    void importFile({ name: file.name, size: file.size, bytes: async () => new Uint8Array(await file.arrayBuffer()) });
  };
  const check = async () => {
    clear();
    setReading(true);
    try {
      const result = await checkPublishedSources(services);
      setReadings(result.readings);
      setError(result.error);
    } finally {
      setReading(false);
    }
  };
  const apply = async () => {
    const outcome = await applyRateUpdates(rates, readings, { effectiveDate, confirmedLatest: confirmed }, services);
    if (outcome.kind === 'saved') {
      clear();
      setStatus(outcome.message);
    } else {
      setError(outcome.message);
    }
  };
  const busy = saving || reading || previewing;
  return (
    <section className="rate-update" onDragOver={(e) => e.preventDefault()} onDrop={dropped}>
      <p className="eyebrow">Later changes only</p>
      <h2>Check for a new published rate</h2>
      <p>Ledvik already includes SARS Table 3 and the FNB prime history. Download the sources only to see whether a rate has changed since this build.</p>
      <div className="actions">
        <button type="button" disabled={busy} onClick={() => void check()}>
          {reading ? 'Reading rates…' : 'Check published sources'}
        </button>
        <button type="button" disabled={busy} onClick={() => void chooseFile()}>
          Import later SARS PDF
        </button>
      </div>
      {reading && <p>Reading the published rates. This may take a few seconds…</p>}
      {error && <p role="alert">{error}</p>}
      {status && <p role="status">{status}</p>}
      {previewing && (
        <RateUpdatePreview
          preview={updatePreview(rates, readings, effectiveDate, services.clock().toISOString())}
          effectiveDate={effectiveDate}
          onEffectiveDate={setEffectiveDate}
          confirmed={confirmed}
          onConfirmed={setConfirmed}
          loanNames={loanNames}
          saving={saving}
          onCancel={clear}
          onApply={() => void apply()}
        />
      )}
    </section>
  );
}

export interface RateUpdatePreviewProps {
  preview: UpdatePreview;
  effectiveDate: string;
  onEffectiveDate: (date: string) => void;
  confirmed: boolean;
  onConfirmed: (confirmed: boolean) => void;
  loanNames: readonly string[] | null;
  saving: boolean;
  onCancel: () => void;
  onApply: () => void;
}

const percentOrDash = (entry: RateEntry | null): string => (entry ? formatRatePercent(entry.rateScaled) : '—');

export function RateUpdatePreview(props: RateUpdatePreviewProps) {
  const { preview } = props;
  // A refused effective date holds the update: the box keeps the date it had.
  const refusals = useDateRefusals();
  return (
    <section role="region" aria-label="Rate update preview">
      <h3>Review rate updates</h3>
      {preview.officialText && <p>{preview.officialText}</p>}
      {preview.needsConfirmation && (
        <label>
          <input type="checkbox" checked={props.confirmed} onChange={(e) => props.onConfirmed(e.target.checked)} /> I checked this is the latest SARS
          Table 3
        </label>
      )}
      {preview.bankText && <p>{preview.bankText}</p>}
      {preview.askEffectiveDate && (
        <div>
          <DateRefusalScope refusals={refusals}>
            <DateField label="Current prime effective from" value={props.effectiveDate} onChange={props.onEffectiveDate} />
          </DateRefusalScope>
          <small>The publication date is not proof of the effective date. Confirm it from the bank’s notice.</small>
        </div>
      )}
      <Collapsed summary={`View ${preview.differences.length} added, changed or removed entries`}>
        <table>
          <thead>
            <tr>
              <th>Table</th>
              <th>From</th>
              <th>Saved %</th>
              <th>New %</th>
            </tr>
          </thead>
          <tbody>
            {preview.differences.map((d) => (
              <tr key={`${d.table}-${d.date}`}>
                <td>{d.table}</td>
                <td>{formatDateLong(d.date)}</td>
                <td>{percentOrDash(d.old)}</td>
                <td>{d.new ? formatRatePercent(d.new.rateScaled) : 'Removed'}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </Collapsed>
      <p>Past published rates are already in Ledvik. Only added, changed or removed dates after this build affect linked calculations.</p>
      {props.loanNames && (
        <Collapsed summary={`Review ${props.loanNames.length} loans in this workspace`}>
          <ul>
            {props.loanNames.map((name, i) => (
              <li key={i}>{name}</li>
            ))}
          </ul>
        </Collapsed>
      )}
      <div className="actions">
        <button type="button" onClick={props.onCancel}>
          Cancel update
        </button>
        {refusals.hold !== null && <p role="alert">{refusals.hold}</p>}
        <button type="button" disabled={props.saving || refusals.hold !== null} onClick={props.onApply}>
          Apply rate updates
        </button>
      </div>
    </section>
  );
}

// ---- The prime history editor ------------------------------------------------------------

interface EditorProps {
  rates: TaxRates;
  saving: boolean;
  services: RatesScreenServices;
}

function PrimeHistoryEditor({ rates, saving, services }: EditorProps) {
  const [draft, setDraft] = useState<PrimeDraft>(() => newPrimeDraft(services));
  const [pasted, setPasted] = useState('');
  const [preview, setPreview] = useState<PrimePeriodPreview | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  // A date a box refused holds the review, and so the save: the box keeps the date it had.
  const refusals = useDateRefusals();
  const edit = (next: PrimeDraft) => {
    setDraft(next);
    setStatus(null);
  };
  const setRow = (i: number, row: Partial<PrimeDraft['rows'][number]>) =>
    edit({ ...draft, rows: draft.rows.map((r, j) => (j === i ? { ...r, ...row } : r)) });
  const review = () => {
    if (refusals.hold !== null) return;
    setError(null);
    try {
      setPreview(reviewPrimeDraft(rates, draft, services.clock().toISOString()));
    } catch (e) {
      setError(messageOf(e));
    }
  };
  const save = async () => {
    const outcome = await savePrimeDraft(rates, draft, services);
    if (outcome.kind === 'saved') {
      setPreview(null);
      setStatus(outcome.message);
    } else {
      setError(outcome.message);
    }
  };
  if (preview) {
    const outside = draft.rows.some((r) => r.date < draft.periodFrom || r.date > draft.periodTo);
    return (
      <section role="region" aria-label="Prime history preview">
        <h3>Check the year before saving</h3>
        <p>
          {draft.rows.length === 1 ? '1 entry' : `${draft.rows.length} entries`} to apply · {preview.changed === 1 ? '1 existing rate' : `${preview.changed} existing rates`} will change. Other saved dates are retained. The last rate continues
          until the next recorded change.
        </p>
        {outside && <p>Some entries fall outside the displayed period. They will also be saved; review the full list below.</p>}
        <table>
          <thead>
            <tr>
              <th>From</th>
              <th>To</th>
              <th>Prime</th>
            </tr>
          </thead>
          <tbody>
            {preview.periods.map((p) => (
              <tr key={p.from}>
                <td>{formatDateLong(p.from)}</td>
                <td>{formatDateLong(p.to)}</td>
                <td>{formatRatePercent(p.entry.rateScaled)}%</td>
              </tr>
            ))}
          </tbody>
        </table>
        <Collapsed summary={`View all ${draft.rows.length} entries to save`}>
          <table>
            <thead>
              <tr>
                <th>Effective from</th>
                <th>Prime %</th>
              </tr>
            </thead>
            <tbody>
              {[...draft.rows].sort((a, b) => (a.date < b.date ? -1 : 1)).map((r) => (
                <tr key={r.date}>
                  <td>{formatDateLong(r.date)}</td>
                  <td>{r.percent}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </Collapsed>
        <p>Confirm that all changes for this period are included. These rates apply to prime-linked loans across this workspace.</p>
        {error && <p role="alert">{error}</p>}
        <button type="button" onClick={() => setPreview(null)}>
          Edit changes
        </button>
        <button type="button" disabled={saving} onClick={() => void save()}>
          Save prime history
        </button>
      </section>
    );
  }
  return (
    <div className="prime-editor">
      <p>
        Enter the opening rate, then only the dates it changed. Or paste a history from your bank or spreadsheet. Use prime itself; the loan’s
        plus/minus margin is applied separately.
      </p>
      <DateRefusalScope refusals={refusals}>
        <DateField label="Period from" value={draft.periodFrom} onChange={(periodFrom) => edit({ ...draft, periodFrom })} />
        <DateField label="Period to" value={draft.periodTo} onChange={(periodTo) => edit({ ...draft, periodTo })} />
      </DateRefusalScope>
      <ol>
        {draft.rows.map((row, i) => (
          <li key={i}>
            <span>{String(i + 1).padStart(2, '0')}</span>
            <DateField
              label={i === 0 ? 'In force from' : 'Changed on'}
              value={row.date}
              onChange={(date) => setRow(i, { date })}
              onProblemChange={refusals.report(`${i === 0 ? 'In force from' : 'Changed on'} ${String(i + 1).padStart(2, '0')}`)}
            />
            <label>
              Prime %
              <input value={row.percent} placeholder="11.25" onChange={(e) => setRow(i, { percent: cut(e.target.value, 12) })} />
            </label>
            <button type="button" disabled={draft.rows.length === 1} onClick={() => edit({ ...draft, rows: draft.rows.filter((_, j) => j !== i) })}>
              Remove
            </button>
          </li>
        ))}
      </ol>
      <button
        type="button"
        disabled={draft.rows.length >= primeDraftRowLimit}
        onClick={() => edit({ ...draft, rows: [...draft.rows, { date: '', percent: '' }] })}
      >
        Add change
      </button>
      <label>
        Prime source
        <input
          value={draft.source}
          placeholder="Bank rate history or letter, with its date"
          onChange={(e) => edit({ ...draft, source: cut(e.target.value, 1000) })}
        />
      </label>
      <Collapsed summary="Paste a rate history">
        <label>
          Dates and prime rates
          <textarea
            rows={5}
            value={pasted}
            placeholder={'2025-05-30 10.75%\n01/08/2025 10.50%\n20 November 2025 10.25%'}
            onChange={(e) => setPasted(cut(e.target.value, 30_000))}
          />
        </label>
        <p>One date and rate per line, in either order. Dates: YYYY-MM-DD, DD/MM/YYYY or 30 May 2025. Pasting replaces the draft rows below.</p>
        <button
          type="button"
          onClick={() => {
            setError(null);
            try {
              edit(pasteIntoDraft(draft, pasted));
            } catch (e) {
              setError(messageOf(e));
            }
          }}
        >
          Use pasted rows
        </button>
      </Collapsed>
      {error && <p role="alert">{error}</p>}
      {status && <p role="status">{status}</p>}
      {refusals.hold !== null && <p role="alert">{refusals.hold}</p>}
      <button type="button" disabled={saving || refusals.hold !== null} onClick={review}>
        Review prime rates
      </button>
    </div>
  );
}

// ---- The saved histories --------------------------------------------------------------------

const tableTexts: Record<RateTableKind, { eyebrow: string; note: string; addLabel: string; placeholder: string }> = {
  official: {
    eyebrow: 'SARS Table 3',
    note: 'Repo plus 1 percentage point, effective the following month.',
    addLabel: 'Official rate',
    placeholder: 'Published SARS Table 3',
  },
  prime: { eyebrow: 'Bank published rates', note: 'Uses each published effective date.', addLabel: 'Prime rate', placeholder: 'Bank rate notice' },
};

function HistoryTable({ kind, rates, saving, services }: EditorProps & { kind: RateTableKind }) {
  const texts = tableTexts[kind];
  const title = rateTableTitles[kind];
  const entries = sortRateEntries(kind === 'official' ? rates.officialRates : rates.primeRates);
  const [date, setDate] = useState(() => todayLocal(services.clock()));
  const [percent, setPercent] = useState('');
  const [source, setSource] = useState('');
  const [error, setError] = useState<string | null>(null);
  const inForce = rateInForce(entries, todayLocal(services.clock()));
  const lastOfficial = kind === 'official' && entries.length <= 1;
  // A refused date holds the addition: the box keeps the date it had.
  const refusals = useDateRefusals();
  const add = async () => {
    if (refusals.hold !== null) return;
    setError(null);
    const outcome = await addTableRate(rates, kind, { date, percent, source }, services);
    if (outcome.kind === 'saved') {
      setPercent('');
      setSource('');
    } else setError(outcome.message);
  };
  const remove = async (id: string) => {
    setError(null);
    const outcome = await removeTableRate(rates, kind, id, services);
    if (outcome.kind !== 'saved') setError(outcome.message);
  };
  return (
    <section className="rate-history">
      <p className="eyebrow">{texts.eyebrow}</p>
      <h3>{title}</h3>
      <p>
        {texts.note} {inForce ? `In force today: ${formatRatePercent(inForce.rateScaled)}%.` : 'No rate is recorded for today.'}
      </p>
      <table>
        <thead>
          <tr>
            <th>Effective from</th>
            <th>Rate</th>
            <th>Source</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {entries.map((e) => (
            <tr key={e.id}>
              <td>{formatDateLong(e.effectiveFrom)}</td>
              <td>{formatRatePercent(e.rateScaled)}%</td>
              <td>{e.source ? rateSourceText(e.source) : '—'}</td>
              <td>
                <button
                  type="button"
                  disabled={saving || lastOfficial}
                  title={lastOfficial ? 'The workspace needs one rate.' : undefined}
                  onClick={() => void remove(e.id)}
                >
                  Remove
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <DateRefusalScope refusals={refusals}>
        <DateField label={`Effective from — ${title.toLowerCase()}`} value={date} onChange={setDate} />
      </DateRefusalScope>
      <label>
        {texts.addLabel}
        <input value={percent} onChange={(e) => setPercent(cut(e.target.value, 9))} />
      </label>
      <label>
        Source — {title.toLowerCase()}
        <input value={source} placeholder={texts.placeholder} onChange={(e) => setSource(cut(e.target.value, 300))} />
      </label>
      {refusals.hold !== null && <p role="alert">{refusals.hold}</p>}
      <button type="button" disabled={saving || refusals.hold !== null} onClick={() => void add()}>
        Add rate
      </button>
      {error && <p role="alert">{error}</p>}
    </section>
  );
}

// ---- Tax percentages ---------------------------------------------------------------------

function TaxField({
  kind,
  label,
  rates,
  saving,
  services,
  onError,
}: EditorProps & { kind: TaxKind; label: string; onError: (message: string | null) => void }) {
  const stored = formatRatePercent(kind === 'dividends' ? rates.dividendsTaxRateScaled : rates.donationsTaxRateScaled);
  const [value, setValue] = useState(stored);
  const save = async () => {
    onError(null);
    const outcome = await saveTaxPercentage(rates, kind, value, services);
    if (outcome.kind !== 'saved') onError(outcome.message);
  };
  return (
    <label>
      {label}
      <input value={value} onChange={(e) => setValue(cut(e.target.value, 9))} />
      <button type="button" disabled={saving || value === stored} onClick={() => void save()}>
        Save
      </button>
    </label>
  );
}

// ---- The official-rate help in the loan terms forms ------------------------------------------

export function OfficialRateHelp({ rates, effectiveDate, services }: { rates: TaxRates; effectiveDate: string; services: RatesScreenServices }) {
  const [error, setError] = useState<string | null>(null);
  return (
    <div className="official-rate-help">
      <p>{officialRateHelp(rates, effectiveDate)}</p>
      <p>{officialRateStalenessNote(rates)}</p>
      <button
        type="button"
        onClick={() => {
          setError(null);
          services.commands.openSarsTablesPage().catch((e: unknown) => setError(messageOf(e)));
        }}
      >
        Open SARS tables page
      </button>
      {error && <p role="alert">{error}</p>}
    </div>
  );
}
