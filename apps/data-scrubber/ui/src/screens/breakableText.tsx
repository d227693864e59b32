// A value that wraps where a reader would break it: between words, and in an
// e-mail address, web address or path after its "@", dots, slashes,
// underscores and hyphens, never inside a name such as "mokoenalogistics".

import { Fragment } from 'react';

/** The text cut after each break point inside a word: "@", ".", "/", "\\", "_" and "-". */
export function break_pieces(text: string): string[] {
  return text.split(/(?<=[@./\\_-])(?=[^\s@./\\_-])/u);
}

export function BreakableText({ text }: { text: string }) {
  const pieces = break_pieces(text);
  return (
    <>
      {pieces.map((piece, at) => (
        <Fragment key={at}>
          {at > 0 && <wbr />}
          {piece}
        </Fragment>
      ))}
    </>
  );
}
