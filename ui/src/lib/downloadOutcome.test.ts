import { describe, expect, it, vi } from "vitest";
import { DOWNLOAD_EVENT, listenForDownloadFailures } from "./downloadOutcome";

describe("download outcomes from the shell", () => {
  it("reports a failed save and stays quiet about a saved file", () => {
    const onFailure = vi.fn();
    const stop = listenForDownloadFailures(onFailure);
    window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: true, path: "/home/u/Downloads/b.json" } }));
    window.dispatchEvent(
      new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: false, name: "health_backup_2026-12-15.json", error: "No space left on device" } }),
    );
    stop();
    window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: false, error: "late" } }));
    expect(onFailure.mock.calls).toEqual([["无法保存“health_backup_2026-12-15.json”: No space left on device"]]);
  });
});
