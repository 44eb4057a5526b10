import type { CSSProperties } from "react";
import { editorFieldStyle } from "./fieldStyles";

/** A choice offered by a select field: the value it stands for and its text. */
export interface SelectOption {
  value: string;
  label: string;
}

/**
 * A select named `label` offering `options` in order; reports the chosen
 * value. Drawn as an editor dialog's field unless `style` says otherwise.
 */
export function SelectField(props: {
  label: string;
  options: readonly SelectOption[];
  value: string;
  onChange: (value: string) => void;
  style?: CSSProperties;
}) {
  return (
    <select
      aria-label={props.label}
      value={props.value}
      onChange={(e) => props.onChange(e.target.value)}
      style={props.style ?? editorFieldStyle}
    >
      {props.options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
