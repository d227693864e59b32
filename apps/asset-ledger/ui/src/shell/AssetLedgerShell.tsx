// The page's root, outermost first: the configuration provider, the
// register store, the import staging slot, the terms-of-use gate, the crash
// screen and the application frame (or the register picker while no
// register is open).

import type { ReactNode } from 'react';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { createLedgerCommands } from '../commands/ledgerCommands';
import { ImportProvider } from '../import/importState';
import { nativeSaveTarget } from '../commands/nativeSave';
import type { SaveTarget } from '../exports';
import type { LedgerCommands } from '../ledgerCall';
import { RegisterPicker } from '../picker/RegisterPicker';
import { AppConfigProvider, AssetProvider, useAssetActions, useAssetState } from '../store/providers';
import type { StoreClock } from '../store/registerStore';
import { Frame } from './Frame';
import { TermsGate } from './TermsGate';

export interface AssetLedgerShellProps {
  commands?: LedgerCommands;
  saveTarget?: SaveTarget;
  clock?: StoreClock;
  /** The import staging provider (the import's own unless a test gives another). */
  importProvider?: (children: ReactNode) => ReactNode;
}

function Guarded({ children }: { children: ReactNode }) {
  const { closeRegister } = useAssetActions();
  return (
    <CrashGuard toolName="Ledvik Asset Ledger" secondaryAction={{ label: 'Back to register picker', run: () => closeRegister('crash screen') }}>
      {children}
    </CrashGuard>
  );
}

function FrameOrPicker({ commands, saveTarget }: { commands: LedgerCommands; saveTarget: SaveTarget }) {
  const { register, isLoading } = useAssetState();
  if (register !== null && !isLoading) return <Frame commands={commands} saveTarget={saveTarget} />;
  // The picker stays mounted under the spinner: an open's outcome (the
  // restore dialog, the open error) lands in it when the load ends.
  return (
    <>
      {isLoading && (
        <div className="centred spinner" role="status">
          Loading register…
        </div>
      )}
      <div hidden={isLoading}>
        <RegisterPicker commands={commands} saveTarget={saveTarget} />
      </div>
    </>
  );
}

export function AssetLedgerShell({
  commands = createLedgerCommands(),
  saveTarget = nativeSaveTarget,
  clock,
  importProvider = (children) => <ImportProvider>{children}</ImportProvider>,
}: AssetLedgerShellProps) {
  return (
    <AppConfigProvider call={commands.call}>
      <AssetProvider call={commands.call} {...(clock ? { clock } : {})}>
        {importProvider(
          <TermsGate>
            <Guarded>
              <FrameOrPicker commands={commands} saveTarget={saveTarget} />
            </Guarded>
          </TermsGate>,
        )}
      </AssetProvider>
    </AppConfigProvider>
  );
}
