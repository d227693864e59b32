// The page's providers, outermost first: settings, the lease register, the
// entity store (which reloads the leases whenever the active entity
// changes), then the application root with the start-up notice over it.

import { createLeaseCommands, type LeaseCommands } from '../commands';
import { AppConfigProvider } from '../stores/AppConfigProvider';
import { CompanyProvider } from '../stores/CompanyProvider';
import { LeaseRegisterProvider, useLeaseRegister } from '../stores/LeaseRegisterProvider';
import { AppRoot } from './App';
import { StartUpNotice } from './StartUpNotice';

function EntityStore({ commands }: { commands: LeaseCommands }) {
  const { refreshLeases } = useLeaseRegister();
  return (
    <CompanyProvider commands={commands} onActiveCompanyChanged={() => void refreshLeases().catch(() => undefined)}>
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
