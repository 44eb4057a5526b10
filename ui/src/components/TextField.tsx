import { useId, useState } from "react";
import { parseTypedDate } from "../lib/dates";
import fields from "./fields.module.css";

/** A field's label above it and its problem (if any) below it, tied to it for screen readers. */
function Labelled(props: { label: string; problem?: string; children: (ids: { id: string; describedBy?: string }) => React.ReactNode }) {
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

/**
 * A date typed as digits ("1950-03-08", "1950-3-8" or "19500308"); an
 * empty field stays empty. Reports the date as YYYY-MM-DD once the text is
 * a real date, else the text as typed, which the editor refuses on save.
 */
export function DateField(props: { label: string; value: string; onChange: (value: string) => void; problem?: string }) {
  const [text, setText] = useState(props.value);
  const shown = (parseTypedDate(text) ?? text) === props.value ? text : props.value;
  return (
    <Labelled label={props.label} problem={props.problem}>
      {({ id, describedBy }) => (
        <input
          id={id}
          inputMode="numeric"
          placeholder="年-月-日"
          value={shown}
          aria-invalid={props.problem ? true : undefined}
          aria-describedby={describedBy}
          onChange={(e) => {
            setText(e.target.value);
            props.onChange(parseTypedDate(e.target.value) ?? e.target.value);
          }}
          className={fields.field}
        />
      )}
    </Labelled>
  );
}

/** The problem of a typed date: none when it is a real date (or empty and `optional`). */
export function dateProblem(value: string, optional = false): string | undefined {
  if (value === "") return optional ? undefined : "请填写日期";
  return parseTypedDate(value) === value ? undefined : "请按 年-月-日 填写日期，如 2026-03-08";
}
