/// <reference types="node" />
// The catalogue the core ships, read from its file, for tests that need the real tests and factors;
// as get_lab_catalogue answers it when the family has added no test.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";
import type { AddedLabTest, LabCatalogue, LabTest } from "../types";

const file = JSON.parse(
  readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../../src/labs/lab_catalogue.json"), "utf8"),
) as Omit<LabCatalogue, "added_tests" | "tests"> & { tests: Omit<LabTest, "added">[] };

export const shippedCatalogue: LabCatalogue = {
  groups: file.groups,
  templates: file.templates,
  tests: file.tests.map((test) => ({ ...test, added: false })),
  added_tests: [],
};

/** A test a family adds: 同型半胱氨酸 (HCY) in μmol/L, also printed in mg/L, 5-15 by default. */
export const homocysteine: AddedLabTest = {
  id: "t1",
  name: "同型半胱氨酸",
  abbreviation: "HCY",
  group_name: "其他",
  unit: "μmol/L",
  units: [{ unit: "mg/L", amount: 1, canonical_amount: 7.397 }],
  range_text: "5-15",
  created_at: "2025-01-01T00:00:00.000Z",
  updated_at: "2025-01-01T00:00:00.000Z",
};

/** The catalogue as the core answers it with `added` stored (each keyed by its name after the shipped tests). */
export function catalogueWith(added: AddedLabTest[]): LabCatalogue {
  return {
    ...shippedCatalogue,
    tests: [
      ...shippedCatalogue.tests,
      ...added.map((test) => ({
        key: test.name,
        abbreviation: test.abbreviation,
        name: test.name,
        group: test.group_name,
        unit: test.unit,
        range_low: null,
        range_high: null,
        range_text: test.range_text,
        range_note: "",
        loinc: "",
        aliases: [],
        qualitative: false,
        units: test.units.map((u) => ({ unit: u.unit, amount: u.amount, canonical_amount: u.canonical_amount, basis: "" })),
        added: true,
      })),
    ],
    added_tests: added,
  };
}
