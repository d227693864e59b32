// A column heading shown in its pieces: "Carrying amount" above a smaller
// "at 28 February 2027", so a narrow column never breaks inside either.

import { Fragment } from 'react';
import { headingPieces } from '../assets/assetList';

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
