// The review points that block sign-off: the first open item, then one
// collapsible block per group (the first open); or the sentence that the
// checks are clear.

import type { ReviewGroup } from './reviewPoints';

export const checksClearText = 'The checks for sign-off are clear.';

export function ReviewPointPanel({ groups }: { groups: readonly ReviewGroup[] }) {
  const first = groups.find((group) => group.items.length > 0)?.items[0];
  if (first === undefined) return <p className="file-paper-review-clear">{checksClearText}</p>;
  return (
    <section className="file-paper-review" aria-label="Review points">
      <p>Sign-off is blocked. First open item: {first}</p>
      {groups.map((group, index) => (
        <details key={group.id} open={index === 0}>
          <summary>
            {group.heading} ({group.items.length})
          </summary>
          <ul>
            {group.items.map((item) => (
              <li key={item}>{item}</li>
            ))}
          </ul>
        </details>
      ))}
    </section>
  );
}
