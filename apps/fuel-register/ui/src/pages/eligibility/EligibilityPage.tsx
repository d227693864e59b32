// The eligibility page: the period's review position, the review cards of
// the lines that need the accountant (and, folded away, the automatic
// ones), a percentage for a batch of mixed-use lines, and the period's
// sign-off through an exact preview that is frozen until confirmed; once a
// checked-in week's last mixed-use issue is reviewed, the week-done prompt.

import { countOf } from '@ledvik/ui-shared/display';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import { WindowedList, type WindowedListHandle } from '@ledvik/ui-shared/windowed';
import { LINE_STATUS_TEXT, type ReviewEvent, type ReviewLine } from '../../rules/classification/rules';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { startNextPeriodThrough, WeekDoneDialog } from '../../pieces/dialogs/WeekDoneDialog';
import { BlockerCard, WhyButton } from '../../pieces/help/BlockerCard';
import { litresText } from '../../rules/ledger/units';
import { generateFollowingWeek, weekDoneModel } from '../../rules/posting/weekDone';
import { nextIsoWeek } from '../../rules/sheets/isoWeek';
import { apportion } from '../../rules/review-items/apportion';
import { appendBatch, DECISION_TEXT, hasPriorReview, lineKey, offeredDecisions, prepareBatchReview, prepareReviewEvent, saveItemReview, suggestedDecision, type Decision } from '../../rules/review-items/itemReview';
import { SIGNOFF_SAVED, SIGNOFF_STATUS_TEXT } from '../../rules/signoff/signoff';
import { ISSUE_STATUS_TEXT } from '../../rules/register/issueRegister';
import type { NavigateOptions, PageId } from '../../pieces/navigation/pages';
import {
  assetTypeChoices,
  batchSaved,
  CONFIRM_CHANGED,
  FILTER_TEXT,
  FILTERS,
  highRiskIssues,
  isAutomatic,
  mixedWaitingSheets,
  matchesFilter,
  periodPosition,
  PREVIEW_CHANGED,
  previewKey,
  saveSignoff,
  signoffBlocker,
  type ReviewFilter,
  type SignoffTarget,
} from './eligibilityView';
import './eligibility.css';
import { stampText } from '../../rules/dates/stamps';
import { periodDatesText, periodName } from '../../rules/periods/claimPeriods';
import { displayDate } from '@ledvik/ui-shared/display';

export interface EligibilityPageProps {
  doc: DieselDocument;
  updateDoc: (change: (latest: DieselDocument) => DieselDocument) => void;
  /** The movement the page was opened on, from the register or a drill-down. */
  movementId?: string | null;
  onNavigate?: (page: PageId, options?: NavigateOptions) => void;
  now?: () => Date;
}

const L = (ml: number) => litresText(ml, 3);
let serial = 0;
/** Week-done prompts dismissed in this session, by key. */
const dismissedWeekDone = new Set<string>();
const uniqueId = (now: Date) => `${now.getTime().toString(36)}-${(serial++).toString(36)}`;

interface Draft {
  decision: Decision;
  percentage: string;
  initials: string;
  note: string;
}

function newDraft(line: ReviewLine, initials: string): Draft {
  const offered = offeredDecisions(line.systemResult.bucket);
  const latest = line.latestReview?.decision as Decision | undefined;
  if (latest && offered.includes(latest))
    return { decision: latest, percentage: latest === 'mixed_apportionment' && typeof line.latestReview?.eligiblePercentage === 'number' ? String(line.latestReview.eligiblePercentage) : '', initials, note: '' };
  return { decision: suggestedDecision(line), percentage: '', initials, note: '' };
}

const percentOf = (text: string): number | null => (text.trim() === '' ? null : Number(text));

/** The field a review message names. */
function fieldOf(message: string): keyof Draft {
  if (message.includes('percentage')) return 'percentage';
  if (message.includes('initials')) return 'initials';
  if (message.includes('rationale') || message.includes('note') || message.includes('reason')) return 'note';
  return 'decision';
}

const decisionText = (d: string | undefined) => (d && d in DECISION_TEXT ? DECISION_TEXT[d as Decision] : (d ?? 'Unreviewed'));

/** The confirmation of the review just saved on a card, and what its draft keeps. */
interface SavedReview {
  movementId: string;
  detail: string;
  reviewer: string;
  initials: string;
  percentage: string;
}

function ReviewCard(props: {
  line: ReviewLine;
  initials: string;
  locked: boolean;
  selected: boolean;
  saved: SavedReview | null;
  onSave: (line: ReviewLine, draft: Draft) => string | null;
  names: { asset: string; activity: string; sheet: string; assetId?: string; activityId?: string };
  onNavigate?: EligibilityPageProps['onNavigate'];
  /** The drafts of cards scrolled out of the list and drawn again, by card key. */
  drafts: Map<string, Draft>;
  cardKey: string;
}) {
  const { line, locked, names, drafts, cardKey } = props;
  const [draft, setDraft] = useState<Draft>(() => {
    const kept = drafts.get(cardKey);
    if (kept) return kept;
    const fresh = newDraft(line, props.initials);
    return props.saved ? { ...fresh, initials: props.saved.initials, percentage: fresh.decision === 'mixed_apportionment' ? props.saved.percentage : fresh.percentage } : fresh;
  });
  const [message, setMessage] = useState<string | null>(null);
  const [history, setHistory] = useState(false);
  const fields = useRef<Partial<Record<keyof Draft, HTMLElement | null>>>({});
  const id = line.movement.id;
  const set = (patch: Partial<Draft>) =>
    setDraft((d) => {
      const next = { ...d, ...patch };
      drafts.set(cardKey, next);
      return next;
    });
  const mixed = draft.decision === 'mixed_apportionment';
  const split = mixed ? (percentOf(draft.percentage) === null ? null : apportion(line.movement.litresMl, percentOf(draft.percentage))) : null;
  const attention = line.status === 'unreviewed' || line.status === 'current_pending' || line.status === 'stale';
  const placeholder = isAutomatic(line) ? 'Required for an override' : hasPriorReview(line) ? 'Required when replacing this review' : 'Required for mixed, pending or conservative treatment';
  const save = () => {
    const failure = props.onSave(line, draft);
    setMessage(failure);
    if (failure) fields.current[fieldOf(failure)]?.focus();
    else set({ note: '' });
  };
  const current = line.currentReview;
  return (
    <article className={`fuel-review-card${props.selected ? ' is-selected' : ''}`} data-movement-id={id} aria-label={`Issue ${id}`}>
      {props.selected && <p className="fuel-review-selected">Selected from audit log</p>}
      <header>
        <strong>{`${displayDate(line.movement.date)} · ${L(line.movement.litresMl)}`}</strong> <span className="fuel-review-status">{LINE_STATUS_TEXT[line.status]}</span>{' '}
        <span>{`System: ${line.systemResult.bucket.replaceAll('_', ' ')}`}</span>
        {(attention || line.systemResult.bucket === 'pending_review' || line.systemResult.bucket === 'unexplained') && line.status !== 'current_final' && (
          <span className="fuel-review-why">
            <WhyButton topicId="item_pending" label="Why is this pending?" />
          </span>
        )}
      </header>
      <p>{`Asset: ${names.asset}`}</p>
      <p>{`Activity: ${names.activity}`}</p>
      <p>{`Sheet: ${names.sheet}`}</p>
      <p>{`System reasons: ${line.systemResult.failedTests.length > 0 ? line.systemResult.failedTests.join('; ') : 'All current deterministic checks passed.'}`}</p>
      <p>
        {names.assetId && props.onNavigate && (
          <button type="button" onClick={() => props.onNavigate?.('assets', { assetId: names.assetId })}>
            Open machine
          </button>
        )}
        {names.activityId && props.onNavigate && (
          <button type="button" onClick={() => props.onNavigate?.('activities', { activityId: names.activityId })}>
            Open activity
          </button>
        )}
      </p>
      {line.status === 'stale' && (
        <p role="note">
          The latest saved decision no longer matches the current movement, register, sheet or issue-specific exception facts. Its history is retained, but its litres are excluded until reviewed again.
        </p>
      )}
      <p className="fuel-review-current">
        {current
          ? `${decisionText(current.decision)} · ${L(current.eligibleMl)} eligible + ${L(current.nonEligibleMl)} non-eligible + ${L(current.unresolvedMl)} unresolved · ${current.reviewerInitials}`
          : line.status === 'automatic_eligible'
            ? 'System allocation: 100% eligible'
            : line.status === 'automatic_non_eligible'
              ? 'System allocation: 0% eligible'
              : line.latestReview
                ? `Latest: ${decisionText(line.latestReview.decision)} · ${stampText(line.latestReview.reviewedAt)}`
                : 'No current decision'}
      </p>
      <fieldset disabled={locked}>
        <label>
          Decision
          <select ref={(e) => void (fields.current.decision = e)} value={draft.decision} onChange={(e) => set({ decision: e.target.value as Decision })}>
            {offeredDecisions(line.systemResult.bucket).map((d) => (
              <option key={d} value={d}>
                {DECISION_TEXT[d]}
              </option>
            ))}
          </select>
        </label>
        {line.systemResult.bucket === 'pending_review' && <p className="fuel-hint">Correct missing facts before confirming 100% eligible.</p>}
        <label>
          Eligible percentage
          <input ref={(e) => void (fields.current.percentage = e)} type="number" min={1} max={99} step={0.01} disabled={!mixed} value={draft.percentage} onChange={(e) => set({ percentage: e.target.value })} />
        </label>
        <label>
          Reviewer initials
          <input ref={(e) => void (fields.current.initials = e)} type="text" maxLength={12} value={draft.initials} onChange={(e) => set({ initials: e.target.value })} />
        </label>
        <label>
          Note / rationale
          <textarea ref={(e) => void (fields.current.note = e)} placeholder={placeholder} value={draft.note} onChange={(e) => set({ note: e.target.value })} />
        </label>
        {mixed &&
          (split === null ? (
            <p>{`How much of these ${L(line.movement.litresMl)} qualifies? Enter the percentage — Ledvik does not work it out for you.`}</p>
          ) : split.ok ? (
            <>
              <p>{`Exact preview: ${L(split.eligibleMl)} eligible + ${L(split.nonEligibleMl)} non-eligible`}</p>
              <p>{`The two portions add exactly to ${L(line.movement.litresMl)}. Eligible millilitres are conservatively rounded down. Ledvik does not determine the legally correct percentage.`}</p>
            </>
          ) : (
            <p>{split.message}</p>
          ))}
        <button type="button" onClick={save}>
          Save review
        </button>
      </fieldset>
      {message && <p role="alert">{message}</p>}
      {props.saved && (
        <div className="fuel-review-saved" role="status">
          <strong>Review saved</strong> <span>{props.saved.detail}</span> <span>{props.saved.reviewer}</span>
        </div>
      )}
      <button type="button" aria-expanded={history} onClick={() => setHistory((h) => !h)}>
        {`Show review history (${line.history.length})`}
      </button>
      {history && <ReviewHistory events={line.history} />}
    </article>
  );
}

/** A card's height until it is drawn: the review form and its lines. */
const cardEstimate = () => 460;

/** Up to this many cards are all drawn; a longer list is drawn near its view only. */
const drawnWhole = 40;

/**
 * The review cards of a list. The card of the movement `bring` names is
 * scrolled into view and centred once for each new `reason` (the page
 * opened on it, or its review just saved), not again as the list scrolls.
 */
function ReviewCards({ lines, card, bring, reason }: { lines: readonly ReviewLine[]; card: (line: ReviewLine) => ReactElement; bring: string | null; reason: unknown }) {
  const list = useRef<WindowedListHandle>(null);
  const whole = useRef<HTMLDivElement>(null);
  const itemKey = useCallback((i: number) => `${lines[i]!.movement.id}:${lineKey(lines[i]!)}`, [lines]);
  const latest = useRef(lines);
  latest.current = lines;
  useEffect(() => {
    const at = bring === null ? -1 : latest.current.findIndex((l) => l.movement.id === bring);
    if (at < 0) return;
    if (latest.current.length <= drawnWhole) whole.current?.querySelector<HTMLElement>(`[data-movement-id="${CSS.escape(bring!)}"]`)?.scrollIntoView?.({ block: 'center' });
    else void list.current?.scrollToIndex(at).then((element) => element?.scrollIntoView?.({ block: 'center' }));
  }, [bring, reason]);
  if (lines.length <= drawnWhole) return <div ref={whole}>{lines.map(card)}</div>;
  return <WindowedList ref={list} className="fuel-review-cards" count={lines.length} itemKey={itemKey} estimate={cardEstimate} renderItem={(i) => card(lines[i]!)} />;
}

function ReviewHistory({ events }: { events: readonly ReviewEvent[] }) {
  if (events.length === 0) return <p>No review events saved yet.</p>;
  const byId = new Map(events.map((e) => [e.id, e]));
  return (
    <ol className="fuel-review-history">
      {[...events].reverse().map((e) => (
        <li key={e.id}>
          <p>{`${decisionText(e.priorReviewEventId ? byId.get(e.priorReviewEventId)?.decision : undefined)} → ${decisionText(e.decision)}`}</p>
          <p>{`${L(e.eligibleMl)} eligible + ${L(e.nonEligibleMl)} non-eligible + ${L(e.unresolvedMl)} unresolved`}</p>
          <p>{`Reason: ${e.note}`}</p>
          <p>{`System then: ${e.systemBucket} · ${e.systemReasons.join('; ')}`}</p>
          <p>{`${e.reviewerInitials} · ${stampText(e.reviewedAt)}`}</p>
          <p>{e.source === 'batch' ? `Batch ${e.batchId ?? ''}` : 'Individual review'}</p>
        </li>
      ))}
    </ol>
  );
}

export function EligibilityPage({ doc, updateDoc, movementId = null, onNavigate, now = () => new Date() }: EligibilityPageProps) {
  const period = selectedPeriod(doc);
  const [filter, setFilter] = useState<ReviewFilter>(movementId ? 'all' : 'needs_review');
  const [showZero, setShowZero] = useState(false);
  const [autoOpen, setAutoOpen] = useState(false);
  const [batchPercent, setBatchPercent] = useState('');
  const [batchNote, setBatchNote] = useState('');
  const [batchType, setBatchType] = useState<string | null>(null);
  const [batchMessage, setBatchMessage] = useState<string | null>(null);
  const [signInitials, setSignInitials] = useState(doc.business.reviewerInitials ?? '');
  const [signNote, setSignNote] = useState('');
  const [frozen, setFrozen] = useState<string | null>(null);
  const [signMessage, setSignMessage] = useState<string | null>(null);
  const [savedReview, setSavedReview] = useState<SavedReview | null>(null);
  const drafts = useRef(new Map<string, Draft>()).current;
  const signInitialsRef = useRef<HTMLInputElement>(null);
  const attentionRef = useRef<HTMLElement>(null);
  const position = useMemo(() => periodPosition(doc, now()), [doc]); // eslint-disable-line react-hooks/exhaustive-deps
  const review = position?.review;
  const selectedLine = movementId && review ? review.lines.find((l) => l.movement.id === movementId) : undefined;
  useEffect(() => {
    if (selectedLine && isAutomatic(selectedLine)) setAutoOpen(true);
  }, [selectedLine]);
  // The week-done prompt: a sheet whose last mixed-use line without a review just got one.
  const waiting = review ? mixedWaitingSheets(review) : null;
  const waitingKey = waiting ? [...waiting].sort().join('\n') : '';
  const earlierWaiting = useRef<Set<string> | null>(null);
  const [weekDoneSheet, setWeekDoneSheet] = useState<string | null>(null);
  const [weekDoneMessage, setWeekDoneMessage] = useState<string | null>(null);
  useEffect(() => {
    const before = earlierWaiting.current;
    earlierWaiting.current = waiting;
    if (!before || !waiting || !review) return;
    for (const sheetId of before) {
      if (waiting.has(sheetId)) continue;
      const model = weekDoneModel(doc, sheetId, review);
      if (model.kind === 'proposal' && !dismissedWeekDone.has(model.key)) {
        setWeekDoneSheet(sheetId);
        return;
      }
    }
  }, [waitingKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const weekDone = weekDoneSheet && review ? weekDoneModel(doc, weekDoneSheet, review) : null;
  const proposal = weekDone?.kind === 'proposal' && !dismissedWeekDone.has(weekDone.key) ? weekDone : null;
  const closeWeekDone = () => {
    if (proposal) dismissedWeekDone.add(proposal.key);
    setWeekDoneSheet(null);
  };
  const generateWeek = () => {
    if (!proposal || !weekDoneSheet) return;
    const sheetId = weekDoneSheet;
    const sheet = doc.sheets.find((s) => s.id === sheetId) as { identity?: { isoWeek?: string } } | undefined;
    const week = proposal.nextWeek ?? nextIsoWeek(sheet?.identity?.isoWeek ?? '');
    const at = now();
    closeWeekDone();
    const made = generateFollowingWeek(doc, sheetId, week, at);
    if (!made.ok) return setWeekDoneMessage(made.message);
    updateDoc((latest) => {
      const again = generateFollowingWeek(latest, sheetId, week, at);
      return again.ok ? again.document : latest;
    });
    setWeekDoneMessage(null);
    onNavigate?.('sheets');
  };
  const startNextPeriod = () => {
    closeWeekDone();
    const started = startNextPeriodThrough(doc, updateDoc, now());
    setWeekDoneMessage(started.message);
    if (started.ok) onNavigate?.('sheets');
  };
  const choices = review ? assetTypeChoices(review) : [];
  const chosenType = batchType ?? choices[0]?.assetType ?? '';

  if (!period || !position || !review) {
    return (
      <section className="fuel-eligibility">
        <h2>Eligibility review</h2>
        <p>Select a claim period before reviewing issue-level eligibility.</p>
        <p role="note">No claim period selected. Create or select one through Manage periods.</p>
      </section>
    );
  }
  const locked = period.status === 'Locked';
  const { signoff } = position;
  const liveKey = previewKey(position);
  const initials = doc.business.reviewerInitials ?? '';

  const names = (line: ReviewLine) => {
    const asset = line.context.assetSnapshot as { id?: string; code?: string; name?: string; assetType?: string } | null;
    const activity = line.context.activitySnapshot as { id?: string; code?: string; name?: string } | null;
    const sheet = line.context.sheetSnapshot as { id?: string; printedSheetId?: string | null } | null;
    const movement = line.movement as { activityCode?: unknown; sheetId?: unknown };
    return {
      asset: asset ? [asset.code, asset.name, asset.assetType].filter((x) => typeof x === 'string' && x !== '').join(' · ') : 'Missing / unknown',
      activity: activity ? [activity.code, activity.name].filter((x) => typeof x === 'string' && x !== '').join(' · ') : typeof movement.activityCode === 'string' && movement.activityCode !== '' ? movement.activityCode : 'Missing / unknown',
      sheet: sheet?.printedSheetId ?? (typeof movement.sheetId === 'string' && movement.sheetId !== '' ? movement.sheetId : 'No linked sheet'),
      assetId: asset?.id,
      activityId: activity?.id,
    };
  };

  const saveLine = (line: ReviewLine, draft: Draft): string | null => {
    const at = now();
    const eventId = `eligibility-review-${uniqueId(at)}`;
    const request = { eventId, decision: draft.decision, eligiblePercentage: draft.decision === 'mixed_apportionment' ? percentOf(draft.percentage) : undefined, reviewerInitials: draft.initials, reviewedAt: at.toISOString(), note: draft.note };
    const first = prepareReviewEvent({ ...request, period, line });
    if (!first.ok) return first.message;
    const key = lineKey(line);
    let failure: string | null = null;
    updateDoc((latest) => {
      const latestPeriod = selectedPeriod(latest);
      const saved = latestPeriod ? saveItemReview(latest, latestPeriod, key, { ...request, movementId: line.movement.id }) : null;
      if (saved?.ok) return saved.doc;
      failure = saved ? saved.message : 'This item changed before the review was saved. Review the refreshed facts and try again.';
      return latest;
    });
    if (failure === null) {
      const e = first.event;
      const detail =
        e.eligibleMl === e.movementLitresMl
          ? `${L(e.eligibleMl)} confirmed as 100% eligible`
          : e.nonEligibleMl === e.movementLitresMl
            ? `${L(e.nonEligibleMl)} confirmed as 0% eligible`
            : `${L(e.eligibleMl)} eligible · ${L(e.nonEligibleMl)} non-eligible`;
      setSavedReview({ movementId: line.movement.id, detail, reviewer: e.reviewerInitials, initials: draft.initials, percentage: draft.percentage });
      if (draft.decision !== 'keep_pending') setFilter('manual');
    }
    return failure;
  };

  const applyBatch = () => {
    const percentage = batchPercent.trim() === '' ? NaN : Number(batchPercent);
    if (!Number.isFinite(percentage)) {
      setBatchMessage('Enter the eligible percentage for these issues.');
      return;
    }
    const at = now();
    const prepared = prepareBatchReview({
      review,
      eligiblePercentage: percentage,
      note: batchNote,
      batchId: `batch-${at.toISOString()}`,
      assetType: chosenType || undefined,
      reviewerInitials: initials || signInitials,
      reviewedAt: at.toISOString(),
    });
    if (!prepared.ok) {
      setBatchMessage(prepared.message);
      return;
    }
    updateDoc((latest) => appendBatch(latest, prepared.events));
    setBatchMessage(batchSaved(prepared.events.length, percentage));
    setBatchNote('');
  };

  const preview = () => {
    if (signInitials.trim() === '') {
      setSignMessage('Reviewer initials are required.');
      signInitialsRef.current?.focus();
      return;
    }
    setSignMessage(null);
    setFrozen(liveKey);
  };
  const confirm = () => {
    if (frozen !== liveKey) {
      setSignMessage(CONFIRM_CHANGED);
      return;
    }
    const at = now();
    const eventId = `eligibility-signoff-${uniqueId(at)}`;
    let failure: string | null = null;
    updateDoc((latest) => {
      const saved = saveSignoff(latest, frozen, eventId, signInitials, signNote, at);
      if (saved.ok) return saved.doc;
      failure = saved.message;
      return latest;
    });
    setSignMessage(failure ?? SIGNOFF_SAVED);
    if (!failure) setFrozen(null);
  };
  const blocker = signoffBlocker(review);
  const onBlocker = (target: SignoffTarget) => {
    if (target === 'period_close') onNavigate?.('exceptions');
    else if (target === 'weekly_sheets') onNavigate?.('sheets');
    else {
      setFilter('needs_review');
      attentionRef.current?.focus();
    }
  };

  const attention = review.lines.filter((l) => !isAutomatic(l));
  const shown = attention.filter((l) => matchesFilter(l, filter));
  const automatic = review.lines.filter(isAutomatic);
  const autoEligible = automatic.filter((l) => l.status === 'automatic_eligible');
  const autoNon = automatic.filter((l) => l.status === 'automatic_non_eligible');
  const needs = review.lines.filter((l) => l.status === 'unreviewed');
  const stale = review.lines.filter((l) => l.status === 'stale');
  const figures: [string, number, string, string][] = [
    ['Issue rows / litres', review.allocatedIssueMl, `${review.lines.length} · ${L(review.allocatedIssueMl)}`, 'Exact current period issue allocation'],
    ['Automatically eligible', review.automaticallyEligibleMl, L(review.automaticallyEligibleMl), `${countOf(autoEligible.length, 'item')} at 100%`],
    ['Automatically non-eligible', review.automaticallyNonEligibleMl, L(review.automaticallyNonEligibleMl), `${countOf(autoNon.length, 'item')} at 0%`],
    ['Needs attention', review.unreviewedMl, `${needs.length} · ${L(review.unreviewedMl)}`, ''],
    ['Stale reviews', review.staleReviewMl, `${stale.length} · ${L(review.staleReviewMl)}`, ''],
    ['Reviewed eligible', review.reviewedEligibleMl + review.reviewedMixedEligibleMl, L(review.reviewedEligibleMl + review.reviewedMixedEligibleMl), `Direct ${L(review.reviewedEligibleMl)} · mixed ${L(review.reviewedMixedEligibleMl)}`],
    ['Reviewed non-eligible', review.reviewedNonEligibleMl + review.reviewedMixedNonEligibleMl, L(review.reviewedNonEligibleMl + review.reviewedMixedNonEligibleMl), ''],
    ['Mixed split', review.reviewedMixedEligibleMl + review.reviewedMixedNonEligibleMl, `${L(review.reviewedMixedEligibleMl)} / ${L(review.reviewedMixedNonEligibleMl)}`, 'Eligible / non-eligible'],
    ['Unresolved / pending', review.unresolvedMl, L(review.unresolvedMl), review.conservationOk ? 'Conserved — exact millilitre conservation passed' : 'Allocation conservation failed'],
    ['Accepted shortage', review.controls.unexplainedShortageMl, L(review.controls.unexplainedShortageMl), 'Separately excluded; never item-eligible'],
  ];
  const highRisk = highRiskIssues(position.register);
  const canPreview = !locked && review.canSignOff && !signoff.current;
  const card = (line: ReviewLine) => (
    <ReviewCard
      key={`${line.movement.id}:${lineKey(line)}`}
      cardKey={`${line.movement.id}:${lineKey(line)}`}
      drafts={drafts}
      line={line}
      initials={initials}
      locked={locked}
      selected={line.movement.id === movementId}
      saved={savedReview?.movementId === line.movement.id ? savedReview : null}
      onSave={saveLine}
      names={names(line)}
      onNavigate={onNavigate}
    />
  );

  return (
    <section className="fuel-eligibility">
      {locked && <p role="note">This period is locked. Review decisions and sign-off are read-only; all prior history remains visible.</p>}
      <section aria-labelledby="fuel-elig-position">
        <h2 id="fuel-elig-position">Period review position</h2>
        <p>{`${periodName(period)} · ${periodDatesText(period)}`}</p>
        <p className="fuel-signoff-status">{SIGNOFF_STATUS_TEXT[signoff.status]}</p>
        <dl className="fuel-elig-figures">
          {figures
            .filter(([, ml]) => showZero || ml !== 0)
            .map(([label, , value, hint]) => (
              <div key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
                {hint && <dd className="fuel-hint">{hint}</dd>}
              </div>
            ))}
        </dl>
        <button type="button" onClick={() => setShowZero((s) => !s)}>
          {showZero ? 'Hide figures reading zero' : 'Show all figures'}
        </button>
      </section>

      <section ref={attentionRef} tabIndex={-1} aria-labelledby="fuel-elig-attention">
        <h2 id="fuel-elig-attention">Needs accountant attention</h2>
        <p>Mixed use, missing information, stale overrides and other non-deterministic items appear here.</p>
        <div role="group" aria-label="Filter review items" className="fuel-elig-filters">
          {FILTERS.map((f) => (
            <button key={f} type="button" aria-pressed={filter === f} onClick={() => setFilter(f)}>
              {`${FILTER_TEXT[f]} (${attention.filter((l) => matchesFilter(l, f)).length})`}
            </button>
          ))}
        </div>
        <section aria-labelledby="fuel-elig-batch" className="fuel-elig-batch">
          <h3 id="fuel-elig-batch">Mixed-use batch</h3>
          <fieldset disabled={locked}>
            <label>
              Asset type
              <select value={chosenType} onChange={(e) => setBatchType(e.target.value)}>
                {choices.map((c) => (
                  <option key={c.assetType} value={c.assetType}>{`${c.assetType} (${c.count} · ${L(c.litresMl)})`}</option>
                ))}
                <option value="">All mixed-use</option>
              </select>
            </label>
            <label>
              Batch eligible percentage
              <input type="number" min={1} max={99} step={0.01} value={batchPercent} onChange={(e) => setBatchPercent(e.target.value)} />
            </label>
            <label>
              Batch rationale
              <textarea value={batchNote} onChange={(e) => setBatchNote(e.target.value)} />
            </label>
            <button type="button" onClick={applyBatch}>
              Apply percentage
            </button>
          </fieldset>
          {batchMessage && <p role="status">{batchMessage}</p>}
        </section>
        {shown.length === 0 ? <p>{review.lines.length === 0 ? 'There are no issue rows in this period. No review or completion has been fabricated.' : 'No issue rows match this filter.'}</p> : <ReviewCards lines={shown} card={card} bring={savedReview?.movementId ?? movementId} reason={savedReview ?? movementId} />}
      </section>

      <details open={autoOpen} onToggle={(e) => setAutoOpen((e.target as HTMLDetailsElement).open)}>
        <summary>Automatically classified</summary>
        <p>Deterministic current facts; inspect or override with a rationale before period sign-off.</p>
        <p>{`${countOf(automatic.length, 'item')} · ${L(review.automaticallyEligibleMl)} at 100% · ${L(review.automaticallyNonEligibleMl)} at 0%`}</p>
        {automatic.length === 0 ? (
          <p>No issue rows are currently safe to classify automatically.</p>
        ) : (
          autoOpen && <ReviewCards lines={automatic} card={card} bring={savedReview?.movementId ?? movementId} reason={savedReview ?? movementId} />
        )}
      </details>

      <section aria-labelledby="fuel-elig-signoff" className="fuel-elig-signoff">
        <h2 id="fuel-elig-signoff">Period eligibility sign-off</h2>
        <p>I confirm the current automatic classifications, every manual override and allocation, and the separate known-loss and shortage controls for this period.</p>
        {signoff.current ? (
          <p>{`Current sign-off by ${signoff.current.reviewerInitials} · ${stampText(signoff.current.signedOffAt)} · ${signoff.current.note}`}</p>
        ) : signoff.latest ? (
          <p role="note">{`The sign-off by ${signoff.latest.reviewerInitials} on ${stampText(signoff.latest.signedOffAt)} is stale. History remains; a fresh sign-off is required.`}</p>
        ) : null}
        {blocker && <BlockerCard blocker={blocker} onAction={onBlocker} />}
        <fieldset disabled={locked}>
          <label>
            Reviewer initials
            <input ref={signInitialsRef} type="text" maxLength={12} value={signInitials} onChange={(e) => setSignInitials(e.target.value)} />
          </label>
          <label>
            Sign-off note
            <input type="text" placeholder="Optional period-level context" value={signNote} onChange={(e) => setSignNote(e.target.value)} />
          </label>
          <button type="button" disabled={!canPreview} onClick={preview}>
            Preview period sign-off
          </button>
        </fieldset>
        {frozen !== null && (
          <section aria-labelledby="fuel-elig-preview" className="fuel-elig-preview">
            <h3 id="fuel-elig-preview">Exact sign-off preview</h3>
            <dl>
              {(
                [
                  ['Automatically eligible', L(review.automaticallyEligibleMl)],
                  ['Automatically non-eligible', L(review.automaticallyNonEligibleMl)],
                  ['Manually eligible', L(review.reviewedEligibleMl + review.reviewedMixedEligibleMl)],
                  ['Manually non-eligible', L(review.reviewedNonEligibleMl + review.reviewedMixedNonEligibleMl)],
                  ['Mixed split', `${L(review.reviewedMixedEligibleMl)} / ${L(review.reviewedMixedNonEligibleMl)}`],
                  ['Known losses', L(review.controls.recordedKnownLossMl)],
                  ['Accepted shortage', L(review.controls.unexplainedShortageMl)],
                  ['Surplus', L(review.controls.tankSurplusMl)],
                  ['Unresolved', L(review.unresolvedMl)],
                  ['Exact conservation:', review.conservationOk ? 'Passed' : 'Failed'],
                  ['Reviewer', signInitials.trim() === '' ? 'Missing initials' : signInitials.trim().toUpperCase()],
                ] as const
              ).map(([label, value]) => (
                <div key={label}>
                  <dt>{label}</dt>
                  <dd>{value}</dd>
                </div>
              ))}
            </dl>
            <h4>{`Remaining high-risk / accepted-risk items (${highRisk.length})`}</h4>
            {highRisk.length === 0 ? (
              <p>None identified in the current audit view.</p>
            ) : (
              <ul>
                {highRisk.map((r) => (
                  <li key={r.id}>{`${r.severity} · ${ISSUE_STATUS_TEXT[r.status]} · ${r.title}`}</li>
                ))}
              </ul>
            )}
            <p>{`The accepted ${L(review.controls.unexplainedShortageMl)} shortage remains separately excluded and cannot be promoted by this sign-off. A Draft period may move to In Review; this action does not lock or export it.`}</p>
            {frozen !== liveKey && <p role="alert">{PREVIEW_CHANGED}</p>}
            <button type="button" disabled={locked || frozen !== liveKey} onClick={confirm}>
              Confirm period sign-off
            </button>
            <button type="button" onClick={() => setFrozen(liveKey)}>
              Refresh preview
            </button>
          </section>
        )}
        {signMessage && <p role="status">{signMessage}</p>}
      </section>
      {weekDoneMessage && <p role="status">{weekDoneMessage}</p>}
      {proposal && <WeekDoneDialog proposal={proposal} open onGenerateWeek={generateWeek} onStartNextPeriod={startNextPeriod} onDismiss={closeWeekDone} />}
    </section>
  );
}
