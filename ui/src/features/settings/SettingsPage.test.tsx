import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { SettingsPage } from "./SettingsPage";
import { ErrorToast } from "../../components/ErrorToast";
import { deferred, installFakeCore } from "../../testing/fake-core";
import { reloadPage } from "../../lib/reload";

vi.mock("../../lib/reload", () => ({ reloadPage: vi.fn() }));

const LOADED = { auto_lock_minutes: 15, default_member_id: "m7" };

async function renderSettings(saveSettings: (args: Record<string, unknown>) => unknown = () => null) {
  const core = installFakeCore({ get_settings: () => LOADED, save_settings: saveSettings });
  render(<><SettingsPage /><ErrorToast /></>);
  const field = screen.getByLabelText("自动锁定分钟") as HTMLInputElement;
  await act(async () => {});
  return { core, field };
}

describe("settings: auto-lock minutes", () => {
  it.each([
    // typed, saved, shown once saved
    ["", 5, "5"],
    ["0", 5, "5"],
    ["90", 90, "90"],
    ["-3", -3, "-3"],
    ["7.9", 7, "7"],
  ])("typing %j saves %d at once and then shows %s", async (typed, saved, shown) => {
    const { core, field } = await renderSettings();
    expect(field.value).toBe("15");
    fireEvent.change(field, { target: { value: typed } });
    await act(async () => {});
    expect(core.callsOf("save_settings")).toEqual([
      { cmd: "save_settings", args: { settings: { auto_lock_minutes: saved, default_member_id: "m7" } } },
    ]);
    expect(field.value).toBe(shown);
  });

  it("keystrokes build on each other while saves are pending: 9 then 90", async () => {
    const answers = [deferred(), deferred()];
    let next = 0;
    const { core, field } = await renderSettings(() => answers[next++].promise);
    fireEvent.change(field, { target: { value: "9" } });
    fireEvent.change(field, { target: { value: "90" } });
    expect(field.value).toBe("90");
    await act(async () => answers[0].resolve(null));
    expect(field.value).toBe("90");
    await act(async () => answers[1].resolve(null));
    expect(field.value).toBe("90");
    expect(core.callsOf("save_settings").map((c) => (c.args.settings as { auto_lock_minutes: number }).auto_lock_minutes)).toEqual([9, 90]);
  });

  it("a failed save shows the failure and the previous number", async () => {
    const { field } = await renderSettings(() => {
      throw new Error("数据库错误");
    });
    fireEvent.change(field, { target: { value: "30" } });
    expect((await screen.findByRole("alert")).textContent).toBe("数据库错误");
    expect(field.value).toBe("15");
  });

  it("a change before the settings have loaded sends an empty member id", async () => {
    const core = installFakeCore({ get_settings: () => new Promise(() => {}), save_settings: () => null });
    render(<><SettingsPage /><ErrorToast /></>);
    fireEvent.change(screen.getByLabelText("自动锁定分钟"), { target: { value: "10" } });
    await act(async () => {});
    expect(core.callsOf("save_settings")[0].args).toEqual({
      settings: { auto_lock_minutes: 10, default_member_id: "" },
    });
  });
});

describe("settings: backup and wipe", () => {
  // The module mock outlives each test; every test counts reloads from zero.
  beforeEach(() => vi.mocked(reloadPage).mockClear());

  it("saves the backup as health_backup_<UTC date>.json and releases the link after a short delay", async () => {
    vi.useFakeTimers();
    // 07:30 in UTC+8 on 2 March is still 1 March in UTC.
    vi.setSystemTime(new Date("2025-03-01T23:30:00.000Z"));
    installFakeCore({ get_settings: () => LOADED, export_data: () => '{"members": []}' });
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return "blob:backup";
    });
    URL.revokeObjectURL = vi.fn();
    const clicked: { download: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href });
    });
    render(<><SettingsPage /><ErrorToast /></>);
    fireEvent.click(screen.getByRole("button", { name: "导出数据备份" }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(clicked).toEqual([{ download: "health_backup_2025-03-01.json", href: "blob:backup" }]);
    expect(blobs[0].type).toBe("application/json");
    expect(await blobs[0].text()).toBe('{"members": []}');
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:backup");
  });

  it("asks before wiping; Cancel calls nothing, OK wipes and reloads the page", async () => {
    const core = installFakeCore({ get_settings: () => LOADED, wipe_all_data: () => null });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    render(<><SettingsPage /><ErrorToast /></>);
    fireEvent.click(screen.getByRole("button", { name: "清除所有数据" }));
    await act(async () => {});
    expect(confirm).toHaveBeenCalledWith("确定清除所有数据？此操作不可逆！");
    expect(core.callsOf("wipe_all_data")).toEqual([]);
    confirm.mockReturnValue(true);
    fireEvent.click(screen.getByRole("button", { name: "清除所有数据" }));
    await act(async () => {});
    expect(core.callsOf("wipe_all_data")).toHaveLength(1);
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });

  it("a failed wipe shows the failure and does not reload", async () => {
    installFakeCore({
      get_settings: () => LOADED,
      wipe_all_data: () => {
        throw new Error("应用已锁定");
      },
    });
    vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<><SettingsPage /><ErrorToast /></>);
    fireEvent.click(screen.getByRole("button", { name: "清除所有数据" }));
    expect((await screen.findByRole("alert")).textContent).toBe("应用已锁定");
    expect(reloadPage).not.toHaveBeenCalled();
  });
});
