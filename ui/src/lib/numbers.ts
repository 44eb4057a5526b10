// Numbers from the core as the page shows them.

/** A number from the core in its shortest decimal form (70, 5.6). */
export function formatNumber(value: number): string {
  return String(value);
}
