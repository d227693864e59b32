// The seed of a random draw the papers record: fresh from the platform's
// cryptographic source each time.

/** 32 random bytes as 64 lower-case hexadecimal characters. */
export function newSeed(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}
