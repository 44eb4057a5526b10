// Number fields: the text of an input turned into the value sent to the core.

/**
 * The leading decimal number of `text` (as parseFloat reads it), or null when
 * the text is empty or starts with no number. Never NaN: the core would get
 * NaN as null anyway, so the field says so explicitly.
 */
export function parseDecimalField(text: string): number | null {
  if (text === "") return null;
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : null;
}

/**
 * The leading integer part of `text` (as parseInt(text, 10) reads it: "120.7"
 * gives 120), or null when the text is empty or starts with no number.
 */
export function parseIntegerField(text: string): number | null {
  if (text === "") return null;
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) ? value : null;
}

/** A number from the core in its shortest decimal form (70, 5.6). */
export function formatNumber(value: number): string {
  return String(value);
}
