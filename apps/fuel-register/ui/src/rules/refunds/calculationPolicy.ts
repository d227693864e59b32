// The program's setting for the refund calculation policy that the VAT201
// adjustment working follows: its name and the address the "SARS calculation
// policy" link opens, the revenue authority's site where SE-DSL-02 is
// published.

export const calculationPolicy = {
  name: 'SE-DSL-02',
  address: 'https://www.sars.gov.za/',
} as const;

export const VAT201_ADJUSTMENT_BASIS =
  'SE-DSL-02 section 3(d): previous/current rate factor rounded to five decimals; total used and non-eligible litres adjusted separately, then rounded to whole litres as in the policy examples. Existing eligibility allocations are retained. Known losses and shortages remain non-eligible; purchases still in stock are excluded. This working does not submit a return. Review any rounding difference and the applicable claim percentage before capture.';
