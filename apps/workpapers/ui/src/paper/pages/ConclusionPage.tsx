// The conclusion page: what is still open (unanswered procedures, open
// sample items), the paper's status and the conclusion itself.

import { concludesEarly, draftWarning, paperStatus, testingStatus } from '../work';
import type { PageProps } from './pageProps';

const statusLabels = { complete: 'Complete', in_progress: 'In progress', not_started: 'Not started' } as const;

export function ConclusionPage({ paper, kind, onChange }: PageProps) {
  const draft = draftWarning(paper);
  const testing = testingStatus(paper, kind.id).conclusionWarning;
  const early = concludesEarly(paper);
  return (
    <section className="wp-page" aria-label="Conclusion">
      <h2>Conclusion</h2>
      <p data-status={paperStatus(paper)}>{statusLabels[paperStatus(paper)]}</p>
      {draft !== null && (
        <p role="status" data-early={early || undefined}>
          {draft}
        </p>
      )}
      {testing !== null && <p role="status">{testing}</p>}
      <label>
        Conclusion
        <textarea defaultValue={paper.conclusion} onBlur={(e) => e.target.value !== paper.conclusion && onChange({ ...paper, conclusion: e.target.value })} />
      </label>
    </section>
  );
}
