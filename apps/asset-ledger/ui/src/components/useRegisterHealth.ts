// The register's health result, run again only when the assets or the
// check context change.

import { useMemo } from 'react';
import type { Asset } from '../model/asset';
import { runRegisterHealth, type HealthContext, type HealthResult } from '../model/health';

export function useRegisterHealth(assets: readonly Asset[], context: HealthContext): HealthResult {
  const { policy, isFarmingEntity, fyEndMonth, reportFyYear, convention } = context;
  return useMemo(
    () => runRegisterHealth(assets, { policy, isFarmingEntity, fyEndMonth, reportFyYear, ...(convention !== undefined ? { convention } : {}) }),
    [assets, policy, isFarmingEntity, fyEndMonth, reportFyYear, convention],
  );
}
