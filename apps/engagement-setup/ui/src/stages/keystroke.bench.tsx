// One keystroke in a journal card of the journals stage, on two sources of
// 100,000 accepted rows each with 1,000 proposed journals, against its
// baseline in the same run: `openingBalanceResults` alone on the same paper.
// The keystroke is what the stage does for one typed character: the card's
// edit of the working copy, the unsaved check, the results and arithmetic
// issues of the paper with the working copy in place, the unresolved items,
// and the markup of the 1,000 cards (rendered to a string, their panels
// closed as they open). Each runs exactly once, the baseline first after
// one untimed pass (the runner's repeats return at once; the printed lines
// are the figures).
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/stages/keystroke.bench.tsx`.
import { renderToString } from 'react-dom/server';
import { bench, describe } from 'vitest';
import type { SourceRow, SourceSnapshot } from '../paper/sourceRecords';
import type { JournalReviews } from '../sections/records';
import { ADJUSTMENTS, benchPaper, client, decisions, journalReviews, ROWS } from '../journals/benchPaper';
import { JournalCard } from './JournalCard';
import { arithmeticIssues, openingBalanceResults } from '../journals/results';
import { editCard, reviewIn, reviewsUnsaved, unresolvedItems } from '../journals/reviewEdits';

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const clientRows = (client as SourceSnapshot).rows.filter((row: SourceRow) => row.disposition === 'accepted');

describe(`${ROWS.toLocaleString('en')} accepted rows a side, ${ADJUSTMENTS.toLocaleString('en')} proposed journals`, () => {
  bench(
    'baseline: openingBalanceResults alone',
    () => {
      if (!first('baseline')) return;
      // One untimed pass first, so that neither figure carries the engine's warm-up.
      openingBalanceResults(benchPaper());
      const paper = benchPaper();
      const started = performance.now();
      const results = openingBalanceResults(paper);
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline openingBalanceResults: ${seconds.baseline.toFixed(3)} s; ${results.journals.length} journals`);
    },
    once,
  );
  bench(
    'one keystroke in a card',
    () => {
      if (!first('keystroke')) return;
      const paper = benchPaper();
      const saved: JournalReviews = journalReviews;
      const decision = decisions[ADJUSTMENTS / 2];
      const started = performance.now();
      const working = editCard(saved, paper, decision, { kind: 'review', field: 'basisEvidence', value: 'Rands.' });
      const unsaved = reviewsUnsaved(working, saved);
      const live = { ...paper, journalReviews: working };
      const results = openingBalanceResults(live);
      const arithmetic = arithmeticIssues(live);
      const unresolved = unresolvedItems(results.blockers, arithmetic.arithmeticIssues);
      const logic = performance.now();
      const byId = new Map(results.decisions.current.map((d) => [d.id, d]));
      const markup = renderToString(
        <>
          {results.journals.map((journal) => (
            <JournalCard
              key={journal.id}
              decision={byId.get(journal.id)!}
              result={journal}
              review={reviewIn(working, journal.id)}
              rows={results.rows}
              clientRows={clientRows}
              onEdit={() => undefined}
            />
          ))}
        </>,
      );
      const ended = performance.now();
      seconds.keystroke = (ended - started) / 1000;
      console.log(
        `keystroke: edit, results and issues ${((logic - started) / 1000).toFixed(3)} s (unsaved ${unsaved}, ${unresolved.length} unresolved items), ` +
          `cards ${((ended - logic) / 1000).toFixed(3)} s (${(markup.length / 1e6).toFixed(1)} MB of markup); together ${seconds.keystroke.toFixed(3)} s`,
      );
      console.log(`ratio to the baseline: ${(seconds.keystroke / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
