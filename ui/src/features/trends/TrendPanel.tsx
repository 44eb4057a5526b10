import { useMemo, useState } from "react";
import { chartData, kindSpec, kindSpecs, periods, periodStart, type ChartKind } from "./series";
import { chartSummary } from "./summaryText";
import type { Reading } from "./reading";
import { TrendChart } from "./TrendChart";
import { ChartLegend } from "./ChartLegend";
import styles from "./TrendPanel.module.css";

const CHART_HEIGHT = 220;

/** The first kind with any reading, so a member who only weighs in sees weight first. */
function firstKindWithData(readings: readonly Reading[]): ChartKind {
  for (const spec of kindSpecs) if (readings.some((r) => spec.lines[0].value(r) !== null)) return spec.kind;
  return "blood_pressure";
}

/**
 * The vitals page's chart: one measurement kind at a time (tabs), over a
 * chosen period ending today, with its legend and its figures in words.
 */
export function TrendPanel(props: { readings: readonly Reading[]; today: string }) {
  const { readings, today } = props;
  const [chosenKind, setKind] = useState<ChartKind | null>(null);
  const [days, setDays] = useState<number | null>(30);
  const kind = chosenKind ?? firstKindWithData(readings);
  const spec = kindSpec(kind);
  const period = periods.find((p) => p.days === days)!;
  const data = useMemo(() => chartData(readings, kind, periodStart(today, days)), [readings, kind, today, days]);
  const summary = chartSummary(spec, data, days === null ? "全部记录" : `近${period.label}`);

  return (
    <section className={styles.panel} aria-label="趋势图">
      <div className={styles.controls}>
        <div className={styles.group} role="tablist" aria-label="测量项目">
          {kindSpecs.map((s) => (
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
      <TrendChart spec={spec} data={data} height={CHART_HEIGHT} summary={summary} />
      <ChartLegend spec={spec} data={data} />
      <p className={styles.summary}>{summary}</p>
    </section>
  );
}
