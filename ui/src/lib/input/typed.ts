// What every field of the page does first with the text a person typed: a
// Chinese input method in full-width mode gives "１２０", "０８：００" or
// "２０２４／３／８", and its Chinese punctuation gives "。" for a full stop.

/** The outcome of reading a field: its value, or what is wrong with the text in Chinese. */
export type Read<T> = { ok: true; value: T } | { ok: false; problem: string };

export function readOk<T>(value: T): Read<T> {
  return { ok: true, value };
}

export function readProblem<T>(problem: string): Read<T> {
  return { ok: false, problem };
}

/**
 * `text` with full-width forms made half-width (digits, letters and
 * punctuation by Unicode compatibility normalisation, so "：" is ":" and
 * "／" is "/"), the ideographic full stop read as a decimal point, the
 * ideographic space as a space, and surrounding spaces removed.
 */
export function halfWidth(text: string): string {
  return text.normalize("NFKC").replaceAll("。", ".").trim();
}
