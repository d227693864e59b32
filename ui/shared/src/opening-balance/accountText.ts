// The code and name a combined account cell may be read as ("1000 Cash at
// bank", "1000 01 Cash", "1000/01 /02 Cash"): every candidate reading, for
// the layout proposal and the candidate rows to choose from.

export interface CodeAndName {
  code: string;
  name: string;
}

const CODE_TOKEN = /^[A-Za-z0-9]+(?:[./-][A-Za-z0-9]+)*$/;
const SECOND_CODE_TOKEN = /^(?:\d+|[A-Za-z]{1,2}\d[A-Za-z0-9]*)$/;
const SLASH_TEXT = /^(\S*\/\S*)(\s+(?:\/\d+)+)\s+(\S[\s\S]*)$/;
const hasLetter = (text: string) => /[A-Za-z]/.test(text);

/**
 * The candidate readings of a combined cell's text, in order: the first token
 * as code, the first two tokens as code, and the slash-group code. In a
 * CaseWare report layout a first token of one to three capitals also counts
 * as a code when a later token has a letter.
 */
export function codeAndNameCandidates(formatted: string, casewareLayout = false): CodeAndName[] {
  const text = formatted.trim();
  const tokens = text.split(/\s+/).filter((t) => t !== '');
  if (tokens.length < 2) return [];
  const [first] = tokens;
  const codeLike = CODE_TOKEN.test(first) && /\d/.test(first);
  const casewareLetters = casewareLayout && /^[A-Z]{1,3}$/.test(first) && tokens.slice(1).some(hasLetter);
  if (!codeLike && !casewareLetters) return [];
  const candidates: CodeAndName[] = [{ code: first, name: tokens.slice(1).join(' ') }];
  if (tokens.length >= 3 && SECOND_CODE_TOKEN.test(tokens[1]) && hasLetter(tokens[2])) {
    candidates.push({ code: `${first} ${tokens[1]}`, name: tokens.slice(2).join(' ') });
  }
  const slash = SLASH_TEXT.exec(text);
  if (slash && /\d/.test(slash[1]) && slash[1] === first) {
    candidates.push({ code: `${slash[1]}${slash[2]}`, name: slash[3].replace(/\s+/g, ' ') });
  }
  return candidates;
}
