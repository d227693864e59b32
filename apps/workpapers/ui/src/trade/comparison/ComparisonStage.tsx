// The "Prior-year comparison" stage the trade window places: the sources,
// the import options, the prepared-differently tick, the totals, one section
// per group procedure and the archives. It changes the paper only through
// the stage actions, and prepares the comparison itself when shown.

import { useEffect, useRef, useState } from 'react';

import { groupProcedureKeys, type TradePaper } from '../rules/document';
import { bigMovementsExplanation, changeAssumptions, comparisonBlocker, comparisonCurrent, comparisonRows, comparisonTotals, groupTexts, type ComparisonGroup } from '../rules/priorComparison';
import { preparedTime } from '../workbook/tradeWorkbook';
import { ComparisonItems } from './ComparisonItems';
import { fileStateWords, findingWords } from './comparisonSheets';
import { controlAmount } from '../rules/tieOut';
import { basisSentence, inputsChanged, importPriorSource, moneyFigure, noPriorOptions, prepareComparison, prepareOnShowing, recordGroupPerformed, setPreparedDifferently, type PriorImportOptions, type StageOperations } from './comparisonActions';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { displayDate } from '@ledvik/ui-shared/display';

export interface ComparisonStageProps {
  paper: TradePaper;
  onChange(paper: TradePaper): void;
  operations: StageOperations;
  /** Moves the window to the stage where a blocker is put right. */
  onGoTo?(stage: 'Lead' | 'Ageing & scope'): void;
  /** Opens this year's testing of a party. */
  onOpenParty?(id: string): void;
}

function FileChecks({ label, source, none }: { label: string; source: TradePaper['source']; none: string }) {
  const findings = source === null ? [] : [...source.report.issues, ...source.report.warnings];
  return (
    <div>
      <p>{`${label}: ${source === null ? 'No file check yet.' : source.sha256}`}</p>
      {findings.length === 0 ? (
        <p>{none}</p>
      ) : (
        <ul>
          {findings.map((f, i) => (
            <li key={i}>{findingWords(f)}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

export const stageHeading = 'Prior-year ageing comparison';
export const stageIntro =
  'New and absent refer only to these supplied reports, not a new relationship or settlement. Current-year selection and testing stay separate.';

function SourceLine({ label, source, none, scope, control }: { label: string; source: TradePaper['source']; none: string; scope: string; control: string }) {
  if (source === null) return <p>{`${label}: ${none}`}</p>;
  const r = source.report;
  return (
    <div>
      <p>{`${label}: ${source.name} · ${typeof r.as_of === 'string' ? displayDate(r.as_of) : 'No date'} · ${typeof r.currency === 'string' ? r.currency : 'No currency named'} · ${fileStateWords(source)}`}</p>
      <p>{scope.trim() === '' ? 'The accounts covered are not stated yet.' : scope}</p>
      <p>{`Control: ${moneyFigure(r.currency, control)}`}</p>
    </div>
  );
}

function GroupSection({ paper, group, onChange, say }: { paper: TradePaper; group: ComparisonGroup; onChange(p: TradePaper): void; say(m: string): void }) {
  const response = paper.comparison.groupProcedures[group].response;
  const [evidence, setEvidence] = useState(response.evidence);
  const [conclusion, setConclusion] = useState(response.finding);
  const members = comparisonRows(paper, false).filter((r) => r.lookAt.includes(group));
  return (
    <section aria-label={group}>
      <h3>{group}</h3>
      <p>{group === 'Big movements' ? bigMovementsExplanation(paper) : groupTexts[group].explanation}</p>
      <p>{`Testing procedure. ${groupTexts[group].procedure}`}</p>
      {members.length === 0 ? <p>None in this comparison.</p> : (
        <ul>
          {members.map((r) => (
            <li key={r.id}>{`${r.code} ${r.name} · ${r.inCurrentTest ? 'Already in this year\'s test' : 'Not in this year\'s test'}`}</li>
          ))}
        </ul>
      )}
      <label className="tp-field">
        {`What was tested for ${group}`}
        <textarea value={evidence} onChange={(e) => setEvidence(e.target.value)} />
      </label>
      <label className="tp-field">
        {`Conclusion for ${group}`}
        <textarea value={conclusion} onChange={(e) => setConclusion(e.target.value)} />
      </label>
      <button
        type="button"
        onClick={() => {
          const out = recordGroupPerformed(paper, group, evidence, conclusion);
          say(out.message);
          if (!out.error) onChange(out.paper);
        }}
      >
        {`Record ${group} as performed`}
      </button>
      <p>{response.status === 'completed' ? 'Performed. The conclusion is on this procedure.' : 'Not performed yet.'}</p>
    </section>
  );
}

export function ComparisonStage({ paper, onChange, operations, onGoTo, onOpenParty }: ComparisonStageProps) {
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState('');
  const [options, setOptions] = useState<PriorImportOptions>(noPriorOptions);
  const latest = useRef(paper);
  latest.current = paper;

  useEffect(() => {
    let live = true;
    if (paper.source === null || paper.comparison.prior === null || comparisonBlocker(paper) !== null || comparisonCurrent(paper)) return;
    setBusy('Preparing the comparison…');
    void prepareOnShowing(paper, operations, () => latest.current).then((out) => {
      if (!live) return;
      setBusy('');
      if (out.error) setMessage(out.message);
      if (out.paper !== latest.current) onChange(out.paper);
    });
    return () => {
      live = false;
    };
  }, [paper, operations, onChange]);

  const blocker = comparisonBlocker(paper);
  const totals = comparisonTotals(paper);
  const prepared = paper.comparison.prepared;
  const assumptions = paper.comparison.assumptions;
  const archives = paper.comparison.archives;

  return (
    <section aria-label="Prior-year comparison">
      <h2>{stageHeading}</h2>
      <p>{stageIntro}</p>
      {busy !== '' && <p role="status">{busy}</p>}
      {message !== '' && <p role="alert">{message}</p>}
      <details open={!comparisonCurrent(paper)}>
        <summary>Comparison sources and assumptions</summary>
        <SourceLine label="Current source" source={paper.source} none="Import this year's age analysis first." scope={paper.scope.description} control={controlAmount(paper)} />
        <SourceLine label="Prior source" source={paper.comparison.prior} none="No prior ageing imported" scope={assumptions.priorScope} control={assumptions.priorControl} />
      </details>
      <fieldset>
        <legend>Prior-source import options — reviewed facts only</legend>
        <label className="tp-field">
          Prior worksheet
          <input value={options.sheet} onChange={(e) => setOptions({ ...options, sheet: e.target.value })} />
        </label>
        <label className="tp-field">
          Prior date order
          <select value={options.dateOrder} onChange={(e) => setOptions({ ...options, dateOrder: e.target.value as PriorImportOptions['dateOrder'] })}>
            <option value="strict">Use a date only when the file proves it</option>
            <option value="DMY">DMY — reviewed</option>
            <option value="MDY">MDY — reviewed</option>
          </select>
        </label>
        <DateField label="Prior confirmed as-at" value={options.asOf} onChange={(asOf) => setOptions({ ...options, asOf })} />
        <label className="tp-field">
          Prior confirmed printed scale
          <select value={options.scale} onChange={(e) => setOptions({ ...options, scale: e.target.value as PriorImportOptions['scale'] })}>
            <option value="">No override</option>
            <option value="1">Units</option>
            <option value="1000">Thousands</option>
            <option value="1000000">Millions</option>
          </select>
        </label>
        <label className="tp-tick">
          <input type="checkbox" checked={options.reconfirmed} onChange={(e) => setOptions({ ...options, reconfirmed: e.target.checked })} />
          I reconfirm prior date and scale overrides for the next source.
        </label>
        <button
          type="button"
          onClick={() => {
            setBusy('Reading the age analysis…');
            void importPriorSource(paper, options, operations).then((out) => {
              setBusy('');
              setMessage(out.message);
              setOptions(noPriorOptions);
              if (out.paper !== paper) onChange(out.paper);
            });
          }}
        >
          Import or replace last year's age analysis
        </button>
      </fieldset>
      <p>{basisSentence(paper)}</p>
      <label className="tp-tick">
        <input
          type="checkbox"
          checked={assumptions.preparedDifferently}
          onChange={(e) => {
            const out = setPreparedDifferently(paper, e.target.checked, operations.now());
            if (out.message !== '') setMessage(out.message);
            onChange(out.paper);
          }}
        />
        Prior year was prepared differently
      </label>
      {assumptions.preparedDifferently && (
        <label className="tp-field">
          How the prior year differs
          <textarea
            defaultValue={assumptions.preparedDifferentlyNote}
            onBlur={(e) => {
              const had = paper.comparison.prepared !== null;
              const next = changeAssumptions(paper, { preparedDifferentlyNote: e.target.value }, operations.now());
              if (next === paper) return;
              if (had) setMessage(inputsChanged);
              onChange(next);
            }}
          />
        </label>
      )}
      <section aria-label="File checks and reader findings">
        <h3>File checks and reader findings</h3>
        <FileChecks label="This year" source={paper.source} none="No reader findings on this year's file." />
        <FileChecks label="Prior year" source={paper.comparison.prior} none="No reader findings on the prior file." />
      </section>
      {blocker !== null && (
        <div>
          <p role="alert">{blocker.sentence}</p>
          {blocker.stage === 'Lead' && onGoTo && (
            <button type="button" onClick={() => onGoTo('Lead')}>
              Go to the trial balance
            </button>
          )}
          {blocker.stage === 'Ageing & scope' && onGoTo && (
            <button type="button" onClick={() => onGoTo('Ageing & scope')}>
              Go to this year's analysis
            </button>
          )}
          {blocker.stage === 'Prior-year comparison' && <button type="button">Stay on this comparison</button>}
        </div>
      )}
      {prepared !== null && !comparisonCurrent(paper) && (
        <p>
          {`The retained comparison is out of date. Its responses stay on file. Prepare again to archive them and compare the files now on this paper.${
            prepared.result.current_source_sha256 !== paper.source?.sha256 || prepared.result.prior_source_sha256 !== paper.comparison.prior?.sha256
              ? ' The saved comparison is for different files than the ones on this paper now.'
              : ''
          }`}
        </p>
      )}
      <button
        type="button"
        disabled={blocker !== null || busy !== ''}
        onClick={() => {
          setBusy('Preparing the comparison…');
          void prepareComparison(paper, operations).then((out) => {
            setBusy('');
            setMessage(out.message);
            if (out.paper !== latest.current) onChange(out.paper);
          });
        }}
      >
        {prepared === null ? 'Prepare comparison' : 'Prepare comparison again'}
      </button>
      {prepared !== null && comparisonCurrent(paper) && (
        <p>{`Comparison prepared for review · ${preparedTime(prepared.preparedAt)}${prepared.result.status === 'review_required' ? ' · Unresolved source identities require review.' : ''}`}</p>
      )}
      {totals !== null && (
        <dl>
          <dt>Prior total</dt>
          <dd>{moneyFigure(paper.source?.report.currency, totals.prior)}</dd>
          <dt>Current total</dt>
          <dd>{moneyFigure(paper.source?.report.currency, totals.current)}</dd>
          <dt>Movement</dt>
          <dd>{moneyFigure(paper.source?.report.currency, totals.movement)}</dd>
        </dl>
      )}
      {prepared !== null && comparisonCurrent(paper) && <ComparisonItems paper={paper} rows={comparisonRows(paper, false)} onChange={onChange} onOpenParty={onOpenParty} />}
      {groupProcedureKeys.map((g) => (
        <GroupSection key={g} paper={paper} group={g} onChange={onChange} say={setMessage} />
      ))}
      <h3>How to interpret these comparison candidates</h3>
      <p>
        Presence or absence is not proof of a new relationship, settlement or a closed account. Exact-code matches remain identity candidates; names never merge
        accounts. Unresolved source entries are listed separately and are not extra balances to add to the population. Comparison responses never change
        related-party designations or current-year testing.
      </p>
      {archives.length > 0 && (
        <section aria-label="Archives">
          <h3>{`${archives.length} archived comparisons and their responses`}</h3>
          <p>Archives retain both sources and original responses. They do not become current-year testing evidence automatically.</p>
          <ul>
            {archives.map((a, i) => (
              <li key={i}>{`${preparedTime(a.archivedAt)} — ${a.reason}. ${a.current?.name ?? 'No current file'} and ${a.prior?.name ?? 'no prior file'}.`}</li>
            ))}
          </ul>
        </section>
      )}
    </section>
  );
}
