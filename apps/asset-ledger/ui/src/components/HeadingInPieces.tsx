// A column heading shown in its pieces: "Carrying amount" above a smaller
// "at 28 February 2027", so a narrow column never breaks inside either.

import { Fragment } from 'react';

/**
 * A column heading in the pieces that each stay on one line: "Carrying
 * amount" and, under it, "at 28 February 2027". Joined with a blank they
 * are the heading.
 */
export function headingPieces(heading: string): string[] {
  const at = heading.indexOf(' at ');
  return at < 0 ? [heading] : [heading.slice(0, at), heading.slice(at + 1)];
}

export function HeadingInPieces({ heading }: { heading: string }) {
  const pieces = headingPieces(heading);
  if (pieces.length === 1) return <>{heading}</>;
  return (
    <>
      {pieces.map((piece, i) => (
        <Fragment key={piece}>
          {i > 0 && ' '}
          <span className="heading-piece">{piece}</span>
        </Fragment>
      ))}
    </>
  );
}
