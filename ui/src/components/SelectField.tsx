import fields from "./fields.module.css";

/** A choice offered by a select field: the value it stands for and its text. */
export interface SelectOption {
  value: string;
  label: string;
}

/**
 * A select named `label` offering `options` in order; reports the chosen
 * value. Drawn as an editor dialog's field, with `label` shown above it,
 * unless `className` says otherwise.
 */
export function SelectField(props: {
  label: string;
  options: readonly SelectOption[];
  value: string;
  onChange: (value: string) => void;
  className?: string;
}) {
  if (!props.className) {
    return (
      <label className={fields.labelled}>
        <span className={fields.caption}>{props.label}</span>
        <SelectField {...props} className={fields.field} />
      </label>
    );
  }
  return (
    <select
      aria-label={props.label}
      value={props.value}
      onChange={(e) => props.onChange(e.target.value)}
      className={props.className}
    >
      {props.options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
