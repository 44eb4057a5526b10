import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { ReminderSettingsCard } from "./ReminderSettingsCard";
import { Toasts } from "../../components/Toasts";
import { installFakeCore, type Handlers } from "../../testing/fake-core";
import type { AppSettings } from "../../types";

const SETTINGS: AppSettings = { auto_lock_minutes: 5, default_member_id: "", lock_on_desktop_lock: true };

async function renderCard(handlers: Handlers, settings: AppSettings = SETTINGS) {
  const core = installFakeCore(handlers);
  const saved: AppSettings[] = [];
  render(
    <>
      <ReminderSettingsCard settings={settings} onSettingsSaved={(next) => saved.push(next)} />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return { core, saved };
}

describe("settings: reminders", () => {
  it("the login switch shows the core's state and turning it off asks the core to remove the entry", async () => {
    let startsAtLogin = true;
    const { core } = await renderCard({
      get_reminder_status: () => ({ starts_at_login: startsAtLogin, notification_service: true }),
      set_background_reminders: ({ enabled }) => {
        startsAtLogin = enabled;
        return { starts_at_login: enabled, notification_service: true };
      },
    });
    const box = screen.getByLabelText("登录后在后台提醒") as HTMLInputElement;
    expect(box.checked).toBe(true);
    expect(document.getElementById("reminder-service")).toBeNull();
    fireEvent.click(box);
    await act(async () => {});
    expect(core.callsOf("set_background_reminders")).toEqual([
      { cmd: "set_background_reminders", args: { enabled: false } },
    ]);
    expect(box.checked).toBe(false);
    expect(screen.getByRole("status").textContent).toBe("已保存：登录后不再在后台提醒，只在窗口打开时提醒。");
  });

  it("says so when the session has no notification service", async () => {
    await renderCard({ get_reminder_status: () => ({ starts_at_login: false, notification_service: false }) });
    // A standing notice beside the switch (its description), not an error toast.
    expect(screen.queryByRole("alert")).toBeNull();
    const notice = document.getElementById("reminder-service");
    expect(notice?.textContent).toBe("未找到桌面通知服务：提醒现在无法显示。请在系统中启用通知后再试。");
    expect(screen.getByLabelText("登录后在后台提醒").getAttribute("aria-describedby")).toBe("reminder-service");
  });

  it("a refused switch keeps its state and shows the core's reason", async () => {
    await renderCard({
      get_reminder_status: () => ({ starts_at_login: false, notification_service: true }),
      set_background_reminders: () => {
        throw new Error("无法更改桌面设置: 无法写入 /home/a/.config/autostart/x.desktop");
      },
    });
    const box = screen.getByLabelText("登录后在后台提醒") as HTMLInputElement;
    fireEvent.click(box);
    await act(async () => {});
    expect(box.checked).toBe(false);
    expect(screen.getByRole("alert").textContent).toBe("无法更改桌面设置: 无法写入 /home/a/.config/autostart/x.desktop");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("medicine names are shown unless saved off, and unticking saves the whole settings with it off", async () => {
    const { core, saved } = await renderCard({
      get_reminder_status: () => ({ starts_at_login: true, notification_service: true }),
      save_settings: () => null,
    });
    const box = screen.getByLabelText("通知中显示药名") as HTMLInputElement;
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    await act(async () => {});
    const next = { ...SETTINGS, show_medicine_names: false };
    expect(core.callsOf("save_settings")).toEqual([{ cmd: "save_settings", args: { settings: next } }]);
    expect(saved).toEqual([next]);
    expect(screen.getByRole("status").textContent).toBe("已保存：通知中只显示“某某 的用药时间到了”。");
  });
});
