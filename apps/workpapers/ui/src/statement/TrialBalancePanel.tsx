// The trial-balance import on the reconciliation page: the workbook is
// picked, inspected and its measures chosen in the measures chooser, then
// the chosen measures are read into the paper. A confirmation that belongs
// to an earlier request (cancelled, or started again) is dropped.

import { useRef, useState } from 'react';
import type { Inspection, Selection } from '@ledvik/ui-shared/measures';
import { RequestGuard } from '@ledvik/ui-shared/requests';
import type { StatementKindTexts } from '../paper/kinds';
import { MeasuresChooser } from '../paper/MeasuresChooser';
import type { Paper } from '../paper/records';
import type { PaperApi } from '../paperApi';
import type { Engagement } from '../paper/engagement';
import { applySelectedImport, importFailedText, importHint, paperAccountCodes, type SelectedImport } from './trialBalance';

interface Props {
  api: Pick<PaperApi, 'pickWorkbook' | 'inspectTrialBalance' | 'importSelectedTrialBalance'>;
  kind: StatementKindTexts;
  engagement: Engagement;
  paper: Paper;
  /** The paper now (a change may have come in while the chooser was open). */
  latest: () => Paper;
  onPaper: (paper: Paper) => void;
  onProblem: (message: string) => void;
}

const messageOf = (error: unknown): string => {
  const message = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message !== '' ? message : importFailedText;
};

export function TrialBalancePanel({ api, kind, engagement, paper, latest, onPaper, onProblem }: Props) {
  const guard = useRef(new RequestGuard());
  const [choosing, setChoosing] = useState<{ generation: number; path: string; inspection: Inspection } | null>(null);
  const [reading, setReading] = useState(false);

  const start = async () => {
    const generation = guard.current.start();
    setChoosing(null);
    try {
      const path = await api.pickWorkbook();
      if (path === null || !guard.current.isCurrent(generation)) return;
      setReading(true);
      const inspection = (await api.inspectTrialBalance(path)) as Inspection;
      if (guard.current.isCurrent(generation)) setChoosing({ generation, path, inspection });
    } catch (error) {
      if (guard.current.isCurrent(generation)) onProblem(messageOf(error));
    } finally {
      if (guard.current.isCurrent(generation)) setReading(false);
    }
  };

  const confirm = async (selection: Selection) => {
    if (!choosing || !guard.current.isCurrent(choosing.generation)) return;
    const { generation, path } = choosing;
    setChoosing(null);
    setReading(true);
    const now = latest();
    try {
      const answer = (await api.importSelectedTrialBalance(
        path,
        engagement.materiality.performance,
        now.movementPercent,
        now.movementOfPmPercent,
        paperAccountCodes(now),
        selection,
        engagement.yearEnd,
      )) as SelectedImport;
      if (guard.current.isCurrent(generation)) onPaper(applySelectedImport(latest(), answer));
    } catch (error) {
      if (guard.current.isCurrent(generation)) onProblem(messageOf(error));
    } finally {
      if (guard.current.isCurrent(generation)) setReading(false);
    }
  };

  return (
    <section className="wp-tb-import" aria-label="Trial balance">
      <button type="button" disabled={reading} onClick={() => void start()}>
        {kind.importTrialBalance}
      </button>
      <p className="wp-hint">{importHint(paper)}</p>
      {choosing && (
        <MeasuresChooser
          inspection={choosing.inspection}
          yearEnd={engagement.yearEnd}
          purpose="statement"
          onConfirm={(selection) => void confirm(selection)}
          onCancel={() => {
            guard.current.start();
            setChoosing(null);
          }}
        />
      )}
    </section>
  );
}
