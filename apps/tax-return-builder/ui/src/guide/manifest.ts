// The offline screenshot manifest beside the guide's pictures. It is read
// strictly (a key given twice anywhere makes it invalid) and only the
// members the viewer uses are checked; a manifest that fails takes the
// pictures away and leaves the written guide as it is.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import type { TargetBox } from '@ledvik/ui-shared/guide';

export const defaultGuideBaseFolder = './guide/tax/';
export const manifestFileName = 'manifest.json';

/** A usable target may overrun the far edge by this much (the capture's rounding). */
export const targetEdgeTolerance = 1.001;

export interface ManifestTarget extends TargetBox {
  targetId: string;
}

export interface ManifestScreenshot {
  id: string;
  appFilename: string;
  appWidth: number;
  appHeight: number;
  targets: readonly ManifestTarget[];
}

export interface GuideManifest {
  screenshots: ReadonlyMap<string, ManifestScreenshot>;
}

export type ManifestReading = { ok: true; manifest: GuideManifest } | { ok: false; message: string };

export const invalidManifestMessage = 'The offline screenshot manifest has an invalid format.';
export const manifestLoadMessage = 'The offline screenshot manifest could not load.';
export const manifestUnavailableMessage = 'The offline screenshot manifest is unavailable.';
export const manifestStatusMessage = (status: number) => `The offline screenshot manifest returned ${status}.`;
export const missingImageMessage = (slideTitle: string) => `The image registered for “${slideTitle}” is missing.`;

type Record_ = Record<string, unknown>;
const isRecord = (value: unknown): value is Record_ => typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number';

/** Whether a target rectangle can be drawn: four finite numbers inside the image, within the tolerance. */
export function isUsableTarget(target: TargetBox | null | undefined): target is TargetBox {
  if (!target) return false;
  const { x, y, width, height } = target;
  if (![x, y, width, height].every((n) => typeof n === 'number' && Number.isFinite(n))) return false;
  return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= targetEdgeTolerance && y + height <= targetEdgeTolerance;
}

function readTargets(list: readonly unknown[]): ManifestTarget[] {
  const targets: ManifestTarget[] = [];
  for (const entry of list) {
    if (!isRecord(entry) || typeof entry.targetId !== 'string') continue;
    targets.push({ targetId: entry.targetId, x: entry.x as number, y: entry.y as number, width: entry.width as number, height: entry.height as number });
  }
  return targets;
}

/** Checks a parsed manifest: schema version 1 and a list of screenshot records with the members the viewer reads. */
export function checkManifest(value: unknown): ManifestReading {
  if (!isRecord(value) || value.schemaVersion !== 1 || !Array.isArray(value.screenshots)) return { ok: false, message: invalidManifestMessage };
  const screenshots = new Map<string, ManifestScreenshot>();
  for (const entry of value.screenshots) {
    if (!isRecord(entry)) return { ok: false, message: invalidManifestMessage };
    const { id, appFilename, appWidth, appHeight, targets } = entry;
    if (typeof id !== 'string' || typeof appFilename !== 'string' || !isNumber(appWidth) || !isNumber(appHeight) || !Array.isArray(targets)) {
      return { ok: false, message: invalidManifestMessage };
    }
    screenshots.set(id, { id, appFilename, appWidth, appHeight, targets: readTargets(targets) });
  }
  return { ok: true, manifest: { screenshots } };
}

/** Reads the manifest's text; text that is not JSON, or repeats a key, is an invalid format. */
export function readManifestText(text: string): ManifestReading {
  let value: unknown;
  try {
    value = parseStrictJson(text);
  } catch {
    return { ok: false, message: invalidManifestMessage };
  }
  return checkManifest(value);
}

/** The base folder with exactly one closing slash. */
export const normalisedBaseFolder = (folder: string) => `${folder.replace(/\/+$/, '')}/`;

/** An image's address: the base folder and the file name with one slash between. */
export const imageAddress = (baseFolder: string, appFilename: string) => `${normalisedBaseFolder(baseFolder)}${appFilename.replace(/^\/+/, '')}`;

export type ManifestFetch = (address: string) => Promise<{ ok: boolean; status: number; text: () => Promise<string> }>;

/** Fetches and reads the manifest; an unsuccessful reply gives its status, any other failure its own text. */
export async function fetchManifest(address: string, fetchFile: ManifestFetch): Promise<ManifestReading> {
  try {
    const response = await fetchFile(address);
    if (!response.ok) return { ok: false, message: manifestStatusMessage(response.status) };
    return readManifestText(await response.text());
  } catch (failure) {
    return { ok: false, message: failure instanceof Error && failure.message ? failure.message : manifestLoadMessage };
  }
}

/**
 * The manifest of one opening of the guide: fetched on the first call, kept
 * once read, and fetched again on the next call after a failure. A manifest
 * given directly is used as it stands; `null` given explicitly means there is
 * none.
 */
export function manifestSource(options: { given?: unknown; address: string; fetchFile: ManifestFetch }): () => Promise<ManifestReading> {
  if (options.given === null) {
    const reading: ManifestReading = { ok: false, message: manifestUnavailableMessage };
    return () => Promise.resolve(reading);
  }
  if (options.given !== undefined) {
    const reading = checkManifest(options.given);
    return () => Promise.resolve(reading);
  }
  let pending: Promise<ManifestReading> | null = null;
  return () => {
    if (pending === null) {
      pending = fetchManifest(options.address, options.fetchFile).then((reading) => {
        if (!reading.ok) pending = null;
        return reading;
      });
    }
    return pending;
  };
}

/** What the stage shows for a slide's screenshot: its record, or the failure text. */
export function screenshotFor(reading: ManifestReading, screenshotId: string, slideTitle: string): { ok: true; screenshot: ManifestScreenshot } | { ok: false; message: string } {
  if (!reading.ok) return reading;
  const screenshot = reading.manifest.screenshots.get(screenshotId);
  return screenshot ? { ok: true, screenshot } : { ok: false, message: missingImageMessage(slideTitle) };
}

/** The unavailable-target notice, or null when every callout has a usable target. */
export function unavailableTargetsNotice(count: number): string | null {
  if (count <= 0) return null;
  return `${count} numbered ${count === 1 ? 'target is' : 'targets are'} unavailable on this image. Use the complete written callout text.`;
}
