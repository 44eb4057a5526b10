// CSV as spreadsheet programs read it: RFC 4180 (comma-separated, CRLF line
// ends, fields quoted when they hold a comma, quote or line break, quotes
// doubled), UTF-8 with a byte-order mark so Chinese headers open correctly.
//
// A text cell that starts with "=", "+", "-", "@", a tab or a carriage return
// could be run as a formula by the spreadsheet (formula injection); such a
// cell gets a leading apostrophe, which spreadsheets show as text and which
// keeps the original characters readable. Numbers are written as numbers:
// they cannot carry a formula.

export type CsvCell = string | number | null;

const BOM = "\uFEFF";
const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[",\r\n]/;

/** One field's text: neutralised if it could start a formula, quoted if it must be. */
export function csvField(cell: CsvCell): string {
  if (cell === null) return "";
  let text = typeof cell === "number" ? (Number.isFinite(cell) ? String(cell) : "") : cell;
  if (typeof cell === "string" && FORMULA_START.test(text)) text = `'${text}`;
  return NEEDS_QUOTES.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** A whole file: the byte-order mark, the header row, then one line per row, each ended by CRLF. */
export function toCsv(header: readonly string[], rows: readonly (readonly CsvCell[])[]): string {
  const lines = [header, ...rows].map((row) => row.map(csvField).join(","));
  return BOM + lines.map((line) => `${line}\r\n`).join("");
}
