import { lineLabels } from "./summaryText";
import type { ChartData, KindSpec } from "./series";
import styles from "./TrendChart.module.css";

/** What the chart's lines, shades and rings mean. */
export function ChartLegend(props: { chartKind: KindSpec; data: ChartData }) {
  const { chartKind, data } = props;
  const labels = data.xs.length > 0 ? lineLabels(chartKind, data) : chartKind.lines.map((l) => l.label);
  return (
    <div className={`${styles.chart} ${styles.legend}`} aria-hidden="true">
      {labels.map((label, i) => (
        <span key={label} className={styles.legendItem}>
          <span className={i === 0 ? styles.swatchLine1 : styles.swatchLine2} />
          {label}
        </span>
      ))}
      {chartKind.shade && (
        <>
          <span className={styles.legendItem}>
            <span className={styles.swatchNormal} />
            正常范围
          </span>
          {chartKind.kind === "blood_pressure" || chartKind.kind === "blood_sugar" ? (
            <span className={styles.legendItem}>
              <span className={styles.swatchElevated} />
              偏高
            </span>
          ) : null}
          <span className={styles.legendItem}>
            <span className={styles.swatchHigh} />
            {chartKind.kind === "temperature" ? "发热/偏低" : chartKind.kind === "oxygen_saturation" ? "偏低" : chartKind.kind === "heart_rate" ? "偏快/偏慢" : "高"}
          </span>
          <span className={styles.legendItem}>
            <span className={styles.swatchFlag} />
            超出范围
          </span>
        </>
      )}
      {chartKind.limits.length > 0 && <span className={styles.legendItem}>虚线：{chartKind.limits.map((l) => l.label).join("、")}</span>}
    </div>
  );
}
