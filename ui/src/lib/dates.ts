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
