import { useState } from "react";
import { readDate } from "../lib/input/dates";
import { readTime } from "../lib/input/times";
import type { Read } from "../lib/input/typed";
import { Labelled } from "./TextField";
import fields from "./fields.module.css";

/**
 * A text field whose text `read` turns into a value in one normal form.
 * Each edit reports that form once the text reads as one, else the text as
 * typed (which the editor's checks then refuse); an empty field reports "".
 * The typed text is kept while it reads as `value`; leaving the field shows
 * the normal form ("8点半" becomes "08:30").
 */
function TypedField(props: {
  label: string;
  value: string;
  read: (text: string) => Read<string | null>;
  placeholder: string;
  problem?: string;
  onChange: (value: string) => void;
}) {
  const { read } = props;
  const [text, setText] = useState(props.value);
  const valueOf = (typed: string) => {
    const reading = read(typed);
    return reading.ok ? (reading.value ?? "") : typed;
  };
  const shown = valueOf(text) === props.value ? text : props.value;
  return (
    <Labelled label={props.label} problem={props.problem}>
      {({ id, describedBy }) => (
        <input
          id={id}
          autoComplete="off"
          placeholder={props.placeholder}
          value={shown}
          aria-invalid={props.problem ? true : undefined}
          aria-describedby={describedBy}
          onChange={(event) => {
            setText(event.target.value);
            props.onChange(valueOf(event.target.value));
          }}
          onBlur={() => setText(props.value)}
          className={fields.field}
        />
      )}
    </Labelled>
  );
}

/**
 * A date typed as "2024-03-08", "2024-3-8", "2024/3/8", "2024.3.8",
 * "2024年3月8日" or "20240308", in half- or full-width characters;
 * reported as YYYY-MM-DD.
 */
export function DateField(props: { label: string; value: string; problem?: string; onChange: (value: string) => void }) {
  return <TypedField {...props} read={readDate} placeholder="年-月-日" />;
}

/**
 * A time of day typed as "08:00", "0800", "8:00", "8点", "8点半", "下午3点"
 * or "晚上9点", in half- or full-width characters; reported as HH:MM.
 */
export function TimeField(props: { label: string; value: string; problem?: string; onChange: (value: string) => void }) {
  return <TypedField {...props} read={readTime} placeholder="时:分，如 08:00" />;
}
