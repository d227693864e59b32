// Whether two values write the same JSON text. A packet and its workbook each
// compare every side's source population with the first side's: one comparer
// serving both writes each population's text once.

export class JsonComparer {
  private readonly texts = new WeakMap<object, string>();

  same(a: unknown, b: unknown): boolean {
    return a === b || this.text(a) === this.text(b);
  }

  private text(value: unknown): string | undefined {
    if (value === null || typeof value !== 'object') return JSON.stringify(value);
    let text = this.texts.get(value);
    if (text === undefined) {
      text = JSON.stringify(value);
      this.texts.set(value, text);
    }
    return text;
  }
}
