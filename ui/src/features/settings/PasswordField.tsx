import { useEffect, useId, useRef } from "react";
import fields from "../../components/fields.module.css";

/**
 * A password under its label, with its problem (if any) below it. With
 * `focusOnMount` it takes the focus when it appears (a field that shows up
 * in a dialog that is already open).
 */
export function PasswordField(props: {
  label: string;
  value: string;
  problem?: string;
  focusOnMount?: boolean;
  onChange: (value: string) => void;
}) {
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  const focusOnMount = props.focusOnMount ?? false;
  useEffect(() => {
    if (!focusOnMount) return;
    // A frame later: when the field appears because a radio's label was
    // clicked, the label focuses its radio after the change that shows the field.
    const frame = requestAnimationFrame(() => input.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [focusOnMount]);
  // A problem said under a field at the foot of a scrolled dialog is brought into view.
  const problemLine = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    if (props.problem) problemLine.current?.scrollIntoView?.({ block: "nearest" });
  }, [props.problem]);
  return (
    <div className={fields.labelled}>
      <label htmlFor={id} className={fields.caption}>
        {props.label}
      </label>
      <input
        ref={input}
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
        <p ref={problemLine} id={`${id}-problem`} aria-live="polite" className={fields.problem}>
          {props.problem}
        </p>
      )}
    </div>
  );
}
