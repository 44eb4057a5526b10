import { describe, expect, it } from "vitest";
import type { DoseLogEntry } from "../generated/contract";
import { adherence, dayMark, dayTallies, daysBefore, isCurrent, isStopped, scheduleText } from "./medications";

const entry = (medication_id: string, scheduled_at: string, status: DoseLogEntry["status"]): DoseLogEntry => ({
  medication_id,
  scheduled_at,
  status,
  recorded_at: "",
});

describe("medicine plans: words and groupings", () => {
  it.each([
    [{ as_needed: false, times: ["20:00", "08:00"], every_days: 1, weekdays: [] }, "每天 08:00、20:00"],
    [{ as_needed: false, times: ["08:00"], every_days: 3, weekdays: [] }, "每 3 天 08:00"],
    [{ as_needed: false, times: ["07:30"], every_days: 1, weekdays: [5, 1, 3] }, "每周一、三、五 07:30"],
    [{ as_needed: false, times: ["07:30"], every_days: 2, weekdays: [7] }, "每 2 天，逢周日 07:30"],
    [{ as_needed: true, times: [], every_days: 1, weekdays: [] }, "按需服用"],
  ])("%j is worded %j", (plan, text) => {
    expect(scheduleText(plan)).toBe(text);
  });

  it.each([
    ["2026-03-01", "", "2026-02-28", false, false],
    ["2026-03-01", "", "2026-03-01", true, false],
    ["2026-03-01", "2026-03-10", "2026-03-09", true, false],
    ["2026-03-01", "2026-03-10", "2026-03-10", false, true],
    ["2026-03-01", "2026-03-10", "2026-04-01", false, true],
  ])("started %s, stopped %j: on %s current %s, stopped %s", (start_date, stop_date, today, current, stopped) => {
    expect(isCurrent({ start_date, stop_date }, today)).toBe(current);
    expect(isStopped({ stop_date }, today)).toBe(stopped);
  });

  it("counts back over month and year ends", () => {
    expect(daysBefore("2026-03-01", 1)).toBe("2026-02-28");
    expect(daysBefore("2024-03-01", 1)).toBe("2024-02-29");
    expect(daysBefore("2026-01-05", 29)).toBe("2025-12-07");
    expect(daysBefore("2025-12-31", -1)).toBe("2026-01-01");
  });

  it("tallies each day of the range, marks it, and leaves doses outside the range out", () => {
    const log = [
      entry("a", "2026-03-01T08:00", "taken"),
      entry("a", "2026-03-01T20:00", "late"),
      entry("a", "2026-03-02T08:00", "taken"),
      entry("b", "2026-03-02T09:00", "missed"),
      entry("a", "2026-03-03T08:00", "missed"),
      entry("a", "2026-03-04T08:00", "skipped"),
      entry("a", "2026-03-05T08:00", "pending"),
      entry("a", "2026-03-09T08:00", "taken"),
    ];
    const days = dayTallies(log, "2026-03-01", "2026-03-06");
    expect(days.map((day) => day.date)).toEqual([
      "2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06",
    ]);
    expect(days.map(dayMark)).toEqual(["taken", "partial", "missed", "taken", "pending", "none"]);
    expect(days[0]).toEqual({ date: "2026-03-01", taken: 2, missed: 0, skipped: 0, pending: 0 });
  });

  it("counts adherence per plan as taken of due doses, late ones taken, pending ones not yet due", () => {
    const counts = adherence([
      entry("a", "2026-03-01T08:00", "taken"),
      entry("a", "2026-03-02T08:00", "late"),
      entry("a", "2026-03-03T08:00", "missed"),
      entry("a", "2026-03-04T08:00", "skipped"),
      entry("a", "2026-03-05T08:00", "pending"),
      entry("b", "2026-03-01T09:00", "missed"),
    ]);
    expect(counts.get("a")).toEqual({ taken: 2, scheduled: 4 });
    expect(counts.get("b")).toEqual({ taken: 0, scheduled: 1 });
  });
});
