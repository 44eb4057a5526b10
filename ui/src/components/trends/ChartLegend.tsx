import { lineLabels } from "./summaryText";
import type { ChartData, ChartDescription } from "./series";
import type { Band, Tone } from "../../lib/measurementKinds";
import styles from "./TrendChart.module.css";

/** The distinct words of the bands of `tones`, in that order of tones ("发热/偏低"). */
function bandWords(bands: readonly Band[], tones: readonly Tone[]): string {
  const words = tones.flatMap((tone) => bands.filter((band) => band.tone === tone).map((band) => band.word));
  return [...new Set(words)].join("/");
}

/** What the chart's lines, shades and rings mean; the shades are named by the words of the kind's bands. */
export function ChartLegend(props: { chartKind: ChartDescription; data: ChartData }) {
  const { chartKind, data } = props;
  const labels = data.xs.length > 0 ? lineLabels(chartKind, data) : chartKind.lines.map((l) => l.label);
  const elevated = chartKind.shade ? bandWords(chartKind.shade, ["elevated"]) : "";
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
          {elevated !== "" && (
            <span className={styles.legendItem}>
              <span className={styles.swatchElevated} />
              {elevated}
            </span>
          )}
          <span className={styles.legendItem}>
            <span className={styles.swatchHigh} />
            {bandWords(chartKind.shade, ["high", "low"])}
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
