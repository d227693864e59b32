// The analytical review's window: the starting and the final review over one
// set of accounts, each with its thresholds, explanations, procedures and
// conclusion, the trial balance placed on financial statement sections, the
// review points that block sign-off, the sign-off and the workbook.

import { useEffect, useMemo, useState } from 'react';
import { moneyText, optionalMoneyText } from '@ledvik/ui-shared/display';
import { clientMaterialityNote } from '@ledvik/ui-shared/engagement';

import { heldAsTypedNote, materialityText } from '../../paper/amounts';
import { accountLabel } from '../shared/accounts';
import { ActionFooter } from '../shared/ActionFooter';
import { CheckedField } from '../../shared/entry/CheckedField';
import { randEntry } from '../../shared/entry/entryChecks';
import { FilePaperFrame } from '../shared/FilePaperFrame';
import { failureText, type FilePaperAccount, type SharedFilePaperApi, type TrialBalanceRead } from '../shared/filePaperApi';
import { ReviewPointPanel } from '../shared/ReviewPointPanel';
import { afterEdit, exportWorkbook, saveDraft, sign, signatureLines, type SignRole } from '../shared/signOff';
import { StepBar } from '../shared/StepBar';
import { ThresholdControl } from '../shared/ThresholdControl';
import { TrialBalanceSourcePanel } from '../shared/TrialBalanceSourcePanel';
import { useFilePaperWindow } from '../shared/windowOpening';
import {
  controlsInUse,
  groupedRows,
  groupingOffered,
  newAnalyticalReview,
  phaseProcedures,
  placeAccount,
  sectionSuggestions,
  storedAnalyticalReview,
  ungroupedRows,
  unsectionedId,
  withPhaseWork,
  withPrintedTotal,
  type AnalyticalReviewPaper,
  type PhaseWork,
  type Phase,
  type TableRow,
} from './document';
import { lineLabel, needsAttention, phaseHeadings, reviewPaper, sectionLineId, stepCounts, steps, type ReviewLine, type StepId } from './review';
import { buildAnalyticalReviewWorkbook } from './workbook';
import {
  demoReadRefusal,
  demoStart,
  exportName,
  importedAtOpeningText,
  incompleteText,
  ledeText,
  noClientFileText,
  notImportedText,
  nothingOnClientText,
  paperLabel,
  phaseEyebrows,
  sectionTypeHint,
  withReadAccounts,
} from './window';
import './analyticalReview.css';

/** A field that hands its text to the paper when the user leaves it. */
function LeaveField({
  label,
  value,
  placeholder,
  multiline = false,
  onLeave,
  list,
}: {
  label: string;
  value: string;
  placeholder?: string;
  multiline?: boolean;
  onLeave: (value: string) => void;
  list?: string;
}) {
  const leave = (typed: string) => {
    if (typed !== value) onLeave(typed);
  };
  return multiline ? (
    <textarea key={value} aria-label={label} defaultValue={value} placeholder={placeholder} rows={3} onBlur={(e) => leave(e.currentTarget.value)} />
  ) : (
    <input key={value} aria-label={label} defaultValue={value} placeholder={placeholder} list={list} onBlur={(e) => leave(e.currentTarget.value)} />
  );
}

const shown = (text: string | null): string => (text === null ? 'not entered yet' : moneyText(text));
const percentShown = (line: ReviewLine): string => (line.incomplete ? 'not entered yet' : line.percentText === null ? 'n/a' : `${line.percentText}%`);

interface Props {
  api: SharedFilePaperApi;
  onRunning?: (running: boolean) => void;
}

export function AnalyticalReviewScreen({ api, onRunning }: Props) {
  const view = useFilePaperWindow<AnalyticalReviewPaper>({
    label: paperLabel,
    store: {
      open: async () => {
        const opened = await api.open();
        return opened === null || opened === undefined ? opened : { ...opened, paper: opened.paper === null ? null : storedAnalyticalReview(opened.paper, opened) };
      },
      save: async (paper) => {
        await api.save(paper);
        return paper;
      },
    },
    sharedState: () => api.sharedState(),
    newPaper: (opening) => newAnalyticalReview(opening),
    hasAccounts: (paper) => paper.accounts.length > 0,
    readTrialBalance: () => api.readTrialBalance(),
    withAccounts: (paper, accounts) => (paper.accounts.length > 0 ? paper : { ...paper, accounts }),
    demo: demoStart,
  });
  const { opening, paper, setPaper, demo } = view;
  const [phase, setPhase] = useState<Phase>('planning');
  const [step, setStep] = useState<StepId>('balances');
  const [status, setStatus] = useState('');
  const [notice, setNotice] = useState('');
  const [warnings, setWarnings] = useState<string[]>([]);
  const [provenance, setProvenance] = useState<string | null>(null);
  const [grouping, setGrouping] = useState(true);
  const [printedAsked, setPrintedAsked] = useState<ReadonlySet<string>>(new Set());
  const [working, setWorking] = useState<string | null>(null);

  useEffect(() => {
    onRunning?.(view.busy !== null || working !== null);
  }, [view.busy, working]);

  // What the read at opening gave.
  useEffect(() => {
    const read = view.openingRead;
    if (read === null) return;
    if (!read.ok) setNotice(failureText(read.failure, notImportedText));
    else if (!read.read.available) setProvenance('missing');
    else {
      setProvenance('engagementTrialBalance');
      if ((opening?.paper?.accounts.length ?? 0) === 0) setNotice(importedAtOpeningText(read.read.accounts.length));
    }
  }, [view.openingRead]);

  const performance = opening?.performance ?? '0';
  const review = useMemo(() => (paper === null ? null : reviewPaper(paper, performance)), [paper, performance]);

  if (paper === null || opening === null || review === null) return <FilePaperFrame busy={view.busy} alert={view.alert} />;

  const work = paper[phase];
  const lines = review.lines[phase];
  const lineById = new Map(lines.map((l) => [l.id, l]));
  const counts = stepCounts(paper, phase, lines);

  const edit = (next: AnalyticalReviewPaper) => {
    setPaper(afterEdit(next));
    setStatus('');
  };
  const editWork = (change: Partial<PhaseWork>) => edit(withPhaseWork(paper, phase, change));

  const panelApi = {
    ...api,
    readTrialBalance: async (): Promise<TrialBalanceRead> => {
      if (demo) throw new Error(demoReadRefusal);
      if (!api.desktop()) throw new Error(noClientFileText);
      let read: TrialBalanceRead;
      try {
        read = await api.readTrialBalance();
      } catch (failure) {
        throw new Error(failureText(failure, notImportedText));
      }
      if (!read.available || read.accounts.length === 0) {
        setProvenance('missing');
        return { ...read, available: false, reason: nothingOnClientText };
      }
      return read;
    },
  };

  const replaced = (accounts: FilePaperAccount[], from: string) => {
    const taken = withReadAccounts(paper, accounts, from);
    setProvenance(from);
    setWarnings(taken.warnings);
    setNotice(taken.status);
    edit(taken.paper);
  };

  const placed = (accountId: string, typed: string) => {
    const accounts = placeAccount(paper.accounts, accountId, typed);
    edit({ ...paper, accounts, sectionControls: controlsInUse(paper.sectionControls, accounts) });
  };

  const run = async (label: string, work: () => Promise<void>) => {
    setWorking(label);
    try {
      await work();
    } finally {
      setWorking(null);
    }
  };
  const save = (p: AnalyticalReviewPaper) => api.save(p);
  const onSave = () =>
    run('Saving the analytical review', async () => {
      const outcome = await saveDraft(paper, review.blockers, save);
      if (outcome.paper) setPaper(outcome.paper);
      setStatus(outcome.status);
    });
  const onSign = (role: SignRole) =>
    run('Signing the analytical review', async () => {
      const outcome = await sign(paper, role, review.blockers, save);
      if (outcome.paper) setPaper(outcome.paper);
      setStatus(outcome.status);
    });
  const onExport = () =>
    run('Exporting the analytical review', async () => {
      setStatus(await exportWorkbook(paper.client, exportName, () => buildAnalyticalReviewWorkbook(paper, opening), (name, bytes) => api.exportFile(name, bytes)));
    });

  const suggestions = sectionSuggestions(paper.accounts);
  const offered = groupingOffered(paper.accounts);
  const rows: TableRow[] = offered && grouping ? groupedRows(paper.accounts) : ungroupedRows(paper.accounts);
  const accountById = new Map(paper.accounts.map((a) => [a.id, a]));
  const controls = new Map(paper.sectionControls.map((c) => [c.sectionId, c]));

  const balanceRow = (row: TableRow, index: number) => {
    if (row.kind === 'group') {
      return (
        <tr key={`group:${row.group}`} className="ar-group">
          <th scope="row" colSpan={2}>
            {row.label}
          </th>
          <td className="num">{shown(row.current)}</td>
          <td className="num">{shown(row.prior)}</td>
          <td className="num">{shown(row.movement)}</td>
          <td colSpan={2} />
        </tr>
      );
    }
    const id = row.kind === 'section' ? sectionLineId(row.sectionId) : row.accountId;
    const line = lineById.get(id)!;
    const marked = line.investigate ? 'ar-investigated' : undefined;
    let sectionCell;
    if (row.kind === 'account') {
      const account = accountById.get(row.accountId)!;
      const hint = sectionTypeHint(account.accountType);
      sectionCell = (
        <>
          <LeaveField
            label={`Section for ${account.name}`}
            value={account.sectionId === unsectionedId ? '' : account.sectionName}
            placeholder="Financial statement line"
            list="ar-section-names"
            onLeave={(typed) => placed(account.id, typed)}
          />
          {hint !== '' && <small className="ar-hint">{hint}</small>}
        </>
      );
    } else if (row.sectionId === unsectionedId) {
      sectionCell = null;
    } else {
      const control = controls.get(row.sectionId);
      const printedShown = control !== undefined || printedAsked.has(row.sectionId);
      const setPrinted = (side: 'current' | 'prior', typed: string) =>
        edit({ ...paper, sectionControls: withPrintedTotal(paper.sectionControls, row.sectionId, side, typed) });
      sectionCell = printedShown ? (
        <div className="ar-printed">
          {(['current', 'prior'] as const).map((side) => (
            <CheckedField
              key={side}
              className="ar-printed-field"
              label={`Printed ${side} for ${line.name}`}
              labelHidden
              value={control?.[side] ?? ''}
              placeholder="As printed"
              check={randEntry}
              show={optionalMoneyText}
              heldNote={heldAsTypedNote}
              onChange={(stored) => setPrinted(side, stored)}
            />
          ))}
          {line.controlDifference !== null && line.controlDifference !== '0' && (
            <small className="ar-hint">Differs from the printed total by {moneyText(line.controlDifference)}.</small>
          )}
        </div>
      ) : (
        <button type="button" onClick={() => setPrintedAsked(new Set([...printedAsked, row.sectionId]))}>
          Add printed totals
        </button>
      );
    }
    return (
      <tr key={`${row.kind}:${id}:${index}`} className={[row.kind === 'section' ? 'ar-section' : 'ar-account', marked].filter(Boolean).join(' ')}>
        <th scope="row">{row.kind === 'section' ? line.name : accountLabel(line.code, line.name)}</th>
        <td>{sectionCell}</td>
        <td className="num">{shown(line.current)}</td>
        <td className="num">{shown(line.prior)}</td>
        <td className="num">{shown(line.movement)}</td>
        <td className="num">{percentShown(line)}</td>
        <td>{line.investigate ? 'Yes' : 'No'}</td>
      </tr>
    );
  };

  const investigated = lines.filter((l) => l.investigate);
  const incomplete = lines.filter((l) => l.incomplete).length;
  const attention = lines.filter(needsAttention);
  const [preparerLine, reviewerLine] = signatureLines(paper);
  const investigateLabel = (l: ReviewLine) => (l.kind === 'section' ? `Section: ${l.name}` : accountLabel(l.code, l.name));

  return (
    <FilePaperFrame busy={view.busy ?? working} alert={view.alert}>
      <main className="file-paper analytical-review">
        <div className="ar-phase" role="group" aria-label="Which analytical review">
          {(['planning', 'final'] as const).map((p) => (
            <button key={p} type="button" aria-pressed={phase === p} onClick={() => setPhase(p)}>
              {p === 'planning' ? 'Starting review' : 'Final review'}
            </button>
          ))}
        </div>
        <header className="ar-header">
          <p className="wp-eyebrow">{phaseEyebrows[phase]}</p>
          <h1>{phaseHeadings[phase]}</h1>
          <p>{ledeText(paper.client, paper.yearEnd)}</p>
          <dl className="ar-facts">
            <dt>Overall materiality</dt>
            <dd>{materialityText(opening.overall)}</dd>
            <dt>Performance materiality</dt>
            <dd>{materialityText(opening.performance)}</dd>
            <dt>Clearly trivial</dt>
            <dd>{materialityText(opening.clearlyTrivial)}</dd>
            <dt>Reference</dt>
            <dd>{paper.reference}</dd>
          </dl>
          <p className="wp-note">{clientMaterialityNote}</p>
        </header>
        <StepBar label="Analytical review steps" stages={steps} current={step} counts={counts} onChoose={(s) => setStep(s as StepId)} />
        {notice !== '' && (
          <p className="ar-notice" role="status">
            {notice}
          </p>
        )}
        {(step === 'balances' || step === 'investigate') && (
          <ThresholdControl thresholds={work.thresholds} performanceMateriality={opening.performance} onChange={(thresholds) => editWork({ thresholds })} />
        )}

        {step === 'balances' && (
          <section aria-label="Balances">
            <TrialBalanceSourcePanel
              api={panelApi}
              yearEnd={paper.yearEnd}
              note={view.note}
              provenance={provenance}
              warnings={warnings}
              offersReimport
              onReplaced={replaced}
              onBusy={setWorking}
            />
            {offered && (
              <label className="ar-grouping">
                <input type="checkbox" checked={grouping} onChange={(e) => setGrouping(e.currentTarget.checked)} /> Group by account type
              </label>
            )}
            <datalist id="ar-section-names">
              {suggestions.map((name) => (
                <option key={name} value={name} />
              ))}
            </datalist>
            <table className="ar-table" aria-label="Trial balance and section roll-up">
              <thead>
                <tr>
                  <th>Line</th>
                  <th>Section</th>
                  <th>Current</th>
                  <th>Prior</th>
                  <th>Movement</th>
                  <th>%</th>
                  <th>Investigate</th>
                </tr>
              </thead>
              <tbody>{rows.map(balanceRow)}</tbody>
            </table>
          </section>
        )}

        {step === 'investigate' && (
          <section aria-label="What to investigate">
            {incomplete > 0 && <p>{incompleteText(incomplete)}</p>}
            {investigated.length > 0 ? (
              <table className="ar-table" aria-label="Lines over both thresholds">
                <thead>
                  <tr>
                    <th>Line</th>
                    <th>Movement</th>
                    <th>%</th>
                  </tr>
                </thead>
                <tbody>
                  {investigated.map((l) => (
                    <tr key={l.id} className="ar-investigated">
                      <th scope="row">{investigateLabel(l)}</th>
                      <td className="num">{shown(l.movement)}</td>
                      <td className="num">{percentShown(l)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            ) : (
              incomplete === 0 && <p>Nothing is over both thresholds.</p>
            )}
          </section>
        )}

        {step === 'explain' && (
          <section aria-label="Explanations">
            {attention.length === 0 ? (
              <p>Nothing needs an explanation at these thresholds.</p>
            ) : (
              <>
                <p>Each line below needs an explanation and an evidence reference before sign-off. A blank amount is not zero.</p>
                <table className="ar-table" aria-label="Explanations">
                  <thead>
                    <tr>
                      <th>Line</th>
                      <th>Why it is over the thresholds, or why it is blank</th>
                      <th>Evidence reference</th>
                    </tr>
                  </thead>
                  <tbody>
                    {attention.map((l) => {
                      const note = work.notes[l.id] ?? { explanation: '', evidenceRef: '' };
                      const setNote = (change: Partial<typeof note>) => editWork({ notes: { ...work.notes, [l.id]: { ...note, ...change } } });
                      return (
                        <tr key={l.id}>
                          <th scope="row">{lineLabel(l)}</th>
                          <td>
                            <LeaveField label={`Explanation for ${lineLabel(l)}`} value={note.explanation} multiline onLeave={(t) => setNote({ explanation: t })} />
                          </td>
                          <td>
                            <LeaveField
                              label={`Evidence reference for ${lineLabel(l)}`}
                              value={note.evidenceRef}
                              placeholder="Working paper reference"
                              onLeave={(t) => setNote({ evidenceRef: t })}
                            />
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              </>
            )}
          </section>
        )}

        {step === 'procedures' && (
          <section aria-label="Procedures" className="ar-procedures">
            {phaseProcedures(phase).map((procedure) => {
              const answer = work.procedures.find((p) => p.id === procedure.id) ?? { id: procedure.id, status: 'unset' as const, reason: '', evidenceRef: '' };
              const setAnswer = (change: Partial<typeof answer>) => {
                const others = work.procedures.filter((p) => p.id !== procedure.id);
                const next = { ...answer, ...change };
                const ordered = phaseProcedures(phase).map((p) => (p.id === procedure.id ? next : (others.find((o) => o.id === p.id) ?? { id: p.id, status: 'unset' as const, reason: '', evidenceRef: '' })));
                editWork({ procedures: ordered });
              };
              return (
                <fieldset key={procedure.id}>
                  <legend>
                    <strong>{procedure.isa}.</strong> {procedure.text}
                  </legend>
                  <label>
                    <input type="radio" name={`${phase}-${procedure.id}`} checked={answer.status === 'done'} onChange={() => setAnswer({ status: 'done' })} /> Done
                  </label>
                  <label>
                    <input
                      type="radio"
                      name={`${phase}-${procedure.id}`}
                      checked={answer.status === 'not-applicable'}
                      onChange={() => setAnswer({ status: 'not-applicable' })}
                    />{' '}
                    Not applicable
                  </label>
                  {answer.status === 'done' && (
                    <LeaveField label={`Evidence reference for ${procedure.isa}`} value={answer.evidenceRef} placeholder="Evidence reference" onLeave={(t) => setAnswer({ evidenceRef: t })} />
                  )}
                  {answer.status === 'not-applicable' && (
                    <LeaveField label={`Reason ${procedure.isa} is not applicable`} value={answer.reason} placeholder="Reason it is not applicable" onLeave={(t) => setAnswer({ reason: t })} />
                  )}
                </fieldset>
              );
            })}
          </section>
        )}

        {step === 'conclusion' && (
          <section aria-label="Conclusion" className="ar-conclusion">
            {phase === 'planning' ? (
              <label>
                Risks this review raises for the audit plan
                <LeaveField label="Risks this review raises for the audit plan" value={work.planningRisks} multiline onLeave={(t) => editWork({ planningRisks: t })} />
              </label>
            ) : (
              <>
                <fieldset>
                  <legend>Are the financial statements consistent with the auditor&rsquo;s understanding of the entity? The paper does not decide this.</legend>
                  <label>
                    <input type="radio" name="afs-consistent" checked={work.afsConsistent === 'consistent'} onChange={() => editWork({ afsConsistent: 'consistent' })} /> Consistent
                  </label>
                  <label>
                    <input
                      type="radio"
                      name="afs-consistent"
                      checked={work.afsConsistent === 'not-consistent'}
                      onChange={() => editWork({ afsConsistent: 'not-consistent' })}
                    />{' '}
                    Not consistent
                  </label>
                </fieldset>
                <label>
                  Basis for the conclusion
                  <LeaveField label="Basis for the conclusion" value={work.consistencyBasis} multiline onLeave={(t) => editWork({ consistencyBasis: t })} />
                </label>
              </>
            )}
            <label>
              Preparer
              <LeaveField label="Preparer" value={paper.preparerName} onLeave={(t) => edit({ ...paper, preparerName: t })} />
            </label>
            <label>
              Reviewer
              <LeaveField label="Reviewer" value={paper.reviewerName} onLeave={(t) => edit({ ...paper, reviewerName: t })} />
            </label>
            <ReviewPointPanel groups={review.groups} />
            <p className="ar-signatures">
              {preparerLine} {reviewerLine}
            </p>
          </section>
        )}

        <ActionFooter
          busy={working !== null}
          status={status}
          onSave={() => void onSave()}
          onSignPreparer={() => void onSign('preparer')}
          onSignReviewer={() => void onSign('reviewer')}
          onExport={() => void onExport()}
        />
      </main>
    </FilePaperFrame>
  );
}
