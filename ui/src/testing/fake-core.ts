// A stand-in for the shell's bridge: window.kinfolio.invoke answers from
// per-command handlers and records every call. A handler that throws an
// Error makes the call fail with its message, as the real bridge does. The
// handlers take and answer the types of the contract the real core is
// written against (lib/api/commands), so a fake answer the core could not
// give is a compile error.
import type { ArgsOf, CommandName, ResultOf } from "../lib/api/commands";
import type { FamilyMember, LabPanel, LabResult, MedicalRecord, VitalSign } from "../types";
import type { Medication } from "../generated/contract";

/** The fake answer of command K: its result (or a promise of it); throwing fails the call. */
export type Handler<K extends CommandName = CommandName> = (args: ArgsOf<K>) => ResultOf<K> | Promise<ResultOf<K>>;

export type Handlers = { [K in CommandName]?: Handler<K> };

export interface Call<K extends CommandName = CommandName> {
  cmd: K;
  args: ArgsOf<K>;
}

export interface FakeCore {
  calls: Call[];
  handlers: Handlers;
  /** The calls of one command, in order. */
  callsOf<K extends CommandName>(cmd: K): Call<K>[];
}

export function installFakeCore(handlers: Handlers = {}): FakeCore {
  const core: FakeCore = {
    calls: [],
    handlers,
    callsOf: <K extends CommandName>(cmd: K) => core.calls.filter((call): call is Call<K> => call.cmd === cmd),
  };
  window.kinfolio = {
    invoke: async (cmd, args) => {
      const copy = structuredClone(args);
      core.calls.push({ cmd, args: copy } as Call);
      const handler = core.handlers[cmd as CommandName] as ((args: object) => unknown) | undefined;
      if (!handler) throw new Error(`no fake answer for ${cmd}`);
      return handler(copy);
    },
  };
  return core;
}

/** A promise with its resolve and reject at hand, to hold an answer back. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Fixtures with every field set, so a test names only what it is about. */
export function member(fields: Partial<FamilyMember> & { id: string }): FamilyMember {
  return {
    name: fields.id,
    gender: "male",
    birth_date: "",
    relationship: "self",
    is_default: false,
    created_at: "2025-01-01T00:00:00.000Z",
    ...fields,
  };
}

export function vital(fields: Partial<VitalSign> = {}): VitalSign {
  return {
    id: "v1",
    member_id: "m1",
    date: "2025-03-01",
    height: null,
    weight: null,
    systolic: null,
    diastolic: null,
    heart_rate: null,
    blood_sugar: null,
    notes: "",
    created_at: "2025-03-01T08:00:00.000Z",
    ...fields,
  };
}

export function record(fields: Partial<MedicalRecord> = {}): MedicalRecord {
  return {
    id: "r1",
    member_id: "m1",
    record_type: "checkup",
    title: "年度体检",
    date: "2025-03-01",
    hospital: "",
    doctor: "",
    content: "",
    attachments: "[]",
    created_at: "2025-03-01T08:00:00.000Z",
    updated_at: "2025-03-01T08:00:00.000Z",
    ...fields,
  };
}

export function medication(fields: Partial<Medication> & { id: string }): Medication {
  return {
    member_id: "m1",
    name: fields.id,
    dose: "",
    times: ["08:00"],
    every_days: 1,
    weekdays: [],
    as_needed: false,
    start_date: "2026-01-01",
    stop_date: "",
    stop_reason: "",
    reason: "",
    prescriber: "",
    notes: "",
    reminders: true,
    created_at: "2026-01-01T00:00:00.000Z",
    updated_at: "2026-01-01T00:00:00.000Z",
    source_record_id: "",
    ...fields,
  };
}

/** A lab panel of member m1; `results` as [test, value, unit, range, flag]. */
export function labPanel(fields: Partial<LabPanel> = {}, results: [string, string, string, string, LabResult["flag"]][] = []): LabPanel {
  const date = fields.date ?? "2025-03-01";
  return {
    id: "p1",
    member_id: "m1",
    date,
    title: "血脂四项",
    hospital: "",
    record_id: "",
    results: results.map(([test, value, unit, range_text, flag]) => ({ test, value, unit, range_text, flag })),
    created_at: `${date}T08:00:00.000Z`,
    updated_at: `${date}T08:00:00.000Z`,
    ...fields,
  };
}
