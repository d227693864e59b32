// The page's providers, outermost first: settings, the lease register, the
// entity store (which reloads the leases whenever the active entity
// changes, and when the entity already active is chosen again while no
// register is held), then the application root with the start-up notice
// over it.

import { createLeaseCommands, type LeaseCommands } from '../commands';
import { AppConfigProvider } from '../stores/AppConfigProvider';
import { CompanyProvider } from '../stores/CompanyProvider';
import { LeaseRegisterProvider, useLeaseRegister } from '../stores/LeaseRegisterProvider';
import { AppRoot } from './App';
import { StartUpNotice } from './StartUpNotice';

function EntityStore({ commands }: { commands: LeaseCommands }) {
  const { refreshLeases, portfolio, loadError } = useLeaseRegister();
  // The entity already active chosen again: its register, when held, is the
  // one the page has (a register of thousands of leases is not read twice).
  const changed = (entityChanged: boolean) => {
    if (!entityChanged && portfolio !== null && loadError === null) return;
    void refreshLeases().catch(() => undefined);
  };
  return (
    <CompanyProvider commands={commands} onActiveCompanyChanged={changed}>
      <StartUpNotice commands={commands} />
      <AppRoot commands={commands} />
    </CompanyProvider>
  );
}

export function LeaseShell({ commands = createLeaseCommands() }: { commands?: LeaseCommands }) {
  return (
    <AppConfigProvider commands={commands}>
      <LeaseRegisterProvider commands={commands}>
        <EntityStore commands={commands} />
      </LeaseRegisterProvider>
    </AppConfigProvider>
  );
}
