import type { LayoutMapping, OpenedWorkbook } from '../records';
import type { ScreenContext } from '../stages/windowState';
import { LayoutScreen } from './LayoutScreen';
import { LegacyInspection } from './LegacyInspection';

/** Stage 02: the Layout screen, or the inspection screen for a legacy workbook that may only be inspected. */
export function LayoutStage(props: { context: ScreenContext; opened: OpenedWorkbook; mapping: LayoutMapping }) {
  const { opened } = props;
  if (opened.legacyInspection) {
    return <LegacyInspection key={`${opened.path}\n${opened.sourceDigest ?? ''}`} context={props.context} opened={opened} />;
  }
  return <LayoutScreen {...props} />;
}
