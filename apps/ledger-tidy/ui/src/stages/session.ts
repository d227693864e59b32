// The cleaning session as the page saves it and offers it again.

import type { CleaningSession, FateOverride, LaunchTarget, LayoutMapping, LayoutReading, OpenedWorkbook } from '../records';

/** Whether a stored session belongs to the window's launch client. */
export function sessionBelongsToLaunch(session: CleaningSession, launch: LaunchTarget): boolean {
  if (launch.clientName === null || launch.yearEnd === null) return true;
  return session.mapping.clientName === launch.clientName && session.mapping.yearEnd === launch.yearEnd;
}

/** The session saved for the window's current work. */
export function sessionOf(
  opened: OpenedWorkbook,
  mapping: LayoutMapping,
  fateOverrides: FateOverride[],
  populationConfirmed: boolean,
  applied: LayoutReading | null,
): CleaningSession {
  const legacy = !!opened.legacyInspection;
  return {
    sourcePath: opened.path,
    sourceFingerprint: opened.sourceFingerprint,
    sourceDigest: opened.sourceDigest ?? null,
    mapping,
    fateOverrides: legacy ? [] : fateOverrides,
    populationConfirmed: !legacy && populationConfirmed && applied !== null,
  };
}

/** The launch client name and year end put into a mapping where they are known. */
export function withLaunchValues(mapping: LayoutMapping, launch: LaunchTarget): LayoutMapping {
  return {
    ...mapping,
    clientName: launch.clientName ?? mapping.clientName,
    yearEnd: launch.yearEnd ?? mapping.yearEnd,
  };
}

/** What "Continue with this workbook" restores from a stored session. */
export function continuedWork(
  reply: OpenedWorkbook,
  session: CleaningSession,
  launch: LaunchTarget,
): { mapping: LayoutMapping; fateOverrides: FateOverride[]; populationConfirmed: boolean; reviewed: boolean } {
  const legacy = !!reply.legacyInspection;
  const mapping = legacy
    ? withLaunchValues(
        { ...reply.mapping, clientName: session.mapping.clientName, yearEnd: session.mapping.yearEnd },
        launch,
      )
    : session.mapping;
  const unchanged =
    !!reply.sourceDigest &&
    reply.sourceDigest === session.sourceDigest &&
    reply.sourceFingerprint === session.sourceFingerprint;
  const restore = unchanged && !legacy;
  const fateOverrides = restore ? session.fateOverrides : [];
  const populationConfirmed = restore ? session.populationConfirmed : false;
  return {
    mapping,
    fateOverrides,
    populationConfirmed,
    // Fates chosen or the population confirmed: the user was on Review or past it.
    reviewed: restore && (fateOverrides.length > 0 || populationConfirmed),
  };
}

/** The last segment of a path, with either kind of slash. */
export function lastSegment(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? '';
}

/** The name of the last workbook, for "Continue with this workbook". */
export function lastWorkbookName(opened: OpenedWorkbook | null, session: CleaningSession | null): string | null {
  if (opened) return opened.fileName;
  if (session) return lastSegment(session.sourcePath) || null;
  return null;
}

export const sameMapping = (a: LayoutMapping | null, b: LayoutMapping | null) => JSON.stringify(a) === JSON.stringify(b);
