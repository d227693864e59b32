// Where a slide's callouts go on one screenshot: each callout's usable target
// rectangle (or none) and its badge's place on its rail.

import { desiredRailPosition, railPositions, type RailPlacement } from '@ledvik/ui-shared/guide';
import { isUsableTarget, type ManifestScreenshot, type ManifestTarget } from './manifest';
import type { GuideCallout } from './model';

export interface PlacedCallout {
  callout: GuideCallout;
  /** The target rectangle when it is usable on this image. */
  target: ManifestTarget | null;
  /** The badge's position along its rail, 0 to 1. */
  position: number;
}

/** The callouts of a slide placed on a screenshot, in the slide's order. */
export function placeCallouts(callouts: readonly GuideCallout[], screenshot: ManifestScreenshot | null): PlacedCallout[] {
  const targets = new Map((screenshot?.targets ?? []).map((target) => [target.targetId, target]));
  const withTargets = callouts.map((callout) => {
    const target = targets.get(callout.targetId);
    return { callout, target: isUsableTarget(target) ? target : null };
  });
  const positions = new Array<number>(callouts.length);
  for (const rail of ['top-rail', 'side-rail'] as RailPlacement[]) {
    const onRail = withTargets.map((entry, index) => ({ entry, index })).filter(({ entry }) => entry.callout.markerPlacement === rail);
    const placed = railPositions(onRail.map(({ entry }) => desiredRailPosition(entry.target, rail)), rail);
    onRail.forEach(({ index }, i) => {
      positions[index] = placed[i]!;
    });
  }
  return withTargets.map((entry, index) => ({ ...entry, position: positions[index]! }));
}

/** How many callouts have no usable target on the image. */
export const unavailableCount = (placed: readonly PlacedCallout[]) => placed.filter((entry) => entry.target === null).length;
