// The small animation beside the program's name: the next variant in turn
// at each start of the page.

import { useState } from 'react';
import { Loader, loaderVariantFor } from '@ledvik/ui-shared/loader';

export const loaderVariantKey = 'ledvik-income-tax-loader-variant';

export function LoaderAccent() {
  const [variant] = useState(() => loaderVariantFor(loaderVariantKey));
  return (
    <span className="tax-loader-accent">
      <Loader variant={variant} size={11} speed={1.1} label="Tax builder ready" accent />
    </span>
  );
}
