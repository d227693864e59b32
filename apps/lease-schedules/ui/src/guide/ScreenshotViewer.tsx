// The screenshot of a slide with its numbered callouts: the suite's guide
// stage on the lease guide's pictures.

import { GuideStage } from '@ledvik/ui-shared/guide/stage';
import type { Pan } from '@ledvik/ui-shared/guide';
import { pictureAddress } from './manifest';
import { screenshotOf, type GuideSlide } from './model';

export type { ManifestState } from '@ledvik/ui-shared/guide/manifest';
import type { ManifestState } from '@ledvik/ui-shared/guide/manifest';

export interface ViewerProps {
  slide: GuideSlide;
  manifest: ManifestState;
  zoom: number;
  onZoom: (zoom: number) => void;
  selected: string | null;
  onSelect: (calloutId: string) => void;
  pan: Pan;
  onPan: (pan: Pan) => void;
  /** Opens the full-image dialog; absent inside that dialog. */
  onFullImage?: (opener: HTMLElement) => void;
}

export function ScreenshotViewer({ slide, ...rest }: ViewerProps) {
  return (
    <GuideStage
      classPrefix="lease-guide"
      title={slide.title}
      stageLabel={`${slide.title} screenshot`}
      screenshotId={slide.screenshotId}
      altText={screenshotOf(slide)?.altText}
      callouts={slide.callouts}
      pictureAddress={pictureAddress}
      {...rest}
    />
  );
}
