// The screenshot manifest beside a guide's pictures, as every program's guide
// reads it: parsed strictly (a key given twice in one object is refused before
// parsing), then checked member by member against the guide's own content
// version. A manifest that fails only takes the pictures away; the written
// guide stays.

import { parseStrictJson } from '../json/repeatedKeys';
import type { TargetBox } from './viewer';

export interface ManifestTarget extends TargetBox {
  targetId: string;
}

export interface ManifestScreenshot {
  id: string;
  appFilename: string;
  appWidth: number;
  appHeight: number;
  width: number;
  height: number;
  byteSize: number;
  targets: ManifestTarget[];
}

export interface GuideManifest {
  contentVersion: string;
  generatedAt: string;
  capture: {
    viewportWidth: number;
    viewportHeight: number;
    deviceScaleFactor: number;
    masterWidth: number;
    masterHeight: number;
    locale: string;
    timezoneId: string;
  };
  screenshots: Map<string, ManifestScreenshot>;
}

export type ManifestReading = { ok: true; manifest: GuideManifest } | { ok: false; message: string };

/** What the stage has of the manifest: still loading, read, or failed with its message. */
export type ManifestState = { status: 'loading' } | { status: 'ready'; manifest: GuideManifest } | { status: 'failed'; message: string };

export const staleManifestMessage = 'Guide screenshot manifest is missing, stale, or unsupported.';
export const invalidScreenshotMessage = 'Guide manifest contains an invalid screenshot asset.';
export const invalidTargetMessage = 'Guide manifest contains invalid target geometry.';
export const repeatedScreenshotMessage = 'Guide manifest repeats a screenshot ID.';
export const captureLocaleMessage = 'Guide manifest capture locale is invalid.';
export const captureFieldMessage = (name: string) => `Guide manifest capture field ${name} is invalid.`;
export const repeatedTargetMessage = (screenshotId: string) => `Guide manifest repeats target geometry for ${screenshotId}.`;
export const manifestStatusMessage = (status: number) => `Guide manifest returned ${status}.`;
export const manifestFetchMessage = 'Guide manifest could not load.';

/**
 * The line the walkthrough shows when the pictures could not be loaded. The
 * message's own closing full stop ends its sentence, so none is doubled.
 */
export const assetFailureLine = (message: string) =>
  `Screenshot assets could not be loaded: ${message.replace(/\.+$/, '')}. The complete written guide remains available.`;

const captureNumbers = ['viewportWidth', 'viewportHeight', 'deviceScaleFactor', 'masterWidth', 'masterHeight'] as const;
const idPattern = /^[a-z0-9][a-z0-9-]*$/;
const filenamePattern = /^[a-z0-9][a-z0-9-]*\.webp$/;
/** A target may reach the far edge by a rounding's worth. */
export const targetEdgeTolerance = 1.000001;

type Record_ = Record<string, unknown>;
const isRecord = (value: unknown): value is Record_ => typeof value === 'object' && value !== null && !Array.isArray(value);
const isPositiveWhole = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value > 0;
const isFinite_ = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

class ManifestProblem extends Error {}

function readTarget(value: unknown): ManifestTarget {
  if (!isRecord(value)) throw new ManifestProblem(invalidTargetMessage);
  const { targetId, x, y, width, height } = value;
  if (typeof targetId !== 'string' || targetId === '') throw new ManifestProblem(invalidTargetMessage);
  if (!isFinite_(x) || !isFinite_(y) || !isFinite_(width) || !isFinite_(height)) throw new ManifestProblem(invalidTargetMessage);
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > targetEdgeTolerance || y + height > targetEdgeTolerance) {
    throw new ManifestProblem(invalidTargetMessage);
  }
  return { targetId, x, y, width, height };
}

function readScreenshot(value: unknown): ManifestScreenshot {
  if (!isRecord(value)) throw new ManifestProblem(invalidScreenshotMessage);
  const { id, appFilename, appWidth, appHeight, width, height, byteSize, cleanMasterFilename, targets } = value;
  const wellFormed =
    typeof id === 'string' &&
    idPattern.test(id) &&
    typeof appFilename === 'string' &&
    filenamePattern.test(appFilename) &&
    isPositiveWhole(appWidth) &&
    isPositiveWhole(appHeight) &&
    isPositiveWhole(width) &&
    isPositiveWhole(height) &&
    isPositiveWhole(byteSize) &&
    typeof cleanMasterFilename === 'string' &&
    Array.isArray(targets);
  if (!wellFormed) throw new ManifestProblem(invalidScreenshotMessage);
  const read = targets.map(readTarget);
  const seen = new Set<string>();
  for (const target of read) {
    if (seen.has(target.targetId)) throw new ManifestProblem(repeatedTargetMessage(id));
    seen.add(target.targetId);
  }
  return { id, appFilename, appWidth, appHeight, width, height, byteSize, targets: read };
}

/** Checks a parsed manifest against the guide's content version; the first problem found decides the message. */
export function checkGuideManifest(value: unknown, guideContentVersion: string): ManifestReading {
  try {
    if (!isRecord(value)) throw new ManifestProblem(staleManifestMessage);
    const { schemaVersion, contentVersion, generatedAt, capture, screenshots } = value;
    if (schemaVersion !== 1 || contentVersion !== guideContentVersion || typeof generatedAt !== 'string' || !isRecord(capture) || !Array.isArray(screenshots)) {
      throw new ManifestProblem(staleManifestMessage);
    }
    for (const name of captureNumbers) if (!isPositiveWhole(capture[name])) throw new ManifestProblem(captureFieldMessage(name));
    if (typeof capture.locale !== 'string' || typeof capture.timezoneId !== 'string') throw new ManifestProblem(captureLocaleMessage);
    const byId = new Map<string, ManifestScreenshot>();
    for (const entry of screenshots) {
      const shot = readScreenshot(entry);
      if (byId.has(shot.id)) throw new ManifestProblem(repeatedScreenshotMessage);
      byId.set(shot.id, shot);
    }
    return {
      ok: true,
      manifest: {
        contentVersion,
        generatedAt,
        capture: {
          viewportWidth: capture.viewportWidth as number,
          viewportHeight: capture.viewportHeight as number,
          deviceScaleFactor: capture.deviceScaleFactor as number,
          masterWidth: capture.masterWidth as number,
          masterHeight: capture.masterHeight as number,
          locale: capture.locale,
          timezoneId: capture.timezoneId,
        },
        screenshots: byId,
      },
    };
  } catch (problem) {
    if (problem instanceof ManifestProblem) return { ok: false, message: problem.message };
    throw problem;
  }
}

/** Reads the manifest text: strictly parsed (its own error text when it is not JSON or repeats a key), then checked. */
export function readGuideManifestText(text: string, guideContentVersion: string): ManifestReading {
  let value: unknown;
  try {
    value = parseStrictJson(text);
  } catch (failure) {
    return { ok: false, message: failure instanceof Error && failure.message ? failure.message : manifestFetchMessage };
  }
  return checkGuideManifest(value, guideContentVersion);
}

export type ManifestFetch = (address: string) => Promise<{ ok: boolean; status: number; text: () => Promise<string> }>;

/** Fetches and reads the manifest; a failed fetch gives its status or its own error text. */
export async function fetchGuideManifest(address: string, guideContentVersion: string, fetchFile: ManifestFetch = (a) => fetch(a)): Promise<ManifestReading> {
  try {
    const response = await fetchFile(address);
    if (!response.ok) return { ok: false, message: manifestStatusMessage(response.status) };
    return readGuideManifestText(await response.text(), guideContentVersion);
  } catch (failure) {
    return { ok: false, message: failure instanceof Error && failure.message ? failure.message : manifestFetchMessage };
  }
}
