// Many keywords found in one sweep over a text (an Aho–Corasick automaton):
// every occurrence of every keyword is reported with where it ends, whatever
// the number of keywords. Keywords are compared unit by unit (UTF-16 code
// units), exactly as written: callers bring keywords and texts to one form.

/** The most nodes given a row of ASCII steps (each row 512 bytes). */
const DENSE_NODES = 16_384;

export class KeywordAutomaton {
  private readonly next: Map<number, number>[] = [new Map()];
  private readonly fail: number[] = [0];
  /** The keywords ending at each node, its own and those of its failure chain. */
  private readonly hits: number[][] = [[]];
  /**
   * The next node for each ASCII unit, failure links followed already (one
   * look-up a unit), for the shallowest nodes up to a bound: `row` gives a
   * node's row in `ascii`, or -1 for a node taken the long way.
   */
  private readonly ascii: Int32Array;
  private readonly row: Int32Array;
  readonly count: number;

  constructor(keywords: readonly string[]) {
    this.count = keywords.length;
    keywords.forEach((keyword, id) => {
      if (keyword === '') return;
      let node = 0;
      for (let i = 0; i < keyword.length; i += 1) {
        const code = keyword.charCodeAt(i);
        let child = this.next[node]!.get(code);
        if (child === undefined) {
          child = this.next.length;
          this.next.push(new Map());
          this.fail.push(0);
          this.hits.push([]);
          this.next[node]!.set(code, child);
        }
        node = child;
      }
      this.hits[node]!.push(id);
    });
    const queue: number[] = [...this.next[0]!.values()];
    for (let head = 0; head < queue.length; head += 1) {
      const node = queue[head]!;
      for (const [code, child] of this.next[node]!) {
        let back = this.fail[node]!;
        while (back !== 0 && !this.next[back]!.has(code)) back = this.fail[back]!;
        const target = this.next[back]!.get(code);
        this.fail[child] = target !== undefined && target !== child ? target : 0;
        const inherited = this.hits[this.fail[child]!]!;
        if (inherited.length > 0) this.hits[child]!.push(...inherited);
        queue.push(child);
      }
    }
    // Rows in order of depth: a node's failure link, shallower, has its row already.
    const rows = Math.min(this.next.length, DENSE_NODES);
    this.row = new Int32Array(this.next.length).fill(-1);
    this.ascii = new Int32Array(rows * 128);
    this.row[0] = 0;
    for (const [code, child] of this.next[0]!) if (code < 128) this.ascii[code] = child;
    for (let at = 0; at < rows - 1; at += 1) {
      const node = queue[at]!;
      const row = (at + 1) * 128;
      this.row[node] = at + 1;
      const fallback = this.row[this.fail[node]!]! * 128;
      const own = this.next[node]!;
      for (let code = 0; code < 128; code += 1) this.ascii[row + code] = own.get(code) ?? this.ascii[fallback + code]!;
    }
  }

  private step(node: number, code: number): number {
    const row = this.row[node]!;
    if (code < 128 && row >= 0) return this.ascii[row * 128 + code]!;
    let at = node;
    for (;;) {
      const to = this.next[at]!.get(code);
      if (to !== undefined) return to;
      if (at === 0) return 0;
      at = this.fail[at]!;
    }
  }

  /**
   * Reports each occurrence as `hit(keyword index, end)`, `end` being the
   * index just past its last unit, in order of `end`. A hit that answers
   * true stops the sweep.
   */
  scan(text: string, hit: (id: number, end: number) => boolean | void): void {
    let node = 0;
    for (let i = 0; i < text.length; i += 1) {
      node = this.step(node, text.charCodeAt(i));
      const found = this.hits[node]!;
      for (let k = 0; k < found.length; k += 1) if (hit(found[k]!, i + 1) === true) return;
    }
  }

  /**
   * Appends to `out` each keyword found in the text, once: `seen` (one slot
   * a keyword) marks those found already with `generation`, a number the
   * caller changes for every text.
   */
  distinct(text: string, seen: Uint32Array, generation: number, out: number[]): void {
    let node = 0;
    for (let i = 0; i < text.length; i += 1) {
      node = this.step(node, text.charCodeAt(i));
      const found = this.hits[node]!;
      for (let k = 0; k < found.length; k += 1) {
        const id = found[k]!;
        if (seen[id] === generation) continue;
        seen[id] = generation;
        out.push(id);
      }
    }
  }

  /** The same sweep over the first `length` units of an array of UTF-16 code units. */
  scanUnits(units: Uint16Array, length: number, hit: (id: number, end: number) => boolean | void): void {
    let node = 0;
    for (let i = 0; i < length; i += 1) {
      node = this.step(node, units[i]!);
      const found = this.hits[node]!;
      for (let k = 0; k < found.length; k += 1) if (hit(found[k]!, i + 1) === true) return;
    }
  }
}
