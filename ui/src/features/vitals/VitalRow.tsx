import { memo } from "react";
import type { VitalSign } from "../../types";
import { ListRow } from "../../components/ListRow";
import { vitalRowItems } from "./vitalRowItems";
import { shownMeasurements } from "../../lib/measurements";
import { FlagBadge } from "../../components/trends/FlagBadge";
import { measurementFlag } from "../../components/trends/bands";
import { contextLabel } from "../../lib/measurementKinds";
import { ClampedText } from "../../components/ClampedText";
import styles from "./VitalRow.module.css";

/** When a measurement was taken: its date, then its time of day and context when given. */
function takenText(vital: VitalSign): string {
  const context = contextLabel(vital.context);
  return [vital.date, vital.time ?? "", context ? `· ${context}` : ""].filter((part) => part !== "").join(" ");
}

/** One measurement in the list: when it was taken, the measured values, the notes (a long note clamped, with a way to expand it). */
export const VitalRow = memo(function VitalRow(props: {
  vital: VitalSign;
  onEdit: (vital: VitalSign) => void;
  onDelete: (vital: VitalSign) => void;
}) {
  const { vital } = props;
  const measurements = shownMeasurements(vital);
  return (
    <ListRow onEdit={() => props.onEdit(vital)} onDelete={() => props.onDelete(vital)}>
      <div className={styles.body}>
        <div className={styles.date}>{takenText(vital)}</div>
        <div className={styles.values}>
          {vitalRowItems(vital).map((text, i) => (
            <span key={text}>
              {text}
              <FlagBadge flag={measurementFlag(vital, measurements[i].measurement)} />
            </span>
          ))}
        </div>
        {vital.notes !== "" && <ClampedText text={vital.notes} className={styles.notes} />}
      </div>
    </ListRow>
  );
});
