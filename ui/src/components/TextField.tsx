import { useId } from "react";
import fields from "./fields.module.css";

/** A field's label above it and its problem (if any) below it, tied to it for screen readers. */
export function Labelled(props: { label: string; problem?: string; children: (ids: { id: string; describedBy?: string }) => React.ReactNode }) {
  const id = useId();
  const problemId = `${id}-problem`;
  return (
    <div className={fields.labelled}>
      <label htmlFor={id} className={fields.caption}>
        {props.label}
      </label>
      {props.children({ id, describedBy: props.problem ? problemId : undefined })}
      {props.problem && (
        <p id={problemId} aria-live="polite" className={fields.problem}>
          {props.problem}
        </p>
      )}
    </div>
  );
}

/** A one-line (or, with `rows`, multi-line) text field under its label. */
export function TextField(props: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  rows?: number;
  problem?: string;
}) {
  return (
    <Labelled label={props.label} problem={props.problem}>
      {({ id, describedBy }) =>
        props.rows ? (
          <textarea
            id={id}
            rows={props.rows}
            placeholder={props.placeholder}
            value={props.value}
            aria-invalid={props.problem ? true : undefined}
            aria-describedby={describedBy}
            onChange={(e) => props.onChange(e.target.value)}
            className={fields.textarea}
          />
        ) : (
          <input
            id={id}
            placeholder={props.placeholder}
            value={props.value}
            aria-invalid={props.problem ? true : undefined}
            aria-describedby={describedBy}
            onChange={(e) => props.onChange(e.target.value)}
            className={fields.field}
          />
        )
      }
    </Labelled>
  );
}
