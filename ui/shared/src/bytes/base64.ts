// Bytes as base64 text and back: the standard alphabet, padded. A file's
// bytes kept inside a JSON document take a third more than the bytes, where
// a list of numbers takes about four times as much.

// Characters turned into one string at a time: small enough for the spread
// into String.fromCharCode, large enough that the joins stay few.
const chunk = 0x8000;

/** The bytes as padded base64 text. */
export function bytesToBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += chunk) {
    parts.push(String.fromCharCode(...bytes.subarray(at, at + chunk)));
  }
  return btoa(parts.join(''));
}

const alphabet = /^[A-Za-z0-9+/]*={0,2}$/;

/** Whether the text has the form of padded base64 (its last group is not proven). */
export function looksLikeBase64(text: string): boolean {
  return text.length % 4 === 0 && alphabet.test(text);
}

/** The bytes of strict base64 text (padded, no white space, no stray bits), or null. */
export function base64ToBytes(text: string): Uint8Array | null {
  if (!looksLikeBase64(text)) return null;
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  // Stray bits in the last group would be dropped: such text stands for no bytes.
  const last = 3 - (text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0);
  if (text.length > 0 && bytesToBase64(bytes.subarray(bytes.length - last)) !== text.slice(-4)) return null;
  return bytes;
}
