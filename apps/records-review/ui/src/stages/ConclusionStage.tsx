// Stage seven: the conclusion written against the seeded procedure, and the
// Excel export of the paper as stored.

import type { CommandClient } from '../app/clientTypes';
import type { Paper } from '../records';
import type { ClientDraft } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { managementReportPoint } from './narrative';
import { ProcedureList } from './ProcedureList';
import { saverTexts, usePaperSaver } from './paperSaver';

interface Props {
  api: CommandClient;
  client: ClientDraft;
  paper: Paper;
  onPaper: (paper: Paper) => void;
  onSaved: (paper: Paper) => void;
  onExport?: () => void;
  exportDisabled?: boolean;
  exporting?: boolean;
  exportNotice?: string | null;
  /** How far a running export has come. */
  exportProgress?: string | null;
}

const onlyConclusion = ['conclude'] as const;

export function ConclusionStage({ api, client, paper, onPaper, onSaved, onExport, exportDisabled = false, exporting = false, exportNotice = null, exportProgress = null }: Props) {
  const saver = usePaperSaver(api.savePaper, client, paper, onSaved);
  const point = managementReportPoint(paper.system);
  const exportIsMain = !exportDisabled;
  return (
    <section className="screen rr-stage" aria-labelledby="rr-conclusion-heading">
      <p className="eyebrow">Stage seven</p>
      <h1 id="rr-conclusion-heading">Conclusion</h1>
      <p>Write the conclusion against the seeded procedure below. Do not leave it blank if the sample has been ticked.</p>
      {point !== null && <p className="message warning rr-point">{point}</p>}
      <ProcedureList paper={paper} onPaper={onPaper} problem={saver.problem} onProblem={saver.setProblem} onlyIds={onlyConclusion} />
      {saver.problem !== null && <ProblemLine text={saver.problem} />}
      <p className="rr-saved-line" role="status">
        {saver.savedLine ?? ''}
      </p>
      <p className="rr-saved-line" role="status">
        {(exporting ? exportProgress : null) ?? exportNotice ?? ''}
      </p>
      {!api.available && <p className="message warning">{saverTexts.browser}</p>}
      <div className="rr-actions">
        <button
          type="button"
          className={exportIsMain ? 'quiet' : 'primary'}
          disabled={!api.available || saver.saving}
          onClick={() => void saver.save()}
        >
          {saver.saving ? 'Saving' : 'Save this paper'}
        </button>
        {onExport && (
          <button
            type="button"
            className={exportIsMain ? 'primary' : 'quiet'}
            disabled={!api.available || exportDisabled || exporting}
            onClick={onExport}
          >
            {exporting ? 'Exporting…' : 'Export Excel'}
          </button>
        )}
      </div>
    </section>
  );
}
