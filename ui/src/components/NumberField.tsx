import { useId, useState } from "react";
import { formatNumber, parseDecimalField, parseIntegerField } from "../lib/numbers";
import fields from "./fields.module.css";

export type NumberKind = "decimal" | "integer";

/**
 * A number under a small label. Shows `value` (nothing for null); each edit
 * reports the parsed number, or null when emptied. The typed text is kept
 * while it still reads as `value`, so "65." or "120.7" stay as typed while
 * the value is 65 or 120. `problem` shows under the field.
 */
export function NumberField(props: {
  label: string;
  value: number | null;
  kind: NumberKind;
  step: number;
  problem?: string;
  onChange: (value: number | null) => void;
}) {
  const problemId = useId();
  const parse = props.kind === "integer" ? parseIntegerField : parseDecimalField;
  const [text, setText] = useState(() => (props.value === null ? "" : formatNumber(props.value)));
  const shown = parse(text) === props.value ? text : props.value === null ? "" : formatNumber(props.value);
  return (
    <div>
      <label className={fields.labelled}>
        <span className={fields.caption}>{props.label}</span>
        <input
          type="number"
          step={props.step}
          value={shown}
          aria-invalid={props.problem ? true : undefined}
          aria-describedby={props.problem ? problemId : undefined}
          onChange={(event) => {
            setText(event.target.value);
            props.onChange(parse(event.target.value));
          }}
          className={fields.number}
        />
      </label>
      {props.problem && (
        <p id={problemId} aria-live="polite" className={fields.problem}>
          {props.problem}
        </p>
      )}
    </div>
  );
}
