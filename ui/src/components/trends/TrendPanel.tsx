import { useMemo, useState } from "react";
import { chartData, chartSpec, chartSpecs, OrderedReadings, periods, periodStart, type ChartKind } from "./series";
import { chartSummary } from "./summaryText";
import type { Reading } from "./reading";
import { TrendChart } from "./TrendChart";
import { ChartLegend } from "./ChartLegend";
import { CsvExportButton } from "../CsvExportButton";
import { runCommand } from "../../lib/api/run-command";
import { csvFileName, vitalsCsv } from "../../lib/csvTables";
import styles from "./TrendPanel.module.css";

/** The name of member `memberId`, for a file name; "" when it cannot be found. */
async function memberName(memberId: string): Promise<string> {
  const members = await runCommand("get_all_members");
  return members.find((m) => m.id === memberId)?.name ?? "";
}

const CHART_HEIGHT = 220;

/** The first kind with any reading, so a member who only weighs in sees weight first. */
function firstKindWithData(readings: readonly Reading[]): ChartKind {
  for (const chartKind of chartSpecs) if (readings.some((r) => chartKind.lines[0].value(r) !== null)) return chartKind.kind;
  return "blood_pressure";
}

/**
 * The vitals page's chart: one measurement kind at a time (tabs), over a
 * chosen period ending today, with its legend and its figures in words,
 * and the export of the period's measurements (every kind) as CSV.
 */
export function TrendPanel(props: { readings: readonly Reading[]; today: string; memberId: string }) {
  const { readings, today, memberId } = props;
  const [chosenKind, setKind] = useState<ChartKind | null>(null);
  const [days, setDays] = useState<number | null>(30);
  const kind = chosenKind ?? firstKindWithData(readings);
  const chartKind = chartSpec(kind);
  const period = periods.find((p) => p.days === days)!;
  const ordered = useMemo(() => new OrderedReadings(readings), [readings]);
  const data = useMemo(() => chartData(ordered, kind, periodStart(today, days)), [ordered, kind, today, days]);
  const summary = chartSummary(chartKind, data, days === null ? "全部记录" : `近${period.label}`);

  return (
    <section className={styles.panel} aria-label="趋势图">
      <div className={styles.controls}>
        <div className={styles.group} role="tablist" aria-label="测量项目">
          {chartSpecs.map((s) => (
            <button
              key={s.kind}
              type="button"
              role="tab"
              aria-selected={s.kind === kind}
              className={`${styles.tab} ${s.kind === kind ? styles.selected : ""}`}
              onClick={() => setKind(s.kind)}
            >
              {s.label}
            </button>
          ))}
        </div>
        <div className={styles.group} role="group" aria-label="时间范围">
          {periods.map((p) => (
            <button
              key={p.label}
              type="button"
              aria-pressed={p.days === days}
              className={`${styles.period} ${p.days === days ? styles.selected : ""}`}
              onClick={() => setDays(p.days)}
            >
              {p.label}
            </button>
          ))}
        </div>
      </div>
      <TrendChart chartKind={chartKind} data={data} height={CHART_HEIGHT} summary={summary} />
      <ChartLegend chartKind={chartKind} data={data} />
      <div className={styles.footer}>
        <p className={styles.summary}>{summary}</p>
        <CsvExportButton
          label={days === null ? "导出 CSV" : `导出 CSV（近${period.label}）`}
          make={async () => {
            const start = periodStart(today, days);
            const rows = readings.filter((r) => r.date >= start);
            return { fileName: csvFileName("体征记录", await memberName(memberId), today), text: vitalsCsv(rows) };
          }}
        />
      </div>
    </section>
  );
}
