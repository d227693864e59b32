// The lease-register store: the active entity's register from `get_leases`
// at start and on every refresh. Its changing operations come with the
// lease screen.

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { LeaseCommands } from '../../commands';

/** What the shell reads of the register: its leases' ids. */
export interface LeaseRegisterPortfolio {
  schemaVersion?: number;
  registerName?: string;
  leases: Array<{ id: string } & Record<string, unknown>>;
}

interface LeaseRegisterValue {
  portfolio: LeaseRegisterPortfolio | null;
  isLoading: boolean;
  refreshLeases(): Promise<void>;
  getLease(id: string): LeaseRegisterPortfolio['leases'][number] | undefined;
}

const LeaseRegisterContext = createContext<LeaseRegisterValue | null>(null);

export function LeaseRegisterProvider({ commands, children }: { commands: LeaseCommands; children: ReactNode }) {
  const [portfolio, setPortfolio] = useState<LeaseRegisterPortfolio | null>(null);
  const [isLoading, setLoading] = useState(true);
  const refreshLeases = useCallback(async () => {
    setPortfolio((await commands.call('get_leases')) as LeaseRegisterPortfolio);
  }, [commands]);
  useEffect(() => {
    let live = true;
    refreshLeases()
      .catch(() => undefined)
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [refreshLeases]);
  const value = useMemo<LeaseRegisterValue>(
    () => ({
      portfolio,
      isLoading,
      refreshLeases,
      getLease: (id) => portfolio?.leases.find((lease) => lease.id === id),
    }),
    [portfolio, isLoading, refreshLeases],
  );
  return <LeaseRegisterContext.Provider value={value}>{children}</LeaseRegisterContext.Provider>;
}

export function useLeaseRegister(): LeaseRegisterValue {
  const value = useContext(LeaseRegisterContext);
  if (!value) throw new Error('useLeaseRegister must be used within LeaseRegisterProvider');
  return value;
}
