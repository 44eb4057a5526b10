import { SelectField } from "../SelectField";
import { TimeField } from "../TypedField";
import fields from "../fields.module.css";
import { readingContexts } from "../../lib/measurementKinds";
import type { Reading } from "./reading";

const contextOptions = [
  { value: "", label: "未注明" },
  ...readingContexts,
];

/**
 * The measurement editor's time of day and context (空腹 / 餐后 / 睡前 /
 * 其他); each edits `vital` at once through `onChange`. `timeProblem`
 * shows under the time.
 */
export function ReadingDetailsFields<T extends Reading>(props: { vital: T; timeProblem?: string; onChange: (vital: T) => void }) {
  const { vital, onChange } = props;
  return (
    <div className={fields.columns2}>
      <TimeField label="时间" value={vital.time ?? ""} problem={props.timeProblem} onChange={(time) => onChange({ ...vital, time })} />
      <SelectField
        label="测量情境"
        options={contextOptions}
        value={vital.context ?? ""}
        onChange={(context) => onChange({ ...vital, context })}
      />
    </div>
  );
}
