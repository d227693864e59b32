// Small readers of a package's XML text by tag patterns: entity decoding
// (the five named entities and character references only; a document type
// declaration, and so any other entity, is refused before these run), one
// attribute of a start tag, and the joined <t> texts of a fragment.

const ENTITY = /&(#x[0-9a-fA-F]+|#\d+|lt|gt|amp|quot|apos);/g;
const NAMED: Record<string, string> = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

export function unescapeXml(text: string): string {
  if (!text.includes('&')) return text;
  return text.replace(ENTITY, (_all, name: string) => {
    if (name.startsWith('#')) {
      const code = name.startsWith('#x') ? Number.parseInt(name.slice(2), 16) : Number(name.slice(1));
      return code <= 0x10ffff ? String.fromCodePoint(code) : '\ufffd';
    }
    return NAMED[name];
  });
}

const isSpace = (code: number) => code === 32 || code === 9 || code === 10 || code === 13;

/** The decoded value of one attribute in a start tag's attribute text (name, optional spaces, "=", a quoted value). */
export function attribute(attributes: string, name: string): string | undefined {
  for (let from = 0; ; ) {
    const at = attributes.indexOf(name, from);
    if (at < 0) return undefined;
    from = at + 1;
    if (at > 0 && !isSpace(attributes.charCodeAt(at - 1))) continue;
    let i = at + name.length;
    while (isSpace(attributes.charCodeAt(i))) i += 1;
    if (attributes.charCodeAt(i) !== 61) continue;
    i += 1;
    while (isSpace(attributes.charCodeAt(i))) i += 1;
    const quote = attributes[i];
    if (quote !== '"' && quote !== "'") continue;
    const end = attributes.indexOf(quote, i + 1);
    if (end < 0) return undefined;
    return unescapeXml(attributes.slice(i + 1, end));
  }
}

/** The texts of every <t> inside a fragment, joined. */
export const runTexts = (xml: string): string =>
  [...xml.matchAll(/<(?:\w+:)?t(?:\s[^>]*)?>([\s\S]*?)<\/(?:\w+:)?t>/g)].map((m) => unescapeXml(m[1])).join('');
