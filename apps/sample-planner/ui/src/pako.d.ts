// The one function the page takes from the deflate the workbook library's zip uses.
declare module 'pako/lib/deflate' {
  export function deflateRaw(data: Uint8Array, options?: { level?: number }): Uint8Array;
}
