// What the page takes from the deflate the workbook library's zip uses.
declare module 'pako/lib/deflate' {
  export function deflateRaw(data: Uint8Array, options?: { level?: number }): Uint8Array;
  /** A deflate fed its input a piece at a time; `push(data, true)` ends it, `result` then holding the output. */
  export class Deflate {
    constructor(options?: { raw?: boolean; level?: number });
    push(data: Uint8Array, finish: boolean): boolean;
    result: Uint8Array;
    err: number;
    msg: string;
  }
}

// ... and its inflate, to read a part the page deflated.
declare module 'pako/lib/inflate' {
  /** The raw deflate data inflated; throws when it is not deflate data. */
  export function inflateRaw(data: Uint8Array): Uint8Array;
}
