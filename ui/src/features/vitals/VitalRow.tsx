import { memo } from "react";
import type { VitalSign } from "../../types";
import { ListRow } from "../../components/ListRow";
import { vitalRowItems } from "./vitalRowItems";
import { shownMeasurements } from "../../lib/measurements";
import { FlagBadge } from "../trends/FlagBadge";
import { listedFlag } from "../trends/bands";
import styles from "./VitalRow.module.css";

/** One measurement in the list: date, the measured values, the notes. */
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
        <div className={styles.date}>{vital.date}</div>
        <div className={styles.values}>
          {vitalRowItems(vital).map((text, i) => (
            <span key={text}>
              {text}
              <FlagBadge flag={listedFlag(vital, measurements[i].measurement)} />
            </span>
          ))}
        </div>
        {vital.notes !== "" && <div className={styles.notes}>{vital.notes}</div>}
      </div>
    </ListRow>
  );
});
