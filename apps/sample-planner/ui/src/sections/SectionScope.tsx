// The section and its accounts: the working paper, the ticked accounts and, for PPE, the treatment and roles.

import { TbOnlyReview } from '../trialbalance/TbOnlyReview';

export function SectionScope() {
  return <TbOnlyReview />;
}
