// Calendar dates as the page proposes and reads them: always the local
// calendar day, never the UTC one (before 08:00 in UTC+8 the UTC date is
// still yesterday).

/** A date as YYYY-MM-DD in the local calendar. */
export function localDate(date: Date): string {
  const month = String(date.getMonth() + 1).padStart(2, "0");
  const day = String(date.getDate()).padStart(2, "0");
  return `${String(date.getFullYear()).padStart(4, "0")}-${month}-${day}`;
}

/** The local time of day of `date` as HH:MM. */
export function localTime(date: Date): string {
  return `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;
}

/** Today in the local calendar, as YYYY-MM-DD. */
export function todayLocal(): string {
  return localDate(new Date());
}

/**
 * A typed date read as YYYY-MM-DD, or null when the text is no real
 * calendar date. Accepts "1950-03-08", "1950-3-8", "1950/3/8", "1950.3.8"
 * and the eight digits "19500308"; surrounding spaces are ignored.
 */
export function parseTypedDate(text: string): string | null {
  const trimmed = text.trim();
  const match =
    /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/.exec(trimmed) ?? /^(\d{4})(\d{2})(\d{2})$/.exec(trimmed);
  if (!match) return null;
  const [year, month, day] = match.slice(1).map(Number);
  if (year < 1 || month < 1 || month > 12 || day < 1) return null;
  const probe = new Date(Date.UTC(2000, month - 1, day));
  probe.setUTCFullYear(year);
  if (probe.getUTCMonth() !== month - 1 || probe.getUTCDate() !== day) return null;
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}
