// The rows of the two CSV exports: a member's measurements and records,
// with units in the headers and dates as YYYY-MM-DD.
import type { CsvCell } from "./csv";
import { toCsv } from "./csv";
import type { LabCatalogue, LabPanel, MedicalRecord, VitalSign } from "../types";
import { findTest, flagWords, rangeOf, toCanonical } from "./labs";
import { recordTypeLabel } from "./recordTypes";
import { contextLabel, csvColumn, fieldOrder } from "./measurementKinds";

/** A measured value as a cell; zero means "not measured" on every page, so it is left empty too. */
const num = (value: number | null | undefined): CsvCell => (value === null || value === undefined || value === 0 ? null : value);

/** A measurement column of the export; blood sugar is followed by the context it was taken in. */
type VitalsColumn = { header: string; cell: (vital: VitalSign) => CsvCell };

const vitalsColumns: readonly VitalsColumn[] = [
  { header: "日期", cell: (v) => v.date },
  { header: "时间", cell: (v) => v.time ?? "" },
  ...fieldOrder.flatMap((field): VitalsColumn[] => {
    const column = { header: csvColumn(field), cell: (v: VitalSign) => num(v[field]) };
    return field === "blood_sugar" ? [column, { header: "测量情境", cell: (v) => contextLabel(v.context) }] : [column];
  }),
  { header: "备注", cell: (v) => v.notes },
];

export const vitalsCsvHeader = vitalsColumns.map((column) => column.header);

/** The measurements as CSV, in the order given. */
export function vitalsCsv(vitals: readonly VitalSign[]): string {
  return toCsv(
    vitalsCsvHeader,
    vitals.map((v) => vitalsColumns.map((column) => column.cell(v))),
  );
}

export const recordsCsvHeader = ["日期", "类型", "标题", "医院", "医生", "内容"] as const;

/** The records as CSV, in the order given. */
export function recordsCsv(records: readonly MedicalRecord[]): string {
  return toCsv(
    recordsCsvHeader,
    records.map((r) => [r.date, recordTypeLabel(r.record_type), r.title, r.hospital, r.doctor, r.content]),
  );
}

export const labResultsCsvHeader = ["日期", "化验单", "医院", "项目", "缩写", "结果", "单位", "参考范围", "标记", "换算值", "标准单位", "LOINC"] as const;

/**
 * The results of `panels` as CSV, a row per result in the panels' order: the
 * value, unit and range as printed (the catalogue's range when none was
 * printed), the flag, and the value in the test's canonical unit (to four
 * significant digits) where it converts.
 */
export function labResultsCsv(panels: readonly LabPanel[], catalogue: LabCatalogue | null): string {
  return toCsv(
    labResultsCsvHeader,
    panels.flatMap((panel) =>
      panel.results.map((result) => {
        const test = findTest(catalogue, result.test);
        const canonical = toCanonical(test, result.value, result.unit);
        const converted = canonical !== null && test && test.unit !== "" ? Number(canonical.toPrecision(4)) : null;
        return [
          panel.date,
          panel.title,
          panel.hospital,
          test?.name ?? result.test,
          test?.abbreviation ?? "",
          result.value,
          result.unit,
          rangeOf(result, test),
          flagWords[result.flag],
          converted,
          converted === null ? "" : test!.unit,
          test?.loinc ?? "",
        ];
      }),
    ),
  );
}

/** A file name for an export: what it is, whose, and today's date ("体征记录-李国强-2026-12-16.csv"). */
export function csvFileName(what: string, memberName: string, today: string): string {
  const name = memberName.replace(/[/\\:*?"<>|\s]+/g, "_");
  return `${what}-${name}-${today}.csv`;
}
