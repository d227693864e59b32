// The header's busy indicator: the suite's loader, showing at each start of
// the page the animation after the one shown last time.

import { Loader, loaderVariantFor } from '@ledvik/ui-shared/loader';

export const LOADER_KEY = 'ledvik-fuel-register-loader-variant';

export function BusyIndicator() {
  return <Loader variant={loaderVariantFor(LOADER_KEY)} size={11} label="Fuel register ready" accent />;
}
