import { describe, expect, it } from "vitest";
import { csvField, toCsv } from "./csv";

/** A small RFC 4180 reader, to show that what is written reads back as the cells. */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ",") {
      row.push(field);
      field = "";
    } else if (c === "\r" && text[i + 1] === "\n") {
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
      i++;
    } else {
      field += c;
    }
  }
  return rows;
}

describe("csv", () => {
  it.each<[string | number | null, string]>([
    ["血压偏高", "血压偏高"],
    ["a,b", '"a,b"'],
    ['说 "你好"', '"说 ""你好"""'],
    ["两行\n文字", '"两行\n文字"'],
    ["=1+1", "'=1+1"],
    ["+86 138", "'+86 138"],
    ["-5", "'-5"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["\tx", "'\tx"],
    ["\r=1", "\"'\r=1\""],
    ['=HYPERLINK("x","y")', `"'=HYPERLINK(""x"",""y"")"`],
    ["a=1", "a=1"],
    [120, "120"],
    [5.6, "5.6"],
    [-3, "-3"],
    [null, ""],
    ["", ""],
  ])("%j is written %j", (cell, field) => {
    expect(csvField(cell)).toBe(field);
  });

  it("a file: BOM, header, CRLF after every row, and it reads back to the same cells", () => {
    const text = toCsv(
      ["日期", "收缩压(mmHg)", "备注"],
      [
        ["2026-12-15", 128, '饭后, 有点"晕"'],
        ["2026-12-16", null, "=1+1"],
      ],
    );
    expect(text.startsWith("\uFEFF日期,收缩压(mmHg),备注\r\n")).toBe(true);
    expect(text.endsWith("\r\n")).toBe(true);
    expect(parseCsv(text.slice(1))).toEqual([
      ["日期", "收缩压(mmHg)", "备注"],
      ["2026-12-15", "128", '饭后, 有点"晕"'],
      ["2026-12-16", "", "'=1+1"],
    ]);
    expect([...new TextEncoder().encode(text).slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  });
});
