import { describe, expect, it } from "vitest";
import { downloadFailureText } from "./downloadOutcome";

describe("download outcomes from the shell", () => {
  it.each([
    [{ ok: true as const, path: "/home/u/下载/b.json" }, null],
    [
      { ok: false as const, name: "health_backup_2026-12-15.json", error: "No space left on device" },
      "无法保存“health_backup_2026-12-15.json”。（No space left on device）",
    ],
    [{ ok: false as const }, "无法保存文件。"],
    // The user cancelled the save dialog: nothing failed.
    [{ ok: false as const, cancelled: true, name: "health_backup_2026-12-15.json" }, null],
  ])("%j reads %j", (outcome, text) => {
    expect(downloadFailureText(outcome)).toBe(text);
  });
});
