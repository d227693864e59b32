// The page's local storage: a failure to read or write gives the default
// and is not shown.

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // the default applies next time
  }
}

/** The web view's message box and yes/no prompt (the desktop shell answers with a promise). */
export const showMessage = (text: string) => window.alert(text);
export const ask = async (question: string) => Boolean(await (window.confirm as (q: string) => boolean | Promise<boolean>)(question));
