import { useState } from "react";
import type { VitalSign } from "../../types";
import { ReadingDetailsFields } from "../../components/trends/ReadingDetailsFields";
import { EditorDialog } from "../../components/EditorDialog";
import { NumberField, type UnitPicker } from "../../components/NumberField";
import { TextField } from "../../components/TextField";
import { DateField } from "../../components/TypedField";
import { labelWithUnit, measurementRules, type MeasurementField } from "../../lib/measurements";
import { localDate } from "../../lib/dates";
import { readingProblems, unusualValues, type ReadingProblems } from "../../lib/input/checks";
import {
  celsiusFromFahrenheit,
  looksFahrenheit,
  rememberUnit,
  rememberedUnit,
  unitChoices,
  type InputUnit,
} from "../../lib/input/units";
import fields from "../../components/fields.module.css";

type Units = Partial<Record<MeasurementField, InputUnit>>;

/** The page's local storage, or one that keeps nothing when the page may not use it. */
function pageStorage(): Pick<Storage, "getItem" | "setItem"> {
  try {
    return window.localStorage;
  } catch {
    return { getItem: () => null, setItem: () => undefined };
  }
}

function rememberedUnits(): Units {
  const units: Units = {};
  for (const [field, choice] of Object.entries(unitChoices) as [MeasurementField, (typeof unitChoices)[MeasurementField]][]) {
    if (choice) units[field] = rememberedUnit(field, choice, pageStorage());
  }
  return units;
}

/** The values asked about once, as a key: the same values asked again are saved. */
function askedKey(vital: VitalSign, asked: Partial<Record<MeasurementField, string>>): string {
  return JSON.stringify(Object.keys(asked).map((field) => [field, vital[field as MeasurementField]]));
}

/**
 * The measurement editor, titled with the member it records for; every
 * field edits `vital` at once through `onChange`. "保存" calls `onSave`
 * only for a reading that may be saved: until then each field says what is
 * wrong with it (a number that is no number, a value out of range, a date
 * or time in the future, no measurement at all). A value far from the
 * member's `recent` readings is asked about once ("确认数值？"); saving
 * the same values again saves them. Weight and blood sugar are typed in
 * the unit last chosen for them; a temperature typed in °F is offered its
 * conversion. Changing a new reading's date to another day clears the time
 * it proposed, so a past reading does not carry the current time.
 */
export function VitalEditor(props: {
  vital: VitalSign;
  adding: boolean;
  memberName: string;
  recent: readonly VitalSign[];
  onChange: (vital: VitalSign) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { vital, onChange } = props;
  const [showProblems, setShowProblems] = useState(false);
  const [unreadable, setUnreadable] = useState<Partial<Record<MeasurementField, string>>>({});
  const [asked, setAsked] = useState<{ key: string; texts: Partial<Record<MeasurementField, string>> } | null>(null);
  const [units, setUnits] = useState(rememberedUnits);
  const [proposedTime] = useState(props.adding ? (vital.time ?? "") : "");

  const problems: ReadingProblems = showProblems ? { ...readingProblems(vital, new Date()), ...unreadable } : {};
  const askedNow = asked && asked.key === askedKey(vital, asked.texts) ? asked.texts : {};

  function save() {
    const now = new Date();
    if (Object.keys(unreadable).length > 0 || Object.keys(readingProblems(vital, now)).length > 0) {
      setShowProblems(true);
      return;
    }
    const unusual = unusualValues(vital, props.recent);
    const key = askedKey(vital, unusual);
    if (Object.keys(unusual).length > 0 && asked?.key !== key) {
      setAsked({ key, texts: unusual });
      return;
    }
    props.onSave();
  }

  function changeDate(date: string) {
    const today = localDate(new Date());
    if (proposedTime !== "" && date !== today && vital.time === proposedTime) onChange({ ...vital, date, time: "" });
    else onChange({ ...vital, date });
  }

  const picker = (key: MeasurementField): UnitPicker | undefined => {
    const choice = unitChoices[key];
    const unit = units[key];
    if (!choice || !unit) return undefined;
    return {
      choice,
      unit,
      onUnit: (next) => {
        rememberUnit(key, next, pageStorage());
        setUnits((current) => ({ ...current, [key]: next }));
      },
    };
  };

  const fahrenheitOffer = (value: number | null | undefined) => {
    if (value == null || !looksFahrenheit(value)) return undefined;
    const celsius = celsiusFromFahrenheit(value);
    return (
      <>
        像是华氏度（°F）
        <button type="button" className={fields.hintButton} onClick={() => onChange({ ...vital, temperature: celsius })}>
          换算为 {celsius} °C
        </button>
      </>
    );
  };

  const field = (key: MeasurementField) => {
    const units = picker(key);
    return (
      <NumberField
        label={units ? measurementRules[key].label : labelWithUnit(key)}
        kind={measurementRules[key].kind}
        units={units}
        value={vital[key] ?? null}
        problem={problems[key] ?? askedNow[key]}
        hint={key === "temperature" ? fahrenheitOffer(vital.temperature) : undefined}
        onChange={(value, problem) => {
          setUnreadable((current) => {
            const next = { ...current };
            if (problem) next[key] = problem;
            else delete next[key];
            return next;
          });
          onChange({ ...vital, [key]: value });
        }}
      />
    );
  };
  return (
    <EditorDialog
      title={props.adding ? `为 ${props.memberName} 记录体征` : `编辑 ${props.memberName} 的体征`}
      width={440}
      onCancel={props.onCancel}
      onSave={save}
    >
      <DateField label="日期" value={vital.date} problem={problems.date} onChange={changeDate} />
      <ReadingDetailsFields vital={vital} timeProblem={problems.time} onChange={onChange} />
      <div className={fields.columns2}>
        {field("height")}
        {field("weight")}
      </div>
      <div className={fields.columns3}>
        {field("systolic")}
        {field("diastolic")}
        {field("heart_rate")}
      </div>
      <div className={fields.columns3}>
        {field("blood_sugar")}
        {field("temperature")}
        {field("oxygen_saturation")}
      </div>
      {problems.measurements && (
        <p aria-live="polite" className={fields.problem}>
          {problems.measurements}
        </p>
      )}
      <TextField label="备注" placeholder="备注" rows={2} value={vital.notes} onChange={(notes) => onChange({ ...vital, notes })} />
    </EditorDialog>
  );
}
