// The units a measurement may be typed in besides the one it is stored in:
// weight in 公斤 or 斤, blood sugar in mmol/L or mg/dL, and a temperature
// typed in °F recognised as such.
import { measurementRules, type MeasurementField } from "../measurements";

export interface InputUnit {
  id: string;
  /** The unit as the field's label and choice name it. */
  label: string;
  /** How many of this unit make one of the stored unit (2 斤 to the kilogram). */
  perStored: number;
}

export interface UnitChoice {
  /** The stored unit first, then the others. */
  units: readonly InputUnit[];
  /** Decimals a converted value is stored with. */
  storedDecimals: number;
  /** Decimals a converted value is shown with, when fixed ("7.0 mmol/L"). */
  shownDecimals?: number;
}

// Glucose: 1 mmol/L is 18.0 mg/dL.
export const unitChoices: Partial<Record<MeasurementField, UnitChoice>> = {
  weight: {
    units: [
      { id: "kg", label: "公斤", perStored: 1 },
      { id: "jin", label: "斤", perStored: 2 },
    ],
    storedDecimals: 2,
  },
  blood_sugar: {
    units: [
      { id: "mmol/L", label: measurementRules.blood_sugar.unit, perStored: 1 },
      { id: "mg/dL", label: "mg/dL", perStored: 18 },
    ],
    storedDecimals: 1,
    shownDecimals: 1,
  },
};

function rounded(value: number, decimals: number): number {
  const scale = 10 ** decimals;
  return Math.round(value * scale) / scale;
}

/** `typed` in `unit` as the stored unit's value, rounded as `choice` stores it. */
export function toStored(typed: number, unit: InputUnit, choice: UnitChoice): number {
  return unit.perStored === 1 ? typed : rounded(typed / unit.perStored, choice.storedDecimals);
}

/** A stored value as it reads in `unit` (71 kg is 142 斤; 7 mmol/L is 126 mg/dL). */
export function fromStored(stored: number, unit: InputUnit, choice: UnitChoice): number {
  return unit.perStored === 1 ? stored : rounded(stored * unit.perStored, choice.storedDecimals);
}

/** A stored value as the converted-value line shows it. */
export function showStored(stored: number, choice: UnitChoice): string {
  return choice.shownDecimals === undefined ? String(stored) : stored.toFixed(choice.shownDecimals);
}

/** The line under a field typed in another unit: "126 mg/dL = 7.0 mmol/L". */
export function conversionLine(typed: number, unit: InputUnit, choice: UnitChoice): string {
  return `${typed} ${unit.label} = ${showStored(toStored(typed, unit, choice), choice)} ${choice.units[0].label}`;
}

/** The unit of `choice` named `id`, else the stored one. */
export function unitById(choice: UnitChoice, id: string | null): InputUnit {
  return choice.units.find((unit) => unit.id === id) ?? choice.units[0];
}

// The unit chosen for a field is kept in the page's local storage, so the
// next reading starts in the unit the family uses.
const storageKey = (field: MeasurementField) => `kinfolio.unit.${field}`;

/** The unit last chosen for `field`, else the stored one; a storage that cannot be read counts as empty. */
export function rememberedUnit(field: MeasurementField, choice: UnitChoice, storage: Pick<Storage, "getItem">): InputUnit {
  try {
    return unitById(choice, storage.getItem(storageKey(field)));
  } catch {
    return choice.units[0];
  }
}

/** Keeps `unit` as the choice for `field`; a storage that refuses is left alone (the choice then lasts the dialog). */
export function rememberUnit(field: MeasurementField, unit: InputUnit, storage: Pick<Storage, "setItem">): void {
  try {
    storage.setItem(storageKey(field), unit.id);
  } catch {
    // Private or full storage: nothing to remember with.
  }
}

/** A body temperature typed in this range is in °F (96 °F is 35.6 °C, 108 °F is 42.2 °C). */
export const fahrenheitRange = { min: 96, max: 108 } as const;

/** Whether `value`, typed as a temperature, reads as °F rather than °C. */
export function looksFahrenheit(value: number): boolean {
  return value >= fahrenheitRange.min && value <= fahrenheitRange.max;
}

/** A temperature in °F as °C, to one decimal (101.3 °F is 38.5 °C). */
export function celsiusFromFahrenheit(fahrenheit: number): number {
  return rounded(((fahrenheit - 32) * 5) / 9, 1);
}
