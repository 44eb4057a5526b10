import { memo } from "react";
import type { VitalSign } from "../../types";
import { ListRow } from "../../components/ListRow";
import { vitalRowItems } from "./vitalRowItems";

/** One measurement in the list: date, the measured values, the notes. */
export const VitalRow = memo(function VitalRow(props: {
  vital: VitalSign;
  onEdit: (vital: VitalSign) => void;
  onDelete: (vital: VitalSign) => void;
}) {
  const { vital } = props;
  return (
    <ListRow onEdit={() => props.onEdit(vital)} onDelete={() => props.onDelete(vital)}>
      <div style={{ flex: 1, minWidth: 0 }}>
        <div style={{ fontSize: 13, fontWeight: 600, marginBottom: 4 }}>{vital.date}</div>
        <div style={{ display: "flex", flexWrap: "wrap", gap: 16, fontSize: 12, color: "var(--text-secondary)" }}>
          {vitalRowItems(vital).map((text) => (
            <span key={text}>{text}</span>
          ))}
        </div>
        {vital.notes !== "" && (
          <div style={{ fontSize: 12, color: "var(--text-tertiary)", marginTop: 4 }}>{vital.notes}</div>
        )}
      </div>
    </ListRow>
  );
});
