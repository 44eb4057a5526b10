/// <reference types="node" />
// The catalogue the core ships, read from its file, for tests that need the real tests and factors.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";
import type { LabCatalogue } from "../types";

export const shippedCatalogue = JSON.parse(
  readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "../../../src/labs/lab_catalogue.json"), "utf8"),
) as LabCatalogue;
