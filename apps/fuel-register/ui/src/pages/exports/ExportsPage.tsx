// The exports page: the period's accountant evidence workbook (final behind
// the export gate, or a draft), the lock of the reviewed period, and the
// claim document's full JSON backup, exported as a page download and
// restored from a chosen file after the user confirms.

import { useRef, useState } from 'react';
import { ExportLockSection } from './ExportLockSection';
import type { DieselDocument } from '../../document/claimDocument';
import { BlockerCard } from '../../pieces/help/BlockerCard';
import type { Blocker } from '../../rules/help/topics';
import { litresText } from '../../rules/ledger/units';
import { rand } from '../../pieces/refund/RefundWorking';
import { pageDownload } from '../eligible-litres/EligibleLitresPage';
import { buildExportContext } from '../../rules/scope/exportScope';
import { ConfirmOnPage } from '../../pieces/forms/ConfirmOnPage';
import type { PageId } from '../../pieces/navigation/pages';
import { exportBlockers } from '../../rules/vat201/vat201Review';
import { NOT_READY_FOR_FILING, periodWorkflowOf } from '../../rules/workflow/periodWorkflow';
import { runWorkbookExport } from '../../services/workbooks/documentWorkbook';
import type { WorkbookMode } from '../../services/workbooks/evidenceWorkbook';
import { DOCUMENT_WORKBOOK_SHEET_NAMES } from '../../services/workbooks/workbookLayout';
import { JSON_BACKUP_ACCEPT, JSON_BACKUP_TYPE, importJsonBackup, jsonBackupFileName, jsonBackupText } from '../../services/backup/jsonBackup';
import { periodDatesText, periodName } from '../../rules/periods/claimPeriods';

export interface ExportsPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  /** Asks the user; a question on the page unless a caller gives another way. */
  confirm?: (question: string) => boolean | Promise<boolean>;
  now?: () => Date;
  /** The desktop program's workbook save (the saved path, or null when cancelled); none in a plain browser. */
  saveWorkbook?: ((bytes: Uint8Array, suggestedName: string) => Promise<string | null>) | null;
  /** A page download of the workbook, for a plain browser. */
  downloadWorkbook?: (bytes: Uint8Array, fileName: string, type: string) => void;
  onNavigate?: (page: PageId) => void;
}

export function JsonBackupSection({ doc, updateDoc, confirm, now = () => new Date() }: ExportsPageProps) {
  const [error, setError] = useState<string | null>(null);
  const [question, setQuestion] = useState<{ text: string; answer: (yes: boolean) => void } | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const askOnPage = (text: string) => new Promise<boolean>((resolve) => setQuestion({ text, answer: resolve }));
  const answer = (yes: boolean) => {
    question?.answer(yes);
    setQuestion(null);
  };

  const exportBackup = () => {
    pageDownload(jsonBackupFileName(doc.business.name, now()), JSON_BACKUP_TYPE, jsonBackupText(doc));
  };

  const restore = async (file: File) => {
    const result = await importJsonBackup({
      readText: () => file.text(),
      confirm: confirm ?? askOnPage,
      replace: (backup) => updateDoc(() => backup),
      now,
    });
    if (result.outcome === 'replaced') setError(null);
    else if (result.outcome === 'refused') setError(result.error);
  };

  return (
    <section className="fuel-card" aria-labelledby="json-backup-title">
      <h2 id="json-backup-title">Full JSON backup</h2>
      <p>Export or restore the full working document across all periods. This is a backup, not an accountant claim-support workbook.</p>
      <div className="fuel-actions">
        <button type="button" onClick={exportBackup}>
          Export JSON backup
        </button>
        <button type="button" onClick={() => chooser.current?.click()}>
          Choose backup file
        </button>
        <input
          ref={chooser}
          type="file"
          accept={JSON_BACKUP_ACCEPT}
          hidden
          aria-label="Backup file"
          onChange={(event) => {
            const input = event.currentTarget;
            const file = input.files?.[0];
            input.value = '';
            if (file) void restore(file);
          }}
        />
      </div>
      {question && (
        <ConfirmOnPage question={question.text} confirmLabel="Replace document" onConfirm={() => answer(true)} onCancel={() => answer(false)} />
      )}
      {error !== null && (
        <p role="alert" className="fuel-errors">
          {error}
        </p>
      )}
    </section>
  );
}

const L = (litres: number) => litresText(Math.round(litres * 1000), 1);

export const DRAFT_NOTE =
  'A draft workbook remains available. It excludes stale or unresolved litres from classified eligible figures and repeats these blockers on Cover, Claim Summary and VAT201 Support.';

const workbookDownload = (bytes: Uint8Array, fileName: string, type: string) => pageDownload(fileName, type, bytes);

export function WorkbookSection({ doc, updateDoc, now = () => new Date(), saveWorkbook, downloadWorkbook = workbookDownload, onNavigate }: ExportsPageProps) {
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<{ ok: boolean; message: string } | null>(null);
  const ctx = buildExportContext(doc, now());
  const period = ctx.selectedPeriod;
  const blockers = exportBlockers(ctx);
  const workflow = periodWorkflowOf(doc);
  const c = ctx.claimSummary;
  const review = ctx.vat201Review;
  const signoff = review.currentEligibilitySignoff ? 'Current' : c.eligibilitySignoffStale ? 'Stale' : 'Missing';

  const run = async (mode: WorkbookMode) => {
    setRunning(true);
    setOutcome(null);
    const result = await runWorkbookExport({ doc, mode, updateDoc, now, saveNative: saveWorkbook ?? null, download: downloadWorkbook });
    setOutcome(result);
    setRunning(false);
  };

  const card: Blocker<PageId> | null =
    blockers.length === 0
      ? null
      : {
          severity: 'error',
          title: 'Final accountant workbook is blocked',
          summary: period ? 'Complete the current VAT201 review first.' : 'Select a claim period before exporting final claim support.',
          detail: [...blockers.slice(0, 3), DRAFT_NOTE],
          primaryAction: period ? { label: 'Go to VAT201', target: 'vat201' } : { label: 'Manage claim periods', target: 'client' },
          helpTopic: 'final_export',
        };
  const figures: [string, string][] = [
    ['Period', period ? `${periodName(period)} (${periodDatesText(period)})` : 'None'],
    ['Purchased', L(c.totalPurchasedLitres)],
    ['Allocated issues', L(c.allocatedIssueLitres)],
    ['Classified eligible', L(c.eligibleIssueLitres)],
    ['Classified non-eligible', L(c.nonEligibleIssueLitres)],
    ['Automatic 100%', L(c.automaticallyEligibleIssueLitres)],
    ['Automatic 0%', L(c.automaticallyNonEligibleIssueLitres)],
    ['Manual eligible', L(c.reviewedEligibleIssueLitres + c.reviewedMixedEligibleLitres)],
    ['Manual non-eligible', L(c.reviewedNonEligibleIssueLitres + c.reviewedMixedNonEligibleLitres)],
    ['Unresolved', L(c.unresolvedIssueLitres)],
    ['Known losses', L(c.recordedKnownLossLitres)],
    ['Shortage excluded', L(c.unexplainedShortageLitres)],
    ['Signed variance', L(c.signedTankVarianceLitres)],
    ['Controlled outflow', L(c.totalControlledTankOutflowLitres)],
    ['Estimated refund', rand(c.estimatedRefundAmount)],
    ['Eligibility sign-off', signoff],
    ['VAT201 review', review.status.replace(/_/g, ' ')],
  ];

  return (
    <section className="fuel-card" aria-labelledby="fuel-workbook-title">
      {card ? (
        <BlockerCard blocker={card} onAction={(target) => onNavigate?.(target)} />
      ) : workflow.readiness !== 'Ready' ? (
        <div className="fuel-not-ready" role="status">
          <h3>{NOT_READY_FOR_FILING}</h3>
          <p>The final workbook can be generated, but the period still needs:</p>
          <p>
            <strong>{workflow.action.title}</strong> {workflow.action.reason}
          </p>
        </div>
      ) : (
        <div className="fuel-ready" role="status">
          <h3>Final accountant workbook is ready</h3>
          <p>Eligibility sign-off and VAT201 support review are current. The final workbook will use the shared reviewed snapshot; generating it will not change period status.</p>
        </div>
      )}
      <h2 id="fuel-workbook-title">Accountant evidence workbook</h2>
      <p>One period-scoped XLSX with 13 stable sheets. The evidence index records managed local paths, names, hashes and relationships; PDFs are not embedded.</p>
      <p>Selected period: {period ? `${periodName(period)} (${periodDatesText(period)})` : 'None'}</p>
      <div className="fuel-actions">
        <button type="button" disabled={running || blockers.length > 0} onClick={() => void run('final')}>
          {running ? 'Generating workbook…' : 'Export accountant evidence workbook'}
        </button>
        <button type="button" disabled={running || !period} onClick={() => void run('draft')}>
          Export draft workbook
        </button>
      </div>
      {outcome && (
        <p role={outcome.ok ? 'status' : 'alert'} className={outcome.ok ? 'fuel-notice' : 'fuel-errors'}>
          {outcome.message}
        </p>
      )}
      <h3>Workbook sheets</h3>
      <ol className="fuel-workbook-sheets">
        {DOCUMENT_WORKBOOK_SHEET_NAMES.map((name) => (
          <li key={name}>{name}</li>
        ))}
      </ol>
      <h3>Reviewed period figures</h3>
      <dl className="fuel-figures">
        {figures.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p className="fuel-hint">
        Export events are recorded only after the XLSX has serialized successfully. Exporting does not lock the period or claim SARS submission or approval.
      </p>
    </section>
  );
}

export function ExportsPage(props: ExportsPageProps) {
  return (
    <div className="fuel-exports">
      <WorkbookSection {...props} />
      <ExportLockSection doc={props.doc} updateDoc={props.updateDoc} now={props.now} />
      <JsonBackupSection {...props} />
    </div>
  );
}
