// Identifiers, timestamps and dates as the page makes them for new records.

/** A random version-4 UUID, lowercase and hyphenated. */
export function newId(): string {
  return crypto.randomUUID();
}

/** Now as YYYY-MM-DDTHH:MM:SS.sssZ (UTC). */
export function nowIso(): string {
  return new Date().toISOString();
}

/** Today's date in UTC as YYYY-MM-DD (the date part of nowIso). */
export function todayUtc(): string {
  return nowIso().slice(0, 10);
}
