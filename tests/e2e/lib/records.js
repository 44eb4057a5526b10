// Whole records for seeding the core through `invoke`: every field the core
// reads is present, measurements are absent unless given, and each seeding
// call must be answered ok.
import assert from "node:assert/strict";

import { invoke } from "./page.js";

const created = "2026-01-01T08:00:00.000Z";

/** YYYY-MM-DD of the local day `daysAgo` days before today. */
export function localDate(daysAgo = 0) {
  const d = new Date(Date.now() - daysAgo * 86400000);
  const pad = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export function memberRecord(fields) {
  return {
    gender: "male",
    birth_date: "",
    relationship: "self",
    is_default: false,
    created_at: created,
    ...fields,
  };
}

export function vitalRecord(fields) {
  return {
    date: localDate(0),
    time: "",
    context: "",
    height: null,
    weight: null,
    systolic: null,
    diastolic: null,
    heart_rate: null,
    blood_sugar: null,
    temperature: null,
    oxygen_saturation: null,
    notes: "",
    created_at: created,
    ...fields,
  };
}

export function medicalRecord(fields) {
  return {
    date: localDate(0),
    hospital: "",
    doctor: "",
    content: "",
    attachments: "[]",
    created_at: created,
    updated_at: created,
    ...fields,
  };
}

/** Creates the given members, measurements and records, in that order. */
export async function seed(driver, { members = [], vitals = [], records = [] }) {
  const calls = [
    ...members.map((member) => ["create_member", { member }]),
    ...vitals.map((vital) => ["create_vital", { vital }]),
    ...records.map((record) => ["create_record", { record }]),
  ];
  for (const [cmd, args] of calls) {
    const answer = await invoke(driver, cmd, args);
    assert.equal(answer.ok, true, `${cmd}: ${JSON.stringify(answer)}`);
  }
}
