// Where a measured value stands: the flags in the lists and on the
// dashboard, read from the bands of the table of measurement kinds.
import {
  fieldBands,
  measured,
  measurementKinds,
  type Band,
  type MeasurementField,
  type MeasurementKind,
  type Tone,
} from "../../lib/measurementKinds";
import type { Reading } from "./reading";

/** The band of `value` in `bands`. */
export function bandIn(bands: readonly Band[], value: number): Band {
  const reaches = (band: Band) =>
    band.from !== undefined ? value >= band.from : band.above !== undefined ? value > band.above : true;
  let found = bands[0];
  for (const band of bands) if (reaches(band)) found = band;
  return found;
}

/** A flag on a value: its tone and the word shown with it (empty when normal). */
export interface Flag {
  tone: Tone;
  word: string;
}

const concern: Record<Tone, number> = { normal: 0, low: 1, elevated: 2, high: 3 };

/** The more worrying of two flags (the first on a tie). */
export function worse(a: Flag, b: Flag): Flag {
  return concern[b.tone] > concern[a.tone] ? b : a;
}

/** The flag of `value` of `field` taken in `context`; null when it was not measured or the field has no bands. */
export function fieldFlag(field: MeasurementField, value: number | null | undefined, context?: string): Flag | null {
  const bands = fieldBands(field, context);
  return bands && measured(value) ? bandIn(bands, value) : null;
}

/**
 * The flag of kind `kind` of `vital`: the worst flag of its fields (a blood
 * pressure takes the worse of its two values), or null when none of them
 * was measured or the kind has no bands.
 */
export function measurementFlag(vital: Reading, kind: MeasurementKind): Flag | null {
  let flag: Flag | null = null;
  for (const field of measurementKinds[kind].fields) {
    const one = fieldFlag(field, vital[field], vital.context);
    if (one) flag = flag ? worse(flag, one) : one;
  }
  return flag;
}

/** True when a flag is worth showing. */
export function isFlagged(flag: Flag | null): flag is Flag {
  return flag !== null && flag.tone !== "normal";
}
