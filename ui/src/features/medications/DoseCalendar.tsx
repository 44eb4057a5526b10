import { dayMark, dayTallies, type DoseLogEntry } from "../../lib/medications";
import styles from "./MedicationsPage.module.css";

const markLabels = { none: "无服药安排", taken: "全部已服", partial: "部分漏服", missed: "漏服", pending: "待服" } as const;

/** The days from `from` to `to` as small squares: all taken, some missed, all missed, still to come, or nothing scheduled. */
export function DoseCalendar(props: { log: readonly DoseLogEntry[]; from: string; to: string }) {
  const days = dayTallies(props.log, props.from, props.to);
  return (
    <div>
      <p className={styles.range}>{`${props.from} 至 ${props.to}`}</p>
      <ol className={styles.calendar} aria-label="每日服药情况">
        {days.map((day) => {
          const mark = dayMark(day);
          const [, month, date] = day.date.split("-").map(Number);
          const counts = mark === "none" ? "" : `：已服 ${day.taken}，漏服 ${day.missed}` + (day.skipped > 0 ? `，跳过 ${day.skipped}` : "");
          return (
            <li
              key={day.date}
              className={styles.day}
              data-mark={mark}
              title={`${month}月${date}日 ${markLabels[mark]}${counts}`}
              aria-label={`${month}月${date}日 ${markLabels[mark]}${counts}`}
            >
              {date}
            </li>
          );
        })}
      </ol>
      <p className={styles.legend}>
        <span className={styles.key} data-mark="taken" /> 全部已服
        <span className={styles.key} data-mark="partial" /> 部分漏服
        <span className={styles.key} data-mark="missed" /> 漏服
        <span className={styles.key} data-mark="pending" /> 待服
      </p>
    </div>
  );
}
