import type { TradePaper } from '../rules/document';
import type { WindowOperations } from '../window/windowParts';
export function TestingStage(_: { paper: TradePaper; ops: WindowOperations; party: string | null; setParty(id: string | null): void }) {
  return <section aria-label="Testing" />;
}
