import type { TradePaper } from '../rules/document';
import type { WindowOperations } from '../window/windowParts';
export function LiabilitiesStage(_: { paper: TradePaper; ops: WindowOperations }) {
  return <section aria-label="Unrecorded liabilities" />;
}
