import { useId, useState, type ReactNode } from "react";
import { formatNumber } from "../lib/numbers";
import { readNumber, type NumberKind } from "../lib/input/numbers";
import { conversionLine, fromStored, toStored, type InputUnit, type UnitChoice } from "../lib/input/units";
import fields from "./fields.module.css";

/** A field's choice of the unit it is typed in, beside the field. */
export interface UnitPicker {
  choice: UnitChoice;
  unit: InputUnit;
  onUnit: (unit: InputUnit) => void;
}

/** The stored value the text reads as in `unit`, or undefined when the text is no number. */
function storedValue(text: string, kind: NumberKind, picker?: UnitPicker): number | null | undefined {
  const typed = readNumber(text, kind);
  if (!typed.ok) return undefined;
  if (typed.value === null || !picker) return typed.value;
  return toStored(typed.value, picker.unit, picker.choice);
}

/**
 * A number under a small label, typed as text: full-width digits and
 * points read as half-width ones (a number input of the webview would take
 * "１２０" as nothing). Each edit reports the stored value (null when
 * emptied), or null and what is wrong when the text is no number. The
 * typed text is kept while it still reads as `value`, so "65." or "120.7"
 * stay as typed while the value is 65 or 120.
 *
 * With `units` the number is typed in the unit chosen at the right of the
 * label and reported in the stored one, the line under the field showing the conversion ("126 mg/dL
 * = 7.0 mmol/L"); choosing another unit reads the typed text in it.
 * `problem` shows under the field, then the conversion or else `hint`.
 */
export function NumberField(props: {
  label: string;
  value: number | null;
  kind: NumberKind;
  units?: UnitPicker;
  problem?: string;
  hint?: ReactNode;
  onChange: (value: number | null, problem?: string) => void;
}) {
  const { units, kind } = props;
  const problemId = useId();
  const [text, setText] = useState(() => shownText(props.value, units));
  const typedValue = storedValue(text, kind, units);
  // The typed text stays while it reads as the value, or while it reads as
  // no number and the value is empty (its problem went with the value).
  const keepsText = typedValue === props.value || (typedValue === undefined && props.value === null);
  const shown = keepsText ? text : shownText(props.value, units);

  function report(nextText: string, picker?: UnitPicker) {
    const typed = readNumber(nextText, kind);
    if (!typed.ok) props.onChange(null, typed.problem);
    else props.onChange(typed.value === null || !picker ? typed.value : toStored(typed.value, picker.unit, picker.choice));
  }

  const typed = readNumber(shown, kind);
  const converted =
    units && units.unit !== units.choice.units[0] && typed.ok && typed.value !== null
      ? conversionLine(typed.value, units.unit, units.choice)
      : undefined;
  const help = converted ?? props.hint;
  return (
    <div className={units ? fields.withUnit : undefined}>
      <label className={fields.labelled}>
        <span className={fields.caption}>{props.label}</span>
        <input
          inputMode="decimal"
          autoComplete="off"
          value={shown}
          aria-invalid={props.problem ? true : undefined}
          aria-describedby={props.problem || help ? problemId : undefined}
          onChange={(event) => {
            setText(event.target.value);
            report(event.target.value, units);
          }}
          className={fields.number}
        />
      </label>
      {units && (
        <span className={fields.unitBox}>
          <select
            aria-label={`${props.label}单位`}
            value={units.unit.id}
            onChange={(event) => {
              const unit = units.choice.units.find((candidate) => candidate.id === event.target.value) ?? units.unit;
              units.onUnit(unit);
              report(shown, { ...units, unit });
            }}
            className={fields.unit}
          >
            {units.choice.units.map((unit) => (
              <option key={unit.id} value={unit.id}>
                {unit.label}
              </option>
            ))}
          </select>
        </span>
      )}
      <div id={problemId} aria-live="polite">
        {props.problem && <p className={fields.problem}>{props.problem}</p>}
        {help && <p className={fields.hint}>{help}</p>}
      </div>
    </div>
  );
}

/** A stored value as the field shows it in the chosen unit. */
function shownText(value: number | null, units?: UnitPicker): string {
  if (value === null) return "";
  return formatNumber(units ? fromStored(value, units.unit, units.choice) : value);
}
