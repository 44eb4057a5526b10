import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { SettingsPage } from "./SettingsPage";
import { Toasts } from "../../components/Toasts";
import { installFakeCore, type FakeCore, type Handler } from "../../testing/fake-core";
import { reloadPage } from "../../lib/reload";

vi.mock("../../lib/reload", () => ({ reloadPage: vi.fn() }));

const LOADED = { auto_lock_minutes: 15, default_member_id: "m7" };
const REMINDERS = { starts_at_login: true, notification_service: true };

async function renderSettings(saveSettings: Handler<"save_settings"> = () => null) {
  const core = installFakeCore({ get_settings: () => LOADED, list_safety_copies: () => [],
    get_reminder_status: () => REMINDERS, save_settings: saveSettings });
  render(<><SettingsPage /><Toasts placement="main" /></>);
  const field = screen.getByLabelText("自动锁定分钟") as HTMLInputElement;
  await act(async () => {});
  return { core, field };
}

describe("settings: auto-lock minutes", () => {
  it("a failed read of the settings says the field shows the default, with the cause", async () => {
    installFakeCore({
      get_settings: () => {
        throw new Error("磁盘 I/O 错误");
      },
      list_safety_copies: () => [],
    get_reminder_status: () => REMINDERS,
    });
    render(<><SettingsPage /><Toasts placement="main" /></>);
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toContain("未能读取设置，显示的是默认值。");
    expect(screen.getByRole("alert").textContent).toContain("磁盘 I/O 错误");
  });

  it.each([
    // typed, saved (null: refused at the field)
    ["90", 90],
    [" 10 ", 10],
    ["1440", 1440],
    ["1", 1],
    ["３０", 30],
    ["0", null],
    ["-3", null],
    ["7.9", null],
    ["1441", null],
    ["abc", null],
  ])("typing %j and Enter saves %j", async (typed, saved) => {
    const { core, field } = await renderSettings();
    expect(field.value).toBe("15");
    fireEvent.change(field, { target: { value: typed } });
    await act(async () => {});
    expect(core.callsOf("save_settings")).toEqual([]);
    fireEvent.keyDown(field, { key: "Enter" });
    await act(async () => {});
    if (saved === null) {
      expect(core.callsOf("save_settings")).toEqual([]);
      expect(field.getAttribute("aria-invalid")).toBe("true");
      expect(screen.getByText("请输入 1 到 1440 之间的整数分钟。")).toBeTruthy();
      expect(field.value).toBe(typed);
    } else {
      expect(core.callsOf("save_settings")).toEqual([
        { cmd: "save_settings", args: { settings: { auto_lock_minutes: saved, default_member_id: "m7" } } },
      ]);
      expect(field.value).toBe(String(saved));
      expect(screen.getByRole("status").textContent).toBe(`已保存：${saved} 分钟无操作后自动锁定。`);
    }
  });

  it("clearing the field and typing 10 saves 10 when the field is left; an emptied field goes back to the saved number", async () => {
    const { core, field } = await renderSettings();
    fireEvent.change(field, { target: { value: "" } });
    expect(field.value).toBe("");
    fireEvent.change(field, { target: { value: "1" } });
    fireEvent.change(field, { target: { value: "10" } });
    fireEvent.blur(field);
    await act(async () => {});
    expect(core.callsOf("save_settings").map((c) => (c.args.settings as { auto_lock_minutes: number }).auto_lock_minutes)).toEqual([10]);
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.blur(field);
    await act(async () => {});
    expect(field.value).toBe("10");
    expect(core.callsOf("save_settings")).toHaveLength(1);
  });

  it("a failed save shows the failure and keeps what was typed", async () => {
    const { field } = await renderSettings(() => {
      throw new Error("数据库错误");
    });
    fireEvent.change(field, { target: { value: "30" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect((await screen.findByRole("alert")).textContent).toBe("数据库错误");
    expect(field.value).toBe("30");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("a change before the settings have loaded sends an empty member id", async () => {
    const core = installFakeCore({ get_settings: () => new Promise(() => {}), list_safety_copies: () => [],
    get_reminder_status: () => REMINDERS, save_settings: () => null });
    render(<><SettingsPage /><Toasts placement="main" /></>);
    const field = screen.getByLabelText("自动锁定分钟");
    fireEvent.change(field, { target: { value: "10" } });
    fireEvent.blur(field);
    await act(async () => {});
    expect(core.callsOf("save_settings")[0].args).toEqual({
      settings: { auto_lock_minutes: 10, default_member_id: "" },
    });
  });

  it("says plainly what the master password does and what protects the file", async () => {
    await renderSettings();
    const text = document.body.textContent ?? "";
    expect(text).toContain("主密码用来锁定本应用");
    expect(text).toContain("只有您的系统账户能读取");
    expect(text).toContain("全盘加密");
  });
});

describe("settings: backup and wipe", () => {
  // The module mock outlives each test; every test counts reloads from zero.
  beforeEach(() => vi.mocked(reloadPage).mockClear());

  /**
   * Exports at 07:30 on 2 March in UTC+8 (still 1 March in UTC: the file
   * takes the local date), through `steps` in the page, and answers the
   * files handed to the webview.
   */
  async function exportAt(steps: (core: FakeCore) => Promise<void>) {
    const zone = process.env.TZ;
    process.env.TZ = "Asia/Shanghai";
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-03-01T23:30:00.000Z"));
    const core = installFakeCore({
      get_settings: () => LOADED,
      list_safety_copies: () => [],
    get_reminder_status: () => REMINDERS,
      export_data: () => '{"members": []}',
      export_encrypted_backup: () => '{"format": "kinfolio-encrypted-backup"}',
    });
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return `blob:backup-${blobs.length}`;
    });
    URL.revokeObjectURL = vi.fn();
    const clicked: { download: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href });
    });
    render(<><SettingsPage /><Toasts placement="main" /></>);
    await steps(core);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    process.env.TZ = zone;
    return { core, blobs, clicked };
  }

  it("a plain backup (加密备份 unticked) is saved as health_backup_<local date>.json; the link is released after a short delay", async () => {
    const { core, blobs, clicked } = await exportAt(async () => {
      const box = screen.getByLabelText("加密备份") as HTMLInputElement;
      expect(box.checked).toBe(true);
      fireEvent.click(box);
      expect(screen.getByText(/未加密的 JSON，任何拿到文件的人都能读取/)).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "导出数据备份" }));
    });
    expect(clicked).toEqual([{ download: "health_backup_2025-03-02.json", href: "blob:backup-1" }]);
    expect(core.callsOf("export_encrypted_backup")).toEqual([]);
    expect(blobs[0].type).toBe("application/json");
    expect(await blobs[0].text()).toBe('{"members": []}');
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:backup-1");
  });

  it("an encrypted backup asks for its password twice (the master password's length rule), then saves health_backup_<date>_encrypted.json", async () => {
    const { core, blobs, clicked } = await exportAt(async (core) => {
      fireEvent.click(screen.getByRole("button", { name: "导出数据备份" }));
      const ask = screen.getByRole("dialog", { name: "加密备份" });
      const type = (label: string, value: string) => fireEvent.change(within(ask).getByLabelText(label), { target: { value } });
      const submit = async () => {
        fireEvent.click(within(ask).getByRole("button", { name: "导出" }));
        await act(async () => {});
      };
      for (const [password, confirmation, problem] of [
        ["abc", "abc", "密码至少4位"],
        ["😀a", "😀a", "密码至少4位"],
        ["backup-pass", "backup-pas", "两次密码不一致"],
      ]) {
        type("备份密码", password);
        type("确认备份密码", confirmation);
        await submit();
        expect(within(ask).getByText(problem)).toBeTruthy();
      }
      expect(core.callsOf("export_encrypted_backup")).toEqual([]);
      type("确认备份密码", "backup-pass");
      await submit();
    });
    expect(core.callsOf("export_encrypted_backup").map((c) => c.args)).toEqual([{ password: "backup-pass" }]);
    expect(core.callsOf("export_data")).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(clicked).toEqual([{ download: "health_backup_2025-03-02_encrypted.json", href: "blob:backup-1" }]);
    expect(await blobs[0].text()).toBe('{"format": "kinfolio-encrypted-backup"}');
    expect(screen.getByRole("status").textContent).toBe("正在保存…");
  });

  it("a refused encrypted export is said in its dialog and saves nothing; 取消 closes it", async () => {
    installFakeCore({
      get_settings: () => LOADED,
      list_safety_copies: () => [],
    get_reminder_status: () => REMINDERS,
      export_encrypted_backup: () => {
        throw new Error("数据库错误: disk I/O error");
      },
    });
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    render(<><SettingsPage /><Toasts placement="main" /></>);
    fireEvent.click(screen.getByRole("button", { name: "导出数据备份" }));
    const ask = screen.getByRole("dialog", { name: "加密备份" });
    fireEvent.change(within(ask).getByLabelText("备份密码"), { target: { value: "backup-pass" } });
    fireEvent.change(within(ask).getByLabelText("确认备份密码"), { target: { value: "backup-pass" } });
    fireEvent.click(within(ask).getByRole("button", { name: "导出" }));
    await act(async () => {});
    expect(within(ask).getByRole("alert").textContent).toBe("数据库错误: disk I/O error");
    expect(click).not.toHaveBeenCalled();
    expect(screen.queryByRole("status")).toBeNull();
    fireEvent.click(within(ask).getByRole("button", { name: "取消" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  async function openWipe(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
    const core = installFakeCore({
      get_settings: () => LOADED,
      list_safety_copies: () => [],
    get_reminder_status: () => REMINDERS,
      wipe_all_data: () => null,
      ...handlers,
    });
    render(<><SettingsPage /><Toasts placement="main" /></>);
    fireEvent.click(screen.getByRole("button", { name: "清除所有数据" }));
    const ask = screen.getByRole("alertdialog", { name: "清除所有数据" });
    return { core, ask, password: within(ask).getByLabelText("主密码") as HTMLInputElement };
  }

  it("asks for the master password in the page; Enter alone or a wrong password erases nothing", async () => {
    const { core, ask, password } = await openWipe({
      unlock: (args) => {
        if (args.password !== "family-pass") throw new Error("密码错误");
        return null;
      },
    });
    expect(document.activeElement).toBe(password);
    fireEvent.keyDown(password, { key: "Enter" });
    await act(async () => {});
    expect(within(ask).getByText("请输入主密码")).toBeTruthy();
    fireEvent.change(password, { target: { value: "guess" } });
    fireEvent.keyDown(password, { key: "Enter" });
    await act(async () => {});
    expect(within(ask).getByText("密码错误，未清除任何数据。")).toBeTruthy();
    expect(core.callsOf("unlock")).toEqual([{ cmd: "unlock", args: { password: "guess" } }]);
    expect(core.callsOf("wipe_all_data")).toEqual([]);
    expect(reloadPage).not.toHaveBeenCalled();
    fireEvent.change(password, { target: { value: "family-pass" } });
    fireEvent.click(within(ask).getByRole("button", { name: "清除所有数据" }));
    await act(async () => {});
    expect(core.callsOf("wipe_all_data")).toHaveLength(1);
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });

  it("the card and the question say the same about the safety copy taken before the wipe", async () => {
    const { ask } = await openWipe({ unlock: () => null });
    const card = screen.getByRole("region", { name: "清除数据" });
    for (const text of [card.textContent ?? "", ask.textContent ?? ""]) {
      expect(text).toContain("安全副本");
      expect(text).not.toMatch(/不可恢复|无法恢复/);
    }
  });

  it("Escape and 取消 close the question without a call", async () => {
    const { core, password } = await openWipe({ unlock: () => null });
    fireEvent.keyDown(password, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "清除所有数据" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "取消" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    // Only the page's own reads when it opened.
    const reads = [
      "get_settings",
      "list_safety_copies",
      "list_deleted_items",
      "get_reminder_status",
      "get_attachment_usage",
    ];
    expect(core.calls.filter((c) => !reads.includes(c.cmd))).toEqual([]);
  });

  it("a failed wipe shows the failure and does not reload", async () => {
    const { password } = await openWipe({
      unlock: () => null,
      wipe_all_data: () => {
        throw new Error("应用已锁定");
      },
    });
    fireEvent.change(password, { target: { value: "family-pass" } });
    fireEvent.keyDown(password, { key: "Enter" });
    expect((await screen.findByRole("alert")).textContent).toBe("应用已锁定");
    expect(reloadPage).not.toHaveBeenCalled();
  });
});

describe("settings: locking with the desktop", () => {
  it("is on when the core does not say otherwise, and unticking it saves the setting off", async () => {
    const { core } = await renderSettings();
    const box = screen.getByLabelText("锁屏或休眠时锁定") as HTMLInputElement;
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    await act(async () => {});
    expect(core.callsOf("save_settings")).toEqual([
      {
        cmd: "save_settings",
        args: { settings: { auto_lock_minutes: 15, default_member_id: "m7", lock_on_desktop_lock: false } },
      },
    ]);
    expect(box.checked).toBe(false);
    expect(screen.getByRole("status").textContent).toBe("已保存：桌面锁屏或电脑休眠时不再锁定本应用。");
  });

  it("a failed save leaves the box as it was", async () => {
    await renderSettings(() => {
      throw new Error("数据库错误: disk I/O error");
    });
    const box = screen.getByLabelText("锁屏或休眠时锁定") as HTMLInputElement;
    fireEvent.click(box);
    await act(async () => {});
    expect(box.checked).toBe(true);
  });
});

describe("settings: the space files take", () => {
  it("reads the space again when a deleted item with files is discarded, and names what 最近删除 keeps", async () => {
    const kept = {
      id: 9,
      kind: "lab_panel" as const,
      item_id: "p1",
      member_id: "m1",
      member_name: "外婆",
      deleted_at: new Date(2026, 11, 1, 17, 30).toISOString(),
      days_left: 30,
      vital_count: 0,
      record_count: 0,
      vital: null,
      record: null,
      medication: null,
      lab_panel_count: 1,
      lab_panel: null,
      attachment_count: 1,
      attachment_bytes: 2048,
    };
    let items = [kept];
    installFakeCore({
      get_settings: () => LOADED,
      list_safety_copies: () => [],
      get_reminder_status: () => REMINDERS,
      list_deleted_items: () => items,
      discard_deleted_item: () => {
        items = [];
        return null;
      },
      get_attachment_usage: () =>
        items.length > 0
          ? { file_count: 3, total_bytes: 5120, deleted_file_count: 1, deleted_bytes: 2048 }
          : { file_count: 2, total_bytes: 3072, deleted_file_count: 0, deleted_bytes: 0 },
    });
    render(<><SettingsPage /><Toasts placement="main" /></>);
    await act(async () => {});
    expect(screen.getByText("附件占用空间：3 个文件，共 5 KB（其中最近删除 1 个，2 KB）")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "永久删除 化验单" }));
    await act(async () => {});
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "永久删除" }));
    await act(async () => {});
    expect(screen.getByText("附件占用空间：2 个文件，共 3 KB")).toBeTruthy();
  });
});
