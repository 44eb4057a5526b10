import { lineLabels } from "./summaryText";
import type { ChartData, KindSpec } from "./series";
import styles from "./TrendChart.module.css";

/** What the chart's lines, shades and rings mean. */
export function ChartLegend(props: { spec: KindSpec; data: ChartData }) {
  const { spec, data } = props;
  const labels = data.xs.length > 0 ? lineLabels(spec, data) : spec.lines.map((l) => l.label);
  return (
    <div className={`${styles.chart} ${styles.legend}`} aria-hidden="true">
      {labels.map((label, i) => (
        <span key={label} className={styles.legendItem}>
          <span className={i === 0 ? styles.swatchLine1 : styles.swatchLine2} />
          {label}
        </span>
      ))}
      {spec.shade && (
        <>
          <span className={styles.legendItem}>
            <span className={styles.swatchNormal} />
            正常范围
          </span>
          {spec.kind === "blood_pressure" || spec.kind === "blood_sugar" ? (
            <span className={styles.legendItem}>
              <span className={styles.swatchElevated} />
              偏高
            </span>
          ) : null}
          <span className={styles.legendItem}>
            <span className={styles.swatchHigh} />
            {spec.kind === "temperature" ? "发热/偏低" : spec.kind === "oxygen_saturation" ? "偏低" : spec.kind === "heart_rate" ? "偏快/偏慢" : "高"}
          </span>
          <span className={styles.legendItem}>
            <span className={styles.swatchFlag} />
            超出范围
          </span>
        </>
      )}
      {spec.limits.length > 0 && <span className={styles.legendItem}>虚线：{spec.limits.map((l) => l.label).join("、")}</span>}
    </div>
  );
}
