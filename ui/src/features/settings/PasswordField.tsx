import { useId } from "react";
import fields from "../../components/fields.module.css";

/** A password under its label, with its problem (if any) below it. */
export function PasswordField(props: { label: string; value: string; problem?: string; onChange: (value: string) => void }) {
  const id = useId();
  return (
    <div className={fields.labelled}>
      <label htmlFor={id} className={fields.caption}>
        {props.label}
      </label>
      <input
        id={id}
        type="password"
        autoComplete="off"
        value={props.value}
        aria-invalid={props.problem ? true : undefined}
        aria-describedby={props.problem ? `${id}-problem` : undefined}
        onChange={(e) => props.onChange(e.target.value)}
        className={fields.field}
      />
      {props.problem && (
        <p id={`${id}-problem`} aria-live="polite" className={fields.problem}>
          {props.problem}
        </p>
      )}
    </div>
  );
}
