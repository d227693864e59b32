// The capital and reserves window: it opens or starts the paper, shows the
// engagement's materiality, the seven stages with their open review points,
// and the shared save, sign and export footer. Every edit goes through one
// update that takes both signatures off and clears the status line.

import { useEffect, useMemo, useState } from 'react';
import { clientMaterialityNote } from '@ledvik/ui-shared/engagement';

import { ActionFooter } from '../shared/ActionFooter';
import { EntryRefusalContext } from '../../shared/entry/CheckedField';
import { FilePaperFrame } from '../shared/FilePaperFrame';
import {
  type FilePaperStore,
  type SharedFilePaperApi,
  type TrialBalanceRead,
} from '../shared/filePaperApi';
import { tieToLedger, type FilePaperLedgerTie } from '../shared/ledgerTie';
import { useRefusedTexts } from '../shared/refusedEntries';
import { openItemCounts } from '../shared/reviewPoints';
import { afterEdit, exportWorkbook, saveDraft, sign, type SignRole } from '../shared/signOff';
import { StepBar, type Stage } from '../shared/StepBar';
import { useFilePaperWindow } from '../shared/windowOpening';
import { capitalDemo, demoNoClientText } from './demo';
import { capitalHasAmounts, newCapitalPaper, storedCapitalPaper, type CapitalPaper } from './document';
import { EquityEvidenceStage } from './EquityEvidenceStage';
import { materialityText } from '../../paper/amounts';
import { LeadStage } from './LeadStage';
import { CompaniesActStage, ConclusionStage, MovementsStage, ProceduresStage, ShareholdersStage } from './OtherStages';
import { reviewCapitalPaper, withRefusedEntries } from './review';
import { capitalWorkbook } from './workbook';
import './capital.css';
import { displayDate } from '@ledvik/ui-shared/display';

export const capitalStages: readonly Stage[] = [
  { id: 'lead', label: 'Lead' },
  { id: 'equity-evidence', label: 'Equity evidence' },
  { id: 'movements', label: 'Movements' },
  { id: 'shareholders', label: 'Shareholders' },
  { id: 'companies-act', label: 'Companies Act' },
  { id: 'procedures', label: 'Procedures' },
  { id: 'conclusion', label: 'Conclusion' },
];

const stageOfGroup: Record<string, string> = { answers: 'companies-act', 'sign-off': 'conclusion' };

export type Edit = (change: (paper: CapitalPaper) => CapitalPaper) => void;

interface Props {
  store: FilePaperStore;
  api: SharedFilePaperApi;
}

/** The workbook bytes offered as a download, outside the desktop program. */
function download(name: string, bytes: Uint8Array): Promise<void> {
  const url = URL.createObjectURL(new Blob([bytes.slice().buffer as ArrayBuffer], { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
  return Promise.resolve();
}

export function CapitalAndReservesScreen({ store, api }: Props) {
  const win = useFilePaperWindow<CapitalPaper>({
    label: 'capital and reserves paper',
    store: {
      open: async () => {
        const opening = await store.open();
        return opening === null || opening === undefined
          ? opening
          : { ...opening, paper: opening.paper === null || opening.paper === undefined ? null : storedCapitalPaper(opening.paper) };
      },
      save: (paper) => store.save(paper) as Promise<CapitalPaper>,
    },
    sharedState: () => api.sharedState(),
    newPaper: (opening) => newCapitalPaper(opening),
    // The trial balance is read at once by the lead, which allocates it before anything is placed.
    hasAccounts: () => true,
    readTrialBalance: () => api.readTrialBalance(),
    withAccounts: (paper) => paper,
    demo: capitalDemo,
  });
  const { opening, paper, demo } = win;
  const [stage, setStage] = useState('lead');
  const [status, setStatus] = useState('');
  const [running, setRunning] = useState(false);
  const [ledger, setLedger] = useState<FilePaperLedgerTie | null>(null);

  const desktop = !demo && api.desktop();
  const panelApi: SharedFilePaperApi = useMemo(
    () =>
      demo
        ? {
            ...api,
            readTrialBalance: (): Promise<TrialBalanceRead> => Promise.reject(new Error(demoNoClientText)),
            pickWorkbook: () => Promise.reject(new Error(demoNoClientText)),
          }
        : api,
    [api, demo],
  );

  const codes = (paper?.selectedAccounts ?? []).map((a) => a.code).join('\n');
  useEffect(() => {
    if (!paper || !opening || paper.selectedAccounts.length === 0 || !desktop) {
      setLedger(paper && paper.selectedAccounts.length > 0 && !desktop ? { source: 'unavailable', notice: '', balanced: null, accounts: [] } : null);
      return;
    }
    let live = true;
    void tieToLedger(api, opening.clientName, opening.yearEnd, codes.split('\n')).then((tie) => {
      if (live) setLedger(tie);
    });
    return () => {
      live = false;
    };
    // Read again only when the selected codes change.
  }, [codes, opening, desktop]);

  // The texts fields hold and refused, by entry: the figures worked from them say they cannot be read.
  const [refused, reportRefusal] = useRefusedTexts();
  const review = useMemo(() => {
    if (!paper || !opening) return null;
    return withRefusedEntries(reviewCapitalPaper(paper, { performanceMateriality: opening.performance, ledger }), paper, refused);
  }, [paper, opening, ledger, refused]);

  if (!paper || !opening || !review) {
    return (
      <main className="file-paper capital-paper" data-family="tool">
        <h1>Capital and reserves</h1>
        <FilePaperFrame busy={win.busy} alert={win.alert} />
      </main>
    );
  }

  const edit: Edit = (change) => {
    win.setPaper(afterEdit(change(paper)));
    setStatus('');
  };
  /** A change that does not come from the user's typing (placing accounts keeps the message it gives). */
  const place = (next: CapitalPaper, message: string) => {
    win.setPaper(afterEdit(next));
    setStatus(message);
  };
  const save = (toSave: CapitalPaper) => (demo ? Promise.resolve(toSave) : store.save(toSave));
  const act = async (work: () => Promise<void>) => {
    setRunning(true);
    try {
      await work();
    } finally {
      setRunning(false);
    }
  };
  const onSave = () =>
    act(async () => {
      const outcome = await saveDraft(paper, review.points, save);
      if (outcome.paper) win.setPaper(outcome.paper);
      setStatus(outcome.status);
    });
  const onSign = (role: SignRole) =>
    act(async () => {
      const outcome = await sign(paper, role, review.points, save);
      if (outcome.paper) win.setPaper(outcome.paper);
      setStatus(outcome.status);
    });
  const onExport = () =>
    act(async () => {
      const message = await exportWorkbook(
        opening.clientName,
        'capital and reserves',
        () => capitalWorkbook(paper, review, opening),
        demo ? download : api.exportFile,
      );
      setStatus(message);
    });

  const counts = openItemCounts(
    review.groups,
    capitalStages.map((s) => s.id),
    'conclusion',
    stageOfGroup,
  );
  const groupItems = (id: string) => review.groups.find((g) => g.id === id)?.items ?? [];

  return (
    <FilePaperFrame busy={win.busy} alert={win.alert}>
      <main className="file-paper capital-paper" data-family="tool">
        <header className="file-paper-header">
          <p className="eyebrow">ISA 330.30, IAS 1.79, Companies Act 2008 s4, s36, s38 to s40, s46, s48, s50</p>
          <h1>Capital and reserves</h1>
          <p>
            {opening.clientName}, year ended {displayDate(opening.yearEnd)}. Work the equity lead, the movements, the shareholders, and the Companies Act checks. The
            paper does not decide the conclusion or the legal tests.
          </p>
          <dl className="capital-facts">
            <div>
              <dt>Overall materiality</dt>
              <dd>{materialityText(opening.overall)}</dd>
            </div>
            <div>
              <dt>Performance materiality</dt>
              <dd>{materialityText(opening.performance)}</dd>
            </div>
            <div>
              <dt>Clearly trivial</dt>
              <dd>{materialityText(opening.clearlyTrivial)}</dd>
            </div>
            <div>
              <dt>Reference</dt>
              <dd>{paper.reference}</dd>
            </div>
          </dl>
          <p className="wp-note">{clientMaterialityNote}</p>
        </header>
        <StepBar stages={capitalStages} current={stage} counts={counts} onChoose={setStage} />
        <EntryRefusalContext.Provider value={reportRefusal}>
          <section className="capital-stage" aria-label={capitalStages.find((s) => s.id === stage)?.label}>
            {stage === 'lead' && (
              <LeadStage
                paper={paper}
                review={review}
                opening={opening}
                api={panelApi}
                demo={demo}
                note={win.note}
                sharedAvailable={win.shared?.trialBalanceAvailable === true}
                hasAmounts={capitalHasAmounts(paper)}
                edit={edit}
                place={place}
                onBusy={(label) => setRunning(label !== null)}
              />
            )}
            {stage === 'equity-evidence' && <EquityEvidenceStage paper={paper} review={review} edit={edit} />}
            {stage === 'movements' && <MovementsStage paper={paper} review={review} edit={edit} ledger={ledger} desktop={desktop} />}
            {stage === 'shareholders' && <ShareholdersStage paper={paper} review={review} edit={edit} />}
            {stage === 'companies-act' && <CompaniesActStage paper={paper} edit={edit} conflicts={groupItems('answers')} />}
            {stage === 'procedures' && <ProceduresStage paper={paper} edit={edit} />}
            {stage === 'conclusion' && <ConclusionStage paper={paper} review={review} edit={edit} />}
          </section>
        </EntryRefusalContext.Provider>
        <ActionFooter
          busy={running}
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

