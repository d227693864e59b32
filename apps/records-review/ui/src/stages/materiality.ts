// The materiality stage's draft: the three figures as typed, the policy
// percents and whether each lesser figure still follows overall materiality;
// how each edit changes it, the checks before a save or a continue, and the
// engagement record a save sends.

import { isoOf } from '@ledvik/ui-shared/dates';
import { messageOf } from '@ledvik/ui-shared/failure';
import type { Engagement, Preparer } from '../records';
import type { ClientDraft, MaterialityDraft } from '../app/texts';
import { compareAmounts, formatRand, parseAmount, percentOfAmount } from '../fields/fields';

/** The firm's materiality policy, in whole percent of overall materiality. */
export const firmPolicyPercent = { performance: 80, clearlyTrivial: 3 } as const;

export const defaultWorkingPaperRef = '<10.60>';

/** A saved figure as the field first shows it: in rand form when it reads as an amount ("250000.00" is "R 250 000.00"), else as saved. */
function shownFigure(saved: string): string {
  const value = parseAmount(saved).value;
  return value === null ? saved : formatRand(value);
}

export function materialityDraftFromEngagement(engagement: Engagement | null): MaterialityDraft {
  const policy = { performancePercent: firmPolicyPercent.performance, trivialPercent: firmPolicyPercent.clearlyTrivial };
  if (!engagement) {
    return {
      overall: '',
      performance: '',
      clearlyTrivial: '',
      ...policy,
      followsPolicy: { performance: true, clearlyTrivial: true },
      workingPaperRef: defaultWorkingPaperRef,
    };
  }
  const m = engagement.materiality;
  return {
    overall: shownFigure(m.overall),
    performance: shownFigure(m.performance),
    clearlyTrivial: shownFigure(m.clearlyTrivial),
    ...policy,
    followsPolicy: { performance: false, clearlyTrivial: false },
    workingPaperRef: m.workingPaperRef,
  };
}

/** A draft from the journal picker's hand-off: its performance figure counts as the user's own. */
export function materialityDraftFromHandoff(performanceMateriality: string): MaterialityDraft {
  return {
    ...materialityDraftFromEngagement(null),
    performance: shownFigure(performanceMateriality),
    followsPolicy: { performance: false, clearlyTrivial: true },
  };
}

/** The followed figures worked out again from overall materiality, when it reads as an amount. */
function followPolicy(draft: MaterialityDraft): MaterialityDraft {
  const overall = parseAmount(draft.overall).value;
  if (overall === null) return draft;
  return {
    ...draft,
    performance: draft.followsPolicy.performance
      ? formatRand(percentOfAmount(overall, draft.performancePercent))
      : draft.performance,
    clearlyTrivial: draft.followsPolicy.clearlyTrivial
      ? formatRand(percentOfAmount(overall, draft.trivialPercent))
      : draft.clearlyTrivial,
  };
}

export type Figure = 'overall' | 'performance' | 'clearlyTrivial';

/** Typing in one of the three figures. */
export function typeFigure(draft: MaterialityDraft, figure: Figure, text: string): MaterialityDraft {
  if (figure === 'overall') return followPolicy({ ...draft, overall: text });
  return { ...draft, [figure]: text, followsPolicy: { ...draft.followsPolicy, [figure]: false } };
}

/** A policy percent changed with its nudge. */
export function nudgePercent(draft: MaterialityDraft, figure: 'performance' | 'clearlyTrivial', percent: number): MaterialityDraft {
  const key = figure === 'performance' ? 'performancePercent' : 'trivialPercent';
  return followPolicy({ ...draft, [key]: percent });
}

/** Enter in a figure: a readable amount is written again in rand form; a flag stays as it is. */
export function enterFigure(draft: MaterialityDraft, figure: Figure): MaterialityDraft {
  const value = parseAmount(draft[figure]).value;
  if (value === null) return draft;
  const next = { ...draft, [figure]: formatRand(value) };
  return figure === 'overall' ? followPolicy(next) : next;
}

export const materialityTexts = {
  overallNothing: 'Overall materiality must be more than nothing.',
  performanceAbove: 'Performance materiality cannot be more than overall materiality.',
  trivialNotBelow: 'Clearly trivial must be less than performance materiality.',
  saved: 'This paper has been saved.',
  saveFailed: 'This paper could not be saved.',
  browser: 'This page is running in a browser, so nothing can be saved. Open the desktop app to save this paper.',
} as const;

export interface FigureProblem {
  field: Figure;
  text: string;
}

export interface PlainFigures {
  overall: string;
  performance: string;
  clearlyTrivial: string;
}

/**
 * The three figures as plain amounts, or the first refusal. A continue checks
 * only that each reads and that overall is more than nothing; a save also
 * checks their order.
 */
export function checkFigures(draft: MaterialityDraft, purpose: 'save' | 'continue'): FigureProblem | PlainFigures {
  const read = {} as Record<Figure, string>;
  for (const field of ['overall', 'performance', 'clearlyTrivial'] as const) {
    const typed = parseAmount(draft[field]);
    if (typed.value === null) return { field, text: typed.problem ?? '' };
    read[field] = typed.value;
  }
  if (compareAmounts(read.overall, '0') <= 0) return { field: 'overall', text: materialityTexts.overallNothing };
  if (purpose === 'save') {
    if (compareAmounts(read.performance, read.overall) > 0)
      return { field: 'performance', text: materialityTexts.performanceAbove };
    if (compareAmounts(read.clearlyTrivial, read.performance) >= 0)
      return { field: 'clearlyTrivial', text: materialityTexts.trivialNotBelow };
  }
  return read;
}

export const isFigureProblem = (result: FigureProblem | PlainFigures): result is FigureProblem => 'field' in result;

/** The engagement record a save sends, keys in their stored order. */
export function engagementRecord(
  client: ClientDraft,
  figures: PlainFigures,
  workingPaperRef: string,
  preparer: Preparer,
  existing: Engagement | null,
  at: Date,
): Engagement {
  return {
    clientName: client.clientName.trim(),
    yearEnd: client.yearEnd,
    framework: client.framework,
    accountingSystem: client.accountingSystem,
    materiality: {
      overall: figures.overall,
      performance: figures.performance,
      clearlyTrivial: figures.clearlyTrivial,
      workingPaperRef,
    },
    preparer,
    preparedOn: isoOf({ year: at.getFullYear(), month: at.getMonth() + 1, day: at.getDate() }),
    revision: existing ? existing.revision : 1,
  };
}

/** The screen's problem: under a figure, or (field none) as an alert below the fields. */
export interface MaterialityProblem {
  field: Figure | null;
  text: string;
}

export interface MaterialityHooks {
  api: { createEngagement(e: Engagement): Promise<Engagement>; saveEngagement(e: Engagement): Promise<Engagement> };
  setProblem: (problem: MaterialityProblem | null) => void;
  setSaving: (saving: boolean) => void;
  setSavedLine: (line: string | null) => void;
  onSaved: (engagement: Engagement) => void;
  onContinue: () => void;
  onProblem: (text: string | null) => void;
}

export interface MaterialityState {
  client: ClientDraft;
  preparer: Preparer;
  existing: Engagement | null;
  draft: MaterialityDraft;
  at: Date;
}

/** The materiality stage's save and continue, one save at a time. */
export class MaterialityActions {
  private running = false;

  constructor(private hooks: MaterialityHooks) {}

  use(hooks: MaterialityHooks): void {
    this.hooks = hooks;
  }

  async save(state: MaterialityState): Promise<void> {
    if (this.running) return;
    const h = this.hooks;
    h.setProblem(null);
    const figures = checkFigures(state.draft, 'save');
    if (isFigureProblem(figures)) {
      h.setProblem(figures);
      return;
    }
    const record = engagementRecord(state.client, figures, state.draft.workingPaperRef, state.preparer, state.existing, state.at);
    this.running = true;
    h.setSaving(true);
    h.setSavedLine(null);
    try {
      const saved = state.existing ? await h.api.saveEngagement(record) : await h.api.createEngagement(record);
      this.hooks.onProblem(null);
      this.hooks.setSavedLine(materialityTexts.saved);
      this.hooks.onSaved(saved);
    } catch (failure) {
      this.hooks.setProblem({ field: null, text: messageOf(failure, materialityTexts.saveFailed) });
    } finally {
      this.running = false;
      this.hooks.setSaving(false);
    }
  }

  continueWith(draft: MaterialityDraft): void {
    const figures = checkFigures(draft, 'continue');
    if (isFigureProblem(figures)) {
      this.hooks.setProblem(figures);
      return;
    }
    this.hooks.setProblem(null);
    this.hooks.onProblem(null);
    this.hooks.onContinue();
  }
}
