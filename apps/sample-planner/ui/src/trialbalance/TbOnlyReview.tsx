// Review of PPE accounts on the trial balance that have no GL postings.

export function TbOnlyReview() {
  return null;
}
