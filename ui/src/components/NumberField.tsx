import { useState } from "react";
import { formatNumber, parseDecimalField, parseIntegerField } from "../lib/numbers";
import fields from "./fields.module.css";

export type NumberKind = "decimal" | "integer";

/**
 * A number under a small label. Shows `value` (nothing for null); each edit
 * reports the parsed number, or null when emptied. The typed text is kept
 * while it still reads as `value`, so "65." or "120.7" stay as typed while
 * the value is 65 or 120.
 */
export function NumberField(props: {
  label: string;
  value: number | null;
  kind: NumberKind;
  step: number;
  onChange: (value: number | null) => void;
}) {
  const parse = props.kind === "integer" ? parseIntegerField : parseDecimalField;
  const [text, setText] = useState(() => (props.value === null ? "" : formatNumber(props.value)));
  const shown = parse(text) === props.value ? text : props.value === null ? "" : formatNumber(props.value);
  return (
    <label className={fields.labelled}>
      <span className={fields.caption}>{props.label}</span>
      <input
        type="number"
        step={props.step}
        value={shown}
        onChange={(event) => {
          setText(event.target.value);
          props.onChange(parse(event.target.value));
        }}
        className={fields.number}
      />
    </label>
  );
}
