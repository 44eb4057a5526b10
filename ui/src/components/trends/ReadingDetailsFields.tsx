import { SelectField } from "../SelectField";
import fields from "../fields.module.css";
import { readingContexts } from "../../lib/measurementKinds";
import type { Reading } from "./reading";

const contextOptions = [
  { value: "", label: "未注明" },
  ...readingContexts,
];

/** The local time now as HH:MM, the time a new reading proposes. */
export function localTimeNow(now: Date = new Date()): string {
  return `${String(now.getHours()).padStart(2, "0")}:${String(now.getMinutes()).padStart(2, "0")}`;
}

/**
 * The measurement editor's time of day and context (空腹 / 餐后 / 睡前 /
 * 其他); each edits `vital` at once through `onChange`.
 */
export function ReadingDetailsFields<T extends Reading>(props: { vital: T; onChange: (vital: T) => void }) {
  const { vital, onChange } = props;
  return (
    <>
      <div className={fields.columns2}>
        <label className={fields.labelled}>
          <span className={fields.caption}>时间</span>
          <input
            type="time"
            value={vital.time ?? ""}
            onChange={(e) => onChange({ ...vital, time: e.target.value })}
            className={fields.field}
          />
        </label>
        <SelectField
          label="测量情境"
          options={contextOptions}
          value={vital.context ?? ""}
          onChange={(context) => onChange({ ...vital, context })}
        />
      </div>
    </>
  );
}
