import { describe, expect, it, vi } from "vitest";
import { DOWNLOAD_EVENT, listenForDownloads } from "./downloadOutcome";

describe("download outcomes from the shell", () => {
  it("says where a saved file went and why a failed one was not saved, until stopped", () => {
    const onReport = vi.fn();
    const stop = listenForDownloads(onReport);
    window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: true, path: "/home/u/下载/b.json" } }));
    window.dispatchEvent(
      new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: false, name: "health_backup_2026-12-15.json", error: "No space left on device" } }),
    );
    window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: false } }));
    stop();
    window.dispatchEvent(new CustomEvent(DOWNLOAD_EVENT, { detail: { ok: false, error: "late" } }));
    expect(onReport.mock.calls.map(([report]) => report)).toEqual([
      { ok: true, sentence: "已保存到 /home/u/下载/b.json", detail: "" },
      { ok: false, sentence: "无法保存“health_backup_2026-12-15.json”。", detail: "No space left on device" },
      { ok: false, sentence: "无法保存文件。", detail: "" },
    ]);
  });
});
