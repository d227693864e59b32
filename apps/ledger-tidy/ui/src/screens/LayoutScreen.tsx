// Stage 02: say how the file is laid out, watch the first postings as they
// will be read, and apply the reading.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { columnLetters, displayDate } from '@ledvik/ui-shared/display';
import type { AmountBasisChoice, AssignmentRole, LayoutMapping, LayoutReading, OpenedWorkbook, SourceWindow } from '../records';
import type { ScreenContext } from '../stages/windowState';
import {
  amountBasisNotice,
  assignJob,
  basisFromPreview,
  basisHint,
  columnFinderLabel,
  dateOrderAsked,
  dateOrders,
  defaultAnchor,
  jobLabel,
  jobs,
  layoutLede,
  ledgerKinds,
  legacyAlignmentNotice,
  readOnlyYearEnd,
  reviewReadingReason,
  roleOfColumn,
  signedBasisNotice,
  withoutSheet,
} from './layoutRules';

const maxRow = 4294967295;

interface Props {
  context: ScreenContext;
  opened: OpenedWorkbook;
  mapping: LayoutMapping;
}

export function LayoutScreen({ context, opened, mapping }: Props) {
  const { commands, state, busy } = context;
  const [selected, setSelected] = useState<number | null>(null);
  const dateRefusals = useDateRefusals();
  const [handChosenBasis, setHandChosenBasis] = useState(false);
  const [asks, setAsks] = useState(0);
  const [windowReply, setWindowReply] = useState<{ key: string; window: SourceWindow } | null>(null);
  const [windowLoading, setWindowLoading] = useState(false);
  const [windowProblem, setWindowProblem] = useState<string | null>(null);
  const [preview, setPreview] = useState<LayoutReading | null>(null);
  const windowRequest = useRef(0);
  const headingRefs = useRef<Array<HTMLButtonElement | null>>([]);
  const mappingText = JSON.stringify(mapping);
  const latestMapping = useRef(mappingText);
  latestMapping.current = mappingText;
  const handChosenRef = useRef(handChosenBasis);
  handChosenRef.current = handChosenBasis;

  const noSheet = withoutSheet(mapping, opened);
  const sheetName = mapping.sheetName;
  const digest = opened.sourceDigest ?? null;
  const launchBoth = state.launchClientName !== null && state.launchYearEnd !== null;

  // The anchor returns to its default whenever the sheet or the header row changes.
  const sheetKey = `${sheetName}\n${mapping.headerRow}`;
  const [anchorState, setAnchorState] = useState(() => ({
    key: sheetKey,
    anchor: defaultAnchor(mapping.headerRow),
    field: String(defaultAnchor(mapping.headerRow)),
  }));
  const anchorFresh = anchorState.key === sheetKey;
  const currentAnchor = anchorFresh ? anchorState.anchor : defaultAnchor(mapping.headerRow);
  const anchorField = anchorFresh ? anchorState.field : String(currentAnchor);
  const setAnchorField = (field: string) => setAnchorState({ key: sheetKey, anchor: currentAnchor, field });
  const windowKey = `${sheetKey}\n${currentAnchor}`;

  // ---- The source window.
  useEffect(() => {
    if (noSheet || !digest) return;
    const id = ++windowRequest.current;
    setWindowLoading(true);
    setWindowProblem(null);
    context.run({
      supersede: false,
      call: () => commands.previewSourceWindow(opened.path, digest, sheetName, currentAnchor),
      stillWanted: () => id === windowRequest.current,
      onAnswer: (reply) => {
        setWindowLoading(false);
        if (reply.sourceDigest !== digest || reply.preview.name !== sheetName) {
          setWindowProblem('The source window does not match this opened sheet. Request it again.');
          return;
        }
        setWindowReply({ key: windowKey, window: reply });
      },
      onProblem: (problem) => {
        setWindowLoading(false);
        setWindowProblem(messageOf(problem, 'The source rows could not be shown. Request them again.'));
      },
    });
    // The request follows the path, digest, mapping, anchor and "Show rows".
  }, [opened.path, digest, mappingText, currentAnchor, asks]);

  // ---- The layout preview.
  useEffect(() => {
    setPreview(null);
    const asked = mappingText;
    commands.previewLayout(opened.path, mapping).then(
      (reply) => {
        if (latestMapping.current !== asked) return;
        if (reply.amountBasisStale && mapping.amountBasis) setHandChosenBasis(false);
        const next = basisFromPreview(mapping, reply, handChosenRef.current);
        if (next) {
          context.changeMapping(next);
          return;
        }
        setPreview(reply);
      },
      () => undefined,
    );
  }, [opened.path, mappingText]);

  const shownWindow = windowReply && windowReply.key === windowKey ? windowReply.window : null;
  const ownPreviewFits =
    opened.preview.name === sheetName &&
    opened.mapping.headerRow === mapping.headerRow &&
    currentAnchor === defaultAnchor(mapping.headerRow);
  const sheetPreview = shownWindow?.preview ?? (ownPreviewFits ? opened.preview : null);
  const rows = sheetPreview?.rows ?? [];
  const candidate = opened.sheetCandidates.find((c) => c.name === sheetName);
  const firstRow = shownWindow?.firstRow ?? candidate?.firstRow ?? 1;
  const lastRow = shownWindow?.lastRow ?? candidate?.lastRow ?? 0;
  const columnCount = Math.max(sheetPreview?.columnCount ?? 0, ...rows.map((r) => r.cells.length), 1);
  const columnIndexes = Array.from({ length: columnCount }, (_, i) => i);

  const change = (next: LayoutMapping) => context.changeMapping(next);

  const chooseSheet = (name: string) => {
    setSelected(null);
    setHandChosenBasis(false);
    const proposal = opened.sheetCandidates.find((c) => c.name === name)?.proposal ?? mapping;
    change({ ...proposal, sheetName: name, clientName: mapping.clientName, yearEnd: mapping.yearEnd });
  };

  const selectColumn = (column: number, focus = false) => {
    setSelected(column);
    const heading = headingRefs.current[column];
    if (heading) {
      heading.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      if (focus) heading.focus();
    }
  };

  const onHeadingKey = (event: KeyboardEvent, column: number) => {
    const targets: Record<string, number> = {
      ArrowLeft: Math.max(0, column - 1),
      ArrowRight: Math.min(columnCount - 1, column + 1),
      Home: 0,
      End: columnCount - 1,
    };
    const target = targets[event.key];
    if (target === undefined) return;
    event.preventDefault();
    selectColumn(target, true);
  };

  const giveJob = (role: AssignmentRole) => {
    if (selected === null) return;
    setHandChosenBasis(false);
    change(assignJob(mapping, selected, role));
  };

  const chooseBasis = (basis: AmountBasisChoice | null) => {
    setHandChosenBasis(basis === null);
    const { amountBasis: _old, ...rest } = mapping;
    void _old;
    change(basis === null ? rest : { ...rest, amountBasis: basis });
  };

  const anchorValid = /^\d+$/.test(anchorField.trim()) && Number(anchorField) >= 1 && Number(anchorField) <= maxRow;
  const showFrom = (next: number) => {
    setAnchorState({ key: sheetKey, anchor: next, field: String(next) });
    setAsks((n) => n + 1);
  };
  const firstShown = rows[0]?.number;
  const lastShown = rows[rows.length - 1]?.number;

  // A year end showing a date it refused holds the review, as what is still needed does.
  const reason = dateRefusals.hold ?? reviewReadingReason(noSheet, windowLoading, preview);
  const apply = () => {
    windowRequest.current++;
    setWindowLoading(false);
    context.reportProblem(null);
    context.run({
      busyLabel: 'Reading the postings.',
      call: () => commands.applyLayout(opened.path, mapping, state.fateOverrides, digest),
      onAnswer: (reading) => context.takeApplied(reading),
      onProblem: (problem) => context.reportProblem(messageOf(problem, 'The layout could not be applied.'), codeOf(problem)),
    });
  };

  const dateAsked = dateOrderAsked(mapping, rows, preview);
  const assigned = mapping.columns.length > 0;
  const sampleDateRole = preview?.sampleKeeps.find((r) => r.dateRole)?.dateRole;
  const included = mapping.includedSheets ?? [];

  return (
    <section className="screen layout-screen" aria-labelledby="layout-heading">
      <div className="columns">
        <div className="main-column">
          <p className="eyebrow">Stage 02</p>
          <h1 id="layout-heading">How is this file laid out?</h1>
          {opened.legacyAlignment && <p className="message info">{legacyAlignmentNotice(opened.legacyAlignment)}</p>}
          <div className="lede-row">
            <p className="lede">{layoutLede(noSheet, mapping)}</p>
            <p className="aside-note">Click a column letter, then tick its job. You do not type A = 1.</p>
          </div>
          <p className="file-line">
            {opened.fileName}
            {mapping.clientName ? `. Read as ${mapping.clientName}.` : '.'}
          </p>

          <div className="field">
            <label htmlFor="source-sheet">Source sheet</label>
            <select id="source-sheet" value={noSheet ? '' : sheetName} disabled={busy} onChange={(e) => chooseSheet(e.target.value)}>
              {(noSheet || !opened.sheetNames.includes(sheetName)) && (
                <option value="" disabled>
                  Choose one source sheet
                </option>
              )}
              {opened.sheetNames.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
            <p className="hint">
              Select one sheet for this reading. Other sheets may be helpers or overlapping representations; they are kept
              separate. A suggestion does not confirm the population.
            </p>
          </div>

          {opened.sheetCandidates.length > 0 && (
            <div className="table-wrap">
              <table className="data-table">
                <caption>Available source sheets</caption>
                <thead>
                  <tr>
                    <th scope="col">Sheet</th>
                    <th scope="col">Visibility</th>
                    <th scope="col">Physical source rows</th>
                    <th scope="col">Layout evidence</th>
                  </tr>
                </thead>
                <tbody>
                  {opened.sheetCandidates.map((c) => (
                    <tr key={c.name}>
                      <td>{c.name}</td>
                      <td>{c.visibility === 'veryHidden' ? 'Very hidden' : c.visibility}</td>
                      <td>{c.hasContent ? `${c.firstRow} to ${c.lastRow}` : 'Empty'}</td>
                      <td>
                        {c.proposal.columns.length > 0 ? `Suggested header row ${c.proposal.headerRow}` : 'Needs manual mapping'}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}

          <div className="window-controls">
            <div className="field inline">
              <label htmlFor="show-row">Show source row</label>
              <input
                id="show-row"
                type="number"
                min={1}
                max={maxRow}
                value={anchorField}
                onChange={(e) => setAnchorField(e.target.value)}
              />
            </div>
            <button type="button" disabled={noSheet || !anchorValid} onClick={() => showFrom(Number(anchorField))}>
              Show rows
            </button>
            <button
              type="button"
              disabled={firstShown === undefined || firstShown <= firstRow}
              onClick={() => showFrom(Math.max(1, (firstShown ?? 1) - 20))}
            >
              Previous source rows
            </button>
            <button
              type="button"
              disabled={lastShown === undefined || lastShown >= lastRow}
              onClick={() => showFrom((lastShown ?? 0) + 1)}
            >
              Next source rows
            </button>
          </div>
          {windowLoading && <p className="status">Reading the selected source window.</p>}
          {windowProblem && (
            <p className="message problem" role="alert">
              {windowProblem}
            </p>
          )}

          {noSheet ? (
            <p className="message info">
              No sheet is selected, so no source rows are shown. Choose the sheet that contains the postings you want.
            </p>
          ) : (
            <>
              <p className="hint">Click a column letter above the sheet to allocate it. Unassigned letters say allocate.</p>
              <div className="field">
                <label htmlFor="find-column">Find a column</label>
                <select
                  id="find-column"
                  value={selected === null ? '' : String(selected)}
                  onChange={(e) => e.target.value !== '' && selectColumn(Number(e.target.value), true)}
                >
                  <option value="" disabled>
                    Choose a column by letter and heading
                  </option>
                  {columnIndexes.map((i) => (
                    <option key={i} value={i}>
                      {columnFinderLabel(rows, i, mapping.headerRow)}
                    </option>
                  ))}
                </select>
                <p className="hint">
                  The table shows {rows.length} physical source rows
                  {rows.length > 0 ? `, ${firstShown} to ${lastShown}` : ''}. Every column is available; reviewing this
                  reading uses the full selected sheet. Use Left and Right on a column heading to move between columns.
                </p>
              </div>
              <div className="sheet-scroll">
                <table className="sheet-table">
                  <caption className="visually-hidden">Source sheet</caption>
                  <thead>
                    <tr>
                      <th scope="col" className="row-head">
                        Row
                      </th>
                      {columnIndexes.map((i) => {
                        const role = roleOfColumn(mapping, i);
                        const letter = columnLetters(i);
                        return (
                          <th key={i} scope="col" className={`${selected === i ? 'selected' : ''} ${role ? 'assigned' : ''}`}>
                            <button
                              type="button"
                              ref={(el) => {
                                headingRefs.current[i] = el;
                              }}
                              aria-label={role ? `Column ${letter}, ${jobLabel(role)}` : `Column ${letter}, click to allocate`}
                              aria-pressed={selected === i}
                              onClick={() => selectColumn(i, true)}
                              onKeyDown={(e) => onHeadingKey(e, i)}
                            >
                              <span className="column-letter">{letter}</span>
                              <span className="column-job">{role ? jobLabel(role) : 'allocate'}</span>
                            </button>
                          </th>
                        );
                      })}
                    </tr>
                  </thead>
                  <tbody>
                    {rows.map((r) => (
                      <tr key={r.number} className={r.number === mapping.headerRow ? 'header-row' : undefined}>
                        <th scope="row" className="row-head">
                          <button
                            type="button"
                            aria-label={`Row ${r.number}${r.number === mapping.headerRow ? ', heading row' : ''}`}
                            aria-pressed={r.number === mapping.headerRow}
                            onClick={() => change({ ...mapping, headerRow: r.number })}
                          >
                            {r.number}
                          </button>
                        </th>
                        {columnIndexes.map((i) => (
                          <td key={i} className={selected === i ? 'selected' : undefined} onClick={() => selectColumn(i)}>
                            {r.cells[i]?.text ?? ''}
                          </td>
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <p className="hint">Click a row number to mark the heading row. It is currently row {mapping.headerRow}.</p>
            </>
          )}

          {selected !== null ? (
            <fieldset className="choice-group jobs">
              <legend>Job for column {columnLetters(selected)}</legend>
              {jobs.map((j) => (
                <label key={j.role} className="choice">
                  <input
                    type="radio"
                    name="column-job"
                    checked={(roleOfColumn(mapping, selected) ?? 'ignore') === j.role}
                    onChange={() => giveJob(j.role)}
                  />
                  {j.label}
                </label>
              ))}
            </fieldset>
          ) : (
            <p className="hint">Click a column letter to give it a job.</p>
          )}

          <fieldset className="choice-group kinds">
            <legend>What kind of file</legend>
            <p className="hint">Choose the example that matches your ledger.</p>
            <table className="kind-table">
              <thead>
                <tr>
                  <th scope="col">This file</th>
                  <th scope="col">What it looks like</th>
                </tr>
              </thead>
              <tbody>
                {ledgerKinds.map((k) => (
                  <tr key={k.kind}>
                    <td>
                      <label className="choice">
                        <input
                          type="radio"
                          name="ledger-kind"
                          checked={mapping.kind === k.kind}
                          onChange={() => change({ ...mapping, kind: k.kind })}
                        />
                        <span>
                          <strong>{k.label}</strong>
                          <span className="hint block">{k.hint}</span>
                        </span>
                      </label>
                    </td>
                    <td>
                      <div className="kind-example" aria-hidden="true">
                        {k.example.heading && <div className="example-heading">{k.example.heading}</div>}
                        <div className="example-grid" style={{ gridTemplateColumns: `repeat(${k.example.columns.length}, auto)` }}>
                          {k.example.columns.map((c) => (
                            <span key={c} className="example-title">
                              {c}
                            </span>
                          ))}
                          {k.example.rows.flatMap((r, ri) => r.map((cell, ci) => <span key={`${ri}-${ci}`}>{cell}</span>))}
                        </div>
                      </div>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </fieldset>

          <div className="identity">
            <div className="field">
              <label htmlFor="client-name">Client name</label>
              <input
                id="client-name"
                type="text"
                value={mapping.clientName}
                readOnly={launchBoth}
                onChange={(e) => change({ ...mapping, clientName: e.target.value })}
              />
            </div>
            {launchBoth ? (
              <div className="field">
                <label htmlFor="year-end-fixed">Year end</label>
                <input id="year-end-fixed" type="text" readOnly value={readOnlyYearEnd(mapping.yearEnd)} />
                <p className="hint">Client and year end come from the Engagement Setup.</p>
              </div>
            ) : (
              <DateField label="Year end" value={mapping.yearEnd} onChange={(iso) => change({ ...mapping, yearEnd: iso })} onProblemChange={dateRefusals.report('Year end')} />
            )}
          </div>

          {dateAsked && (
            <fieldset className="choice-group">
              <legend>Date order</legend>
              {mapping.dateOrder === 'source' && (
                <p className="hint">Check the source and choose an order if these dates can be read both ways. Year end does not decide it.</p>
              )}
              {dateOrders.map((d) => (
                <label key={d.order} className="choice">
                  <input
                    type="radio"
                    name="date-order"
                    checked={mapping.dateOrder === d.order}
                    onChange={() => change({ ...mapping, dateOrder: d.order })}
                  />
                  {d.label}
                </label>
              ))}
            </fieldset>
          )}

          <label className="choice">
            <input type="checkbox" checked={mapping.wraps} onChange={(e) => change({ ...mapping, wraps: e.target.checked })} />
            Some postings wrap onto the next row
          </label>

          <fieldset className="choice-group">
            <legend>Amount basis</legend>
            {(
              [
                [null, 'No qualified basis selected'],
                ['zarAsShown', 'Selected source-labelled ZAR columns, as shown'],
                ['lcyAsShown', 'Selected source-labelled LCY columns, as shown'],
              ] as const
            ).map(([basis, label]) => (
              <label key={label} className="choice">
                <input
                  type="radio"
                  name="amount-basis"
                  checked={(mapping.amountBasis ?? null) === basis}
                  onChange={() => chooseBasis(basis)}
                />
                {label}
              </label>
            ))}
            <p className="hint">{basisHint(mapping)}</p>
          </fieldset>

          {included.length > 0 && (
            <label className="choice">
              <input
                type="checkbox"
                checked
                aria-label="Include continuation sheets"
                onChange={() => change({ ...mapping, includedSheets: [] })}
              />
              <span>
                Also read {included.map((s) => `${s.sheetName} (columns shift by ${s.columnShift})`).join(', ')}. These sheets
                have no header of their own and their date and amount columns line up with {mapping.sheetName}.
              </span>
            </label>
          )}

          {preview?.signedAmountBasis && <p className="message info">{signedBasisNotice(preview.signedAmountBasis)}</p>}
          {preview?.amountBasis && <p className="message info">{amountBasisNotice(preview.amountBasis)}</p>}

          {!noSheet && !assigned && (
            <p className="message info">Nothing is ticked yet. Point at the sheet until the sample looks like a posting.</p>
          )}
          {!noSheet && preview && preview.stillNeeded.length > 0 && (
            <p className="message problem" data-testid="still-needed">
              Still needed: {preview.stillNeeded.join(', ')}.
            </p>
          )}

          <div className="actions">
            <button type="button" className="primary" disabled={reason !== null || busy} onClick={apply}>
              Review this reading
            </button>
            {reason && <p className="hint">{reason}</p>}
          </div>
        </div>

        <aside className="side-column sticky">
          <h2>How the first postings will look</h2>
          {sampleDateRole && (
            <p className="message info">
              Date basis: {sampleDateRole} date. No fiscal-period filtering is inferred. The companion JSON preserves this date
              meaning for the GL Analyser.
            </p>
          )}
          <p className="hint">
            This posting preview uses at most 80 source rows and retains the selected header. Later postings and account context
            may be absent; Review reads the full selected sheet.
          </p>
          <div className="table-wrap">
            <table className="data-table compact first-postings">
              <thead>
                <tr>
                  {['Date', 'Account code', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'].map((h) => (
                    <th key={h} scope="col">
                      {h}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {(preview?.sampleKeeps ?? []).map((r) => (
                  <tr key={r.identity.normalizedRowId}>
                    {[displayDate(r.date), r.accountCode, r.accountName, r.description, r.reference, r.debit, r.credit].map((v, i) => (
                      <td key={i} title={v ?? ''}>
                        {v ?? ''}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </aside>
      </div>
    </section>
  );
}
