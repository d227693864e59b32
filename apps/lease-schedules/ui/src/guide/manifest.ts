// The lease guide's screenshot manifest: the suite's guide manifest checks
// held to this guide's content version and picture folder.

import {
  checkGuideManifest,
  fetchGuideManifest,
  readGuideManifestText,
  type ManifestFetch,
  type ManifestReading,
  type ManifestScreenshot,
} from '@ledvik/ui-shared/guide/manifest';
import { guideContentVersion } from './content';

export {
  assetFailureLine,
  captureFieldMessage,
  captureLocaleMessage,
  invalidScreenshotMessage,
  invalidTargetMessage,
  manifestFetchMessage,
  manifestStatusMessage,
  repeatedScreenshotMessage,
  repeatedTargetMessage,
  staleManifestMessage,
  type GuideManifest,
  type ManifestFetch,
  type ManifestReading,
  type ManifestScreenshot,
  type ManifestTarget,
} from '@ledvik/ui-shared/guide/manifest';

export const guideAssetFolder = './guide/lease/';

export const checkManifest = (value: unknown): ManifestReading => checkGuideManifest(value, guideContentVersion);

export const readManifestText = (text: string): ManifestReading => readGuideManifestText(text, guideContentVersion);

/** Fetches and reads the manifest; a failed fetch gives its status or its own error text. */
export const loadManifest = (fetchFile?: ManifestFetch): Promise<ManifestReading> => fetchGuideManifest(`${guideAssetFolder}manifest.json`, guideContentVersion, fetchFile);

/** A picture's address in the guide's folder. */
export const pictureAddress = (shot: ManifestScreenshot) => `${guideAssetFolder}${shot.appFilename}`;
