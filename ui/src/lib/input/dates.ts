// Date fields: the typed text read as a calendar date, YYYY-MM-DD.
import { halfWidth, readOk, readProblem, type Read } from "./typed";

export const dateProblemText = "请按 年-月-日 填写日期，如 2026-03-08";

/** The earliest year a date field takes: a slipped digit (1026) is refused. */
const firstYear = 1900;

const separated = /^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*[日号]?$/;
const eightDigits = /^(\d{4})(\d{2})(\d{2})$/;

/**
 * The date typed in a field, as YYYY-MM-DD, or null when the field is
 * empty. Reads "2024-03-08", "2024-3-8", "2024/3/8", "2024.3.8",
 * "2024年3月8日" (or 8号) and "20240308", in half- or full-width
 * characters. A day the calendar does not have (2025-02-30) or a year
 * before 1900 is refused.
 */
export function readDate(text: string): Read<string | null> {
  const plain = halfWidth(text);
  if (plain === "") return readOk(null);
  const match = separated.exec(plain) ?? eightDigits.exec(plain);
  if (!match) return readProblem(dateProblemText);
  const [year, month, day] = match.slice(1).map(Number);
  if (year < firstYear) return readProblem(`日期不能早于 ${firstYear} 年`);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return readProblem(dateProblemText);
  return readOk(`${year}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`);
}

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}
