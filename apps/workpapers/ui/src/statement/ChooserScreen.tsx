// The engagement and paper chooser: a small wizard that opens an engagement
// on disk or creates one (by hand or from the sample the planner handed
// over), with the year-end check, and sends an unreadable paper to the
// recovery screen. Every asynchronous step takes a new request generation;
// an answer of an older one, or one arriving after the chooser closed, is
// dropped.

import { useEffect, useRef, useState } from 'react';
import { BusyOverlay } from '@ledvik/ui-shared/busy';
import { busyLines } from '@ledvik/ui-shared/busy/lines';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { RequestGuard } from '@ledvik/ui-shared/requests';
import type { StatementKindTexts } from '../paper/kinds';
import type { Engagement, Framework } from '../paper/engagement';
import type { PaperApi } from '../paperApi';
import { WorkpapersBusyMark } from '../paper/BusyMark';
import { AmountText } from '../paper/controls';
import {
  createEngagementAndPaper,
  createFailedText,
  draftEngagement,
  hasSavedPaper,
  missingHint,
  noEngagementsText,
  openEngagement,
  openFailedText,
  openingFailureLine,
  openingStages,
  openPaperOf,
  sampleUnreadText,
  stepHeadings,
  todayUtc,
  welcomeFor,
  yearEndCheckHeading,
  yearEndCheckText,
  yearEndNoteLimit,
  type Opened,
  type OpeningOutcome,
  type Preparer,
  type SampleAdoption,
  type ToRecovery,
} from './opening';
import { RecoveryScreen } from './RecoveryScreen';
import { displayDate } from '@ledvik/ui-shared/display';

interface Props {
  api: PaperApi;
  kind: StatementKindTexts;
  /** The client and year end the window was launched for (empty when none, or after "Papers"). */
  launch: { clientName: string; yearEnd: string };
  /** Set after the user went back to the papers list: start at the list, with no "Back". */
  skipLaunch: boolean;
  preparer: Preparer;
  onPreparer: (preparer: Preparer) => void;
  onProblem: (message: string | null) => void;
  onFinished: (opened: Opened) => void;
}

type Step = 0 | 1 | 2 | 3;
type Path = 'new' | 'continue';

interface ListedEngagement {
  clientName: string;
  yearEnd: string;
}

const messageOf = (error: unknown, fallback: string): string => {
  const message = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message !== '' ? message : fallback;
};

const yearEndFieldId = 'wp-chooser-year-end';
export const launchedText = 'This paper opens on the engagement that launched it.';

export function ChooserScreen({ api, kind, launch, skipLaunch, preparer, onPreparer, onProblem, onFinished }: Props) {
  const guard = useRef(new RequestGuard());
  const [step, setStep] = useState<Step>(skipLaunch ? 2 : 0);
  const [path, setPath] = useState<Path>(skipLaunch ? 'continue' : 'new');
  const [clientName, setClientName] = useState(skipLaunch ? '' : launch.clientName);
  const [yearEnd, setYearEnd] = useState(skipLaunch ? '' : launch.yearEnd);
  const dateRefusals = useDateRefusals();
  const [overall, setOverall] = useState('');
  const [performanceTyped, setPerformanceTyped] = useState('');
  const [trivial, setTrivial] = useState('');
  const [framework, setFramework] = useState<Framework>('ifrsForSmes');
  const [initials, setInitials] = useState(preparer.initials);
  const [fullName, setFullName] = useState(preparer.fullName);
  const [listed, setListed] = useState<ListedEngagement[]>([]);
  const [check, setCheck] = useState<{ yearEnd: string; handoff: SampleAdoption | null } | null>(null);
  const [checkNote, setCheckNote] = useState('');
  const [confirmed, setConfirmed] = useState<{ yearEnd: string; note: string } | null>(null);
  const [recovery, setRecovery] = useState<ToRecovery | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const opening = useRef(false);
  // A launched window first looks for the engagement's saved paper, and shows nothing of the chooser while it looks.
  const [deciding, setDeciding] = useState(!skipLaunch && launch.clientName !== '');

  // The list is asked once; leaving the chooser makes every answer stale.
  useEffect(() => {
    const generation = guard.current.current();
    api.listEngagements().then(
      (answer) => {
        if (!guard.current.isCurrent(generation)) return;
        const engagements = Array.isArray(answer) ? (answer as ListedEngagement[]) : [];
        setListed(engagements);
        if (deciding) void openLaunchedPaper(engagements);
      },
      () => guard.current.isCurrent(generation) && setDeciding(false),
    );
    const left = guard.current;
    return () => void left.start();
  }, []);

  /** Opens the launched engagement's saved paper as the window opens; without one, the welcome shows. */
  const openLaunchedPaper = async (engagements: ListedEngagement[]) => {
    const generation = guard.current.current();
    const saved =
      engagements.some((e) => e.clientName === launch.clientName && e.yearEnd === launch.yearEnd) &&
      (await hasSavedPaper(api, launch.clientName, launch.yearEnd));
    if (!guard.current.isCurrent(generation)) return;
    if (!saved) return setDeciding(false);
    open(launch.clientName, launch.yearEnd, () => (setDeciding(false), toList()));
  };

  // The preparer may arrive after the chooser first showed; the fields take it while still untouched.
  const preparerTaken = useRef(preparer.initials !== '' || preparer.fullName !== '');
  useEffect(() => {
    if (preparerTaken.current || (preparer.initials === '' && preparer.fullName === '')) return;
    preparerTaken.current = true;
    setInitials((was) => (was === '' ? preparer.initials : was));
    setFullName((was) => (was === '' ? preparer.fullName : was));
  }, [preparer]);

  const finish = (outcome: OpeningOutcome, generation: number) => {
    if (!guard.current.isCurrent(generation)) return;
    if (outcome.kind === 'recovery') (setRecovery(outcome), setDeciding(false));
    else onFinished(outcome);
  };

  /** Opens an engagement's paper; `onFailed` runs after a failure has been shown. */
  const open = (name: string, end: string, onFailed?: () => void) => {
    if (opening.current) return;
    opening.current = true;
    onProblem(null);
    const generation = guard.current.start();
    const started = Date.now();
    let stage: string = openingStages.engagement;
    openEngagement(api, name, end, (now) => {
      stage = now;
      if (guard.current.isCurrent(generation)) setBusy(now);
    })
      .then(
        (outcome) => finish(outcome, generation),
        (error: unknown) => {
          if (guard.current.isCurrent(generation)) {
            onProblem(openingFailureLine(stage, Date.now() - started, messageOf(error, openFailedText)));
            onFailed?.();
          }
        },
      )
      .finally(() => {
        opening.current = false;
        if (guard.current.isCurrent(generation)) setBusy(null);
      });
  };

  const create = (handoff: SampleAdoption | null, given: { yearEnd: string; note: string } | null = confirmed) => {
    onProblem(null);
    const draft = draftEngagement(
      {
        clientName,
        yearEnd,
        framework,
        materiality: { overall, performance: performanceTyped, clearlyTrivial: trivial },
        preparer: { initials, fullName },
        confirmed: given,
        handoff,
      },
      todayUtc(),
    );
    if (draft.kind === 'refused') {
      onProblem(draft.message);
      return;
    }
    if (draft.kind === 'checkYearEnd') {
      setCheckNote('');
      setCheck({ yearEnd: draft.yearEnd, handoff });
      return;
    }
    const generation = guard.current.start();
    setBusy('Opening the working paper');
    createEngagementAndPaper(api, draft.engagement, handoff, (p) => {
      if (guard.current.isCurrent(generation)) onPreparer(p);
    })
      .then(
        (opened) => {
          if (guard.current.isCurrent(generation)) onFinished(opened);
        },
        (error: unknown) => {
          if (guard.current.isCurrent(generation)) onProblem(messageOf(error, createFailedText));
        },
      )
      .finally(() => {
        if (guard.current.isCurrent(generation)) setBusy(null);
      });
  };

  const pickSample = async () => {
    onProblem(null);
    const generation = guard.current.start();
    try {
      const chosen = await api.pickWorkbook();
      if (chosen === null || !guard.current.isCurrent(generation)) return;
      const handoff = (await api.adoptAuditSample(chosen)) as SampleAdoption;
      if (!guard.current.isCurrent(generation)) return;
      setClientName(handoff.clientName);
      setYearEnd(handoff.yearEnd);
      setOverall(handoff.overallMateriality);
      setPerformanceTyped(handoff.performanceMateriality);
      create(handoff);
    } catch (error) {
      if (guard.current.isCurrent(generation)) onProblem(messageOf(error, sampleUnreadText));
    }
  };

  const afterRecovery = (engagement: Engagement) => {
    setRecovery(null);
    const generation = guard.current.start();
    openPaperOf(api, engagement).then(
      (outcome) => finish(outcome, generation),
      (error: unknown) => {
        if (guard.current.isCurrent(generation)) onProblem(messageOf(error, openFailedText));
      },
    );
  };

  if (recovery) {
    const { engagement, status, paper } = recovery;
    return (
      <RecoveryScreen
        clientName={engagement.clientName}
        yearEnd={engagement.yearEnd}
        status={status}
        repair={paper !== null}
        restore={() => api.restorePaperFromBackup(engagement.clientName, engagement.yearEnd)}
        startNew={() => api.startNewPaperAfterDamage(engagement.clientName, engagement.yearEnd)}
        onRecovered={() => afterRecovery(engagement)}
        onOpenForRepair={() => paper && onFinished({ kind: 'opened', engagement, paper, receipt: null })}
        onNotNow={() => {
          guard.current.start();
          setRecovery(null);
        }}
      />
    );
  }

  // After the launched engagement failed to open, the list offers it again beside the others.
  const toList = () => (setPath('continue'), setStep(2));
  // A window launched on a saved engagement goes from the welcome straight to that engagement's paper.
  const launched =
    !skipLaunch && launch.clientName !== '' && listed.some((e) => e.clientName === launch.clientName && e.yearEnd === launch.yearEnd) ? launch : null;
  // A year end showing a date it refused holds both buttons, as a missing one does.
  const hint = dateRefusals.hold ?? missingHint(clientName, yearEnd);
  const welcome = welcomeFor(kind);
  // A saved engagement without its paper starts that paper on its saved terms; an engagement not saved yet goes to the new
  // paper's step, the launched client and year end in its fields.
  const begin = () => {
    if (launched !== null) open(launched.clientName, launched.yearEnd, toList);
    else if (!skipLaunch && launch.clientName !== '') (setPath('new'), setStep(2));
    else setStep(1);
  };
  const checkShown = check !== null && (check.handoff !== null || check.yearEnd === yearEnd);
  const disabled = busy !== null;

  if (deciding) {
    return (
      <main className="wp-chooser">
        <BusyOverlay label={busy ?? openingStages.engagement} tips={busyLines} mark={<WorkpapersBusyMark />} />
      </main>
    );
  }

  return (
    <main className="wp-chooser">
      <fieldset className="wp-chooser-card" disabled={disabled}>
        {step === 0 && (
          <>
            <h1>{stepHeadings.welcome}</h1>
            <p className="wp-eyebrow">{welcome.productName}</p>
            <div className="wp-welcome-picture" data-picture={welcome.picture} aria-hidden="true" />
            <p>{welcome.text}</p>
            {launched !== null && (
              <p>
                <strong>{`${launched.clientName} · ${displayDate(launched.yearEnd)}`}</strong> {launchedText}
              </p>
            )}
            <button type="button" className="primary" onClick={begin}>
              Let's begin
            </button>
          </>
        )}
        {step === 1 && (
          <>
            <h1>{stepHeadings.path}</h1>
            <button type="button" onClick={() => (setPath('new'), setStep(2))}>
              New engagement
            </button>
            <button type="button" onClick={() => (setPath('continue'), setStep(2))}>
              Continue an existing one
            </button>
          </>
        )}
        {step === 2 && path === 'new' && (
          <>
            <h1>{stepHeadings.sampled}</h1>
            <button type="button" onClick={() => void pickSample()}>
              Yes, pick the sample
            </button>
            <button type="button" onClick={() => setStep(3)}>
              No, I will import a template
            </button>
            <button type="button" className="quiet" onClick={() => setStep(1)}>
              Back
            </button>
          </>
        )}
        {step === 2 && path === 'continue' && (
          <>
            <h1>{stepHeadings.choose}</h1>
            {listed.length === 0 ? (
              <p>{noEngagementsText}</p>
            ) : (
              <ul className="wp-engagement-list">
                {listed.map((e) => (
                  <li key={`${e.clientName}\u0000${e.yearEnd}`}>
                    <button type="button" onClick={() => open(e.clientName, e.yearEnd)}>
                      {e.clientName} · {displayDate(e.yearEnd)}
                    </button>
                  </li>
                ))}
              </ul>
            )}
            <button type="button" onClick={() => (setPath('new'), setStep(2))}>
              Start a new engagement
            </button>
            <p>Or type a client name</p>
            <label>
              Client
              <input value={clientName} onChange={(e) => setClientName(e.target.value)} />
            </label>
            <DateField label="Year end" id={yearEndFieldId} value={yearEnd} onChange={setYearEnd} onProblemChange={dateRefusals.report('Year end')} />
            <button type="button" className="primary" disabled={hint !== null} onClick={() => open(clientName, yearEnd)}>
              Open
            </button>
            {hint !== null && <p className="wp-hint">{hint}</p>}
            {!skipLaunch && (
              <button type="button" className="quiet" onClick={() => setStep(1)}>
                Back
              </button>
            )}
          </>
        )}
        {step === 3 && (
          <>
            <h1>{stepHeadings.details}</h1>
            <label>
              Client
              <input value={clientName} onChange={(e) => setClientName(e.target.value)} />
            </label>
            <DateField label="Year end" id={yearEndFieldId} value={yearEnd} onChange={setYearEnd} onProblemChange={dateRefusals.report('Year end')} />
            <AmountText label="Overall materiality" value={overall} onChange={setOverall} />
            <AmountText label="Performance materiality" value={performanceTyped} onChange={setPerformanceTyped} />
            <AmountText label="Clearly trivial" value={trivial} onChange={setTrivial} />
            <fieldset>
              <legend>Framework</legend>
              <label>
                <input type="radio" name="wp-framework" checked={framework === 'ifrsForSmes'} onChange={() => setFramework('ifrsForSmes')} />
                IFRS for SMEs
              </label>
              <label>
                <input type="radio" name="wp-framework" checked={framework === 'ifrs'} onChange={() => setFramework('ifrs')} />
                IFRS
              </label>
            </fieldset>
            <label>
              Your initials
              <input value={initials} onChange={(e) => setInitials(e.target.value)} />
            </label>
            <label>
              Your name
              <input value={fullName} onChange={(e) => setFullName(e.target.value)} />
            </label>
            <button type="button" className="primary" disabled={hint !== null} onClick={() => create(null)}>
              Create this paper
            </button>
            {hint !== null && <p className="wp-hint">{hint}</p>}
            <button type="button" className="quiet" onClick={() => setStep(2)}>
              Back
            </button>
          </>
        )}
        <div className="wp-steps" aria-hidden="true">
          {[1, 2, 3].map((n) => (
            <span key={n} className="wp-step-dot" data-on={step >= n || undefined} />
          ))}
        </div>
      </fieldset>
      {checkShown && check && (
        <div className="wp-close-veil">
          <section className="wp-close-prompt" role="alertdialog" aria-modal="true" aria-labelledby="wp-year-end-check">
            <h2 id="wp-year-end-check">{yearEndCheckHeading}</h2>
            <p>{yearEndCheckText(check.yearEnd)}</p>
            <label>
              Why this year end (optional)
              <textarea maxLength={yearEndNoteLimit} value={checkNote} onChange={(e) => setCheckNote(e.target.value)} />
            </label>
            <div className="wp-close-actions">
              <button
                type="button"
                onClick={() => {
                  setCheck(null);
                  document.getElementById(yearEndFieldId)?.focus();
                }}
              >
                Change date
              </button>
              <button
                type="button"
                className="primary"
                onClick={() => {
                  const given = { yearEnd: check.yearEnd, note: checkNote.trim() };
                  setConfirmed(given);
                  setCheck(null);
                  create(check.handoff, given);
                }}
              >
                Confirm this year-end
              </button>
            </div>
          </section>
        </div>
      )}
      <BusyOverlay label={busy} tips={busyLines} mark={<WorkpapersBusyMark />} />
    </main>
  );
}
