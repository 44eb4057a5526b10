// Identifiers, timestamps and dates as the page makes them for new records.

/** A random version-4 UUID, lowercase and hyphenated. */
export function newId(): string {
  return crypto.randomUUID();
}

/** Now as YYYY-MM-DDTHH:MM:SS.sssZ (UTC). */
export function nowIso(): string {
  return new Date().toISOString();
}
