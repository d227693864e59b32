// Exact fractions for the tests: each expected figure is worked out again
// with BigInt rationals, away from the engine's doubles, and rounded to the
// cent as the register rounds (half a cent up).

const gcd = (a: bigint, b: bigint): bigint => {
  a = a < 0n ? -a : a;
  b = b < 0n ? -b : b;
  while (b) [a, b] = [b, a % b];
  return a;
};

export class Q {
  readonly n: bigint;
  readonly d: bigint;
  constructor(n: bigint, d: bigint = 1n) {
    if (d === 0n) throw new Error('division by zero');
    if (d < 0n) [n, d] = [-n, -d];
    const g = gcd(n, d) || 1n;
    this.n = n / g;
    this.d = d / g;
  }
  static of(x: number | bigint, d: number | bigint = 1): Q {
    return new Q(BigInt(x), BigInt(d));
  }
  add(o: Q | number): Q {
    const q = typeof o === 'number' ? Q.of(o) : o;
    return new Q(this.n * q.d + q.n * this.d, this.d * q.d);
  }
  sub(o: Q | number): Q {
    const q = typeof o === 'number' ? Q.of(o) : o;
    return this.add(new Q(-q.n, q.d));
  }
  mul(o: Q | number): Q {
    const q = typeof o === 'number' ? Q.of(o) : o;
    return new Q(this.n * q.n, this.d * q.d);
  }
  div(o: Q | number): Q {
    const q = typeof o === 'number' ? Q.of(o) : o;
    return new Q(this.n * q.d, this.d * q.n);
  }
  min(o: Q): Q {
    return this.n * o.d <= o.n * this.d ? this : o;
  }
  max(o: Q): Q {
    return this.n * o.d >= o.n * this.d ? this : o;
  }
  /** Rounded to the cent, half a cent up, as a number of rand. */
  cents(): number {
    const scaled = this.n * 200n + this.d; // (x × 100 + 1/2) × 2d
    const twice = this.d * 2n;
    let whole = scaled / twice;
    if (scaled % twice !== 0n && scaled < 0n) whole -= 1n;
    return Number(whole) / 100;
  }
}

/** An exact cents amount, as the engine's rounded figures are compared. */
export const rand = (amount: number) => Q.of(Math.round(amount * 100), 100);
