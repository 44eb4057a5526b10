import { useMemo } from "react";
import { TrendChart } from "../../components/trends/TrendChart";
import { SelectField } from "../../components/SelectField";
import { testLabel } from "../../lib/labs";
import type { LabCatalogue, LabPanel } from "../../types";
import { labTrend } from "./labTrend";
import styles from "./LabsPage.module.css";

const CHART_HEIGHT = 220;

/** The text alternative of a test's chart: how many results, the latest, the band and how many are flagged. */
export function trendSummary(label: string, unit: string, values: readonly (number | null)[], flagged: number, rangeText: string): string {
  const shown = values.filter((v): v is number => v !== null);
  if (shown.length === 0) return `${label}：没有可画出的结果`;
  const latest = Math.round(shown[shown.length - 1] * 100) / 100;
  const band = rangeText ? `，参考范围 ${rangeText}` : "";
  return `${label}：${shown.length} 次结果，最近一次 ${latest} ${unit}${band}，${flagged} 次超出范围`;
}

/** "趋势": one test's history on the trend chart, shaded by its report's range; the test is chosen here. */
export function LabTrendPanel(props: { catalogue: LabCatalogue | null; panels: readonly LabPanel[]; tests: readonly string[]; test: string; onTest: (test: string) => void }) {
  const { catalogue, panels, test } = props;
  const trend = useMemo(() => labTrend(catalogue, panels, test), [catalogue, panels, test]);
  const flagged = trend.data.flags.filter((f) => f !== null && f.tone !== "normal").length;
  return (
    <section className={styles.trend} aria-label="化验趋势">
      <div className={styles.trendHeader}>
        <h3 className={styles.sectionTitle}>趋势</h3>
        <SelectField
          label="项目"
          className={styles.trendSelect}
          options={props.tests.map((key) => ({ value: key, label: testLabel(catalogue, key) }))}
          value={test}
          onChange={props.onTest}
        />
        <span className={styles.muted}>
          {trend.chart.unit && `单位 ${trend.chart.unit}`}
          {trend.rangeText && ` · 参考范围 ${trend.rangeText}`}
        </span>
      </div>
      <TrendChart
        chartKind={trend.chart}
        data={trend.data}
        height={CHART_HEIGHT}
        summary={trendSummary(trend.chart.label, trend.chart.unit, trend.data.lines[0], flagged, trend.rangeText)}
      />
      {trend.leftOut > 0 && <p className={styles.muted}>另有 {trend.leftOut} 次结果不是数值或单位无法换算，未画出。</p>}
    </section>
  );
}
