import type { VitalSign } from "../../types";

/** A measurement as the trends read it (time of day, context, temperature and SpO₂ may be absent). */
export type Reading = VitalSign;
