import { useMemo, useState } from "react";
import {
  chartData,
  chartParts,
  chartDescription,
  chartDescriptions,
  OrderedReadings,
  periods,
  periodStart,
  type ChartData,
  type ChartKind,
  type ChartDescription,
} from "./series";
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
/** The height of each chart when a tab draws several (one per context). */
const PART_HEIGHT = 150;

/** The periods a tab opens on, shortest first; the chart starts on 30 days when those have readings. */
const openingPeriods: readonly (number | null)[] = [30, 90, 365, null];

/**
 * Where the chart opens for a member: the first kind with a reading in the
 * shortest opening period that has any, so a member who only weighs in sees
 * weight first and one whose readings are all older sees them, not an empty tab.
 */
export function openingView(readings: readonly Reading[], today: string): { kind: ChartKind; days: number | null } {
  for (const days of openingPeriods) {
    const start = periodStart(today, days);
    const kind = chartDescriptions.find((described) => readings.some((r) => r.date >= start && described.lines[0].value(r) !== null));
    if (kind) return { kind: kind.kind, days };
  }
  return { kind: "blood_pressure", days: 30 };
}

/** What the person chose for one member; another member opens on their own data. */
interface Choice {
  memberId: string;
  kind?: ChartKind;
  days?: number | null;
}

/** The charts a tab draws: each context's that has readings in the period, or the kind's own (empty) chart. */
function drawnCharts(described: ChartDescription, ordered: OrderedReadings, start: string): { chart: ChartDescription; data: ChartData }[] {
  const drawn = chartParts(described).map((chart) => ({ chart, data: chartData(ordered, chart, start) }));
  const withData = drawn.filter(({ data }) => data.xs.length > 0);
  if (withData.length > 0) return withData;
  return [{ chart: described, data: chartData(ordered, described, start) }];
}

/**
 * The vitals page's chart: one measurement kind at a time (tabs), over a
 * chosen period ending today, with its legend and its figures in words,
 * and the export of the period's measurements (every kind) as CSV.
 */
export function TrendPanel(props: { readings: readonly Reading[]; today: string; memberId: string }) {
  const { readings, today, memberId } = props;
  const [choice, setChoice] = useState<Choice>({ memberId });
  const chosen = choice.memberId === memberId ? choice : { memberId };
  const opening = useMemo(() => openingView(readings, today), [readings, today]);
  const kind = chosen.kind ?? opening.kind;
  const days = chosen.days !== undefined ? chosen.days : opening.days;
  const setKind = (next: ChartKind) => setChoice({ ...chosen, kind: next, days });
  const setDays = (next: number | null) => setChoice({ ...chosen, kind, days: next });
  const chartKind = chartDescription(kind);
  const period = periods.find((p) => p.days === days)!;
  const ordered = useMemo(() => new OrderedReadings(readings), [readings]);
  const charts = useMemo(() => drawnCharts(chartKind, ordered, periodStart(today, days)), [chartKind, ordered, today, days]);
  const periodLabel = days === null ? "全部记录" : `近${period.label}`;
  const summaries = charts.map(({ chart, data }) => chartSummary(chart, data, periodLabel));
  const height = charts.length > 1 ? PART_HEIGHT : CHART_HEIGHT;

  return (
    <section className={styles.panel} aria-label="趋势图">
      <div className={styles.controls}>
        <div className={styles.group} role="tablist" aria-label="测量项目">
          {chartDescriptions.map((s) => (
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
      {charts.map(({ chart, data }, i) => (
        <div key={chart.label} className={styles.part}>
          {chart !== chartKind && <h4 className={styles.partTitle}>{chart.label}</h4>}
          <TrendChart chartKind={chart} data={data} height={height} summary={summaries[i]} />
          <ChartLegend chartKind={chart} data={data} />
        </div>
      ))}
      <div className={styles.footer}>
        <p className={styles.summary}>{summaries.join("。")}</p>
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
