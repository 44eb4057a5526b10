import { useMemo } from "react";
import { FlagBadge } from "./FlagBadge";
import { Sparkline } from "./Sparkline";
import { latestItems } from "./latest";
import { periodStart, readingSeconds } from "./series";
import type { Reading } from "./reading";
import styles from "./LatestMeasurements.module.css";

/** Unix seconds of the start of local day `date` (YYYY-MM-DD). */
function dayStartSeconds(date: string): number {
  return readingSeconds({ date, time: "00:00" } as Reading);
}

/**
 * The dashboard's "最近体征": the latest value of each measurement with its
 * date, a flag when out of range, and a small line of its last 30 days.
 */
export function LatestMeasurements(props: { readings: readonly Reading[]; today: string }) {
  const { readings, today } = props;
  const items = useMemo(() => latestItems(readings, today), [readings, today]);
  if (items.length === 0) return null;
  const from = dayStartSeconds(periodStart(today, 30));
  const to = dayStartSeconds(today) + 86400;
  return (
    <section className={styles.panel} aria-label="最近体征">
      <h3 className={styles.heading}>最近体征</h3>
      <div className={styles.grid}>
        {items.map((item) => (
          <div key={item.chartKind.key} className={styles.item} data-measurement={item.chartKind.key}>
            <div className={styles.label}>
              {item.chartKind.label}
              {item.context && <span className={styles.context}>{item.context}</span>}
            </div>
            <div className={styles.value}>
              {item.value}
              <span className={styles.unit}>{item.chartKind.unit}</span>
              <FlagBadge flag={item.flag} />
            </div>
            <div className={styles.when}>
              {item.reading.date}
              {item.reading.time ? ` ${item.reading.time}` : ""}
            </div>
            {item.trend && <Sparkline xs={item.trend.xs} lines={item.chartKind.key === "blood_pressure" ? item.trend.lines : item.trend.lines.slice(0, 1)} from={from} to={to} />}
          </div>
        ))}
      </div>
    </section>
  );
}
